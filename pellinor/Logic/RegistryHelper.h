// The product's uninstall entry, named by the GUID, and the process checks of the start checks.
#pragma once

#include "Logic/Singleton.h"

#include <QString>

#include <string>

namespace pellinor {

// A GUID usable as a key and folder name: not empty, only letters, digits and "{}._-", not dots alone.
bool IsValidGuid(const std::string& guid);

class RegistryHelper : public Base::CSingleton<RegistryHelper>
{
public:
    RegistryHelper() = default;

    // "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\"
    static std::string GetUninstallRoot();

    // True when HKEY_CURRENT_USER\<root><subKey> holds a value at any depth. An invalid sub-key (see
    // IsValidGuid) is never this product's entry: false.
    bool KeyExists(const std::string& subKey) const;
    bool IsInstalled() const;
    // The value as UTF-8 text, empty when missing.
    std::string ReadValue(const std::string& name, const std::string& subKey) const;
    std::string GetDisplayVersion() const;
    std::string GetInstallPath() const;

    // Writes under the GUID key; false when the GUID is invalid or the key cannot be written.
    [[nodiscard]] bool WriteValue(const std::string& name, const std::string& value);
    [[nodiscard]] bool SetDisplayVersion(const std::string& value);
    [[nodiscard]] bool SetInstallPath(const std::string& value);
    [[nodiscard]] bool SetLanguageType(const std::string& value);
    [[nodiscard]] bool SetProductGuid();
    [[nodiscard]] bool SetDisplayName(const std::string& value);
    [[nodiscard]] bool SetPublisher(const std::string& value);
    [[nodiscard]] bool SetUninstallString(const std::string& value);

    // Removes every value and sub-key of the GUID key; false when the GUID is invalid or it failed.
    [[nodiscard]] bool ClearKey();
};

// The program's file name is the text after the last '/' of path (a backslash is no separator);
// names compare exactly, letter case included. A path starting with '/' names that very file: only
// a process running it counts. Only processes of this user are looked at.

// Another process (not this one) runs that program.
bool IsProcessRunning(const QString& path);
// A process other than exceptPid runs that program (this process is not excluded).
bool IsProcessRunningExcept(const QString& path, qint64 exceptPid);
// When this process runs that program: this process's own parent. Otherwise the parent of the first
// process running it; 0 when none does.
qint64 GetParentProcessId(const QString& path);
// The installed client's full path (the recorded install folder and the program name); empty when
// nothing is installed.
QString InstalledProgramPath();
bool Is64BitSystem();

} // namespace pellinor
