#include "Platform/ProductLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellinor {
namespace platform {

QString ProductLock::path(const QString& guid)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pellinor/locks/") + guid + QStringLiteral(".lock");
}

ProductLock::~ProductLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held: whoever opened it meanwhile finds it gone once locked, and tries anew.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    QDir().rmdir(QFileInfo(m_path).absolutePath());
}

ProductLock::Result ProductLock::take(const QString& guid, QString* failure)
{
    if (m_fd >= 0)
        return Taken;
    const QString file = path(guid);
    const auto unavailable = [failure, &file](int error) {
        if (failure)
            *failure = file + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        return Unavailable;
    };
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return unavailable(errno ? errno : EACCES);
    const QByteArray native = QFile::encodeName(file);
    // The holder removes the file when it lets go: a lock taken on a file that is no longer the one
    // at the path counts for nothing, so the path is opened again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // The folder may have gone with the last holder's file just now.
        if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(file).absolutePath()))
            continue;
        if (fd < 0)
            return unavailable(errno);
        int result = 0;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? HeldElsewhere : unavailable(error);
        }
        struct stat held = {};
        struct stat named = {};
        if (::fstat(fd, &held) == 0 && ::stat(native.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = file;
            return Taken;
        }
        ::close(fd);
    }
    return unavailable(EAGAIN);
}

} // namespace platform
} // namespace pellinor
