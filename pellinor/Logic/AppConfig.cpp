/*
 * Fills the configuration record from an XML file and derives the install path and display name
 * from it. The constructor runs Load, which passes the package folder's file to LoadFile; the
 * setters can later replace the translator and install path. Names and paths are UTF-8, except
 * SoftwareNameCH.
 */
#include "Logic/AppConfig.h"

#include "Platform/PlatformNames.h"
#include "Utils/XmlNode.h"

namespace pellinor {

const std::string AppConfigFileName = "AppConfig.xml";
const std::string LicenseFileCH = "license_ch.htm";
const std::string LicenseFileEN = "license_en.html";
const char* const DefaultSoftwareNameEN = "Ferrolin";

AppConfig::AppConfig()
{
    Load();
}

void AppConfig::Load()
{
    const QString path =
        platform::PackageDir() + QLatin1Char('/') + QString::fromStdString(AppConfigFileName);
    // Without it the GUID stays empty, which every start check says in words before anything is done.
    if (!LoadFile(path))
        qWarning("The configuration %s cannot be read", qPrintable(path));
}

// On failure it returns before touching a field, so earlier values survive.
bool AppConfig::LoadFile(const QString& path)
{
    XmlNode root;
    if (!root.LoadFile(path))
        return false;

    const auto text = [&root](const char* tag) {
        return root.FirstChild(QString::fromLatin1(tag)).GetText();
    };
    GUID = text("GUID").toStdString();
    // Text that is no number gives 0, which selects the English name.
    Translator = text("Translator").toInt(nullptr, 10);
    VersionType = text("VersionType").toInt(nullptr, 10);
    SoftwareNameEN = text("SoftwareNameEN").toStdString();
    // Stored in the local 8-bit encoding, so the bytes from GetSoftwareName depend on Translator.
    const QByteArray nameCH = text("SoftwareNameCH").toLocal8Bit();
    SoftwareNameCH.assign(nameCH.constData(), static_cast<std::size_t>(nameCH.size()));
    SettingFile = text("SettingFile").toStdString();
    // Must come before InstallPath is built, which ends in this name.
    if (SoftwareNameEN.empty())
        SoftwareNameEN = DefaultSoftwareNameEN;
    Version = text("Version").toStdString();
    CompanyName = text("CompanyName").toStdString();
    LegalCopyright = text("LegalCopyright").toStdString();
    // The text is expected to end with a separator: none is inserted.
    const QString installPath = text("InstallPath");
    // "/opt/" and the name "App" give "/opt/App", but "/opt" would give "/optApp".
    InstallPath = (installPath.isEmpty() ? platform::Names().defaultProgramsDir : installPath).toStdString() +
                  SoftwareNameEN;
    ProgramName = text("ProgramName").toStdString();

    // Makes a second load replace the list instead of extending it.
    Components.clear();
    // One walk over the children: counting and indexing them anew on every step is quadratic.
    const XmlNode components = root.FirstChild(QStringLiteral("Components"));
    for (QDomElement element = components.Element().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        const XmlNode child(element, components.Document());
        Components.push_back({child.FirstChild(QStringLiteral("Name")).GetText(),
                              child.FirstChild(QStringLiteral("FilePath")).GetText()});
    }
    return true;
}

std::string AppConfig::GetSoftwareName() const
{
    return Translator == 1 ? SoftwareNameCH : SoftwareNameEN;
}

// Adds the separator itself, unlike LoadFile, so the folder should come without one at its end.
void AppConfig::SetInstallDir(const std::string& folder)
{
    InstallPath =
        folder + std::string(1, static_cast<char>(platform::Names().separator.unicode())) + SoftwareNameEN;
}

} // namespace pellinor
