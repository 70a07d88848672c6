// Zip extraction that never writes outside its target folder.
#pragma once

#include <QString>
#include <QStringList>

namespace pellinor {
namespace platform {

struct ExtractResult
{
    bool ok = false;
    QString error;     // why the archive was refused or failed, empty when ok
    QStringList files; // extracted files, absolute
};

// Extracts every entry of zipPath below targetDir (made when missing). The whole archive is refused,
// before anything is written, when targetDir is empty or relative, or any entry has an absolute name,
// a drive prefix, a backslash, a ".." part or is a link; every destination is checked to lie inside
// the target after links already on disk are resolved. Unix modes (the executable bit) are kept.
ExtractResult ExtractZip(const QString& zipPath, const QString& targetDir);

} // namespace platform
} // namespace pellinor
