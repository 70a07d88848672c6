// Decode throughput of a grid: N Lunder ports (1, 4, 9, 16) play the same kvgen recording as fast
// as a port allows (free-running, each into its own video surface), against N libavcodec decoders
// decoding the same stream directly in the same run, with the same thread count per decoder, each
// converting straight from the decoder's planes to the picture its pane paints, with the ports' own
// conversion, as many of its pictures as its port handed to its surface (a free-running port
// converts only what its surface is ready to take): equal work, so what the ratio shows is the
// ports' own overhead.
// The ports are fed as the program's play port feeds them. Each count runs the ports and the
// reference in turn --runs times (default 3); the best of each side counts, as on a shared machine
// a run is only ever slowed down. Prints frames per second and the ratio port / direct. A
// benchmark: it never fails on a figure.
//
//   bench_decode [--seconds S] [--width W] [--height H] [--ports 1,4,9,16] [--runs N] [--recording FILE]
#include "BenchRecording.h"
#include "Picture.h"
#include "kvsc/StreamCoding.h"
#include "lunder/LunderControl.h"
#include "lunder/Vexo.h"
#include "lunder/VideoSurface.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// Frames counted across all decoders of one run; the rate is taken between 10 % and 90 % of the
// expected frames, so that start-up and the decoders' tail do not count.
struct Progress
{
    explicit Progress(long expected)
        : low(expected / 10)
        , high(expected * 9 / 10)
    {
    }
    void frame()
    {
        const long n = ++count;
        const auto now = Clock::now().time_since_epoch().count();
        if (n == low) {
            lowAt = now;
            lowCpu = cpuSeconds();
        }
        if (n == high) {
            highAt = now;
            highCpu = cpuSeconds();
        }
    }
    // Processor time of the whole process per frame over the same stretch.
    double cpuMsPerFrame() const
    {
        return high > low ? (highCpu - lowCpu) * 1000.0 / double(high - low) : 0.0;
    }
    static double cpuSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    bool done() const { return count >= high; }
    double fps() const
    {
        const double seconds = double(highAt - lowAt) * Clock::period::num / Clock::period::den;
        return seconds > 0 ? double(high - low) / seconds : 0.0;
    }
    const long low;
    const long high;
    std::atomic<long> count{0};
    std::atomic<Clock::rep> lowAt{0};
    std::atomic<Clock::rep> highAt{0};
    std::atomic<double> lowCpu{0};
    std::atomic<double> highCpu{0};
};

Progress* g_progress = nullptr;

void countFrame(long, char*, long, long, long, long, long, long)
{
    g_progress->frame();
}

using benchsupport::VideoUnit;

// A pane of the grid: its size, and the share of the frames its port showed that it converted.
struct Pane
{
    QSize size;
    double share = 1.0;
};

// The reference does the ports' work: decode, then convert for the pane as many pictures as its
// port did for painting.
void decodeDirect(const std::vector<VideoUnit>& units, int repeat, int threads, Pane pane, Progress* progress)
{
    lunder::Scaler scaler;
    std::size_t index = 0;
    benchsupport::decodeWithLibavcodec(
        units, units.size() * std::size_t(repeat), threads, [&](const AVFrame* frame) {
            if (benchsupport::inShare(pane.share, index++)) {
                const QImage picture = scaler.toDisplay(frame->data, frame->linesize, frame->width,
                                                        frame->height, QRect(), pane.size);
                if (picture.isNull())
                    std::fprintf(stderr, "bench_decode: a picture did not convert\n");
            }
            progress->frame();
        });
}

// One decoder for each pane, each converting for its own pane.
double runDirect(const std::vector<VideoUnit>& units, int repeat, const std::vector<Pane>& panes,
                 double* cpuMs)
{
    const int decoders = int(panes.size());
    Progress progress(long(units.size()) * repeat * decoders);
    std::vector<std::thread> threads;
    for (int i = 0; i < decoders; ++i)
        threads.emplace_back(decodeDirect, std::cref(units), repeat, decoders > 1 ? 1 : 0,
                             panes[std::size_t(i)], &progress);
    for (auto& thread : threads)
        thread.join();
    *cpuMs = progress.cpuMsPerFrame();
    return progress.fps();
}

double runPorts(const QByteArray& recording, long framesPerPort, int repeat, int count, QSize grid,
                std::vector<Pane>* panes, double* cpuMs)
{
    Progress progress(framesPerPort * repeat * count);
    g_progress = &progress;
    QWidget window;
    auto* layout = new QGridLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const int columns = int(std::ceil(std::sqrt(double(count))));
    std::vector<lunder::VideoSurface*> surfaces;
    for (int i = 0; i < count; ++i) {
        surfaces.push_back(new lunder::VideoSurface(&window));
        layout->addWidget(surfaces.back(), i / columns, i % columns);
    }
    window.resize(grid);
    window.show();
    QApplication::processEvents();
    panes->clear();
    for (const auto* surface : surfaces)
        panes->push_back({surface->size(), 1.0});

    std::vector<int> ports(std::size_t(count), -1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> feeders;
    const auto* bytes = reinterpret_cast<const unsigned char*>(recording.constData());
    // All ports first, as a grid of panes does: then each decodes on one thread.
    for (int& port : ports) {
        if (!Vexo_GetPort(&port))
            qFatal("no free player port");
    }
    for (int i = 0; i < count; ++i) {
        const int port = ports[std::size_t(i)];
        if (port < 0 || !Vexo_SetDisplayCallBack(port, countFrame) ||
            !Vexo_OpenStream(port, bytes, 40, VEXO_DEFAULT_SOURCE_BYTES) || !lunder::setFreeRun(port, true) ||
            !Vexo_Play(port, surfaces[std::size_t(i)]->videoHandle())) {
            std::fprintf(stderr, "bench_decode: port %d did not open\n", i);
            continue;
        }
        feeders.emplace_back(benchsupport::feedPort, port, bytes, int(recording.size()), repeat, std::cref(stop),
                             &Vexo_InputData);
    }
    const auto deadline = Clock::now() + std::chrono::minutes(5);
    while (!progress.done() && Clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    stop = true;
    for (int port : ports) {
        if (port >= 0)
            lunder::wakeInput(port);
    }
    for (auto& feeder : feeders)
        feeder.join();
    for (int i = 0; i < count; ++i) {
        lunder::PortInfo info;
        const int port = ports[std::size_t(i)];
        if (port >= 0 && lunder::portInfo(port, &info) && info.framesShown > 0)
            (*panes)[std::size_t(i)].share =
                std::min(1.0, double(surfaces[std::size_t(i)]->framesReceived()) / double(info.framesShown));
    }
    for (int port : ports) {
        if (port >= 0) {
            Vexo_Stop(port);
            Vexo_CloseStream(port);
            Vexo_FreePort(port);
        }
    }
    g_progress = nullptr;
    *cpuMs = progress.cpuMsPerFrame();
    return progress.done() ? progress.fps() : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);

    int seconds = 40;
    int width = 1280;
    int height = 720;
    QString recordingPath;
    int runs = 3;
    std::vector<int> portCounts{1, 4, 9, 16};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--width"))
            width = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--height"))
            height = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--recording"))
            recordingPath = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--ports")) {
            portCounts.clear();
            for (const QString& n : args[i + 1].split(QLatin1Char(',')))
                portCounts.push_back(n.toInt());
        }
    }

    QTemporaryDir dir;
    QByteArray recording;
    kvsc::StreamHeader header;
    if (!benchsupport::loadRecording("bench_decode", recordingPath,
                                     {QStringLiteral("--seconds"), QString::number(seconds),
                                      QStringLiteral("--width"), QString::number(width),
                                      QStringLiteral("--height"), QString::number(height)},
                                     dir, &recording, &header))
        return 1;
    const auto units = benchsupport::videoAccessUnits(recording);
    std::printf("decode benchmark: %ux%u, %zu frames a stream, %d processor(s)\n", header.width,
                header.height, units.size(), QThread::idealThreadCount());
    std::printf("%6s %12s %10s %10s %12s %8s %16s %16s\n", "ports", "port fps", "per port", "converted",
                "direct fps", "ratio", "port cpu/frame", "direct cpu/frame");
    for (int count : portCounts) {
        if (count < 1 || count > VEXO_MAX_PORTS)
            continue;
        std::vector<Pane> panes;
        double ports = 0;
        double direct = 0;
        double portCpu = 1e9;
        double directCpu = 1e9;
        // Small grids play the stream several times, so that every run measures a few thousand frames.
        const int repeat = std::max(1, int(4000 / (long(units.size()) * count)));
        for (int run = 0; run < runs; ++run) {
            double cpu = 0;
            cpu = 0;
            ports = std::max(ports, runPorts(recording, long(units.size()), repeat, count, QSize(1280, 720),
                                             &panes, &cpu));
            if (cpu > 0)
                portCpu = std::min(portCpu, cpu);
            cpu = 0;
            direct = std::max(direct, runDirect(units, repeat, panes, &cpu));
            if (cpu > 0)
                directCpu = std::min(directCpu, cpu);
        }
        if (portCpu > 1e8)
            portCpu = 0;
        if (directCpu > 1e8)
            directCpu = 0;
        double converted = 0;
        for (const Pane& pane : panes)
            converted += pane.share;
        converted = panes.empty() ? 0.0 : 100.0 * converted / double(panes.size());
        std::printf("%6d %12.1f %10.1f %8.0f %% %12.1f %8.2f %13.3f ms %13.3f ms\n", count, ports,
                    ports / count, converted, direct, direct > 0 ? ports / direct : 0.0, portCpu, directCpu);
        std::fflush(stdout);
    }
    return 0;
}
