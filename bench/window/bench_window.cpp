// The window as a user drives it: the program's own run function over kvgen recorder disks it
// writes into a temporary folder (attached through a volume table), driven through its widgets.
// For each action it prints the longest GUI-thread stall (the longest gap between beats of a 2 ms
// precise timer on the GUI thread, and how long a modal window was up) and what the user waits
// for, read from what the panes show: a pane shows a second once its video surface paints while
// the pane's port has a frame of that second on screen.
//   open       double-click a 16-channel 720p25 device row: until every pane shows a frame
//   CPU        16 panes playing at 1x: process CPU per second of play, against 16 libavcodec decoders
//              (one thread each) decoding as many frames of the same recording as each port showed,
//              and converting for each pane as many of them as its port handed to its surface,
//              later in the same run (the median of three such runs). While the CPU is measured the
//              beat is 20 ms, so that the timer's own wake-ups stay out of the figure.
//   sync       press "Synchronous Playback" with 16 panes playing: until every pane paints again
//   sync seek  a time-bar click with the 16 panes synchronous: until every pane shows the second,
//              against 16 libavcodec decoders decoding from its key frame to it; a second later,
//              whether each pane plays on from there at 1x ("not held" when one does not)
//   1080p seek a time-bar click on one 1080p pane: until it shows the second, against libavcodec
//              decoding from its key frame to it (the floor); held or not, as above
//   end        ten 720p panes reaching the end of their recordings together: from the first pane
//              on its last second until every pane stopped (its surface blank, or its playback
//              object no longer playing)
//   close all  press "Close All" (after unsync) with the panes of a case playing: the longest GUI
//              stall until no pane plays and 300 ms after
//   memory     resident memory with no pane open after each of C cycles of opening P panes
//              (until every pane shows a frame) and closing them all ("Close All"), and the heap in
//              use then (before the first cycle and after the last): 16 panes by double-clicking the
//              device row; 4 by clicking each of the first 4 panes and double-clicking a channel row
//   many       a backup tree of 16 channels x 1,440 one-minute recordings: double-click its device
//              row; the longest GUI stall until the 16 panes play
//   search     a search of N records: from the search thread's result until the record tree is
//              painted with its rows
//   first key  keys typed into the record tree's search box over those N records: the longest
//              GUI stall after the first key and after each of the next two
// Seek targets lie one second after a key frame (a key frame every 2 s), away from where the panes
// are (see seekTarget). The time bar is clicked through its own click signal (a pixel is several
// seconds wide at any zoom). A benchmark: it never fails on a figure.
//
//   bench_window [--seconds S] [--rounds N] [--play S] [--records N] [--cycles C] [--panes P] [--many 0|1]
//                [--search-rounds R] [--only CASES] [--dir DIR]
//     --seconds  length of the 720p and 1080p recordings (default 20, at least 14)
//     --rounds   seeks per seek case (default 3)
//     --play     measured stretch of 1x play for the CPU figure (default 6)
//     --records  records of the search case (default 100000; 0 leaves the case out)
//     --cycles   open-and-close cycles of the memory case (default 25; 0 leaves the case out)
//     --panes    panes of the memory case (default 16)
//     --search-rounds  searches of the search case, one after the other (default 1), each
//                followed by its keys; after each, the resident memory, the heap in use and the
//                GUI thread's CPU time in the click that replaced the previous result
//     --only     the cases named (memory, search; comma-separated) alone
//     --many     0 leaves out the case of 23,040 recordings (default 1)
//     --dir      keep the generated disks here and reuse them on the next run with the same sizes
// The disks take about a minute of kvgen; with --dir the next runs skip that.
// Runs offscreen unless DISPLAY is set (e.g. under xvfb-run -s "-screen 0 1920x1080x24").
#include "BenchDisks.h"
#include "BenchRecording.h"
#include "Drive.h"
#include "Korvane/Korvane.h"
#include "PlayBackInteraction.h"
#include "PlayBackPage/ChaseTree.h"
#include "PlayBackPage/GroupTreeView.h"
#include "PlayBackPage/PlaybackControlArea.h"
#include "PlayBackPage/SearchBarWidget.h"
#include "PlayPort.h"
#include "PlaybackWindow/PlaybackSession.h"
#include "PlaybackWindow/PlaybackWindow.h"
#include "PlaybackWindow/SinglePlaybackWindow.h"
#include "Run.h"
#include "Startup.h"
#include "lunder/Vexo.h"
#include "lunder/VideoSurface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

using benchsupport::VideoUnit;

const QDateTime kStart(QDate(2024, 3, 5), QTime(10, 0, 0));
constexpr int kFps = 25;
constexpr int kGop = 2 * kFps;
constexpr int kPanes = 16;
constexpr int kEndPanes = 10;
constexpr int kEndSeconds = 8;
constexpr int kSearchChannels = 16;
constexpr int kManyChannels = 16;
constexpr int kManyPerChannel = 1440; // one-minute recordings: a day
constexpr int kBeatMs = 2;
constexpr int kCpuBeatMs = 20; // while the process's CPU is measured
constexpr int kWaitMs = 60000;
// A seek the user has waited this long for has failed.
constexpr int kSeekWaitMs = 20000;

struct Options
{
    int seconds = 20;
    int rounds = 3;
    int play = 6;
    int records = 100000;
    int cycles = 25;
    int memoryPanes = kPanes;
    int searchRounds = 1;
    QStringList only; // empty: every case
    bool many = true;
    QString dir;
};

// The process's resident memory, in MB.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

// Bytes in use on the heap (blocks mapped on their own included), in MB.
double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QElapsedTimer& benchClock()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

qint64 nowNs()
{
    return benchClock().nsecsElapsed();
}

// The GUI thread's pulse: a precise timer that notes the longest gap between its beats, and how
// long a modal window (the busy dialog) was up, since the last reset.
class Heartbeat : public QObject
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kBeatMs);
        connect(&m_timer, &QTimer::timeout, this, &Heartbeat::beat);
        reset();
        m_timer.start();
    }
    void reset()
    {
        m_last = nowNs();
        m_longest = 0;
        m_modal = 0;
    }
    double longestMs() const { return double(std::max(m_longest, nowNs() - m_last)) / 1e6; }
    double modalMs() const { return double(m_modal) / 1e6; }
    void setInterval(int ms) { m_timer.setInterval(ms); }

private:
    void beat()
    {
        const qint64 now = nowNs();
        m_longest = std::max(m_longest, now - m_last);
        if (QApplication::activeModalWidget())
            m_modal += now - m_last;
        m_last = now;
    }

    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_modal = 0;
};

// Runs the event loop until done() (checked every beat) or timeoutMs; done()'s last answer.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    bool result = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if ((result = done()))
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(kBeatMs);
    loop.exec();
    return result || done();
}

// Without a condition to poll: the GUI thread wakes for the program's work only.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// What each pane shows, noted as its video surface paints: the second of the frame its port has
// on screen. The surfaces and ports are looked up at every paint, so panes that open, restart or
// move their work to other threads are followed as they are.
class PaneWatch : public QObject
{
public:
    struct Pane
    {
        qint64 second = -1;     // the second shown at the last paint with a picture; -1 none
        qint64 reachedNs = -1;  // the first paint of the target window since arm()
        qint64 blankNs = -1;    // the first paint without a picture since arm()
        qint64 pictureNs = -1;  // the first paint with a picture since arm()
        qint64 stoppedNs = -1;  // when updateStopped() first found it stopped since arm()
        std::pair<unsigned, qint64> unpacked{0, -1}; // the port's last packed time and its second
    };

    explicit PaneWatch(Korvane* window)
        : m_window(window)
        , m_panes(kPanes)
    {
        // On the application: panes made later are seen as well.
        qApp->installEventFilter(this);
    }

    // Starts a new observation; target >= 0 notes when each pane first shows a second in
    // [target, target + 2] (a frame of a later second counts: members of a group need not show the
    // same second at one instant).
    void arm(qint64 target = -1)
    {
        m_target = target;
        m_armedNs = nowNs();
        for (Pane& p : m_panes) {
            p.reachedNs = p.blankNs = p.pictureNs = p.stoppedNs = -1;
        }
    }
    qint64 armedNs() const { return m_armedNs; }
    // Notes the first `count` panes that have stopped: a blank paint, or a playback object that no
    // longer plays (should a stopped pane keep its last picture).
    void updateStopped(int count)
    {
        const PlaybackSession* s = session();
        for (int i = 0; i < count; ++i) {
            Pane& p = m_panes[std::size_t(i)];
            ZEM_KVN::CPlayBackInteraction* interaction = s ? s->m_interactions.value(i, nullptr) : nullptr;
            if (p.stoppedNs < 0 && (p.blankNs >= 0 || !interaction || !interaction->IsPlaying()))
                p.stoppedNs = p.blankNs >= 0 ? p.blankNs : nowNs();
        }
    }
    const Pane& pane(int i) const { return m_panes[std::size_t(i)]; }

    // ms from arm() until the last of the first `count` panes met the test; -1 while one has not.
    double allAfter(int count, qint64 Pane::*field) const
    {
        qint64 last = m_armedNs;
        for (int i = 0; i < count; ++i) {
            const qint64 at = m_panes[std::size_t(i)].*field;
            if (at < 0)
                return -1;
            last = std::max(last, at);
        }
        return double(last - m_armedNs) / 1e6;
    }
    double firstAfter(int count, qint64 Pane::*field) const
    {
        qint64 first = -1;
        for (int i = 0; i < count; ++i) {
            const qint64 at = m_panes[std::size_t(i)].*field;
            if (at >= 0 && (first < 0 || at < first))
                first = at;
        }
        return first < 0 ? -1 : double(first - m_armedNs) / 1e6;
    }
    // The latest second the first `count` panes show now, from the recordings' start; -1 none.
    qint64 latestOffset(int count) const
    {
        const qint64 latest = secondsRange(count).second;
        return latest < 0 ? -1 : latest - kStart.toSecsSinceEpoch();
    }
    // The earliest and latest second the first `count` panes show now.
    std::pair<qint64, qint64> secondsRange(int count) const
    {
        qint64 lo = -1, hi = -1;
        for (int i = 0; i < count; ++i) {
            const qint64 s = m_panes[std::size_t(i)].second;
            if (s < 0)
                continue;
            lo = lo < 0 ? s : std::min(lo, s);
            hi = std::max(hi, s);
        }
        return {lo, hi};
    }

    // Pane i's video surface and the port playing into it now (null and -1 when it has none).
    lunder::VideoSurface* surface(int i) const
    {
        const PlaybackSession* s = session();
        SinglePlaybackWindow* paneWindow = s ? s->window(i) : nullptr;
        return paneWindow ? paneWindow->videoSurface() : nullptr;
    }
    int port(int i) const
    {
        const PlaybackSession* s = session();
        ZEM_KVN::CPlayBackInteraction* interaction = s ? s->m_interactions.value(i, nullptr) : nullptr;
        return interaction ? interaction->GetPlayer().GetPort().GetPort() : -1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !qobject_cast<lunder::VideoSurface*>(watched))
            return false;
        for (int i = 0; i < kPanes; ++i) {
            lunder::VideoSurface* surface = this->surface(i);
            if (!surface || surface != watched)
                continue;
            Pane& p = m_panes[std::size_t(i)];
            const qint64 now = nowNs();
            if (surface->currentFrame().isNull()) {
                if (p.blankNs < 0)
                    p.blankNs = now;
                p.second = -1;
                break;
            }
            const int port = this->port(i);
            // The packed time changes once a second: unpacking it (mktime) at every paint would
            // add the watcher's own work to the window's CPU figure.
            const unsigned packed = port >= 0 ? Vexo_GetSpecialData(port) : 0;
            if (port < 0)
                p.unpacked = {0, -1};
            else if (packed != p.unpacked.first || p.unpacked.second < 0)
                p.unpacked = {packed, UnpackPlayerTime(packed)};
            const qint64 second = p.unpacked.second;
            p.second = second;
            if (p.pictureNs < 0)
                p.pictureNs = now;
            if (m_target >= 0 && p.reachedNs < 0 && second >= m_target && second <= m_target + 2)
                p.reachedNs = now;
            break;
        }
        return false;
    }

private:
    PlaybackSession* session() const
    {
        PlaybackControlArea* area = m_window->playbackControlArea();
        return area && area->playbackWindow() ? area->playbackWindow()->session() : nullptr;
    }

    Korvane* m_window;
    std::vector<Pane> m_panes;
    qint64 m_target = -1;
    qint64 m_armedNs = 0;
};

// Notes the search thread's result (the Search button comes back) and the first paint of the
// record tree with rows after it.
class SearchWatch : public QObject
{
public:
    SearchWatch(QWidget* button, GroupTreeView* view, std::function<void()> onResult)
        : m_button(button)
        , m_view(view)
        , m_onResult(std::move(onResult))
    {
        button->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    qint64 resultNs = -1;
    qint64 shownNs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_button && event->type() == QEvent::EnabledChange && m_button->isEnabled() && resultNs < 0) {
            resultNs = nowNs();
            // The panel may go on to build the tree in this very slot: the stall counts from here.
            m_onResult();
        }
        else if (watched == m_view->viewport() && event->type() == QEvent::Paint && resultNs >= 0 && shownNs < 0 &&
                 m_view->model() && m_view->model()->rowCount() > 0)
            shownNs = nowNs();
        return false;
    }

private:
    QWidget* m_button;
    GroupTreeView* m_view;
    std::function<void()> m_onResult;
};

bool runKvgen(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KVGEN_PATH), args);
    if (!p.waitForFinished(900000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_window: kvgen %s failed: %s\n", qPrintable(args.value(0)),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// kvgen's arguments for a disk whose channels 1..channels each hold one recording of `seconds`.
QStringList diskArgs(const QString& image, int channels, const QString& size, int seconds)
{
    QStringList args{"disk", "--out", image, "--payload", "h264", "--size", size, "--fps", QString::number(kFps),
                     "--gop", QString::number(kGop)};
    const QString from = kStart.toString("yyyyMMddHHmmss");
    const QString to = kStart.addSecs(seconds - 1).toString("yyyyMMddHHmmss");
    for (int c = 1; c <= channels; ++c)
        args << "--rec" << QStringLiteral("%1,%2,%3").arg(c).arg(from, to);
    return args;
}

// A backup tree of kManyChannels channels, each with kManyPerChannel one-minute recordings of a
// day (filler pictures, one a second: the case is about the number of recordings).
bool writeManyRecordingsTree(const QString& dir)
{
    std::printf("bench_window: writing a backup tree of %d recordings with kvgen ...\n",
                kManyChannels * kManyPerChannel);
    std::fflush(stdout);
    QDir(dir).removeRecursively();
    QStringList args{"backup", "--out", dir,  "--payload",     "filler", "--fps",
                     "1",      "--gop", "60", "--frame-bytes", "16"};
    const QDateTime day(kStart.date(), QTime(0, 0));
    for (int c = 1; c <= kManyChannels; ++c)
        for (int m = 0; m < kManyPerChannel; ++m) {
            const QDateTime from = day.addSecs(qint64(m) * 60);
            args << "--rec"
                 << QStringLiteral("bench,1,%1,%2,%3")
                        .arg(c)
                        .arg(from.toString("yyyyMMddHHmmss"), from.addSecs(59).toString("yyyyMMddHHmmss"));
        }
    if (!runKvgen(args))
        return false;
    QFile done(QDir(dir).filePath("done"));
    return done.open(QIODevice::WriteOnly);
}

// The disks, the video ones by kvgen in parallel (it encodes on one thread), and the volume table.
// With --dir, disks a stamp says were written for the same sizes are kept.
bool writeDisks(const QString& dir, const Options& o)
{
    const QDir folder(dir);
    const QString stampPath = folder.filePath("video.stamp");
    const QByteArray stamp = QStringLiteral("v2 %1\n").arg(o.seconds).toUtf8();
    QFile stampFile(stampPath);
    const bool videoKept = stampFile.open(QIODevice::ReadOnly) && stampFile.readAll() == stamp;
    stampFile.close();
    const QString many = folder.filePath(QStringLiteral("records-%1.img").arg(o.records));
    const bool manyKept = o.records <= 0 || QFileInfo(many).isFile();
    if (!videoKept || !manyKept) {
        std::printf("bench_window: writing %s%s ...\n",
                    videoKept ? "" : "a 16-channel 720p disk, a 1080p disk and a 10-channel 720p disk with kvgen",
                    manyKept ? "" : qPrintable(QStringLiteral("%1a disk of %2 records")
                                                    .arg(videoKept ? "" : " and ")
                                                    .arg(o.records)));
        std::fflush(stdout);
    }
    std::vector<std::thread> writers;
    std::vector<char> ok;
    if (!videoKept) {
        QFile::remove(stampPath);
        const QList<QStringList> jobs{diskArgs(folder.filePath("grid.img"), kPanes, "1280x720", o.seconds),
                                      diskArgs(folder.filePath("one.img"), 1, "1920x1080", o.seconds),
                                      diskArgs(folder.filePath("end.img"), kEndPanes, "1280x720", kEndSeconds)};
        ok.assign(std::size_t(jobs.size()), 0);
        for (int i = 0; i < jobs.size(); ++i)
            writers.emplace_back([&ok, jobs, i] { ok[std::size_t(i)] = runKvgen(jobs[i]); });
    }
    const bool manyOk = manyKept || (benchsupport::writeManyRecordsDisk(many + ".part", o.records,
                                                                        QDateTime(kStart.date(), QTime(0, 0)),
                                                                        kSearchChannels) &&
                                     QFile::rename(many + ".part", many));
    for (auto& w : writers)
        w.join();
    if (!manyOk || std::count(ok.begin(), ok.end(), 0) > 0)
        return false;
    if (!videoKept && (!stampFile.open(QIODevice::WriteOnly) || stampFile.write(stamp) != stamp.size()))
        return false;
    const QString manyTree = folder.filePath(QStringLiteral("many-backup"));
    if (o.many && !QFileInfo(QDir(manyTree).filePath("done")).isFile() && !writeManyRecordingsTree(manyTree))
        return false;
    QStringList table{"volumes", "--out", folder.filePath("volumes.txt"), "--disk", "1=" + folder.filePath("grid.img"),
                      "--disk", "2=" + folder.filePath("one.img"), "--disk", "3=" + folder.filePath("end.img")};
    if (o.records > 0)
        table << "--letter" << "B=" + many;
    if (o.many)
        table << "--letter"
              << "D=" + manyTree;
    return runKvgen(table);
}

// The frames of a disk's first recording: the demuxer runs over the whole image, whose recordings
// lie one after another; the first ends where the frame times start again.
std::vector<VideoUnit> firstRecordingUnits(const QString& image)
{
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<VideoUnit> units =
        benchsupport::videoUnitsOf(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    for (std::size_t i = 1; i < units.size(); ++i)
        if (units[i].ms <= units[i - 1].ms) {
            units.resize(i);
            break;
        }
    return units;
}

// The floor of a seek: `decoders` libavcodec decoders in parallel (threads each) decode from the
// key frame at or before the target second to its first frame; seconds.
double seekFloor(const std::vector<VideoUnit>& units, qint64 target, int decoders, int threads)
{
    const std::int64_t targetMs = QDateTime::fromSecsSinceEpoch(target).time().msecsSinceStartOfDay();
    std::size_t to = 0;
    while (to + 1 < units.size() && units[to].ms < targetMs)
        ++to;
    std::size_t key = to;
    while (key > 0 && !units[key].key)
        --key;
    const std::vector<VideoUnit> stretch(units.begin() + std::ptrdiff_t(key), units.begin() + std::ptrdiff_t(to) + 1);
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threadsRun;
    for (int i = 0; i < decoders; ++i)
        threadsRun.emplace_back(
            [&] { benchsupport::decodeWithLibavcodec(stretch, stretch.size(), threads, [](const AVFrame*) {}); });
    for (auto& t : threadsRun)
        t.join();
    return timer.nsecsElapsed() / 1e9;
}

// A seek target one second after a key frame (odd seconds from the start, a key frame every 2 s),
// within [3, seconds - 7]. Preferably at least 4 s behind where the panes are, which playing on can
// never reach; else at least 7 s ahead (playing on would take 7 s to get there); else the farthest.
qint64 seekTarget(int seconds, qint64 at)
{
    std::vector<qint64> offsets;
    for (qint64 s = 3; s <= seconds - 7; s += 2)
        offsets.push_back(s);
    qint64 chosen = -1;
    for (qint64 s : offsets)
        if (s <= at - 4)
            chosen = s;
    for (auto it = offsets.begin(); chosen < 0 && it != offsets.end(); ++it)
        if (*it >= at + 7)
            chosen = *it;
    if (chosen < 0)
        chosen = std::abs(offsets.front() - at) > std::abs(offsets.back() - at) ? offsets.front() : offsets.back();
    return kStart.toSecsSinceEpoch() + chosen;
}

// While it lives, answers yes when a search asks to stop the panes' playback, as a user would.
class Answering
{
public:
    Answering()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] { kvdrive::confirmQuestion(QStringLiteral("Stop the video play?")); });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

class Script
{
public:
    Script(Korvane* window, const Options& options, const QString& dir)
        : m_window(window)
        , m_o(options)
        , m_dir(dir)
        , m_panes(window)
    {
    }

    void run()
    {
        if (!m_o.only.isEmpty()) {
            if (m_o.only.contains(QStringLiteral("memory")))
                memoryCase();
            if (m_o.only.contains(QStringLiteral("search")))
                searchCase();
            return;
        }
        gridCase();
        memoryCase();
        onePaneCase();
        endCase();
        manyCase();
        searchCase();
        referenceCpu();
    }

private:
    struct Seek
    {
        double latency = -1; // s until every pane showed the second
        double floor = -1;
        double stall = 0;
        double modal = 0;
        std::pair<qint64, qint64> from;  // the seconds the panes showed before
        std::pair<qint64, qint64> after; // and a second after they all showed the target
        int racedOn = 0;                 // panes that showed the target, then did not play on from it at 1x
    };

    static QString racedText(const Seek& s)
    {
        return s.racedOn ? QStringLiteral(" (%1 pane(s) did not play on from it at 1x)").arg(s.racedOn) : QString();
    }

    static QString rangeText(std::pair<qint64, qint64> range)
    {
        const qint64 start = kStart.toSecsSinceEpoch();
        return range.first < 0 ? QStringLiteral("?")
                               : QStringLiteral("+%1..+%2s").arg(range.first - start).arg(range.second - start);
    }

    static void report(const char* line)
    {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }

    bool search(const QString& caption, int timeoutMs = kWaitMs)
    {
        const QDate day = kStart.date();
        const Answering answering;
        if (!kvdrive::startSearch(m_window, {caption}, QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59)))) {
            std::printf("bench_window: %s is not offered\n", qPrintable(caption));
            return false;
        }
        if (!waitUntil([&] { return kvdrive::searchDone(m_window); }, timeoutMs)) {
            std::printf("bench_window: the search of %s did not end\n", qPrintable(caption));
            return false;
        }
        return true;
    }

    // Double-clicks the device row and waits for `count` panes to show a frame.
    bool open(const char* what, int count, bool quiet = false)
    {
        m_panes.arm();
        m_beat.reset();
        // The memory case's smaller counts open their panes one channel row at a time; every other
        // case opens a device (whose channels are all the panes it needs).
        const bool byChannel = std::strcmp(what, "memory") == 0 && count < kPanes;
        if (!(byChannel ? playChannels(count) : kvdrive::playFirstDevice(m_window))) {
            std::printf("bench_window: no device row to double-click\n");
            return false;
        }
        const bool shown = waitUntil([&] { return m_panes.allAfter(count, &PaneWatch::Pane::pictureNs) >= 0; }, kWaitMs);
        runFor(300);
        if (!quiet)
            std::printf("%-11s longest GUI stall %7.1f ms; first pane showing after %7.1f ms, all %d after "
                        "%7.1f ms\n",
                        what, m_beat.longestMs(), m_panes.firstAfter(count, &PaneWatch::Pane::pictureNs),
                        count, m_panes.allAfter(count, &PaneWatch::Pane::pictureNs));
        std::fflush(stdout);
        if (!shown)
            std::printf("bench_window: not every pane showed a frame within %d s\n", kWaitMs / 1000);
        return shown;
    }

    // Clicks each of the first `count` panes (selecting it) and double-clicks the next channel row
    // of the first device: it plays in that pane.
    bool playChannels(int count)
    {
        PlaybackControlArea* area = m_window->playbackControlArea();
        auto* tree = m_window->searchBar()->findChild<ChaseTree*>(QStringLiteral("treeRecordFileList"));
        if (!area || !area->playbackWindow() || !tree || !tree->view() || !tree->view()->model())
            return false;
        GroupTreeView* view = tree->view();
        QAbstractItemModel* model = view->model();
        const QModelIndex device = model->index(0, 0, model->index(0, 0));
        const QVector<SinglePlaybackWindow*>& panes = area->playbackWindow()->panes();
        if (model->rowCount(device) < count || panes.size() < count)
            return false;
        view->expand(device.parent());
        view->expand(device);
        const auto send = [](QWidget* widget, QPoint at, std::initializer_list<QEvent::Type> types) {
            for (QEvent::Type type : types) {
                const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
                QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
                QApplication::sendEvent(widget, &event);
            }
        };
        for (int i = 0; i < count; ++i) {
            send(panes[i], panes[i]->rect().center(), {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
            const QModelIndex channel = model->index(i, 0, device);
            view->scrollTo(channel);
            const QRect row = view->visualRect(channel);
            if (row.isEmpty())
                return false;
            send(view->viewport(), row.center(),
                 {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                  QEvent::MouseButtonRelease});
            runFor(50);
        }
        return true;
    }

    // A click on the time bar at target; waits until the first `count` panes show it.
    Seek seek(qint64 target, int count)
    {
        Seek s;
        s.from = m_panes.secondsRange(count);
        m_panes.arm(target);
        m_beat.reset();
        kvdrive::clickTimeBar(m_window, time_t(target));
        const bool shown =
            waitUntil([&] { return m_panes.allAfter(count, &PaneWatch::Pane::reachedNs) >= 0; }, kSeekWaitMs);
        s.latency = shown ? m_panes.allAfter(count, &PaneWatch::Pane::reachedNs) / 1e3 : -1;
        runFor(1000);
        s.after = m_panes.secondsRange(count);
        // A pane that went on from the target faster than it plays at 1x (or ran to the end of
        // its recording and stopped) did not stay there.
        for (int i = 0; shown && i < count; ++i) {
            const PaneWatch::Pane& p = m_panes.pane(i);
            const qint64 played = (nowNs() - p.reachedNs) / 1000000000 + 1;
            if (p.second < 0 || p.second > target + 2 + played)
                ++s.racedOn;
        }
        s.stall = m_beat.longestMs();
        s.modal = m_beat.modalMs();
        return s;
    }

    void closeAll()
    {
        const int playing = kvdrive::playingPanes(m_window);
        m_beat.reset();
        kvdrive::pressButton(m_window, QStringLiteral("btnUnSync"));
        kvdrive::pressButton(m_window, QStringLiteral("closeAllBtn"));
        if (!waitUntil([&] { return kvdrive::playingPanes(m_window) == 0; }, kWaitMs))
            std::printf("bench_window: panes still play after \"close all\"\n");
        runFor(300);
        if (playing > 0)
            std::printf("close all   %d panes: longest GUI stall %7.1f ms\n", playing, m_beat.longestMs());
        std::fflush(stdout);
    }

    // The rounds of a seek case over the first `count` panes; the floor has `count` libavcodec
    // decoders of `threads` threads each (0: as many as the machine has).
    void seekRounds(const char* what, int count, const std::vector<VideoUnit>& units, int threads)
    {
        std::vector<Seek> seeks;
        for (int round = 0; round < m_o.rounds; ++round) {
            const qint64 target = seekTarget(m_o.seconds, m_panes.latestOffset(count));
            Seek s = seek(target, count);
            s.floor = seekFloor(units, target, count, threads);
            std::printf("%-11s %s to +%llds: all %d pane(s) on it after %7.3f s (libavcodec, %d decoder(s) from the "
                        "key frame: %.3f s); longest GUI stall %7.1f ms, modal %.0f ms; 1 s later %s%s\n",
                        what, qPrintable(rangeText(s.from)), (long long)(target - kStart.toSecsSinceEpoch()), count,
                        s.latency, count, s.floor, s.stall, s.modal, qPrintable(rangeText(s.after)),
                        qPrintable(racedText(s)));
            std::fflush(stdout);
            seeks.push_back(s);
        }
        printSeeks(what, seeks);
    }

    void printSeeks(const char* what, const std::vector<Seek>& seeks)
    {
        double latency = 0, floor = 0;
        int n = 0, missed = 0, raced = 0;
        for (const Seek& s : seeks) {
            if (s.latency >= 0) {
                latency += s.latency;
                floor += s.floor;
                ++n;
            } else {
                ++missed;
            }
            raced += s.racedOn ? 1 : 0;
        }
        if (n)
            std::printf("%-11s mean %.3f s to the second on screen, floor %.3f s, latency - floor %+.0f ms; %d of %d "
                        "seek(s) not shown, %d not held\n",
                        what, latency / n, floor / n, (latency - floor) / n * 1000, missed, int(seeks.size()), raced);
        std::fflush(stdout);
    }

    void gridCase()
    {
        if (!search(QStringLiteral("Disk 1")) || !open("open", kPanes))
            return closeAll();
        m_units720 = firstRecordingUnits(QDir(m_dir).filePath("grid.img"));

        // 1x play: the process's CPU over a measured stretch.
        runFor(1000);
        const auto before = m_panes.secondsRange(kPanes);
        const std::vector<PaneWork> workBefore = paneWork();
        QElapsedTimer stretch;
        stretch.start();
        m_beat.setInterval(kCpuBeatMs);
        const double cpu0 = processCpuSeconds();
        m_beat.reset();
        runFor(m_o.play * 1000);
        m_gridCpu = processCpuSeconds() - cpu0;
        m_beat.setInterval(kBeatMs);
        m_gridSeconds = stretch.nsecsElapsed() / 1e9;
        const auto after = m_panes.secondsRange(kPanes);
        const std::vector<PaneWork> workAfter = paneWork();
        std::printf("1x play     %d panes for %.2f s: CPU %.2f s (%.2f s a second of play); longest GUI stall %.1f "
                    "ms; panes advanced %lld..%lld s\n",
                    kPanes, m_gridSeconds, m_gridCpu, m_gridCpu / m_gridSeconds, m_beat.longestMs(),
                    (long long)(after.first - before.second), (long long)(after.second - before.first));
        noteReferenceWork(workBefore, workAfter);
        std::fflush(stdout);

        // "Synchronous Playback".
        m_panes.arm();
        m_beat.reset();
        if (!kvdrive::pressButton(m_window, QStringLiteral("btnSync"))) {
            std::printf("bench_window: the sync button cannot be pressed\n");
            return closeAll();
        }
        const bool again =
            waitUntil([&] { return m_panes.allAfter(kPanes, &PaneWatch::Pane::pictureNs) >= 0; }, kWaitMs);
        const double againMs = again ? m_panes.allAfter(kPanes, &PaneWatch::Pane::pictureNs) : -1;
        runFor(1000);
        std::printf("sync        longest GUI stall %7.1f ms, modal %.0f ms; all %d panes painting again after %.1f ms; "
                    "1 s later on %s\n",
                    m_beat.longestMs(), m_beat.modalMs(), kPanes, againMs,
                    qPrintable(rangeText(m_panes.secondsRange(kPanes))));
        std::fflush(stdout);

        seekRounds("sync seek", kPanes, m_units720, 1);
        closeAll();
    }

    // Opens the panes and closes them again, C times; resident memory with no pane open after each.
    void memoryCase()
    {
        if (m_o.cycles <= 0 || !search(QStringLiteral("Disk 1")))
            return;
        const int panes = m_o.memoryPanes;
        std::vector<double> closed;
        double playing = 0;
        const double heapBefore = heapInUseMb();
        int playingPanesSeen = 0;
        for (int cycle = 0; cycle < m_o.cycles; ++cycle) {
            if (!open("memory", panes, true))
                return closeAll();
            runFor(500);
            playingPanesSeen = std::max(playingPanesSeen, kvdrive::playingPanes(m_window));
            playing = std::max(playing, residentMb());
            closeAll();
            // The player library hands memory back once no stream has been open for half a second.
            runFor(1500);
            closed.push_back(residentMb());
        }
        const auto after = [&](std::size_t n) { return closed[std::min(n, closed.size()) - 1]; };
        std::printf("memory      %d panes, no pane open: %.0f MB after 1 cycle, %.0f MB after 10, %.0f MB after %zu "
                    "(%+.0f MB); "
                    "at most %.0f MB with %d panes playing; heap in use %.0f MB before, %.0f MB after\n",
                    panes, after(1), after(10), closed.back(), closed.size(), closed.back() - closed.front(),
                    playing, playingPanesSeen, heapBefore, heapInUseMb());
        std::fflush(stdout);
    }

    // A device of 16 channels with 1,440 recordings each: its row double-clicked until the panes play.
    void manyCase()
    {
        if (!m_o.many)
            return;
        const QDate day = kStart.date();
        const Answering answering;
        if (!kvdrive::startSearch(m_window, {QStringLiteral("D:\\")}, QDateTime(day, QTime(0, 0)),
                                  QDateTime(day, QTime(23, 59, 59))))
            return report("bench_window: D:\\ is not offered");
        if (!waitUntil([&] { return kvdrive::searchDone(m_window); }, 10 * kWaitMs))
            return report("bench_window: the search of D:\\ did not end");
        runFor(300);
        m_beat.reset();
        const qint64 clicked = nowNs();
        if (!kvdrive::playFirstDevice(m_window))
            return report("bench_window: no device row to double-click");
        const bool playing = waitUntil(
            [&] {
                return kvdrive::playingPanes(m_window) == kManyChannels && !QApplication::activeModalWidget();
            },
            10 * kWaitMs);
        const double playingMs = double(nowNs() - clicked) / 1e6;
        runFor(500);
        std::printf(
            "many        %d recordings in %d channels: longest GUI stall %7.1f ms, modal %.0f ms; %s after "
            "%.0f ms\n",
            kManyChannels * kManyPerChannel, kManyChannels, m_beat.longestMs(), m_beat.modalMs(),
            playing ? "all panes playing" : "NOT all panes playing", playingMs);
        std::fflush(stdout);
        closeAll();
    }

    void onePaneCase()
    {
        if (!search(QStringLiteral("Disk 2")) || !open("open 1080p", 1))
            return closeAll();
        const std::vector<VideoUnit> units = firstRecordingUnits(QDir(m_dir).filePath("one.img"));
        runFor(1000);
        seekRounds("1080p seek", 1, units, 0);
        closeAll();
    }

    void endCase()
    {
        if (!search(QStringLiteral("Disk 3")) || !open("open end", kEndPanes))
            return closeAll();
        // From the last second of the recordings until every pane has stopped (a blank surface).
        const qint64 last = kStart.toSecsSinceEpoch() + kEndSeconds - 1;
        waitUntil(
            [&] {
                for (int i = 0; i < kEndPanes; ++i)
                    if (m_panes.pane(i).second >= last)
                        return true;
                return false;
            },
            kWaitMs);
        m_panes.arm();
        m_beat.reset();
        const bool stopped = waitUntil(
            [&] {
                m_panes.updateStopped(kEndPanes);
                return m_panes.allAfter(kEndPanes, &PaneWatch::Pane::stoppedNs) >= 0;
            },
            kWaitMs);
        const double stoppedMs = stopped ? m_panes.allAfter(kEndPanes, &PaneWatch::Pane::stoppedNs) : -1;
        runFor(500);
        std::printf("end         %d panes at their end: longest GUI stall %7.1f ms; all stopped %.1f ms after the "
                    "first reached its last second\n",
                    kEndPanes, m_beat.longestMs(), stoppedMs);
        std::fflush(stdout);
        closeAll();
    }

    void searchCase()
    {
        for (int round = 1; round <= m_o.searchRounds; ++round) {
            const double cpu0 = threadCpuMs();
            if (!searchRound(cpu0))
                return;
            if (m_o.searchRounds > 1) {
                std::printf(
                    "search      round %d: resident %.0f MB, heap in use %.0f MB; GUI thread CPU in the "
                    "click %.1f ms\n",
                    round, residentMb(), heapInUseMb(), m_searchClickMs);
                std::fflush(stdout);
            }
        }
    }

    // One search of the big disk and the keys typed after it.
    bool searchRound(double cpu0)
    {
        if (m_o.records <= 0)
            return false;
        SearchBarWidget* panel = m_window->searchBar();
        auto* button = panel->findChild<QAbstractButton*>(QStringLiteral("btnSearchRecord"));
        auto* tree = panel->findChild<ChaseTree*>(QStringLiteral("treeRecordFileList"));
        if (!button || !tree || !tree->view()) {
            report("bench_window: the search panel has no button or tree");
            return false;
        }
        SearchWatch watch(button, tree->view(), [this] { m_beat.reset(); });
        const Answering answering;
        const qint64 clicked = nowNs();
        const QDate first = kStart.date();
        const qint64 days = qint64(m_o.records / kSearchChannels) * 60 / 86400 + 1;
        if (!kvdrive::startSearch(m_window, {QStringLiteral("B:\\")}, QDateTime(first, QTime(0, 0)),
                                  QDateTime(first.addDays(days), QTime(0, 0)))) {
            report("bench_window: B:\\ is not offered");
            return false;
        }
        m_searchClickMs = threadCpuMs() - cpu0;
        if (!waitUntil([&] { return watch.resultNs >= 0; }, 10 * kWaitMs)) {
            report("bench_window: the big search did not end");
            return false;
        }
        const bool shown = waitUntil([&] { return watch.shownNs >= 0; }, 10 * kWaitMs);
        const double shownMs = shown ? double(watch.shownNs - watch.resultNs) / 1e6 : -1;
        runFor(1000);
        std::printf("search      %d records: search thread %.0f ms; tree painted %.1f ms after the result; longest "
                    "GUI stall %.1f ms\n",
                    m_o.records, double(watch.resultNs - clicked) / 1e6, shownMs, m_beat.longestMs());
        std::fflush(stdout);

        // Keys typed into the tree's search box, a second apart.
        auto* box = panel->findChild<QLineEdit*>(QStringLiteral("locationViewWidget"));
        if (!box) {
            report("bench_window: the search panel has no search box");
            return false;
        }
        box->setFocus();
        std::vector<double> stalls;
        for (const QChar key : QStringLiteral("105")) {
            m_beat.reset();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + key.digitValue(), Qt::NoModifier, QString(key));
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + key.digitValue(), Qt::NoModifier, QString(key));
            QApplication::sendEvent(box, &release);
            runFor(1000);
            stalls.push_back(m_beat.longestMs());
        }
        std::printf(
            "first key   typed into the tree's search box over %d records: longest GUI stall %7.1f ms; the "
            "next two %.1f and %.1f ms\n",
            m_o.records, stalls[0], stalls[1], stalls[2]);
        std::fflush(stdout);
        box->clear();
        runFor(300);
        return true;
    }

    // What pane i's port has shown and handed to its surface so far, and the surface's size.
    struct PaneWork
    {
        int port = -1;
        const lunder::VideoSurface* surface = nullptr;
        quint64 shown = 0;
        quint64 received = 0;
        QSize size;
    };

    std::vector<PaneWork> paneWork() const
    {
        std::vector<PaneWork> work(kPanes);
        for (int i = 0; i < kPanes; ++i) {
            PaneWork& w = work[std::size_t(i)];
            w.port = m_panes.port(i);
            w.surface = m_panes.surface(i);
            lunder::PortInfo info;
            if (w.port >= 0 && lunder::portInfo(w.port, &info))
                w.shown = info.framesShown;
            if (w.surface) {
                w.received = w.surface->framesReceived();
                w.size = w.surface->size();
            }
        }
        return work;
    }

    // The reference's work for each pane over the measured stretch: the frames its port showed, and
    // the share of them it converted for its surface. A pane whose port or surface changed on the way
    // counts the frames due and converts them all.
    void noteReferenceWork(const std::vector<PaneWork>& before, const std::vector<PaneWork>& after)
    {
        m_reference.clear();
        const auto due = std::size_t(m_gridSeconds * kFps + 0.5);
        for (std::size_t i = 0; i < after.size(); ++i) {
            const PaneWork& b = before[i];
            const PaneWork& a = after[i];
            PaneReference r{due, 1.0, a.size};
            if (a.port == b.port && a.surface == b.surface && a.surface && a.shown >= b.shown) {
                r.frames = std::size_t(a.shown - b.shown);
                r.share = r.frames ? std::min(1.0, double(a.received - b.received) / double(r.frames)) : 0.0;
            }
            m_reference.push_back(r);
        }
        if (m_reference.empty())
            return;
        const auto frames = std::minmax_element(m_reference.begin(), m_reference.end(),
                                                [](const auto& x, const auto& y) { return x.frames < y.frames; });
        const auto shares = std::minmax_element(m_reference.begin(), m_reference.end(),
                                                [](const auto& x, const auto& y) { return x.share < y.share; });
        std::printf("            shown %zu..%zu frames a pane; converted %.0f..%.0f %% of the frames shown\n",
                    frames.first->frames, frames.second->frames, 100.0 * shares.first->share,
                    100.0 * shares.second->share);
    }

    // The reference for the 1x play: a libavcodec decoder for each pane, one thread each as the ports
    // of a grid decode, decoding as many frames as its port showed in the measured stretch and
    // converting for the pane as many as the port handed to its surface; run with no pane open.
    void referenceCpu()
    {
        if (m_gridSeconds <= 0 || m_units720.empty() || m_reference.empty())
            return;
        // A run takes a fraction of a second on all processors: the median of three is steadier.
        std::vector<std::pair<double, double>> runs; // CPU, wall
        std::size_t frames = 0;
        for (const PaneReference& r : m_reference)
            frames += r.frames;
        for (int run = 0; run < 3; ++run) {
            const double cpu0 = processCpuSeconds();
            QElapsedTimer wall;
            wall.start();
            std::vector<std::thread> decoders;
            for (const PaneReference& r : m_reference)
                decoders.emplace_back(benchsupport::decodeAndConvert, std::cref(m_units720), r.frames, r.share,
                                      r.size);
            for (auto& d : decoders)
                d.join();
            runs.emplace_back(processCpuSeconds() - cpu0, wall.nsecsElapsed() / 1e9);
        }
        std::sort(runs.begin(), runs.end());
        const double cpu = runs[1].first;
        std::printf("CPU         window %.2f s for %zu frames in %zu panes; libavcodec and conversion %.2f s (in %.2f s; "
                    "runs %.2f..%.2f s); ratio %.2f\n",
                    m_gridCpu, frames, m_reference.size(), cpu, runs[1].second, runs.front().first,
                    runs.back().first, cpu > 0 ? m_gridCpu / cpu : 0.0);
        std::fflush(stdout);
    }

    Korvane* m_window;
    Options m_o;
    QString m_dir;
    Heartbeat m_beat;
    PaneWatch m_panes;
    std::vector<VideoUnit> m_units720;
    struct PaneReference
    {
        std::size_t frames = 0;
        double share = 1.0;
        QSize size;
    };
    std::vector<PaneReference> m_reference;
    double m_gridCpu = 0;
    double m_searchClickMs = 0;
    double m_gridSeconds = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // The program sets its allocator up before any other thread runs; so does the bench, before
    // its own threads (kvgen writers, reference decoders), which would otherwise keep heaps of their own.
    keepLargeBlocksInTheHeap();
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (name == "--seconds")
            o.seconds = std::max(14, value.toInt());
        else if (name == "--rounds")
            o.rounds = std::max(1, value.toInt());
        else if (name == "--play")
            o.play = std::max(1, value.toInt());
        else if (name == "--records")
            o.records = std::max(0, value.toInt());
        else if (name == "--cycles")
            o.cycles = std::max(0, value.toInt());
        else if (name == "--panes")
            o.memoryPanes = std::max(1, std::min(kPanes, value.toInt()));
        else if (name == "--only")
            o.only = value.split(QLatin1Char(','));
        else if (name == "--search-rounds")
            o.searchRounds = std::max(1, value.toInt());
        else if (name == "--many")
            o.many = value.toInt() != 0;
        else if (name == "--dir")
            o.dir = value;
    }
    // Offscreen without a display; the engine's developer diagnostics stay out of the figures.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // The offscreen platform's notes on what it leaves out are no finding.
        if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    av_log_set_level(AV_LOG_QUIET);

    QTemporaryDir temporary;
    const QString dir = o.dir.isEmpty() ? temporary.path() : QDir(o.dir).absolutePath();
    QDir().mkpath(dir);
    if (!writeDisks(dir, o))
        return 1;
    // The program's settings, single-instance lock and per-user files go to a private folder.
    const QString home = temporary.filePath("home");
    QDir().mkpath(home + "/runtime");
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/data"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/runtime"));
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("KORVANE_VOLUMES", QFile::encodeName(QDir(dir).filePath("volumes.txt")));

    std::printf("window benchmark: %d panes of 1280x720 at %d fps, a key frame every %d s, %d s recordings; %d "
                "processor(s)\n",
                kPanes, kFps, kGop / kFps, o.seconds, QThread::idealThreadCount());
    std::fflush(stdout);
    int runArgc = 1;
    char name[] = "korvane";
    char* runArgv[] = {name, nullptr};
    const int result = runKorvane(runArgc, runArgv, [&](Korvane* window) {
        // Room for 16 panes of a useful size; under a display server, the screen's area.
        QScreen* screen = window->screen();
        if (QGuiApplication::platformName() == QLatin1String("offscreen") || !screen)
            window->setGeometry(0, 0, 1920, 1080);
        else
            window->setGeometry(screen->availableGeometry());
        QTimer::singleShot(500, window, [=] {
            {
                Script script(window, o, dir);
                script.run();
            }
            window->playbackControlArea()->releaseAll();
            QApplication::quit();
        });
    });
    if (result != 0)
        std::fprintf(stderr, "bench_window: the program ended with %d\n", result);
    return 0;
}
