/*
 * Answers how many bytes are free for a drive-letter or native path, with -1 when that is unknown.
 * A figure given in the volume table wins over the real file system; without one, freeBytes
 * translates the text and asks statvfs about the nearest ancestor that exists, so a file yet to be
 * created can be asked about.
 */
#include "kvsystem/DiskSpace.h"

#include "VolumeTable.h"
#include "kvsystem/Paths.h"

#include <QDir>

#include <cctype>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace kvsys {
namespace {

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isInside(const std::string& path, const std::string& folder)
{
    // The root is its own case because its slash is already the whole folder. Elsewhere a slash
    // must follow the folder: "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab".
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

std::int64_t statFree(const std::string& path)
{
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0)
        return -1;
    // f_bavail leaves out blocks reserved for root and counts in f_frsize units: 1000 blocks of
    // 4096 give 4096000.
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

// Free bytes of the file system holding the nearest existing ancestor of path.
std::int64_t nearestFree(std::string path)
{
    path = withoutTrailingSlashes(path);
    for (;;) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0)
            return statFree(path);
        // Each turn drops one component, "/mnt/a/new" becoming "/mnt/a"; "." and "/" end the walk.
        const std::string::size_type slash = path.rfind('/');
        if (slash == std::string::npos)
            path = ".";
        else if (slash == 0)
            path = "/";
        else
            path.resize(slash);
        if (path == "." || path == "/")
            return statFree(path);
    }
}

} // namespace

std::int64_t freeBytes(const std::string& text)
{
    if (text.empty() || text.compare(0, 4, "\\\\.\\") == 0)
        return -1;
    const auto table = currentVolumeTable();
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        const DriveLetter* drive = table->letter(text[0]);
        if (!drive)
            return -1;
        // A negative figure means the table gave none.
        if (drive->freeBytes >= 0)
            return drive->freeBytes;
        struct stat st;
        if (drive->raw || ::stat(drive->target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return -1;
        // The letter's folder exists, so the walk up never leaves it.
        return nearestFree(nativePath(text));
    }
    const std::string native =
        QDir::cleanPath(QString::fromLocal8Bit(nativePath(text).c_str())).toLocal8Bit().toStdString();
    // A figure from the table stands for its letter's folder also when it is named natively;
    // the innermost such folder wins.
    const DriveLetter* best = nullptr;
    for (const DriveLetter& drive : table->letters) {
        if (drive.raw || drive.freeBytes < 0)
            continue;
        const std::string folder = withoutTrailingSlashes(drive.target);
        if (isInside(native, folder) &&
            (!best || folder.size() > withoutTrailingSlashes(best->target).size()))
            best = &drive;
    }
    if (best)
        return best->freeBytes;
    return nearestFree(native);
}

} // namespace kvsys
