// The update client against fixture servers: folders, file URLs and a local http server.
#include <upgrade/Upgrade.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using upgrade::Upgrade;
using upgrade::tagAppProperty;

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
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("version");
        QTest::newRow("newer, folder") << manifest("korvane", "3.0.3.0", "p.run", "") << false << true << "3.0.3.0";
        QTest::newRow("newer, file url") << manifest("korvane", "3.0.10", "p.run", "") << true << true << "3.0.10";
        QTest::newRow("same version") << manifest("korvane", "3.0.2.4", "p.run", "") << false << false << "";
        QTest::newRow("older version") << manifest("korvane", "3.0.2", "p.run", "") << false << false << "";
        QTest::newRow("other product only") << manifest("else", "9", "p.run", "") << false << false << "";
        QTest::newRow("damaged") << QByteArray("<Update><Product key=\"korvane\"><Version>4") << false << false << "";
        QTest::newRow("not xml") << QByteArray("\x01\x02garbage") << false << false << "";
        // The version is shown to the user: only dotted numbers are a version.
        QTest::newRow("markup as version")
            << manifest("korvane", "9.1&lt;b style='color:red'&gt;x&lt;/b&gt;", "p.run", "") << false << false << "";
        QTest::newRow("letters in version") << manifest("korvane", "4.0beta", "p.run", "") << false << false << "";
        QTest::newRow("empty part") << manifest("korvane", "4..0", "p.run", "") << false << false << "";
    }
    void checkFolder()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, asUrl);
        QFETCH(bool, found);
        QFETCH(QString, version);
        QTemporaryDir dir;
        writeFile(dir.filePath("update.xml"), document);
        Upgrade client;
        client.setServerAddr(asUrl ? QUrl::fromLocalFile(dir.path()).toString().toStdString()
                                   : dir.path().toStdString());
        std::string newVersion;
        QCOMPARE(client.checkUpdate(newVersion, korvane("3.0.2.4")), found);
        QCOMPARE(QString::fromStdString(newVersion), version);
    }

    void noAddressOrNoServer()
    {
        Upgrade client;
        std::string version;
        QVERIFY(!client.checkUpdate(version, korvane("1.0")));
        client.setServerAddr("/nonexistent/folder/for/updates");
        QVERIFY(!client.checkUpdate(version, korvane("1.0")));
        QVERIFY(!client.dowmloadPackage());
        QVERIFY(version.empty());
    }

    // The package is started only when its digest matches, and only from a plain name beside the
    // manifest.
    void downloadChecksDigest_data()
    {
        QTest::addColumn<QByteArray>("packageName");
        QTest::addColumn<bool>("rightDigest");
        QTest::addColumn<bool>("started");
        QTest::newRow("matching digest") << QByteArray("korvane-update.run") << true << true;
        QTest::newRow("wrong digest") << QByteArray("korvane-update.run") << false << false;
        QTest::newRow("path outside the server") << QByteArray("../korvane-update.run") << true << false;
    }
    void downloadChecksDigest()
    {
        QFETCH(QByteArray, packageName);
        QFETCH(bool, rightDigest);
        QFETCH(bool, started);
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
        QCOMPARE(client.dowmloadPackage(), started);
        if (started) {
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

    // A server that takes the connection and never answers costs the caller at most the time limit.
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
        QVERIFY(!client.checkUpdate(version, korvane("3.0.2.4")));
        QVERIFY2(clock.elapsed() < Upgrade::timeoutMs() + 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(clock.elapsed() >= Upgrade::timeoutMs() - 500);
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
