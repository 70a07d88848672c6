#include "kvsystem/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvsys {

namespace {

constexpr int kBufferBytes = 64 * 1024;
constexpr int kSuffixLength = 6;
constexpr int kNameAttempts = 100;
std::atomic<bool> g_unnamedAllowed{true};

QString words(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isSuffixChar(uint c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

struct Place
{
    QByteArray folder;
    QByteArray name;
};

Place placeOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QByteArray temporaryCandidate(const Place& place)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(kSuffixLength, '\0');
    for (char& c : suffix)
        c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return place.folder + "/." + place.name + '.' + suffix;
}

// The path a save of path writes: a chain of links followed to its end, which may not exist yet.
// 0, or the errno that stopped the walk (ELOOP for a loop).
int finalTarget(const QByteArray& path, QByteArray* target)
{
    QByteArray current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = current;
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlink(current.constData(), link, sizeof link - 1);
        if (n < 0)
            return errno;
        QByteArray next(link, int(n));
        if (!next.startsWith('/'))
            next = placeOf(current).folder + '/' + next;
        current = next;
    }
    return ELOOP;
}

// Removes one leftover when its writer is gone: a writer holds its lock for its whole life, so a
// file that can be locked has none. False (with why) when a gone writer's file stays.
bool removeIfGone(int folderFd, const QByteArray& folder, const char* name, QString* why)
{
    const QString shown = QFile::decodeName(folder + '/' + name);
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folderFd, name, O_RDONLY | flags);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(folderFd, name, O_WRONLY | flags);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP) // gone meanwhile, or a link: not a writer's file
            return true;
        *why = shown + QStringLiteral(": ") + words(errno);
        return false;
    }
    bool removed = true;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Only the file that was locked: the name may have been taken by a new writer meanwhile.
            struct stat named {};
            if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
                named.st_ino == opened.st_ino && ::unlinkat(folderFd, name, 0) != 0 && errno != ENOENT) {
                *why = shown + QStringLiteral(": ") + words(errno);
                removed = false;
            }
        } else if (errno != EWOULDBLOCK) {
            *why = shown + QStringLiteral(": cannot be checked: ") + words(errno);
            removed = false;
        }
    }
    ::close(fd);
    return removed;
}

bool removeLeftoversBeside(const QByteArray& target, QString* why)
{
    const Place place = placeOf(target);
    if (place.name.isEmpty())
        return true;
    DIR* dir = ::opendir(place.folder.constData());
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        *why = QFile::decodeName(place.folder) + QStringLiteral(": ") + words(errno);
        return false;
    }
    const QByteArray prefix = '.' + place.name + '.';
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name = QByteArray::fromRawData(entry->d_name, int(std::strlen(entry->d_name)));
        if (name.size() != prefix.size() + kSuffixLength || !name.startsWith(prefix) ||
            !std::all_of(name.end() - kSuffixLength, name.end(), [](char c) { return isSuffixChar(uchar(c)); }))
            continue;
        if (!removeIfGone(::dirfd(dir), place.folder, entry->d_name, why))
            ok = false;
    }
    ::closedir(dir);
    return ok;
}

} // namespace

void AtomicFile::setUnnamedTemporariesAllowed(bool allowed)
{
    g_unnamedAllowed = allowed;
}

AtomicFile::AtomicFile(const QString& nativePath, WriteProtected writeProtected)
    : m_path(nativePath), m_writeProtected(writeProtected)
{
}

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
    m_buffer.clear();
    if (QFileInfo(m_path).fileName().isEmpty()) {
        m_failure = m_path + QStringLiteral(": not a file name");
        return false;
    }
    // A link stays a link: what it leads to is replaced, in that file's folder.
    const int walk = finalTarget(QFile::encodeName(m_path), &m_target);
    if (walk != 0) {
        fail(walk);
        return false;
    }
    struct stat existing {};
    const bool replacing = ::lstat(m_target.constData(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode)) {
        failWith(QStringLiteral("not a regular file, so it is not replaced"));
        return false;
    }
    // A file the user may not write is not replaced behind his back; the kernel lets root through.
    if (replacing && m_writeProtected == WriteProtected::Refuse &&
        ::faccessat(AT_FDCWD, m_target.constData(), W_OK, AT_EACCESS) != 0) {
        if (errno == EACCES || errno == EPERM)
            failWith(QStringLiteral("write-protected, so it is not replaced"));
        else
            fail(errno);
        return false;
    }
    (void)removeLeftoversBeside(m_target, &m_failure);
    m_failure.clear();

    // Mode 0666 at creation: the kernel takes the umask off, so it is never read or changed here.
    const Place place = placeOf(m_target);
    if (g_unnamedAllowed && ::access("/proc/self/fd", X_OK) == 0) {
        m_fd = ::open(place.folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        m_unnamed = m_fd >= 0;
    }
    for (int attempt = 0; m_fd < 0 && attempt < kNameAttempts; ++attempt) {
        const QByteArray candidate = temporaryCandidate(place);
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(errno);
            return false;
        }
        // Locked for the writer's life, so no cleaner takes it. A cleaner may have locked and removed
        // it between the create and the lock: then the name no longer leads to it, and another is made.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat mine {}, named {};
        if (::fstat(fd, &mine) == 0 && ::lstat(candidate.constData(), &named) == 0 && mine.st_dev == named.st_dev &&
            mine.st_ino == named.st_ino) {
            m_fd = fd;
            m_temporary = candidate;
        } else {
            ::close(fd);
        }
    }
    if (m_fd < 0) {
        fail(EEXIST);
        return false;
    }
    if (m_unnamed) {
        // Held from the start, so the moment between its link to a name and the rename is covered.
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    if (replacing) {
        struct stat mine {};
        if (::fstat(m_fd, &mine) == 0 && (mine.st_uid != existing.st_uid || mine.st_gid != existing.st_gid) &&
            ::fchown(m_fd, existing.st_uid, existing.st_gid) != 0) {
            // Only root may give a file away; a group the user is in may still be kept.
            (void)::fchown(m_fd, uid_t(-1), existing.st_gid);
        }
        if (::fchmod(m_fd, existing.st_mode & 07777) != 0) {
            fail(errno);
            cancel();
            return false;
        }
    }
    m_buffer.reserve(kBufferBytes);
    // QIODevice's own buffer stays off: this one is flushed and checked here.
    return QIODevice::open(mode | Unbuffered);
}

qint64 AtomicFile::writeData(const char* data, qint64 length)
{
    if (m_fd < 0 || m_failed)
        return -1;
    if (m_buffer.size() + length > kBufferBytes) {
        if (!flush())
            return -1;
        if (length >= kBufferBytes)
            return writeOut(data, length) ? length : -1;
    }
    m_buffer.append(data, int(length));
    return length;
}

bool AtomicFile::flush()
{
    if (m_fd < 0 || m_failed)
        return false;
    const bool ok = m_buffer.isEmpty() || writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

bool AtomicFile::writeOut(const char* data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::write(m_fd, data + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += n;
    }
    return true;
}

bool AtomicFile::linkUnnamed()
{
    const Place place = placeOf(m_target);
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QByteArray candidate = temporaryCandidate(place);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = candidate;
            return true;
        }
        if (errno == EEXIST)
            continue;
        const int error = errno;
        if (::linkat(m_fd, "", AT_FDCWD, candidate.constData(), AT_EMPTY_PATH) == 0) {
            m_temporary = candidate;
            return true;
        }
        fail(error);
        return false;
    }
    fail(EEXIST);
    return false;
}

bool AtomicFile::commit()
{
    if (m_fd < 0) {
        if (m_failure.isEmpty())
            m_failure = m_path + QStringLiteral(": not open for saving");
        return false;
    }
    // A stream writer on top may have swallowed a failed write: the flag set by writeOut decides.
    if (!m_failed)
        (void)flush();
    if (m_failed) {
        cancel();
        return false;
    }
    if (::fsync(m_fd) != 0) {
        fail(errno);
        cancel();
        return false;
    }
    // Linked under a hidden name first, since a link cannot replace a file; the lock covers that name.
    if (m_unnamed && !linkUnnamed()) {
        cancel();
        return false;
    }
    // The lock must last until the rename: a second descriptor holds it while the first is closed,
    // whose result is checked.
    const int lock = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    const int fd = m_fd;
    m_fd = -1;
    QIODevice::close();
    bool ok = ::close(fd) == 0;
    if (!ok)
        fail(errno);
    else if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
        fail(errno);
        ok = false;
    } else {
        m_temporary.clear();
    }
    removeTemporary();
    if (lock >= 0)
        ::close(lock);
    if (!ok)
        return false;
    // The rename itself lasts once the folder is synced; a folder that cannot be synced still holds it.
    const int dir = ::open(placeOf(m_target).folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void AtomicFile::cancel()
{
    // Unlinked while still locked, so no cleaner meets it half gone.
    removeTemporary();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_unnamed = false;
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

void AtomicFile::fail(int error)
{
    failWith(words(error));
}

void AtomicFile::failWith(const QString& reason)
{
    m_failed = true;
    m_failure = m_path + QStringLiteral(": ") + reason;
    setErrorString(m_failure);
}

void AtomicFile::removeTemporary()
{
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

bool writeFileAtomically(const QString& nativePath, const QByteArray& bytes, QString* failure,
                         AtomicFile::WriteProtected writeProtected)
{
    AtomicFile file(nativePath, writeProtected);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && failure)
        *failure = file.failure();
    return ok;
}

bool removeLeftoverTemporaries(const QString& nativePath, QString* failure)
{
    const QByteArray path = QFile::encodeName(nativePath);
    QString why;
    bool ok = removeLeftoversBeside(path, &why);
    QByteArray target;
    if (finalTarget(path, &target) == 0 && target != path)
        ok = removeLeftoversBeside(target, &why) && ok;
    if (!ok && failure)
        *failure = why;
    return ok;
}

bool isLeftoverTemporaryName(const QString& fileName, QString* targetName)
{
    const int size = fileName.size();
    if (size < kSuffixLength + 3 || fileName.at(0) != QLatin1Char('.') ||
        fileName.at(size - kSuffixLength - 1) != QLatin1Char('.') || fileName.contains(QLatin1Char('/')))
        return false;
    for (int i = size - kSuffixLength; i < size; ++i) {
        if (!isSuffixChar(fileName.at(i).unicode()))
            return false;
    }
    const QString name = fileName.mid(1, size - kSuffixLength - 2);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (targetName)
        *targetName = name;
    return true;
}

} // namespace kvsys
