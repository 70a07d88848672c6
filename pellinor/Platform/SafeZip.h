// Zip extraction that never writes outside its target folder.
#pragma once

#include <QString>
#include <QStringList>

namespace pellinor {
namespace platform {

struct ExtractResult
{
    // What stopped the extraction: the archive (refused, unreadable, damaged, checksum) or the disk
    // (a folder or file that cannot be made or written, a full disk).
    enum Failure { NoFailure, ArchiveFailure, WriteFailure };
    bool ok = false;
    Failure failure = NoFailure;
    QString error;     // why the archive was refused or failed, empty when ok
    QStringList files; // extracted files, absolute
    QStringList kept;  // files left as they were (see keep), absolute
};

// Extracts every entry of zipPath below targetDir (made when missing). The whole archive is refused,
// before anything is written, when targetDir is empty or relative, or any entry has an absolute name,
// a drive prefix, a backslash, a ".." part or is a link; every destination is checked to lie inside
// the target after links already on disk are resolved. Unix modes (the executable bit) are kept.
// Each file is written aside and put in place whole, so a failed write leaves the old file. An entry
// whose name is in keep is not written where a file already lies.
[[nodiscard]] ExtractResult ExtractZip(const QString& zipPath, const QString& targetDir,
                                       const QStringList& keep = QStringList());

// The data of the file entry name (as ZipFileNames gives it); false (with the reason) when it cannot
// be read whole.
[[nodiscard]] bool ReadZipEntry(const QString& zipPath, const QString& name, QByteArray* data,
                                QString* error);

// The files ExtractZip would write, relative to the target, in archive order; false (with the reason)
// when ExtractZip would refuse the archive.
[[nodiscard]] bool ZipFileNames(const QString& zipPath, QStringList* names, QString* error);

} // namespace platform
} // namespace pellinor
