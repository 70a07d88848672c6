// kvtool download over a kvgen disk of encoded recordings: what it prints, and packages that
// libavformat opens and libavcodec decodes frame by frame.
#include "DecodePackage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two minutes is the limit for one child process: waitForFinished returns false at the limit and
// the QVERIFY around it fails instead of hanging.
constexpr int kWaitMs = 120000;

} // namespace

// initTestCase writes the disk image and the volume table, and the tests after it start kvtool
// with an environment that names this table. They judge kvtool by its exit code, its tab-separated
// output lines and the packages it leaves.
class TestDownloadTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void downloadDecodes_data();
    void downloadDecodes();
    void refusedForSpace();
    void badOptions();

private:
    // Returns a process that has been started but not waited for; the caller waits before it reads
    // the exit code or output. The test object is its parent and frees it.
    QProcess* kvtool(const QStringList& args);

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

// A QSKIP here skips the whole class, so the tests below may assume that both tools exist.
void TestDownloadTool::initTestCase()
{
#if !defined(KVGEN_PATH) || !defined(KVTOOL_PATH)
    QSKIP("kvgen and kvtool are not part of the build");
#else
    QVERIFY(m_dir.isValid());
    const QString image = m_dir.filePath("disk.img");
    QProcess kvgen;
    // Two records on one channel, 10:00:00 to 10:00:04 and 10:00:10 to 10:00:14, with a gap
    // between them that the by-time row has to cross.
    kvgen.start(KVGEN_PATH, {"disk", "--out", image, "--payload", "h264", "--size", "320x240", "--rec",
                             "1,20190102100000,20190102100004", "--rec", "1,20190102100010,20190102100014"});
    QVERIFY(kvgen.waitForFinished(kWaitMs));
    QCOMPARE(kvgen.exitCode(), 0);
    QFile table(m_dir.filePath("volumes.txt"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    QVERIFY(QDir(m_dir.path()).mkpath("F"));
    // The table maps disk 0 to the image and drive letter F to a folder made just above, with 1G
    // reported as free whatever the machine really has.
    table.write(QString("disk 0 %1\nletter F %2/F free=1G\n").arg(image, m_dir.path()).toUtf8());
    // Closing flushes the buffered text, which the kvtool processes must find on disk.
    table.close();
    // The system environment is copied first because a bare one would take away what the child
    // needs to load its libraries.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("KORVANE_VOLUMES", table.fileName());
#endif
}

QProcess* TestDownloadTool::kvtool(const QStringList& args)
{
    auto* process = new QProcess(this);
    process->setProcessEnvironment(m_env);
#ifdef KVTOOL_PATH
    process->start(KVTOOL_PATH, QStringList{"download"} + args);
#endif
    return process;
}

void TestDownloadTool::downloadDecodes_data()
{
    QTest::addColumn<QStringList>("request");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QList<int>>("frames"); // decoded frames of each package

    // An event line holds a code, an index and a third value. Each record has 50 frames: both end
    // seconds count, so 10:00:00 to 10:00:04 is five seconds at 10 frames.
    QTest::newRow("by file") << QStringList{"--by-file", "all"}
                             << QStringList{"4\t-1\t2", "0\t-1\t2", "5\t0\t2",
                                            "4\t0\t2",  "5\t1\t2",  "2\t1\t0"}
                             << QList<int>{50, 50};
    // From 10:00:02 to 10:00:11: the first record's last three seconds, the second's first two.
    QTest::newRow("by time") << QStringList{"--by-time", "2019-01-02 10:00:02", "2019-01-02 10:00:11"}
                             << QStringList{"0\t-1\t2", "5\t0\t2", "5\t1\t2", "2\t1\t0"}
                             << QList<int>{30, 20};
}

void TestDownloadTool::downloadDecodes()
{
    QFETCH(QStringList, request);
    QFETCH(QStringList, events);
    QFETCH(QList<int>, frames);
    // The row's tag names the folder, so the packages of the two rows stay apart.
    const QString save = m_dir.filePath(QTest::currentDataTag());
    QProcess* process = kvtool(QStringList{"--disk", "\\\\.\\PHYSICALDRIVE0", "--channel", "0", "--from",
                                           "2019-01-02 00:00:00", "--to", "2019-01-02 23:59:59", "--save",
                                           save, "--package-code", "0"} +
                               request);
    QVERIFY(process->waitForFinished(kWaitMs));
    const QString output = QString::fromUtf8(process->readAllStandardOutput());
    QVERIFY2(process->exitCode() == 0, qPrintable(output + process->readAllStandardError()));

    QStringList printedEvents;
    QStringList packages;
    QString lastProgress;
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        // The offsets 6, 5 and 9 are the lengths of the prefixes with their tab. A package printed
        // more than once is kept at its first place, so packages[i] lines up with frames[i].
        if (line.startsWith("event\t"))
            printedEvents << line.mid(6);
        else if (line.startsWith("file\t") && !packages.contains(line.mid(5)))
            packages << line.mid(5);
        else if (line.startsWith("progress\t"))
            lastProgress = line.mid(9);
    }
    QCOMPARE(printedEvents, events);
    QCOMPARE(lastProgress, QString("100"));
    // Fails before the loop if the counts differ, which keeps frames[i] in range.
    QCOMPARE(packages.size(), frames.size());
    for (int i = 0; i < packages.size(); ++i) {
        // The channel given as 0 on the command line appears as 1 in the package name.
        QVERIFY2(packages[i].startsWith(save + "/20190102/Download/channel1_"), qPrintable(packages[i]));
        const testsupport::Decoded decoded = testsupport::decodePackage(packages[i]);
        QVERIFY2(decoded.opened, qPrintable(packages[i]));
        QCOMPARE(decoded.width, 320);
        QCOMPARE(decoded.height, 240);
        QCOMPARE(decoded.frames, frames[i]);
    }
}

// A save drive short of space refuses the start: the refusal is printed as the event it is.
void TestDownloadTool::refusedForSpace()
{
    QProcess* process =
        kvtool({"--disk", "\\\\.\\PHYSICALDRIVE0", "--channel", "0", "--from", "2019-01-02 00:00:00", "--to",
                "2019-01-02 23:59:59", "--by-file", "all", "--save", "F:\\Video"});
    QVERIFY(process->waitForFinished(kWaitMs));
    QCOMPARE(process->exitCode(), 1);
    const QStringList lines =
        QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The whole output is compared, so a file or progress line next to the refusal would fail too.
    QCOMPARE(lines, QStringList({"event\t6\t0\t2"}));
    // The refusal has to come before any folder is made: F was created empty and must still be so.
    QVERIFY(QDir(m_dir.filePath("F")).isEmpty());
}

// Tells two exit codes apart: 2 for a command line without its save folder, 1 for a well-formed
// request that names a channel the disk does not have.
void TestDownloadTool::badOptions()
{
    QProcess* missingSave =
        kvtool({"--disk", "\\\\.\\PHYSICALDRIVE0", "--channel", "0", "--from", "2019-01-02 00:00:00", "--to",
                "2019-01-02 23:59:59", "--by-file", "all"});
    QVERIFY(missingSave->waitForFinished(kWaitMs));
    QCOMPARE(missingSave->exitCode(), 2);
    QProcess* noChannel =
        kvtool({"--disk", "\\\\.\\PHYSICALDRIVE0", "--channel", "5", "--from", "2019-01-02 00:00:00", "--to",
                "2019-01-02 23:59:59", "--by-file", "all", "--save", m_dir.filePath("x")});
    QVERIFY(noChannel->waitForFinished(kWaitMs));
    QCOMPARE(noChannel->exitCode(), 1);
}

// Creates a QCoreApplication, so this program needs no display.
QTEST_GUILESS_MAIN(TestDownloadTool)
#include "tst_download_tool.moc"
