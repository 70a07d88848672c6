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

#include <functional>

namespace upgrade {

namespace {

constexpr int kTimeoutMs = 5000;
constexpr qint64 kManifestLimit = 1 << 20;
constexpr qint64 kPackageLimit = qint64(4) << 30;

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

// Reads the manifest entry of one product; false when the document or the entry is damaged.
bool parseManifest(const QByteArray& xml, const QString& product, Entry* entry)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("Update"))
        return false;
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
            return false;
        *entry = found;
        return true;
    }
    return false;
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

// Hands the body of a URL to sink piece by piece, so a large package never sits in memory whole.
// Network requests are bounded by the time limit. False when the URL cannot be read, the body is
// larger than limit or sink refuses a piece.
bool fetch(const QUrl& url, qint64 limit, const std::function<bool(const QByteArray&)>& sink)
{
    constexpr qint64 kPiece = 1 << 20;
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
            return false;
        qint64 total = 0;
        while (!file.atEnd()) {
            const QByteArray piece = file.read(kPiece);
            total += piece.size();
            if (piece.isEmpty() || total > limit || !sink(piece))
                return false;
        }
        return file.error() == QFileDevice::NoError;
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return false;
    if (!QCoreApplication::instance())
        return false;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    qint64 total = 0;
    bool refused = false;
    auto take = [&] {
        const QByteArray piece = reply->readAll();
        if (refused || piece.isEmpty())
            return;
        total += piece.size();
        if (total > limit || !sink(piece)) {
            refused = true;
            reply->abort();
        }
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    timer.start(kTimeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    bool ok = false;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError && !refused) {
        take();
        ok = !refused;
    } else {
        reply->abort();
    }
    delete reply;
    return ok;
}

bool fetch(const QUrl& url, qint64 limit, QByteArray* data)
{
    data->clear();
    return fetch(url, limit, [data](const QByteArray& piece) {
        data->append(piece);
        return true;
    });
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
    d->found = false;
    if (d->address.isEmpty() || property.product.empty())
        return false;
    QByteArray manifest;
    if (!fetch(childUrl(baseUrl(d->address), QStringLiteral("update.xml")), kManifestLimit, &manifest))
        return false;
    Entry entry;
    if (!parseManifest(manifest, QString::fromStdString(property.product), &entry))
        return false;
    if (compareVersions(entry.version.toStdString(), property.version) <= 0)
        return false;
    d->entry = entry;
    d->found = true;
    newVersion = entry.version.toStdString();
    return true;
}

bool Upgrade::dowmloadPackage()
{
    if (!d->found || !isPlainFileName(d->entry.package) || d->entry.sha256.size() != 64)
        return false;
    // A folder of our own (made new, mode 0700): nobody else can plant a link or swap the package
    // between the digest check and the start. The file in it is made new as well.
    QTemporaryDir folder(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("korvane-update-XXXXXX")));
    if (!folder.isValid())
        return false;
    const QString path = folder.filePath(d->entry.package);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const bool fetched = fetch(childUrl(baseUrl(d->address), d->entry.package), kPackageLimit,
                               [&](const QByteArray& piece) {
                                   hash.addData(piece);
                                   return file.write(piece) == piece.size();
                               });
    file.close();
    if (!fetched || file.error() != QFileDevice::NoError || hash.result().toHex() != d->entry.sha256)
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    folder.setAutoRemove(false);
    d->downloaded = QFile::encodeName(path).toStdString();
    // Started directly, with no shell between: the name can carry no command of its own.
    return QProcess::startDetached(path, QStringList(), folder.path());
}

std::string Upgrade::downloadedPath() const
{
    return d->downloaded;
}

} // namespace upgrade
