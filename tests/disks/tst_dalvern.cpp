// The recorder-disk library over images written by the tests: finds, streams, positions, faults,
// stops and the device log.
#include "DiskFixture.h"
#include "dalvern/dalvern.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using dalvern::FolderKind;

namespace {

// Writes small disk images to a temporary folder and drives the DALV functions over them: finding
// files, streaming by name or by time, seeking, stopping and searching the device log. Expected
// bytes come from generating the same recording again, expected frames from demuxing what a stream
// delivered. Sink gathers the callback's deliveries while the test polls DALV_GetPos() until the
// stream is done or has failed. A stream or find has to be closed within its test, because
// cleanup() waits for the count of open handles to return to zero. The main image is built once in
// initTestCase() and shared, so tests that alter an image work on a copy.
DALV_TIME dalvTime(const QDateTime& t)
{
    return DALV_TIME{t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                     t.time().second()};
}

// Start of the first recording and the origin of the second offsets used in the tests. Recordings
// put a key frame at every second one of their seconds, beginning with their first.
const QDateTime kT0(QDate(2024, 3, 5), QTime(10, 0, 0));

// Collects what a stream delivers.
struct Sink
{
    // Guards header and data, which the callback fills while the test may be copying them. The
    // counters and flags are atomic so that they can be polled without the lock.
    std::mutex mutex;
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> data;
    std::atomic<int> headers{0};
    std::atomic<int> blocks{0};
    std::atomic<int> sleepMs{0};
    std::atomic<bool> inCallback{false};
    // Calls that began after stopped was set; has to stay 0 in the stop tests.
    std::atomic<int> callsAfterStop{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> stopInCallback{false};
    // -1 means the callback hasn't called DALV_Stop() yet, so a test can wait for the value to
    // become 1.
    std::atomic<int> selfStopResult{-1};
    // Counts from 1, because blocks is raised before the comparison; the default -1 therefore
    // never matches. Set it and seekTo before the stream is opened, as neither is atomic.
    int seekAtBlock = -1; // seek from inside this data block's callback
    DALV_TIME seekTo{};
    std::atomic<int> seekResult{-1};
    std::atomic<std::size_t> seekMark{0}; // bytes delivered before the seek took effect

    // Records a delivery first and only then seeks, stops or sleeps as the test asked. inCallback
    // is true from the first step to the last, which lets a test see whether a stop really waited
    // for a running call.
    static void callback(int handle, int type, unsigned char* bytes, int length, void* user)
    {
        auto* sink = static_cast<Sink*>(user);
        sink->inCallback = true;
        // Checked on entry, before this call can set stopped itself, so the call that stops the
        // stream isn't counted.
        if (sink->stopped)
            ++sink->callsAfterStop;
        {
            // The lock covers only the copying. Held through the seek, stop or sleep below, it
            // would block a test that calls dataCopy() meanwhile.
            std::lock_guard<std::mutex> lock(sink->mutex);
            if (type == DALV_STREAM_HEADER) {
                ++sink->headers;
                sink->header.assign(bytes, bytes + length);
            } else {
                ++sink->blocks;
                sink->data.insert(sink->data.end(), bytes, bytes + length);
            }
        }
        if (type == DALV_STREAM_DATA && sink->blocks == sink->seekAtBlock) {
            // Marked before the seek and after this block was stored, so whatever lies beyond the
            // mark was delivered after the seek.
            sink->seekMark = sink->data.size();
            sink->seekResult = DALV_SetPosByTime(handle, &sink->seekTo);
        }
        if (type == DALV_STREAM_DATA && sink->stopInCallback && !sink->stopped) {
            // Set before DALV_Stop() so that any call that slips in afterwards is counted in
            // callsAfterStop.
            sink->stopped = true;
            sink->selfStopResult = DALV_Stop(handle);
        }
        if (sink->sleepMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(sink->sleepMs.load()));
        sink->inCallback = false;
    }

    std::vector<std::uint8_t> dataCopy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return data;
    }
};

// The frame starts (offset within `bytes`, time, key) of a delivered run of packs.
struct Frame
{
    std::size_t offset;
    QDateTime time;
    bool key;
};

// Runs the bytes through the demuxer and keeps one entry per video frame, taken from the pack that
// starts it. Payloads aren't needed for offsets, times and key flags, so collecting them is turned
// off.
std::vector<Frame> frames(const std::vector<std::uint8_t>& bytes)
{
    kvsc::Demuxer demuxer;
    demuxer.setCollectPayloads(false);
    demuxer.feed(bytes.data(), bytes.size());
    // Called once all bytes are fed and before the units are pulled, so that the end of the data
    // is known to the demuxer.
    demuxer.finish();
    std::vector<Frame> out;
    kvsc::Unit unit;
    while (demuxer.pull(unit) == kvsc::PullStatus::Unit) {
        if (unit.kind == kvsc::UnitKind::VideoPack && unit.frameStart) {
            const kvsc::WallTime& w = unit.time;
            out.push_back({std::size_t(unit.offset),
                           QDateTime(QDate(w.year, w.month, w.day), QTime(w.hour, w.minute, w.second, w.millisecond)),
                           unit.keyFrame});
        }
    }
    return out;
}

// Drops the 40-byte stream header, which a stream delivers in a call of its own. Only for
// recordings made with a header.
std::vector<std::uint8_t> body(const std::vector<std::uint8_t>& recording)
{
    return std::vector<std::uint8_t>(recording.begin() + 40, recording.end());
}

} // namespace

// The slots share the image, its path and the placement of its recordings. Streams write into a
// Sink local to the test, so it has to be stopped before that test returns.
class TestDalvern : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_disk;
    // In the order of recordings(), so the tests can use fixed indexes: 0 is a0001.kvr, 3 is
    // b0001.kvr and 5 is bad.kvr. A recording inserted in between shifts them.
    std::vector<dalvern::FileEntry> m_entries;

    // On channel 0 the files cover seconds 0 to 9, 10 to 19 and 30 to 39: two that join and a gap
    // from 20 to 29. Only the second has type 2. The end second is included, as the fixture stores
    // start + seconds - 1. Many expected values in the tables below depend on this layout.
    std::vector<fixture::Recording> recordings() const
    {
        using R = fixture::Recording;
        return {
            R{FolderKind::NvrPackage, "a0001.kvr", kT0, 10, 0, 1, true},
            R{FolderKind::NvrPackage, "a0002.kvr", kT0.addSecs(10), 10, 0, 2, true},
            R{FolderKind::NvrPackage, "a0003.kvr", kT0.addSecs(30), 10, 0, 1, true},
            R{FolderKind::NvrPackage, "b0001.kvr", kT0, 10, 3, 1, true},
            R{FolderKind::NvrPackage, "nohead.kvr", kT0.addSecs(100), 5, 5, 1, false},
            R{FolderKind::NvrPackage, "bad.kvr", kT0.addSecs(200), 10, 6, 1, true},
            R{FolderKind::Root, "r0001.kvr", kT0.addDays(1), 10, 1, 1, true},
        };
    }

    int openFind(const QString& path, int channel, int type, const QDateTime& from, const QDateTime& to)
    {
        const DALV_TIME start = dalvTime(from);
        const DALV_TIME end = dalvTime(to);
        return DALV_FindFile(path.toLocal8Bit().constData(), channel, type, &start, &end);
    }

    // Reads the find to its end and closes it, so the handle is used up afterwards.
    QStringList listNames(int handle)
    {
        QStringList names;
        DALV_FILE_RECORD record;
        while (DALV_FindNextFileEx(handle, &record))
            names << QString::fromLocal8Bit(record.fileName);
        DALV_FindClose(handle);
        return names;
    }

    // Streams channel 1 of a "Package000\" folder (its channel 0) by time, kT0-relative, to the end;
    // the frames delivered in *out.
    void streamFramesByTime(const QString& folderPath, int fromSecs, int toSecs, std::vector<Frame>* out)
    {
        // The callback writes into this local object, hence the stop before the helper returns its
        // frames.
        Sink sink;
        const QByteArray folder = folderPath.toLocal8Bit();
        const DALV_DISK_TARGET target{folder.constData(), {0, 0, 0}};
        const DALV_TIME start = dalvTime(kT0.addSecs(fromSecs));
        const DALV_TIME end = dalvTime(kT0.addSecs(toSecs));
        const int handle = DALV_GetStreamByTime(&target, &start, &end, 1, 8, &Sink::callback, &sink);
        // A failing check here leaves only the helper, not the test that called it. *out then
        // stays empty, which the callers check first.
        QVERIFY(handle >= 0);
        QTRY_COMPARE(DALV_GetPos(handle), int(DALV_POS_DONE));
        DALV_Stop(handle);
        // One header for the whole range, even when it spans several files; a second one would
        // mean that the next file's header was passed on.
        QCOMPARE(sink.headers.load(), 1);
        *out = frames(sink.dataCopy());
    }

    // Ends in a backslash so that a file name can be appended directly, as nvrName() does.
    QString nvr() const { return m_disk + "_NVR_DIR_\\Package000\\"; }

    std::string nvrName(const char* name) const { return (nvr() + name).toStdString(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_disk = m_dir.filePath("disk.img");
        std::vector<dalvern::FaultEntry> faults(1);
        // The first write serves to learn where bad.kvr lies. The fault needs an offset on the
        // disk, so the same recordings are written again with it, and the same input puts them at
        // the same places, which keeps m_entries valid.
        m_entries = fixture::writeDisk(m_disk, recordings(), {FolderKind::DataDir}, {});
        QCOMPARE(m_entries.size(), recordings().size());
        // A bad stretch of media in the middle of "bad.kvr".
        faults[0].offset = m_entries[5].dataOffset + m_entries[5].dataBytes / 2;
        faults[0].bytes = 4096;
        QVERIFY(!fixture::writeDisk(m_disk, recordings(), {FolderKind::DataDir}, faults).empty());
    }

    // Runs after each test and data row. It polls because a stream stopped from its own callback
    // may still be closing when the test ends.
    void cleanup() { QTRY_COMPARE(DALV_Debug_OpenHandles(), 0); }

    void findFilters_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("fromSecs");
        QTest::addColumn<int>("toSecs");
        QTest::addColumn<QStringList>("names");
        const QStringList all = {"a0001.kvr", "a0002.kvr", "a0003.kvr", "b0001.kvr", "nohead.kvr", "bad.kvr"};
        // Channel -1 and type 0 each mean no filter. 86,399 seconds end just before the next day's
        // recording begins.
        QTest::newRow("everything") << "_NVR_DIR_\\Package000\\" << -1 << 0 << 0 << 86399 << all;
        QTest::newRow("one channel") << "_NVR_DIR_\\Package000\\" << 0 << 0 << 0 << 86399
                                     << QStringList{"a0001.kvr", "a0002.kvr", "a0003.kvr"};
        QTest::newRow("one type") << "_NVR_DIR_\\Package000\\" << 0 << 2 << 0 << 86399 << QStringList{"a0002.kvr"};
        // Both ends count: a file that ends at the range's first second, one that starts at its last.
        QTest::newRow("touching ends") << "_NVR_DIR_\\Package000\\" << 0 << 0 << 19 << 30
                                       << QStringList{"a0002.kvr", "a0003.kvr"};
        // One second less on either side and nothing matches. The find still opens, and its list
        // is just empty.
        QTest::newRow("in a gap") << "_NVR_DIR_\\Package000\\" << 0 << 0 << 20 << 29 << QStringList{};
        // The root's recording starts a day after kT0, which is 86,400 seconds.
        QTest::newRow("root") << "" << -1 << 0 << 86400 << 86410 << QStringList{"r0001.kvr"};
        // The fixture creates this folder without files; it has to open like any other, unlike a
        // folder the disk doesn't have.
        QTest::newRow("empty folder") << "datadir0\\" << -1 << 0 << 0 << 200000 << QStringList{};
    }

    void findFilters()
    {
        QFETCH(QString, folder);
        QFETCH(int, channel);
        QFETCH(int, type);
        QFETCH(int, fromSecs);
        QFETCH(int, toSecs);
        QFETCH(QStringList, names);
        const int handle = openFind(m_disk + folder, channel, type, kT0.addSecs(fromSecs), kT0.addSecs(toSecs));
        QVERIFY(handle >= 0);
        QStringList expected;
        // The names come back with the full path. Files in the root get a backslash between the
        // disk and the name, as the find was given the disk text without one.
        for (const QString& name : names)
            expected << (folder.isEmpty() ? m_disk + "\\" : m_disk + folder) + name;
        QCOMPARE(listNames(handle), expected);
    }

    void findRecordFields()
    {
        const int handle = openFind(nvr(), 3, 0, kT0, kT0.addSecs(60));
        QVERIFY(handle >= 0);
        DALV_FILE_RECORD record;
        // Filling the record with 0x55 first shows up fields the call leaves unwritten.
        std::memset(&record, 0x55, sizeof record);
        QVERIFY(DALV_FindNextFileEx(handle, &record));
        QCOMPARE(QByteArray(record.startTime), QByteArray("20240305100000"));
        QCOMPARE(QByteArray(record.endTime), QByteArray("20240305100009"));
        QCOMPARE(record.fileSize, std::uint32_t(m_entries[3].dataBytes));
        QCOMPARE(record.channel, 3);
        QCOMPARE(record.recordType, 1);
        // The 14 digits end with a zero at index 14. Index 15 shows that the rest of the field is
        // cleared as well, not left at 0x55.
        QCOMPARE(record.startTime[15], '\0');
        QVERIFY(!DALV_FindNextFileEx(handle, &record));
        DALV_FindClose(handle);
    }

    void findFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("error");
        // A folder kind the library knows but this disk lacks gives a different error from a text
        // that names no known folder.
        QTest::newRow("missing folder") << "_DVR_DIR_\\Package000\\" << int(DALV_ERR_NO_FOLDER);
        QTest::newRow("unknown folder") << "other\\" << int(DALV_ERR_OPEN);
        // Entries starting with "@" aren't paths but markers, for which findFailures() prepares a
        // separate file or path.
        QTest::newRow("not a disk") << "@notadisk" << int(DALV_ERR_FORMAT);
        QTest::newRow("missing disk") << "@missing" << int(DALV_ERR_OPEN);
        QTest::newRow("damaged superblock") << "@damaged" << int(DALV_ERR_FORMAT);
        QTest::newRow("path too long") << "@long" << int(DALV_ERR_PATH_LONG);
    }

    void findFailures()
    {
        QFETCH(QString, path);
        QFETCH(int, error);
        QString full = m_disk + path;
        if (path == "@notadisk") {
            full = m_dir.filePath("plain.txt");
            QFile f(full);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Long enough for a full superblock to be read, so the content is what gets refused,
            // not the length.
            f.write(QByteArray(4096, 'x'));
        } else if (path == "@missing") {
            full = m_dir.filePath("absent.img");
        } else if (path == "@damaged") {
            full = m_dir.filePath("damaged.img");
            // QFile::copy() doesn't overwrite, so an earlier copy has to go first.
            QFile::remove(full);
            QVERIFY(QFile::copy(m_disk, full));
            QFile f(full);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // A single changed byte inside the superblock at the start of the image is enough to
            // have it refused.
            f.seek(30);
            f.write("\x7f", 1);
        } else if (path == "@long") {
            // Gives a disk path of 1 + 80 + 9 = 90 characters. The error is about the length,
            // although no such file exists either.
            full = "/" + QString(80, 'x') + "/disk.img";
        }
        QCOMPARE(openFind(full, -1, 0, kT0, kT0), -1);
        // Read right after the failed call, before another library call can change the last error.
        QCOMPARE(DALV_GetLastError(), error);
    }

    // Every file a find reports opens by its name alone, and delivers exactly its recording.
    void streamByFile()
    {
        // The fixture builds a recording from its start and length alone, so generating it again
        // gives exactly the bytes on the disk.
        const std::vector<std::uint8_t> whole = fixture::recording(kT0.addSecs(10), 10);
        Sink sink;
        const int handle = DALV_GetStreamByFile(nvrName("a0002.kvr").c_str(), 8, 0, &Sink::callback, &sink);
        QVERIFY(handle >= 0);
        QTRY_COMPARE(DALV_GetPos(handle), int(DALV_POS_DONE));
        QCOMPARE(sink.headers.load(), 1);
        QCOMPARE(sink.header, std::vector<std::uint8_t>(whole.begin(), whole.begin() + 40));
        QCOMPARE(sink.dataCopy(), body(whole));
        // Checks that the data came in portions of at most 8,192 bytes on average. The fifty
        // frames hold 30,000 bytes by themselves, so at least three blocks are needed.
        QVERIFY(sink.blocks.load() >= int(body(whole).size() / 8192));
        QCOMPARE(DALV_Stop(handle), 1);
        // After the stop the handle is no longer known, so its position reads -1 instead of the
        // done value.
        QCOMPARE(DALV_GetPos(handle), -1);
    }

    void streamOpenFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("no header") << "nohead.kvr" << int(DALV_ERR_NO_HEADER);
        QTest::newRow("no such file") << "absent.kvr" << int(DALV_ERR_NOT_FOUND);
        QTest::newRow("no name") << "" << int(DALV_ERR_PARAM);
    }

    void streamOpenFailures()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        Sink sink;
        QCOMPARE(DALV_GetStreamByFile((nvr() + name).toLocal8Bit().constData(), 8, 0, &Sink::callback, &sink), -1);
        QCOMPARE(DALV_GetLastError(), error);
        // An open that fails must not have called back at all, not even with a header.
        QCOMPARE(sink.headers.load(), 0);
    }

    // A hostile image whose data area and entry extent add up past 2^64: the entry's end wraps
    // to a small offset, which must not make the stream deliver the disk's head.
    void wrappedExtent()
    {
        const QString path = m_dir.filePath("wrapped.img");
        QFile::remove(path);
        QVERIFY(QFile::copy(m_disk, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        dalvern::Superblock super;
        const QByteArray head = f.read(512);
        QVERIFY(dalvern::Superblock::decode(reinterpret_cast<const std::uint8_t*>(head.constData()), &super));
        // The largest 64-bit value, so that the size of the data area alone doesn't rule out the
        // huge entry written below.
        super.dataBytes = ~std::uint64_t(0);
        const auto superBytes = super.encode();
        // encode() gives a superblock the library accepts again; otherwise the image would be
        // refused as damaged before the entry is looked at.
        QVERIFY(f.seek(0) && f.write(reinterpret_cast<const char*>(superBytes.data()), 512) == 512);
        dalvern::FolderEntry folder;
        // Goes through the folder table until the package folder turns up. The check after the
        // loop is needed because folder otherwise holds the last entry read.
        for (std::uint32_t i = 0; i < super.folderCount; ++i) {
            QVERIFY(f.seek(qint64(super.folderTableOffset + i * dalvern::kFolderEntryBytes)));
            const QByteArray bytes = f.read(64);
            const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.constData());
            QVERIFY(dalvern::FolderEntry::decode(raw, &folder));
            if (folder.kind == FolderKind::NvrPackage)
                break;
        }
        QCOMPARE(folder.kind, FolderKind::NvrPackage);
        dalvern::FileEntry entry = m_entries[0];
        QCOMPARE(entry.name, std::string("a0001.kvr"));
        // Wraps on purpose. With a data offset of 8,192 the size becomes 2^64 - 8,092, and offset
        // plus size comes to 100, which looks like a harmless end near the start of the disk.
        entry.dataBytes = 0 - entry.dataOffset + 100;
        const auto entryBytes = entry.encode();
        // a0001.kvr is the folder's first recording, so its entry sits at the very start of the
        // file table.
        QVERIFY(f.seek(qint64(folder.fileTableOffset)));
        QCOMPARE(f.write(reinterpret_cast<const char*>(entryBytes.data()), 128), qint64(128));
        // Closing writes out what QFile still buffers, before the library opens the image itself.
        f.close();

        Sink sink;
        const std::string name = (path + "_NVR_DIR_\\Package000\\a0001.kvr").toStdString();
        const int handle = DALV_GetStreamByFile(name.c_str(), 8, 0, &Sink::callback, &sink);
        // Stops a stream that did open before the comparison fails, so that no callback reaches
        // the sink once it is gone.
        if (handle >= 0)
            DALV_Stop(handle);
        QCOMPARE(handle, -1);
        QCOMPARE(DALV_GetLastError(), int(DALV_ERR_NOT_FOUND));
        const QStringList listed = listNames(openFind(path + "_NVR_DIR_\\Package000\\", -1, 0, kT0, kT0));
        // The listing has to leave the entry out too, so that a find doesn't report a file that
        // can't be opened.
        QVERIFY(listed.filter("a0001.kvr").isEmpty());
    }

    // Data up to the bad stretch arrives, then the position reads 200.
    void readFailurePartWay()
    {
        Sink sink;
        const int handle = DALV_GetStreamByFile(nvrName("bad.kvr").c_str(), 8, 0, &Sink::callback, &sink);
        QVERIFY(handle >= 0);
        QTRY_COMPARE(DALV_GetPos(handle), int(DALV_POS_FAILED));
        const std::vector<std::uint8_t> whole = fixture::recording(kT0.addSecs(200), 10);
        // The fault begins at half of the stored bytes, and these include the 40-byte header that
        // arrives separately. Of 32,000 stored bytes, 16,000 - 40 = 15,960 would come as data.
        const std::size_t good = m_entries[5].dataBytes / 2 - 40;
        const std::vector<std::uint8_t> data = sink.dataCopy();
        QCOMPARE(data.size(), good);
        QVERIFY(std::equal(data.begin(), data.end(), whole.begin() + 40));
        DALV_Stop(handle);
    }

    void streamByTime_data()
    {
        QTest::addColumn<int>("fromSecs");
        QTest::addColumn<int>("toSecs");
        QTest::addColumn<int>("firstSecs"); // first delivered frame (a key frame)
        QTest::addColumn<int>("lastMs");    // last delivered frame
        // The start moves back to the key frame at second 2. The end second counts in full, and
        // with a frame every 200 ms its last one is at 5,800 ms.
        QTest::newRow("inside one file") << 3 << 5 << 2 << 5800;
        QTest::newRow("across two files") << 8 << 12 << 8 << 12800;
        // a0002.kvr starts at second 10 and has key frames at 10, 12 and 14, so 15 goes back to
        // 14. The stream then carries on in a0003.kvr up to 31,800 ms.
        QTest::newRow("over a gap") << 15 << 31 << 14 << 31800;
        QTest::newRow("before the first") << -50 << 1 << 0 << 1800;
    }

    void streamByTime()
    {
        QFETCH(int, fromSecs);
        QFETCH(int, toSecs);
        QFETCH(int, firstSecs);
        QFETCH(int, lastMs);
        std::vector<Frame> got;
        streamFramesByTime(nvr(), fromSecs, toSecs, &got);
        QVERIFY(!got.empty());
        QVERIFY(got.front().key);
        // The delivery starts right at a frame, with no leftover packs of an earlier one in front.
        QCOMPARE(got.front().offset, std::size_t(0));
        QCOMPARE(got.front().time, kT0.addSecs(firstSecs));
        QCOMPARE(got.back().time, kT0.addMSecs(lastMs));
        // Strictly rising times show that nothing is repeated or out of order where one file
        // passes into the next.
        for (std::size_t i = 1; i < got.size(); ++i)
            QVERIFY(got[i - 1].time < got[i].time);
    }

    // A range within a recording long enough that the searches for its first key frame and its
    // last frame take many probes, at both ends, inside it and beyond it.
    void streamByTimeInLongRecording_data()
    {
        QTest::addColumn<int>("fromSecs");
        QTest::addColumn<int>("toSecs");
        QTest::newRow("whole recording") << 0 << 599;
        QTest::newRow("wider than it") << -30 << 700;
        QTest::newRow("odd edges") << 1 << 598;
        QTest::newRow("one second in the middle") << 301 << 301;
        QTest::newRow("first seconds") << 0 << 3;
        QTest::newRow("last seconds") << 596 << 599;
        QTest::newRow("near the start to the middle") << 5 << 420;
        QTest::newRow("the middle to near the end") << 177 << 590;
    }

    void streamByTimeInLongRecording()
    {
        QFETCH(int, fromSecs);
        QFETCH(int, toSecs);
        constexpr int kSeconds = 600;
        const QString disk = m_dir.filePath("long.img");
        // The first row writes the image and the later ones reuse it; it stays unchanged, as the
        // rows only stream from it.
        if (!QFile::exists(disk)) {
            const std::vector<fixture::Recording> one{
                fixture::Recording{FolderKind::NvrPackage, "long.kvr", kT0, kSeconds, 0, 1, true}};
            QVERIFY(!fixture::writeDisk(disk, one).empty());
        }
        std::vector<Frame> got;
        streamFramesByTime(disk + "_NVR_DIR_\\Package000\\", fromSecs, toSecs, &got);
        QVERIFY(!got.empty());
        QVERIFY(got.front().key);
        // Key frames every two seconds: the one at or before the start, within the recording.
        const int firstKeySecs = qBound(0, fromSecs, kSeconds - 1) / 2 * 2;
        QCOMPARE(got.front().time, kT0.addSecs(firstKeySecs));
        QCOMPARE(got.back().time, kT0.addMSecs(qint64(qMin(toSecs, kSeconds - 1)) * 1000 + 800));
        // Counts whole seconds with both ends included, five frames each. For 177 to 590 that is
        // (590 - 176 + 1) * 5 = 2,075.
        QCOMPARE(int(got.size()), (qMin(toSecs, kSeconds - 1) - firstKeySecs + 1) * fixture::kFramesPerSecond);
    }

    void streamByTimeFailures()
    {
        Sink sink;
        const QByteArray folder = nvr().toLocal8Bit();
        const DALV_DISK_TARGET target{folder.constData(), {0, 0, 0}};
        // Seconds 20 to 29 are the gap on channel 0. A find there opens with an empty list, but a
        // stream has nothing to play and is refused.
        const DALV_TIME start = dalvTime(kT0.addSecs(20));
        const DALV_TIME end = dalvTime(kT0.addSecs(29));
        QCOMPARE(DALV_GetStreamByTime(&target, &start, &end, 1, 8, &Sink::callback, &sink), -1);
        QCOMPARE(DALV_GetLastError(), int(DALV_ERR_NOT_FOUND));
        // Channel 1 of the caller is channel 0 of this folder: channel 0 is no channel.
        QCOMPARE(DALV_GetStreamByTime(&target, &start, &end, 0, 8, &Sink::callback, &sink), -1);
        QCOMPARE(DALV_GetLastError(), int(DALV_ERR_PARAM));
    }

    void setPosByTime_data()
    {
        QTest::addColumn<int>("atMs");
        QTest::addColumn<int>("keyMs");
        QTest::newRow("on a key frame") << 4000 << 4000;
        // Key frames lie at 0, 2, 4, 6 and 8 seconds, so second 7 goes back to 6 and the last
        // second, 9, to 8.
        QTest::newRow("between key frames") << 7000 << 6000;
        QTest::newRow("first second") << 0 << 0;
        QTest::newRow("last second") << 9000 << 8000;
        QTest::newRow("backwards to the start") << 1000 << 0;
    }

    // After a seek the next bytes start at the key frame at or before that second.
    void setPosByTime()
    {
        QFETCH(int, atMs);
        QFETCH(int, keyMs);
        Sink sink;
        // The seek is made from inside the third block's callback, while the stream is still
        // running. Waiting for it from outside could come too late for so short a recording.
        sink.seekAtBlock = 3;
        sink.seekTo = dalvTime(kT0.addMSecs(atMs));
        const int handle = DALV_GetStreamByFile(nvrName("a0001.kvr").c_str(), 1, 0, &Sink::callback, &sink);
        QVERIFY(handle >= 0);
        QTRY_COMPARE(DALV_GetPos(handle), int(DALV_POS_DONE));
        DALV_Stop(handle);
        QCOMPARE(sink.seekResult.load(), 1);
        const std::vector<std::uint8_t> data = sink.dataCopy();
        // Looks only at the bytes after the mark, since those before it belong to the old
        // position.
        const std::vector<Frame> after =
            frames(std::vector<std::uint8_t>(data.begin() + std::ptrdiff_t(sink.seekMark.load()), data.end()));
        QVERIFY(!after.empty());
        // Offset 0 means that no block read for the old position was delivered after the seek.
        QCOMPARE(after.front().offset, std::size_t(0));
        QVERIFY(after.front().key);
        QCOMPARE(after.front().time, kT0.addMSecs(keyMs));
        // Playing goes on to the recording's last frame, 9,800 ms, whichever second was asked for.
        QCOMPARE(after.back().time, kT0.addMSecs(9800));
    }

    void setPosOutsideStream()
    {
        Sink sink;
        // Slows the callback so that the stream is still running when the position is checked at
        // the end.
        sink.sleepMs = 20;
        const int handle = DALV_GetStreamByFile(nvrName("a0001.kvr").c_str(), 1, 0, &Sink::callback, &sink);
        QVERIFY(handle >= 0);
        // The recording covers seconds 0 to 9, so 10 is the first one outside.
        const DALV_TIME outside = dalvTime(kT0.addSecs(10));
        QCOMPARE(DALV_SetPosByTime(handle, &outside), 0);
        QCOMPARE(DALV_GetLastError(), int(DALV_ERR_TIME));
        QCOMPARE(DALV_SetPosByTime(handle + 1000, &outside), 0);
        QCOMPARE(DALV_GetLastError(), int(DALV_ERR_HANDLE));
        // The refused seek must not have ended or failed the stream; both would read as at least
        // the done value.
        QVERIFY(DALV_GetPos(handle) < int(DALV_POS_DONE));
        DALV_Stop(handle);
    }

    // A stop from another thread waits for the callback in progress; none follows it.
    void stopWhileConsumerIsSlow()
    {
        Sink sink;
        sink.sleepMs = 100;
        const int handle = DALV_GetStreamByFile(nvrName("a0001.kvr").c_str(), 1, 0, &Sink::callback, &sink);
        QVERIFY(handle >= 0);
        // Waits until a callback is under way, as the stop has to meet one in progress for the
        // test to mean anything.
        QTRY_VERIFY(sink.blocks.load() >= 1 && sink.inCallback);
        QCOMPARE(DALV_Stop(handle), 1);
        QVERIFY(!sink.inCallback);
        // Set only once DALV_Stop() has returned. The call it waited for is allowed, the ones
        // after it aren't.
        sink.stopped = true;
        const int blocks = sink.blocks;
        // Longer than the 100 ms a callback takes, so a delivery still to come would be seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        QCOMPARE(sink.blocks.load(), blocks);
        QCOMPARE(sink.callsAfterStop.load(), 0);
    }

    void stopFromOwnCallback()
    {
        Sink sink;
        sink.stopInCallback = true;
        const int handle = DALV_GetStreamByFile(nvrName("a0001.kvr").c_str(), 1, 0, &Sink::callback, &sink);
        QVERIFY(handle >= 0);
        // The stop must return 1 to its own callback. If it waited there for that callback to end,
        // it would never come back.
        QTRY_COMPARE(sink.selfStopResult.load(), 1);
        // The handle is released after the callback has returned, so this is polled as well.
        QTRY_COMPARE(DALV_Debug_OpenHandles(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCOMPARE(sink.blocks.load(), 1);
        QCOMPARE(sink.callsAfterStop.load(), 0);
        QCOMPARE(DALV_GetPos(handle), -1);
    }

    void deviceLog()
    {
        // Lays out one 68-byte record: the time from byte 0, major and minor type at 16 and 20, a
        // user name at 24 and a value in byte 64, so that comparing whole records covers more than
        // the searched fields.
        auto record = [](const char* time, int major, int minor) {
            std::vector<std::uint8_t> r(68, 0);
            std::memcpy(r.data(), time, 14);
            std::memcpy(&r[16], &major, 4);
            std::memcpy(&r[20], &minor, 4);
            std::memcpy(&r[24], "admin", 5);
            r[64] = 255;
            return r;
        };
        std::vector<std::vector<std::uint8_t>> logs = {
            record("20240305090000", 1, 3), record("20240305100000", 2, 7), record("20240305110000", 1, 4),
            record("20240306100000", 1, 3)};
        // More than the 2,000 a search returns, and on a later day with another major type, so the
        // small searches don't meet them.
        for (int i = 0; i < 2100; ++i)
            logs.push_back(record("20240310120000", 3, 1));
        const QString path = m_dir.filePath("log.img");
        // writeDisk() returns one placement per recording, so without recordings the result is
        // empty even on success. That is why the file's existence is checked next.
        QVERIFY(fixture::writeDisk(path, {}, {FolderKind::Root}, {}, logs).empty());
        QVERIFY(QFile::exists(path));

        // Collects a search's records and closes it. A search that can't be opened also gives an
        // empty list, so each call here expects a definite number above zero.
        auto search = [&](int major, int minor, const char* from, const char* to) {
            const DALV_TIME start = dalvTime(QDateTime::fromString(from, "yyyyMMddHHmmss"));
            const DALV_TIME end = dalvTime(QDateTime::fromString(to, "yyyyMMddHHmmss"));
            const int handle = DALV_FindLog(path.toLocal8Bit().constData(), 3, major, minor, &start, &end);
            std::vector<std::vector<std::uint8_t>> out;
            if (handle < 0)
                return out;
            DALV_LOG_RECORD rec;
            while (DALV_FindNextLog(handle, &rec))
                out.emplace_back(rec.bytes, rec.bytes + 68);
            DALV_FindLogClose(handle);
            return out;
        };
        auto day = search(0, 0, "20240305000000", "20240305235959");
        QCOMPARE(day.size(), std::size_t(3));
        QCOMPARE(day[1], logs[1]);
        // Minor type 0 matches every minor: records 1, 3 and 4 have major type 1, and two of them
        // minor type 3.
        QCOMPARE(search(1, 0, "20240305000000", "20240306235959").size(), std::size_t(3));
        QCOMPARE(search(1, 3, "20240305000000", "20240306235959").size(), std::size_t(2));
        // Start and end are the same second, and the record from that second is found, so both
        // ends are included.
        QCOMPARE(search(0, 0, "20240305100000", "20240305100000").size(), std::size_t(1));
        // The library hands out at most 2000 records per search.
        QCOMPARE(search(3, 0, "20240301000000", "20240331235959").size(), std::size_t(2000));
        QCOMPARE(DALV_FindLog(m_dir.filePath("absent.img").toLocal8Bit().constData(), 3, 0, 0, nullptr, nullptr), -1);
    }

    // Disk texts reach the image through the volume table; the disk is only ever read.
    void volumeTablePaths()
    {
        const QString table = m_dir.filePath("volumes.txt");
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Both names lead to the same image, once as a physical drive and once as a drive letter.
        f.write(QString("disk 1 %1\nletter E %1\n").arg(m_disk).toLocal8Bit());
        f.close();
        QFile image(m_disk);
        QVERIFY(image.open(QIODevice::ReadOnly));
        const QByteArray before = image.readAll();
        image.close();
        // With write permission gone, an attempt to open the image for writing fails for an
        // ordinary user. The byte comparison at the end covers the rest.
        QVERIFY(QFile::setPermissions(m_disk, QFile::ReadOwner));
        qputenv("KORVANE_VOLUMES", table.toLocal8Bit());
        for (const QString& disk : {QString("\\\\.\\PHYSICALDRIVE1"), QString("E:\\")}) {
            const int handle = openFind(disk + "_NVR_DIR_\\Package000\\", 3, 0, kT0, kT0);
            QVERIFY(handle >= 0);
            const QStringList names = listNames(handle);
            // Names begin with the disk text the caller used, not the image's real path, so they
            // can be handed back to open a stream.
            QCOMPARE(names, QStringList{disk + "_NVR_DIR_\\Package000\\b0001.kvr"});
            Sink sink;
            const int stream = DALV_GetStreamByFile(names[0].toLocal8Bit().constData(), 8, 0, &Sink::callback, &sink);
            QVERIFY(stream >= 0);
            QTRY_COMPARE(DALV_GetPos(stream), int(DALV_POS_DONE));
            DALV_Stop(stream);
            const int root = openFind(disk, -1, 0, kT0.addDays(1), kT0.addDays(1));
            // "E:\" already ends in a backslash while the physical drive text doesn't, and the
            // name must contain exactly one in both cases.
            QCOMPARE(listNames(root), QStringList{(disk.endsWith('\\') ? disk : disk + "\\") + "r0001.kvr"});
        }
        // The variable applies to the whole process, so it is removed to keep the table from
        // affecting other tests.
        qunsetenv("KORVANE_VOLUMES");
        QVERIFY(QFile::setPermissions(m_disk, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(image.open(QIODevice::ReadOnly));
        QCOMPARE(image.readAll(), before);
    }
};

QTEST_GUILESS_MAIN(TestDalvern)
#include "tst_dalvern.moc"
