/*
 * Makes a folder path one level at a time so that a failure can name the exact level and its
 * errno, and can halt the process at a named point.
 */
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
        // An absolute path splits with an empty first part: "/a/b" gives "", "/a" and "/a/b". An
        // empty folder makes nothing and succeeds.
        if (path.isEmpty())
            continue;
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), 0777) == 0)
            continue;
        // Saved at once because the stat call below can overwrite errno.
        const int made = errno;
        struct stat info
        {
        };
        // stat follows links, so a link to a folder counts as a folder.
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

void StopPoint(const QString& name)
{
    // Read once, at the first call; later changes to the variable have no effect.
    static const QByteArray stopAt = qgetenv("PELLINOR_STOP_AT");
    if (stopAt.isEmpty() || stopAt != name.toUtf8())
        return;
    std::fprintf(stderr, "stopped at %s\n", stopAt.constData());
    std::fflush(stderr);
    // pause returns after a handled signal, hence the loop.
    for (;;)
        ::pause();
}

} // namespace platform
} // namespace pellinor
