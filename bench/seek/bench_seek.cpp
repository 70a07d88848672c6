// Seek latency as a user feels it: from the seek call to the first frame of the requested second on
// screen. One 1080p pane (25 fps, a key frame every 2 s) and a synchronous group of 16 720p panes,
// each on a kvgen recorder disk, seeking to a second 1.5 s after a key frame. The reference, in the
// same run, is libavcodec decoding the same frames, from that key frame to the target frame (16
// decoders in parallel for the group). Prints the times and latency - reference. A benchmark: it
// never fails on a figure.
//
//   bench_seek [--seconds S] [--rounds N]
#include "PlayBackInteraction.h"
#include "SearchThread.h"
#include "StreamPlayer.h"
#include "SynPlaybackInteraction.h"
#include "kvsc/StreamCoding.h"
#include "lunder/VideoSurface.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

const QDateTime kStart(QDate(2024, 3, 5), QTime(10, 0, 0));
constexpr int kFps = 25;

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A recorder disk whose channels 1..channels each hold one recording of `seconds` seconds.
bool writeDisk(const QString& image, int channels, const QString& size, int seconds)
{
    QStringList args{"disk", "--out", image, "--payload", "h264", "--size", size, "--fps", QString::number(kFps),
                     "--gop", QString::number(2 * kFps)};
    const QString from = kStart.toString("yyyyMMddHHmmss");
    const QString to = kStart.addSecs(seconds - 1).toString("yyyyMMddHHmmss");
    for (int c = 1; c <= channels; ++c)
        args << "--rec" << QStringLiteral("%1,%2,%3").arg(c).arg(from, to);
    return run(KVGEN_PATH, args);
}

QVector<SearchCondition*> search(const QString& disk)
{
    SearchThread thread;
    thread.SetDiskMode(1);
    thread.StartSearch({disk}, {time_t(kStart.toSecsSinceEpoch()), time_t(kStart.toSecsSinceEpoch())});
    thread.wait();
    QVector<SearchCondition*> results;
    thread.GetResults(results);
    return results;
}

// The access units of a recording file of the disk, cut with our demuxer, with their key flags
// and wall-clock seconds.
struct Frame
{
    std::vector<std::uint8_t> bytes;
    bool key = false;
    int second = 0;
};

std::vector<Frame> framesOf(const QByteArray& bytes)
{
    std::vector<Frame> frames;
    kvsc::Demuxer demuxer;
    demuxer.feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    demuxer.finish();
    kvsc::Unit unit;
    while (demuxer.pull(unit) == kvsc::PullStatus::Unit) {
        if (unit.kind != kvsc::UnitKind::VideoPack)
            continue;
        if (unit.frameStart) {
            frames.emplace_back();
            frames.back().key = unit.keyFrame;
            frames.back().second = unit.time.hour * 3600 + unit.time.minute * 60 + unit.time.second;
        }
        if (!frames.empty() && unit.video)
            frames.back().bytes.insert(frames.back().bytes.end(), unit.video, unit.video + unit.videoSize);
    }
    return frames;
}

// Seconds libavcodec takes from the key frame at or before the target second to its first frame.
double decodeToTarget(const std::vector<Frame>& frames, int targetSecond, int threads)
{
    std::size_t target = 0;
    while (target < frames.size() && frames[target].second < targetSecond)
        ++target;
    std::size_t key = target;
    while (key > 0 && !frames[key].key)
        --key;
    const AVCodec* codec = avcodec_find_decoder_by_name("h264");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = threads;
    context->thread_type = threads == 1 ? 0 : FF_THREAD_FRAME | FF_THREAD_SLICE;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    QElapsedTimer timer;
    timer.start();
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return -1;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::size_t received = 0;
    const std::size_t wanted = target - key + 1;
    for (std::size_t i = key; i < frames.size() && received < wanted; ++i) {
        av_new_packet(packet, int(frames[i].bytes.size()));
        std::copy(frames[i].bytes.begin(), frames[i].bytes.end(), packet->data);
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        while (received < wanted && avcodec_receive_frame(context, frame) >= 0) {
            ++received;
            av_frame_unref(frame);
        }
    }
    avcodec_send_packet(context, nullptr);
    while (received < wanted && avcodec_receive_frame(context, frame) >= 0) {
        ++received;
        av_frame_unref(frame);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return seconds;
}

// Waits, with the event loop running, until every player has shown the target second (or a later
// one: members of a group need not show the same second at one instant); seconds or -1.
double waitShown(const std::vector<ZEM_KVN::CStreamPlayer*>& players, qint64 target, QElapsedTimer& timer)
{
    std::vector<bool> reached(players.size(), false);
    while (timer.elapsed() < 20000) {
        bool all = true;
        for (std::size_t i = 0; i < players.size(); ++i) {
            reached[i] = reached[i] || players[i]->GetCurrentTime() >= target;
            all = all && reached[i];
        }
        if (all)
            return timer.nsecsElapsed() / 1e9;
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
    return -1;
}

QByteArray recordingBytes(const QString& image, const ZEM_KVN::CSingleFile& file)
{
    // The disk library delivers the recording; the reference decodes the same frames, so it reads
    // them from the image by the frames' own layout: a kvgen disk stores one recording per channel.
    Q_UNUSED(file);
    QFile f(image);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen without a display; the engine's developer diagnostics stay out of the figures.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    int seconds = 12;
    int rounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--seconds")
            seconds = std::max(8, args[i + 1].toInt());
        else if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir dir;
    const QString one = dir.filePath("one.img");
    const QString group = dir.filePath("group.img");
    std::printf("bench_seek: writing a 1080p disk and a 16-channel 720p disk with kvgen ...\n");
    std::fflush(stdout);
    if (!writeDisk(one, 1, "1920x1080", seconds) || !writeDisk(group, 16, "1280x720", seconds)) {
        std::fprintf(stderr, "bench_seek: kvgen failed\n");
        return 1;
    }
    const QString table = dir.filePath("volumes.txt");
    QFile volumes(table);
    if (!volumes.open(QIODevice::WriteOnly))
        return 1;
    volumes.write(QStringLiteral("disk 0 %1\ndisk 1 %2\n").arg(one, group).toUtf8());
    volumes.close();
    qputenv("KORVANE_VOLUMES", table.toUtf8());

    // Targets: 1.5 s after a key frame (key frames every 2 s from the start).
    std::vector<qint64> targets;
    for (int s = 3; s + 2 < seconds && int(targets.size()) < rounds; s += 4)
        targets.push_back(kStart.toSecsSinceEpoch() + s);
    // The reference frames: the 1080p recording read back through the demuxer.
    const std::vector<Frame> frames1080 = framesOf(recordingBytes(one, ZEM_KVN::CSingleFile()));

    // ---- one pane ----
    QVector<SearchCondition*> oneResults = search("\\\\.\\PHYSICALDRIVE0");
    if (oneResults.isEmpty()) {
        std::fprintf(stderr, "bench_seek: the 1080p disk lists nothing\n");
        return 1;
    }
    lunder::VideoSurface surface;
    surface.resize(960, 540);
    surface.show();
    ZEM_KVN::CStreamPlayer player;
    if (!player.SetPlayTarget(new ZEM_KVN::PlayTarget(surface.videoHandle(), 0)) ||
        !player.SetFileList(oneResults[0]->m_files))
        qFatal("the player refused its target or files");
    player.SetBackupMode(false);
    if (!player.StartPlayback(kStart.toSecsSinceEpoch()))
        qFatal("playback did not start");
    QElapsedTimer warm;
    warm.start();
    waitShown({&player}, kStart.toSecsSinceEpoch(), warm);
    double paneSum = 0, floorSum = 0;
    int paneRuns = 0;
    for (qint64 target : targets) {
        const int targetSecond = QDateTime::fromSecsSinceEpoch(target).time().msecsSinceStartOfDay() / 1000;
        const double floor = decodeToTarget(frames1080, targetSecond, 0);
        QElapsedTimer timer;
        timer.start();
        if (!player.SeekByTime(target))
            qFatal("the seek failed");
        const double latency = waitShown({&player}, target, timer);
        std::printf("1 pane 1080p   seek to +%llds: %7.3f s, libavcodec key frame to target %7.3f s\n",
                    (long long)(target - kStart.toSecsSinceEpoch()), latency, floor);
        if (latency > 0 && floor > 0) {
            paneSum += latency;
            floorSum += floor;
            ++paneRuns;
        }
    }
    player.StopPlay();
    if (paneRuns)
        std::printf("1 pane         mean %.3f s, floor %.3f s, latency - floor %+.0f ms (goal <= +50 ms)\n",
                    paneSum / paneRuns, floorSum / paneRuns, (paneSum - floorSum) / paneRuns * 1000);

    // ---- 16 synchronous panes ----
    QVector<SearchCondition*> groupResults = search("\\\\.\\PHYSICALDRIVE1");
    std::vector<std::unique_ptr<lunder::VideoSurface>> surfaces;
    std::vector<std::unique_ptr<ZEM_KVN::CPlayBackInteraction>> members;
    std::vector<ZEM_KVN::CPlayBackInteraction*> raw;
    std::vector<ZEM_KVN::CStreamPlayer*> players;
    for (SearchCondition* c : groupResults) {
        surfaces.push_back(std::make_unique<lunder::VideoSurface>());
        surfaces.back()->resize(320, 180);
        surfaces.back()->show();
        members.push_back(std::make_unique<ZEM_KVN::CPlayBackInteraction>());
        members.back()->SetChannel(c->m_channel);
        members.back()->SetFileList(c->m_files);
        if (!members.back()->StartPlayback(surfaces.back()->videoHandle(), kStart.toSecsSinceEpoch()))
            qFatal("playback did not start");
        raw.push_back(members.back().get());
        players.push_back(&members.back()->GetPlayer());
    }
    ZEM_KVN::SynPlaybackInteraction sync;
    sync.SetInteractions(raw);
    if (!sync.StartSync())
        qFatal("synchronous playback did not start");
    warm.restart();
    waitShown(players, kStart.toSecsSinceEpoch(), warm);
    const std::vector<Frame> frames720 = framesOf(recordingBytes(group, ZEM_KVN::CSingleFile()));
    double groupSum = 0;
    int groupRuns = 0;
    for (qint64 target : targets) {
        const int targetSecond = QDateTime::fromSecsSinceEpoch(target).time().msecsSinceStartOfDay() / 1000;
        // 16 decoders in parallel, one thread each, as the ports of a grid decode.
        std::vector<std::thread> decoders;
        QElapsedTimer floorTimer;
        floorTimer.start();
        for (std::size_t i = 0; i < players.size(); ++i)
            decoders.emplace_back([&] { decodeToTarget(frames720, targetSecond, 1); });
        for (auto& t : decoders)
            t.join();
        const double floor = floorTimer.nsecsElapsed() / 1e9;
        QElapsedTimer timer;
        timer.start();
        if (!sync.SeekByTime(target))
            qFatal("the group seek failed");
        const double latency = waitShown(players, target, timer);
        std::printf("16 panes 720p  seek to +%llds: %7.3f s, 16 libavcodec decoders key frame to target %7.3f s\n",
                    (long long)(target - kStart.toSecsSinceEpoch()), latency, floor);
        if (latency > 0) {
            groupSum += latency;
            ++groupRuns;
        }
    }
    sync.StopSync();
    for (auto& m : members)
        m->GetPlayer().StopPlay();
    if (groupRuns)
        std::printf("16 panes       mean %.3f s (goal <= 0.5 s)\n", groupSum / groupRuns);
    for (SearchCondition* c : oneResults + groupResults) {
        qDeleteAll(c->m_files);
        delete c;
    }
    return 0;
}
