// The log search over kvgen disk images, reached through a volume table as the log page reaches them.
#include "DiskFixture.h"
#include "Log/LogSearch.h"
#include "LogFixture.h"
#include "dalvern/dalvern.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>

namespace {

SdkTime sdk(int y, int mo, int d, int h, int mi, int s)
{
    SdkTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

const SdkTime kDayStart = sdk(2022, 6, 16, 0, 0, 0);
const SdkTime kDayEnd = sdk(2022, 6, 16, 23, 59, 59);

struct Outcome
{
    bool finished = false;
    int nullSignals = 0;
    QList<QStringList> rows; // texts of the delivered rows
    int first = -1;
    int count = -1;
};

DeviceLogRecord record(const char* time, int major, int minor, const char* local, const char* remote)
{
    DeviceLogRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.time, time, std::min<std::size_t>(std::strlen(time), sizeof r.time));
    r.major = major;
    r.minor = minor;
    std::memcpy(r.localOperator, local, std::min<std::size_t>(std::strlen(local), sizeof r.localOperator));
    std::memcpy(r.remoteOperator, remote,
                std::min<std::size_t>(std::strlen(remote), sizeof r.remoteOperator));
    return r;
}

} // namespace

class TestLogSearch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_images;

    // Disk n of the volume table: "\\.\PHYSICALDRIVE<n>".
    QString addDisk(const QStringList& logOptions)
    {
        const QString image = m_dir.filePath(QStringLiteral("log%1.img").arg(m_images.size()));
        if (!logfixture::writeLogDisk(image, logOptions))
            return QString();
        m_images << image;
        if (!logfixture::useDisks(m_dir.filePath("volumes.txt"), m_images))
            return QString();
        return QStringLiteral("\\\\.\\PHYSICALDRIVE%1").arg(m_images.size() - 1);
    }

    static Outcome runSearch(CLogSearch& search)
    {
        Outcome out;
        QSignalSpy rows(&search, &CLogSearch::signalSetLogInfoToView);
        QSignalSpy none(&search, &CLogSearch::signalSetLogInfoNullToView);
        search.start(QThread::InheritPriority);
        // The spies record on the search thread: wait for the thread, then count.
        out.finished = search.wait(60000);
        out.nullSignals = none.count();
        if (rows.count() == 1) {
            auto items = rows.at(0).at(0).value<QList<QList<QStandardItem*>>>();
            out.rows = logfixture::texts(items);
            out.first = rows.at(0).at(1).toInt();
            out.count = rows.at(0).at(2).toInt();
            logfixture::release(items);
        } else if (rows.count() > 1) {
            out.count = -2;
        }
        return out;
    }

    static Outcome search(const QString& disk, int major = 0, int minor = 0, const SdkTime& from = kDayStart,
                          const SdkTime& to = kDayEnd)
    {
        CLogSearch search;
        search.setParam(major, minor, from, to);
        search.setDiskName(disk.toLocal8Bit().constData());
        return runSearch(search);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QList<QList<QStandardItem*>>>("QList<QList<QStandardItem*>>");
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase() { qunsetenv("KORVANE_VOLUMES"); }

    // One record of every field: the twelve columns in their order, the first row numbered 0001.
    void columnMapping()
    {
        const QString disk =
            addDisk({"--log", "20220616093005,1,1,%C4%8Capek,op%09x,192.168.0.1,7,255,2,3,4"});
        QVERIFY(!disk.isEmpty());
        const Outcome out = search(disk);
        QVERIFY(out.finished);
        QCOMPARE(out.nullSignals, 0);
        QCOMPARE(out.first, 0);
        QCOMPARE(out.count, 1);
        QCOMPARE(out.rows.size(), 1);
        QCOMPARE(out.rows[0], QStringList({"0001", "2022-06-16 09:30:05", "Alarm", "Alarm Input",
                                           QString::fromUtf8("Čapek"), "op\tx", "192.168.0.1", "7", "255",
                                           "2", "3", "4"}));
    }

    // The filters reach the library: range, major and minor, each alone and together; rows come
    // sorted by time and numbered without gaps.
    void filters_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("times");
        const QStringList all = {"08:00:00", "09:00:00", "10:00:00", "11:00:00", "12:00:00"};
        QTest::newRow("everything") << 0 << 0 << "00:00:00"
                                    << "23:59:59" << all;
        QTest::newRow("range ends included")
            << 0 << 0 << "09:00:00"
            << "11:00:00" << QStringList({"09:00:00", "10:00:00", "11:00:00"});
        QTest::newRow("major") << 3 << 0 << "00:00:00"
                               << "23:59:59" << QStringList({"09:00:00", "11:00:00"});
        QTest::newRow("major and minor") << 3 << 0x50 << "00:00:00"
                                         << "23:59:59" << QStringList({"11:00:00"});
        QTest::newRow("all three") << 3 << 0x70 << "10:00:00"
                                   << "23:59:59" << QStringList();
        QTest::newRow("empty range") << 0 << 0 << "12:00:01"
                                     << "23:59:59" << QStringList();
    }

    void filters()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, times);
        static QString disk; // one image for every row, written in disk order unlike time order
        if (disk.isEmpty())
            disk = addDisk({"--log", "20220616120000,4,0xA1", "--log", "20220616090000,3,0x70", "--log",
                            "20220616080000,1,0x3", "--log", "20220616110000,3,0x50", "--log",
                            "20220616100000,2,0x21"});
        QVERIFY(!disk.isEmpty());
        const QTime f = QTime::fromString(from, "hh:mm:ss");
        const QTime t = QTime::fromString(to, "hh:mm:ss");
        const Outcome out = search(disk, major, minor, sdk(2022, 6, 16, f.hour(), f.minute(), f.second()),
                                   sdk(2022, 6, 16, t.hour(), t.minute(), t.second()));
        QVERIFY(out.finished);
        if (times.isEmpty()) {
            QCOMPARE(out.nullSignals, 1);
            QCOMPARE(out.count, -1);
            return;
        }
        QCOMPARE(out.nullSignals, 0);
        QCOMPARE(out.count, times.size());
        for (int i = 0; i < times.size(); ++i) {
            QCOMPARE(out.rows[i][0], QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')));
            QCOMPARE(out.rows[i][1], "2022-06-16 " + times[i]);
        }
    }

    // Identical records are shown once even when a row equal in the sorted fields but different
    // in another one lies between them on the disk.
    void duplicatesRemoved()
    {
        const QString disk = addDisk(
            {"--log", "20220616093005,1,1,a,b,10.0.0.1,0,5", "--log", "20220616093005,1,1,a,b,10.0.0.1,0,6",
             "--log", "20220616093005,1,1,a,b,10.0.0.1,0,5", "--log", "20220616093005,1,1,a,b,10.0.0.1,0,6"});
        QVERIFY(!disk.isEmpty());
        const Outcome out = search(disk);
        QCOMPARE(out.count, 2);
        QCOMPARE(out.rows[0][0], QStringLiteral("0001"));
        QCOMPARE(out.rows[1][0], QStringLiteral("0002"));
        QCOMPARE(QSet<QString>({out.rows[0][8], out.rows[1][8]}), QSet<QString>({"5", "6"}));
    }

    // Operators fill their 16 bytes without a terminating zero: nothing of the next field shows.
    void fullWidthOperators()
    {
        const QString disk =
            addDisk({"--log", "20220616093005,3,0x50,ABCDEFGHIJKLMNOP,QRSTUVWXYZ012345,1.0.0.127"});
        QVERIFY(!disk.isEmpty());
        const Outcome out = search(disk);
        QCOMPARE(out.count, 1);
        QCOMPARE(out.rows[0][4], QStringLiteral("ABCDEFGHIJKLMNOP"));
        QCOMPARE(out.rows[0][5], QStringLiteral("QRSTUVWXYZ012345"));
        QCOMPARE(out.rows[0][6], QStringLiteral("1.0.0.127"));
    }

    // The time field, too, is read no further than its 16 bytes.
    void fullWidthTime()
    {
        DeviceLogRecord r = record("2022061609300599", 1, 1, "a", "b");
        const std::vector<LogRow> rows = CLogSearch::toLogRows({r});
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows[0].fields[0], QStringLiteral("2022-06-16 09:30:0599"));
        QCOMPARE(rows[0].fields[11], QString());
        QCOMPARE(rows[0].fields[12], QString());
    }

    void numbering_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "0001";
        QTest::newRow("999") << 999 << "0999";
        QTest::newRow("10000") << 10000 << "10000";
    }

    void numbering()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QList<QStandardItem*> items = CLogSearch::makeRowItems(LogRow(), number);
        QCOMPARE(items.size(), 12);
        QCOMPARE(items[0]->text(), text);
        for (QStandardItem* item : items) {
            QVERIFY(!item->isEditable());
            QCOMPARE(item->textAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
        }
        qDeleteAll(items);
    }

    // The limit flag tells whether exactly 2000 raw records were read (the library gives no more),
    // duplicates or not; a search the library refuses leaves it as it was.
    void limit_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("limit");
        QTest::newRow("1999") << QStringList({"--log-mix", "1999,20220616000000"}) << 1999 << false;
        QTest::newRow("2000") << QStringList({"--log-mix", "2000,20220616000000"}) << 2000 << true;
        QTest::newRow("2600 on the disk")
            << QStringList({"--log-mix", "2600,20220616000000"}) << 2000 << true;
        QTest::newRow("2000 with duplicates")
            << QStringList({"--logs", "1000,20220616000000,1,1", "--logs", "1000,20220616000000,1,1"}) << 1000
            << true;
    }

    void limit()
    {
        QFETCH(QStringList, options);
        QFETCH(int, rows);
        QFETCH(bool, limit);
        const QString disk = addDisk(options);
        QVERIFY(!disk.isEmpty());
        CLogSearch search;
        search.setParam(0, 0, kDayStart, kDayEnd);
        search.setDiskName(disk.toLocal8Bit().constData());
        const Outcome out = runSearch(search);
        QVERIFY(out.finished);
        QCOMPARE(out.count, rows);
        QCOMPARE(out.rows.constLast()[0], QStringLiteral("%1").arg(rows, 4, 10, QLatin1Char('0')));
        QCOMPARE(search.isLimitReached(), limit);

        search.setDiskName(m_dir.filePath("absent.img").toLocal8Bit().constData());
        const Outcome refused = runSearch(search);
        QCOMPARE(refused.nullSignals, 1);
        QCOMPARE(refused.count, -1);
        QCOMPARE(search.isLimitReached(), limit);
    }

    // Every major type, many minors, operators with non-ASCII and control characters: each record
    // becomes one row with its names.
    void mixedLog()
    {
        const QString disk = addDisk({"--log-mix", "48,20220616080000"});
        QVERIFY(!disk.isEmpty());
        const Outcome out = search(disk);
        QCOMPARE(out.count, 48);
        QSet<QString> majors;
        QSet<QString> minors;
        QSet<QString> operators;
        for (const QStringList& row : out.rows) {
            majors << row[2];
            minors << row[3];
            operators << row[4] << row[5];
        }
        QCOMPARE(majors, QSet<QString>({"Alarm", "Exception", "Operation", "Information"}));
        QVERIFY(minors.contains(QString())); // a minor without a name
        QVERIFY(minors.contains("Fan Abnormal"));
        QVERIFY(operators.contains(QString::fromUtf8("操作员")));
        QVERIFY(operators.contains(QStringLiteral("tab\tand\x01"
                                                  "ctl")));
        QVERIFY(operators.contains(QStringLiteral("ABCDEFGHIJKLMNOP")));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<bool>("withParam");
        QTest::newRow("disk that does not open") << "\\\\.\\PHYSICALDRIVE77" << true;
        QTest::newRow("no recorder disk") << "/dev/null" << true;
        QTest::newRow("no parameters") << "\\\\.\\PHYSICALDRIVE0" << false;
        QTest::newRow("no disk name") << "" << true;
    }

    // Each ends with the no-result signal alone, and leaves no library handle open.
    void failures()
    {
        QFETCH(QString, disk);
        QFETCH(bool, withParam);
        if (m_images.isEmpty())
            QVERIFY(!addDisk({"--log", "20220616093005,1,1"}).isEmpty());
        CLogSearch search;
        if (withParam)
            search.setParam(0, 0, kDayStart, kDayEnd);
        if (!disk.isEmpty())
            search.setDiskName(disk.toLocal8Bit().constData());
        const Outcome out = runSearch(search);
        QVERIFY(out.finished);
        QCOMPARE(out.nullSignals, 1);
        QCOMPARE(out.count, -1);
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    // A stop asked for before the thread's first step holds: nothing is read, the library's
    // search is still closed, and the next start searches afresh.
    void stopBeforeFirstStep()
    {
        const QString disk = addDisk({"--log-mix", "300,20220616000000"});
        QVERIFY(!disk.isEmpty());
        CLogSearch search;
        search.setParam(0, 0, kDayStart, kDayEnd);
        search.setDiskName(disk.toLocal8Bit().constData());
        // started() comes on the new thread before run(): the stop lands in between.
        connect(
            &search, &QThread::started, &search, [&search] { search.stop(); }, Qt::DirectConnection);
        const Outcome stopped = runSearch(search);
        QVERIFY(stopped.finished);
        QCOMPARE(stopped.nullSignals, 1);
        QCOMPARE(stopped.count, -1);
        QCOMPARE(DALV_Debug_OpenHandles(), 0);

        search.disconnect(&search);
        const Outcome again = runSearch(search);
        QCOMPARE(again.count, 300);
    }

    // A long log whose records match nothing but the last: the search reads on through the
    // library's shares to the record at the end, and a stop asked for while it reads ends it
    // there instead of after the whole log.
    void longLogStopsAtOnce()
    {
        std::vector<std::vector<std::uint8_t>> logs(8 * 4096, fixture::logRecord("20200101000000", 1, 1));
        logs.push_back(fixture::logRecord("20220616093005", 2, 7));
        const QString path = m_dir.filePath("long.img");
        QVERIFY(fixture::writeDisk(path, {}, {dalvern::FolderKind::Root}, {}, logs).empty());
        dalvern::Superblock super;
        QVERIFY(fixture::patchSuperblock(path, [](dalvern::Superblock&) {}, &super));
        CLogSearch search;
        search.setParam(0, 0, kDayStart, kDayEnd);
        search.setDiskName(path.toLocal8Bit().constData());
        const Outcome whole = runSearch(search);
        QCOMPARE(whole.count, 1);
        QCOMPARE(whole.rows[0][1], QStringLiteral("2022-06-16 09:30:05"));

        // The same disk with every read of its log area slowed to the longest wait: reading the
        // whole log takes eight waits, a stop during the first one ends the search after it.
        dalvern::FaultEntry slow;
        slow.offset = super.logOffset;
        slow.bytes = std::uint64_t(logs.size()) * dalvern::kLogRecordBytes;
        slow.kind = dalvern::FaultKind::Slow;
        slow.delayMs = dalvern::kMaxFaultDelayMs;
        QVERIFY(fixture::writeDisk(path, {}, {dalvern::FolderKind::Root}, {slow}, logs).empty());
        qputenv(dalvern::kFaultsVariable, "1");
        std::atomic<bool> running{false};
        connect(
            &search, &QThread::started, &search, [&running] { running = true; }, Qt::DirectConnection);
        QSignalSpy rows(&search, &CLogSearch::signalSetLogInfoToView);
        QSignalSpy none(&search, &CLogSearch::signalSetLogInfoNullToView);
        search.start(QThread::InheritPriority);
        QTRY_VERIFY(running);
        QTest::qWait(100); // the search thread is now inside the first slow read
        search.stop();
        const bool finished = search.wait(60000);
        qunsetenv(dalvern::kFaultsVariable);
        QVERIFY(finished);
        QCOMPARE(rows.count(), 0); // the record at the log's end was never reached
        QCOMPARE(none.count(), 1);
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLogSearch)
#include "tst_logsearch.moc"
