// The installer's configuration: AppConfig.xml beside the program, read once into a process-wide record.
#pragma once

#include "Logic/Singleton.h"

#include <QString>

#include <string>
#include <vector>

namespace pellinor {

extern const std::string AppConfigFileName; // "AppConfig.xml"
extern const std::string LicenseFileCH;     // "license_ch.htm"
extern const std::string LicenseFileEN;     // "license_en.html"

// Used when AppConfig.xml names no English product name.
extern const char* const DefaultSoftwareNameEN;

struct ComponentStruct
{
    QString Name;
    QString FilePath; // zip path relative to the installer's folder
};

class AppConfig : public Base::CSingleton<AppConfig>
{
public:
    // Reads AppConfig.xml from the package folder (platform::PackageDir()).
    AppConfig();

    // Reads the package folder's AppConfig.xml (called once, by the constructor).
    void Load();
    // Reads the given file; false when it cannot be opened (the record then stays empty).
    [[nodiscard]] bool LoadFile(const QString& path);

    std::string GetGuid() const { return GUID; }
    std::string GetVersion() const { return Version; }
    std::string GetCompanyName() const { return CompanyName; }
    std::string GetSettingFile() const { return SettingFile; }
    std::string GetSoftwareNameEN() const { return SoftwareNameEN; }
    std::string GetSoftwareNameCH() const { return SoftwareNameCH; }
    std::string GetInstallPath() const { return InstallPath; }
    std::string GetProgramName() const { return ProgramName; }
    int GetTranslator() const { return Translator; }
    int GetVersionType() const { return VersionType; }
    std::string GetLegalCopyright() const { return LegalCopyright; }
    std::vector<ComponentStruct> GetComponents() const { return Components; }

    // SoftwareNameEN for Translator 0, SoftwareNameCH for 1; any other value gives the English name.
    std::string GetSoftwareName() const;

    void SetTranslator(int translator) { Translator = translator; }
    // InstallPath becomes folder + separator + SoftwareNameEN (always the English name).
    void SetInstallDir(const std::string& folder);
    // InstallPath becomes the path unchanged.
    void SetInstallPath(const std::string& path) { InstallPath = path; }

private:
    std::string GUID;
    std::string Version;
    std::string CompanyName;
    int Translator = 0;
    int VersionType = 0;
    std::string SoftwareNameEN;
    std::string SoftwareNameCH; // local 8-bit bytes
    std::string LegalCopyright;
    std::vector<ComponentStruct> Components;
    std::string InstallPath;
    std::string ProgramName;
    std::string SettingFile;
};

} // namespace pellinor
