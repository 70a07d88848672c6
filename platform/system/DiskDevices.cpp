/*
 * Maps disk numbers to device files through the shared volume table: one function lists the paths
 * in table order, the other opens a path and returns the number of the entry it leads to, or -1.
 */
#include "kvsystem/DiskDevices.h"

#include "VolumeTable.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvsys {

std::vector<std::string> diskDevicePaths()
{
    std::vector<std::string> paths;
    for (const PhysicalDisk& disk : currentVolumeTable()->disks)
        paths.push_back(disk.path);
    return paths;
}

int openDiskNumber(const std::string& devicePath)
{
    int fd;
    do {
        fd = ::open(devicePath.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat opened;
    const bool ok = ::fstat(fd, &opened) == 0 && !S_ISDIR(opened.st_mode);
    ::close(fd);
    if (!ok)
        return -1;
    // The same file as a table entry, whatever path spelling reached it.
    for (const PhysicalDisk& disk : currentVolumeTable()->disks) {
        struct stat listed;
        if (::stat(disk.path.c_str(), &listed) != 0)
            continue;
        // Block devices match by the device they stand for, so a second node for one disk is
        // recognised; image files match by file system and inode.
        const bool sameDevice = S_ISBLK(opened.st_mode) && S_ISBLK(listed.st_mode) && listed.st_rdev == opened.st_rdev;
        if (sameDevice || (listed.st_dev == opened.st_dev && listed.st_ino == opened.st_ino))
            return disk.number;
    }
    return -1;
}

} // namespace kvsys
