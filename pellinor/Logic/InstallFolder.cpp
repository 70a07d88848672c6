#include "Logic/InstallFolder.h"

#include "Logic/AppConfig.h"
#include "Logic/RegistryHelper.h"
#include "Platform/Folders.h"
#include "Platform/PlatformNames.h"
#include "Utils/FailureText.h"

#include <kvsystem/AtomicFile.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace pellinor {
namespace installfolder {
namespace {

AppConfig* config()
{
    return Base::CSingleton<AppConfig>::GetInstance();
}

} // namespace

bool isSameOrAncestor(const QString& folder, const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    return clean == folder ||
           clean.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

static QString canonicalOrClean(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

bool existsOrLink(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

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

static int depth(const QString& path)
{
    return path.count(QLatin1Char('/'));
}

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
static bool answerGuard(FolderRefusal kind, const QString& why, QString* reason, FolderRefusal* refusal)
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
static FolderRefusal unsafeFolderPath(const QString& folder, QString* why)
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

static QString markerPath(const QString& folder)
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

// A temporary that a killed run of the writer left beside one of names (relative to the folder).
static bool isLeftoverOf(const QString& relative, const QSet<QString>& names)
{
    QString target;
    if (!kvsys::isLeftoverTemporaryName(QFileInfo(relative).fileName(), &target))
        return false;
    const QString parent = QFileInfo(relative).path();
    return names.contains(parent == QLatin1String(".") ? target : parent + QLatin1Char('/') + target);
}

// Nothing in it but what a run killed while it wrote the list or the marker left.
static bool holdsOnlyLeftoversOfTheList(const QString& folder)
{
    const QSet<QString> ours{InstallProcessMgr::InstallListName(), InstallProcessMgr::InstallMarkerName()};
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QString target;
        if (QFileInfo(folder + QLatin1Char('/') + name).isSymLink() ||
            !kvsys::isLeftoverTemporaryName(name, &target) || !ours.contains(target))
            return false;
    }
    return true;
}

// The folder has a list and holds nothing else than the files on it and the folders on their way.
static bool holdsOnlyListedFiles(const QString& folder)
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
    listed.insert(InstallProcessMgr::InstallMarkerName());
    const QDir root(folder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString name = root.relativeFilePath(entries.next());
        if (!listed.contains(name) && !isLeftoverOf(name, listed))
            return false;
    }
    return true;
}

// This product's install folder: its marker holds our GUID. A folder whose marker file alone was
// deleted still counts when it holds only what its list names; the next install marks it again.
static bool isOurFolder(const QString& folder)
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
    if (info.exists() && !holdsOnlyLeftoversOfTheList(folder)) {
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
    if (isEmptyFolder(folder)) {
        *why = QStringLiteral("an empty folder");
        return FolderRefusal::Empty;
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

// A file reached through a link, or grown into a folder, is left alone.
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

void removeMadeFolders(const QString& installFolder, const QStringList& made)
{
    QStringList folders;
    for (const QString& folder : made) {
        if (QDir::isAbsolutePath(folder) && isSameOrAncestor(QDir::cleanPath(folder), installFolder))
            folders << QDir::cleanPath(folder);
    }
    removeEmptyFolders(folders);
}

bool isEmptyFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && !info.isSymLink() &&
           QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void removeLeftoversBelow(const QString& folder)
{
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    QStringList targets;
    while (entries.hasNext()) {
        entries.next();
        QString target;
        if (kvsys::isLeftoverTemporaryName(entries.fileName(), &target))
            targets << entries.fileInfo().absolutePath() + QLatin1Char('/') + target;
    }
    targets.removeDuplicates();
    for (const QString& target : targets) {
        QString why;
        if (!kvsys::removeLeftoverTemporaries(target, &why))
            qWarning("%s", qPrintable(why));
    }
}

bool removeLeftovers(const QString& root, const QStringList& files)
{
    bool ok = true;
    QStringList names = files;
    names << InstallProcessMgr::InstallListName() << InstallProcessMgr::InstallMarkerName();
    for (const QString& name : names) {
        if (!isPlainRelative(name))
            continue;
        const QString path = root + QLatin1Char('/') + name;
        // Only beside files in folders reached through no link.
        const QString parent = QFileInfo(path).absolutePath();
        if (QFileInfo(parent).canonicalFilePath() != parent)
            continue;
        QString why;
        if (!kvsys::removeLeftoverTemporaries(path, &why)) {
            qWarning("%s", qPrintable(why));
            ok = false;
        }
    }
    return ok;
}

} // namespace installfolder

namespace {

QString local(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str(), static_cast<int>(text.size()));
}

} // namespace

using namespace installfolder;

QString InstallProcessMgr::InstallMarkerName()
{
    return QStringLiteral(".pellinor-install");
}

QString InstallProcessMgr::InstallListName()
{
    return QStringLiteral(".pellinor-files");
}

bool InstallProcessMgr::CanInstallInto(const QString& folder, QString* reason, FolderRefusal* refusal)
{
    QString why;
    return answerGuard(installRefusal(folder, &why), why, reason, refusal);
}

bool InstallProcessMgr::CanRemoveInstallDir(const QString& folder, QString* reason, FolderRefusal* refusal)
{
    QString why;
    return answerGuard(removalRefusal(folder, &why), why, reason, refusal);
}

QString InstallProcessMgr::RecordedFolderThatLostItsMarker()
{
    const std::string recorded = Base::CSingleton<RegistryHelper>::GetInstance()->GetInstallPath();
    const QString folder = QString::fromUtf8(recorded.c_str(), static_cast<int>(recorded.size()));
    QString why;
    return removalRefusal(folder, &why) == FolderRefusal::MarkerMissing ? folder : QString();
}

SequenceStep InstallProcessMgr::PrepareInstallDir()
{
    const QString folder = QDir::cleanPath(local(m_installDir));
    QString why;
    if (!CanInstallInto(folder, &why)) {
        qWarning("No install into \"%s\": %s", qPrintable(folder), qPrintable(why));
        return SequenceStep::CreateInstallDir;
    }
    const QStringList missing = missingFolders(folder);
    QString failedFolder;
    int error = 0;
    if (!platform::MakePath(folder, &failedFolder, &error)) {
        Explain(CannotMakeFolderText(failedFolder, error));
        return SequenceStep::CreateInstallDir;
    }
    // Our folder keeps its list (the guard let in no other folder that has one). The folders an
    // earlier install made are in the entry too, for a folder deleted since.
    readInstallList(folder, &m_listedFiles, &m_madeFolders);
    for (const QString& made : missing + RecordedMadeFolders()) {
        if (!m_madeFolders.contains(made))
            m_madeFolders << made;
    }
    // A run killed while it wrote left its temporaries here; nobody else would ever remove them.
    if (!removeLeftovers(folder, m_listedFiles))
        qWarning("Temporary files of an earlier run stay in %s", qPrintable(folder));
    // The list first, then the marker: a marked folder always says what was written into it.
    if (!SaveInstallList())
        return SequenceStep::WriteInstallList;
    platform::StopPoint(QStringLiteral("install-list"));
    QString failure;
    if (!kvsys::writeFileAtomically(folder + QLatin1Char('/') + InstallMarkerName(),
                                    QByteArray::fromStdString(config()->GetGuid()) + '\n', &failure,
                                    kvsys::AtomicFile::WriteProtected::Replace)) {
        Explain(CannotWriteText(failure));
        return SequenceStep::WriteInstallList;
    }
    return SequenceStep::None;
}

bool InstallProcessMgr::SaveInstallList()
{
    QString why;
    if (writeInstallList(local(m_installDir), m_listedFiles, m_madeFolders, &why))
        return true;
    Explain(CannotWriteText(why));
    return false;
}

bool InstallProcessMgr::RemoveInstallDir(const std::string& folder)
{
    const QString path = QDir::cleanPath(QString::fromUtf8(folder.c_str(), static_cast<int>(folder.size())));
    m_folderOutcome = FolderOutcome::Removed;
    m_outcomeFolder = path;
    const QStringList recordedMade = RecordedMadeFolders();
    // Gone, or empty (removed by hand, or on a disk that is not mounted now): nothing is left to
    // remove here; only a folder the install made goes, a mount point stays.
    FolderRefusal refusal = FolderRefusal::None;
    QString why;
    if ((QDir::isAbsolutePath(path) && !existsOrLink(path)) ||
        (!CanRemoveInstallDir(path, &why, &refusal) && refusal == FolderRefusal::Empty)) {
        m_folderOutcome = FolderOutcome::NotFound;
        removeMadeFolders(path, recordedMade);
        return true;
    }
    if (refusal != FolderRefusal::None) {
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
    // The temporaries of a killed run first: they would keep their folders.
    if (!removeLeftovers(root, files) || !removeListedFiles(root, files))
        return false;
    // What the user put into the folder stays, and with it the folder. The marker may be the file
    // that was lost.
    if (!QFile::remove(root + QLatin1Char('/') + InstallListName()) ||
        (existsOrLink(root + QLatin1Char('/') + InstallMarkerName()) &&
         !QFile::remove(root + QLatin1Char('/') + InstallMarkerName())))
        return false;
    removeMadeFolders(path, made + recordedMade);
    if (existsOrLink(path))
        m_folderOutcome =
            isEmptyFolder(path) ? FolderOutcome::KeptEmptyFolder : FolderOutcome::KeptOtherFiles;
    return true;
}

} // namespace pellinor
