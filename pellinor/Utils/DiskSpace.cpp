#include "Utils/DiskSpace.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace pellinor {

namespace {

// A folder that is still to be made is measured where it will be made: its nearest existing
// ancestor. Empty for an empty or relative path, or when nothing on the way exists.
QString nearestExisting(const QString& folder)
{
    QString path = QDir::cleanPath(folder);
    if (path.isEmpty() || QDir::isRelativePath(path))
        return QString();
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            return QString();
        path = parent;
    }
    return path;
}

} // namespace

QString FileSystemRoot(const QString& folder)
{
    const QString path = nearestExisting(folder);
    if (path.isEmpty())
        return QString();
    const QStorageInfo storage(path);
    return storage.isValid() ? storage.rootPath() : QString();
}

int GetDiskFreeSpaceMB(const char* folder, ULARGE_INTEGER* totalBytes, ULARGE_INTEGER* freeBytes)
{
    if (!folder || !totalBytes || !freeBytes)
        return -1;
    const QString path = nearestExisting(QString::fromLocal8Bit(folder));
    if (path.isEmpty())
        return -1;
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady() || storage.bytesTotal() < 0 || storage.bytesAvailable() < 0)
        return -1;
    totalBytes->QuadPart = static_cast<std::uint64_t>(storage.bytesTotal());
    freeBytes->QuadPart = static_cast<std::uint64_t>(storage.bytesAvailable());
    return 0;
}

} // namespace pellinor
