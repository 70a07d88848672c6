// The stream source over a recorder disk (the disk library) and a backup tree (the backup
// reader): opens by file and by time, positions, progress, reopening and stops.
#include "DiskFixture.h"
#include "StreamSource.h"
#include "TestSupport.h"
#include "dalvern/dalvern.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

using dalvern::FolderKind;
using R = fixture::Recording;

namespace {

const QDateTime kT0(QDate(2024, 3, 5), QTime(10, 0, 0));
const char kNvr[] = "\\\\.\\PHYSICALDRIVE1_NVR_DIR_\\Package000\\";
const char kBackupFile[] = "F:\\RecordFile\\20240305\\cam_1_1\\20240305100000_20240305100009_1.mp4";

struct Receiver
{
    CStreamSource source;
    std::mutex mutex;
    std::atomic<int> headers{0};
    std::atomic<int> blocks{0};
    std::atomic<std::size_t> bytes{0};
    std::atomic<int> sleepMs{0};
    std::atomic<bool> stopInCallback{false};
    std::atomic<bool> opened{false}; // the opener has returned with the handle
    std::atomic<int> lateHandle{-1}; // callbacks of this handle count as late
    std::atomic<int> lateCalls{0};
    std::atomic<int> headerHandles[2] = {{-1}, {-1}};

    Receiver() { source.SetCallback(&Receiver::callback, this); }

    static void callback(int handle, int type, unsigned char*, int length, void* user)
    {
        auto* r = static_cast<Receiver*>(user);
        if (handle == r->lateHandle)
            ++r->lateCalls;
        if (type == 1) {
            const int n = r->headers++;
            if (n < 2)
                r->headerHandles[n] = handle;
            return;
        }
        ++r->blocks;
        r->bytes += std::size_t(length);
        if (r->stopInCallback.exchange(false)) {
            // The first block can come before the opener has the stream's handle: stop only once
            // it has, as an owner would.
            for (int waited = 0; !r->opened && waited < 30000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            r->source.Stop();
        }
        if (r->sleepMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(r->sleepMs.load()));
    }
};

std::shared_ptr<ZEM_KVN::CSingleFile> file(const std::string& name, const std::string& diskPath, const QDateTime& start,
                                           int seconds)
{
    return std::make_shared<ZEM_KVN::CSingleFile>(name, diskPath, 0, start.toSecsSinceEpoch(),
                                                  start.addSecs(seconds - 1).toSecsSinceEpoch(), 1, std::string(), 0);
}

} // namespace

// Generous: a loaded machine (or a sanitizer build) streams a file many times slower.
constexpr int kWaitMs = 30000;

class TestStreamSource : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::uint64_t m_recordingBytes = 0;

    static std::string fileName(bool backup, const char* recorderName = "a.kvr")
    {
        return backup ? std::string(kBackupFile) : std::string(kNvr) + recorderName;
    }

private slots:
    void initTestCase()
    {
        // openFailures reads the engine's diagnostics, which are off unless asked for.
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.diagnostics.debug=true"));
        QVERIFY(m_dir.isValid());
        const std::vector<R> recordings = {
            R{FolderKind::NvrPackage, "a.kvr", kT0, 10, 0, 1, true},
            R{FolderKind::NvrPackage, "b.kvr", kT0.addSecs(10), 10, 0, 1, true},
            R{FolderKind::NvrPackage, "bad.kvr", kT0.addSecs(60), 10, 1, 1, true},
        };
        const QString image = m_dir.filePath("disk.img");
        const auto entries = fixture::writeDisk(image, recordings);
        QCOMPARE(entries.size(), recordings.size());
        m_recordingBytes = entries[0].dataBytes;
        dalvern::FaultEntry bad;
        bad.offset = entries[2].dataOffset + entries[2].dataBytes / 2;
        bad.bytes = 512;
        QVERIFY(!fixture::writeDisk(image, recordings, {}, {bad}).empty());
        QVERIFY(support::kvgen({"backup", "--out", m_dir.filePath("tree"), "--rec",
                                 "cam,1,1,20240305100000,20240305100009"}));
        QVERIFY(support::useVolumeTable(m_dir.filePath("volumes.txt"),
                                        {"disk 1 " + image, "letter F " + m_dir.filePath("tree")}));
    }

    void cleanupTestCase() { qunsetenv("KORVANE_VOLUMES"); }

    void kinds_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::newRow("recorder disk") << false;
        QTest::newRow("backup tree") << true;
    }

    void byFile_data() { kinds_data(); }

    void byFile()
    {
        QFETCH(bool, backup);
        Receiver r;
        r.source.SetBackupMode(backup);
        QCOMPARE(r.source.GetPos(), 0);
        QVERIFY(r.source.GetStreamByFile(fileName(backup).c_str()));
        QTRY_COMPARE_WITH_TIMEOUT(r.source.GetPos(), 100, kWaitMs);
        QCOMPARE(r.headers.load(), 1);
        QVERIFY(r.bytes > 0);
        if (!backup)
            QCOMPARE(std::uint64_t(r.bytes), m_recordingBytes - 40);
        QVERIFY(r.source.SetPosByTime(2024, 3, 5, 10, 0, 4));
        r.source.Stop();
        QCOMPARE(r.source.GetPos(), 0);
        QVERIFY(!r.source.SetPosByTime(2024, 3, 5, 10, 0, 4));
    }

    void byTime_data() { kinds_data(); }

    void byTime()
    {
        QFETCH(bool, backup);
        Receiver r;
        r.source.SetBackupMode(backup);
        // A recorder disk's stream covers the channel's recordings in the range, across files.
        const auto single = backup ? file(kBackupFile, std::string(), kT0.addSecs(2), 5)
                                   : file(fileName(false), kNvr, kT0.addSecs(2), 15);
        QVERIFY(r.source.GetStreamByTime(single, 0));
        QTRY_COMPARE_WITH_TIMEOUT(r.source.GetPos(), 100, kWaitMs);
        QCOMPARE(r.headers.load(), 1);
        QVERIFY(r.bytes > 0);
        if (!backup)
            QVERIFY(std::uint64_t(r.bytes) > m_recordingBytes - 40);
        r.source.Stop();
    }

    // The failed open logs the library's error code and leaves no stream open.
    void openFailures()
    {
        Receiver r;
        QTest::ignoreMessage(QtDebugMsg, QString("--vorm-- DALV_GetStreamByFile Failed error = %1")
                                             .arg(DALV_ERR_NOT_FOUND).toLatin1().constData());
        QVERIFY(!r.source.GetStreamByFile((std::string(kNvr) + "absent.kvr").c_str()));
        QCOMPARE(r.source.GetPos(), 0);
        // A channel with no recording in the range.
        QVERIFY(!r.source.GetStreamByTime(file(fileName(false), kNvr, kT0, 5), 7));
        QCOMPARE(r.source.GetPos(), 0);
        QCOMPARE(r.headers.load(), 0);
    }

    void readFailure()
    {
        Receiver r;
        QVERIFY(r.source.GetStreamByFile(fileName(false, "bad.kvr").c_str()));
        QTRY_COMPARE_WITH_TIMEOUT(r.source.GetPos(), 200, kWaitMs);
        r.source.Stop();
        QCOMPARE(r.source.GetPos(), 0);
    }

    // Opening the next stream stops the one still open: none of its callbacks come later.
    void reopenStopsOld_data() { kinds_data(); }

    void reopenStopsOld()
    {
        QFETCH(bool, backup);
        Receiver r;
        r.source.SetBackupMode(backup);
        r.sleepMs = 20;
        QVERIFY(r.source.GetStreamByFile(fileName(backup).c_str()));
        QTRY_VERIFY_WITH_TIMEOUT(r.blocks > 0, kWaitMs);
        QVERIFY(r.source.GetStreamByFile(fileName(backup).c_str()));
        r.lateHandle = r.headerHandles[0].load();
        QTRY_COMPARE_WITH_TIMEOUT(r.headers.load(), 2, kWaitMs);
        if (!backup)
            QCOMPARE(DALV_Debug_OpenHandles(), 1);
        QTest::qWait(100);
        // A reader may give the new stream the old number; only a different one tells them apart.
        if (r.headerHandles[1] != r.headerHandles[0])
            QCOMPARE(r.lateCalls.load(), 0);
        r.source.Stop();
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    void stopFromOwnCallback_data() { kinds_data(); }

    void stopFromOwnCallback()
    {
        QFETCH(bool, backup);
        Receiver r;
        r.source.SetBackupMode(backup);
        r.stopInCallback = true;
        QVERIFY(r.source.GetStreamByFile(fileName(backup).c_str()));
        r.opened = true;
        QTRY_COMPARE_WITH_TIMEOUT(r.blocks.load(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(r.source.GetPos(), 0, kWaitMs);
        QTest::qWait(100);
        QCOMPARE(r.blocks.load(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(DALV_Debug_OpenHandles(), 0, kWaitMs);
    }
};

QTEST_GUILESS_MAIN(TestStreamSource)
#include "tst_streamsource.moc"
