// The stream player over a recorder disk and a backup tree made by kvgen: where playback starts,
// how it moves from file to file and ends, how it fails, and how it takes a seek.
#include "PlaybackFixture.h"
#include "StreamPlayer.h"
#include "SynPlaybackInteraction.h"
#include "Watchdog.h"
#include "dalvern/dalvern.h"
#include "lunder/LunderControl.h"
#include "lunder/VideoSurface.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include "kvsc/StreamCoding.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <thread>
#include <sys/resource.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using ZEM_KVN::CChannel;
using ZEM_KVN::CPlayBackInteraction;
using ZEM_KVN::CStreamPlayer;
using ZEM_KVN::PlayTarget;
using ZEM_KVN::SynPlaybackInteraction;
using namespace pbtest;

namespace {

std::atomic<int> g_draws{0};
std::atomic<long> g_drawPort{-1};

void countDraw(long port, HDC dc, void* user)
{
    if (dc && user) {
        g_drawPort = port;
        ++*static_cast<std::atomic<int>*>(user);
    }
}

enum class Control
{
    Pause,
    Normal,
    Fast,
    Slow,
    SetSpeed,
    SingleFrame,
};

// Through the group when there is one, as its buttons do.
bool applyControl(Control control, CStreamPlayer& player, SynPlaybackInteraction* group)
{
    switch (control) {
    case Control::Pause:
        return group ? group->Pause(true) : player.Pause(true);
    case Control::Normal:
        return group ? group->PlayNormal() : player.PlayNormal();
    case Control::Fast:
        return player.Fast();
    case Control::Slow:
        return player.Slow();
    case Control::SetSpeed:
        return group ? group->SetSpeed(-2) : player.SetSpeed(-2) == -3;
    case Control::SingleFrame:
        return player.OneByOne();
    }
    return false;
}

lunder::PortInfo portInfo(CStreamPlayer& player)
{
    lunder::PortInfo out;
    if (!lunder::portInfo(player.GetPort().GetPort(), &out))
        return lunder::PortInfo();
    return out;
}

// A player whose thread cannot start.
class ThreadlessPlayer : public CStreamPlayer
{
protected:
    bool OnThreadInit() override { return false; }
};

} // namespace

Q_DECLARE_METATYPE(Control)

class TestStreamPlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    Results m_disk;
    Results m_backup;

    bool start(CStreamPlayer& player, bool backup, int channel, qint64 time)
    {
        const std::vector<ZEM_KVN::CSingleFile*> files = backup ? m_backup.files(channel) : m_disk.files(channel);
        if (!player.SetPlayTarget(new PlayTarget(kWindow, channel)) || !player.SetFileList(files))
            return false;
        player.SetBackupMode(backup);
        return player.StartPlayback(time);
    }

    // The first time shown after a start or a seek; -1 when none comes.
    static qint64 firstShown(CStreamPlayer& player)
    {
        qint64 t = -1;
        sampleUntil(10000, [] {}, [&] { return (t = player.GetCurrentTime()) != -1; });
        return t;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString image = m_dir.filePath("disk.img");
        const QString tree = m_dir.filePath("backup");
        QVERIFY(writeRecorderDisk(image));
        QVERIFY(writeBackupTree(tree));
        QVERIFY(useVolumes(m_dir, image, tree));
        QVERIFY(search("\\\\.\\PHYSICALDRIVE0", 1, &m_disk));
        QVERIFY(search("E:\\", 0, &m_backup));
        QCOMPARE(m_disk.files(0).size(), std::size_t(3));
        QCOMPARE(m_disk.files(2).size(), std::size_t(2));
        QCOMPARE(m_backup.files(1).size(), std::size_t(2));
        QCOMPARE(m_backup.files(2).size(), std::size_t(1));
    }

    void startPosition_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("shown");
        // Files of channel 0: 10:00:00-04, 10:00:05-09, 10:00:20-24.
        QTest::newRow("inside a file") << secs(10, 0, 2) << 0 << secs(10, 0, 2);
        QTest::newRow("before the first file") << secs(9, 59, 0) << 0 << secs(10, 0, 0);
        QTest::newRow("from time 0") << qint64(0) << 0 << secs(10, 0, 0);
        QTest::newRow("in a gap between files") << secs(10, 0, 12) << 2 << secs(10, 0, 20);
        QTest::newRow("after the last file") << secs(10, 0, 30) << -1 << qint64(-1);
        QTest::newRow("negative time") << qint64(-1) << -1 << qint64(-1);
    }

    void startPosition()
    {
        QFETCH(qint64, time);
        QFETCH(int, index);
        QFETCH(qint64, shown);
        CStreamPlayer player;
        QCOMPARE(start(player, false, 0, time), index != -1);
        QCOMPARE(player.GetCurrentIndex(), index);
        if (index == -1) {
            QCOMPARE(player.GetStatus(), time < 0 ? 0 : 1);
            QCOMPARE(player.GetCurrentTime(), qint64(-1));
            QCOMPARE(DALV_Debug_OpenHandles(), 0);
            return;
        }
        QCOMPARE(player.GetStatus(), 0);
        QCOMPARE(firstShown(player), shown);
        QVERIFY(player.GetPort().IsOpen());
    }

    void crossesFileBoundary_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::addColumn<int>("channel");
        QTest::newRow("recorder disk") << false << 0;
        QTest::newRow("backup tree") << true << 1;
    }

    // From two seconds before the end of the first file: its last second is shown, then the index
    // moves to the next file, and the time shown never goes back.
    void crossesFileBoundary()
    {
        QFETCH(bool, backup);
        QFETCH(int, channel);
        CStreamPlayer player;
        QVERIFY(start(player, backup, channel, secs(10, 0, 3)));
        QCOMPARE(player.GetCurrentIndex(), 0);
        qint64 last = -1;
        bool lastSecondOfFirstFile = false;
        const bool reached = sampleUntil(
            15000,
            [&] {
                const int index = player.GetCurrentIndex();
                const qint64 t = player.GetCurrentTime();
                if (t == -1)
                    return;
                QVERIFY2(t >= last, qPrintable(QStringLiteral("time went back to %1").arg(t - secs(10, 0, 0))));
                last = t;
                if (index == 0 && t == secs(10, 0, 4))
                    lastSecondOfFirstFile = true;
            },
            [&] { return player.GetCurrentIndex() == 1 && last >= secs(10, 0, 6); });
        QVERIFY(reached);
        QVERIFY2(lastSecondOfFirstFile, "moved on before the first file had played out");
        QCOMPARE(player.GetStatus(), 0);
        QVERIFY(!player.IsFinished());
        player.StopPlay();
        QCOMPARE(player.GetCurrentIndex(), -1);
        QVERIFY(!player.GetPort().IsOpen());
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    // The last file plays out: finished, no stream, no time; the speed set before carries over.
    void endOfList()
    {
        CStreamPlayer player;
        QVERIFY(start(player, false, 0, secs(10, 0, 8)));
        QVERIFY(firstShown(player) != -1);
        QCOMPARE(player.SetSpeed(1), 1);
        // The time of the last file shows once the file change is complete.
        QTRY_VERIFY_WITH_TIMEOUT(player.GetCurrentTime() >= secs(10, 0, 20), 15000);
        QCOMPARE(player.GetCurrentIndex(), 2);
        QCOMPARE(player.GetPort().GetSpeedLevel(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(player.IsFinished(), 15000);
        QCOMPARE(player.GetCurrentIndex(), -1);
        QCOMPARE(player.GetCurrentTime(), qint64(-1));
        QCOMPARE(player.GetStatus(), 0);
        QCOMPARE(player.GetSpeedLevel(), 0);
        QVERIFY(!player.GetPort().IsOpen());
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
        QVERIFY(!player.SeekByTime(secs(10, 0, 0)));
    }

    void clipHoldsTheFramesShown_data()
    {
        QTest::addColumn<bool>("backup");
        // Both recordings are small enough for the player to have read far ahead of the clip.
        QTest::newRow("recorder disk") << false;
        QTest::newRow("backup tree") << true;
    }

    // A clip holds the frames shown between its start and its stop, beginning at a key frame so that
    // it decodes from its first frame, whatever the player has read ahead of the screen.
    void clipHoldsTheFramesShown()
    {
        QFETCH(bool, backup);
        QTemporaryDir clips;
        useSettings({{CSettingsManager::ClipSavePath, clips.path() + "/"}, {CSettingsManager::ClipPackageSize, "0"}});
        CStreamPlayer player;
        QVERIFY(start(player, backup, 1, secs(10, 0, 0)));
        QVERIFY(sampleUntil(15000, [] {}, [&] { return player.GetCurrentTime() >= secs(10, 0, 1); }));
        const qint64 shownBeforeStart = player.GetCurrentTime();
        QVERIFY(player.StartRecord(-1));
        const qint64 shownAtStart = player.GetCurrentTime();
        qint64 lastShown = shownAtStart;
        QVERIFY(sampleUntil(15000, [] {}, [&] { return (lastShown = player.GetCurrentTime()) >= shownAtStart + 2; }));
        // The frame just read from the screen reaches the clip in the same display step.
        QTest::qWait(200);
        player.StopRecord();
        const qint64 shownAtStop = player.GetCurrentTime();
        player.StopPlay();

        const QString path = QString::fromLocal8Bit(player.GetPort().GetLastClipPath().c_str());
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray clip = file.readAll();
        QVERIFY2(clip.size() > 40, qPrintable(QString::number(clip.size())));
        QCOMPARE(kvsc::decodeHeader(reinterpret_cast<const std::uint8_t*>(clip.constData()), 40), kvsc::HeaderStatus::Ok);

        kvsc::Demuxer demuxer;
        demuxer.feed(reinterpret_cast<const std::uint8_t*>(clip.constData()) + 40, std::size_t(clip.size() - 40));
        demuxer.finish();
        kvsc::Unit unit;
        int frames = 0;
        bool firstIsKey = false;
        qint64 first = -1;
        qint64 last = -1;
        while (demuxer.pull(unit) == kvsc::PullStatus::Unit) {
            QVERIFY(unit.kind != kvsc::UnitKind::Garbage);
            if (unit.kind != kvsc::UnitKind::VideoPack || !unit.frameStart)
                continue;
            const qint64 t = QDateTime(QDate(unit.time.year, unit.time.month, unit.time.day),
                                       QTime(unit.time.hour, unit.time.minute, unit.time.second))
                                 .toSecsSinceEpoch();
            if (frames++ == 0) {
                firstIsKey = unit.keyFrame;
                first = t;
            }
            QVERIFY(t >= last); // no frame twice, none out of place
            last = t;
        }
        QVERIFY(firstIsKey);
        // From the key frame before the first frame shown after the start (one a second) ...
        QVERIFY2(first <= shownAtStart + 1 && first >= shownBeforeStart - 1,
                 qPrintable(QString("%1 %2 %3").arg(first).arg(shownBeforeStart).arg(shownAtStart)));
        // ... to the last frame shown before the stop, and nothing the screen had not reached.
        QVERIFY2(last >= lastShown && last <= shownAtStop, qPrintable(QString("%1 %2 %3").arg(last).arg(lastShown).arg(shownAtStop)));

        // It plays: every frame decodes, the first one included.
        AVFormatContext* format = nullptr;
        QCOMPARE(avformat_open_input(&format, path.toLocal8Bit().constData(), nullptr, nullptr), 0);
        QVERIFY(avformat_find_stream_info(format, nullptr) >= 0);
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        QVERIFY(video >= 0);
        QCOMPARE(format->streams[video]->codecpar->codec_id, AV_CODEC_ID_H264);
        AVCodecContext* codec = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
        QVERIFY(codec && avcodec_parameters_to_context(codec, format->streams[video]->codecpar) >= 0);
        QVERIFY(avcodec_open2(codec, nullptr, nullptr) == 0);
        AVPacket* packet = av_packet_alloc();
        AVFrame* picture = av_frame_alloc();
        int decoded = 0;
        int damaged = 0;
        auto receive = [&] {
            while (avcodec_receive_frame(codec, picture) == 0) {
                ++decoded;
                damaged += (picture->flags & AV_FRAME_FLAG_CORRUPT) || picture->decode_error_flags ? 1 : 0;
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == video && avcodec_send_packet(codec, packet) == 0)
                receive();
            av_packet_unref(packet);
        }
        avcodec_send_packet(codec, nullptr);
        receive();
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        QCOMPARE(decoded, frames);
        QCOMPARE(damaged, 0);
    }

    // Channel 2's second file cannot be read half-way: playback ends with status 2 and the clip
    // started in the first file is closed.
    void readErrorStopsClip()
    {
        QTemporaryDir clips;
        useSettings({{CSettingsManager::ClipSavePath, clips.path() + "/"}, {CSettingsManager::ClipPackageSize, "0"}});
        CStreamPlayer player;
        QVERIFY(start(player, false, 2, secs(10, 0, 0)));
        QVERIFY(firstShown(player) != -1);
        QVERIFY(player.StartRecord(-1));
        QVERIFY(player.IsRecording());
        QTRY_COMPARE_WITH_TIMEOUT(player.GetStatus(), 2, 15000);
        QCOMPARE(player.GetCurrentIndex(), -1);
        QVERIFY(!player.IsFinished());
        QVERIFY(!player.IsRecording());
        QVERIFY(!player.GetPort().IsClipOn());
        const QFileInfo clip(QString::fromLocal8Bit(player.GetPort().GetLastClipPath().c_str()));
        QVERIFY2(clip.exists(), qPrintable(clip.filePath()));
        QVERIFY(clip.size() > 40);
        QVERIFY(!player.GetPort().IsOpen());
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    void cutBackupFileIsAReadFailure_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("whole file") << false;
        QTest::newRow("copied only in part") << true;
    }

    // A backup file copied only in part ends long before the end its record names: that is a
    // failure to read it, not the end of the video.
    void cutBackupFileIsAReadFailure()
    {
        QFETCH(bool, cut);
        QTemporaryDir dir;
        const QString tree = dir.filePath("backup");
        QStringList args{"backup", "--out", tree};
        args << payload() << "--rec" << QStringLiteral("cam,1,1,%1,%2").arg(digits(10, 0, 0), digits(10, 0, 29));
        QVERIFY(kvgen(args));
        QVERIFY(useVolumes(dir, QString(), tree));
        Results results;
        const bool found = search("E:\\", 0, &results);
        // The other tests go on with the tree and disk of the test case.
        auto restore = qScopeGuard([this] {
            useVolumes(m_dir, m_dir.filePath("disk.img"), m_dir.filePath("backup"));
        });
        QVERIFY(found);
        QCOMPARE(results.files(1).size(), std::size_t(1));
        if (cut) {
            QDirIterator it(tree, {"*.mp4"}, QDir::Files, QDirIterator::Subdirectories);
            QVERIFY(it.hasNext());
            QFile file(it.next());
            QVERIFY(file.resize(file.size() / 3));
        }
        CStreamPlayer player;
        QVERIFY(player.SetPlayTarget(new PlayTarget(kWindow, 1)) && player.SetFileList(results.files(1)));
        player.SetBackupMode(true);
        QVERIFY(player.StartPlayback(secs(10, 0, 0)));
        QVERIFY(firstShown(player) != -1);
        QCOMPARE(player.SetSpeed(2), 2);
        QTRY_VERIFY_WITH_TIMEOUT(player.GetCurrentIndex() == -1, 30000);
        QCOMPARE(player.GetStatus(), cut ? int(CStreamPlayer::StatusReadFailed) : int(CStreamPlayer::StatusOk));
        QCOMPARE(player.IsFinished(), !cut);
    }

    // The next file cannot be opened: whoever sees the index drop to -1 also sees status 1, the
    // player's thread ends, and a later seek is refused without reopening anything.
    void failedFileChange()
    {
        std::vector<ZEM_KVN::CSingleFile*> files = m_disk.files(0);
        ZEM_KVN::CSingleFile missing(*files.at(1));
        missing.m_fileName += ".gone"; // a name the disk does not know
        files = {files.at(0), &missing};
        CStreamPlayer player;
        QVERIFY(player.SetPlayTarget(new PlayTarget(kWindow, 0)) && player.SetFileList(files));
        player.SetBackupMode(false);
        QVERIFY(player.StartPlayback(secs(10, 0, 3)));
        QVERIFY(player.IsThreadRunning());
        // Index first, then status, as a pane polls them.
        QElapsedTimer clock;
        clock.start();
        int statusSeen = -1;
        while (clock.elapsed() < 15000) {
            if (player.GetCurrentIndex() == -1) {
                statusSeen = player.GetStatus();
                break;
            }
            QThread::yieldCurrentThread();
        }
        QCOMPARE(statusSeen, int(CStreamPlayer::StatusOpenFailed));
        QCOMPARE(player.GetStatus(), int(CStreamPlayer::StatusOpenFailed));
        QVERIFY(!player.IsFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!player.IsThreadRunning(), 5000);
        QVERIFY(!player.GetPort().IsOpen());
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
        QVERIFY(!player.SeekByTime(secs(10, 0, 1)));
        QCOMPARE(player.GetCurrentIndex(), -1);
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    // A draw callback set before the start is registered when the port opens; one set while playing
    // replaces it at once.
    void drawCallbackFollowsThePort()
    {
        lunder::VideoSurface surface;
        surface.resize(160, 120);
        surface.show();
        CStreamPlayer player;
        player.SetDrawCallback(countDraw, &g_draws);
        g_draws = 0;
        QVERIFY(player.SetPlayTarget(new PlayTarget(surface.videoHandle(), 1)) && player.SetFileList(m_disk.files(1)));
        player.SetBackupMode(false);
        QVERIFY(player.StartPlayback(secs(10, 0, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(g_draws > 0, 15000);
        QCOMPARE(long(g_drawPort), long(player.GetPort().GetPort()));

        // Set while playing: the open port takes the new one at once.
        static std::atomic<int> s_moreDraws{0};
        player.SetDrawCallback(countDraw, &s_moreDraws);
        QTRY_VERIFY_WITH_TIMEOUT(s_moreDraws > 0, 15000);
        player.StopPlay();
    }

    // A clip whose write fails (the disk is full) ends the recording state the pane reads, so that
    // the next StartRecord really starts a clip instead of answering "already recording".
    void failedClipWriteEndsRecording()
    {
        QTemporaryDir clips;
        useSettings({{CSettingsManager::ClipSavePath, clips.path() + "/"}, {CSettingsManager::ClipPackageSize, "0"}});
        CStreamPlayer player;
        QVERIFY(start(player, false, 0, secs(10, 0, 0)));
        QVERIFY(firstShown(player) != -1);
        QVERIFY(player.StartRecord(-1));
        QVERIFY(player.IsRecording());

        // A file-size limit below the next block makes the clip's disk "full".
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool stopped = QTest::qWaitFor([&] { return !player.GetPort().IsClipOn(); }, 15000);
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(stopped);
        QVERIFY(!player.IsRecording());
        QCOMPARE(player.GetStatus(), 0); // playback itself goes on

        // A clip starts at the time shown; right after a file change none may be shown yet.
        QTRY_VERIFY_WITH_TIMEOUT(player.GetCurrentTime() != -1, 15000);
        QVERIFY(player.StartRecord(-1));
        QVERIFY(player.GetPort().IsClipOn());
        QVERIFY(player.IsRecording());
        player.StopRecord();
        QVERIFY(!player.GetPort().IsClipOn());
        player.StopPlay();
    }

    // A backup recording whose stream never sends its header: the start fails after 5 s with the
    // port closed, and a header that turns up afterwards is ignored.
    void headerNeverComes()
    {
        CStreamPlayer player;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!start(player, true, 2, secs(10, 0, 0)));
        QVERIFY(clock.elapsed() >= CStreamPlayer::kHeaderWaitMs - 100);
        QCOMPARE(player.GetStatus(), 0);
        QCOMPARE(player.GetCurrentIndex(), -1);
        QVERIFY(!player.GetPort().IsOpen());

        const QByteArray header = streamHeader(m_dir, 160, 120);
        QCOMPARE(header.size(), 40);
        QByteArray late = header;
        CStreamPlayer::StreamCallback(0, 1, reinterpret_cast<unsigned char*>(late.data()), late.size(), &player);
        QVERIFY(!player.GetPort().IsOpen());
    }

    // A header in mid-stream: the same one changes nothing; another one reopens the port on the
    // fly, at the same speed.
    void midStreamHeader()
    {
        QByteArray same = streamHeader(m_dir, 160, 120);
        QByteArray other = streamHeader(m_dir, 320, 240);
        QVERIFY(same.size() == 40 && other.size() == 40);
        CStreamPlayer player;
        QVERIFY(start(player, false, 1, secs(10, 0, 0)));
        QVERIFY(firstShown(player) != -1);
        QVERIFY(player.GetPort().IsSameHeader(reinterpret_cast<const StreamHeader*>(same.constData())));
        QCOMPARE(player.SetSpeed(1), 1);
        QTRY_COMPARE_WITH_TIMEOUT(player.GetSpeedLevel(), 1, 5000);

        CStreamPlayer::StreamCallback(0, 1, reinterpret_cast<unsigned char*>(same.data()), same.size(), &player);
        QVERIFY(player.GetPort().IsOpen());
        // A reopened port would hold no frame at this point.
        QVERIFY(player.GetCurrentTime() != -1);

        // The port is looked at as the header has reopened it: the stream was delivered long ago, so
        // the reopened port is empty and the player may end the playing right after.
        bool reopened = false;
        bool sameAsOther = false;
        int speedLevel = 0;
        bool infoRead = false;
        lunder::PortInfo info;
        CStreamPlayer::setMidStreamHeaderHook([&](bool opened) {
            reopened = opened && player.GetPort().IsOpen();
            sameAsOther =
                player.GetPort().IsSameHeader(reinterpret_cast<const StreamHeader*>(other.constData()));
            speedLevel = player.GetPort().GetSpeedLevel();
            infoRead = lunder::portInfo(player.GetPort().GetPort(), &info);
        });
        const auto unhook = qScopeGuard([] { CStreamPlayer::setMidStreamHeaderHook({}); });
        CStreamPlayer::StreamCallback(0, 1, reinterpret_cast<unsigned char*>(other.data()), other.size(), &player);
        QVERIFY(reopened);
        QVERIFY(sameAsOther);
        QCOMPARE(speedLevel, 1);
        QVERIFY(infoRead);
        QCOMPARE(info.speedLevel, 1);
        // The reopened port drops what the old one still held; a short file may already have been
        // delivered whole, so the player may have moved on since, but never by a failure.
        QCOMPARE(player.GetStatus(), 0);
    }

    void refusedMidStreamHeader_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("holdGap");
        // Disk channel 1 is one file; channel 0's first file has others after it.
        QTest::newRow("at once") << 1 << false;
        QTest::newRow("loop runs in the gap, last file") << 1 << true;
        QTest::newRow("loop runs in the gap, a file follows") << 0 << true;
    }

    // A header in mid-stream that the port refuses (its checksum broken): the playing ends as a
    // failed read, at once, instead of a frozen picture that ends as if the video had. The port is
    // closed a moment before the refusal is marked; a loop pass in that moment, with the stream
    // delivered, must not take the closed port for a drained one and move on.
    void refusedMidStreamHeader()
    {
        QFETCH(int, channel);
        QFETCH(bool, holdGap);
        QByteArray broken = streamHeader(m_dir, 320, 240);
        QVERIFY(broken.size() == 40);
        broken[broken.size() - 1] = char(broken.at(broken.size() - 1) ^ 0x5A);
        CStreamPlayer player;
        QVERIFY(start(player, false, channel, secs(10, 0, 0)));
        QVERIFY(firstShown(player) != -1);
        // Paused, the file cannot play out by itself before the header comes.
        QVERIFY(player.Pause(true));
        const int index = player.GetCurrentIndex();
        QCOMPARE(index, 0);
        if (holdGap) {
            // Held until the player has moved on by itself (or 2 s): a player that reads the refusal
            // with the port's state cannot make a pass while the gap is held.
            CStreamPlayer::setMidStreamHeaderHook([&player, index](bool) {
                QElapsedTimer held;
                held.start();
                while (!player.IsFinished() && player.GetCurrentIndex() == index && held.elapsed() < 2000)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        }
        const auto unhook = qScopeGuard([] { CStreamPlayer::setMidStreamHeaderHook({}); });
        CStreamPlayer::StreamCallback(0, 1, reinterpret_cast<unsigned char*>(broken.data()), broken.size(),
                                      &player);
        QVERIFY(!player.GetPort().IsOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!player.IsThreadRunning(), 10000);
        QCOMPARE(player.GetStatus(), int(CStreamPlayer::StatusReadFailed));
        QVERIFY(!player.IsFinished());
        QCOMPARE(player.GetCurrentIndex(), -1);
    }

    void controlsWhileNextFileOpens_data()
    {
        QTest::addColumn<Control>("control");
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("level"); // the speed once the next file plays; each row starts at 1
        QTest::addColumn<bool>("paused");
        QTest::newRow("pause") << Control::Pause << false << 1 << true;
        QTest::newRow("normal") << Control::Normal << false << 0 << false;
        QTest::newRow("fast") << Control::Fast << false << 2 << false;
        QTest::newRow("slow") << Control::Slow << false << 0 << false;
        QTest::newRow("set speed") << Control::SetSpeed << false << -2 << false;
        QTest::newRow("single frame") << Control::SingleFrame << false << 0 << true;
        QTest::newRow("group pause") << Control::Pause << true << 1 << true;
        QTest::newRow("group normal") << Control::Normal << true << 0 << false;
        QTest::newRow("group set speed") << Control::SetSpeed << true << -2 << false;
    }

    // The player's thread opens the next file of the list and the disk stalls: a click on the GUI
    // thread meanwhile comes back at once, and the next file plays as the click set it.
    void controlsWhileNextFileOpens()
    {
        QFETCH(Control, control);
        QFETCH(bool, group);
        QFETCH(int, level);
        QFETCH(bool, paused);
        std::mutex lock;
        std::condition_variable wake;
        bool held = false;
        bool letGo = false;
        const auto release = [&] {
            {
                std::lock_guard<std::mutex> guard(lock);
                letGo = true;
            }
            wake.notify_all();
        };
        CStreamPlayer::setNextFileOpenHook([&] {
            std::unique_lock<std::mutex> guard(lock);
            held = true;
            wake.notify_all();
            // Bounded, so that a failed check never leaves the player's thread stuck here.
            wake.wait_for(guard, std::chrono::seconds(30), [&] { return letGo; });
        });

        CPlayBackInteraction member;
        SynPlaybackInteraction sync; // leaves its member before the member goes
        CStreamPlayer single;
        CStreamPlayer& player = group ? member.GetPlayer() : single;
        // Before the players' destructors, which join their threads.
        const auto unhook = qScopeGuard([&] {
            release();
            CStreamPlayer::setNextFileOpenHook({});
        });
        // Channel 0's first file ends at 10:00:04, the next begins at 10:00:05.
        if (group) {
            CChannel channel;
            channel.SetNumber(0);
            member.SetChannel(channel);
            member.SetFileList(m_disk.files(0));
            QVERIFY(sync.SetInteractions({&member}));
            QVERIFY(member.StartPlayback(kWindow, secs(10, 0, 3)));
            QVERIFY(sync.StartSync());
        } else {
            QVERIFY(start(single, false, 0, secs(10, 0, 3)));
        }
        QCOMPARE(player.SetSpeed(1), 1);
        {
            std::unique_lock<std::mutex> guard(lock);
            QVERIFY2(wake.wait_for(guard, std::chrono::seconds(15), [&] { return held; }),
                     "the player never began to open the next file");
        }
        QCOMPARE(player.GetCurrentIndex(), 1);

        testsupport::LetGoAfter bound(2000, release);
        const bool answered = applyControl(control, player, group ? &sync : nullptr);
        QVERIFY2(!bound.returned(), "the control waited for the opening of the next file");
        QVERIFY(answered);
        QCOMPARE(player.GetSpeedLevel(), level);

        release();
        lunder::PortInfo info;
        const bool applied = QTest::qWaitFor(
            [&] {
                info = portInfo(player);
                return info.open && info.paused == paused && info.speedLevel == level &&
                       (paused || player.GetCurrentTime() >= secs(10, 0, 5));
            },
            15000);
        QVERIFY2(applied, qPrintable(QStringLiteral("next file: open %1, paused %2, speed %3, index %4")
                                         .arg(info.open)
                                         .arg(info.paused)
                                         .arg(info.speedLevel)
                                         .arg(player.GetCurrentIndex())));
        QVERIFY(player.GetCurrentIndex() >= 1);
        QCOMPARE(player.GetStatus(), 0);
        QCOMPARE(player.GetSpeedLevel(), level);
        QCOMPARE(player.GetPort().IsStepping(), control == Control::SingleFrame);
    }

    void seek()
    {
        CStreamPlayer player;
        QVERIFY(!player.SeekByTime(secs(10, 0, 0))); // nothing open
        QVERIFY(start(player, false, 0, secs(10, 0, 0)));
        QVERIFY(firstShown(player) != -1);
        QVERIFY(!player.StartPlayback(-1)); // refused, playback untouched
        QCOMPARE(player.GetCurrentIndex(), 0);
        QVERIFY(!player.SeekByTime(-1));

        QVERIFY(player.SeekByTime(secs(10, 0, 21)));
        QCOMPARE(player.GetCurrentIndex(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(player.GetCurrentTime() >= secs(10, 0, 21), 10000);

        QVERIFY(player.SeekByTime(secs(10, 0, 6)));
        QCOMPARE(player.GetCurrentIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(player.GetCurrentTime() >= secs(10, 0, 6), 10000);
        QVERIFY(player.GetCurrentTime() < secs(10, 0, 10));

        // Past the last file: the seek fails and playback ends.
        QVERIFY(!player.SeekByTime(secs(10, 1, 0)));
        QCOMPARE(player.GetCurrentIndex(), -1);
        QCOMPARE(player.GetStatus(), 1);
        QVERIFY(!player.GetPort().IsOpen());
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    // A seek thread restarting a pane and the pane's timer stopping it meet in one player: both
    // stop it at once. One joins the player's thread, the other waits for that join; neither joins
    // a thread already gone (which hangs, or reads the freed thread under a sanitizer).
    void concurrentStopsJoinOnce()
    {
        CStreamPlayer player;
        for (int round = 0; round < 20; ++round) {
            QVERIFY(start(player, false, 0, secs(10, 0, 0)));
            QVERIFY(player.IsThreadRunning());
            std::atomic<int> ready{0};
            auto stopper = [&] {
                ++ready;
                while (ready.load() < 2)
                    std::this_thread::yield();
                player.StopPlay();
                return player.IsThreadRunning();
            };
            std::future<bool> first = std::async(std::launch::async, stopper);
            std::future<bool> second = std::async(std::launch::async, stopper);
            // Generous: a second join of a gone thread never comes back at all.
            QVERIFY2(first.wait_for(std::chrono::seconds(60)) == std::future_status::ready, "a stop hangs");
            QVERIFY2(second.wait_for(std::chrono::seconds(60)) == std::future_status::ready, "a stop hangs");
            // Each saw the thread gone once its own stop returned.
            QVERIFY(!first.get());
            QVERIFY(!second.get());
            QCOMPARE(player.GetCurrentIndex(), -1);
            QVERIFY(!player.GetPort().IsOpen());
        }
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    void setUpRefusedWhilePlaying()
    {
        CStreamPlayer player;
        QVERIFY(!player.SetPlayTarget(nullptr));
        PlayTarget noWindow(0, 0);
        QVERIFY(!player.SetPlayTarget(&noWindow));
        QVERIFY(start(player, false, 0, secs(10, 0, 0)));
        QVERIFY(!player.SetFileList({}));
        auto refused = std::make_unique<PlayTarget>(kWindow, 0);
        QVERIFY(!player.SetPlayTarget(refused.get())); // refused targets stay the caller's
        player.StopPlay();
        QVERIFY(player.SetFileList({}));
        QVERIFY(player.SetPlayTarget(refused.release()));
    }

    // Without its thread the player would never move on nor see the end: the start fails and
    // leaves nothing open.
    void failedThreadStartIsFailedStart()
    {
        ThreadlessPlayer player;
        QVERIFY(!start(player, false, 0, secs(10, 0, 0)));
        QCOMPARE(player.GetCurrentIndex(), -1);
        QVERIFY(!player.GetPort().IsOpen());
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }
};

// A QApplication: the draw callback test paints a real surface.
QTEST_MAIN(TestStreamPlayer)
#include "tst_streamplayer.moc"
