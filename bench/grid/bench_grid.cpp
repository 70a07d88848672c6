// Sixteen panes at normal speed, through the program's own reading path: a kvgen recorder disk
// image with a 720p25 recording, found by the record search, played by 16 stream players (each a
// Dalvern stream delivering into its CPlayPort, a Lunder port paced by its own clock, not
// free-running) into the video surfaces of a 4x4 grid window of 1280x720, for S seconds.
//   Real time: frames shown per port against frames due, and the frames shown more than one frame
//   interval late or never shown ("dropped").
//   CPU: the process CPU time the grid consumed over the measured stretch (start-up and kvgen left
//   out), against 16 libavcodec decoders (one thread each, as the ports of a grid decode) decoding
//   the same number of frames of the same recording as fast as they can and converting for its
//   pane as many of them as the port handed to its surface, measured the same way.
// The frame log replaces the ports' display callback (the program's only takes snapshots).
// A benchmark: it never fails on a figure.
//
//   bench_grid [--seconds S] [--disk IMAGE]    (IMAGE: a kvgen disk with the recording on channel 1)
#include "BenchRecording.h"
#include "SearchThread.h"
#include "StreamPlayer.h"
#include "dalvern/dalvern.h"
#include "kvsc/StreamCoding.h"
#include "lunder/LunderControl.h"
#include "lunder/Vexo.h"
#include "lunder/VideoSurface.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QGridLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPanes = 16;
constexpr int kColumns = 4;
// The recording: channel 1 of the disk's root (channel 0 to the search), from this time.
const QDateTime kStart(QDate(2022, 8, 22), QTime(9, 0, 0));
// A port this late restarts its clock; so does the schedule the frames are checked against.
constexpr std::int64_t kLagLimitNs = 1000 * 1000000LL;
constexpr std::int64_t kGapMs = 3000;

// Voluntary context switches (a thread that waits: each wake-up costs) and minor page faults of
// the whole process: counts, so steadier than the CPU time on a busy machine.
struct Waits
{
    long switches = 0;
    long faults = 0;
};

Waits processWaits()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_nvcsw, usage.ru_minflt};
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// What the display callback saw of one port: each frame's time stamp and when it was shown.
struct Shown
{
    std::int64_t frameMs = 0;
    std::int64_t atNs = 0;
};

struct PortLog
{
    explicit PortLog(std::size_t capacity)
        : frames(capacity)
    {
    }
    std::vector<Shown> frames;
    std::atomic<std::size_t> count{0};
};

PortLog* g_logs[VEXO_MAX_PORTS] = {};

void recordFrame(long port, char*, long, long, long, long stamp, long, long)
{
    PortLog* log = port >= 0 && port < VEXO_MAX_PORTS ? g_logs[port] : nullptr;
    if (!log)
        return;
    const std::size_t n = log->count.load(std::memory_order_relaxed);
    if (n >= log->frames.size())
        return;
    log->frames[n] = {std::int64_t(stamp), nowNs()};
    log->count.store(n + 1, std::memory_order_release);
}

// Runs the event loop for ms milliseconds, or until done() (checked every 20 ms) when given.
void runEvents(int ms, const std::function<bool()>& done = {})
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    QTimer poll;
    if (done) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(20);
    }
    loop.exec();
}

using benchsupport::VideoUnit;

// The frame interval of the recording (the median step between frame times), in ms.
double frameIntervalMs(const std::vector<VideoUnit>& units)
{
    std::vector<std::int64_t> steps;
    for (std::size_t i = 1; i < units.size(); ++i) {
        if (units[i].ms > units[i - 1].ms)
            steps.push_back(units[i].ms - units[i - 1].ms);
    }
    if (steps.empty())
        return 40.0;
    std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() / 2), steps.end());
    return double(steps[steps.size() / 2]);
}

// One port's frames in the measured stretch [fromNs, toNs), checked against the port's own clock:
// anchored at its first frame shown, restarted where the port restarts it (more than a second
// late, or a gap in the recording).
struct Verdict
{
    long shown = 0;
    long late = 0;    // shown more than one frame interval after it was due
    long missing = 0; // never shown (a step in the frame times, or the port falling silent)
};

Verdict judge(const PortLog& log, std::int64_t fromNs, std::int64_t toNs, double intervalMs)
{
    Verdict v;
    const std::size_t n = log.count.load(std::memory_order_acquire);
    if (n == 0)
        return v;
    const std::int64_t toleranceNs = std::int64_t(intervalMs * 1e6);
    std::int64_t anchorMs = log.frames[0].frameMs;
    std::int64_t anchorNs = log.frames[0].atNs;
    const Shown* previous = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const Shown& f = log.frames[i];
        const std::int64_t gap = previous ? f.frameMs - previous->frameMs : 0;
        if (gap < 0 || gap > kGapMs) {
            anchorMs = f.frameMs;
            anchorNs = f.atNs;
        }
        const std::int64_t lateness = f.atNs - (anchorNs + (f.frameMs - anchorMs) * 1000000);
        const bool inStretch = f.atNs >= fromNs && f.atNs < toNs;
        if (inStretch) {
            ++v.shown;
            if (lateness > toleranceNs)
                ++v.late;
            if (previous && gap > 0 && gap <= kGapMs)
                v.missing += std::max(0L, std::lround(double(gap) / intervalMs) - 1);
        }
        if (lateness > kLagLimitNs) {
            anchorMs = f.frameMs;
            anchorNs = f.atNs;
        }
        if (f.atNs >= toNs)
            break;
        previous = &f;
    }
    // Frames due between the last one shown and the end of the stretch.
    if (previous && previous->atNs < toNs) {
        const double dueMs = double(anchorMs) + double(toNs - anchorNs) / 1e6;
        v.missing += std::max(0L, long(std::floor((dueMs - double(previous->frameMs)) / intervalMs)) - 1);
    }
    return v;
}

// The whole recording of a record file as the disk library delivers it (header and data), for the
// reference to decode the very frames the ports decode.
QByteArray readThroughLibrary(const std::string& fileName)
{
    struct Sink
    {
        std::mutex mutex;
        QByteArray bytes;
    } sink;
    const DALV_DATA_CALLBACK collect = [](int, int type, unsigned char* data, int length, void* user) {
        auto* to = static_cast<Sink*>(user);
        if (type == DALV_STREAM_HEADER || type == DALV_STREAM_DATA) {
            std::lock_guard<std::mutex> lock(to->mutex);
            to->bytes.append(reinterpret_cast<const char*>(data), length);
        }
    };
    const int handle = DALV_GetStreamByFile(fileName.c_str(), 64, 0, collect, &sink);
    if (handle == -1)
        return {};
    int pos = 0;
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    while ((pos = DALV_GetPos(handle)) != DALV_POS_DONE && pos != DALV_POS_FAILED && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DALV_Stop(handle);
    std::lock_guard<std::mutex> lock(sink.mutex);
    return pos == DALV_POS_DONE ? sink.bytes : QByteArray();
}

void quietDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

bool runTool(const QStringList& args)
{
#ifdef KVGEN_PATH
    QProcess kvgen;
    kvgen.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kvgen.start(QStringLiteral(KVGEN_PATH), args);
    return kvgen.waitForFinished(600000) && kvgen.exitStatus() == QProcess::NormalExit &&
           kvgen.exitCode() == 0;
#else
    (void)args;
    std::fprintf(stderr, "bench_grid: give --disk IMAGE (kvgen is not part of the build)\n");
    return false;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietDebug); // the engine's trace lines
    av_log_set_level(AV_LOG_ERROR);

    int seconds = 10;
    QString image;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--disk"))
            image = args[i + 1];
    }
    // Start-up and the settling second before the measured stretch need frames too.
    const int recordingSeconds = seconds + 8;

    QTemporaryDir dir;
    if (image.isEmpty()) {
        std::printf(
            "bench_grid: writing a recorder disk with a %d s 1280x720 25 fps recording with kvgen ...\n",
            recordingSeconds);
        std::fflush(stdout);
        image = dir.filePath(QStringLiteral("disk.img"));
        const QString end = kStart.addSecs(recordingSeconds - 1).toString(QStringLiteral("yyyyMMddHHmmss"));
        if (!runTool(
                {QStringLiteral("disk"), QStringLiteral("--out"), image, QStringLiteral("--payload"),
                 QStringLiteral("h264"), QStringLiteral("--size"), QStringLiteral("1280x720"),
                 QStringLiteral("--fps"), QStringLiteral("25"), QStringLiteral("--rec"),
                 QStringLiteral("1,%1,%2").arg(kStart.toString(QStringLiteral("yyyyMMddHHmmss")), end)})) {
            std::fprintf(stderr, "bench_grid: kvgen could not write the disk\n");
            return 1;
        }
    }
    const QString volumes = dir.filePath(QStringLiteral("volumes.txt"));
    if (!runTool({QStringLiteral("volumes"), QStringLiteral("--out"), volumes, QStringLiteral("--disk"),
                  QStringLiteral("0=") + image})) {
        std::fprintf(stderr, "bench_grid: kvgen could not write the volume table\n");
        return 1;
    }
    qputenv("KORVANE_VOLUMES", volumes.toLocal8Bit());

    // The record search, as the search panel runs it.
    QVector<SearchCondition*> conditions;
    {
        SearchThread search;
        search.SetDiskMode(1);
        search.StartSearch(
            {QStringLiteral("\\\\.\\PHYSICALDRIVE0")},
            {time_t(kStart.addDays(-1).toSecsSinceEpoch()), time_t(kStart.addDays(1).toSecsSinceEpoch())});
        if (!search.wait(60000)) {
            std::fprintf(stderr, "bench_grid: the record search did not end\n");
            return 1;
        }
        search.GetResults(conditions);
    }
    std::vector<ZEM_KVN::CSingleFile*> files;
    for (SearchCondition* condition : conditions) {
        if (condition->m_channel.m_number == 0)
            files = condition->m_files;
    }
    if (files.empty()) {
        std::fprintf(stderr, "bench_grid: no recording on channel 1 of the disk\n");
        return 1;
    }

    const QByteArray recording = readThroughLibrary(files.front()->m_fileName);
    kvsc::StreamHeader header;
    if (kvsc::decodeHeader(reinterpret_cast<const std::uint8_t*>(recording.constData()),
                           std::size_t(recording.size()), &header) != kvsc::HeaderStatus::Ok) {
        std::fprintf(stderr, "bench_grid: the recording did not read back whole\n");
        return 1;
    }
    const std::vector<VideoUnit> units = benchsupport::videoAccessUnits(recording);
    const double intervalMs = frameIntervalMs(units);
    std::printf(
        "grid benchmark: %d stream players from a recorder disk, %ux%u at %.1f fps, %zu frames a stream, "
        "%d s measured, %d processor(s)\n",
        kPanes, header.width, header.height, 1000.0 / intervalMs, units.size(), seconds,
        QThread::idealThreadCount());
    if (double(units.size()) * intervalMs < (seconds + 3) * 1000.0)
        std::printf("bench_grid: the recording is short for %d s: ports may run out of frames\n", seconds);
    std::fflush(stdout);

    // ---- the grid ----
    QWidget window;
    auto* layout = new QGridLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    std::vector<lunder::VideoSurface*> surfaces;
    for (int i = 0; i < kPanes; ++i) {
        surfaces.push_back(new lunder::VideoSurface(&window));
        layout->addWidget(surfaces.back(), i / kColumns, i % kColumns);
    }
    window.resize(1280, 720);
    window.show();
    QApplication::processEvents();

    // All players (and so their ports) first, as a grid of panes makes them: then each port decodes
    // on one thread.
    std::vector<std::unique_ptr<ZEM_KVN::CStreamPlayer>> players;
    for (int i = 0; i < kPanes; ++i)
        players.push_back(std::make_unique<ZEM_KVN::CStreamPlayer>());
    std::vector<std::unique_ptr<PortLog>> logs;
    std::vector<int> ports;
    for (int i = 0; i < kPanes; ++i) {
        ZEM_KVN::CStreamPlayer& player = *players[std::size_t(i)];
        logs.push_back(std::make_unique<PortLog>(units.size() + 64));
        const int port = player.GetPort().GetPort();
        ports.push_back(port);
        if (port < 0 || port >= VEXO_MAX_PORTS)
            continue;
        g_logs[port] = logs.back().get();
        if (!player.SetPlayTarget(new ZEM_KVN::PlayTarget(surfaces[std::size_t(i)]->videoHandle(), 0)) ||
            !player.SetFileList(files) || !player.StartPlayback(kStart.toSecsSinceEpoch()) ||
            !Vexo_SetDisplayCallBack(port, recordFrame)) {
            std::fprintf(stderr, "bench_grid: player %d did not start\n", i);
            continue;
        }
    }
    auto allShowing = [&] {
        return std::all_of(logs.begin(), logs.end(), [](const auto& log) { return log->count.load() > 0; });
    };
    runEvents(60000, allShowing);
    if (!allShowing())
        std::printf("bench_grid: not every port showed a frame within a minute\n");
    runEvents(1000); // settle: the decoders' first key frames and the surfaces' first paints

    auto portsShown = [&] {
        std::vector<quint64> shown;
        for (int port : ports) {
            lunder::PortInfo info;
            shown.push_back(lunder::portInfo(port, &info) ? info.framesShown : 0);
        }
        return shown;
    };
    auto handedOver = [&] {
        std::vector<quint64> received;
        for (const auto* surface : surfaces)
            received.push_back(surface->framesReceived());
        return received;
    };
    std::vector<quint64> paintedBefore;
    for (const auto* surface : surfaces)
        paintedBefore.push_back(surface->framesPainted());
    const std::vector<quint64> shownBefore = portsShown();
    const std::vector<quint64> receivedBefore = handedOver();
    const std::int64_t fromNs = nowNs();
    const Waits waits0 = processWaits();
    const double gridCpu0 = processCpuSeconds();
    runEvents(seconds * 1000);
    const double gridCpu = processCpuSeconds() - gridCpu0;
    const Waits waits1 = processWaits();
    const std::int64_t toNs = nowNs();
    const std::vector<quint64> shownAfter = portsShown();
    const std::vector<quint64> receivedAfter = handedOver();
    std::vector<quint64> painted;
    std::vector<double> shares;
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        painted.push_back(surfaces[i]->framesPainted() - paintedBefore[i]);
        const quint64 shown = shownAfter[i] - shownBefore[i];
        shares.push_back(shown ? std::min(1.0, double(receivedAfter[i] - receivedBefore[i]) / double(shown))
                               : 0.0);
    }

    for (auto& player : players)
        player->StopPlay();
    for (int port : ports) {
        if (port >= 0 && port < VEXO_MAX_PORTS)
            g_logs[port] = nullptr;
    }

    // ---- real time ----
    std::vector<Verdict> verdicts;
    for (const auto& log : logs)
        verdicts.push_back(judge(*log, fromNs, toNs, intervalMs));
    const double measured = double(toNs - fromNs) / 1e9;
    const long dueNow = std::lround(measured * 1000.0 / intervalMs);
    long shownMin = dueNow, shownMax = 0, shownAll = 0, late = 0, missing = 0;
    for (const Verdict& v : verdicts) {
        shownMin = std::min(shownMin, v.shown);
        shownMax = std::max(shownMax, v.shown);
        shownAll += v.shown;
        late += v.late;
        missing += v.missing;
    }
    const auto paintedMinMax = std::minmax_element(painted.begin(), painted.end());
    const auto shareMinMax = std::minmax_element(shares.begin(), shares.end());
    std::printf("real time: %ld frames due a port in %.2f s; shown %ld..%ld a port (%ld in all); "
                "late %ld, missing %ld: dropped %ld (goal 0)\n",
                dueNow, measured, shownMin, shownMax, shownAll, late, missing, late + missing);
    std::printf("painted:   %llu..%llu a pane; converted %.0f..%.0f %% of the frames shown\n",
                (unsigned long long)*paintedMinMax.first, (unsigned long long)*paintedMinMax.second,
                100.0 * *shareMinMax.first, 100.0 * *shareMinMax.second);
    std::fflush(stdout);

    // ---- the reference: the same frames through 16 decoders ----
    // Equal work: each decoder decodes as many frames as its port showed and converts as many.
    const auto directStart = Clock::now();
    const double directCpu0 = processCpuSeconds();
    std::vector<std::thread> decoders;
    long directFrames = 0;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        const std::size_t frames = std::size_t(verdicts[i].shown);
        directFrames += long(std::min(frames, units.size()));
        decoders.emplace_back(benchsupport::decodeAndConvert, std::cref(units), std::min(frames, units.size()),
                              shares[i], surfaces[i]->size());
    }
    for (auto& decoder : decoders)
        decoder.join();
    const double directCpu = processCpuSeconds() - directCpu0;
    const double directWall = std::chrono::duration<double>(Clock::now() - directStart).count();

    std::printf(
        "CPU: grid %.2f s over %.2f s (%.0f %% of one processor); libavcodec, %d decoders, %ld frames: "
        "%.2f s (in %.2f s)\n",
        gridCpu, measured, 100.0 * gridCpu / measured, kPanes, directFrames, directCpu, directWall);
    std::printf("grid waits: %.0f wake-ups (voluntary context switches) and %.0f page faults a second\n",
                double(waits1.switches - waits0.switches) / measured,
                double(waits1.faults - waits0.faults) / measured);
    std::printf("ratio grid CPU / libavcodec CPU: %.2f (goal <= 1.5)\n",
                directCpu > 0 ? gridCpu / directCpu : 0.0);
    std::fflush(stdout);
    players.clear();
    for (SearchCondition* condition : conditions) {
        qDeleteAll(condition->m_files);
        delete condition;
    }
    return 0;
}
