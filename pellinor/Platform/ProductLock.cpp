#include "Platform/ProductLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
    if (m_fd >= 0)
        ::close(m_fd);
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
    // An empty file that is never removed: removing it would let a third process lock a new file
    // while a second still holds the old one.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
    m_fd = fd;
    return Taken;
}

} // namespace platform
} // namespace pellinor
