// The update client against fixture servers: folders, file URLs and a local http server.
#include <upgrade/Upgrade.h>

#include <FileSizeLimit.h>
#include <LocalHttpServer.h>
#include <StuckFifo.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using upgrade::CheckResult;
using upgrade::DownloadResult;
using upgrade::tagAppProperty;
using upgrade::Upgrade;

// Tests the update client against manifests and packages offered from temporary folders, file URLs
// and HTTP servers on this machine. A test goes through the client in its required order:
// setServerAddr, then check or checkUpdate, which finds the entry, then a download, which fetches
// the package, compares its digest and starts it. The packages are shell scripts that touch a mark
// file, so the mark shows whether one really ran. TMPDIR decides where packages land and is shared
// by the whole process, so a test that changes it puts it back. The declarations here let the two
// result enums serve as columns in data tables.
Q_DECLARE_METATYPE(upgrade::CheckResult)
Q_DECLARE_METATYPE(upgrade::DownloadResult)

namespace {

// Describes the running program to the client; the version given here is the one a manifest has to
// beat.
tagAppProperty korvane(const char* version)
{
    tagAppProperty property;
    property.product = "korvane";
    property.version = version;
    return property;
}

// The file is closed on return, so a script is complete on disk before the client reads it. A
// failing QVERIFY leaves only this helper, while the test is still marked as failed.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The entry for "other" with version 99 comes first, so a client that ignored the key would report
// 99. The values go in as they are, so a caller that wants markup characters in them has to escape
// them for XML itself.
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
    // The quotes keep a path with spaces in one piece; the path itself must hold no single quote.
    return "#!/bin/sh\ntouch '" + QFile::encodeName(mark) + "'\n";
}

// Points TMPDIR at a folder of one test, and back when it ends.
class TempFolderScope
{
public:
    // Temporary folders made while this object lives land in the given folder too, so a test makes
    // its own ones first.
    explicit TempFolderScope(const QString& folder)
        : m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempFolderScope()
    {
        // A null value means the variable was not set at all, which is not the same as set to
        // nothing. The destructor also runs when a failing QVERIFY leaves the test early.
        if (m_old.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_old);
    }

private:
    QByteArray m_old;
};

// Everything under a folder as it is (links not followed): names, kinds, owners, sizes.
QStringList tree(const QString& folder)
{
    QStringList entries;
    // Hidden and system entries are asked for so that dot files, dangling links and FIFOs are
    // listed too; a leftover of that kind would otherwise go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Zeroed first, so an entry that vanishes before lstat gives zeros and not random values.
        struct stat info = {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        // The mode is written in octal with its type bits: a folder open to its owner alone starts
        // with 40700, a file with 100700 and a link with 120. A changed kind therefore shows up
        // just like a changed permission.
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(QDir(folder).relativeFilePath(path))
                       .arg(info.st_mode, 0, 8)
                       .arg(info.st_uid)
                       .arg(info.st_size);
    }
    // The order in which a folder lists its entries is not fixed, and two snapshots are compared
    // as lists.
    entries.sort();
    return entries;
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

    // The temporary folder of this test alone: packages land there and go with it.
    QTemporaryDir m_tmp;

private slots:
    // From here on each temporary folder a test makes lies inside m_tmp, unless the test points
    // TMPDIR elsewhere, and is removed with it at the latest.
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
        // As text "10" would sort before "9"; as numbers 10 is the greater.
        QTest::newRow("numeric not text") << "3.0.10" << "3.0.9" << 1;
        QTest::newRow("missing part is zero") << "3.0.2" << "3.0.2.0" << 0;
        QTest::newRow("longer and newer") << "3.0.2.4" << "3.0.2" << 1;
        // The first part decides, 2 against 3; neither the nines nor the greater length count
        // after that.
        QTest::newRow("older") << "2.9.9.9" << "3.0" << -1;
        // An empty version counts as zeros, so it first falls behind at the third part, 0 against
        // 1.
        QTest::newRow("empty") << "" << "0.0.1" << -1;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int result = upgrade::compareVersions(a.toStdString(), b.toStdString());
        // Only the sign of the result is relied on, so it is reduced to -1, 0 or 1 before
        // comparing. The reverse call must give the opposite sign, which catches a comparison that
        // treats its two sides differently.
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
        // The manifest is sound but has no entry for korvane. That means nothing newer, not an
        // error, even though both products listed have higher versions.
        QTest::newRow("other product only") << manifest("else", "9", "p.run", "") << false << latest << "";
        QTest::newRow("damaged") << QByteArray("<Update><Product key=\"korvane\"><Version>4") << false
                                 << damaged << "";
        // The document breaks off after a complete entry. A reader that did not go on to the end
        // would call this "nothing newer".
        QTest::newRow("damaged after the entries")
            << QByteArray("<Update><Product key=\"else\"/><Prod") << false << damaged << "";
        QTest::newRow("not xml") << QByteArray("\x01\x02garbage") << false << damaged << "";
        // The version is shown to the user: only dotted numbers are a version.
        QTest::newRow("markup as version")
            << manifest("korvane", "9.1&lt;b style='color:red'&gt;x&lt;/b&gt;", "p.run", "") << false
            << damaged << "";
        // 4.0 alone would be newer; the letters make the whole manifest damaged, so no part of the
        // version is used.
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
        // The same folder is given once as a plain path and once as a file URL; the client has to
        // take both.
        client.setServerAddr(asUrl ? QUrl::fromLocalFile(dir.path()).toString().toStdString()
                                   : dir.path().toStdString());
        std::string newVersion;
        QCOMPARE(client.check(newVersion, korvane("3.0.2.4")), result);
        // The version is filled only for NewVersion; for the other results in this table it stays
        // empty.
        QCOMPARE(QString::fromStdString(newVersion), version);
        newVersion.clear();
        // checkUpdate folds the result into yes or no, so a damaged manifest and one with nothing
        // newer both give false.
        QCOMPARE(client.checkUpdate(newVersion, korvane("3.0.2.4")), result == CheckResult::NewVersion);
    }

    void noAddressOrNoServer()
    {
        Upgrade client;
        std::string version;
        // Having no address at all is told apart from an address that leads nowhere, which is
        // Unreachable below.
        QCOMPARE(client.check(version, korvane("1.0")), CheckResult::NoServer);
        client.setServerAddr("/nonexistent/folder/for/updates");
        QCOMPARE(client.check(version, korvane("1.0")), CheckResult::Unreachable);
        // No check has found an entry, so there is no package to ask for and the download ends at
        // once.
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
        // The time is asked before the result, since a right answer that came only after being
        // stuck on the FIFO would still be wrong.
        QVERIFY(fifo.returnedInTime());
        QCOMPARE(result, CheckResult::Unreachable);

        // A device in place of the folder; reading from it would never come to an end.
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
        // The script also lies one folder up and its digest is right, so the fetch and the digest
        // would both succeed. Only the check of the name can refuse it.
        QTest::newRow("path outside the server")
            << QByteArray("../korvane-update.run") << true << DownloadResult::Damaged;
        // No file of this name is written, so the fetch fails before a digest can matter.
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
        // 64 letters "a" have the form of a SHA-256 digest in hex, so the row fails by comparison
        // and not because the digest cannot be read.
        const QByteArray digest = rightDigest ? QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex()
                                              : QByteArray(64, 'a');
        writeFile(dir.filePath("server/update.xml"), manifest("korvane", "4.0", packageName, digest));

        Upgrade client;
        client.setServerAddr(dir.filePath("server").toStdString());
        std::string version;
        // The check succeeds in each row, as it looks only at the version; the package name and
        // the digest are judged by the download.
        QVERIFY(client.checkUpdate(version, korvane("3.0.2.4")));
        upgrade::DownloadProgress progress;
        QCOMPARE(client.download(&progress), result);
        if (started) {
            // The progress is filled for a plain folder too, and ends with both numbers at the
            // size of the script.
            QCOMPARE(progress.receivedBytes.load(), qint64(script.size()));
            QCOMPARE(progress.totalBytes.load(), qint64(script.size()));
            // Started means only that the script was launched, so its mark may come a little
            // later.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 10000);
        } else {
            // A script started by mistake needs a moment to leave its mark; looking at once would
            // miss it.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(mark));
        }
    }

    // The package goes into a new folder of the user's own: a link planted under the package's name
    // in the shared temporary folder is neither written through nor started.
    void downloadIntoPrivateFolder()
    {
        // Stands for the temporary folder that all users share, in which somebody else may already
        // have put things.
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
        // The victim has no execute bit, so a client that made the package executable through the
        // link would show in its permissions as well as in its contents.
        QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(QFile::link(victim, QDir(shared.path()).filePath("korvane-update.run")));

        Upgrade client;
        client.setServerAddr(dir.filePath("server").toStdString());
        std::string version;
        QVERIFY(client.checkUpdate(version, korvane("3.0.2.4")));
        // The result is kept and checked only after TMPDIR is back, because a failing QVERIFY
        // leaves the function at once.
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
        // Cutting the last part off the package's folder must give the shared folder: for
        // /tmp/x/new/p.run the folder is /tmp/x/new and the cut leaves /tmp/x. So the package lies
        // in a subfolder, not in the shared folder itself.
        QCOMPARE(package.dir().absolutePath().section('/', 0, -2), QDir(shared.path()).absolutePath());
        struct stat folder = {};
        // lstat looks at the entry itself, so a link to a folder would fail the next check instead
        // of passing as its target.
        QCOMPARE(::lstat(QFile::encodeName(package.absolutePath()).constData(), &folder), 0);
        QVERIFY(S_ISDIR(folder.st_mode));
        // Nobody but the owner may enter, list or change the folder, so no other user can swap the
        // package between the digest check and the start.
        QCOMPARE(folder.st_mode & 0777, mode_t(0700));
        QFile packageFile(package.absoluteFilePath());
        QVERIFY(packageFile.open(QIODevice::ReadOnly));
        QCOMPARE(packageFile.readAll(), script);
    }

    // A started package keeps its folder while it runs; once it has ended, the sweep that each
    // start of the program runs leaves nothing of the update in the temporary folder.
    void finishedUpdateLeavesNothing()
    {
        QTemporaryDir tmp;
        QTemporaryDir dir;
        const QString go = dir.filePath("go");
        const QString mark = dir.filePath("ran");
        // Runs until told to end, and ten seconds at most.
        const QByteArray script = "#!/bin/sh\ni=0\nwhile [ ! -e '" + QFile::encodeName(go) +
                                  "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\ntouch '" +
                                  QFile::encodeName(mark) + "'\n";
        QVERIFY(QDir(dir.path()).mkpath("server"));
        writeFile(dir.filePath("server/p.run"), script);
        writeFile(dir.filePath("server/update.xml"),
                  manifest("korvane", "4.0", "p.run",
                           QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex()));
        // Set up after both temporary folders, so tmp holds nothing but what the update puts there
        // and can be expected to end up empty.
        TempFolderScope scope(tmp.path());
        Upgrade client;
        client.setServerAddr(dir.filePath("server").toStdString());
        std::string version;
        QCOMPARE(client.check(version, korvane("3.0.2.4")), CheckResult::NewVersion);
        QCOMPARE(client.download(), DownloadResult::Started);
        const QString package = QString::fromStdString(client.downloadedPath());
        // The script is still waiting for its "go" file, so this sweep meets a folder in use and
        // must pass it by.
        upgrade::removeLeftoverPackageFolders();
        QVERIFY2(QFile::exists(package), "the running package lost its folder");
        // Its mere existence ends the script's loop; nothing reads its contents.
        writeFile(go, QByteArray());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 10000);
        // The package ends just after its mark.
        QTRY_VERIFY2_WITH_TIMEOUT((upgrade::removeLeftoverPackageFolders(), tree(tmp.path()).isEmpty()),
                                  qPrintable(tree(tmp.path()).join(QLatin1String(", "))), 10000);
    }

    // The sweep removes only what a download of ours left and nobody holds: anything else under a
    // like name, a link, other contents, another user's folder stay as they are.
    void sweepTouchesOnlyOurs_data()
    {
        // Each setup changes one thing about a folder the sweep would otherwise remove, so a row
        // that fails points to the one rule that broke. "package" matches no special case below
        // and is the plain folder with its script.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("removed");
        QTest::newRow("ours, package ended") << "package" << true;
        QTest::newRow("ours, killed before the package") << "empty" << true;
        // The name must end in exactly six letters: AbCdEf is swept, while AbCdE, AbCdEfg and
        // Ab3dEf are left alone.
        QTest::newRow("five letters") << "short" << false;
        QTest::newRow("seven letters") << "long" << false;
        QTest::newRow("a digit in the name") << "digit" << false;
        QTest::newRow("other prefix") << "prefix" << false;
        QTest::newRow("a link to a folder") << "link" << false;
        QTest::newRow("a file by the name") << "file" << false;
        QTest::newRow("two files") << "two" << false;
        QTest::newRow("a folder inside") << "subfolder" << false;
        QTest::newRow("a link inside") << "innerlink" << false;
        QTest::newRow("a second name of a file elsewhere") << "hardlink" << false;
        QTest::newRow("a folder open to others") << "foldermode" << false;
        QTest::newRow("a file open to others") << "filemode" << false;
        QTest::newRow("another user's folder") << "owner" << false;
        QTest::newRow("another user's file inside") << "fileowner" << false;
        QTest::newRow("in use") << "locked" << false;
    }
    void sweepTouchesOnlyOurs()
    {
        QFETCH(QString, setup);
        QFETCH(bool, removed);
        // Only root can give files away. QSKIP leaves out just the current row, and the others
        // still run.
        if ((setup == QLatin1String("owner") || setup == QLatin1String("fileowner")) && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QTemporaryDir tmp;
        QTemporaryDir elsewhere;
        QDir folder(tmp.path());
        QString name = QStringLiteral("korvane-update-AbCdEf");
        if (setup == QLatin1String("short"))
            name.chop(1);
        else if (setup == QLatin1String("long"))
            name += QLatin1Char('g');
        else if (setup == QLatin1String("digit"))
            name.replace(QLatin1Char('C'), QLatin1Char('3'));
        else if (setup == QLatin1String("prefix"))
            name.replace(QLatin1String("korvane"), QLatin1String("other"));
        // Lies outside the swept folder and is the target of the inner link and the hard link, so
        // damage done through either shows in the snapshot of elsewhere.
        const QString victim = elsewhere.filePath("victim");
        writeFile(victim, "somebody else's file");
        if (setup == QLatin1String("link")) {
            // A folder like ours but elsewhere.
            QVERIFY(QDir(elsewhere.path()).mkpath("target"));
            writeFile(elsewhere.filePath("target/p.run"), "#!/bin/sh\n");
            // Folder and file get just the modes the sweep expects, whatever the umask made of
            // them, so being a link is the only thing that can save them.
            QCOMPARE(::chmod(QFile::encodeName(elsewhere.filePath("target")).constData(), 0700), 0);
            QCOMPARE(::chmod(QFile::encodeName(elsewhere.filePath("target/p.run")).constData(), 0700), 0);
            QVERIFY(QFile::link(elsewhere.filePath("target"), folder.filePath(name)));
        } else if (setup == QLatin1String("file")) {
            writeFile(folder.filePath(name), "#!/bin/sh\n");
        } else {
            QVERIFY(folder.mkdir(name));
            QDir ours(folder.filePath(name));
            // The mode is set outright because mkdir applies the umask, and the result must be
            // exact for the other rows to reach their own rule.
            QCOMPARE(::chmod(QFile::encodeName(ours.path()).constData(),
                             setup == QLatin1String("foldermode") ? 0755 : 0700),
                     0);
            if (setup == QLatin1String("innerlink"))
                QVERIFY(QFile::link(victim, ours.filePath("p.run")));
            else if (setup == QLatin1String("hardlink"))
                QCOMPARE(::link(QFile::encodeName(victim).constData(),
                                QFile::encodeName(ours.filePath("p.run")).constData()),
                         0);
            else if (setup != QLatin1String("empty"))
                writeFile(ours.filePath("p.run"), "#!/bin/sh\n");
            // isFile() follows links, so for the inner link and the hard link this changes the
            // mode of the victim itself. That does no harm, as the snapshots are taken later. In
            // the "empty" row there is no file and the step is passed over.
            if (QFileInfo(ours.filePath("p.run")).isFile())
                QCOMPARE(::chmod(QFile::encodeName(ours.filePath("p.run")).constData(),
                                 setup == QLatin1String("filemode") ? 0644 : 0700),
                         0);
            if (setup == QLatin1String("two")) {
                writeFile(ours.filePath("notes.txt"), "more");
                // The second file is closed to others, so the number of files is the only reason
                // to keep this folder.
                QCOMPARE(::chmod(QFile::encodeName(ours.filePath("notes.txt")).constData(), 0600), 0);
            }
            if (setup == QLatin1String("subfolder"))
                QVERIFY(ours.mkdir("sub"));
            // 65534 is simply an id other than root's, under which this row runs.
            if (setup == QLatin1String("owner"))
                QCOMPARE(::chown(QFile::encodeName(ours.path()).constData(), 65534, 65534), 0);
            if (setup == QLatin1String("fileowner"))
                QCOMPARE(::chown(QFile::encodeName(ours.filePath("p.run")).constData(), 65534, 65534), 0);
        }
        // A running package or download holds its folder's lock.
        int held = -1;
        if (setup == QLatin1String("locked")) {
            // A folder can be opened for reading and locked like a file. flock belongs to the open
            // descriptor and not to the process, so the sweep meets the lock although it runs in
            // the same program.
            held = ::open(QFile::encodeName(folder.filePath(name)).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(held >= 0);
            QCOMPARE(::flock(held, LOCK_EX), 0);
        }
        // Both snapshots are taken after the setup is complete, so a difference can come only from
        // the sweep.
        const QStringList before = tree(tmp.path());
        const QStringList elsewhereBefore = tree(elsewhere.path());
        {
            // The inner block puts TMPDIR back before the comparisons, which may leave the
            // function.
            TempFolderScope scope(tmp.path());
            upgrade::removeLeftoverPackageFolders();
        }
        // Closing the descriptor gives up the lock, so it has to stay open until the sweep is
        // done.
        if (held >= 0)
            ::close(held);
        QCOMPARE(tree(tmp.path()), removed ? QStringList() : before);
        // This holds in each row, also where the folder is removed: the sweep must not reach
        // through a link into another place.
        QCOMPARE(tree(elsewhere.path()), elsewhereBefore);
    }

    // A server that takes the connection and never answers costs the caller the time limit, and
    // says so. Only bounds a loaded machine meets: the limit is never cut short, and the wait ends.
    void deadServerTimesOut()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The accepted sockets are kept open and never answered. They are children of the server
        // and go with it.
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
        // With a limit of 3000 ms, for example, the check would have to take at least 2500 ms and
        // less than 18000 ms. The 500 ms below the limit allow for coarse timers.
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
        // The body would announce a newer version; the error status must outweigh it.
        QTest::newRow("404") << 404 << newer << false << CheckResult::Unreachable;
        QTest::newRow("500") << 500 << newer << false << CheckResult::Unreachable;
        QTest::newRow("server gone") << 200 << newer << true << CheckResult::Unreachable;
        QTest::newRow("damaged") << 200 << QByteArray("<Update><Product key=\"korvane\"><Vers") << false
                                 << CheckResult::Damaged;
        // This page is well-formed, so the XML reader alone finds no fault. The missing update
        // content must still count as damage, or a login page in place of the server would read as
        // "nothing newer".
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
        // Eight pieces with a sixth of the limit between them: even seven pauses add up to 7/6 of
        // the limit, while a single one stays far below it. A limit on the whole body would end
        // this download.
        QTest::newRow("longer than the limit, never quiet")
            << 8 << limit / 6 << -1 << "" << DownloadResult::Started;
        // Two of four pieces come and then nothing more, so the wait for the third runs into the
        // limit.
        QTest::newRow("stops coming") << 4 << 100 << 2 << "" << DownloadResult::FetchFailed;
        QTest::newRow("server gone") << 1 << 0 << -1 << "gone" << DownloadResult::FetchFailed;
        QTest::newRow("package refused") << 1 << 0 << -1 << "404" << DownloadResult::FetchFailed;
        // The file may grow to 64 KiB while the script is over 256 KiB, so writing fails partway.
        // This is told apart from a failed fetch, as the server did its part.
        QTest::newRow("full temporary folder") << 1 << 0 << -1 << "full" << DownloadResult::SaveFailed;
        // The filler letters are swapped one for one, so the length is right and only the digest
        // can tell.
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
        // The manifest is sound in each row and has the digest of the real script, so the check
        // succeeds and the trouble is met by the download.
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
        // Closed only between check and download, as a server may go away while the user is
        // deciding.
        if (trouble == QLatin1String("gone"))
            server.close();
        upgrade::DownloadProgress progress;
        // The server notes the progress as it sends its pieces; the notes are read at the end of
        // the test.
        server.progress = &progress;
        DownloadResult got = DownloadResult::FetchFailed;
        {
            // The limit lasts only as long as this block, so it covers the download and nothing
            // the test writes later.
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
        // One value above 0 and below the full size is enough. Values at either end would also
        // come from a progress that jumps from nothing to done.
        for (qint64 seen : server.seenAtPieces)
            between = between || (seen > 0 && seen < script.size());
        QVERIFY2(between, qPrintable(QString::number(server.seenAtPieces.size())));
    }

    // A stop request ends a download whose server has gone quiet, without waiting out the time
    // limit.
    void downloadStops()
    {
        // The folder of the mark does not exist, so the script could leave nothing behind; it
        // serves only as a body with a matching digest.
        const QByteArray script = markingScript(QStringLiteral("/nonexistent/mark"));
        testsupport::LocalHttpServer server;
        server.answer("/updates/update.xml",
                      {200,
                       manifest("korvane", "4.0", "p.run",
                                QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex()),
                       1, 0, -1});
        // Two pieces announced, one sent, then silence: the download is left waiting for the rest.
        server.answer("/updates/p.run", {200, script, 2, 0, 1});
        Upgrade client;
        client.setServerAddr(server.address().toStdString());
        std::string version;
        QCOMPARE(client.check(version, korvane("3.0.2.4")), CheckResult::NewVersion);
        upgrade::DownloadProgress progress;
        // The timer belongs to this thread, so it can fire only if the download keeps handling
        // events while it waits.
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
        // Answers by hand with a plain HTTP reply, without the helper server that the other HTTP
        // tests rely on.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, body] {
                // A request for another path gets no answer, so the check succeeds only if the
                // client adds update.xml to the address it was given.
                if (!socket->readAll().contains("GET /updates/update.xml"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                // The socket closes after the bytes still waiting have been sent, so the reply is
                // not cut off.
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
