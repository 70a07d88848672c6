/*
 * Lists, reads and extracts zip archives through QuaZip. Listing and extraction both start with
 * readEntries, which walks the archive once and gives back its entries with checked names, or the
 * reason for refusing it. ExtractZip then walks the archive a second time, in step with that list,
 * and takes each file to its place through a temporary one. ReadZipEntry looks up a single entry
 * by name and reads it into memory without that first walk.
 */
#include "Platform/SafeZip.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include "Platform/Folders.h"
#include "Utils/FailureText.h"

#include <kvsystem/AtomicFile.h>

#include <QDir>
#include <QFileInfo>

namespace pellinor {
namespace platform {
namespace {

// The top four of a Unix mode's sixteen bits hold the file type, so the mask comes before a
// comparison: 0120777 & 0170000 gives 0120000, a link.
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kSymLink = 0120000;
constexpr quint32 kDirectory = 0040000;

struct Entry
{
    QString name;
    bool isDir = false;
    quint32 mode = 0; // Unix mode from the entry, 0 when it carries none
};

// Compares text alone, so both paths must be absolute and clean. The slash added to folder keeps
// siblings out: "/opt/app2/x" does not start with "/opt/app/". A folder that already ends in a
// slash, such as "/", gets no second one.
bool isInside(const QString& path, const QString& folder)
{
    return path == folder ||
           path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Why an entry name is refused, empty when it is a plain relative name.
QString refusal(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("empty entry name");
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute entry name: ") + name;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return QStringLiteral("entry name with a drive: ") + name;
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("entry name with a backslash: ") + name;
    if (name.contains(QChar(0)))
        return QStringLiteral("entry name with a zero character");
    const QStringList parts = name.split(QLatin1Char('/'));
    // Whole parts are compared, so "a/../b" is refused while "a..b" passes.
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return QStringLiteral("entry name with \"..\": ") + name;
    }
    return QString();
}

// Owner read and write are granted whatever the mode says: 0555 comes out as 0755. An entry
// without a mode gets 0644.
QFileDevice::Permissions permissionsOf(quint32 mode)
{
    QFileDevice::Permissions perms =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    if (mode == 0)
        return perms | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (mode & 0400)
        perms |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & 0100)
        perms |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & 0040)
        perms |= QFileDevice::ReadGroup;
    if (mode & 0020)
        perms |= QFileDevice::WriteGroup;
    if (mode & 0010)
        perms |= QFileDevice::ExeGroup;
    if (mode & 0004)
        perms |= QFileDevice::ReadOther;
    if (mode & 0002)
        perms |= QFileDevice::WriteOther;
    if (mode & 0001)
        perms |= QFileDevice::ExeOther;
    return perms;
}

// ok stays false here; files carries what was already in place when the extraction stopped.
ExtractResult failed(const QString& error, const QStringList& files = {},
                     ExtractResult::Failure failure = ExtractResult::ArchiveFailure)
{
    ExtractResult result;
    result.failure = failure;
    result.error = error;
    result.files = files;
    return result;
}

ExtractResult writeFailed(const QString& error, const QStringList& files = {})
{
    return failed(error, files, ExtractResult::WriteFailure);
}

// Every entry of an open archive, checked; an error text when the archive is refused.
QString readEntries(QuaZip& zip, const QString& zipPath, QVector<Entry>* entries)
{
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return Translated("FailureZipDamagedGhRtWn").arg(zipPath);
        Entry entry;
        entry.name = info.name;
        // The upper 16 bits of the external attributes hold the Unix mode: 0x81ED0000 gives
        // 0100755, a regular file with permissions 0755.
        entry.mode = info.externalAttr >> 16;
        if ((entry.mode & kTypeMask) == kSymLink)
            return Translated("FailureZipEntryRefusedDfPwKs").arg(entry.name);
        entry.isDir = entry.name.endsWith(QLatin1Char('/')) || (entry.mode & kTypeMask) == kDirectory;
        QString name = entry.name;
        // Stripped before the check, but after isDir has looked at the slash: "bin/" is tested as
        // "bin", and a name of slashes alone becomes empty and is refused.
        while (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        if (!refusal(name).isEmpty())
            return Translated("FailureZipEntryRefusedDfPwKs").arg(entry.name);
        entry.name = name;
        entries->push_back(entry);
    }
    // The loop ends both after the last entry and on a read error; only the error code tells them
    // apart.
    if (zip.getZipError() != UNZ_OK)
        return Translated("FailureZipDamagedGhRtWn").arg(zipPath);
    return QString();
}

} // namespace

bool ZipFileNames(const QString& zipPath, QStringList* names, QString* error)
{
    names->clear();
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error = Translated("FailureZipCannotOpenNcVqLs").arg(zipPath);
        return false;
    }
    QVector<Entry> entries;
    *error = readEntries(zip, zipPath, &entries);
    if (!error->isEmpty())
        return false;
    // Cleaned the same way as ExtractZip cleans a name before looking it up in keep, so names from
    // here can be passed there: "./a//b" becomes "a/b".
    for (const Entry& entry : entries) {
        if (!entry.isDir)
            *names << QDir::cleanPath(entry.name);
    }
    return true;
}

bool ReadZipEntry(const QString& zipPath, const QString& name, QByteArray* data, QString* error)
{
    data->clear();
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error = Translated("FailureZipCannotOpenNcVqLs").arg(zipPath);
        return false;
    }
    if (!zip.setCurrentFile(name)) {
        *error = Translated("FailureZipDamagedEntryKmXbTe").arg(name);
        return false;
    }
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = Translated("FailureZipDamagedEntryKmXbTe").arg(name);
        return false;
    }
    *data = in.readAll();
    in.close();
    // Asked after close, when QuaZip reports a wrong checksum. The bytes already read are dropped
    // then, so a false result comes without partial data.
    if (in.getZipError() != UNZ_OK) {
        *error = Translated("FailureZipDamagedEntryKmXbTe").arg(name);
        data->clear();
        return false;
    }
    return true;
}

ExtractResult ExtractZip(const QString& zipPath, const QString& targetDir, const QStringList& keep)
{
    if (targetDir.isEmpty() || QDir::isRelativePath(targetDir))
        return failed(Translated("FailureZipTargetSvLmQa").arg(targetDir));

    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip))
        return failed(Translated("FailureZipCannotOpenNcVqLs").arg(zipPath));

    // Every entry is checked before anything is written, so a refused archive leaves no trace.
    QVector<Entry> entries;
    const QString refused = readEntries(zip, zipPath, &entries);
    if (!refused.isEmpty())
        return failed(refused);

    QString failedFolder;
    int error = 0;
    if (!MakePath(targetDir, &failedFolder, &error))
        return writeFailed(CannotMakeFolderText(failedFolder, error));
    // Resolved only once the folder exists, since canonicalFilePath is empty for a missing path.
    // With links resolved here, the later test of realFolder compares two real paths.
    const QString root = QFileInfo(targetDir).canonicalFilePath();
    if (root.isEmpty())
        return failed(Translated("FailureZipTargetSvLmQa").arg(targetDir));

    ExtractResult result;
    int index = 0;
    // index moves with the archive position, also on continue, so entries.at(index) describes the
    // entry that QuaZipFile opens below.
    for (bool more = zip.goToFirstFile(); more && index < entries.size();
         more = zip.goToNextFile(), ++index) {
        const Entry& entry = entries.at(index);
        const QString dest = QDir::cleanPath(root + QLatin1Char('/') + entry.name);
        if (!isInside(dest, root))
            return failed(Translated("FailureZipEntryRefusedDfPwKs").arg(entry.name), result.files);
        const QString folder = entry.isDir ? dest : QFileInfo(dest).absolutePath();
        if (!MakePath(folder, &failedFolder, &error))
            return writeFailed(CannotMakeFolderText(failedFolder, error), result.files);
        // A link already on disk must not carry the entry elsewhere.
        const QString realFolder = QFileInfo(folder).canonicalFilePath();
        if (realFolder.isEmpty() || !isInside(realFolder, root))
            return failed(Translated("FailureZipEntryRefusedDfPwKs").arg(entry.name), result.files);
        if (entry.isDir)
            continue;
        const QString realDest = realFolder + QLatin1Char('/') + QFileInfo(dest).fileName();
        const QFileInfo existing(realDest);
        // A real folder stops the extraction; a link to a folder does not, as the link itself is
        // removed below.
        if (existing.isDir() && !existing.isSymLink())
            return failed(Translated("FailureZipFolderInTheWayHwPcRz").arg(realDest), result.files);
        // Only a regular file already there is kept; when it is missing or is a link, the entry is
        // extracted as usual.
        if (existing.isFile() && !existing.isSymLink() && keep.contains(QDir::cleanPath(entry.name))) {
            result.kept << realDest;
            continue;
        }
        // Removes the link, not what it points to.
        if (existing.isSymLink() && !QFile::remove(realDest))
            return writeFailed(Translated("FailureCannotWriteNoReasonGsTwLc").arg(realDest), result.files);

        QuaZipFile in(&zip);
        if (!in.open(QIODevice::ReadOnly))
            return failed(Translated("FailureZipDamagedEntryKmXbTe").arg(entry.name), result.files);
        // Written aside and renamed in place only once whole: a full disk leaves the old file as it was.
        // What was installed is replaced even when write-protected, as it always was.
        kvsys::AtomicFile out(realDest, kvsys::AtomicFile::WriteProtected::Replace);
        if (!out.open(QIODevice::WriteOnly)) {
            in.close();
            return writeFailed(CannotWriteText(out.failure()), result.files);
        }
        char buffer[65536];
        qint64 got = 0;
        bool written = true;
        // A count of zero means the end of the entry, a negative one a read error; got is tested
        // for that after the loop.
        while ((got = in.read(buffer, sizeof buffer)) > 0) {
            if (out.write(buffer, got) != got) {
                written = false;
                break;
            }
        }
        // Where the crash tests kill an extraction: the temporary file written, not yet in place.
        StopPoint(QStringLiteral("zip:") + QFileInfo(zipPath).fileName());
        // A full disk is a write failure, not a damaged archive: the two are told apart.
        const bool readOk = written ? got == 0 : true;
        in.close();
        const bool checksumOk = !written || in.getZipError() == UNZ_OK; // CRC mismatch shows on close
        // Tested before the read results: a write that stops midway leaves the entry half read,
        // which says nothing about the archive.
        if (!written) {
            out.cancel();
            return writeFailed(CannotWriteText(out.failure()), result.files);
        }
        if (!readOk || !checksumOk) {
            out.cancel();
            return failed(Translated("FailureZipDamagedEntryKmXbTe").arg(entry.name), result.files);
        }
        if (!out.commit())
            return writeFailed(CannotWriteText(out.failure()), result.files);
        QFile::setPermissions(realDest, permissionsOf(entry.mode));
        // Added only after commit, so if a later entry fails the list still names just the files
        // put in place.
        result.files << realDest;
    }
    // The second walk ended early: with ten entries listed and seven reached, index is 7. The
    // files already extracted stay on disk and are reported.
    if (index != entries.size())
        return failed(Translated("FailureZipDamagedGhRtWn").arg(zipPath), result.files);
    result.ok = true;
    return result;
}

} // namespace platform
} // namespace pellinor
