#include "upgrade/Upgrade.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace upgrade {

namespace {

constexpr int kTimeoutMs = 5000;
constexpr qint64 kManifestLimit = 1 << 20;
constexpr qint64 kPackageLimit = qint64(4) << 30;
// The folder a package is fetched into, under the temporary folder; the X are letters.
const char kPackageFolderTemplate[] = "korvane-update-XXXXXX";

struct Entry
{
    QString version;
    QString package;
    QByteArray sha256; // lower-case hex
};

// Versions are dotted numbers only: anything else in a manifest is not a version.
bool isVersionText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,7}$"));
    return pattern.match(text).hasMatch();
}

enum class Manifest
{
    Found = 1,
    NoEntry, // a sound manifest without an entry for the product
    Damaged,
};

// Reads the manifest entry of one product.
Manifest parseManifest(const QByteArray& xml, const QString& product, Entry* entry)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("Update"))
        return Manifest::Damaged;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("Product") || reader.attributes().value(QLatin1String("key")) != product) {
            reader.skipCurrentElement();
            continue;
        }
        Entry found;
        while (reader.readNextStartElement()) {
            const QString name = reader.name().toString();
            const QString text = reader.readElementText().trimmed();
            if (name == QLatin1String("Version"))
                found.version = text;
            else if (name == QLatin1String("Package"))
                found.package = text;
            else if (name == QLatin1String("Sha256"))
                found.sha256 = text.toLower().toLatin1();
        }
        if (reader.hasError() || !isVersionText(found.version))
            return Manifest::Damaged;
        *entry = found;
        return Manifest::Found;
    }
    return reader.hasError() ? Manifest::Damaged : Manifest::NoEntry;
}

// A package name must stay beside the manifest: one plain component.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

// The address as a URL: a folder or file path becomes a file URL.
QUrl baseUrl(const QString& address)
{
    const QUrl url(address);
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QDir(address).absolutePath());
}

QUrl childUrl(const QUrl& base, const QString& name)
{
    QUrl url = base;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + name);
    return url;
}

enum class Fetch
{
    Done = 1,
    Failed, // not readable: no answer, an error, a time limit, not a regular file
    TooLarge,
    Refused, // the sink refused a piece
    Cancelled,
};

enum class Limit
{
    WholeRequest = 1, // the time limit bounds the request from start to end
    Inactivity,       // the time limit bounds each wait for more bytes
};

// Opens a local file for reading only when it is a regular file: opening a FIFO without
// O_NONBLOCK waits for a writer, forever if none comes.
bool openRegularFile(const QString& path, QFile* file)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
        !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// A package folder's lock: an flock on the folder itself, held while the package is fetched and
// then by the started package (it inherits the descriptor), so a later start of the program
// leaves the folder alone while either still needs it.
class FolderLock
{
public:
    explicit FolderLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // The next started process inherits the lock. Another thread's child started meanwhile
    // inherits it too: that only keeps the folder a while longer.
    [[nodiscard]] bool passOnToChild() { return ::fcntl(m_fd, F_SETFD, 0) == 0; }

private:
    int m_fd = -1;
};

// Removes one leftover package folder (name in the temporary folder tmp) when it is plainly
// ours and done with: a real folder of this user with the mode download() gives it, locked by
// nobody, holding nothing or one regular file of this user with the package's mode and no other
// name. Anything else stays.
void removeIfLeftover(int tmp, const char* name)
{
    const int folder = ::openat(tmp, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    struct stat info = {};
    DIR* entries = nullptr;
    if (::fstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 07777) != 0700 || ::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        ::close(folder);
        return;
    }
    // Read through a descriptor of its own: closedir closes it, the lock stays with folder.
    const int listed = ::dup(folder);
    if (listed >= 0 && !(entries = ::fdopendir(listed)))
        ::close(listed);
    QByteArray package;
    bool ours = entries != nullptr;
    while (ours) {
        const dirent* entry = ::readdir(entries);
        if (!entry)
            break;
        const QByteArray entryName(entry->d_name);
        if (entryName == "." || entryName == "..")
            continue;
        struct stat file = {};
        ours = package.isEmpty() && ::fstatat(folder, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(file.st_mode) && file.st_uid == ::geteuid() && file.st_nlink == 1 &&
               ((file.st_mode & 07777) == 0600 || (file.st_mode & 07777) == 0700);
        package = entryName;
    }
    if (entries)
        ::closedir(entries);
    // The name still leads to the folder looked at (only its owner can rename it in a sticky
    // folder, but the check is cheap).
    struct stat again = {};
    if (ours && ::fstatat(tmp, name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == info.st_dev &&
        again.st_ino == info.st_ino) {
        // Left for the next start when it cannot go now.
        if ((!package.isEmpty() && ::unlinkat(folder, package.constData(), 0) != 0) ||
            ::unlinkat(tmp, name, AT_REMOVEDIR) != 0)
            qWarning("The old update folder %s cannot be removed: %s", name, strerror(errno));
    }
    ::close(folder);
}

// Hands the body of a URL to sink piece by piece, so a large package never sits in memory whole.
// Network requests are bounded by the time limit as limitKind says; progress (optional) follows
// the bytes and may ask to stop.
Fetch fetch(const QUrl& url, qint64 limit, Limit limitKind, DownloadProgress* progress,
            const std::function<bool(const QByteArray&)>& sink)
{
    constexpr qint64 kPiece = 1 << 20;
    const auto cancelled = [progress] { return progress && progress->cancel.load(); };
    if (url.isLocalFile()) {
        QFile file;
        if (!openRegularFile(url.toLocalFile(), &file))
            return Fetch::Failed;
        if (file.size() > limit)
            return Fetch::TooLarge;
        if (progress)
            progress->totalBytes = file.size();
        qint64 total = 0;
        while (!file.atEnd()) {
            if (cancelled())
                return Fetch::Cancelled;
            const QByteArray piece = file.read(kPiece);
            if (piece.isEmpty())
                return Fetch::Failed;
            total += piece.size();
            if (total > limit)
                return Fetch::TooLarge;
            if (!sink(piece))
                return Fetch::Refused;
            if (progress)
                progress->receivedBytes = total;
        }
        return file.error() == QFileDevice::NoError ? Fetch::Done : Fetch::Failed;
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return Fetch::Failed;
    if (!QCoreApplication::instance())
        return Fetch::Failed;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // A stop request is looked at while the line is quiet, too.
    QTimer watch;
    watch.setInterval(100);
    qint64 total = 0;
    Fetch outcome = Fetch::Done;
    auto stop = [&](Fetch why) {
        if (outcome == Fetch::Done)
            outcome = why;
        reply->abort();
    };
    auto take = [&] {
        const QByteArray piece = reply->readAll();
        if (outcome != Fetch::Done || piece.isEmpty())
            return;
        if (limitKind == Limit::Inactivity)
            timer.start(kTimeoutMs);
        total += piece.size();
        if (total > limit)
            return stop(Fetch::TooLarge);
        if (!sink(piece))
            return stop(Fetch::Refused);
        if (progress)
            progress->receivedBytes = total;
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        if (progress) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            progress->totalBytes = length.isValid() ? length.toLongLong() : -1;
        }
    });
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (cancelled())
            stop(Fetch::Cancelled);
    });
    timer.start(kTimeoutMs);
    watch.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (outcome == Fetch::Done) {
        if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
            take();
        else
            outcome = Fetch::Failed;
    }
    if (!reply->isFinished())
        reply->abort();
    delete reply;
    return outcome;
}

bool fetch(const QUrl& url, qint64 limit, QByteArray* data)
{
    data->clear();
    return fetch(url, limit, Limit::WholeRequest, nullptr, [data](const QByteArray& piece) {
               data->append(piece);
               return true;
           }) == Fetch::Done;
}

} // namespace

int compareVersions(const std::string& a, const std::string& b)
{
    const QStringList left = QString::fromStdString(a).trimmed().split(QLatin1Char('.'));
    const QStringList right = QString::fromStdString(b).trimmed().split(QLatin1Char('.'));
    const int count = qMax(left.size(), right.size());
    for (int i = 0; i < count; ++i) {
        const qulonglong l = i < left.size() ? left.at(i).toULongLong() : 0;
        const qulonglong r = i < right.size() ? right.at(i).toULongLong() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

struct Upgrade::Private
{
    QString address;
    bool found = false;
    Entry entry;
    std::string downloaded;
};

Upgrade::Upgrade()
    : d(new Private)
{
}

Upgrade::~Upgrade()
{
    delete d;
}

void Upgrade::setServerAddr(const std::string& address)
{
    d->address = QString::fromLocal8Bit(address.c_str()).trimmed();
}

int Upgrade::timeoutMs()
{
    return kTimeoutMs;
}

bool Upgrade::checkUpdate(std::string& newVersion, const tagAppProperty& property)
{
    return check(newVersion, property) == CheckResult::NewVersion;
}

CheckResult Upgrade::check(std::string& newVersion, const tagAppProperty& property)
{
    d->found = false;
    if (d->address.isEmpty())
        return CheckResult::NoServer;
    if (property.product.empty())
        return CheckResult::Latest;
    QByteArray manifest;
    if (!fetch(childUrl(baseUrl(d->address), QStringLiteral("update.xml")), kManifestLimit, &manifest))
        return CheckResult::Unreachable;
    Entry entry;
    switch (parseManifest(manifest, QString::fromStdString(property.product), &entry)) {
    case Manifest::Damaged:
        return CheckResult::Damaged;
    case Manifest::NoEntry:
        return CheckResult::Latest;
    case Manifest::Found:
        break;
    }
    if (compareVersions(entry.version.toStdString(), property.version) <= 0)
        return CheckResult::Latest;
    d->entry = entry;
    d->found = true;
    newVersion = entry.version.toStdString();
    return CheckResult::NewVersion;
}

bool Upgrade::dowmloadPackage()
{
    return download() == DownloadResult::Started;
}

DownloadResult Upgrade::download(DownloadProgress* progress)
{
    if (!d->found)
        return DownloadResult::NothingFound;
    if (!isPlainFileName(d->entry.package) || d->entry.sha256.size() != 64)
        return DownloadResult::Damaged;
    // A folder of our own (made new, mode 0700): nobody else can plant a link or swap the package
    // between the digest check and the start. The file in it is made new as well.
    QTemporaryDir folder(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QLatin1String(kPackageFolderTemplate)));
    if (!folder.isValid())
        return DownloadResult::SaveFailed;
    FolderLock lock(folder.path());
    if (!lock.held())
        return DownloadResult::SaveFailed;
    const QString path = folder.filePath(d->entry.package);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return DownloadResult::SaveFailed;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const Fetch fetched = fetch(childUrl(baseUrl(d->address), d->entry.package), kPackageLimit,
                                Limit::Inactivity, progress, [&](const QByteArray& piece) {
                                    hash.addData(piece);
                                    return file.write(piece) == piece.size();
                                });
    // The buffered tail reaches the disk here: a full disk may show only now.
    const bool saved = file.flush() && file.error() == QFileDevice::NoError;
    file.close();
    switch (fetched) {
    case Fetch::Done:
        break;
    case Fetch::Failed:
        return DownloadResult::FetchFailed;
    case Fetch::TooLarge:
        return DownloadResult::Damaged;
    case Fetch::Refused:
        return DownloadResult::SaveFailed;
    case Fetch::Cancelled:
        return DownloadResult::Cancelled;
    }
    if (!saved || file.error() != QFileDevice::NoError)
        return DownloadResult::SaveFailed;
    if (hash.result().toHex() != d->entry.sha256)
        return DownloadResult::Damaged;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Started directly, with no shell between: the name can carry no command of its own. The
    // package may run on after this program ends, so the folder stays; the package holds its
    // lock, and a start of the program after the package ended removes it
    // (removeLeftoverPackageFolders).
    if (!lock.passOnToChild() || !QProcess::startDetached(path, QStringList(), folder.path()))
        return DownloadResult::StartFailed;
    folder.setAutoRemove(false);
    d->downloaded = QFile::encodeName(path).toStdString();
    return DownloadResult::Started;
}

std::string Upgrade::downloadedPath() const
{
    return d->downloaded;
}

void removeLeftoverPackageFolders()
{
    static const QRegularExpression pattern(QStringLiteral("^korvane-update-[A-Za-z]{6}$"));
    const QString tmpPath = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const int tmp = ::open(QFile::encodeName(tmpPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tmp < 0)
        return;
    const QStringList names =
        QDir(tmpPath).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (pattern.match(name).hasMatch())
            removeIfLeftover(tmp, QFile::encodeName(name).constData());
    ::close(tmp);
}

} // namespace upgrade
