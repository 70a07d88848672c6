// Hostile recorder disks: the fault table is a test device. Outside the tests it is ignored; when a
// test asks for it, a slow stretch waits a bounded time, and a stop cuts the wait short.
#include "DiskFixture.h"
#include "dalvern/dalvern.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using dalvern::FaultKind;
using dalvern::FolderKind;

namespace {

const QDateTime kStart(QDate(2024, 3, 1), QTime(10, 0, 0));

struct Counter
{
    std::atomic<int> headers{0};
    std::atomic<qint64> bytes{0};
    static void callback(int, int type, unsigned char*, int length, void* user)
    {
        auto* self = static_cast<Counter*>(user);
        if (type == DALV_STREAM_HEADER)
            ++self->headers;
        else
            self->bytes += length;
    }
};

DALV_TIME dalvTime(const QDateTime& t)
{
    return DALV_TIME{t.date().year(), t.date().month(),  t.date().day(),
                     t.time().hour(), t.time().minute(), t.time().second()};
}

// The name the library gives the disk's only recording.
std::string findOnlyFile(const QString& disk)
{
    const DALV_TIME from = dalvTime(kStart.addDays(-1));
    const DALV_TIME to = dalvTime(kStart.addDays(1));
    const int find = DALV_FindFile(disk.toLocal8Bit().constData(), -1, 0, &from, &to);
    DALV_FILE_RECORD record;
    std::string name;
    if (find >= 0 && DALV_FindNextFileEx(find, &record))
        name = record.fileName;
    if (find >= 0)
        DALV_FindClose(find);
    return name;
}

} // namespace

class HostileDiskTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_disks = 0;

    // A disk of one ten-second recording whose data after the stream header lies in one fault.
    QString diskWithFault(FaultKind kind, std::uint32_t delayMs, std::uint32_t listingDelayMs = 0)
    {
        const QString path = m_dir.filePath(QStringLiteral("disk%1.img").arg(++m_disks));
        const std::vector<fixture::Recording> recordings{
            {FolderKind::Root, "r1.kvr", kStart, 10, 1, 1, true}};
        // Where the data lies is known only once written; write once to learn it, then with the fault.
        const auto placed = fixture::writeDisk(path, recordings);
        if (placed.empty())
            return QString();
        dalvern::FaultEntry fault;
        fault.offset = placed[0].dataOffset + 40 + 1024;
        fault.bytes = placed[0].dataBytes - 40 - 1024;
        fault.kind = kind;
        fault.delayMs = delayMs;
        if (fixture::writeDisk(path, recordings, {}, {fault}, {}, listingDelayMs).empty())
            return QString();
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void cleanup() { qunsetenv(dalvern::kFaultsVariable); }

    void faultTableOnlyWhenAsked_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("endPos");
        QTest::newRow("endless slow stretch, not asked")
            << int(FaultKind::Slow) << false << int(DALV_POS_DONE);
        QTest::newRow("unreadable stretch, not asked")
            << int(FaultKind::Unreadable) << false << int(DALV_POS_DONE);
        QTest::newRow("unreadable stretch, asked")
            << int(FaultKind::Unreadable) << true << int(DALV_POS_FAILED);
    }

    void faultTableOnlyWhenAsked()
    {
        QFETCH(int, kind);
        QFETCH(bool, asked);
        QFETCH(int, endPos);
        const QString disk = diskWithFault(FaultKind(kind), 0xFFFFFFFFu);
        QVERIFY(!disk.isEmpty());
        if (asked)
            qputenv(dalvern::kFaultsVariable, "1");
        const std::string name = findOnlyFile(disk);
        QVERIFY(!name.empty());
        Counter counter;
        const int handle = DALV_GetStreamByFile(name.c_str(), 8, 0, &Counter::callback, &counter);
        QVERIFY(handle >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(DALV_GetPos(handle), endPos, 30000);
        QCOMPARE(DALV_Stop(handle), 1);
        QCOMPARE(counter.headers.load(), 1);
        if (endPos == DALV_POS_DONE)
            QVERIFY(counter.bytes > 1024);
    }

    void slowStretchIsBoundedAndStopCutsItShort()
    {
        qputenv(dalvern::kFaultsVariable, "1");
        // A listing that would wait 49 days per read still comes, within the bound per read.
        const QString slowListing = diskWithFault(FaultKind::Slow, 0xFFFFFFFFu, 0xFFFFFFFFu);
        QVERIFY(!slowListing.isEmpty());
        // (Unbounded, the find would not return within the test's time limit.)
        const std::string name = findOnlyFile(slowListing);
        QVERIFY(!name.empty());

        // A stream waiting in a slow stretch stops at once, not after the wait.
        Counter counter;
        const int handle = DALV_GetStreamByFile(name.c_str(), 8, 0, &Counter::callback, &counter);
        QVERIFY(handle >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(counter.bytes >= 1024, 30000);
        QTest::qWait(200); // the delivery thread is now inside the stretch's wait
        const int cutBefore = DALV_Debug_CutWaits();
        QCOMPARE(DALV_Stop(handle), 1);
        // Counted, not timed: the stop cut the stretch's wait short instead of waiting it out.
        QVERIFY(DALV_Debug_CutWaits() > cutBefore);
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    void logAreaBoundedAndReadInShares_data()
    {
        QTest::addColumn<bool>("patchCount");
        QTest::addColumn<bool>("patchOffset");
        QTest::addColumn<int>("found");
        QTest::newRow("count as written") << false << false << 1;
        QTest::newRow("count far beyond the disk") << true << false << 1;
        QTest::newRow("area past the disk's end") << false << true << 0;
    }

    // A log area whose superblock announces more than the disk holds ends at the disk's end, as
    // a plain end, and a long stretch of records matching nothing comes back in shares, so that
    // a caller can stop between calls.
    void logAreaBoundedAndReadInShares()
    {
        QFETCH(bool, patchCount);
        QFETCH(bool, patchOffset);
        QFETCH(int, found);
        std::vector<std::vector<std::uint8_t>> logs(3 * 4096, fixture::logRecord("20200101000000", 1, 1));
        logs.push_back(fixture::logRecord("20240301100005", 2, 7));
        const QString path = m_dir.filePath(QStringLiteral("log%1.img").arg(++m_disks));
        QVERIFY(fixture::writeDisk(path, {}, {FolderKind::Root}, {}, logs).empty());
        QVERIFY(fixture::patchSuperblock(path, [&](dalvern::Superblock& super) {
            if (patchCount)
                super.logCount = 0xFFFFFFFFu;
            if (patchOffset)
                super.logOffset = std::uint64_t(1) << 62;
        }));

        const DALV_TIME from = dalvTime(kStart.addSecs(-3600));
        const DALV_TIME to = dalvTime(kStart.addSecs(3600));
        const int handle = DALV_FindLog(path.toLocal8Bit().constData(), 3, 0, 0, &from, &to);
        QVERIFY(handle >= 0);
        DALV_LOG_RECORD record;
        int records = 0;
        int pending = 0;
        int result = 0;
        int error = DALV_OK;
        // The first call looks at one share of the log only.
        QCOMPARE(DALV_FindNextLog(handle, &record), 0);
        QCOMPARE(DALV_GetLastError(), found ? int(DALV_ERR_PENDING) : int(DALV_OK));
        for (int calls = 0; calls < 100; ++calls) {
            result = DALV_FindNextLog(handle, &record);
            error = DALV_GetLastError();
            if (result)
                ++records;
            else if (error == DALV_ERR_PENDING)
                ++pending;
            else
                break;
        }
        DALV_FindLogClose(handle);
        QCOMPARE(records, found);
        QCOMPARE(result, 0);
        QCOMPARE(error, int(DALV_OK)); // a plain end, not a read failure past the disk
        if (found)
            QVERIFY(pending > 0);
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }
};

QObject* newHostileDiskTest()
{
    return new HostileDiskTest;
}

#include "tst_hostile_disk.moc"
