#include "Logic/InstallProcessMgr.h"

#include "Logic/AppConfig.h"
#include "Logic/RegistryHelper.h"
#include "Logic/RunTimeDll.h"
#include "Logic/SettingFile.h"
#include "Platform/DesktopLink.h"
#include "Platform/PlatformNames.h"
#include "Platform/SafeZip.h"
#include "Utils/StringConversions.h"

#include <kvsystem/AtomicFile.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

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

QString stepText(const char* key)
{
    return QCoreApplication::translate("QObject", key);
}

QString local(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str(), static_cast<int>(text.size()));
}

QString sep()
{
    return platform::Names().separator;
}

// A name used as one part of a path: no separator, not "." or "..".
bool isSingleComponent(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// "Uninstall" in Chinese (U+5378 U+8F7D).
const QString& chineseUninstall()
{
    static const QString text = QString::fromUtf8("\xe5\x8d\xb8\xe8\xbd\xbd");
    return text;
}

// The client's Chinese name in an older release, whose desktop link an uninstall still removes.
const QString& olderChineseName()
{
    static const QString text = QString::fromUtf8("\xe5\xbd\x95\xe5\x83\x8f\xe5\x9b\x9e\xe6\x94\xbe");
    return text;
}

bool isSameOrAncestor(const QString& folder, const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    return clean == folder ||
           clean.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

QString canonicalOrClean(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

bool existsOrLink(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The folders from the outermost missing ancestor of path down to path itself, outermost first.
QStringList missingFolders(const QString& path)
{
    QStringList missing;
    QString current = QDir::cleanPath(path);
    while (!current.isEmpty() && !existsOrLink(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    return missing;
}

// A listed file: relative, and no empty, "." or ".." part.
bool isPlainRelative(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

int depth(const QString& path)
{
    return path.count(QLatin1Char('/'));
}

// Removes each empty folder, deepest first; a folder holding anything is kept.
void removeEmptyFolders(QStringList folders)
{
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return depth(a) > depth(b); });
    folders.removeDuplicates();
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        if (info.isDir() && !info.isSymLink())
            QDir().rmdir(folder);
    }
}

// Both folder guards' answer: true when nothing refused the folder; says why and what kind of
// refusal it was (when asked).
bool answerGuard(FolderRefusal kind, const QString& why, QString* reason, FolderRefusal* refusal)
{
    if (reason)
        *reason = kind == FolderRefusal::None ? QString() : why;
    if (refusal)
        *refusal = kind;
    return kind == FolderRefusal::None;
}

// What both folder guards refuse first, so that an install never goes where no uninstall could
// follow: a path that is not absolute, a link, the root folder, or a folder that is or holds the
// home folder, a standard place of the user or the system, the installer's or the makers' folder.
FolderRefusal unsafeFolderPath(const QString& folder, QString* why)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        *why = QStringLiteral("not an absolute folder");
        return FolderRefusal::NotUsable;
    }
    if (QFileInfo(folder).isSymLink()) {
        *why = QStringLiteral("a link, not a folder");
        return FolderRefusal::Link;
    }
    const QString path = canonicalOrClean(folder);
    if (path == QLatin1String("/")) {
        *why = QStringLiteral("the root folder");
        return FolderRefusal::NotUsable;
    }
    QStringList kept{QDir::homePath(), platform::PackageDir(), QCoreApplication::applicationDirPath(),
                     platform::MakersFolder()};
    for (const auto location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::MusicLocation,
          QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation, QStandardPaths::DownloadLocation,
          QStandardPaths::HomeLocation, QStandardPaths::GenericDataLocation,
          QStandardPaths::GenericConfigLocation, QStandardPaths::GenericCacheLocation,
          QStandardPaths::ApplicationsLocation, QStandardPaths::FontsLocation, QStandardPaths::TempLocation})
        kept << QStandardPaths::writableLocation(location);
    for (const QString& place : kept) {
        if (!place.isEmpty() && isSameOrAncestor(path, canonicalOrClean(place))) {
            *why = QStringLiteral("holds or is ") + place;
            return FolderRefusal::NotUsable;
        }
    }
    return FolderRefusal::None;
}

QString markerPath(const QString& folder)
{
    return folder + QLatin1Char('/') + InstallProcessMgr::InstallMarkerName();
}

bool hasOurMarker(const QString& folder)
{
    QFile marker(markerPath(folder));
    const std::string guid = config()->GetGuid();
    return marker.open(QIODevice::ReadOnly) && marker.read(4096).trimmed() == QByteArray::fromStdString(guid);
}

// The list beside the marker: "F <file>" for each file written, relative to the folder, and
// "D <folder>" for each folder an install made, absolute; names percent-encoded.
bool readInstallList(const QString& folder, QStringList* files, QStringList* made)
{
    files->clear();
    made->clear();
    QFile list(folder + QLatin1Char('/') + InstallProcessMgr::InstallListName());
    if (!list.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : list.readAll().split('\n')) {
        if (line.size() < 3 || line.at(1) != ' ')
            continue;
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(2)));
        if (line.at(0) == 'F')
            *files << name;
        else if (line.at(0) == 'D')
            *made << name;
    }
    return true;
}

// The folder has a list and holds nothing else than the files on it and the folders on their way.
bool holdsOnlyListedFiles(const QString& folder)
{
    QStringList files;
    QStringList made;
    if (!readInstallList(folder, &files, &made))
        return false;
    QSet<QString> listed{InstallProcessMgr::InstallListName()};
    for (const QString& file : files) {
        if (!isPlainRelative(file))
            continue;
        for (QString name = QDir::cleanPath(file); name != QLatin1String(".") && !name.isEmpty();
             name = QFileInfo(name).path())
            listed.insert(name);
    }
    const QDir root(folder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        if (!listed.contains(root.relativeFilePath(entries.next())))
            return false;
    }
    return true;
}

// This product's install folder: its marker holds our GUID. A folder whose marker file alone was
// deleted still counts when it holds only what its list names; the next install marks it again.
bool isOurFolder(const QString& folder)
{
    if (hasOurMarker(folder))
        return true;
    return !existsOrLink(markerPath(folder)) && holdsOnlyListedFiles(folder);
}

FolderRefusal installRefusal(const QString& folder, QString* why)
{
    const FolderRefusal unsafe = unsafeFolderPath(folder, why);
    if (unsafe != FolderRefusal::None)
        return unsafe;
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        *why = QStringLiteral("a file, not a folder");
        return FolderRefusal::File;
    }
    if (info.exists() && isOurFolder(folder))
        return FolderRefusal::None;
    // Desktop launchers take a '%' in a link's program for a field code and refuse the link.
    if (folder.contains(QLatin1Char('%'))) {
        *why = QStringLiteral("holds a '%'");
        return FolderRefusal::PercentSign;
    }
    if (info.exists() &&
        !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        *why = QStringLiteral("holds files of its own");
        return FolderRefusal::OtherFiles;
    }
    return FolderRefusal::None;
}

FolderRefusal removalRefusal(const QString& folder, QString* why)
{
    const FolderRefusal unsafe = unsafeFolderPath(folder, why);
    if (unsafe != FolderRefusal::None)
        return unsafe;
    const QFileInfo info(folder);
    if (!info.exists()) {
        *why = QStringLiteral("no such folder");
        return FolderRefusal::Missing;
    }
    if (!info.isDir()) {
        *why = QStringLiteral("a file, not a folder");
        return FolderRefusal::File;
    }
    // Only the marker (or, without one, a folder of listed files only) says the folder is ours: a
    // file named like the program proves nothing. A mount point is no exception: only listed files go.
    const QString path = info.canonicalFilePath();
    if (isOurFolder(path))
        return FolderRefusal::None;
    // Our list without our marker: the marker was lost, and the user can be told which file it was.
    if (!existsOrLink(markerPath(path)) &&
        existsOrLink(path + QLatin1Char('/') + InstallProcessMgr::InstallListName())) {
        *why = QStringLiteral("the marker is gone");
        return FolderRefusal::MarkerMissing;
    }
    *why = QStringLiteral("not marked as this product's install folder");
    return FolderRefusal::OtherFiles;
}

bool writeInstallList(const QString& folder, const QStringList& files, const QStringList& made,
                      QString* failure)
{
    QByteArray text;
    for (const QString& file : files)
        text += "F " + QUrl::toPercentEncoding(file, "/") + '\n';
    for (const QString& folderMade : made)
        text += "D " + QUrl::toPercentEncoding(folderMade, "/") + '\n';
    return kvsys::writeFileAtomically(folder + QLatin1Char('/') + InstallProcessMgr::InstallListName(), text,
                                      failure, kvsys::AtomicFile::WriteProtected::Replace);
}

// Removes from the install folder (canonical root) the listed files, then the folders that are empty
// after it. A file reached through a link, or grown into a folder, is left alone. False when a
// listed file stays.
bool removeListedFiles(const QString& root, const QStringList& files)
{
    bool ok = true;
    QStringList folders;
    for (const QString& name : files) {
        if (!isPlainRelative(name))
            continue;
        const QString path = root + QLatin1Char('/') + name;
        const QString parentName = QFileInfo(name).path();
        // The folders on the way were made for it (also when a cut-short run never wrote the file).
        for (QString folder = parentName; folder != QLatin1String(".") && !folder.isEmpty();
             folder = QFileInfo(folder).path())
            folders << root + QLatin1Char('/') + folder;
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            continue;
        const QString parent = parentName == QLatin1String(".") ? root : root + QLatin1Char('/') + parentName;
        if (QFileInfo(parent).canonicalFilePath() != parent || (info.isDir() && !info.isSymLink())) {
            qWarning("Left in place, no longer what the install wrote: %s", qPrintable(path));
            continue;
        }
        if (!QFile::remove(path)) {
            qWarning("Cannot remove %s", qPrintable(path));
            ok = false;
        }
    }
    // Only folders reached through no link: a link put in place of one leads somewhere else.
    folders.removeDuplicates();
    QStringList inside;
    for (const QString& folder : folders) {
        if (QFileInfo(folder).canonicalFilePath() == folder)
            inside << folder;
    }
    removeEmptyFolders(inside);
    return ok;
}

// Of the folders an install made, those that hold the install folder or are it, once empty.
void removeMadeFolders(const QString& installFolder, const QStringList& made)
{
    QStringList folders;
    for (const QString& folder : made) {
        if (QDir::isAbsolutePath(folder) && isSameOrAncestor(QDir::cleanPath(folder), installFolder))
            folders << QDir::cleanPath(folder);
    }
    removeEmptyFolders(folders);
}

} // namespace

QString SequenceStepName(SequenceStep step)
{
    switch (step) {
    case SequenceStep::None:
        return stepText("StepNoneQwHxRb");
    case SequenceStep::CheckGuid:
        return stepText("StepCheckGuidTfLmPw");
    case SequenceStep::CreateInstallDir:
        return stepText("StepCreateInstallDirVkRsNd");
    case SequenceStep::WriteRegistry:
        return stepText("StepWriteRegistryJpQzXc");
    case SequenceStep::ExtractComponents:
        return stepText("StepExtractComponentsMwTbGh");
    case SequenceStep::InstallRunTimes:
        return stepText("StepInstallRunTimesZsYdKf");
    case SequenceStep::DeployUninstaller:
        return stepText("StepDeployUninstallerNqVeLa");
    case SequenceStep::WriteLanguageSetting:
        return stepText("StepWriteLanguageSettingRbXpWu");
    case SequenceStep::CreateShortcuts:
        return stepText("StepCreateShortcutsHgMcQt");
    case SequenceStep::ReadInstallPath:
        return stepText("StepReadInstallPathDkWzNs");
    case SequenceStep::RemoveInstallDir:
        return stepText("StepRemoveInstallDirPfJvYe");
    case SequenceStep::RemoveShortcuts:
        return stepText("StepRemoveShortcutsCtBrKm");
    case SequenceStep::ClearRegistry:
        return stepText("StepClearRegistryLxGqSv");
    case SequenceStep::Cancelled:
        return stepText("StepCancelledHwTzRk");
    }
    return QString();
}

InstallProcessMgr::InstallProcessMgr() = default;

QString InstallProcessMgr::InstallMarkerName()
{
    return QStringLiteral(".pellinor-install");
}

QString InstallProcessMgr::InstallListName()
{
    return QStringLiteral(".pellinor-files");
}

void InstallProcessMgr::Begin()
{
    m_failedSteps.clear();
    m_lastResult = SequenceStep::None;
    m_failure.clear();
    m_cancel = false;
}

void InstallProcessMgr::RequestCancel()
{
    m_cancel = true;
}

void InstallProcessMgr::Fail(SequenceStep step)
{
    m_failedSteps.push_back(step);
    if (m_lastResult == SequenceStep::None)
        m_lastResult = step;
}

SequenceStep InstallProcessMgr::Install()
{
    Begin();
    m_installDir = config()->GetInstallPath();
    m_uninstallerPath.clear();
    m_listedFiles.clear();
    m_madeFolders.clear();
    m_runLinks.clear();
    m_runLinkFolders.clear();
    m_runUninstallerFiles.clear();
    m_runUninstallerFolders.clear();
    if (!IsValidGuid(config()->GetGuid())) {
        Fail(SequenceStep::CheckGuid);
        return m_lastResult;
    }
    const bool wasInstalled = registry()->IsInstalled();
    const Recorded before = ReadRecorded();
    // A failed or cancelled first install leaves nothing behind that nothing could remove; a failed
    // or cancelled repair or update keeps its entry and list, so the uninstall still finds what to
    // clean up, and the version and language it had.
    if (!DoInstall()) {
        if (wasInstalled)
            PutBack(before);
        else
            RollBack();
    }
    return m_lastResult;
}

bool InstallProcessMgr::CanInstallInto(const QString& folder, QString* reason, FolderRefusal* refusal)
{
    QString why;
    return answerGuard(installRefusal(folder, &why), why, reason, refusal);
}

bool InstallProcessMgr::PrepareInstallDir()
{
    const QString folder = QDir::cleanPath(local(m_installDir));
    QString why;
    if (!CanInstallInto(folder, &why)) {
        qWarning("No install into \"%s\": %s", qPrintable(folder), qPrintable(why));
        return false;
    }
    const QStringList missing = missingFolders(folder);
    if (!QDir().mkpath(folder)) {
        Explain(folder + QStringLiteral(": the folder cannot be made"));
        return false;
    }
    // Our folder keeps its list (the guard let in no other folder that has one).
    readInstallList(folder, &m_listedFiles, &m_madeFolders);
    for (const QString& made : missing) {
        if (!m_madeFolders.contains(made))
            m_madeFolders << made;
    }
    // The list first, then the marker: a marked folder always says what was written into it.
    if (!SaveInstallList())
        return false;
    QString failure;
    if (!kvsys::writeFileAtomically(folder + QLatin1Char('/') + InstallMarkerName(),
                                    QByteArray::fromStdString(config()->GetGuid()) + '\n', &failure,
                                    kvsys::AtomicFile::WriteProtected::Replace)) {
        Explain(failure);
        return false;
    }
    return true;
}

bool InstallProcessMgr::SaveInstallList()
{
    QString why;
    if (writeInstallList(local(m_installDir), m_listedFiles, m_madeFolders, &why))
        return true;
    Explain(why);
    return false;
}

void InstallProcessMgr::Explain(const QString& why)
{
    qWarning("%s", qPrintable(why));
    if (m_failure.isEmpty())
        m_failure = why;
}

void InstallProcessMgr::Record(const QString& relativeFile)
{
    const QString name = QDir::cleanPath(relativeFile);
    if (!m_listedFiles.contains(name))
        m_listedFiles << name;
}

bool InstallProcessMgr::DoInstall()
{
    // A cancel asked for while a step runs takes effect once that step has ended.
    const auto step = [this](bool ok, SequenceStep which) {
        if (!ok)
            Fail(which);
        else if (m_cancel)
            Fail(SequenceStep::Cancelled);
        return ok && !m_cancel;
    };
    if (m_cancel) {
        Fail(SequenceStep::Cancelled);
        return false;
    }
    if (!step(PrepareInstallDir(), SequenceStep::CreateInstallDir))
        return false;
    emit signalProcess(0, stepText("WritingTheRegistryQAbhbSHtLc"));
    if (!step(WriteRegistry(), SequenceStep::WriteRegistry))
        return false;
    emit signalProcess(25, stepText("WriteRegistryCompletyybNhJYd"));
    emit signalProcess(25, stepText("InstallingComponentsqpVUotjv"));
    if (!step(ExtractComponents(), SequenceStep::ExtractComponents))
        return false;
    emit signalProcess(50, stepText("InstallingComponentsqpVUotjv"));
    emit signalProcess(50, stepText("InstallingComponentsqpVUotjv"));
    if (!step(InstallRunTimes(), SequenceStep::InstallRunTimes))
        return false;
    emit signalProcess(75, stepText("InstallingComponentsqpVUotjv"));
    if (!step(DeployUninstaller(), SequenceStep::DeployUninstaller))
        return false;
    if (!step(WriteLanguageSetting(), SequenceStep::WriteLanguageSetting))
        return false;
    emit signalProcess(75, stepText("CreateAMenulzLNyDH"));
    if (!step(CreateShortcuts(), SequenceStep::CreateShortcuts))
        return false;
    // Only a run whose every step worked says which version and language are installed.
    if (!RecordVersion()) {
        Fail(SequenceStep::WriteRegistry);
        return false;
    }
    emit signalProcess(100, stepText("CreateAMenulzLNyDH") + stepText("End"));
    return true;
}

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
    if (before.language < 0 || before.settingFile.isEmpty() || !QFileInfo::exists(before.settingFile))
        return;
    // The package's own setting file may have been unpacked over the user's language.
    const QString suffix = QFileInfo(before.settingFile).suffix();
    QString why;
    bool ok = true;
    if (suffix == QLatin1String("xml")) {
        const XmlSettingFile* xml = XmlSettingFile::GetInstance();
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
    RegistryHelper* reg = registry();
    const bool version = reg->SetDisplayVersion(config()->GetVersion());
    const bool language = reg->SetLanguageType(std::to_string(config()->GetTranslator()));
    if (!version || !language)
        Explain(QStringLiteral("The version and language cannot be written into the uninstall entry"));
    return version && language;
}

QString InstallProcessMgr::SettingFilePath() const
{
    const QString name = QString::fromStdString(config()->GetSettingFile());
    return name.isEmpty() ? QString() : local(config()->GetInstallPath()) + sep() + name;
}

void InstallProcessMgr::RollBack()
{
    const QString folder = QDir::cleanPath(local(m_installDir));
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (!root.isEmpty() && hasOurMarker(root) && removeListedFiles(root, m_listedFiles)) {
        QFile::remove(root + QLatin1Char('/') + InstallListName());
        QFile::remove(root + QLatin1Char('/') + InstallMarkerName());
    }
    removeMadeFolders(folder, m_madeFolders);
    for (const QString& link : m_runLinks)
        QFile::remove(link);
    removeEmptyFolders(m_runLinkFolders);
    QStringList folders = m_runUninstallerFolders;
    for (const QString& file : m_runUninstallerFiles) {
        QFile::remove(file);
        folders << QFileInfo(file).absolutePath();
    }
    removeEmptyFolders(folders);
    if (!registry()->ClearKey())
        qWarning("The uninstall entry of the failed install cannot be removed");
}

bool InstallProcessMgr::WriteRegistry()
{
    // The version and language follow once every step worked (RecordVersion): a failed update must
    // not claim the new version, or the working older package would be refused as older.
    RegistryHelper* reg = registry();
    bool ok = reg->SetInstallPath(AnsiToUtf8(m_installDir));
    ok = reg->SetProductGuid() && ok;
    ok = reg->SetDisplayName(AnsiToUtf8(config()->GetSoftwareName())) && ok;
    ok = reg->SetPublisher(config()->GetCompanyName()) && ok;
    if (!ok)
        Explain(QStringLiteral("The uninstall entry cannot be written"));
    return ok;
}

bool InstallProcessMgr::ExtractComponents()
{
    const QString target = local(m_installDir);
    for (const ComponentStruct& component : config()->GetComponents()) {
        // Packages name their zips Windows-style; the package folder is read the local way.
        QString relative = component.FilePath;
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString zip = platform::PackageDir() + QLatin1Char('/') + relative;
        // What is about to be written goes on the list first, so even a run cut short can be undone.
        QStringList names;
        QString error;
        if (!platform::ZipFileNames(zip, &names, &error)) {
            Explain(QStringLiteral("Component ") + component.Name +
                    QStringLiteral(" not installed, damaged or refused archive: ") + error);
            return false;
        }
        for (const QString& name : names)
            Record(name);
        if (!SaveInstallList())
            return false;
        const platform::ExtractResult result = platform::ExtractZip(zip, target, UserFilesToKeep(zip, names));
        if (!result.ok) {
            Explain(QStringLiteral("Component ") + component.Name +
                    (result.failure == platform::ExtractResult::WriteFailure
                         ? QStringLiteral(" not installed, cannot write to the disk: ")
                         : QStringLiteral(" not installed, damaged or refused archive: ")) +
                    result.error);
            return false;
        }
        if (m_cancel)
            return true; // the step ends here; DoInstall stops the run
    }
    return true;
}

QStringList InstallProcessMgr::KeptUserFiles()
{
    return {QStringLiteral("Settings.xml"), QStringLiteral("Upgrade.xml")};
}

QStringList InstallProcessMgr::UserFilesToKeep(const QString& zip, const QStringList& names) const
{
    QStringList keep;
    for (const QString& name : KeptUserFiles()) {
        if (!names.contains(name))
            continue;
        const QString path = local(m_installDir) + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (!info.isFile() || info.isSymLink())
            continue;
        // Damaged: not a document of the same kind as the package's own copy, which then replaces it.
        QByteArray packaged;
        QString error;
        QDomDocument own;
        QDomDocument fresh;
        QFile file(path);
        if (!platform::ReadZipEntry(zip, name, &packaged, &error) || !fresh.setContent(packaged) ||
            !file.open(QIODevice::ReadOnly) || !own.setContent(&file) ||
            own.documentElement().tagName() != fresh.documentElement().tagName()) {
            qWarning("%s replaced by the package's copy: it does not read as the program's settings",
                     qPrintable(path));
            continue;
        }
        keep << name;
    }
    return keep;
}

bool InstallProcessMgr::InstallRunTimes()
{
    const bool is64 = Is64BitSystem();
    bool ok = true;
    for (const auto& entry : RunTimeInstallers) {
        if (entry.first.second != X86 && !is64)
            continue;
        const RunTimeDll runtime(entry.first.first, entry.first.second);
        if (!runtime.IsInstalled())
            ok = runtime.Install() && ok;
    }
    return ok;
}

bool InstallProcessMgr::DeployUninstaller()
{
    m_uninstallerPath.clear();
    const QString zip = platform::PackageDir() + QStringLiteral("/Uninstall/Uninstall.zip");
    const QString makers = platform::MakersFolder();
    const QString folder = makers + QLatin1Char('/') + QString::fromStdString(config()->GetGuid());
    // A first install that fails takes back only the uninstaller files that were not there before.
    QStringList names;
    QString error;
    if (platform::ZipFileNames(zip, &names, &error)) {
        for (const QString& name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (!existsOrLink(path))
                m_runUninstallerFiles << path;
        }
    }
    m_runUninstallerFolders << missingFolders(folder);
    if (!QDir().mkpath(folder)) {
        Explain(folder + QStringLiteral(": the folder cannot be made"));
        return false;
    }
    const platform::ExtractResult result = platform::ExtractZip(zip, folder);
    if (!result.ok)
        Explain(QStringLiteral("Uninstaller not deployed: ") + result.error);
    const QString uninstaller = folder + QLatin1Char('/') + platform::Names().uninstallerFile;
    // Nothing may point at an uninstaller that is not there.
    if (!QFileInfo(uninstaller).isFile())
        return false;
    const QByteArray path = uninstaller.toLocal8Bit();
    m_uninstallerPath.assign(path.constData(), static_cast<std::size_t>(path.size()));
    if (!registry()->SetUninstallString(AnsiToUtf8(m_uninstallerPath))) {
        Explain(QStringLiteral("The uninstall entry cannot be written"));
        return false;
    }
    return result.ok;
}

bool InstallProcessMgr::WriteLanguageSetting()
{
    const QString folder = local(config()->GetInstallPath());
    const QString name = QString::fromStdString(config()->GetSettingFile());
    const QString file = folder + sep() + name;
    const QString suffix = QFileInfo(file).suffix();
    if (suffix != QLatin1String("xml") && suffix != QLatin1String("json"))
        return true;
    // Never a file relative to whatever the working folder is.
    if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return false;
    QString why;
    if (suffix == QLatin1String("xml")) {
        const XmlSettingFile* xml = Base::CSingleton<XmlSettingFile>::GetInstance();
        // A file without the language element is left as it is, which is no failure.
        if (!xml->HasLanguage(file) || xml->WriteLanguage(file, config()->GetTranslator(), &why))
            return true;
        Explain(why);
        return false;
    }
    if (!QFileInfo::exists(file) && isPlainRelative(name)) {
        Record(name);
        if (!SaveInstallList())
            return false;
    }
    if (Base::CSingleton<JsonSettingFile>::GetInstance()->WriteLanguage(file, config()->GetTranslator(),
                                                                        &why))
        return true;
    Explain(why);
    return false;
}

bool InstallProcessMgr::CreateShortcuts()
{
    const QString name = local(config()->GetSoftwareName());
    if (!isSingleComponent(name)) {
        qWarning("No shortcuts: the display name \"%s\" is no single file name", qPrintable(name));
        return false;
    }
    const QString suffix = platform::Names().linkSuffix;
    const QString folder = platform::ApplicationsFolder() + QLatin1Char('/') + name;
    m_runLinkFolders << missingFolders(folder);
    if (!QDir().mkpath(folder)) {
        Explain(folder + QStringLiteral(": the folder cannot be made"));
        return false;
    }
    const QString program = local(m_installDir) + sep() + QString::fromStdString(config()->GetProgramName());
    const QString clientLink = folder + QLatin1Char('/') + name + suffix;
    if (!existsOrLink(clientLink))
        m_runLinks << clientLink;
    QString why;
    bool ok = platform::CreateLink(program, clientLink, name, &why);
    if (!ok)
        Explain(why);

    QString uninstallName;
    if (config()->GetTranslator() == 0)
        uninstallName = QStringLiteral("Uninstall ") + local(config()->GetSoftwareNameEN());
    else if (config()->GetTranslator() == 1)
        uninstallName = chineseUninstall() + QLatin1Char(' ') + local(config()->GetSoftwareNameCH());
    const QString uninstaller = local(m_uninstallerPath);
    if (!uninstallName.isEmpty() && !uninstaller.isEmpty() && QFileInfo(uninstaller).isFile()) {
        if (isSingleComponent(uninstallName)) {
            const QString link = folder + QLatin1Char('/') + uninstallName + suffix;
            if (!existsOrLink(link))
                m_runLinks << link;
            if (!platform::CreateLink(uninstaller, link, uninstallName, &why)) {
                Explain(why);
                ok = false;
            }
        } else {
            ok = false;
        }
    }
    return ok;
}

bool InstallProcessMgr::CanRemoveInstallDir(const QString& folder, QString* reason, FolderRefusal* refusal)
{
    QString why;
    return answerGuard(removalRefusal(folder, &why), why, reason, refusal);
}

QString InstallProcessMgr::RecordedFolderThatLostItsMarker()
{
    const std::string recorded = registry()->GetInstallPath();
    const QString folder = QString::fromUtf8(recorded.c_str(), static_cast<int>(recorded.size()));
    QString why;
    return removalRefusal(folder, &why) == FolderRefusal::MarkerMissing ? folder : QString();
}

bool InstallProcessMgr::RemoveInstallDir(const std::string& folder)
{
    const QString path = QDir::cleanPath(QString::fromUtf8(folder.c_str(), static_cast<int>(folder.size())));
    // Already gone (removed by hand): nothing is left to remove.
    if (QDir::isAbsolutePath(path) && !existsOrLink(path))
        return true;
    QString why;
    if (!CanRemoveInstallDir(path, &why)) {
        qWarning("Install folder \"%s\" left in place: %s", qPrintable(path), qPrintable(why));
        return false;
    }
    const QString root = QFileInfo(path).canonicalFilePath();
    QStringList files;
    QStringList made;
    if (!readInstallList(root, &files, &made)) {
        qWarning("Install folder \"%s\" left in place: no list of the files the install wrote",
                 qPrintable(path));
        return false;
    }
    if (!removeListedFiles(root, files))
        return false;
    // What the user put into the folder stays, and with it the folder. The marker may be the file
    // that was lost.
    if (!QFile::remove(root + QLatin1Char('/') + InstallListName()) ||
        (existsOrLink(markerPath(root)) && !QFile::remove(markerPath(root))))
        return false;
    removeMadeFolders(path, made);
    return true;
}

bool InstallProcessMgr::RemoveShortcuts()
{
    const QString suffix = platform::Names().linkSuffix;
    const QString desktop = platform::DesktopFolder() + QLatin1Char('/');
    const QString programs = platform::ApplicationsFolder();
    const QString nameEN = local(config()->GetSoftwareNameEN());
    const QString nameCH = local(config()->GetSoftwareNameCH());
    bool ok = true;
    const auto removeFile = [&ok](const QString& path) {
        if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
            ok = QFile::remove(path) && ok;
    };
    for (const QString& name : {nameEN, nameCH}) {
        if (name.isEmpty())
            continue;
        if (!isSingleComponent(name)) {
            qWarning("Shortcuts of \"%s\" left: no single file name", qPrintable(name));
            ok = false;
            continue;
        }
        removeFile(desktop + name + suffix);
    }
    for (const QString& name : {nameEN, nameCH}) {
        if (!isSingleComponent(name) || programs.isEmpty())
            continue;
        const QString folder = programs + QLatin1Char('/') + name;
        if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
            ok = QDir(folder).removeRecursively() && ok;
        else
            removeFile(folder);
    }
    removeFile(desktop + QString::fromLatin1(DefaultSoftwareNameEN) + suffix);
    removeFile(desktop + olderChineseName() + suffix);
    return ok;
}

bool InstallProcessMgr::ClearRegistry()
{
    return registry()->ClearKey();
}

SequenceStep InstallProcessMgr::UnInstall()
{
    Begin();
    if (!IsValidGuid(config()->GetGuid())) {
        Fail(SequenceStep::CheckGuid);
        return m_lastResult;
    }
    const std::string folder = registry()->GetInstallPath();
    emit signalProcess(0, stepText("BeganToUnloadWkJrSaJaAq"));
    if (folder.empty()) {
        // An entry without a folder can be neither repaired nor removed otherwise: the rest goes.
        Fail(SequenceStep::ReadInstallPath);
    } else if (!RemoveInstallDir(folder)) {
        // The links and the entry stay while the install does, so the uninstall can be run again.
        Fail(SequenceStep::RemoveInstallDir);
        return m_lastResult;
    }
    emit signalProcess(30, stepText("DeleteShortcutULXVgdVTs"));
    if (!RemoveShortcuts())
        Fail(SequenceStep::RemoveShortcuts);
    emit signalProcess(60, stepText("ClearTheRegistryeuyqTkYHjj"));
    if (!ClearRegistry())
        Fail(SequenceStep::ClearRegistry);
    emit signalProcess(100, stepText("Uninstalled"));
    return m_lastResult;
}

InstallThread::InstallThread(QObject* parent)
    : QThread(parent)
{
}

void InstallThread::run()
{
    m_result = Base::CSingleton<InstallProcessMgr>::GetInstance()->Install();
}

UnInstallThread::UnInstallThread(QObject* parent)
    : QThread(parent)
{
}

void UnInstallThread::run()
{
    m_result = Base::CSingleton<InstallProcessMgr>::GetInstance()->UnInstall();
}

} // namespace pellinor
