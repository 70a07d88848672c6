// The stream downloader over recorder disks and backup trees written by the tests: requests by
// file and by time, stops and replacements, package roll-over and naming, and its failures.
#include "DownloadFixture.h"
#include "FileSizeLimit.h"
#include "EngineHelpers.h"
#include "Settings.h"
#include "StreamDownloader.h"
#include "kvsystem/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <mutex>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// GCC announces the address sanitizer with a macro of its own; Clang answers through __has_feature
// below.
#define KV_HAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
// The query sits in an #if of its own, since a preprocessor without __has_feature could not parse
// the call even behind a defined() test on the same line.
#define KV_HAVE_ASAN 1
#endif
#endif

using ZEM_KVN::CSingleFile;
using ZEM_KVN::CStreamDownloader;
using ZEM_KVN::CStreamDownloaderParam;

namespace {

// An upper bound, not a delay: the waits return as soon as their condition holds.
constexpr int kWaitMs = 60000;
constexpr std::uint64_t kMiB = 1024 * 1024;
const QDateTime kT0(QDate(2019, 1, 2), QTime(10, 0, 0));

// Turns a drive-letter path into the real one through the volume table, so it is of use only after
// initTestCase has set KORVANE_VOLUMES. Paths reported by the downloader need it before the tests
// open them.
QString native(const QString& text)
{
    return kvsys::nativeFilePath(text);
}

// What a downloader reports, taken on the reporting thread together with the progress of that moment.
class Recorder : public QObject
{
public:
    explicit Recorder(CStreamDownloader* downloader)
    {
        // The direct connection runs the lambda inside the emit, before the downloader goes on. A
        // queued one would read a later progress, and would miss the event sent while the
        // downloader is being destroyed. The price is that the lists are filled on another thread
        // than the test's, hence the lock in each accessor.
        connect(
            downloader, &CStreamDownloader::DownloadSignal, this,
            [this, downloader](int event, int index, int count) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_log << QString("event %1 %2 %3").arg(event).arg(index).arg(count);
                m_progress << downloader->GetProgress();
            },
            Qt::DirectConnection);
        connect(
            downloader, &CStreamDownloader::DownloadFiles, this,
            [this](const QString& path) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_log << "file";
                // A placeholder that keeps m_progress in step with m_log, one entry for each;
                // progress() filters it out again.
                m_progress << -1;
                m_files << path;
            },
            Qt::DirectConnection);
    }

    QStringList log() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_log;
    }
    QStringList files() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_files;
    }
    // Progress at each event (files left out), in order.
    QList<int> progress() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        QList<int> out;
        for (int p : m_progress) {
            if (p != -1)
                out << p;
        }
        return out;
    }
    int count(int event) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The space after the number keeps event 1 from matching an event 10.
        const QString prefix = QString("event %1 ").arg(event);
        return int(std::count_if(m_log.begin(), m_log.end(),
                                 [&](const QString& s) { return s.startsWith(prefix); }));
    }

private:
    mutable std::mutex m_lock;
    QStringList m_log;
    QList<int> m_progress;
    QStringList m_files;
};

void setPackageCode(const QString& code)
{
    QVector<CSettings*> items;
    // Null and empty differ here: a null code leaves the settings without the key, which is the
    // "missing setting" case, while an empty one would still add an item.
    if (!code.isNull()) {
        auto* item = new CSettings;
        item->SetKey(CSettingsManager::KeyName(CSettingsManager::DownloadPackageSize));
        item->SetValue(code);
        items << item;
    }
    CSettingsManager::instance()->SetItems(items);
}

// Packages of a folder in the order they were named (the number after the 14 time digits grows).
QStringList packagesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList({"*.mp4"}, QDir::Files);
    auto stamp = [](const QString& name) {
        // For "channel1_20190102100000123.mp4" the last underscore is at 8, so the stamp starts at
        // 8 + 1 + 14 = 23, and 30 - 23 - 4 = 3 characters are left once ".mp4" is dropped: 123.
        const int digits = name.lastIndexOf('_') + 1 + 14;
        return name.mid(digits, name.size() - digits - 4).toLongLong();
    };
    // Compared as numbers, since as text a stamp of 10 would sort before 9.
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return stamp(a) < stamp(b); });
    QStringList paths;
    for (const QString& name : names)
        paths << folder + "/" + name;
    return paths;
}

// A fresh QFileInfo each time, as one object caches what it read and would not see the package
// grow. A missing file counts as 0 bytes.
qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

// The slow disk's stream crawls through this stretch of its recording, 8 KiB every 100 ms (4 s).
constexpr qint64 kSlowOffset = 1400 * 1024;
constexpr qint64 kSlowBytes = 320 * 1024;
constexpr std::uint32_t kSlowReadMs = 100;

// Until the first package shows the stream inside the slow stretch.
bool waitForSlowStretch(const QString& package, qint64 slowOffset)
{
    // Offsets in the package equal offsets in the recording, because a package by file is a plain
    // copy from the first byte. At 16 KiB into the stretch 304 KiB are still to come, 38 reads or
    // about 3.8 s, which is the time a test has to act on a running request.
    return QTest::qWaitFor([&] { return fileSize(package) >= slowOffset + 16 * 1024; }, kWaitMs);
}

using testsupport::FileSizeLimit;

} // namespace

// The disk m_small and the volume table are made once and shared by the tests, which must
// therefore leave m_small unchanged. Drive E is emptied before each test, so counts of packages
// there concern the current test alone. Most tests start a request, wait for its final event and
// then compare the whole event log, so the order of events is part of what they check.
class TestDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void estimate_data();
    void estimate();
    void packageLimit_data();
    void packageLimit();
    void refusals();
    void busyDownloaderRefusesParameter();
    void parameterIsOwned();
    void readErrorEndsRequest();
    void nextRecordCannotBeOpened();
    void byFile();
    void byTimeEndsInsideRecord();
    void endedByCaller_data();
    void endedByCaller();
    void newRequestWhileRunning();
    void rollOver();
    void diskShortOfSpace_data();
    void diskShortOfSpace();
    void writeFailure_data();
    void writeFailure();
    void rollOverCannotOpenPackage();
    void backupTree();

private:
    QString saveFolder() const { return native("E:\\Video"); }
    // The date is that of kT0, where the recordings used here start; a changed kT0 needs a changed
    // folder name.
    QString dayFolder() const { return saveFolder() + "/20190102/Download"; }
    std::unique_ptr<CStreamDownloader> makeDownloader(int channel, const QString& save = "E:\\Video");
    dlfix::Disk makeDisk(const QString& name, const std::vector<dlfix::RecordingPlan>& plans);
    // A recording of about 2 MB whose stream crawls for 4 s past its middle, and a plain one after it.
    dlfix::Disk slowDisk();

    QTemporaryDir m_dir;
    dlfix::Disk m_small; // three 10 s recordings back to back on channel 1
};

// Sets up what the other tests rely on, in this order: the drive folders, the table that maps
// letters to them, then the shared disk.
void TestDownload::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char* folder : {"E", "F", "G"})
        QVERIFY(QDir(m_dir.path()).mkpath(folder));
    const QString table = m_dir.filePath("volumes.txt");
    QFile file(table);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The free space is stated in the table, so the tests do not depend on the room of the machine
    // they run on. F gets just 1G for diskShortOfSpace; E and G have plenty.
    file.write(QString("letter E %1/E free=100G\n"
                       "letter F %1/F free=1G\n"
                       "letter G %1/G free=100G\n")
                   .arg(m_dir.path())
                   .toUtf8());
    file.close();
    qputenv("KORVANE_VOLUMES", table.toLocal8Bit());
    // With the plan's defaults each recording lasts 10 s on channel 1, so the three cover seconds
    // 0 to 9, 10 to 19 and 20 to 29 after kT0 without a gap.
    m_small = makeDisk("small.img", {{kT0}, {kT0.addSecs(10)}, {kT0.addSecs(20)}});
    QCOMPARE(m_small.records.size(), std::size_t(3));
}

// Restores the default package size and empties E, so neither a package code nor a package of one
// test reaches the next. F and G are not touched here, so a test that writes there has to mind its
// own files.
void TestDownload::init()
{
    setPackageCode(QString());
    QDir(native("E:\\")).removeRecursively();
    QVERIFY(QDir().mkpath(native("E:\\")));
}

// The channel counts from 0, as the engine does: channel 0 here is channel 1 on the disk and
// "channel1" in package names. Returns null when the parameter is refused, so callers check the
// pointer before use.
std::unique_ptr<CStreamDownloader> TestDownload::makeDownloader(int channel, const QString& save)
{
    auto downloader = std::make_unique<CStreamDownloader>();
    downloader->SetSavePath(save);
    downloader->SetBackupMode(false);
    if (!downloader->SetParam(new CStreamDownloaderParam(channel)))
        return nullptr;
    return downloader;
}

// QVERIFY cannot be used in a function that returns a value, so a failure is only printed and the
// disk comes back incomplete. A test that depends on the contents checks records.size() itself.
dlfix::Disk TestDownload::makeDisk(const QString& name, const std::vector<dlfix::RecordingPlan>& plans)
{
    dlfix::Disk disk;
    QString error;
    if (!dlfix::writeDisk(m_dir.filePath(name), plans, &disk, &error))
        qWarning() << "fixture:" << error;
    return disk;
}

dlfix::Disk TestDownload::slowDisk()
{
    dlfix::RecordingPlan plan;
    plan.start = kT0;
    plan.bytes = 2 * kMiB;
    // Key frames are four times as large, so a second holds about 60000 + 9 * 15000 = 195000 bytes
    // and the 2 MiB last some 11 s. The second recording, 60 s after the first, cannot overlap it.
    plan.frameBytes = 15000;
    // Far from the offsets that the stream probes for its start and end times, so only the
    // delivery waits.
    plan.slowOffset = kSlowOffset;
    plan.slowBytes = kSlowBytes;
    plan.slowMs = kSlowReadMs;
    return makeDisk("slow.img", {plan, {kT0.addSecs(60)}});
}

// Records are given flat, three numbers each, with both the start and the end second belonging to
// the record.
void TestDownload::estimate_data()
{
    QTest::addColumn<QList<qint64>>("records"); // start, end, size for each record
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<qint64>("bytes");

    QTest::newRow("inside") << QList<qint64>{100, 109, 1000} << qint64(0) << qint64(500) << qint64(1000);
    // The first record has 10 seconds, of which 105 to 109 count: 5/10 of 1000 is 500. The second
    // has 100 seconds, of which 110 to 119 count: 10/100 of 1000 is 100.
    QTest::newRow("edges share by seconds")
        << QList<qint64>{100, 109, 1000, 110, 209, 1000} << qint64(105) << qint64(119) << qint64(500 + 100);
    // A record whose last second equals the period's start adds nothing, not even a tenth for that
    // second.
    QTest::newRow("ends at the period start")
        << QList<qint64>{100, 109, 1000} << qint64(109) << qint64(500) << qint64(0);
    // The second record begins exactly at the period's end and must not add any of its 7000 bytes.
    QTest::newRow("walk stops at the period end")
        << QList<qint64>{100, 109, 1000, 300, 309, 7000} << qint64(0) << qint64(300) << qint64(1000);
    // A negative length must neither reduce the sum nor end the walk: the valid record after it
    // still counts in full.
    QTest::newRow("record ending before its start")
        << QList<qint64>{150, 120, 1000, 160, 169, 400} << qint64(95) << qint64(200) << qint64(400);
    // Start and end are the same second, so the length has to be taken as end - start + 1; a plain
    // difference would divide by zero.
    QTest::newRow("record of one second")
        << QList<qint64>{100, 100, 1000} << qint64(50) << qint64(200) << qint64(1000);
}

void TestDownload::estimate()
{
    QFETCH(QList<qint64>, records);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(qint64, bytes);
    std::vector<std::unique_ptr<CSingleFile>> owned;
    std::vector<CSingleFile*> list;
    // Steps through the triples; an incomplete one at the end would be ignored.
    for (int i = 0; i + 2 < records.size(); i += 3) {
        owned.emplace_back(
            new CSingleFile("f", "d", std::uint32_t(records[i + 2]), records[i], records[i + 1], 1, "", 0));
        list.push_back(owned.back().get());
    }
    QCOMPARE(qint64(CStreamDownloader::EstimateBytes(list, from, to)), bytes);
}

void TestDownload::packageLimit_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<quint64>("bytes");
    QTest::newRow("missing setting") << QString() << quint64(1024 * kMiB);
    QTest::newRow("0") << QString("0") << quint64(32 * kMiB);
    QTest::newRow("6") << QString("6") << quint64(3072 * kMiB);
    // 0xFFFFFFFF is one byte less than 4096 MiB and the largest size that fits in 32 bits.
    QTest::newRow("7 stays below 4 GiB") << QString("7") << quint64(0xFFFFFFFFull);
    // A code outside the known ones gives the same limit as no setting.
    QTest::newRow("unknown") << QString("12") << quint64(1024 * kMiB);
}

void TestDownload::packageLimit()
{
    QFETCH(QString, code);
    QFETCH(quint64, bytes);
    setPackageCode(code);
    QCOMPARE(quint64(CStreamDownloader::PackageLimit()), bytes);
}

// Covers requests turned down before anything runs. Such a refusal shows in the return value
// alone: neither recorder may have logged an event or a file at the end.
void TestDownload::refusals()
{
    CStreamDownloader idle;
    Recorder idleLog(&idle);
    idle.SetSavePath("E:\\Video");
    // This downloader was never given a parameter, so even valid records are refused.
    QVERIFY(!idle.DownloadByFile(m_small.records, {}, {}));
    QVERIFY(!idle.DownloadByTime(m_small.records, kT0.toSecsSinceEpoch(), kT0.toSecsSinceEpoch() + 5));
    QVERIFY(!idle.SetParam(nullptr));
    QVERIFY(!idle.IsDownloading());

    auto d = makeDownloader(0);
    QVERIFY(d);
    Recorder rec(d.get());
    const std::int64_t t0 = kT0.toSecsSinceEpoch();
    QVERIFY(!d->DownloadByFile({}, {}, {}));
    // The two lists must have equal lengths; byFile shows that two entries each are accepted for
    // three records.
    QVERIFY(!d->DownloadByFile(m_small.records, {1, 2}, {1}));
    QVERIFY(!d->DownloadByTime({}, t0, t0 + 5));
    // The period ends one second before it starts.
    QVERIFY(!d->DownloadByTime(m_small.records, t0 + 5, t0 + 4));
    QVERIFY(!d->DownloadByTime(m_small.records, -1, t0));
    // The last recording ends at t0 + 29, so this period starts just behind it.
    QVERIFY(!d->DownloadByTime(m_small.records, t0 + 30, t0 + 90)); // after the last record
    // A channel without recordings: the stream cannot open, and its package goes again.
    QVERIFY(d->SetParam(new CStreamDownloaderParam(4)));
    // The disk has recordings on engine channel 0 only. The records pass the checks, so the
    // failure comes when the stream is opened.
    QVERIFY(!d->DownloadByFile(m_small.records, {}, {}));
    QVERIFY(packagesIn(dayFolder()).isEmpty());
    QVERIFY(!d->IsDownloading());
    QVERIFY(rec.log().isEmpty());
    QVERIFY(idleLog.log().isEmpty());
}

// The slow stretch keeps the first record running for seconds, so SetParam is sure to meet a busy
// downloader. The refused channel 4 has no recordings, which means that the second record could
// not have been opened had it taken effect.
void TestDownload::busyDownloaderRefusesParameter()
{
    const dlfix::Disk slow = slowDisk();
    auto d = makeDownloader(0);
    QVERIFY(d);
    Recorder rec(d.get());
    QVERIFY(d->DownloadByFile(slow.records, {}, {}));
    auto* other = new CStreamDownloaderParam(4);
    QVERIFY(!d->SetParam(other));
    // A refused parameter stays with the caller, unlike an accepted one.
    delete other;
    QVERIFY(d->IsDownloading());
    // The request goes on with the parameter it started with: the next record opens on channel 0.
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventComplete), 1, kWaitMs);
    // Event 4 carries the index of the record finished before the one starting, so -1 at first,
    // and event 5 the index of the record just done. The last number is the count of records,
    // except in the closing event 2, where it is 0.
    QCOMPARE(rec.log(), QStringList({"file", "event 4 -1 2", "event 0 -1 2", "file", "event 5 0 2", "file",
                                     "event 4 0 2", "file", "event 5 1 2", "event 2 1 0"}));
    QCOMPARE(dlfix::readAll(native(rec.files().first())), slow.recordings[0]);
    QCOMPARE(dlfix::readAll(native(rec.files().last())), slow.recordings[1]);
}

// The downloader owns the parameter it took: it deletes it when given a newer one and when it goes.
// The sanitizer build sees the deletions as poisoned memory; elsewhere only the refusals are checked.
void TestDownload::parameterIsOwned()
{
    auto* first = new CStreamDownloaderParam(0);
    auto* second = new CStreamDownloaderParam(1);
    {
        // The inner scope ends the downloader, so that the check after it can see whether the
        // second parameter went with it.
        CStreamDownloader d;
        QVERIFY(d.SetParam(first));
        QVERIFY(d.SetParam(first)); // the same one again is kept, not deleted
#ifdef KV_HAVE_ASAN
        QVERIFY(!__asan_address_is_poisoned(first));
#endif
        QVERIFY(d.SetParam(second));
#ifdef KV_HAVE_ASAN
        // The pointer is not read through, only its address is looked up; the sanitizer keeps
        // freed memory poisoned for a while before it is used again.
        QVERIFY(__asan_address_is_poisoned(first));
        QVERIFY(!__asan_address_is_poisoned(second));
#endif
    }
#ifdef KV_HAVE_ASAN
    QVERIFY(__asan_address_is_poisoned(second));
#else
    QSKIP("deletions are seen only in the sanitizer build");
#endif
}

// A recording that cannot be read half-way ends the request with event 3 for that record; its
// partial package stays.
void TestDownload::readErrorEndsRequest()
{
    dlfix::RecordingPlan broken{kT0};
    broken.bytes = 2 * kMiB;
    broken.frameBytes = 15000;
    broken.unreadableOffset = kMiB;
    const dlfix::Disk disk = makeDisk("unreadable.img", {broken, {kT0.addSecs(60)}});
    QCOMPARE(disk.records.size(), std::size_t(2));
    auto d = makeDownloader(0);
    QVERIFY(d);
    Recorder rec(d.get());
    QVERIFY(d->DownloadByFile(disk.records, {}, {}));
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventError), 1, kWaitMs);
    // Waited for separately, since event 3 can be seen while the request is still winding up.
    QTRY_VERIFY_WITH_TIMEOUT(!d->IsDownloading(), kWaitMs);
    // No event 5 and no event 4 for the second record: the request does not skip to the next one.
    QCOMPARE(rec.log(), QStringList({"file", "event 4 -1 2", "event 0 -1 2", "event 3 0 2"}));
    const QString package = native(rec.files().first());
    const qint64 kept = fileSize(package);
    // Nothing from behind the unreadable offset of 1 MiB can be in the package; 40 bytes, the
    // length of the stream header, are allowed on top. The exact size is left open, as long as
    // more than half of the readable part has arrived.
    QVERIFY2(kept > qint64(kMiB) / 2 && kept <= qint64(kMiB) + 40, qPrintable(QString::number(kept)));
    QCOMPARE(packagesIn(dayFolder()), QStringList{package});
}

// By file, the next record's stream cannot be opened: the package made for it goes again, announced
// just before event 3 with the index of the record just finished.
void TestDownload::nextRecordCannotBeOpened()
{
    // A record of a time the disk holds nothing for.
    CSingleFile missing(*m_small.records[1]);
    missing.m_startTime += 86400;
    missing.m_endTime += 86400;
    const std::vector<CSingleFile*> records{m_small.records[0], &missing, m_small.records[2]};
    auto d = makeDownloader(0);
    QVERIFY(d);
    Recorder rec(d.get());
    QVERIFY(d->DownloadByFile(records, {}, {}));
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventError), 1, kWaitMs);
    QCOMPARE(rec.log(), QStringList({"file", "event 4 -1 3", "event 0 -1 3", "file", "event 5 0 3", "file",
                                     "event 3 0 0"}));
    QVERIFY(!d->IsDownloading());
    const QStringList files = rec.files();
    // Checked by its own path, because a package of another day need not lie in the folder listed
    // next.
    QVERIFY(!QFileInfo::exists(native(files.last())));
    QCOMPARE(packagesIn(dayFolder()), QStringList{native(files.first())});
    QCOMPARE(dlfix::readAll(native(files.first())), m_small.recordings[0]);
}

void TestDownload::byFile()
{
    // No DownloadPackageSize setting at all: packages of the default size.
    auto d = makeDownloader(0);
    QVERIFY(d);
    Recorder rec(d.get());
    QCOMPARE(d->GetProgress(), 0);
    // The records are taken whole here, in spite of the extra lists, as the byte comparison at the
    // end shows.
    QVERIFY(d->DownloadByFile(m_small.records, {7, 8}, {9, 10}));
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventComplete), 1, kWaitMs);
    QCOMPARE(rec.log(), QStringList({"file", "event 4 -1 3", "event 0 -1 3", "file", "event 5 0 3", "file",
                                     "event 4 0 3", "file", "event 5 1 3", "file", "event 4 1 3", "file",
                                     "event 5 2 3", "event 2 2 0"}));
    const QList<int> progress = rec.progress();
    // Even the event 5 of the last record must still report less than 100; the full value is kept
    // for the closing event 2.
    for (int i = 0; i + 1 < progress.size(); ++i)
        QVERIFY2(progress[i] < 100, qPrintable(QString("event %1: %2").arg(i).arg(progress[i])));
    QCOMPARE(progress.last(), 100);
    QCOMPARE(d->GetProgress(), 100);
    QVERIFY(!d->IsDownloading());

    // Each record's package is announced when it starts and again when it is done.
    const QStringList files = rec.files();
    QCOMPARE(files.size(), 6);
    const QStringList packages = packagesIn(dayFolder());
    QCOMPARE(packages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(files[2 * i], files[2 * i + 1]);
        const QString stem = "channel1_" + kT0.addSecs(10 * i).toString("yyyyMMddHHmmss");
        // Reported paths keep the drive letter and mix both separators: the save path as it was
        // set, then the date folder and "Download" joined with slashes.
        QVERIFY2(files[2 * i].startsWith("E:\\Video/20190102/Download/" + stem), qPrintable(files[2 * i]));
        QCOMPARE(native(files[2 * i]), packages[i]);
        QCOMPARE(dlfix::readAll(packages[i]), m_small.recordings[i]);
    }
}

// The period covers seconds 3 to 14, both included, and so the tail of the first record, the head
// of the second and nothing of the third, which starts at second 20.
void TestDownload::byTimeEndsInsideRecord()
{
    auto d = makeDownloader(0);
    QVERIFY(d);
    Recorder rec(d.get());
    const std::int64_t t0 = kT0.toSecsSinceEpoch();
    QVERIFY(d->DownloadByTime(m_small.records, t0 + 3, t0 + 14));
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventComplete), 1, kWaitMs);
    // By time there is no event 4. The count remains 3, the number of records passed in, but the
    // closing event names index 1, the last record the period reaches.
    QCOMPARE(rec.log(), QStringList({"file", "event 0 -1 3", "file", "event 5 0 3", "file", "event 5 1 3",
                                     "event 2 1 0"}));
    QCOMPARE(rec.progress().last(), 100);

    const QStringList packages = packagesIn(dayFolder());
    QCOMPARE(packages.size(), 2);
    // The first package is named after the start of the period, 10:00:03, and the second after the
    // start of its record, 10:00:10.
    QVERIFY(QFileInfo(packages[0]).fileName().startsWith("channel1_20190102100003"));
    QVERIFY(QFileInfo(packages[1]).fileName().startsWith("channel1_20190102100010"));
    const std::vector<std::uint8_t> first = dlfix::readAll(packages[0]);
    const std::vector<std::uint8_t> second = dlfix::readAll(packages[1]);
    QVERIFY(first.size() > 40 && second.size() > 40);
    // Only the 40 header bytes can be compared with the recording: the data behind them starts in
    // the middle of the record, so the offsets differ.
    QVERIFY(std::equal(first.begin(), first.begin() + 40, m_small.recordings[0].begin()));
    const std::vector<std::int64_t> firstTimes = dlfix::frameSeconds(first);
    const std::vector<std::int64_t> secondTimes = dlfix::frameSeconds(second);
    QVERIFY(!firstTimes.empty() && !secondTimes.empty());
    // Frame times show the cut exactly: the first package runs from second 3 to the record's last
    // second, 9.
    QCOMPARE(firstTimes.front(), t0 + 3);
    QCOMPARE(firstTimes.back(), t0 + 9);
    // The second record's package holds that record only, up to the end of the period.
    QCOMPARE(secondTimes.front(), t0 + 10);
    QCOMPARE(secondTimes.back(), t0 + 14);
}

void TestDownload::endedByCaller_data()
{
    QTest::addColumn<int>("how"); // 0 stop, 1 stop with error, 2 destroy
    QTest::addColumn<QString>("event");
    QTest::newRow("stop") << 0 << "event 1 0 0";
    QTest::newRow("stop with error") << 1 << "event 3 0 0";
    QTest::newRow("destroyed") << 2 << "event 3 0 0";
}

// Ends a request in the middle of its slow stretch in three ways and checks that each gives
// exactly one closing event, sent before the call returns: the log is compared at once, without
// waiting.
void TestDownload::endedByCaller()
{
    QFETCH(int, how);
    QFETCH(QString, event);
    const dlfix::Disk slow = slowDisk();
    auto d = makeDownloader(0);
    QVERIFY(d);
    Recorder rec(d.get());
    QVERIFY(d->DownloadByFile(slow.records, {}, {}));
    // The first package is announced before DownloadByFile returns, so its path is already in the
    // log. value(0) gives an empty string instead of an assertion if it were not.
    const QString package = native(rec.files().value(0));
    QVERIFY(waitForSlowStretch(package, kSlowOffset));
    if (how == 2) {
        // The recorder outlives the downloader here and still receives the event sent on
        // destruction; the downloader itself can no longer be asked for its state.
        d.reset();
    } else {
        d->StopDownload(how == 1);
        QVERIFY(!d->IsDownloading());
        QVERIFY(d->GetProgress() < 100);
    }
    QCOMPARE(rec.log(), QStringList({"file", "event 4 -1 2", "event 0 -1 2", event}));
    // The partial package stays, as far as it was written.
    const std::vector<std::uint8_t> kept = dlfix::readAll(package);
    // A size inside the slow stretch, between 1400 and 1720 KiB, shows that the request was cut
    // short while running and did not end by itself.
    QVERIFY(qint64(kept.size()) > kSlowOffset && qint64(kept.size()) < kSlowOffset + kSlowBytes);
    QVERIFY(std::equal(kept.begin(), kept.end(), slow.recordings[0].begin()));
}

// Unlike a new parameter, a new request is accepted by a busy downloader: it stops the running one
// first.
void TestDownload::newRequestWhileRunning()
{
    const dlfix::Disk slow = slowDisk();
    auto d = makeDownloader(0);
    QVERIFY(d);
    Recorder rec(d.get());
    QVERIFY(d->DownloadByFile(slow.records, {}, {}));
    const QString first = native(rec.files().value(0));
    QVERIFY(waitForSlowStretch(first, kSlowOffset));
    QVERIFY(d->DownloadByFile(m_small.records, {}, {}));
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventComplete), 1, kWaitMs);
    const QStringList log = rec.log();
    // The stop of the old request, event 1, must come before the first announcement of the new
    // one, so a listener can tell the two apart by order.
    QCOMPARE(log.mid(0, 7), QStringList({"file", "event 4 -1 2", "event 0 -1 2", "event 1 0 0", "file",
                                         "event 4 -1 3", "event 0 -1 3"}));
    QCOMPARE(log.last(), QString("event 2 2 0"));
    QVERIFY(fileSize(first) > kSlowOffset && fileSize(first) < kSlowOffset + kSlowBytes);
    // The partial package of the stopped request and one for each of the three new records.
    QCOMPARE(packagesIn(dayFolder()).size(), 4);
}

void TestDownload::rollOver()
{
    // Code 0 sets the limit to 32 MiB, so 72 MiB and a little take three packages: two nearly full
    // ones and the rest.
    setPackageCode("0");
    dlfix::RecordingPlan plan;
    plan.start = kT0;
    plan.bytes = 72 * kMiB + 12345;
    plan.frameBytes = 60000;
    const dlfix::Disk big = makeDisk("big.img", {plan});
    QCOMPARE(big.records.size(), std::size_t(1));
    auto d = makeDownloader(0);
    QVERIFY(d);
    Recorder rec(d.get());
    QVERIFY(d->DownloadByFile(big.records, {}, {}));
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventComplete), 1, kWaitMs);
    // The middle package is not announced at all, so a listener that needs every package has to
    // look into the folder.
    QCOMPARE(rec.log(),
             QStringList({"file", "event 4 -1 1", "event 0 -1 1", "file", "event 5 0 1", "event 2 0 0"}));
    // The image is no longer needed, since the recording's bytes are also held in memory; removing
    // it frees its 72 MiB early.
    QFile::remove(big.image);

    const QStringList packages = packagesIn(dayFolder());
    QCOMPARE(packages.size(), 3);
    // The first package is announced at the start, the last one when the record is done.
    QCOMPARE(native(rec.files()[0]), packages.first());
    QCOMPARE(native(rec.files()[1]), packages.last());
    const std::vector<std::uint8_t>& recording = big.recordings[0];
    std::vector<std::uint8_t> joined;
    for (const QString& path : packages) {
        QVERIFY(QFileInfo(path).fileName().startsWith("channel1_20190102100000"));
        const std::vector<std::uint8_t> bytes = dlfix::readAll(path);
        QVERIFY(bytes.size() > 40 && bytes.size() <= 32 * kMiB);
        QVERIFY(std::equal(bytes.begin(), bytes.begin() + 40, recording.begin()));
        // Each package repeats the stream header so that it can stand alone. The copies in the
        // second and third are skipped, and the join has to equal the recording again with no byte
        // lost or doubled at the seams.
        joined.insert(joined.end(), bytes.begin() + (joined.empty() ? 0 : 40), bytes.end());
    }
    QCOMPARE(joined.size(), recording.size());
    QVERIFY(joined == recording);
}

void TestDownload::diskShortOfSpace_data()
{
    QTest::addColumn<bool>("byTime");
    QTest::newRow("by file") << false;
    QTest::newRow("by time") << true;
}

// A drive short of space refuses the start in words (event 6) and is left as it was: no package,
// no folder, and what was there before stays.
void TestDownload::diskShortOfSpace()
{
    QFETCH(bool, byTime);
    const QString video = native("F:\\Video");
    QVERIFY(QDir().mkpath(video));
    const QString earlier = video + "/earlier.mp4";
    QFile before(earlier);
    QVERIFY(before.open(QIODevice::WriteOnly) && before.write("kept") == 4);
    before.close();

    auto d = makeDownloader(0, "F:\\Video");
    QVERIFY(d);
    Recorder rec(d.get());
    const bool started = byTime ? d->DownloadByTime(m_small.records, kT0.toSecsSinceEpoch(),
                                                    kT0.addSecs(25).toSecsSinceEpoch())
                                : d->DownloadByFile(m_small.records, {}, {});
    QVERIFY(!started);
    // This is a refusal that does report: event 6 alone, with no package announced before it.
    QCOMPARE(rec.log(), QStringList({"event 6 0 3"}));
    QVERIFY(!d->IsDownloading());
    // Folders are listed as well, so a date folder left behind would show up.
    QCOMPARE(QDir(video).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"earlier.mp4"}));
    QCOMPARE(fileSize(earlier), qint64(4));
    // init does not clean F, and the next data row expects to find the folder as this one did.
    QVERIFY(QFile::remove(earlier));

    // The same downloader starts once it is given a drive with room.
    d->SetSavePath("E:\\Video");
    QVERIFY(d->DownloadByFile({m_small.records[0]}, {}, {}));
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventComplete), 1, kWaitMs);
    QCOMPARE(packagesIn(dayFolder()).size(), 1);
}

void TestDownload::writeFailure_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("rollOver");
    // 16 bytes cannot hold the 40-byte header, so the request fails before it starts and logs
    // nothing.
    QTest::newRow("stream header") << 16 << false << false;
    // The package is smaller than the writer's buffer: the failure shows as the record ends.
    QTest::newRow("data") << 100 * 1024 << true << false;
    // The full package cannot take its last bytes when it is closed for the next one.
    QTest::newRow("at a roll-over") << int(32 * kMiB - 64 * 1024) << true << true;
}

// Limits the size a file can reach while a request runs, which makes writes fail at a chosen
// point. Unlike after a read error, the package being written is removed.
void TestDownload::writeFailure()
{
    QFETCH(int, limit);
    QFETCH(bool, starts);
    QFETCH(bool, rollOver);
    dlfix::Disk big;
    if (rollOver) {
        setPackageCode("0");
        dlfix::RecordingPlan plan;
        plan.start = kT0;
        // 33 MiB needs a second package, so the first has to be closed at a roll-over; the cap
        // lies 64 KiB below the 32 MiB limit and strikes there.
        plan.bytes = 33 * kMiB;
        plan.frameBytes = 60000;
        big = makeDisk("cut.img", {plan});
        QCOMPARE(big.records.size(), std::size_t(1));
    }
    // Both branches are existing vectors, so this refers to one of them without a copy.
    const std::vector<CSingleFile*>& records = rollOver ? big.records : m_small.records;
    const QString count = QString::number(records.size());
    auto d = makeDownloader(0);
    QVERIFY(d);
    Recorder rec(d.get());
    {
        // The disk image is written before the cap is set, as it would be far too large under it.
        // The scope lifts the cap again before the last request, which has to succeed.
        FileSizeLimit cap{static_cast<rlim_t>(limit)}; // the package cannot grow beyond it
        QCOMPARE(d->DownloadByFile(records, {}, {}), starts);
        if (starts) {
            QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventError), 1, kWaitMs);
            // The failed record gets no event 5 and no second announcement, just event 3 with its
            // index.
            QCOMPARE(rec.log(), QStringList({"file", "event 4 -1 " + count, "event 0 -1 " + count,
                                             "event 3 0 " + count}));
        } else {
            QVERIFY(rec.log().isEmpty());
        }
        QVERIFY(!d->IsDownloading());
    }
    if (rollOver)
        QFile::remove(big.image);
    // The cut package is gone, and the downloader serves the next request.
    QVERIFY(packagesIn(dayFolder()).isEmpty());
    QVERIFY(d->DownloadByFile({m_small.records[0]}, {}, {}));
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventComplete), 1, kWaitMs);
    QCOMPARE(packagesIn(dayFolder()).size(), 1);
}

void TestDownload::rollOverCannotOpenPackage()
{
    setPackageCode("0");
    dlfix::RecordingPlan plan;
    plan.start = kT0;
    plan.bytes = 33 * kMiB;
    plan.frameBytes = 15000;
    // The stretch ends at 31 MiB + 960 KiB, 64 KiB short of the 32 MiB limit. The roll-over
    // therefore follows soon after it, and the crawl leaves about 4 s in which to move the folder.
    plan.slowOffset = 31 * kMiB + 640 * 1024;
    plan.slowBytes = 320 * 1024;
    plan.slowMs = kSlowReadMs;
    const dlfix::Disk disk = makeDisk("rollover.img", {plan});
    QCOMPARE(disk.records.size(), std::size_t(1));
    auto d = makeDownloader(0);
    QVERIFY(d);
    Recorder rec(d.get());
    QVERIFY(d->DownloadByFile(disk.records, {}, {}));
    const QString first = native(rec.files().value(0));
    QVERIFY(waitForSlowStretch(first, qint64(plan.slowOffset)));
    // The next package's folder disappears while the stream crawls towards the limit.
    const QString moved = saveFolder() + "/20190102/Moved";
    // The open package moves along with its folder and goes on being written; only the creation of
    // the next one, by path, can fail.
    QVERIFY(QDir().rename(dayFolder(), moved));
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventError), 1, kWaitMs);
    QCOMPARE(rec.log(), QStringList({"file", "event 4 -1 1", "event 0 -1 1", "event 3 0 1"}));
    QVERIFY(!d->IsDownloading());
    // The missing folder must not be made anew for the next package.
    QVERIFY(!QFileInfo::exists(dayFolder()));
    // The full package is complete and stays.
    const QStringList kept = packagesIn(moved);
    QCOMPARE(kept.size(), 1);
    const std::vector<std::uint8_t> bytes = dlfix::readAll(kept[0]);
    // The package was filled up to the limit, not cut at the moment of the move, which came at
    // least 64 KiB earlier.
    QVERIFY(bytes.size() > 32 * kMiB - 64 * 1024 && bytes.size() <= 32 * kMiB);
    QVERIFY(std::equal(bytes.begin(), bytes.end(), disk.recordings[0].begin()));
    QFile::remove(disk.image);
}

// Repeats the request by file on a backup tree, whose recordings are separate files found by path
// instead of entries on a disk image. The generator prints a line for each recording it wrote, and
// the records are built from those lines.
void TestDownload::backupTree()
{
#ifndef KVGEN_PATH
    QSKIP("kvgen is not part of the build");
#else
    const QString root = native("G:\\");
    QProcess kvgen;
    kvgen.start(KVGEN_PATH, {"backup", "--out", root, "--rec", "CAM,1,2,20190102100000,20190102100009",
                             "--rec", "CAM,1,2,20190102100020,20190102100029"});
    QVERIFY(kvgen.waitForFinished(kWaitMs));
    QCOMPARE(kvgen.exitCode(), 0);
    std::vector<std::unique_ptr<CSingleFile>> owned;
    std::vector<CSingleFile*> records;
    for (const QString& line : QString::fromUtf8(kvgen.readAllStandardOutput()).split('\n')) {
        // value(0) tolerates the empty line after the last newline; the size check covers the
        // highest field read below, f[7].
        const QStringList f = line.split('\t');
        if (f.value(0) != "recording" || f.size() < 8)
            continue;
        // As the record search lists a backup recording: its path, and the device folder as channel name.
        const QString path = "G:\\" + f[1];
        // Parts count from 0, so this is the third one: "RecordFile\20190102\CAM_1_2\x.mp4" gives
        // "CAM_1_2".
        const QString channelName = f[1].section('\\', 2, 2);
        owned.emplace_back(new CSingleFile(path.toStdString(), "", f[7].toUInt(),
                                           ParseDateDigits(f[2].toLatin1().constData()),
                                           ParseDateDigits(f[3].toLatin1().constData()), f[4].toInt(),
                                           channelName.toStdString(), f[6].toInt()));
        records.push_back(owned.back().get());
    }
    QCOMPARE(records.size(), std::size_t(2));

    auto d = makeDownloader(2);
    QVERIFY(d);
    // Set after makeDownloader, which turns backup mode off.
    d->SetBackupMode(true);
    Recorder rec(d.get());
    QVERIFY(d->DownloadByFile(records, {}, {}));
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(CStreamDownloader::EventComplete), 1, kWaitMs);
    QCOMPARE(rec.log(), QStringList({"file", "event 4 -1 2", "event 0 -1 2", "file", "event 5 0 2", "file",
                                     "event 4 0 2", "file", "event 5 1 2", "event 2 1 0"}));
    const QStringList packages = packagesIn(dayFolder());
    QCOMPARE(packages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // With a channel name in the record, the package is named after it and not "channel" with
        // a number. The recordings start 20 s apart, so the second stem ends in 100020.
        const QString stem = "CAM_1_2_" + kT0.addSecs(20 * i).toString("yyyyMMddHHmmss");
        QVERIFY2(QFileInfo(packages[i]).fileName().startsWith(stem), qPrintable(packages[i]));
        const std::vector<std::uint8_t> recording =
            dlfix::readAll(native(QString::fromStdString(records[i]->m_fileName)));
        QCOMPARE(dlfix::readAll(packages[i]), recording);
    }
#endif
}

QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
