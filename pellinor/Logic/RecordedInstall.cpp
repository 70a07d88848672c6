// What the entry records of an install, put back when a repair or update fails, and what a failed
// first install takes back.
#include "Logic/AppConfig.h"
#include "Logic/InstallFolder.h"
#include "Logic/InstallProcessMgr.h"
#include "Logic/RegistryHelper.h"
#include "Logic/SettingFile.h"
#include "Platform/Folders.h"
#include "Platform/PlatformNames.h"
#include "Utils/FailureText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace pellinor {
namespace {

AppConfig* config()
{
    return Base::CSingleton<AppConfig>::GetInstance();
}

RegistryHelper* registry()
{
    return Base::CSingleton<RegistryHelper>::GetInstance();
}

// Decodes the install paths, which are held as local 8-bit text, into the form Qt's file classes
// take.
QString local(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str(), static_cast<int>(text.size()));
}

QString sep()
{
    return platform::Names().separator;
}

// The entry's value of the folders the installs made on the way to the install folder: a deleted
// install folder takes its list with it, and the uninstall must still find them.
const char kMadeFolders[] = "MadeFolders";

} // namespace

using namespace installfolder;

QStringList InstallProcessMgr::RecordedMadeFolders()
{
    QStringList folders;
    const std::string text = registry()->ReadValue(kMadeFolders, config()->GetGuid());
    // Splitting comes before decoding, so a '|' inside a folder name is still encoded and cannot
    // cut it in two. A missing value gives one empty part, which is not an absolute path and is
    // dropped, so the result is then an empty list.
    for (const QByteArray& part : QByteArray::fromStdString(text).split('|')) {
        const QString folder = QString::fromUtf8(QByteArray::fromPercentEncoding(part));
        if (QDir::isAbsolutePath(folder))
            folders << QDir::cleanPath(folder);
    }
    return folders;
}

bool InstallProcessMgr::RecordMadeFolders()
{
    QByteArrayList parts;
    // Encoding keeps '/' readable but turns '|' and '%' into escapes: /opt/a|b is stored as
    // /opt/a%7Cb, which leaves '|' free as the separator.
    for (const QString& folder : m_madeFolders)
        parts << QUrl::toPercentEncoding(folder, "/");
    return registry()->WriteValue(kMadeFolders, parts.join('|').toStdString());
}

bool InstallProcessMgr::IsUnfinishedInstall()
{
    // The version is written last, once every step worked: an entry without one is a run that was
    // killed (or lost its power) on the way.
    RegistryHelper* reg = registry();
    return reg->IsInstalled() && reg->GetDisplayVersion().empty();
}

// Takes the snapshot that PutBack works from, so it has to run before the sequence changes the
// entry or the setting file. An empty text or a language of -1 stands for nothing to put back.
InstallProcessMgr::Recorded InstallProcessMgr::ReadRecorded() const
{
    Recorded recorded;
    const std::string guid = config()->GetGuid();
    recorded.version = registry()->GetDisplayVersion();
    recorded.languageType = registry()->ReadValue("LanguageType", guid);
    recorded.settingFile = SettingFilePath();
    const QString suffix = QFileInfo(recorded.settingFile).suffix();
    if (suffix == QLatin1String("xml") && XmlSettingFile::GetInstance()->HasLanguage(recorded.settingFile))
        recorded.language = XmlSettingFile::GetInstance()->ReadLanguage(recorded.settingFile);
    else if (suffix == QLatin1String("json") && QFileInfo::exists(recorded.settingFile))
        recorded.language = JsonSettingFile::GetInstance()->Read(recorded.settingFile).appLanguage;
    return recorded;
}

// Writes only the values that differ from the snapshot. A failed write is logged and the rest is
// still tried, since the run has already failed and there is no result to hand back.
void InstallProcessMgr::PutBack(const Recorded& before)
{
    RegistryHelper* reg = registry();
    if (!before.version.empty() && reg->GetDisplayVersion() != before.version &&
        !reg->SetDisplayVersion(before.version))
        qWarning("The installed version %s could not be put back", before.version.c_str());
    if (!before.languageType.empty() &&
        reg->ReadValue("LanguageType", config()->GetGuid()) != before.languageType &&
        !reg->SetLanguageType(before.languageType))
        qWarning("The installed language could not be put back into the registry");
    // A setting file that has gone is not created anew just to hold a language.
    if (before.language < 0 || before.settingFile.isEmpty() || !QFileInfo::exists(before.settingFile))
        return;
    // The package's own setting file may have been unpacked over the user's language.
    const QString suffix = QFileInfo(before.settingFile).suffix();
    QString why;
    bool ok = true;
    if (suffix == QLatin1String("xml")) {
        const XmlSettingFile* xml = XmlSettingFile::GetInstance();
        // An XML file that holds no language is left as it is. The other branch can take JSON for
        // granted, because ReadRecorded sets a language for these two suffixes alone.
        if (xml->HasLanguage(before.settingFile) && xml->ReadLanguage(before.settingFile) != before.language)
            ok = xml->WriteLanguage(before.settingFile, before.language, &why);
    } else if (JsonSettingFile::GetInstance()->Read(before.settingFile).appLanguage != before.language) {
        ok = JsonSettingFile::GetInstance()->WriteLanguage(before.settingFile, before.language, &why);
    }
    if (!ok)
        qWarning("The installed language could not be put back: %s", qPrintable(why));
}

bool InstallProcessMgr::RecordVersion()
{
    platform::StopPoint(QStringLiteral("version"));
    RegistryHelper* reg = registry();
    // Both results are taken before they are tested, so the language is written even when the
    // version could not be.
    const bool version = reg->SetDisplayVersion(config()->GetVersion());
    const bool language = reg->SetLanguageType(std::to_string(config()->GetTranslator()));
    if (!version || !language)
        Explain(Translated("FailureVersionNotRecordedTkWsQm"));
    return version && language;
}

QString InstallProcessMgr::SettingFilePath() const
{
    const QString name = QString::fromStdString(config()->GetSettingFile());
    // No setting file name gives an empty path rather than the bare folder; ReadRecorded and
    // PutBack take that as having no file to look at.
    return name.isEmpty() ? QString() : local(config()->GetInstallPath()) + sep() + name;
}

// Undoes a failed first install from the lists this run filled: files go before the folders that
// hold them, and the registry entry goes last because it also records the made folders.
void InstallProcessMgr::RollBack()
{
    const QString folder = QDir::cleanPath(local(m_installDir));
    const QString root = QFileInfo(folder).canonicalFilePath();
    // Nothing in the folder is touched unless it exists (the canonical path is empty otherwise)
    // and carries this product's marker. The list and the marker are deleted only after both
    // removals worked; if one fails they stay, so the folder can still be recognised as this
    // product's and its files are still named.
    if (!root.isEmpty() && hasOurMarker(root) && removeLeftovers(root, m_listedFiles) &&
        removeListedFiles(root, m_listedFiles)) {
        QFile::remove(root + QLatin1Char('/') + InstallListName());
        QFile::remove(root + QLatin1Char('/') + InstallMarkerName());
    }
    removeMadeFolders(folder, m_madeFolders);
    for (const QString& link : m_runLinks)
        QFile::remove(link);
    removeEmptyFolders(m_runLinkFolders);
    // The folder of each uninstaller file is tried too, as well as those noted as made by this
    // run.
    QStringList folders = m_runUninstallerFolders;
    for (const QString& file : m_runUninstallerFiles) {
        QFile::remove(file);
        folders << QFileInfo(file).absolutePath();
    }
    removeEmptyFolders(folders);
    if (!registry()->ClearKey())
        qWarning("The uninstall entry of the failed install cannot be removed");
}

} // namespace pellinor
