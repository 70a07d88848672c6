#include "Platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace pellinor {
namespace platform {

bool MakePath(const QString& folder, QString* failedFolder, int* error)
{
    const QString clean = QDir::cleanPath(folder);
    QString path;
    const QStringList parts = clean.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        path += (i == 0 ? QString() : QStringLiteral("/")) + parts.at(i);
        if (path.isEmpty())
            continue;
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), 0777) == 0)
            continue;
        const int made = errno;
        struct stat info
        {
        };
        if (made == EEXIST && ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        if (failedFolder)
            *failedFolder = path;
        if (error)
            *error = made == EEXIST ? ENOTDIR : made;
        return false;
    }
    return true;
}

bool IsLeftoverTemporaryName(const QString& fileName, QString* targetName)
{
    // The writer's pattern: "." + the target's name + "." + six characters of mkstemp.
    if (fileName.size() < 9 || !fileName.startsWith(QLatin1Char('.')) ||
        fileName.at(fileName.size() - 7) != QLatin1Char('.'))
        return false;
    for (int i = fileName.size() - 6; i < fileName.size(); ++i) {
        if (!fileName.at(i).isLetterOrNumber() || fileName.at(i).unicode() > 127)
            return false;
    }
    if (targetName)
        *targetName = fileName.mid(1, fileName.size() - 8);
    return true;
}

bool RemoveLeftoverTemporaries(const QString& path, QString* failure)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QString name = target.fileName();
    if (name.isEmpty() || !folder.exists())
        return true;
    bool ok = true;
    const QStringList found =
        folder.entryList({QLatin1Char('.') + name + QStringLiteral(".??????")},
                         QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : found) {
        QString of;
        if (!IsLeftoverTemporaryName(entry, &of) || of != name)
            continue;
        const QString leftover = folder.filePath(entry);
        // The writer makes plain files only: a link of that name is someone else's.
        if (QFileInfo(leftover).isSymLink())
            continue;
        if (!QFile::remove(leftover)) {
            ok = false;
            if (failure)
                *failure = leftover + QStringLiteral(": cannot be removed");
        }
    }
    return ok;
}

void StopPoint(const QString& name)
{
    static const QByteArray stopAt = qgetenv("PELLINOR_STOP_AT");
    if (stopAt.isEmpty() || stopAt != name.toUtf8())
        return;
    std::fprintf(stderr, "stopped at %s\n", stopAt.constData());
    std::fflush(stderr);
    for (;;)
        ::pause();
}

} // namespace platform
} // namespace pellinor
