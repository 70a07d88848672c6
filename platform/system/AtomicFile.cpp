#include "kvsystem/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvsys {

namespace {

mode_t currentUmask()
{
    // umask can only be read by setting it; put it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

AtomicFile::AtomicFile(const QString& nativePath) : m_path(nativePath) {}

AtomicFile::~AtomicFile()
{
    cancel();
}

bool AtomicFile::open(OpenMode mode)
{
    if (m_fd >= 0 || (mode & ReadOnly) || !(mode & WriteOnly) || (mode & Append)) {
        m_failure = m_path + QStringLiteral(": cannot be opened for saving in this mode");
        return false;
    }
    m_failed = false;
    m_failure.clear();
    const QFileInfo target(m_path);
    if (target.fileName().isEmpty()) {
        m_failure = m_path + QStringLiteral(": not a file name");
        return false;
    }
    // Only a regular file is replaced: a link, device, pipe or folder at the path is not ours to swap.
    struct stat existing {};
    const bool replacing = ::lstat(QFile::encodeName(m_path).constData(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode)) {
        m_failure = m_path + QStringLiteral(": not a regular file, so it is not replaced");
        return false;
    }
    // A hidden name beside the target, so the rename stays on one file system.
    QByteArray pattern = QFile::encodeName(target.absolutePath() + QLatin1String("/.") + target.fileName() +
                                           QLatin1String(".XXXXXX"));
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0) {
        fail(errno);
        return false;
    }
    m_temporary = pattern;
    const mode_t wanted = replacing ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(m_fd, wanted) != 0) {
        fail(errno);
        cancel();
        return false;
    }
    return QIODevice::open(mode | Unbuffered);
}

qint64 AtomicFile::writeData(const char* data, qint64 length)
{
    if (m_fd < 0 || m_failed)
        return -1;
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::write(m_fd, data + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return -1;
        }
        done += n;
    }
    return done;
}

bool AtomicFile::commit()
{
    if (m_fd < 0) {
        if (m_failure.isEmpty())
            m_failure = m_path + QStringLiteral(": not open for saving");
        return false;
    }
    // A stream writer on top may have swallowed a failed write: the flag set in writeData decides.
    if (m_failed) {
        cancel();
        return false;
    }
    if (::fsync(m_fd) != 0) {
        fail(errno);
        cancel();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    QIODevice::close();
    if (::close(fd) != 0) {
        fail(errno);
        removeTemporary();
        return false;
    }
    if (::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) != 0) {
        fail(errno);
        removeTemporary();
        return false;
    }
    m_temporary.clear();
    // The rename itself lasts once the folder is synced; a folder that cannot be synced still holds it.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void AtomicFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (isOpen())
        QIODevice::close();
    removeTemporary();
}

void AtomicFile::fail(int error)
{
    m_failed = true;
    m_failure = m_path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    setErrorString(m_failure);
}

void AtomicFile::removeTemporary()
{
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

bool writeFileAtomically(const QString& nativePath, const QByteArray& bytes, QString* failure)
{
    AtomicFile file(nativePath);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && failure)
        *failure = file.failure();
    return ok;
}

} // namespace kvsys
