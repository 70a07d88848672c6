// Sixteen panes at normal speed: 16 Lunder ports play a 720p25 recording, each paced by its own
// clock (as in the program, not free-running) into one video surface of a 4x4 grid window of
// 1280x720, for S seconds.
//   Real time: frames shown per port against frames due, and the frames shown more than one frame
//   interval late or never shown ("dropped").
//   CPU: the process CPU time the grid consumed over the measured stretch (start-up and kvgen left
//   out), against 16 libavcodec decoders (one thread each, as the ports of a grid decode) decoding
//   the same number of frames of the same stream as fast as they can, measured the same way.
// A benchmark: it never fails on a figure.
//
//   bench_grid [--seconds S] [--recording FILE]
#include "BenchRecording.h"
#include "kvsc/StreamCoding.h"
#include "lunder/Vexo.h"
#include "lunder/VideoSurface.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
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
// The program's play port's source buffer.
constexpr unsigned kSourceBytes = 0x200000;
constexpr int kDisplayBuffers = 15;
// A port this late restarts its clock; so does the schedule the frames are checked against.
constexpr std::int64_t kLagLimitNs = 1000 * 1000000LL;
constexpr std::int64_t kGapMs = 3000;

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

// The reference: one libavcodec decoder on one thread decoding the first `frames` units.
void decodeDirect(const std::vector<VideoUnit>& units, std::size_t frames)
{
    benchsupport::decodeWithLibavcodec(units, std::min(frames, units.size()), 1, [](const AVFrame*) {});
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);

    int seconds = 10;
    QString recordingPath;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--recording"))
            recordingPath = args[i + 1];
    }
    // Start-up and the settling second before the measured stretch need frames too.
    const int recordingSeconds = seconds + 8;

    QTemporaryDir dir;
    if (recordingPath.isEmpty()) {
        std::printf("bench_grid: writing a %d s 1280x720 25 fps recording with kvgen ...\n",
                    recordingSeconds);
        std::fflush(stdout);
    }
    QByteArray recording;
    kvsc::StreamHeader header;
    if (!benchsupport::loadRecording("bench_grid", recordingPath,
                                     {QStringLiteral("--seconds"), QString::number(recordingSeconds),
                                      QStringLiteral("--width"), QStringLiteral("1280"),
                                      QStringLiteral("--height"), QStringLiteral("720"),
                                      QStringLiteral("--fps"), QStringLiteral("25")},
                                     dir, &recording, &header))
        return 1;
    const std::vector<VideoUnit> units = benchsupport::videoAccessUnits(recording);
    const double intervalMs = frameIntervalMs(units);
    std::printf(
        "grid benchmark: %d ports, %ux%u at %.1f fps, %zu frames a stream, %d s measured, %d processor(s)\n",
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

    std::vector<int> ports(kPanes, -1);
    std::vector<std::unique_ptr<PortLog>> logs;
    std::atomic<bool> stop{false};
    std::vector<std::thread> feeders;
    const auto* bytes = reinterpret_cast<const unsigned char*>(recording.constData());
    // All ports first, as a grid of panes does: then each decodes on one thread.
    for (int& port : ports)
        Vexo_GetPort(&port);
    for (int i = 0; i < kPanes; ++i) {
        const int port = ports[std::size_t(i)];
        logs.push_back(std::make_unique<PortLog>(units.size() + 64));
        if (port < 0)
            continue;
        g_logs[port] = logs.back().get();
        if (!Vexo_SetStreamOpenMode(port, VEXO_STREAM_FILE) || !Vexo_SetDisplayCallBack(port, recordFrame) ||
            !Vexo_OpenStream(port, bytes, kvsc::kStreamHeaderBytes, kSourceBytes) ||
            !Vexo_SetDisplayBuf(port, kDisplayBuffers) ||
            !Vexo_Play(port, surfaces[std::size_t(i)]->videoHandle())) {
            std::fprintf(stderr, "bench_grid: port %d did not open\n", i);
            continue;
        }
        feeders.emplace_back(benchsupport::feedPort, port, bytes, int(recording.size()), 1, std::cref(stop),
                             &Vexo_InputData);
    }
    auto allShowing = [&] {
        return std::all_of(logs.begin(), logs.end(), [](const auto& log) { return log->count.load() > 0; });
    };
    runEvents(60000, allShowing);
    if (!allShowing())
        std::printf("bench_grid: not every port showed a frame within a minute\n");
    runEvents(1000); // settle: the decoders' first key frames and the surfaces' first paints

    std::vector<quint64> paintedBefore;
    for (const auto* surface : surfaces)
        paintedBefore.push_back(surface->framesPainted());
    const std::int64_t fromNs = nowNs();
    const double gridCpu0 = processCpuSeconds();
    runEvents(seconds * 1000);
    const double gridCpu = processCpuSeconds() - gridCpu0;
    const std::int64_t toNs = nowNs();
    std::vector<quint64> painted;
    for (std::size_t i = 0; i < surfaces.size(); ++i)
        painted.push_back(surfaces[i]->framesPainted() - paintedBefore[i]);

    stop = true;
    for (auto& feeder : feeders)
        feeder.join();
    for (int port : ports) {
        if (port >= 0) {
            Vexo_Stop(port);
            Vexo_CloseStream(port);
            Vexo_FreePort(port);
            g_logs[port] = nullptr;
        }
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
    std::printf("real time: %ld frames due a port in %.2f s; shown %ld..%ld a port (%ld in all); "
                "late %ld, missing %ld: dropped %ld (goal 0)\n",
                dueNow, measured, shownMin, shownMax, shownAll, late, missing, late + missing);
    std::printf("painted:   %llu..%llu a pane\n", (unsigned long long)*paintedMinMax.first,
                (unsigned long long)*paintedMinMax.second);
    std::fflush(stdout);

    // ---- the reference: the same frames through 16 decoders ----
    // Equal work: each decoder decodes as many frames as its port showed.
    std::vector<std::size_t> frames;
    for (const Verdict& v : verdicts)
        frames.push_back(std::size_t(v.shown));
    const auto directStart = Clock::now();
    const double directCpu0 = processCpuSeconds();
    std::vector<std::thread> decoders;
    for (std::size_t i = 0; i < frames.size(); ++i)
        decoders.emplace_back(decodeDirect, std::cref(units), frames[i]);
    for (auto& decoder : decoders)
        decoder.join();
    const double directCpu = processCpuSeconds() - directCpu0;
    const double directWall = std::chrono::duration<double>(Clock::now() - directStart).count();
    long directFrames = 0;
    for (std::size_t n : frames)
        directFrames += long(std::min(n, units.size()));

    std::printf(
        "CPU: grid %.2f s over %.2f s (%.0f %% of one processor); libavcodec, %d decoders, %ld frames: "
        "%.2f s (in %.2f s)\n",
        gridCpu, measured, 100.0 * gridCpu / measured, kPanes, directFrames, directCpu, directWall);
    std::printf("ratio port CPU / libavcodec CPU: %.2f (goal <= 1.5)\n",
                directCpu > 0 ? gridCpu / directCpu : 0.0);
    std::fflush(stdout);
    return 0;
}
