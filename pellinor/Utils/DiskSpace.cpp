#include "Utils/DiskSpace.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace pellinor {

int GetDiskFreeSpaceMB(const char* folder, ULARGE_INTEGER* totalBytes, ULARGE_INTEGER* freeBytes)
{
    if (!folder || !totalBytes || !freeBytes)
        return -1;
    QString path = QDir::cleanPath(QString::fromLocal8Bit(folder));
    if (path.isEmpty() || QDir::isRelativePath(path))
        return -1;
    // A folder that is still to be made is measured where it will be made.
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            return -1;
        path = parent;
    }
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady() || storage.bytesTotal() < 0 || storage.bytesAvailable() < 0)
        return -1;
    totalBytes->QuadPart = static_cast<std::uint64_t>(storage.bytesTotal());
    freeBytes->QuadPart = static_cast<std::uint64_t>(storage.bytesAvailable());
    return 0;
}

} // namespace pellinor
