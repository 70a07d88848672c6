// The record search over recorder disks (written by the test) and backup trees (kvgen), all
// reached through a volume table as the search panel reaches them.
#include "DiskFixture.h"
#include "SearchThread.h"
#include "TestSupport.h"
#include "dalvern/dalvern.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using dalvern::FolderKind;
using R = fixture::Recording;

namespace {

// Runs SearchThread over disk images and backup trees and checks what it finds, how it picks a
// disk's kind, and how it behaves when stopped, started twice or destroyed. initTestCase writes
// the fixtures and one volume table for the whole run; search() then does a complete search and
// turns the results into text lines, while the stop, restart and destructor tests drive the thread
// themselves. DALV_Debug_OpenHandles is the shared gauge: it must be 0 between tests, and 1 tells
// a test that a listing is under way. Fixture times are counted from kDay, a local midnight.
const QDateTime kDay(QDate(2024, 3, 5), QTime(0, 0, 0));

// One line per result: "disk|device|number|name|backup|file names..."
QStringList describe(const QVector<SearchCondition*>& results)
{
    // File names are cut to the part after the last backslash, so the expected lines need no
    // paths; the two field tests check the full ones.
    QStringList lines;
    for (const SearchCondition* c : results) {
        QStringList files;
        for (const ZEM_KVN::CSingleFile* f : c->m_files)
            files << QString::fromLocal8Bit(f->m_fileName.c_str()).section('\\', -1);
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(c->m_diskText, c->m_deviceText)
                     .arg(c->m_channel.m_number)
                     .arg(c->m_channel.m_name)
                     .arg(c->m_channel.m_bBackup ? 1 : 0)
                     .arg(files.join(','));
    }
    return lines;
}

// GetResults hands over raw pointers, and from then on the caller owns both the conditions and
// their files. The files go first, while the condition that lists them still exists.
void release(QVector<SearchCondition*>& results)
{
    for (SearchCondition* c : results) {
        qDeleteAll(c->m_files);
        delete c;
    }
    results.clear();
}

} // namespace

// m_dir holds the images and trees that the table points to, so it has to live as long as the test
// object.
class TestSearchThread : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs one search to its end and returns its results, described.
    QStringList search(const QStringList& disks, int mode, const QDateTime& from, const QDateTime& to,
                       QVector<SearchCondition*>* keep = nullptr)
    {
        SearchThread thread;
        // The spy is connected before the start, so even a very short run cannot signal unseen.
        QSignalSpy done(&thread, &SearchThread::signalSendWriteOver);
        thread.SetDiskMode(mode);
        thread.StartSearch(disks, {time_t(from.toSecsSinceEpoch()), time_t(to.toSecsSinceEpoch())});
        // The spy records on the search thread: a run that ends before a spy wait would begin
        // is missed by that wait, so wait for the thread and then count.
        if (!thread.wait(30000) || done.count() != 1)
            return {"timeout"};
        QVector<SearchCondition*> results;
        thread.GetResults(results);
        const QStringList lines = describe(results);
        // With keep set, the caller takes over the results and must call release itself. After a
        // timeout nothing is stored there, and the line "timeout" matches no expected list.
        if (keep)
            *keep = results;
        else
            release(results);
        return lines;
    }

    // Writes a recorder image and returns its path, so that a table line can be put together in
    // place. The folders in empty are there to exist without recordings.
    QString disk(const QString& name, const std::vector<R>& recordings, const std::vector<FolderKind>& empty = {},
                 std::uint32_t listingDelayMs = 0)
    {
        const QString path = m_dir.filePath(name);
        fixture::writeDisk(path, recordings, empty, {}, {}, listingDelayMs);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // 10:00 on kDay, the start that most recorder fixtures share.
        const QDateTime t = kDay.addSecs(10 * 3600);
        // Backup trees: one under RecordFile, one under BackupFile only.
        QVERIFY(support::kvgen({"backup", "--out", m_dir.filePath("record-tree"), "--rec",
                                 "cam,1,1,20240305080000,20240305080004,3", "--rec",
                                 "cam,1,3,20240305081000,20240305081004"}));
        QVERIFY(support::kvgen({"backup", "--out", m_dir.filePath("backup-tree"), "--folder", "BackupFile", "--rec",
                                 "dev,2,0,20240305090000,20240305090004"}));
        // n2 starts a minute after n1 but stands before it, so the expected n1,n2 shows that files
        // are sorted by start. Channel 64 is the highest one kept.
        const std::vector<R> nvr = {
            R{FolderKind::NvrPackage, "n2.kvr", t.addSecs(60), 5, 0, 1, true},
            R{FolderKind::NvrPackage, "n1.kvr", t, 5, 0, 1, true}, // out of start order in the table
            R{FolderKind::NvrPackage, "n64.kvr", t, 5, 64, 1, true},
            R{FolderKind::NvrPackage, "n65.kvr", t, 5, 65, 1, true},
            R{FolderKind::NvrPackage, "nneg.kvr", t, 5, -1, 1, true},
        };
        // 86395 is 86400 - 5, so last.kvr starts at 23:59:55 on the second day and its five
        // seconds just fit into that day. after.kvr starts at the midnight that follows.
        const std::vector<R> root = {
            R{FolderKind::Root, "r0.kvr", t, 5, 0, 1, true},
            R{FolderKind::Root, "r1.kvr", t, 5, 1, 2, true},
            R{FolderKind::Root, "r65.kvr", t, 5, 65, 1, true},
            // On the search's first and last whole day, and on the day after it.
            R{FolderKind::Root, "first.kvr", kDay, 5, 2, 1, true},
            R{FolderKind::Root, "last.kvr", kDay.addDays(1).addSecs(86395), 5, 2, 1, true},
            R{FolderKind::Root, "after.kvr", kDay.addDays(2), 5, 2, 1, true},
        };
        // Forty files on one channel, used for both slow disks: at a delay of 25 the listing takes
        // about 40 x 25 ms = 1 s, long enough to act while it runs.
        std::vector<R> many;
        for (int i = 0; i < 40; ++i)
            many.push_back(R{FolderKind::DataDir, "m" + std::to_string(i) + ".kvr", t.addSecs(i * 10), 1, 1, 1, true});
        // Letter E points to the same image as disk 1, so their rows differ in the disk caption
        // alone.
        QVERIFY(support::useVolumeTable(
            m_dir.filePath("volumes.txt"),
            {"disk 1 " + disk("nvr.img", nvr),
             "disk 12 " + disk("dvr.img", {R{FolderKind::DvrPackage, "d.kvr", t, 5, 0, 1, true}}),
             "disk 2 " + disk("root.img", root),
             "disk 3 " + disk("datadir.img", {R{FolderKind::DataDir, "x.kvr", t, 5, 1, 1, true}}),
             // The root opens and lists nothing: the NVR folder behind it is never tried.
             "disk 4 " + disk("emptyroot.img", {R{FolderKind::NvrPackage, "n.kvr", t, 5, 0, 1, true}},
                              {FolderKind::Root}),
             "disk 5 " + disk("slow.img", many, {}, 25),
             // Listed in 40 s: a search that a stop does not end is plain to see.
             "disk 6 " + disk("slower.img", many, {}, 1000), "letter E " + m_dir.filePath("nvr.img"),
             "letter F " + m_dir.filePath("record-tree"), "letter G " + m_dir.filePath("backup-tree"),
             "letter H " + m_dir.filePath("nothing")}));
    }

    void cleanupTestCase() { qunsetenv("KORVANE_VOLUMES"); }

    // Qt Test calls this before each test function and data row, so a handle left open by an
    // earlier one is noticed here.
    void init() { QCOMPARE(DALV_Debug_OpenHandles(), 0); }

    void recorderFolders_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("NVR folder, channels as listed, 65 and -1 dropped")
            << "\\\\.\\PHYSICALDRIVE1"
            << QStringList{"Disk 1|Vantel Video|0|NULLNULL|0|n1.kvr,n2.kvr", "Disk 1|Vantel Video|64|NULLNULL|0|n64.kvr"};
        QTest::newRow("DVR package folder, disk 12")
            << "\\\\.\\PHYSICALDRIVE12" << QStringList{"Disk 12|Encoder Video|0|NULLNULL|0|d.kvr"};
        // r0 is recorded on channel 0 and comes out as -1. r65 would be lowered to 64 but is still
        // dropped, so the limit is applied to the recorded number. after.kvr lies past the second
        // day.
        QTest::newRow("root, channels one lower, whole days")
            << "\\\\.\\PHYSICALDRIVE2"
            << QStringList{"Disk 2|DVR Video|-1|NULLNULL|0|r0.kvr", "Disk 2|DVR Video|0|NULLNULL|0|r1.kvr",
                           "Disk 2|DVR Video|1|NULLNULL|0|first.kvr,last.kvr"};
        QTest::newRow("datadir0") << "\\\\.\\PHYSICALDRIVE3" << QStringList{"Disk 3|DVR Video|0|NULLNULL|0|x.kvr"};
        // Disk 4 has an empty root and a recording in the NVR folder; the empty result shows that
        // the search settled on the root.
        QTest::newRow("first folder that opens wins") << "\\\\.\\PHYSICALDRIVE4" << QStringList{};
        QTest::newRow("partition caption")
            << "E:\\"
            << QStringList{"E:\\|Vantel Video|0|NULLNULL|0|n1.kvr,n2.kvr", "E:\\|Vantel Video|64|NULLNULL|0|n64.kvr"};
        // The table has no disk 9: the search still ends normally, with no results.
        QTest::newRow("no disk") << "\\\\.\\PHYSICALDRIVE9" << QStringList{};
    }

    void recorderFolders()
    {
        QFETCH(QString, disk);
        QFETCH(QStringList, expected);
        // 10:30 on one day to 08:00 on the next: both whole days.
        QCOMPARE(search({disk}, -1, kDay.addSecs(10 * 3600 + 1800), kDay.addDays(1).addSecs(8 * 3600)), expected);
        // Checked here as well, so that a handle left open is reported for the row that caused it.
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    void recordFields()
    {
        QVector<SearchCondition*> results;
        // Both limits are the same midnight, yet the recordings at 10:00 are found, because the
        // range is widened to the whole day.
        search({"\\\\.\\PHYSICALDRIVE2"}, 1, kDay, kDay, &results);
        // Index 1 is read below: r0.kvr on channel 0 comes first, then r1.kvr.
        QVERIFY(results.size() >= 2);
        const ZEM_KVN::CSingleFile* f = results[1]->m_files.at(0);
        QCOMPARE(QString::fromStdString(f->m_fileName), QString("\\\\.\\PHYSICALDRIVE2\\r1.kvr"));
        QCOMPARE(QString::fromStdString(f->m_diskPath), QString("\\\\.\\PHYSICALDRIVE2"));
        QCOMPARE(f->m_startTime, kDay.addSecs(10 * 3600).toSecsSinceEpoch());
        // A recording of 5 seconds that starts at 10:00:00 ends at 10:00:04, its last second being
        // included.
        QCOMPARE(f->m_endTime, kDay.addSecs(10 * 3600 + 4).toSecsSinceEpoch());
        QCOMPARE(f->m_recordType, 2);
        // Recorded as channel 1 in the root folder, so it is one lower here.
        QCOMPARE(f->m_channelNumber, 0);
        QVERIFY(f->m_size > 40);
        QVERIFY(results[1]->m_firstDay.isNull());
        release(results);
    }

    // A backup tree's files carry the full path, the device folder "{device key}_{channel}" as their
    // channel name, the channel and the record type of the index, and the file's size.
    void backupRecordFields()
    {
        QVector<SearchCondition*> results;
        search({"F:\\"}, 0, kDay, kDay, &results);
        QCOMPARE(results.size(), 2);
        // In result order, channel 1 before channel 3. The last number of the file name is the
        // record type: 3 was passed to kvgen for the first file, while the second was given none
        // and has 1.
        const QStringList names{"cam_1_1", "cam_1_3"};
        const QStringList files{"20240305080000_20240305080004_3.mp4", "20240305081000_20240305081004_1.mp4"};
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(results[i]->m_files.size(), std::size_t(1));
            const ZEM_KVN::CSingleFile* f = results[i]->m_files.at(0);
            QCOMPARE(QString::fromStdString(f->m_channelName), names[i]);
            QCOMPARE(f->m_channelNumber, i == 0 ? 1 : 3);
            QCOMPARE(QString::fromStdString(f->m_fileName),
                     QString("F:\\RecordFile\\20240305\\%1\\%2").arg(names[i], files[i]));
            // Unlike recorder files, which carry the path of their disk or folder here.
            QVERIFY(f->m_diskPath.empty());
            QCOMPARE(f->m_recordType, i == 0 ? 3 : 1);
            // The second recording starts 600 s after the first, at 08:10.
            QCOMPARE(f->m_startTime, kDay.addSecs(8 * 3600 + i * 600).toSecsSinceEpoch());
            QCOMPARE(f->m_endTime, kDay.addSecs(8 * 3600 + i * 600 + 4).toSecsSinceEpoch());
            QVERIFY(f->m_size > 40);
        }
        release(results);
    }

    // Mode -1 lets the search decide, 0 means backup and 1 recorder. Under -1 the first disk
    // recognised fixes the mode for those after it, so the same two disks in the opposite order
    // give different results. A RecordFile tree is the exception: it is searched as a backup in
    // recorder mode too.
    void detection_data()
    {
        QTest::addColumn<QStringList>("disks");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");
        const QStringList recordTree = {"F:\\|cam_1|1|cam_1|1|20240305080000_20240305080004_3.mp4",
                                        "F:\\|cam_1|3|cam_1|1|20240305081000_20240305081004_1.mp4"};
        const QStringList backupTree = {"G:\\|dev_2|0|dev_2|1|20240305090000_20240305090004_1.mp4"};
        const QString nvrLine = "Disk 12|Encoder Video|0|NULLNULL|0|d.kvr";
        QTest::newRow("RecordFile whatever the mode") << QStringList{"F:\\"} << 1 << recordTree;
        QTest::newRow("BackupFile, then a recorder disk is skipped")
            << QStringList{"G:\\", "\\\\.\\PHYSICALDRIVE12"} << -1 << backupTree;
        QTest::newRow("recorder disk, then BackupFile is searched as a recorder disk")
            << QStringList{"\\\\.\\PHYSICALDRIVE12", "G:\\"} << -1 << QStringList{nvrLine};
        QTest::newRow("backup mode skips recorder disks") << QStringList{"\\\\.\\PHYSICALDRIVE12", "G:\\"} << 0 << backupTree;
        QTest::newRow("recorder mode ignores BackupFile") << QStringList{"G:\\"} << 1 << QStringList{};
        QTest::newRow("RecordFile after recorder mode was fixed")
            << QStringList{"\\\\.\\PHYSICALDRIVE12", "F:\\"} << -1 << (QStringList{nvrLine} + recordTree);
    }

    void detection()
    {
        QFETCH(QStringList, disks);
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        QCOMPARE(search(disks, mode, kDay, kDay), expected);
    }

    // A stop while a disk is being listed: that disk yields nothing, its find is closed, the next
    // recorder disk is not searched, and the end is still signalled.
    void stopDuringListing()
    {
        SearchThread thread;
        QSignalSpy done(&thread, &SearchThread::signalSendWriteOver);
        // Disk 1 has recordings on this day, so it would add results if the search went on to it
        // after the stop.
        thread.StartSearch({"\\\\.\\PHYSICALDRIVE6", "\\\\.\\PHYSICALDRIVE1"},
                           {time_t(kDay.toSecsSinceEpoch()), time_t(kDay.toSecsSinceEpoch())});
        // The open handle shows that the listing has begun. A stop before that point would not
        // test an interrupted listing.
        QTRY_COMPARE_WITH_TIMEOUT(DALV_Debug_OpenHandles(), 1, 10000);
        thread.Stop();
        // Far less than the 40 s the listing would take, however busy the machine.
        QVERIFY(thread.wait(20000));
        QVector<SearchCondition*> results;
        thread.GetResults(results);
        // Neither the files of disk 6 listed before the stop nor those of disk 1 may appear.
        QCOMPARE(results.size(), 0);
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
        QCOMPARE(done.count(), 1);
    }

    // A second request while a run is in progress is dropped: the run finishes on its own disks.
    void startWhileRunning()
    {
        SearchThread thread;
        QSignalSpy done(&thread, &SearchThread::signalSendWriteOver);
        const std::vector<time_t> range = {time_t(kDay.toSecsSinceEpoch()), time_t(kDay.toSecsSinceEpoch())};
        thread.StartSearch({"\\\\.\\PHYSICALDRIVE5"}, range);
        // The second request has to arrive during the run, so wait until the disk's find is open.
        QTRY_COMPARE_WITH_TIMEOUT(DALV_Debug_OpenHandles(), 1, 10000);
        // Neither the mode change nor the second start may affect the run in progress.
        thread.SetDiskMode(-1);
        thread.StartSearch({"\\\\.\\PHYSICALDRIVE1"}, range);
        QVERIFY(thread.wait(30000));
        QCOMPARE(done.count(), 1);
        QVector<SearchCondition*> results;
        thread.GetResults(results);
        QCOMPARE(results.size(), 1);
        // The full 40 files show that the first listing was neither cut short nor restarted.
        QCOMPARE(int(results[0]->m_files.size()), 40);
        // Disk 1 would have given Vantel Video, so the caption tells whose results these are.
        QCOMPARE(results[0]->m_deviceText, QString("DVR Video"));
        release(results);
        // Leaves time for a second run, had one been queued, to end and raise the count.
        QTest::qWait(100);
        QCOMPARE(done.count(), 1);
    }

    void destructorWaits()
    {
        auto* thread = new SearchThread;
        thread->StartSearch({"\\\\.\\PHYSICALDRIVE5"}, {time_t(kDay.toSecsSinceEpoch())});
        QTRY_COMPARE_WITH_TIMEOUT(DALV_Debug_OpenHandles(), 1, 10000);
        // There is no wait() between Stop and delete on purpose: destroying a QThread that still
        // runs aborts the program, so the destructor has to wait for the run to end.
        thread->Stop();
        delete thread;
        // Read straight after the delete: the find must be closed by the time the destructor
        // returns.
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSearchThread)
#include "tst_searchthread.moc"
