// The engine's core: records and FindFileAndPos, the thread base, the settings store, the
// free-space, folder and time helpers, the package writer and local text decoding.
#include "BaseThread.h"
#include "EngineHelpers.h"
#include "EngineRecords.h"
#include "FileSizeLimit.h"
#include "LocalText.h"
#include "Settings.h"
#include "Storage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <ctime>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using ZEM_KVN::CSingleFile;

namespace {

// Expected times go through the machine's own time zone, as the code under test does, so a row
// holds wherever the tests run. In a zone one hour ahead of UTC, 10:00 on 2 January 2019 becomes
// the epoch second of 09:00 UTC.
qint64 localTime(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
}

// A thread whose steps, init and exit are counted, with knobs for each step's answer.
class CountingThread : public ZEM_KVN::CBaseThread
{
public:
    // The thread must be stopped here and not left to the base destructor: by the time that one
    // runs, the counters and the overrides below are already destroyed, and a step still running
    // would use them.
    ~CountingThread() override { Stop(); }

    // The worker thread writes these counters while the test thread polls them, hence the atomics.
    // They add up over the runs of one object until a test resets them.
    std::atomic<int> inits{0};
    std::atomic<int> loops{0};
    std::atomic<int> exits{0};
    std::atomic<bool> initResult{true};
    // Compared with the running total in loops, not with the steps of the current run. With 1, the
    // first run ends after step 1, and a second run's step 2 also fails the test 2 < 1, so every
    // run makes exactly one step.
    std::atomic<int> stepsBeforeEnd{-1}; // -1: run until stopped
    std::atomic<bool> stopFlagSeenSet{false};
    std::atomic<int> initDelayMs{0};
    std::atomic<int> pauseMs{0}; // each step's pause, cut short by a stop

protected:
    // The delay comes before the count: a Start that returned without waiting for this step would
    // leave inits at 0 for the caller to see.
    bool OnThreadInit() override
    {
        if (initDelayMs > 0)
            QRT_Sleep(initDelayMs);
        ++inits;
        return initResult;
    }
    void OnThreadExit() override { ++exits; }
    bool OnThreadLoop() override
    {
        // Samples the stop flag just on a step that finds loops at 0, so it must come before the
        // increment below. A test that wants a later run checked has to reset loops before that
        // run starts.
        if (loops == 0 && IsStopRequested())
            stopFlagSeenSet = true;
        const int step = ++loops;
        // PauseOrStop comes back early when a stop is requested, which a plain sleep does not
        // promise. The 2 ms sleep otherwise keeps the loop from spinning at full speed.
        if (pauseMs > 0)
            PauseOrStop(pauseMs);
        else
            QRT_Sleep(2);
        // True asks for another step, false lets the thread end by itself. With stepsBeforeEnd at
        // 3, steps 1 and 2 answer true and step 3 answers false.
        return stepsBeforeEnd < 0 || step < stepsBeforeEnd;
    }
};

// Lets the first test that touches the settings start from an empty list.
void clearSettings()
{
    // The manager is one object for the whole process, so items set by an earlier test would
    // otherwise show up in the next.
    CSettingsManager::instance()->SetItems({});
}

// Builds an item on the heap and hands over the bare pointer; the tests pass it on to SetItems and
// don't delete it themselves. The key must be Latin-1 text.
CSettings* newItem(const char* key, const QString& value)
{
    auto* item = new CSettings;
    item->SetKey(QString::fromLatin1(key));
    item->SetValue(value);
    return item;
}

// A failing QVERIFY in here returns from this helper alone: the failure is recorded, but the
// calling test goes on. The QFile destructor closes the file, so the bytes are readable as soon as
// the helper returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The marker text keeps a file that can't be opened apart from one that exists but is empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The handler has to exist although it does nothing: by default SIGUSR1 would end the process, and
// an ignored signal would not interrupt a blocked write.
void onSignal(int) {}

} // namespace

// Qt Test runs the private slots in the order of their declaration on one object, and a slot named
// with _data supplies the rows for the slot of the same name. The tests share the temporary
// folder, the volume table and the settings manager, so a test that depends on the settings first
// clears or replaces the list.
class TestEngineCore : public QObject
{
    Q_OBJECT

private:
    // Deleted with all its contents when the test object goes away, so no test has to remove the
    // files it leaves behind.
    QTemporaryDir m_dir;

    QString path(const QString& relative) const { return m_dir.filePath(relative); }

private slots:
    // Runs once before the first test. It gives the drive letters a meaning on this machine: paths
    // on E: and D: lead into two folders made here, so tests can use Windows-style paths and then
    // check the result through native ones.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir("E"));
        QVERIFY(QDir(m_dir.path()).mkdir("D"));
        // E and D get a folder and a fixed amount of free space, which makes the free-space
        // answers independent of the real disk. F names a folder that is deliberately not created,
        // and Q, used by later tests, is not listed at all.
        writeFile(path("volumes.txt"), "letter E E free=1.5G\nletter D D free=3G\nletter F F\n");
        qputenv("KORVANE_VOLUMES", path("volumes.txt").toLocal8Bit());
    }

    void cleanupTestCase()
    {
        clearSettings();
        qunsetenv("KORVANE_VOLUMES");
    }

    // ---- records ------------------------------------------------------------------------------

    void channelIsAValue()
    {
        ZEM_KVN::CChannel channel;
        QCOMPARE(channel.m_number, -1);
        QVERIFY(channel.m_name.isEmpty());
        QVERIFY(!channel.m_bBackup);
        // Even a fresh channel with number -1 and no name does not count as null.
        QVERIFY(!channel.IsNull());
        channel.SetNumber(3);
        channel.SetName("NULLNULL");
        channel.SetFlag(true);
        ZEM_KVN::CChannel copy = channel;
        // The copy is renamed so that the last check can tell a value copy from shared data: the
        // original must still carry its own name.
        copy.SetName("other");
        QCOMPARE(copy.m_number, 3);
        QVERIFY(copy.m_bBackup);
        QCOMPARE(channel.m_name, QString("NULLNULL"));
    }

    void copyWithRange_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("expectedStart");
        QTest::addColumn<qint64>("expectedEnd");
        // The source runs from 100 to 200. An end of -1 means keep the source's end, so 150 and -1
        // give 150 to 200. The start has no such meaning: -1 is stored as it is, as the next row
        // shows.
        QTest::newRow("keep end") << qint64(150) << qint64(-1) << qint64(150) << qint64(200);
        QTest::newRow("start -1 is kept") << qint64(-1) << qint64(180) << qint64(-1) << qint64(180);
        QTest::newRow("both") << qint64(120) << qint64(130) << qint64(120) << qint64(130);
    }

    void copyWithRange()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        // The size lies above the largest signed 32-bit value, 2147483647, so a copy that passed
        // it through an int would come out negative or changed.
        const CSingleFile source("ch01_0001.mp4", "E:\\_NVR_DIR_\\Package000\\", 4000000000u, 100, 200, 7,
                                 "dev_1", 1);
        // The caller owns the returned copy, so it is held by a unique_ptr that also frees it when
        // a check below returns early.
        std::unique_ptr<CSingleFile> copy(source.CopyWithRange(start, end));
        QVERIFY(copy);
        QTEST(qint64(copy->m_startTime), "expectedStart");
        QTEST(qint64(copy->m_endTime), "expectedEnd");
        QCOMPARE(copy->m_fileName, source.m_fileName);
        QCOMPARE(copy->m_diskPath, source.m_diskPath);
        QCOMPARE(copy->m_size, 4000000000u);
        QCOMPARE(copy->m_recordType, 7);
        QCOMPARE(copy->m_channelName, std::string("dev_1"));
        QCOMPARE(copy->m_channelNumber, 1);
        QCOMPARE(source.m_startTime, std::int64_t(100));
    }

    void findFileAndPos_data()
    {
        QTest::addColumn<QString>("layout"); // "two" files 10:00-10:10 and 10:20-10:30; "null first"; "empty"
        QTest::addColumn<qint64>("t");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("pos");
        const qint64 base = localTime(2019, 1, 2, 10, 0, 0);
        const qint64 m = 60;
        QTest::newRow("inside the first") << "two" << base + 5 * m << true << 0 << base + 5 * m;
        // A file covers its start second but not its end second. 10:10 is the end of the first
        // file, so the search moves on to the second and the position jumps to that file's start,
        // 10:20. A time in the gap is treated the same way.
        QTest::newRow("first's end second") << "two" << base + 10 * m << true << 1 << base + 20 * m;
        QTest::newRow("in the gap") << "two" << base + 15 * m << true << 1 << base + 20 * m;
        QTest::newRow("second's start") << "two" << base + 20 * m << true << 1 << base + 20 * m;
        // With no later file to move on to, the end second of the last file is not found, just
        // like any time after it.
        QTest::newRow("last end second") << "two" << base + 30 * m << false << -1 << qint64(-1);
        QTest::newRow("after the end") << "two" << base + 90 * m << false << -1 << qint64(-1);
        // A time before all recordings is moved forward to the start of the first file, so it
        // counts as found.
        QTest::newRow("before the first") << "two" << base - 60 * m << true << 0 << base;
        // A null entry is passed over but keeps its place: in the list null, first, second the
        // first file has index 1, so the index can be used on the caller's list directly.
        QTest::newRow("null first counts") << "null first" << base + 5 * m << true << 1 << base + 5 * m;
        QTest::newRow("empty list") << "empty" << base << false << -1 << qint64(-1);
    }

    void findFileAndPos()
    {
        QFETCH(QString, layout);
        QFETCH(qint64, t);
        const std::int64_t base = localTime(2019, 1, 2, 10, 0, 0);
        CSingleFile first("a", "", 1, base, base + 600, 0, "", 0);
        CSingleFile second("b", "", 1, base + 1200, base + 1800, 0, "", 0);
        std::vector<CSingleFile*> files;
        if (layout == "two")
            files = {&first, &second};
        else if (layout == "null first")
            files = {nullptr, &first, &second};
        FilePos out;
        // Neither 99 is a value that a row expects, so the rows that find nothing also prove that
        // the function itself writes -1 into both fields.
        out.index = 99;
        out.pos = 99;
        QTEST(FindFileAndPos(out, files, t), "found");
        QTEST(int(out.index), "index");
        QTEST(qint64(out.pos), "pos");
    }

    // The same file is put into the list twice on purpose: a condition that deleted its files
    // would free it twice. The file is then read and deleted by the test, which remains its owner.
    void searchConditionDoesNotOwnItsFiles()
    {
        auto* file = new CSingleFile("x", "E:\\", 10, 1, 2, 0, "", 0);
        auto* condition = new SearchCondition;
        QCOMPARE(condition->m_channel.m_number, -1);
        QVERIFY(condition->m_firstDay.isNull());
        condition->m_files.push_back(file);
        condition->m_files.push_back(file);
        delete condition;
        // Still alive (the sanitizer build would catch a use after free).
        QCOMPARE(file->m_fileName, std::string("x"));
        delete file;
    }

    void diskFileRecord_data()
    {
        QTest::addColumn<bool>("dvrDisk");
        QTest::addColumn<int>("channel");
        // The record stores channel 1 in both rows. On a disk root, where numbers start at 1, it
        // becomes 0; in a package folder, where they start at 0, it stays 1.
        QTest::newRow("disk root counts from 1") << true << 0;
        QTest::newRow("Package000 counts from 0") << false << 1;
    }

    void diskFileRecord()
    {
        QFETCH(bool, dvrDisk);
        DiskFileRecord record;
        memset(&record, 0, sizeof record);
        // A name that fills its whole field, without a terminator, must not run into the times.
        memset(record.fileName, 'n', sizeof record.fileName);
        memcpy(record.startTime, "20190102030405", 14);
        memcpy(record.endTime, "20190715235959", 14);
        // Close to the top of the unsigned 32-bit range, so a detour through a signed type would
        // show.
        record.fileSize = 0xfffffff0u;
        record.channel = 1;
        record.recordType = 4;
        std::unique_ptr<CSingleFile> file(SingleFileFromDiskRecord(record, "\\\\.\\PHYSICALDRIVE1", dvrDisk));
        QVERIFY(file);
        QCOMPARE(file->m_fileName, std::string(100, 'n'));
        QCOMPARE(file->m_diskPath, std::string("\\\\.\\PHYSICALDRIVE1"));
        QCOMPARE(qint64(file->m_startTime), localTime(2019, 1, 2, 3, 4, 5));
        // The two times lie in winter and summer, so where the zone has summer time the conversion
        // has to apply a different offset to each.
        QCOMPARE(qint64(file->m_endTime), localTime(2019, 7, 15, 23, 59, 59));
        QCOMPARE(file->m_size, 0xfffffff0u);
        QCOMPARE(file->m_recordType, 4);
        QVERIFY(file->m_channelName.empty());
        QTEST(file->m_channelNumber, "channel");
    }

    // ---- thread base --------------------------------------------------------------------------

    void threadStartsAndStops()
    {
        // Threads of the process that have nothing to do with this test may be counted too, so the
        // checks compare with this starting value and not with fixed numbers.
        const int before = QRT_Thread_Count();
        CountingThread thread;
        // Stopping a thread that was never started is allowed and answers 0, the same as a stop
        // that really ended one.
        QCOMPARE(thread.Stop(), 0);
        thread.initDelayMs = 100;
        QVERIFY(thread.Start());
        // Start waited for the init step, which ran on the new thread.
        QCOMPARE(thread.inits.load(), 1);
        QVERIFY(thread.GetThreadId() != 0);
        QVERIFY(thread.GetThreadId() != QRT_Thread_GetSelfId());
        QVERIFY(thread.IsThreadRunning());
        // A second Start during a run is refused and must not create another thread, which the
        // count on the next line confirms.
        QVERIFY(!thread.Start());
        QCOMPARE(QRT_Thread_Count(), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(thread.loops >= 3, 10000);
        QCOMPARE(thread.Stop(), 0);
        QVERIFY(!thread.IsThreadRunning());
        QCOMPARE(thread.exits.load(), 1);
        // With steps of about 2 ms, a thread that survived Stop would make several more during the
        // 20 ms wait and change the count.
        const int loops = thread.loops;
        QRT_Sleep(20);
        QCOMPARE(thread.loops.load(), loops);
        QCOMPARE(thread.Stop(), 0);
        QCOMPARE(QRT_Thread_Count(), before);

        // A new run starts with the stop flag clear.
        thread.loops = 0;
        thread.initDelayMs = 0;
        QVERIFY(thread.Start());
        QTRY_VERIFY_WITH_TIMEOUT(thread.loops >= 1, 10000);
        // This has meaning just because loops was set back to 0 before the second Start: the first
        // step of the new run then looked at the flag, and a stop request left from the first run
        // would have been recorded.
        QVERIFY(!thread.stopFlagSeenSet);
        QCOMPARE(thread.Stop(), 0);
        QCOMPARE(thread.exits.load(), 2);
    }

    // A stop ends a step's pause at once (a seek stops the player it restarts): with an hour's pause
    // the stop would otherwise not come back while the test runs.
    void stopCutsThePauseShort()
    {
        CountingThread thread;
        thread.pauseMs = 3600 * 1000;
        QVERIFY(thread.Start());
        // The step counts itself before it begins to pause, so a count of 1 means the thread is in
        // its pause or just about to enter it. It must still be 1 after Stop, since a stop may not
        // lead to another step.
        QTRY_VERIFY_WITH_TIMEOUT(thread.loops >= 1, 10000);
        QCOMPARE(thread.Stop(), 0);
        QCOMPARE(thread.loops.load(), 1);
        QCOMPARE(thread.exits.load(), 1);
    }

    // A thread that has ended by itself stays in the count until it is joined. That is done by the
    // next Start, by Stop or by the destructor, and the test goes through all three, the last by
    // leaving the inner block.
    void threadEndingByItselfIsJoined()
    {
        const int before = QRT_Thread_Count();
        {
            CountingThread thread;
            thread.stepsBeforeEnd = 1;
            for (int run = 1; run <= 20; ++run) {
                QVERIFY(thread.Start());
                QTRY_VERIFY_WITH_TIMEOUT(!thread.IsThreadRunning(), 10000);
                // Checked without waiting: IsThreadRunning may turn false only after the exit step
                // has run, so the count must already include this run.
                QCOMPARE(thread.exits.load(), run);
                QCOMPARE(thread.loops.load(), run);
                // Only this run's thread is left to reap, however many runs came before.
                QCOMPARE(QRT_Thread_Count(), before + 1);
            }
            QCOMPARE(thread.Stop(), 0);
            QCOMPARE(QRT_Thread_Count(), before);
            QCOMPARE(thread.Stop(), 0);
            // Ended by itself and never stopped: the destructor reaps it.
            QVERIFY(thread.Start());
            QTRY_VERIFY_WITH_TIMEOUT(!thread.IsThreadRunning(), 10000);
        }
        QCOMPARE(QRT_Thread_Count(), before);
    }

    // When the init step fails, the exit step still runs once and no loop step does. Start has
    // joined the thread before it answers false, so the count is back at its old value without a
    // Stop, and the same object can be started again.
    void threadInitFailure()
    {
        const int before = QRT_Thread_Count();
        CountingThread thread;
        thread.initResult = false;
        QVERIFY(!thread.Start());
        QCOMPARE(thread.inits.load(), 1);
        QCOMPARE(thread.exits.load(), 1);
        QCOMPARE(thread.loops.load(), 0);
        QVERIFY(!thread.IsThreadRunning());
        QCOMPARE(QRT_Thread_Count(), before);
        QCOMPARE(thread.Stop(), 0);
        thread.initResult = true;
        QVERIFY(thread.Start());
        QTRY_VERIFY_WITH_TIMEOUT(thread.loops >= 1, 10000);
        QCOMPARE(thread.Stop(), 0);
        QCOMPARE(QRT_Thread_Count(), before);
    }

    // ---- settings -----------------------------------------------------------------------------

    void keyNamesAndPackageSizes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("bytes");
        // The factor must be 64 bits wide: 2048 * 1024 * 1024 is 2147483648, one more than a
        // 32-bit int can hold, and the last two sizes are larger still.
        const qint64 MiB = 1024 * 1024;
        const char* codes[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
        const qint64 sizes[] = {32 * MiB,   128 * MiB,  256 * MiB,  512 * MiB,
                                1024 * MiB, 2048 * MiB, 3072 * MiB, 4096 * MiB};
        for (int i = 0; i < 8; ++i)
            QTest::newRow(codes[i]) << QString(codes[i]) << sizes[i];
        // Any other code falls back to 1024 MiB. Codes are matched as exact text and not read as
        // numbers, so neither \" 1\" nor \"07\" counts as 1 or 7.
        for (const char* other : {"8", "", "12", "-1", " 1", "07"})
            QTest::newRow(qPrintable(QString("'%1'").arg(other))) << QString(other) << 1024 * MiB;
    }

    void keyNamesAndPackageSizes()
    {
        QFETCH(QString, code);
        QTEST(qint64(CSettingsManager::PackageSizeBytes(code)), "bytes");
        QCOMPARE(CSettingsManager::KeyName(0), QString("CaptureSaveType"));
        QCOMPARE(CSettingsManager::KeyName(5), QString("DownloadSavePath"));
        // The key indexes run from 0 to 5. Outside them the name is empty and the setting is a
        // null pointer, so callers have to check before they use it.
        QVERIFY(CSettingsManager::KeyName(6).isEmpty());
        QVERIFY(CSettingsManager::KeyName(-1).isEmpty());
        QVERIFY(!CSettingsManager::instance()->GetSetting(6));
        QVERIFY(!CSettingsManager::instance()->GetSetting(-1));
    }

    void settingsLoad_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("values"); // six entries; "<null>" for a missing key
        QTest::addColumn<bool>("whole");         // what Load answers: false for a damaged file
        const QString null = "<null>";
        // The six values follow the order of the key indexes: capture type, capture path, clip
        // size, clip path, download size, download path. The order of the elements in the XML
        // plays no part, so the third row's clip size lands at 2 and its clip path at 3 in either
        // order.
        QTest::newRow("two keys") << QByteArray(
                                         "<?xml version=\"1.0\"?><Settings>"
                                         "<CaptureSavePath><Value>E:/Capture</Value></CaptureSavePath>"
                                         "<DownloadSavePath><Value>/home/u/Down</Value></DownloadSavePath>"
                                         "</Settings>")
                                  << QStringList{null, "E:/Capture", null, null, null, "/home/u/Down"} << true;
        // A key without a Value child keeps an empty value, and the next key keeps its own.
        QTest::newRow("key without value") << QByteArray("<Settings><ClipSavePath/>"
                                                         "<ClipPackageSize><Value>3</Value></ClipPackageSize>"
                                                         "<ClipSavePath2><Value>x</Value></ClipSavePath2>"
                                                         "</Settings>")
                                           << QStringList{null, null, "3", "", null, null} << true;
        // CaptureSaveType appears twice, with 1 and then with 0, and the first one wins. The Note
        // child and the unknown element leave no trace in the list.
        QTest::newRow("other children are passed over")
            << QByteArray(
                   "<Settings><CaptureSaveType><Note>n</Note><Value>1</Value></CaptureSaveType>"
                   "<Unknown><Value>9</Value></Unknown><CaptureSaveType><Value>0</Value></CaptureSaveType>"
                   "</Settings>")
            << QStringList{"1", null, null, null, null, null} << true;
        // A damaged file is reported; the item the damage cuts is dropped, the ones before it stay.
        QTest::newRow("malformed keeps what was read")
            << QByteArray("<Settings><ClipSavePath><Value>C:/c</Value></ClipSavePath><ClipPackageSize><Va")
            << QStringList{null, null, null, "C:/c", null, null} << false;
    }

    void settingsLoad()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, values);
        QFETCH(bool, whole);
        clearSettings();
        writeFile(path("load.xml"), xml);
        QCOMPARE(CSettingsManager::instance()->Load(path("load.xml")), whole);
        // The list starts with one stray entry, so the size check shows that CopyTo replaces the
        // contents: appending would give seven entries.
        QVector<CSettings*> items{nullptr};
        CSettingsManager::instance()->CopyTo(items);
        QCOMPARE(items.size(), 6);
        // A missing key is a null item and a key without text is an item with an empty value. The
        // marker keeps the two apart in the comparison.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(items[i] ? items[i]->GetValue() : QString("<null>"), values[i]);
    }

    // Without a file the list still has its six places, all null, so code that goes through it by
    // index needs no special case.
    void settingsMissingFile()
    {
        clearSettings();
        QVERIFY(!CSettingsManager::instance()->Load(path("none/Settings.xml")));
        QVector<CSettings*> items;
        CSettingsManager::instance()->CopyTo(items);
        QCOMPARE(items, QVector<CSettings*>(6, nullptr));
    }

    void settingsSaveIsByteExactAndRoundTrips()
    {
        clearSettings();
        CSettingsManager* manager = CSettingsManager::instance();
        // The text holds a backslash and a letter outside ASCII, which must be written unchanged,
        // and the three characters &, < and >, which must be escaped in the file and come back on
        // loading.
        const QString special = QString::fromUtf8("E:\\Größe & <Clips>");
        manager->SetItems({newItem("CaptureSaveType", "0"), newItem("CaptureSavePath", "E:/Capture"),
                           newItem("ClipPackageSize", "7"), newItem("ClipSavePath", special),
                           newItem("DownloadPackageSize", ""), newItem("DownloadSavePath", "/home/u/Down")});
        // The settings page saves through the same path texts as everything else.
        QVERIFY(manager->Save("E:\\Settings.xml"));
        // Compared byte for byte, so the layout is fixed: four spaces per level, UTF-8, an empty
        // value written as an open and a close tag, and no line end after the last tag.
        const QByteArray expected = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                      "<Settings>\n"
                                                      "    <CaptureSaveType>\n"
                                                      "        <Value>0</Value>\n"
                                                      "    </CaptureSaveType>\n"
                                                      "    <CaptureSavePath>\n"
                                                      "        <Value>E:/Capture</Value>\n"
                                                      "    </CaptureSavePath>\n"
                                                      "    <ClipPackageSize>\n"
                                                      "        <Value>7</Value>\n"
                                                      "    </ClipPackageSize>\n"
                                                      "    <ClipSavePath>\n"
                                                      "        <Value>E:\\Größe &amp; &lt;Clips&gt;</Value>\n"
                                                      "    </ClipSavePath>\n"
                                                      "    <DownloadPackageSize>\n"
                                                      "        <Value></Value>\n"
                                                      "    </DownloadPackageSize>\n"
                                                      "    <DownloadSavePath>\n"
                                                      "        <Value>/home/u/Down</Value>\n"
                                                      "    </DownloadSavePath>\n"
                                                      "</Settings>")
                                        .toUtf8();
        QCOMPARE(readFile(path("E/Settings.xml")), expected);

        clearSettings();
        QVERIFY(manager->Load(path("E/Settings.xml")));
        QCOMPARE(manager->GetSetting(3)->GetValue(), special);
        QCOMPARE(manager->GetSetting(4)->GetValue(), QString());
        QCOMPARE(manager->GetSetting(2)->GetValue(), QString("7"));
    }

    // Follows the steps of a settings page: load, copy the items out, change one, set the list and
    // save. An element that is not one of the six keys has no place in the copied list and is
    // therefore gone from the saved file.
    void settingsPageSaveDropsUnknownElements()
    {
        clearSettings();
        CSettingsManager* manager = CSettingsManager::instance();
        writeFile(path("extra.xml"), "<Settings><Language><Value>en</Value></Language>"
                                     "<ClipSavePath><Value>D:/Clips</Value></ClipSavePath></Settings>");
        QVERIFY(manager->Load(path("extra.xml")));
        QVector<CSettings*> items;
        manager->CopyTo(items);
        CSettings* kept = items[3];
        QVERIFY(kept);
        items[0] = newItem("CaptureSaveType", "1");
        manager->SetItems(items); // the null entries are skipped
        QVERIFY(manager->Save(path("saved.xml")));
        const QByteArray saved = readFile(path("saved.xml"));
        QVERIFY(!saved.contains("Language"));
        QVERIFY(saved.contains("<Value>D:/Clips</Value>"));
        // The new item sits at index 0 and the loaded one at 3, and the file keeps that order.
        QVERIFY(saved.indexOf("CaptureSaveType") < saved.indexOf("ClipSavePath"));
        // An item handed out earlier stays valid after it left the list.
        manager->SetItems({});
        QCOMPARE(kept->GetValue(), QString("D:/Clips"));
        QVERIFY(!manager->Save(path("no/such/folder/Settings.xml")));
    }

    // Every value written is a single letter repeated, such as 28 times b for i = 27. A value made
    // of two different letters could only be a mix of two writes, so the reader needs no knowledge
    // of what was written last.
    void settingsReadWhileWritten()
    {
        clearSettings();
        CSettingsManager* manager = CSettingsManager::instance();
        manager->SetItems({newItem("ClipSavePath", "A")});
        CSettings* item = manager->GetSetting(3);
        std::atomic<bool> done{false};
        std::atomic<int> torn{0};
        std::thread reader([&] {
            while (!done) {
                const QString value = manager->GetSetting(3)->GetValue();
                // Builds a string of the same length from the first letter and compares. The empty
                // case is handled apart because value[0] does not exist there.
                if (value != QString(value.size(), value.isEmpty() ? QChar() : value[0]))
                    ++torn;
            }
        });
        for (int i = 0; i < 2000; ++i)
            item->SetValue(QString(1 + i % 50, QChar('a' + i % 26)));
        done = true;
        reader.join();
        QCOMPARE(torn.load(), 0);
    }

    // ---- helpers ------------------------------------------------------------------------------

    void isDiskSpaceLow_data()
    {
        QTest::addColumn<float>("gigabytes");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("folder"); // the path, or the setting's value
        QTest::addColumn<bool>("low");
        // An index of -1 judges the folder given here; any other index takes the folder from that
        // setting, and then the folder column is the value stored in it.
        QTest::newRow("2 GB on 1.5 GiB") << 2.0f << -1 << "E:/Clips" << true;
        QTest::newRow("2 GB on 3 GiB") << 2.0f << -1 << "D:/Clips" << false;
        QTest::newRow("1.5 GB on 1.5 GiB") << 1.5f << -1 << "E:\\Clips" << false;
        // Asking for nothing is not low even on a drive that isn't known, while the next row shows
        // that any real demand there is.
        QTest::newRow("0 GB on an unknown drive") << 0.0f << -1 << "Q:/x" << false;
        QTest::newRow("unknown drive") << 0.5f << -1 << "Q:/x" << true;
        QTest::newRow("drive whose folder is missing") << 0.5f << -1 << "F:/x" << true;
        QTest::newRow("setting on 1.5 GiB") << 2.0f << 3 << "E:/Clips" << true;
        QTest::newRow("setting on 3 GiB") << 0.5f << 1 << "D:\\Capture" << false;
        QTest::newRow("setting missing") << 0.5f << 5 << "" << true;
        // Unlike the unknown drive, an index without a setting answers low even when 0 GB is asked
        // for.
        QTest::newRow("index out of range") << 0.0f << 6 << "" << true;
        // Native folders are judged on their nearest existing folder, not on "/t/".
        QTest::newRow("native folder not made yet") << 0.0001f << -1 << "<tmp>/not/made/yet" << false;
        // Clips does not exist, so the nearest existing folder is the one that belongs to drive E.
        // It counts with the 1.5G from the volume table and not with the free space of the real
        // disk, hence low for 2 GB.
        QTest::newRow("native folder under a drive's folder") << 2.0f << -1 << "<tmp>/E/Clips" << true;
        QTest::newRow("relative folder") << 0.0001f << -1 << "not-made-yet" << false;
    }

    void isDiskSpaceLow()
    {
        QFETCH(float, gigabytes);
        QFETCH(int, index);
        QFETCH(QString, folder);
        folder.replace("<tmp>", m_dir.path());
        clearSettings();
        // Only the two rows that expect a stored folder put one in. For 5 and 6 the list stays
        // empty, which is the case those rows are about.
        if (index == 1 || index == 3)
            CSettingsManager::instance()->SetItems(
                {newItem(CSettingsManager::KeyName(index).toLatin1(), folder)});
        QTEST(IsDiskSpaceLow(gigabytes, index, index == -1 ? folder : QString()), "low");
    }

    // All that follows the last separator is taken as a file name and not created; the parts
    // before it become folders. With a trailing separator there is no file name, so every part is
    // made.
    void makeDirs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("made"); // relative to the temporary folder
        QTest::addColumn<QString>("notMade");
        QTest::newRow("drive letter") << "E:\\a\\b\\c.mp4" << QStringList{"E/a", "E/a/b"} << "E/a/b/c.mp4";
        QTest::newRow("mixed separators") << "E:/x\\y/z.mp4" << QStringList{"E/x", "E/x/y"} << "E/x/y/z.mp4";
        QTest::newRow("existing folders")
            << "E:\\a\\b\\d\\e.mp4" << QStringList{"E/a/b/d"} << "E/a/b/d/e.mp4";
        QTest::newRow("native") << "<tmp>/n/m/f.bmp" << QStringList{"n", "n/m"} << "n/m/f.bmp";
        QTest::newRow("trailing separator") << "<tmp>/t/u/" << QStringList{"t/u"} << "t/u/x";
    }

    void makeDirs()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, made);
        QFETCH(QString, notMade);
        file.replace("<tmp>", m_dir.path());
        MakeDirs(file.toLocal8Bit().constData());
        for (const QString& folder : made)
            QVERIFY2(QFileInfo(path(folder)).isDir(), qPrintable(folder));
        QVERIFY(!QFileInfo::exists(path(notMade)));
        // Nothing is compared after these two calls: a null path and a drive that is not listed
        // just have to return without a crash.
        MakeDirs(nullptr);
        MakeDirs("Q:\\nowhere\\x.mp4");
    }

    void parseDateDigits_data()
    {
        QTest::addColumn<QByteArray>("digits");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("winter") << QByteArray("20190102030405") << localTime(2019, 1, 2, 3, 4, 5);
        QTest::newRow("summer") << QByteArray("20190715120000") << localTime(2019, 7, 15, 12, 0, 0);
        // After an autumn change the same clock hour has come twice in the night, so an offset
        // remembered from before the change would put this time an hour off.
        QTest::newRow("the hour after the autumn change")
            << QByteArray("20191027030000") << localTime(2019, 10, 27, 3, 0, 0);
        QTest::newRow("later characters ignored")
            << QByteArray("20190102030405.mp4") << localTime(2019, 1, 2, 3, 4, 5);
        // The two letters read as month 0, which is the month before January: 2019, month 0, day 2
        // becomes 2 December 2018. Bad input therefore shifts the date and is not reported.
        QTest::newRow("non-digit month reads 0")
            << QByteArray("2019xx02030405") << localTime(2018, 12, 2, 3, 4, 5);
        // The missing time digits count as 0, so a date alone means midnight. The parser has to
        // stop at the terminator and not read beyond it.
        QTest::newRow("short text") << QByteArray("20190102") << localTime(2019, 1, 2, 0, 0, 0);
    }

    void parseDateDigits()
    {
        QFETCH(QByteArray, digits);
        QTEST(qint64(ParseDateDigits(digits.constData())), "expected");
        // Local time, not UTC: in this zone they differ by one or two hours.
        QVERIFY(qint64(ParseDateDigits("20190715120000")) !=
                QDateTime(QDate(2019, 7, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    }

    // Conversions are remembered per hour; every second of the hours around both clock changes
    // must still read as the C library's own conversion reads it.
    void parseDateDigitsAroundClockChanges()
    {
        for (const char* day : {"20190331", "20191027"}) {
            for (int hour = 0; hour < 5; ++hour) {
                // A step of 7 gives 515 times per hour. As 7 and 60 have no common factor, every
                // second of the minute comes up, without trying all 3600.
                for (int second = 0; second < 3600; second += 7) {
                    char digits[15];
                    std::snprintf(digits, sizeof digits, "%s%02d%02d%02d", day, hour, second / 60, second % 60);
                    std::tm tm{};
                    tm.tm_year = QByteArray(day, 4).toInt() - 1900;
                    tm.tm_mon = QByteArray(day + 4, 2).toInt() - 1;
                    tm.tm_mday = QByteArray(day + 6, 2).toInt();
                    tm.tm_hour = hour;
                    tm.tm_min = second / 60;
                    tm.tm_sec = second % 60;
                    // Leaves it to mktime to decide whether summer time applies. In the hour that
                    // is skipped or repeated there is no single right answer, so the library's
                    // choice is taken as the expected one.
                    tm.tm_isdst = -1;
                    const qint64 expected = qint64(std::mktime(&tm));
                    if (qint64(ParseDateDigits(digits)) != expected)
                        QFAIL(qPrintable(QStringLiteral("%1: %2, not %3").arg(digits).arg(ParseDateDigits(digits)).arg(expected)));
                }
            }
        }
    }

    // ---- package writer -----------------------------------------------------------------------

    void storageOpenWriteClose()
    {
        CStorage storage;
        // On a closed storage Close answers -1 and Write answers 0 without throwing, and the same
        // answers are expected again once the second file is closed.
        QCOMPARE(storage.Close(), -1);
        QCOMPARE(storage.Write("x", 1), 0u);
        QVERIFY(storage.Open("E:\\first.mp4"));
        QCOMPARE(storage.Write("header", 6), 6u);
        // Opening while a file is open first finishes the old one: its header must be on disk, and
        // later writes go to the new file alone.
        QVERIFY(storage.Open(path("E/second.mp4").toStdString()));
        QCOMPARE(storage.GetPath(), path("E/second.mp4").toStdString());
        QCOMPARE(readFile(path("E/first.mp4")), QByteArray("header"));
        QCOMPARE(storage.Write("abc", 3), 3u);
        QCOMPARE(storage.Write("", 0), 0u);
        QCOMPARE(storage.Close(), 0);
        QCOMPARE(storage.Write("zzz", 3), 0u);
        QCOMPARE(readFile(path("E/second.mp4")), QByteArray("abc"));
        QCOMPARE(storage.Close(), -1);
        QVERIFY(!storage.Open("Q:\\nowhere.mp4"));
        QVERIFY(!storage.IsOpen());
    }

    // On Linux this device can be opened like a file, but each write to it fails for lack of
    // space, which produces a write error without filling a disk.
    void storageOnFullDevice()
    {
        CStorage storage;
        QVERIFY(storage.Open("/dev/full"));
        bool thrown = false;
        try {
            storage.Write("data", 4);
        } catch (const ZEM_KVN::CStorageException& e) {
            thrown = true;
            QCOMPARE(QByteArray(e.what()), QByteArray("Write file exception."));
        }
        QVERIFY(thrown);
        // Still open, so that the owner can close it.
        QCOMPARE(storage.Close(), 0);
    }

    // A file that can take only part of a buffer: the rest must not be dropped silently.
    void storageStopsAtFileSizeLimit()
    {
        CStorage storage;
        QVERIFY(storage.Open(path("E/limited.mp4").toStdString()));
        QVERIFY(storage.Write("12345678", 8) == 8u);
        // Going over the size limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write call fails with an error instead, and the storage can turn that
        // into its exception.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit limit = old;
        // Only the soft limit is lowered. Raising it again up to the unchanged hard limit needs no
        // privileges, so the old value can be put back below.
        limit.rlim_cur = 1000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        // The file already holds 8 bytes, so 992 of these 4000 fit under the limit of 1000. The
        // system call reports a short write, and trying the remaining 3008 fails, which must end
        // in an exception and not in a small return value.
        const QByteArray block(4000, 'b');
        bool thrown = false;
        try {
            storage.Write(block.constData(), unsigned(block.size()));
        } catch (const ZEM_KVN::CStorageException&) {
            thrown = true;
        }
        // Restored before the first check, because a failing QVERIFY leaves the function at once
        // and later tests would inherit the limit and the ignored signal.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_DFL);
        QVERIFY(thrown);
        QCOMPARE(storage.Close(), 0);
        QCOMPARE(readFile(path("E/limited.mp4")).size(), 1000);
    }

    // Writes cut short by signals are completed: every byte arrives, in order.
    void storageCompletesShortWrites()
    {
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
        struct sigaction action
        {
        };
        action.sa_handler = &onSignal; // no SA_RESTART: a blocked write returns what it wrote
        struct sigaction old
        {
        };
        sigaction(SIGUSR1, &action, &old);

        // 256 KiB is 64 times the requested pipe size, so the writer has to block again and again,
        // and those blocked writes are what the signals cut short.
        const int total = 256 * 1024;
        QByteArray sent(total, '\0');
        // The product alone repeats every 256 bytes, so each block of 4096 would look the same.
        // Adding the block number shifts it: block 0 starts with 0 and block 1 with 1, which makes
        // a lost, doubled or swapped block visible.
        for (int i = 0; i < total; ++i)
            sent[i] = char(i * 7 + i / 4096);
        QByteArray received;
        std::thread reader([&] {
            char buffer[1024];
            while (received.size() < total) {
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                received.append(buffer, int(n));
                // The short pause every 8 KiB lets the pipe fill up, so that the writer is blocked
                // when a signal comes.
                if (received.size() % 8192 == 0)
                    QRT_Sleep(1);
            }
        });
        std::atomic<bool> writing{true};
        // The signal is sent to this one thread, which does the writing. Sent to the process as a
        // whole, it could be taken by the reader or the interrupter.
        const pthread_t writer = pthread_self();
        std::thread interrupter([&] {
            while (writing) {
                pthread_kill(writer, SIGUSR1);
                QRT_Sleep(1);
            }
        });
        CStorage storage;
        // Opening the path under /proc gives the storage a descriptor of its own for the write
        // end, so the pipe now has two writers, and both must be closed before the reader can see
        // its end.
        QVERIFY(storage.Open("/proc/self/fd/" + std::to_string(fds[1])));
        // Stays 0 if the write throws. The exception is caught so that the lines below still join
        // both threads: destroying a std::thread that is still joinable would end the process.
        unsigned result = 0;
        try {
            result = storage.Write(sent.constData(), unsigned(total));
        } catch (const ZEM_KVN::CStorageException&) {
        }
        // The order matters. The interrupter is joined first, so no signal arrives after the old
        // handler is back. Then both write ends are closed, and only then is the reader joined: if
        // bytes were lost it would wait for them until the pipe ends.
        writing = false;
        interrupter.join();
        storage.Close();
        ::close(fds[1]);
        reader.join();
        ::close(fds[0]);
        sigaction(SIGUSR1, &old, nullptr);
        QCOMPARE(result, unsigned(total));
        QCOMPARE(received.size(), total);
        QVERIFY(received == sent);
    }

    // With a write buffer the file grows by whole buffers, a write at least a buffer long goes
    // straight through, and Flush and Close write the rest: the file holds the bytes as written.
    // Written in the background, the file gets there a little later.
    void storageGathersWrites_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("by the caller") << false;
        QTest::newRow("in the background") << true;
    }

    void storageGathersWrites()
    {
        QFETCH(bool, background);
        const QString file = path("E/gathered.mp4");
        QByteArray sent;
        {
            CStorage storage;
            // An age limit of one hour can't be reached during the test, so here the size of the
            // buffer alone decides when bytes go to the file.
            storage.SetWriteBuffer(16, std::chrono::hours(1), background);
            QVERIFY(storage.Open(file.toStdString()));
            // (bytes written, file size after it)
            const QList<QPair<int, int>> steps{{5, 0}, {8, 0}, {6, 16}, {40, 59}, {2, 59}};
            // The buffer takes 16 bytes. 5 and 8 wait, making 13. 6 more make 19: 16 go out and 3
            // stay. The block of 40 is longer than the buffer, so the 3 go first and the 40 follow
            // directly, giving 16 + 3 + 40 = 59. The last 2 wait again.
            for (int i = 0; i < steps.size(); ++i) {
                const QByteArray block(steps[i].first, char('a' + i));
                QCOMPARE(storage.Write(block.constData(), unsigned(block.size())), unsigned(block.size()));
                sent += block;
                if (background)
                    QTRY_COMPARE(QFileInfo(file).size(), qint64(steps[i].second));
                else
                    QCOMPARE(QFileInfo(file).size(), qint64(steps[i].second));
            }
            // The file is read right afterwards without waiting in both modes, so Flush may return
            // only when the background writer has finished too. The same holds for Close below.
            storage.Flush();
            QCOMPARE(readFile(file), sent);
            QCOMPARE(storage.Write("z", 1), 1u);
            sent += 'z';
            QCOMPARE(storage.Close(), 0);
            QCOMPARE(readFile(file), sent);
        }
        // Bytes that waited too long go with the next write.
        CStorage storage;
        // One byte waits longer than the 50 ms allowed, and the write after it takes both to the
        // file although 2 bytes are far from filling the buffer. The storage stays open during the
        // check, so Close can't be what wrote them.
        storage.SetWriteBuffer(16, std::chrono::milliseconds(50), background);
        QVERIFY(storage.Open(file.toStdString()));
        QCOMPARE(storage.Write("x", 1), 1u);
        QTest::qSleep(100);
        QCOMPARE(storage.Write("y", 1), 1u);
        QTRY_COMPARE(readFile(file), QByteArray("xy"));
    }

    // A gathered write that fails is reported once: by the Write that fills the buffer, or by
    // Close; written in the background, by the Write that hands over the next buffer, or by Close.
    void storageGatheredWriteFails_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<QList<int>>("writes");
        QTest::addColumn<int>("throwingWrite"); // -1: none
        QTest::addColumn<int>("closeResult");
        // A 16-byte buffer; files cannot grow beyond 24 bytes.
        QTest::newRow("at a full buffer") << false << QList<int>{10, 10, 10, 10} << 3 << 0;
        // 10 and 10 make 20: 16 are written and 4 wait. 6 more make 10, which never fill the
        // buffer, so Close has to write them, and only 8 fit below 24. In the row above, the
        // fourth write fills a second buffer and throws itself, so Close has nothing left to
        // report.
        QTest::newRow("at close") << false << QList<int>{10, 10, 6} << -1 << CStorage::kCloseWriteFailed;
        // The fourth write hands over bytes 17 to 32, which fail in the background after it has
        // returned. 8 bytes are left over; the fifth write makes them 18, and in handing over the
        // next buffer it meets the failure. With four writes, as in the next row, it remains for
        // Close.
        QTest::newRow("background, at the next buffer") << true << QList<int>{10, 10, 10, 10, 10} << 4 << 0;
        QTest::newRow("background, at close") << true << QList<int>{10, 10, 10, 10} << -1
                                              << CStorage::kCloseWriteFailed;
        QTest::newRow("background, at the last bytes") << true << QList<int>{10, 10, 6} << -1
                                                       << CStorage::kCloseWriteFailed;
    }

    void storageGatheredWriteFails()
    {
        QFETCH(bool, background);
        QFETCH(QList<int>, writes);
        QFETCH(int, throwingWrite);
        QFETCH(int, closeResult);
        const QString file = path("E/cut.mp4");
        CStorage storage;
        storage.SetWriteBuffer(16, std::chrono::hours(1), background);
        QVERIFY(storage.Open(file.toStdString()));
        int thrown = -1;
        int closed = 0;
        {
            // Close is called inside this block because the last bytes are written there and must
            // still meet the limit. The results are kept in variables and compared outside it.
            testsupport::FileSizeLimit cap{24};
            // Ends at the first write that throws, so thrown holds its index and Close follows
            // directly, as an owner would do after a failure.
            for (int i = 0; i < writes.size() && thrown == -1; ++i) {
                const QByteArray block(writes[i], 'w');
                try {
                    storage.Write(block.constData(), unsigned(block.size()));
                } catch (const ZEM_KVN::CStorageException&) {
                    thrown = i;
                }
            }
            closed = storage.Close();
        }
        QCOMPARE(thrown, throwingWrite);
        QCOMPARE(closed, closeResult);
        // A Close that reports a failed write must still close the file.
        QVERIFY(!storage.IsOpen());
        // The part that fitted stays in the file: the first buffer of 16 bytes and 8 more from the
        // write that was cut.
        QCOMPARE(QFileInfo(file).size(), qint64(24));
    }

    // ---- local text ---------------------------------------------------------------------------

    void localText()
    {
        // The text goes through the local encoding and back, so the locale the tests run in must
        // be able to hold both the German and the Chinese letters.
        const QByteArray utf8 = QString::fromUtf8("E:\\Größe\\片段.mp4").toLocal8Bit();
        QCOMPARE(localToUnicode(utf8.constData(), false), QString::fromUtf8("E:\\Größe\\片段.mp4"));
        // For this text the second argument makes no difference to the result.
        QCOMPARE(localToUnicode(utf8.constData(), true), localToUnicode(utf8.constData(), false));
        QVERIFY(localToUnicode(nullptr, false).isEmpty());
        QVERIFY(localToUnicode("", false).isEmpty());
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output has to be
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestEngineCore)
#include "tst_engine_core.moc"
