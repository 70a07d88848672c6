// Fixtures of the playback tests: a recorder disk image and a backup tree written by kvgen (small
// H.264 recordings, one key frame a second), attached through a volume table, and the record search
// that turns them into the file lists the playback objects play.
#pragma once

#include "SearchThread.h"
#include "RunKvgen.h"
#include "Settings.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <functional>

namespace pbtest {

// Every recording of the fixtures lies on this day.
inline QDateTime at(int hour, int minute, int second)
{
    return QDateTime(QDate(2024, 3, 5), QTime(hour, minute, second));
}

inline qint64 secs(int hour, int minute, int second)
{
    return at(hour, minute, second).toSecsSinceEpoch();
}

inline QString digits(int hour, int minute, int second)
{
    return at(hour, minute, second).toString("yyyyMMddHHmmss");
}

// Runs kvgen; false (with its error output as a warning) when it fails.
inline bool kvgen(const QStringList& args, QByteArray* out = nullptr)
{
    return testsupport::runKvgen(args, out);
}

// Recording options shared by the fixtures: 160 x 120 H.264 at 10 frames a second.
inline QStringList payload()
{
    return {"--payload", "h264", "--size", "160x120", "--fps", "10"};
}

// Search results; owns the conditions and their files.
class Results
{
public:
    Results() = default;
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;
    ~Results() { clear(); }

    void clear()
    {
        for (SearchCondition* c : conditions) {
            qDeleteAll(c->m_files);
            delete c;
        }
        conditions.clear();
    }
    // The condition of a channel number (the first one, when several devices have it).
    SearchCondition* channel(int number) const
    {
        for (SearchCondition* c : conditions) {
            if (c->m_channel.m_number == number)
                return c;
        }
        return nullptr;
    }
    std::vector<ZEM_KVN::CSingleFile*> files(int number) const
    {
        SearchCondition* c = channel(number);
        return c ? c->m_files : std::vector<ZEM_KVN::CSingleFile*>();
    }

    QVector<SearchCondition*> conditions;
};

// Runs the record search over one disk text for the whole fixture day.
inline bool search(const QString& disk, int mode, Results* results)
{
    SearchThread thread;
    QSignalSpy done(&thread, &SearchThread::signalSendWriteOver);
    thread.SetDiskMode(mode);
    thread.StartSearch({disk}, {time_t(secs(0, 0, 0)), time_t(secs(23, 59, 59))});
    // Joined rather than waited on: a search done before the spy starts waiting would be missed.
    if (!thread.wait(30000) || done.count() != 1)
        return false;
    thread.GetResults(results->conditions);
    return !results->conditions.isEmpty();
}

// Writes a volume table (disk 0 and letter E as given) and puts it in force.
inline bool useVolumes(const QTemporaryDir& dir, const QString& diskImage, const QString& letterFolder)
{
    const QString table = dir.filePath("volumes.txt");
    QStringList args{"volumes", "--out", table};
    if (!diskImage.isEmpty())
        args << "--disk" << "0=" + diskImage;
    if (!letterFolder.isEmpty())
        args << "--letter" << "E=" + letterFolder;
    if (!kvgen(args))
        return false;
    qputenv("KORVANE_VOLUMES", table.toLocal8Bit());
    return true;
}

// The recorder disk of the tests, in its root (channels numbered one lower by the search):
//   channel 0: 10:00:00-10:00:04, 10:00:05-10:00:09 (back to back), 10:00:20-10:00:24 (after a gap)
//   channel 1: 10:00:00-10:00:29
//   channel 2: 10:00:00-10:00:02, then 10:00:03-10:00:12 unreadable half-way
//   channel 3: 10:00:00-10:00:29 (a copy of channel 1's span, for a third group member)
inline bool writeRecorderDisk(const QString& image)
{
    QStringList args{"disk", "--out", image};
    args << payload();
    auto rec = [&](int channel, const QString& from, const QString& to) {
        args << "--rec" << QStringLiteral("%1,%2,%3").arg(channel).arg(from, to);
    };
    rec(1, digits(10, 0, 0), digits(10, 0, 4));
    rec(1, digits(10, 0, 5), digits(10, 0, 9));
    rec(1, digits(10, 0, 20), digits(10, 0, 24));
    rec(2, digits(10, 0, 0), digits(10, 0, 29));
    rec(3, digits(10, 0, 0), digits(10, 0, 2));
    rec(3, digits(10, 0, 3), digits(10, 0, 12));
    rec(4, digits(10, 0, 0), digits(10, 0, 29));
    args << "--fault" << QStringLiteral("unreadable=c3_%1.kvr@0.5").arg(digits(10, 0, 3));
    return kvgen(args);
}

// The backup tree of the tests (device key cam_1):
//   channel 1: 10:00:00-10:00:04, 10:00:05-10:00:09
//   channel 2: 10:00:00-10:00:04 with a damaged stream header (the stream never sends one)
inline bool writeBackupTree(const QString& folder)
{
    QStringList args{"backup", "--out", folder};
    args << payload();
    args << "--rec" << QStringLiteral("cam,1,1,%1,%2").arg(digits(10, 0, 0), digits(10, 0, 4));
    args << "--rec" << QStringLiteral("cam,1,1,%1,%2").arg(digits(10, 0, 5), digits(10, 0, 9));
    args << "--rec" << QStringLiteral("cam,1,2,%1,%2").arg(digits(10, 0, 0), digits(10, 0, 4));
    args << "--fault"
         << QStringLiteral("corrupt-header=RecordFile/20240305/cam_1_2/%1_%2_1.mp4").arg(digits(10, 0, 0), digits(10, 0, 4));
    return kvgen(args);
}

// Writes the test recorder disk into dir, attaches it as physical disk 0 and searches it.
inline bool setUpRecorderDisk(const QTemporaryDir& dir, Results* results)
{
    const QString image = dir.filePath("disk.img");
    return dir.isValid() && writeRecorderDisk(image) && useVolumes(dir, image, QString())
        && search("\\\\.\\PHYSICALDRIVE0", 1, results);
}

// Samples f every 50 ms until done() or the deadline; false on the deadline.
inline bool sampleUntil(int timeoutMs, const std::function<void()>& f, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        f();
        QTest::qWait(50);
    }
    return true;
}

// Replaces the settings with the given items (index -> value).
inline void useSettings(const std::vector<std::pair<int, QString>>& values)
{
    QVector<CSettings*> items;
    for (const auto& value : values) {
        auto* item = new CSettings;
        item->SetKey(CSettingsManager::KeyName(value.first));
        item->SetValue(value.second);
        items << item;
    }
    CSettingsManager::instance()->SetItems(items);
}

// Files matching pattern anywhere under folder (where snapshots and clips land).
inline QStringList filesUnder(const QString& folder, const QString& pattern)
{
    QStringList found;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// The icon shows the picture at path (as a 16-pixel button draws it).
inline bool sameIcon(const QIcon& icon, const char* path)
{
    return icon.pixmap(16, 16).toImage() == QIcon(QString::fromLatin1(path)).pixmap(16, 16).toImage();
}

// The first 40 bytes of a recording written by kvgen stream with the given size (the stream
// header that size gives).
inline QByteArray streamHeader(const QTemporaryDir& dir, int width, int height)
{
    const QString path = dir.filePath(QStringLiteral("header_%1x%2.kvr").arg(width).arg(height));
    if (!kvgen({"stream", "--out", path, "--start", "2024-03-05 10:00:00", "--seconds", "1", "--width",
                QString::number(width), "--height", QString::number(height), "--fps", "10"}))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(40) : QByteArray();
}

// A window handle for the player library: it decodes and keeps the frame on screen even when the
// handle names no video surface, which is all the engine tests need.
constexpr quintptr kWindow = 0x5157;

} // namespace pbtest
