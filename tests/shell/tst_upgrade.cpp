// The update client against fixture servers: folders, file URLs and a local http server.
#include <upgrade/Upgrade.h>

#include <FileSizeLimit.h>
#include <LocalHttpServer.h>
#include <StuckFifo.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using upgrade::CheckResult;
using upgrade::DownloadResult;
using upgrade::tagAppProperty;
using upgrade::Upgrade;

Q_DECLARE_METATYPE(upgrade::CheckResult)
Q_DECLARE_METATYPE(upgrade::DownloadResult)

namespace {

tagAppProperty korvane(const char* version)
{
    tagAppProperty property;
    property.product = "korvane";
    property.version = version;
    return property;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray manifest(const QByteArray& key, const QByteArray& version, const QByteArray& package,
                    const QByteArray& sha)
{
    return "<Update>\n  <Product key=\"other\"><Version>99</Version></Product>\n  <Product key=\"" + key
        + "\">\n    <Version>" + version + "</Version>\n    <Package>" + package + "</Package>\n    <Sha256>" + sha
        + "</Sha256>\n  </Product>\n</Update>\n";
}

// A script that leaves a mark beside itself when it runs.
QByteArray markingScript(const QString& mark)
{
    return "#!/bin/sh\ntouch '" + QFile::encodeName(mark) + "'\n";
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

    // The temporary folder of this test alone: packages land there and go with it.
    QTemporaryDir m_tmp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("equal") << "3.0.2.4" << "3.0.2.4" << 0;
        QTest::newRow("numeric not text") << "3.0.10" << "3.0.9" << 1;
        QTest::newRow("missing part is zero") << "3.0.2" << "3.0.2.0" << 0;
        QTest::newRow("longer and newer") << "3.0.2.4" << "3.0.2" << 1;
        QTest::newRow("older") << "2.9.9.9" << "3.0" << -1;
        QTest::newRow("empty") << "" << "0.0.1" << -1;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int result = upgrade::compareVersions(a.toStdString(), b.toStdString());
        QCOMPARE(result < 0 ? -1 : result > 0 ? 1 : 0, sign);
        const int reverse = upgrade::compareVersions(b.toStdString(), a.toStdString());
        QCOMPARE(reverse < 0 ? -1 : reverse > 0 ? 1 : 0, -sign);
    }

    void checkFolder_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("asUrl");
        QTest::addColumn<CheckResult>("result");
        QTest::addColumn<QString>("version");
        const CheckResult newer = CheckResult::NewVersion;
        const CheckResult latest = CheckResult::Latest;
        const CheckResult damaged = CheckResult::Damaged;
        QTest::newRow("newer, folder")
            << manifest("korvane", "3.0.3.0", "p.run", "") << false << newer << "3.0.3.0";
        QTest::newRow("newer, file url")
            << manifest("korvane", "3.0.10", "p.run", "") << true << newer << "3.0.10";
        QTest::newRow("same version") << manifest("korvane", "3.0.2.4", "p.run", "") << false << latest << "";
        QTest::newRow("older version") << manifest("korvane", "3.0.2", "p.run", "") << false << latest << "";
        QTest::newRow("other product only") << manifest("else", "9", "p.run", "") << false << latest << "";
        QTest::newRow("damaged") << QByteArray("<Update><Product key=\"korvane\"><Version>4") << false
                                 << damaged << "";
        QTest::newRow("damaged after the entries")
            << QByteArray("<Update><Product key=\"else\"/><Prod") << false << damaged << "";
        QTest::newRow("not xml") << QByteArray("\x01\x02garbage") << false << damaged << "";
        // The version is shown to the user: only dotted numbers are a version.
        QTest::newRow("markup as version")
            << manifest("korvane", "9.1&lt;b style='color:red'&gt;x&lt;/b&gt;", "p.run", "") << false
            << damaged << "";
        QTest::newRow("letters in version")
            << manifest("korvane", "4.0beta", "p.run", "") << false << damaged << "";
        QTest::newRow("empty part") << manifest("korvane", "4..0", "p.run", "") << false << damaged << "";
    }
    void checkFolder()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, asUrl);
        QFETCH(CheckResult, result);
        QFETCH(QString, version);
        QTemporaryDir dir;
        writeFile(dir.filePath("update.xml"), document);
        Upgrade client;
        client.setServerAddr(asUrl ? QUrl::fromLocalFile(dir.path()).toString().toStdString()
                                   : dir.path().toStdString());
        std::string newVersion;
        QCOMPARE(client.check(newVersion, korvane("3.0.2.4")), result);
        QCOMPARE(QString::fromStdString(newVersion), version);
        newVersion.clear();
        QCOMPARE(client.checkUpdate(newVersion, korvane("3.0.2.4")), result == CheckResult::NewVersion);
    }

    void noAddressOrNoServer()
    {
        Upgrade client;
        std::string version;
        QCOMPARE(client.check(version, korvane("1.0")), CheckResult::NoServer);
        client.setServerAddr("/nonexistent/folder/for/updates");
        QCOMPARE(client.check(version, korvane("1.0")), CheckResult::Unreachable);
        QCOMPARE(client.download(), DownloadResult::NothingFound);
        QVERIFY(version.empty());
    }

    // A manifest that is a FIFO (or a device) is not read: opening it for a blocking read would
    // wait for a writer that never comes.
    void manifestMustBeRegularFile()
    {
        QTemporaryDir dir;
        testsupport::StuckFifo fifo(dir.filePath("update.xml"));
        QVERIFY(fifo.made());
        Upgrade client;
        client.setServerAddr(dir.path().toStdString());
        std::string version;
        const CheckResult result = client.check(version, korvane("3.0.2.4"));
        QVERIFY(fifo.returnedInTime());
        QCOMPARE(result, CheckResult::Unreachable);

        client.setServerAddr("/dev/zero");
        QCOMPARE(client.check(version, korvane("3.0.2.4")), CheckResult::Unreachable);
    }

    // The package is started only when its digest matches, and only from a plain name beside the
    // manifest.
    void downloadChecksDigest_data()
    {
        QTest::addColumn<QByteArray>("packageName");
        QTest::addColumn<bool>("rightDigest");
        QTest::addColumn<DownloadResult>("result");
        QTest::newRow("matching digest")
            << QByteArray("korvane-update.run") << true << DownloadResult::Started;
        QTest::newRow("wrong digest") << QByteArray("korvane-update.run") << false << DownloadResult::Damaged;
        QTest::newRow("path outside the server")
            << QByteArray("../korvane-update.run") << true << DownloadResult::Damaged;
        QTest::newRow("package missing") << QByteArray("gone.run") << true << DownloadResult::FetchFailed;
    }
    void downloadChecksDigest()
    {
        QFETCH(QByteArray, packageName);
        QFETCH(bool, rightDigest);
        QFETCH(DownloadResult, result);
        const bool started = result == DownloadResult::Started;
        QTemporaryDir dir;
        QTemporaryDir marks;
        const QString mark = marks.filePath("ran");
        const QByteArray script = markingScript(mark);
        QVERIFY(QDir(dir.path()).mkpath("server"));
        writeFile(dir.filePath("server/korvane-update.run"), script);
        writeFile(dir.filePath("korvane-update.run"), script);
        const QByteArray digest = rightDigest ? QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex()
                                              : QByteArray(64, 'a');
        writeFile(dir.filePath("server/update.xml"), manifest("korvane", "4.0", packageName, digest));

        Upgrade client;
        client.setServerAddr(dir.filePath("server").toStdString());
        std::string version;
        QVERIFY(client.checkUpdate(version, korvane("3.0.2.4")));
        upgrade::DownloadProgress progress;
        QCOMPARE(client.download(&progress), result);
        if (started) {
            QCOMPARE(progress.receivedBytes.load(), qint64(script.size()));
            QCOMPARE(progress.totalBytes.load(), qint64(script.size()));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 10000);
        } else {
            QTest::qWait(300);
            QVERIFY(!QFile::exists(mark));
        }
    }

    // The package goes into a new folder of the user's own: a link planted under the package's name
    // in the shared temporary folder is neither written through nor started.
    void downloadIntoPrivateFolder()
    {
        QTemporaryDir shared;
        QTemporaryDir dir;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        const QString mark = dir.filePath("ran");
        const QByteArray script = markingScript(mark);
        QVERIFY(QDir(dir.path()).mkpath("server"));
        writeFile(dir.filePath("server/korvane-update.run"), script);
        writeFile(dir.filePath("server/update.xml"),
                  manifest("korvane", "4.0", "korvane-update.run",
                           QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex()));
        const QString victim = dir.filePath("victim");
        writeFile(victim, "the victim's own file");
        QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(QFile::link(victim, QDir(shared.path()).filePath("korvane-update.run")));

        Upgrade client;
        client.setServerAddr(dir.filePath("server").toStdString());
        std::string version;
        QVERIFY(client.checkUpdate(version, korvane("3.0.2.4")));
        const bool started = client.dowmloadPackage();
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
        QVERIFY(started);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 10000);

        QFile victimFile(victim);
        QVERIFY(victimFile.open(QIODevice::ReadOnly));
        QCOMPARE(victimFile.readAll(), QByteArray("the victim's own file"));
        QCOMPARE(QFile::permissions(victim) & QFileDevice::ExeOwner, QFileDevice::Permissions());
        const QFileInfo package(QString::fromStdString(client.downloadedPath()));
        QVERIFY(!package.isSymLink());
        QCOMPARE(package.dir().absolutePath().section('/', 0, -2), QDir(shared.path()).absolutePath());
        struct stat folder = {};
        QCOMPARE(::lstat(QFile::encodeName(package.absolutePath()).constData(), &folder), 0);
        QVERIFY(S_ISDIR(folder.st_mode));
        QCOMPARE(folder.st_mode & 0777, mode_t(0700));
        QFile packageFile(package.absoluteFilePath());
        QVERIFY(packageFile.open(QIODevice::ReadOnly));
        QCOMPARE(packageFile.readAll(), script);
    }

    // A server that takes the connection and never answers costs the caller the time limit, and
    // says so. Only bounds a loaded machine meets: the limit is never cut short, and the wait ends.
    void deadServerTimesOut()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> held;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (server.hasPendingConnections())
                held << server.nextPendingConnection();
        });
        Upgrade client;
        client.setServerAddr(QStringLiteral("http://127.0.0.1:%1/updates").arg(server.serverPort()).toStdString());
        QElapsedTimer clock;
        clock.start();
        std::string version;
        QCOMPARE(client.check(version, korvane("3.0.2.4")), CheckResult::Unreachable);
        QVERIFY2(clock.elapsed() < 6 * Upgrade::timeoutMs(), qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(clock.elapsed() >= Upgrade::timeoutMs() - 500, qPrintable(QString::number(clock.elapsed())));
    }

    // Over http the answers are told apart: a newer version, nothing newer, a server that is not
    // there or does not have the manifest, a damaged manifest.
    void checkOverHttp_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<CheckResult>("result");
        const QByteArray newer = manifest("korvane", "3.1", "p.run", "");
        QTest::newRow("newer") << 200 << newer << false << CheckResult::NewVersion;
        QTest::newRow("same") << 200 << manifest("korvane", "3.0.2.4", "p.run", "") << false
                              << CheckResult::Latest;
        QTest::newRow("404") << 404 << newer << false << CheckResult::Unreachable;
        QTest::newRow("500") << 500 << newer << false << CheckResult::Unreachable;
        QTest::newRow("server gone") << 200 << newer << true << CheckResult::Unreachable;
        QTest::newRow("damaged") << 200 << QByteArray("<Update><Product key=\"korvane\"><Vers") << false
                                 << CheckResult::Damaged;
        QTest::newRow("html page") << 200 << QByteArray("<html><body>moved</body></html>") << false
                                   << CheckResult::Damaged;
    }
    void checkOverHttp()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, gone);
        QFETCH(CheckResult, result);
        testsupport::LocalHttpServer server;
        testsupport::LocalHttpServer::Answer answer;
        answer.status = status;
        answer.body = body;
        server.answer("/updates/update.xml", answer);
        if (gone)
            server.close();
        Upgrade client;
        client.setServerAddr(server.address().toStdString());
        std::string version;
        QCOMPARE(client.check(version, korvane("3.0.2.4")), result);
    }

    // The time limit bounds each wait for more of the package, not the whole body: a package that
    // keeps coming for longer than the limit arrives whole, with its progress on the way; one that
    // stops coming, a server that goes, a refused package or a full temporary folder fail, each
    // said as what it is.
    void downloadOverHttp_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("stopAfterPieces");
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<DownloadResult>("result");
        const int limit = Upgrade::timeoutMs();
        QTest::newRow("longer than the limit, never quiet")
            << 8 << limit / 6 << -1 << "" << DownloadResult::Started;
        QTest::newRow("stops coming") << 4 << 100 << 2 << "" << DownloadResult::FetchFailed;
        QTest::newRow("server gone") << 1 << 0 << -1 << "gone" << DownloadResult::FetchFailed;
        QTest::newRow("package refused") << 1 << 0 << -1 << "404" << DownloadResult::FetchFailed;
        QTest::newRow("full temporary folder") << 1 << 0 << -1 << "full" << DownloadResult::SaveFailed;
        QTest::newRow("wrong package") << 1 << 0 << -1 << "other bytes" << DownloadResult::Damaged;
    }
    void downloadOverHttp()
    {
        QFETCH(int, pieces);
        QFETCH(int, pauseMs);
        QFETCH(int, stopAfterPieces);
        QFETCH(QString, trouble);
        QFETCH(DownloadResult, result);
        QTemporaryDir marks;
        const QString mark = marks.filePath("ran");
        // Large enough to outgrow the full folder's limit and to come in pieces.
        const QByteArray script = markingScript(mark) + "# " + QByteArray(256 * 1024, 'k') + "\n";
        testsupport::LocalHttpServer server;
        testsupport::LocalHttpServer::Answer package;
        package.body =
            trouble == QLatin1String("other bytes") ? QByteArray(script).replace('k', 'q') : script;
        package.pieces = pieces;
        package.pauseMs = pauseMs;
        package.stopAfterPieces = stopAfterPieces;
        if (trouble == QLatin1String("404"))
            package.status = 404;
        server.answer("/updates/update.xml",
                      {200,
                       manifest("korvane", "4.0", "p.run",
                                QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex()),
                       1, 0, -1});
        server.answer("/updates/p.run", package);
        Upgrade client;
        client.setServerAddr(server.address().toStdString());
        std::string version;
        QCOMPARE(client.check(version, korvane("3.0.2.4")), CheckResult::NewVersion);
        if (trouble == QLatin1String("gone"))
            server.close();
        upgrade::DownloadProgress progress;
        server.progress = &progress;
        DownloadResult got = DownloadResult::FetchFailed;
        {
            std::unique_ptr<testsupport::FileSizeLimit> full;
            if (trouble == QLatin1String("full"))
                full = std::make_unique<testsupport::FileSizeLimit>(64 * 1024);
            got = client.download(&progress);
        }
        QCOMPARE(got, result);
        if (result != DownloadResult::Started)
            return;
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 10000);
        QCOMPARE(progress.totalBytes.load(), qint64(script.size()));
        QCOMPARE(progress.receivedBytes.load(), qint64(script.size()));
        // The progress moved while the package came.
        bool between = false;
        for (qint64 seen : server.seenAtPieces)
            between = between || (seen > 0 && seen < script.size());
        QVERIFY2(between, qPrintable(QString::number(server.seenAtPieces.size())));
    }

    // A stop request ends a download whose server has gone quiet, without waiting out the time
    // limit.
    void downloadStops()
    {
        const QByteArray script = markingScript(QStringLiteral("/nonexistent/mark"));
        testsupport::LocalHttpServer server;
        server.answer("/updates/update.xml",
                      {200,
                       manifest("korvane", "4.0", "p.run",
                                QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex()),
                       1, 0, -1});
        server.answer("/updates/p.run", {200, script, 2, 0, 1});
        Upgrade client;
        client.setServerAddr(server.address().toStdString());
        std::string version;
        QCOMPARE(client.check(version, korvane("3.0.2.4")), CheckResult::NewVersion);
        upgrade::DownloadProgress progress;
        QTimer::singleShot(200, this, [&progress] { progress.cancel = true; });
        // Waiting out the limit would end as a failed fetch instead.
        QCOMPARE(client.download(&progress), DownloadResult::Cancelled);
    }

    // A real http answer is read like a folder's.
    void httpServerAnswers()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QByteArray body = manifest("korvane", "3.1", "p.run", "");
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, body] {
                if (!socket->readAll().contains("GET /updates/update.xml"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        });
        Upgrade client;
        client.setServerAddr(QStringLiteral("http://127.0.0.1:%1/updates").arg(server.serverPort()).toStdString());
        std::string version;
        QVERIFY(client.checkUpdate(version, korvane("3.0.2.4")));
        QCOMPARE(QString::fromStdString(version), QStringLiteral("3.1"));
    }
};

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
