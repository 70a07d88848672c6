// Backup trees: the index reader and the stream reader on trees that kvgen writes, with the tree
// mounted as drive X: through a volume table.
#include "BackupReader.h"
#include "RunKvgen.h"

#include <QtTest>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct KeyFrame
{
    QString time; // 14 digits
    qint64 offset = 0;
};

struct Recording
{
    QString path; // relative, backslashes
    QString start;
    QString end;
    int type = 0;
    QString deviceKey;
    int channel = 0;
    qint64 bytes = 0;
    std::vector<KeyFrame> keyFrames;
};

// What one kvgen run wrote, read back from its manifest.
struct Tree
{
    QString dir;
    std::vector<Recording> recordings;

    const Recording& recording(int i) const { return recordings.at(static_cast<std::size_t>(i)); }
    // "X:\" + the manifest's relative path: the text the reader builds.
    std::string drivePath(const Recording& r) const { return ("X:\\" + r.path).toStdString(); }
    QString nativePath(const Recording& r) const { return dir + '/' + QString(r.path).replace('\\', '/'); }
};

SdkTime sdkTime(const QString& digits)
{
    SdkTime t;
    t.year = digits.mid(0, 4).toInt();
    t.month = digits.mid(4, 2).toInt();
    t.day = digits.mid(6, 2).toInt();
    t.hour = digits.mid(8, 2).toInt();
    t.minute = digits.mid(10, 2).toInt();
    t.second = digits.mid(12, 2).toInt();
    return t;
}

BackupSearchParam request(const char* root, const QString& start, const QString& end, int type = 0)
{
    const SdkTime s = sdkTime(start);
    const SdkTime e = sdkTime(end);
    BackupSearchParam p;
    p.root = root;
    p.startYear = s.year;
    p.startMonth = s.month;
    p.startDay = s.day;
    p.startHour = s.hour;
    p.startMinute = s.minute;
    p.startSecond = s.second;
    p.endYear = e.year;
    p.endMonth = e.month;
    p.endDay = e.day;
    p.endHour = e.hour;
    p.endMinute = e.minute;
    p.endSecond = e.second;
    p.recordType = type;
    return p;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects what a stream delivers. Callbacks run on the reader's thread.
struct Sink
{
    mutable QMutex mutex;
    QByteArray header;
    int headerCalls = 0;
    QByteArray data;
    std::vector<int> blockSizes;
    std::vector<int> progress; // XQS_GetPos after each block, as the player would poll it
    bool dataBeforeHeader = false;
    int wrongHandle = 0;
    int handle = -1;
    CBackupReader* reader = nullptr;

    // Hooks run on the reader's thread before a data block is stored (0-based block index).
    std::function<void(Sink&, int)> onBlock;
    std::atomic<int> calls{0};

    // Opens a stream by file into this sink; the first callback waits until the handle is known.
    int open(CBackupReader& by, const std::string& path, int blockKiB = 8, qint64 startOffset = 0)
    {
        reader = &by;
        QMutexLocker locker(&mutex);
        handle = by.XQS_GetStreamByFile(path.c_str(), blockKiB, startOffset, &Sink::callback, this);
        return handle;
    }

    // A block hook that polls the progress after each block, as the player's loop would.
    static void pollProgress(Sink& s, int)
    {
        const int pos = s.reader->XQS_GetPos(s.handle);
        QMutexLocker locker(&s.mutex);
        s.progress.push_back(pos);
    }

    static void callback(int handle, int type, unsigned char* bytes, int length, void* user)
    {
        auto* sink = static_cast<Sink*>(user);
        ++sink->calls;
        QMutexLocker locker(&sink->mutex);
        if (sink->handle >= 0 && handle != sink->handle)
            ++sink->wrongHandle;
        if (type == 1) {
            ++sink->headerCalls;
            sink->header = QByteArray(reinterpret_cast<const char*>(bytes), length);
            return;
        }
        if (sink->headerCalls == 0)
            sink->dataBeforeHeader = true;
        const int index = static_cast<int>(sink->blockSizes.size());
        sink->blockSizes.push_back(length);
        sink->data.append(reinterpret_cast<const char*>(bytes), length);
        if (sink->onBlock) {
            locker.unlock();
            sink->onBlock(*sink, index);
        }
    }
};

} // namespace

class BackupReaderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    int m_trees = 0;
    CBackupReader m_reader;

    // Runs kvgen backup into a fresh folder and mounts it as X:.
    Tree makeTree(const QStringList& args)
    {
        Tree tree;
        tree.dir = m_tmp.filePath(QStringLiteral("tree%1").arg(++m_trees));
        QByteArray manifest;
        if (!testsupport::runKvgen(QStringList{"backup", "--out", tree.dir} + args, &manifest))
            return Tree();
        std::map<QString, std::size_t> byPath;
        for (const QByteArray& line : manifest.split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.value(0) == "recording" && f.size() == 8) {
                Recording r;
                r.path = QString::fromUtf8(f[1]);
                r.start = QString::fromUtf8(f[2]);
                r.end = QString::fromUtf8(f[3]);
                r.type = f[4].toInt();
                r.deviceKey = QString::fromUtf8(f[5]);
                r.channel = f[6].toInt();
                r.bytes = f[7].toLongLong();
                byPath[r.path] = tree.recordings.size();
                tree.recordings.push_back(r);
            } else if (f.value(0) == "keyframe" && f.size() == 4) {
                tree.recordings[byPath.at(QString::fromUtf8(f[1]))].keyFrames.push_back(
                    KeyFrame{QString::fromUtf8(f[2]), f[3].toLongLong()});
            }
        }
        mount(tree.dir);
        return tree;
    }

    // A new table file each time: the system layer reloads when the variable changes.
    void mount(const QString& dir)
    {
        const QString table = m_tmp.filePath(QStringLiteral("volumes%1.txt").arg(m_trees));
        QFile file(table);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("letter X %1 type=fixed\n").arg(dir).toUtf8());
        file.close();
        qputenv("KORVANE_VOLUMES", table.toUtf8());
    }

    // Waits until a stream has delivered everything, then stops it.
    static bool finish(CBackupReader& reader, int handle)
    {
        QDeadlineTimer deadline(60000);
        while (reader.XQS_GetPos(handle) < 100 && !deadline.hasExpired())
            QTest::qWait(5);
        const bool done = reader.XQS_GetPos(handle) == 100;
        return reader.XQS_Stop(handle) && done;
    }

private slots:
    void initTestCase();

    // index reader
    void indexFolder_data();
    void indexFolder();
    void dayOrder_data();
    void dayOrder();
    void deviceChannels();
    void timeSearch_data();
    void timeSearch();
    void malformedIndex_data();
    void malformedIndex();
    void headerCheck();

    // stream reader
    void streamByFile();
    void streamByTime_data();
    void streamByTime();
    void rangeAcrossDaylightSaving();
    void packetAcrossSearchChunks();
    void seekByTime();
    void badStreams();
    void handleTable();
    void stopDuringDelivery_data();
    void stopDuringDelivery();
    void largeRecording();
    void longPath();
};

void BackupReaderTest::initTestCase()
{
    QVERIFY(m_tmp.isValid());
}

// ---- index reader ---------------------------------------------------------------------------

void BackupReaderTest::indexFolder_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("index03"); // expected walk, relative to the index folder

    const QString a = QStringLiteral("cam,1,2,20240101100000,20240101100009");
    const QString b = QStringLiteral("door,7,0,20240101100000,20240101100009");
    QTest::newRow("RecordFile") << QStringList{"--rec", a} << "RecordFile"
                                << QStringList{"20240101\\cam_1_2\\index03.bin"};
    QTest::newRow("BackupFile") << QStringList{"--folder", "BackupFile", "--rec", b} << "BackupFile"
                                << QStringList{"20240101\\door_7_0\\index03.bin"};
    QTest::newRow("both: RecordFile wins")
        << QStringList{"--folder", "BackupFile", "--rec", b, "--folder", "RecordFile", "--rec", a} << "RecordFile"
        << QStringList{"20240101\\cam_1_2\\index03.bin"};
    QTest::newRow("neither") << QStringList{"--day-order", "asc"} << "BackupFile" << QStringList{};
}

void BackupReaderTest::indexFolder()
{
    QFETCH(QStringList, args);
    QFETCH(QString, folder);
    QFETCH(QStringList, index03);
    const Tree tree = makeTree(args);
    QVERIFY(!tree.dir.isEmpty());

    for (const char* root : {"X:", "X:\\"}) {
        QCOMPARE(QString::fromStdString(CBackupReader::IndexRootPath(root)), folder);
        std::vector<std::string> walked;
        QCOMPARE(m_reader.WalkIndex(root, walked), index03.size());
        QStringList got;
        for (const std::string& path : walked)
            got << QString::fromStdString(path);
        QStringList want;
        for (const QString& path : index03)
            want << "X:\\" + folder + "\\" + path;
        QCOMPARE(got, want);
    }
}

void BackupReaderTest::dayOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("days");
    for (const char* order : {"asc", "desc", "given"}) {
        QTest::addRow("%s, 1 Jan first", order) << order << QStringList{"20240101", "20240102", "20231231"};
        QTest::addRow("%s, 2 Jan first", order) << order << QStringList{"20240102", "20231231", "20240101"};
    }
}

void BackupReaderTest::dayOrder()
{
    QFETCH(QString, order);
    QFETCH(QStringList, days);
    QStringList args{"--day-order", order};
    for (const QString& day : days)
        args << "--rec" << "cam,1,1," + day + "120000," + day + "120010";
    const Tree tree = makeTree(args);
    QVERIFY(!tree.dir.isEmpty());

    std::vector<std::string> index02;
    QCOMPARE(m_reader.ReadDayIndex("X:\\RecordFile\\index01.bin", index02), 3);
    const std::vector<std::string> newestFirst{"X:\\RecordFile\\20240102\\index02.bin",
                                               "X:\\RecordFile\\20240101\\index02.bin",
                                               "X:\\RecordFile\\20231231\\index02.bin"};
    QCOMPARE(index02, newestFirst);

    // Inserting into a list that already holds days keeps it in descending order.
    std::vector<std::string> merged{"X:\\RecordFile\\20240201\\index02.bin", "X:\\RecordFile\\20240101\\index02.bin"};
    QCOMPARE(m_reader.ReadDayIndex("X:\\RecordFile\\index01.bin", merged), 3);
    QCOMPARE(merged.size(), std::size_t(5));
    QVERIFY(std::is_sorted(merged.rbegin(), merged.rend()));
}

void BackupReaderTest::deviceChannels()
{
    // cam_1 has channels 3, 1 (day one) and 3 again (day two); door_2 records only on day two.
    const Tree tree = makeTree({"--rec", "cam,1,3,20240101080000,20240101080010",   //
                                "--rec", "cam,1,1,20240101090000,20240101090010",   //
                                "--rec", "cam,1,3,20240102080000,20240102080010",   //
                                "--rec", "door,2,5,20240102100000,20240102100010"});
    QVERIFY(!tree.dir.isEmpty());

    // The range (day one only) is not used: every day of the tree is read.
    BackupDeviceMap devices;
    QCOMPARE(m_reader.GetDeviceChannels(devices, request("X:", "20240101000000", "20240101235959")), 2);
    const BackupDeviceMap want{{"cam_1", {1, 3}}, {"door_2", {5}}};
    QCOMPARE(devices, want);

    // Keys already in the map are extended, not counted again.
    BackupDeviceMap more{{"cam_1", {0, 2}}};
    QCOMPARE(m_reader.GetDeviceChannels(more, request("X:\\", "20240101000000", "20240101235959")), 1);
    QCOMPARE(more.at("cam_1"), (std::vector<int>{0, 1, 2, 3}));
}

void BackupReaderTest::timeSearch_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("files"); // file names expected in the map

    // The tree (see timeSearch): cam_1_1 records 10:00:00-10:59:59 (type 1) and 12:00:00-12:00:30
    // (type 4) on 1 Jan, 23:30:00-00:30:00 across midnight (type 1, in the 1 Jan folder).
    const QString morning = "20240101100000_20240101105959_1.mp4";
    const QString noon = "20240101120000_20240101120030_4.mp4";
    const QString night = "20240101233000_20240102003000_1.mp4";
    QTest::newRow("whole day") << "cam_1_1" << "20240101000000" << "20240101235959" << 0
                               << QStringList{morning, noon, night};
    QTest::newRow("ends exactly at range start") << "cam_1_1" << "20240101105959" << "20240101110000" << 0
                                                 << QStringList{morning};
    QTest::newRow("ends a second before range start") << "cam_1_1" << "20240101110000" << "20240101115959" << 0
                                                      << QStringList{};
    QTest::newRow("starts exactly at range end") << "cam_1_1" << "20240101090000" << "20240101100000" << 0
                                                 << QStringList{morning};
    QTest::newRow("starts a second after range end") << "cam_1_1" << "20240101090000" << "20240101095959" << 0
                                                     << QStringList{};
    QTest::newRow("record type") << "cam_1_1" << "20240101000000" << "20240101235959" << 4 << QStringList{noon};
    // The 1 Jan folder ends at 23:59:59 before the range: not scanned, although its last
    // recording runs into 2 Jan.
    QTest::newRow("day folder before the range") << "cam_1_1" << "20240102000000" << "20240102235959" << 0
                                                 << QStringList{};
    QTest::newRow("day folder after the range") << "cam_1_1" << "20231231000000" << "20231231235959" << 0
                                                << QStringList{};
    QTest::newRow("other channel") << "cam_1_2" << "20240101000000" << "20240101235959" << 0
                                   << QStringList{"20240101100000_20240101100010_1.mp4"};
    QTest::newRow("unknown device folder") << "cam_1" << "20240101000000" << "20240101235959" << 0 << QStringList{};
    QTest::newRow("case matters") << "CAM_1_1" << "20240101000000" << "20240101235959" << 0 << QStringList{};
}

void BackupReaderTest::timeSearch()
{
    QFETCH(QString, folderName);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, type);
    QFETCH(QStringList, files);
    static Tree tree;
    if (tree.dir.isEmpty()) {
        tree = makeTree({"--rec", "cam,1,1,20240101100000,20240101105959,1", //
                         "--rec", "cam,1,1,20240101120000,20240101120030,4", //
                         "--rec", "cam,1,1,20240101233000,20240102003000,1", //
                         "--rec", "cam,1,2,20240101100000,20240101100010,1"});
        QVERIFY(!tree.dir.isEmpty());
    } else {
        mount(tree.dir);
    }

    for (const char* root : {"X:", "X:\\"}) {
        BackupFileMap map;
        m_reader.SearchFilesToMap(map, folderName.toLatin1().constData(), request(root, start, end, type));
        QStringList got;
        for (const auto& entry : map) {
            const QString path = QString::fromStdString(entry.first);
            QVERIFY2(path.startsWith("X:\\RecordFile\\20240101\\" + folderName + "\\"), qPrintable(path));
            QVERIFY(QFile::exists(tree.dir + '/' + path.mid(3).replace('\\', '/')));
            got << path.section('\\', -1);
            QCOMPARE(entry.second, got.last().section('_', 2, 2).section('.', 0, 0).toInt());
        }
        files.sort();
        QCOMPARE(got, files);
    }
}

void BackupReaderTest::malformedIndex_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("days");       // day paths read from index01
    QTest::addColumn<int>("index03");    // paths the walk yields
    QTest::addColumn<int>("recordings"); // recordings a whole-tree search finds on cam_1_1

    // Healthy tree: two days; day one has cam_1_1 (3 recordings) and cam_1_2; day two cam_1_1 (1).
    QTest::newRow("healthy") << "" << 2 << 3 << 4;
    QTest::newRow("index01 short header") << "short-header=RecordFile/index01.bin" << 0 << 0 << 0;
    QTest::newRow("index01 count too large") << "count-over=RecordFile/index01.bin" << 2 << 3 << 4;
    QTest::newRow("index01 truncated record") << "truncated-record=RecordFile/index01.bin" << 1 << 2 << 3;
    QTest::newRow("index02 short header") << "short-header=RecordFile/20240101/index02.bin" << 2 << 1 << 1;
    QTest::newRow("index02 count too large") << "count-over=RecordFile/20240101/index02.bin" << 2 << 3 << 4;
    QTest::newRow("index02 truncated record") << "truncated-record=RecordFile/20240101/index02.bin" << 2 << 2 << 4;
    QTest::newRow("index03 short header") << "short-header=RecordFile/20240101/cam_1_1/index03.bin" << 2 << 3 << 1;
    QTest::newRow("index03 count too large") << "count-over=RecordFile/20240101/cam_1_1/index03.bin" << 2 << 3 << 4;
    QTest::newRow("index03 truncated record")
        << "truncated-record=RecordFile/20240101/cam_1_1/index03.bin" << 2 << 3 << 3;
}

void BackupReaderTest::malformedIndex()
{
    QFETCH(QString, fault);
    QFETCH(int, days);
    QFETCH(int, index03);
    QFETCH(int, recordings);
    QStringList args{"--rec", "cam,1,1,20240101100000,20240101100010", //
                     "--rec", "cam,1,1,20240101110000,20240101110010", //
                     "--rec", "cam,1,1,20240101120000,20240101120010", //
                     "--rec", "cam,1,2,20240101100000,20240101100010", //
                     "--rec", "cam,1,1,20240102100000,20240102100010"};
    if (!fault.isEmpty())
        args << "--fault" << fault;
    const Tree tree = makeTree(args);
    QVERIFY(!tree.dir.isEmpty());

    std::vector<std::string> dayPaths;
    QCOMPARE(m_reader.ReadDayIndex("X:\\RecordFile\\index01.bin", dayPaths), days);
    std::vector<std::string> walked;
    QCOMPARE(m_reader.WalkIndex("X:", walked), index03);
    QCOMPARE(int(walked.size()), index03);
    BackupFileMap files;
    m_reader.SearchFilesToMap(files, "cam_1_1", request("X:", "20240101000000", "20240102235959"));
    QCOMPARE(int(files.size()), recordings);
    BackupDeviceMap devices;
    QCOMPARE(m_reader.GetDeviceChannels(devices, request("X:", "20240101000000", "20240102235959")),
             days > 0 ? 1 : 0);
}

void BackupReaderTest::headerCheck()
{
    const Tree tree = makeTree({"--rec", "cam,1,1,20240101100000,20240101100003", //
                                "--rec", "cam,1,1,20240101110000,20240101110003", //
                                "--rec", "cam,1,1,20240101120000,20240101120003", //
                                "--fault", "corrupt-header=RecordFile/20240101/cam_1_1/20240101110000_20240101110003_1.mp4",
                                "--fault", "short-recording=RecordFile/20240101/cam_1_1/20240101120000_20240101120003_1.mp4"});
    QCOMPARE(int(tree.recordings.size()), 3);
    QVERIFY(CBackupStreamReader::CheckHeader(tree.drivePath(tree.recording(0)).c_str()));
    QVERIFY(!CBackupStreamReader::CheckHeader(tree.drivePath(tree.recording(1)).c_str()));
    QVERIFY(!CBackupStreamReader::CheckHeader(tree.drivePath(tree.recording(2)).c_str()));
    QVERIFY(!CBackupStreamReader::CheckHeader("X:\\RecordFile\\missing.mp4"));
    // An index file is no recording.
    QVERIFY(!CBackupStreamReader::CheckHeader("X:\\RecordFile\\index01.bin"));
}

// ---- stream reader --------------------------------------------------------------------------

void BackupReaderTest::streamByFile()
{
    const Tree tree = makeTree({"--payload", "h264", "--rec", "cam,1,1,20240101100000,20240101100004"});
    QCOMPARE(int(tree.recordings.size()), 1);
    const Recording& r = tree.recording(0);
    const QByteArray file = readFile(tree.nativePath(r));
    QVERIFY(file.size() > 3 * 8192);

    Sink sink;
    sink.onBlock = &Sink::pollProgress;
    QVERIFY(sink.open(m_reader, tree.drivePath(r)) >= 0);
    QVERIFY(finish(m_reader, sink.handle));

    QCOMPARE(sink.headerCalls, 1);
    QCOMPARE(sink.header, file.left(40));
    QVERIFY(!sink.dataBeforeHeader);
    QCOMPARE(sink.wrongHandle, 0);
    QCOMPARE(sink.data, file.mid(40));
    // 8 KiB blocks; the last one shorter (it may be empty when the data ends on a block edge).
    for (std::size_t i = 0; i + 1 < sink.blockSizes.size(); ++i)
        QCOMPARE(sink.blockSizes[i], 8192);
    QVERIFY(sink.blockSizes.back() < 8192);
    // Progress polled after each block: never back, never past 100; 100 once delivered.
    QVERIFY(std::is_sorted(sink.progress.begin(), sink.progress.end()));
    QVERIFY(sink.progress.front() >= 0 && sink.progress.back() <= 100);
    QCOMPARE(m_reader.XQS_GetPos(sink.handle), 100); // stopped: no longer in the table
}

void BackupReaderTest::streamByTime_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("fromKey"); // key frame where data begins; empty = right after the header
    QTest::addColumn<QString>("toKey");   // key frame where data ends (excluded); empty = end of file

    // The recording runs 10:00:00-10:00:09 with a key frame every second.
    QTest::newRow("whole recording") << "20240101100000" << "20240101100009" << "" << "";
    QTest::newRow("inner range") << "20240101100003" << "20240101100005" << "20240101100003" << "20240101100006";
    QTest::newRow("from its start") << "20240101100000" << "20240101100002" << "" << "20240101100003";
    QTest::newRow("to its end") << "20240101100007" << "20240101100009" << "20240101100007" << "";
    QTest::newRow("one second") << "20240101100004" << "20240101100004" << "20240101100004" << "20240101100005";
    // No packet carries these times: that side stays whole.
    QTest::newRow("start before the recording") << "20240101095950" << "20240101100001" << "" << "20240101100002";
    QTest::newRow("end after the recording") << "20240101100008" << "20240101100030" << "20240101100008" << "";
}

void BackupReaderTest::streamByTime()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, fromKey);
    QFETCH(QString, toKey);
    static Tree tree;
    if (tree.dir.isEmpty())
        tree = makeTree({"--fps", "5", "--rec", "cam,1,1,20240101100000,20240101100009"});
    else
        mount(tree.dir);
    QCOMPARE(int(tree.recordings.size()), 1);
    const Recording& r = tree.recording(0);
    QCOMPARE(int(r.keyFrames.size()), 10);
    auto keyOffset = [&](const QString& time) -> qint64 {
        for (const KeyFrame& key : r.keyFrames) {
            if (key.time == time)
                return key.offset;
        }
        return -1;
    };
    const QByteArray file = readFile(tree.nativePath(r));
    const qint64 from = fromKey.isEmpty() ? 40 : keyOffset(fromKey);
    const qint64 to = toKey.isEmpty() ? file.size() : keyOffset(toKey);
    QVERIFY(from > 0 && to > from);

    Sink sink;
    const SdkTime s = sdkTime(start);
    const SdkTime e = sdkTime(end);
    const int handle = m_reader.XQS_GetStreamByTime(tree.drivePath(r).c_str(), &s, &e, 8, &Sink::callback, &sink);
    QVERIFY(handle >= 0);
    QVERIFY(finish(m_reader, handle));
    QCOMPARE(sink.header, file.left(40));
    QCOMPARE(sink.data.size(), to - from);
    QVERIFY(sink.data == file.mid(int(from), int(to - from)));
}

void BackupReaderTest::rangeAcrossDaylightSaving()
{
    // Berlin (the test's zone) moves from 02:00 to 03:00 on 31 March 2024: the recording's packets
    // read 01:59:58, 01:59:59, 03:00:00, 03:00:01, 03:00:02.
    const Tree tree = makeTree({"--rec", "cam,1,1,20240331015958,20240331030002"});
    QCOMPARE(int(tree.recordings.size()), 1);
    const Recording& r = tree.recording(0);
    QCOMPARE(int(r.keyFrames.size()), 5);
    QCOMPARE(r.keyFrames.at(2).time, QStringLiteral("20240331030000"));
    const QByteArray file = readFile(tree.nativePath(r));

    Sink sink;
    const SdkTime s = sdkTime("20240331015959");
    const SdkTime e = sdkTime("20240331030000");
    const int handle = m_reader.XQS_GetStreamByTime(tree.drivePath(r).c_str(), &s, &e, 8, &Sink::callback, &sink);
    QVERIFY(handle >= 0);
    QVERIFY(finish(m_reader, handle));
    const qint64 from = r.keyFrames.at(1).offset;
    const qint64 to = r.keyFrames.at(3).offset;
    QCOMPARE(sink.data.size(), int(to - from));
    QVERIFY(sink.data == file.mid(int(from), int(to - from)));
}

void BackupReaderTest::packetAcrossSearchChunks()
{
    // One 80 KB key-frame pack a second: some pack straddles each 1 MiB step of the search.
    const Tree tree = makeTree({"--fps", "1", "--gop", "1", "--frame-bytes", "20000", "--rec",
                                "cam,1,1,20240101100000,20240101100039"});
    QCOMPARE(int(tree.recordings.size()), 1);
    const Recording& r = tree.recording(0);
    QCOMPARE(int(r.keyFrames.size()), 40);
    const QByteArray file = readFile(tree.nativePath(r));
    bool straddles = false;
    for (std::size_t i = 0; i + 1 < r.keyFrames.size(); ++i) {
        for (qint64 edge = 40 + (1 << 20); edge < file.size(); edge += 1 << 20)
            straddles |= r.keyFrames[i].offset < edge && r.keyFrames[i + 1].offset > edge;
    }
    QVERIFY(straddles);

    // Every key frame is found, wherever the chunk edges fall.
    for (std::size_t i = 1; i + 1 < r.keyFrames.size(); ++i) {
        const KeyFrame& key = r.keyFrames[i];
        Sink sink;
        const SdkTime s = sdkTime(key.time);
        const SdkTime e = sdkTime(r.end);
        const int handle =
            m_reader.XQS_GetStreamByTime(tree.drivePath(r).c_str(), &s, &e, 64, &Sink::callback, &sink);
        QVERIFY(handle >= 0);
        QVERIFY(finish(m_reader, handle));
        QVERIFY2(sink.data.size() == file.size() - key.offset, qPrintable(key.time));
    }
}

void BackupReaderTest::seekByTime()
{
    // About 500 KB a second with a key frame every second: the seek's search needs more than one
    // 1 MiB step.
    const Tree tree = makeTree({"--fps", "4", "--frame-bytes", "75000", "--rec",
                                "cam,1,1,20240101100000,20240101100009"});
    QCOMPARE(int(tree.recordings.size()), 1);
    const Recording& r = tree.recording(0);
    const QByteArray file = readFile(tree.nativePath(r));
    auto past = std::find_if(r.keyFrames.begin(), r.keyFrames.end(),
                             [](const KeyFrame& key) { return key.offset > 40 + (1 << 20); });
    QVERIFY(past != r.keyFrames.end() && past + 1 != r.keyFrames.end());
    const KeyFrame& target = *past;

    // The seek is asked from the first block's callback, so it lands before the next block.
    struct Seek
    {
        bool found = false;
        int progressAfter = -1;
    } seek;
    Sink sink;
    const SdkTime at = sdkTime(target.time);
    sink.onBlock = [&](Sink& s, int index) {
        if (index == 0)
            seek.found = s.reader->XQS_SetPosByTime(s.handle, &at);
        else if (index == 2) // progress is updated after each block's callback
            seek.progressAfter = s.reader->XQS_GetPos(s.handle);
    };
    QVERIFY(sink.open(m_reader, tree.drivePath(r)) >= 0);
    QVERIFY(finish(m_reader, sink.handle));
    QVERIFY(seek.found);
    QCOMPARE(sink.blockSizes.at(0), 8192);
    QVERIFY(sink.data == file.mid(40, 8192) + file.mid(int(target.offset)));
    // Delivered counts from the seek position: (offset + one block) of the whole file.
    QCOMPARE(seek.progressAfter, int((target.offset + 8192) * 100 / file.size()));

    // A time no packet carries: false, and a stream that is not open: false.
    Sink other;
    const int handle = m_reader.XQS_GetStreamByFile(tree.drivePath(r).c_str(), 8, 0, &Sink::callback, &other);
    QVERIFY(handle >= 0);
    const SdkTime never = sdkTime("20240101110000");
    QVERIFY(!m_reader.XQS_SetPosByTime(handle, &never));
    QVERIFY(finish(m_reader, handle));
    QCOMPARE(other.data, file.mid(40));
    QVERIFY(!m_reader.XQS_SetPosByTime(handle, &at));
}

void BackupReaderTest::badStreams()
{
    const Tree tree = makeTree({"--rec", "cam,1,1,20240101100000,20240101100003", "--fault",
                                "corrupt-header=RecordFile/20240101/cam_1_1/20240101100000_20240101100003_1.mp4"});
    QCOMPARE(int(tree.recordings.size()), 1);
    const QByteArray file = readFile(tree.nativePath(tree.recording(0)));

    // A header the analyser refuses: no header callback, the data still comes.
    Sink corrupt;
    int handle = m_reader.XQS_GetStreamByFile(tree.drivePath(tree.recording(0)).c_str(), 8, 0, &Sink::callback,
                                              &corrupt);
    QVERIFY(handle >= 0);
    QVERIFY(finish(m_reader, handle));
    QCOMPARE(corrupt.headerCalls, 0);
    QCOMPARE(corrupt.data, file.mid(40));

    // A recording that does not open: a handle, nothing delivered, progress 0, a prompt stop.
    Sink missing;
    handle = m_reader.XQS_GetStreamByFile("X:\\RecordFile\\nothing.mp4", 8, 0, &Sink::callback, &missing);
    QVERIFY(handle >= 0);
    QTest::qWait(50);
    QCOMPARE(m_reader.XQS_GetPos(handle), 0);
    // A stop that waited for an end nobody signals would wait 1000 s; a generous limit tells it.
    std::atomic<int> stopped{-1};
    std::thread stopper([&] { stopped = m_reader.XQS_Stop(handle) ? 1 : 0; });
    auto joinStopper = qScopeGuard([&] { stopper.join(); });
    QTRY_COMPARE_WITH_TIMEOUT(stopped.load(), 1, 60000);
    QCOMPARE(missing.calls.load(), 0);

    // A recording that opens but cannot be read (a read error, here a folder): the stream ends
    // instead of delivering empty blocks for ever.
    QVERIFY(QDir(tree.dir).mkpath(QStringLiteral("RecordFile/unreadable.mp4")));
    Sink unreadable;
    handle =
        m_reader.XQS_GetStreamByFile("X:\\RecordFile\\unreadable.mp4", 8, 0, &Sink::callback, &unreadable);
    QVERIFY(handle >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_reader.XQS_GetPos(handle), 100, 5000);
    QVERIFY(m_reader.XQS_Stop(handle));
    QVERIFY(unreadable.calls.load() <= 1);
    QCOMPARE(unreadable.data, QByteArray());

    // Handles that are not in the table.
    QCOMPARE(m_reader.XQS_GetPos(handle), 100);
    QCOMPARE(m_reader.XQS_GetPos(-1), 100);
    QVERIFY(!m_reader.XQS_Stop(handle));
    QVERIFY(!m_reader.XQS_Stop(100));
    QCOMPARE(m_reader.XQS_GetStreamByFile(nullptr, 8, 0, &Sink::callback, &missing), -1);
}

void BackupReaderTest::handleTable()
{
    const Tree tree = makeTree({"--rec", "cam,1,1,20240101100000,20240101100001"});
    QCOMPARE(int(tree.recordings.size()), 1);
    const std::string path = tree.drivePath(tree.recording(0));
    const int threadsBefore = QRT_Thread_Count();

    // Two reader objects share one table.
    CBackupReader second;
    std::vector<Sink> sinks(101);
    std::set<int> handles;
    for (int i = 0; i < 100; ++i) {
        CBackupReader& reader = i % 2 ? second : m_reader;
        const int handle = reader.XQS_GetStreamByFile(path.c_str(), 8, 0, &Sink::callback, &sinks[std::size_t(i)]);
        QCOMPARE(handle, i); // smallest free number first
        handles.insert(handle);
    }
    QCOMPARE(m_reader.XQS_GetStreamByFile(path.c_str(), 8, 0, &Sink::callback, &sinks[100]), -1);
    const SdkTime t = sdkTime("20240101100000");
    QCOMPARE(second.XQS_GetStreamByTime(path.c_str(), &t, &t, 8, &Sink::callback, &sinks[100]), -1);

    // A delivered stream keeps its handle until it is stopped; a freed one is reused.
    QTRY_COMPARE_WITH_TIMEOUT(m_reader.XQS_GetPos(37), 100, 30000);
    QVERIFY(second.XQS_Stop(37));
    QVERIFY(second.XQS_Stop(12));
    QCOMPARE(m_reader.XQS_GetStreamByFile(path.c_str(), 8, 0, &Sink::callback, &sinks[100]), 12);
    QCOMPARE(m_reader.XQS_GetStreamByFile(path.c_str(), 8, 0, &Sink::callback, &sinks[37]), 37);
    for (int handle : handles)
        QVERIFY(m_reader.XQS_Stop(handle));
    QTRY_COMPARE_WITH_TIMEOUT(QRT_Thread_Count(), threadsBefore, 10000);
}

void BackupReaderTest::stopDuringDelivery_data()
{
    QTest::addColumn<bool>("fromCallback");
    QTest::newRow("from another thread") << false;
    QTest::newRow("from the stream's own callback") << true;
}

void BackupReaderTest::stopDuringDelivery()
{
    QFETCH(bool, fromCallback);
    const Tree tree = makeTree({"--frame-bytes", "20000", "--rec", "cam,1,1,20240101100000,20240101100009"});
    QCOMPARE(int(tree.recordings.size()), 1);
    const std::string path = tree.drivePath(tree.recording(0));
    const int threadsBefore = QRT_Thread_Count();

    // The third block's callback either stops its own stream, or holds the stream until the
    // test lets it go while another thread stops it.
    Sink slow;
    QSemaphore inside;
    QSemaphore release;
    std::atomic<int> stopResult{-1};
    slow.onBlock = [&](Sink& s, int index) {
        if (index != 2)
            return;
        if (fromCallback) {
            stopResult = s.reader->XQS_Stop(s.handle) ? 1 : 0;
            return;
        }
        inside.release();
        release.tryAcquire(1, 30000);
    };
    std::thread stopper;
    auto cleanup = qScopeGuard([&] {
        release.release();
        if (stopper.joinable())
            stopper.join();
    });
    QVERIFY(slow.open(m_reader, path, 1) >= 0);

    if (fromCallback) {
        QTRY_COMPARE_WITH_TIMEOUT(stopResult.load(), 1, 30000);
    } else {
        QVERIFY(inside.tryAcquire(1, 30000));
        stopper = std::thread([&] { stopResult = m_reader.XQS_Stop(slow.handle) ? 1 : 0; });
    }
    // The stop takes the stream out of the table at once; while it waits for the blocked
    // callback, the table serves other streams and the freed handle is reused.
    QTRY_COMPARE_WITH_TIMEOUT(m_reader.XQS_GetPos(slow.handle), 100, 10000);
    Sink beside;
    const int next = m_reader.XQS_GetStreamByFile(path.c_str(), 8, 0, &Sink::callback, &beside);
    QCOMPARE(next, slow.handle);
    QVERIFY(finish(m_reader, next));
    QCOMPARE(beside.data.size(), readFile(tree.nativePath(tree.recording(0))).size() - 40);

    if (!fromCallback) {
        QCOMPARE(stopResult.load(), -1); // still waiting for the thread
        release.release();
        stopper.join();
        QCOMPARE(stopResult.load(), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(QRT_Thread_Count(), threadsBefore, 10000);
    // The block in progress when the stop came was the last.
    QCOMPARE(int(slow.blockSizes.size()), 3);
    QCOMPARE(slow.data, readFile(tree.nativePath(tree.recording(0))).mid(40, 3 * 1024));
}

void BackupReaderTest::largeRecording()
{
    // A recording past 2 GiB: its header, a sparse gap, then a real recording's data.
    const Tree tree = makeTree({"--fps", "2", "--rec", "cam,1,1,20240101100000,20240101100003"});
    QCOMPARE(int(tree.recordings.size()), 1);
    const QByteArray small = readFile(tree.nativePath(tree.recording(0)));
    const QString big = tree.dir + "/RecordFile/20240101/cam_1_1/20240101090000_20240101100003_1.mp4";
    const qint64 gap = (qint64(1) << 31) + 7; // just past what 32 bits hold
    {
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(small.left(40)), qint64(40));
        QVERIFY(file.resize(40 + gap));
        QVERIFY(file.seek(40 + gap));
        QCOMPARE(file.write(small.mid(40)), qint64(small.size() - 40));
    }
    const std::string path = "X:\\RecordFile\\20240101\\cam_1_1\\20240101090000_20240101100003_1.mp4";
    const qint64 total = 40 + gap + small.size() - 40;

    // Delivery from an offset past 2 GiB; progress stays within 0..100.
    Sink sink;
    sink.onBlock = &Sink::pollProgress;
    QVERIFY(sink.open(m_reader, path, 8, total - 20000) >= 0);
    QVERIFY(finish(m_reader, sink.handle));
    QCOMPARE(sink.header, small.left(40));
    QVERIFY(sink.data == small.right(20000));
    for (int p : sink.progress)
        QVERIFY2(p >= 0 && p <= 100, qPrintable(QString::number(p)));

    // A time range whose packets lie past 2 GiB.
    Sink ranged;
    const SdkTime s = sdkTime("20240101100001");
    const SdkTime e = sdkTime("20240101100002");
    const int handle = m_reader.XQS_GetStreamByTime(path.c_str(), &s, &e, 8, &Sink::callback, &ranged);
    QVERIFY(handle >= 0);
    QVERIFY(finish(m_reader, handle));
    const Recording& r = tree.recording(0);
    QCOMPARE(ranged.data.size(), int(r.keyFrames.at(3).offset - r.keyFrames.at(1).offset));
    QVERIFY(ranged.data == small.mid(int(r.keyFrames.at(1).offset), ranged.data.size()));
}

void BackupReaderTest::longPath()
{
    // Folders deep enough that the recording's path runs past 300 characters.
    const Tree tree = makeTree({"--rec", "cam,1,1,20240101100000,20240101100002"});
    QCOMPARE(int(tree.recordings.size()), 1);
    QString deep = tree.dir;
    QString drive = "X:";
    for (int i = 0; i < 6; ++i) {
        const QString part = QString(50, QChar('a' + i));
        deep += '/' + part;
        drive += '\\' + part;
    }
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(QFile::copy(tree.nativePath(tree.recording(0)), deep + "/20240101100000_20240101100002_1.mp4"));
    const std::string path = (drive + "\\20240101100000_20240101100002_1.mp4").toStdString();
    QVERIFY(path.size() > 300);

    QVERIFY(CBackupStreamReader::CheckHeader(path.c_str()));
    Sink sink;
    const SdkTime s = sdkTime("20240101100001");
    const SdkTime e = sdkTime("20240101100002");
    const int handle = m_reader.XQS_GetStreamByTime(path.c_str(), &s, &e, 8, &Sink::callback, &sink);
    QVERIFY(handle >= 0);
    QVERIFY(finish(m_reader, handle));
    QCOMPARE(sink.headerCalls, 1);
    const QByteArray file = readFile(tree.nativePath(tree.recording(0)));
    QCOMPARE(sink.data, file.mid(int(tree.recording(0).keyFrames.at(1).offset)));
}

QTEST_GUILESS_MAIN(BackupReaderTest)
#include "tst_backupreader.moc"
