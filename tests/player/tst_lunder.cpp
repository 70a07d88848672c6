// Lunder over real H.264 recordings: frames on the surface, pacing by wall-clock time, pause and
// single frames, display region, snapshots, the bounded source buffer and sound; decoded pictures
// and their conversion for painting.
#include "PlayerFixtures.h"
#include "Watchdog.h"

#include "Decoder.h"
#include "Picture.h"
#include "Sound.h"
#include "SurfaceRegistry.h"
#include "SyncGroup.h"
#include "kvsc/StreamCoding.h"
#include "lunder/LunderControl.h"
#include "lunder/Vexo.h"
#include "lunder/VideoSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace playertest;

namespace {

std::mutex g_stampsMutex;
std::map<long, std::vector<long>> g_stamps; // display-callback time stamps per port

std::atomic<int> g_draws{0};
std::atomic<long> g_drawPort{-1};

void countDraw(long port, HDC dc, void* user)
{
    if (dc && dc->isActive() && user == &g_draws) {
        g_drawPort = port;
        ++g_draws;
    }
}

void recordStamp(long port, char*, long, long, long, long stamp, long, long)
{
    std::lock_guard<std::mutex> lock(g_stampsMutex);
    g_stamps[port].push_back(stamp);
}

// A display callback that, while held, does not return: a port's close must wait for it.
std::atomic<bool> g_holdCallback{false};
std::atomic<bool> g_inCallback{false};

void holdingCallback(long, char*, long, long, long, long, long, long)
{
    while (g_holdCallback) {
        g_inCallback = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    g_inCallback = false;
}

std::vector<long> stampsOf(int port)
{
    std::lock_guard<std::mutex> lock(g_stampsMutex);
    return g_stamps[port];
}

// One port playing a recording into a surface; a thread feeds it as a recorder disk would, offering
// a refused block again until it is taken.
class PlayingPort
{
public:
    PlayingPort(const QByteArray& recording, HWND window, unsigned bufferBytes = VEXO_DEFAULT_SOURCE_BYTES)
    {
        if (!Vexo_GetPort(&port))
            return;
        {
            std::lock_guard<std::mutex> lock(g_stampsMutex);
            g_stamps[port].clear();
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(recording.constData());
        opened = Vexo_SetDisplayCallBack(port, recordStamp) &&
                 Vexo_OpenStream(port, bytes, 40, bufferBytes) && Vexo_SetDisplayBuf(port, 15) &&
                 Vexo_Play(port, window);
        if (opened)
            feeder = std::thread([this, recording] { feed(recording); });
    }
    ~PlayingPort()
    {
        stopFeeding = true;
        if (feeder.joinable())
            feeder.join();
        if (port >= 0) {
            Vexo_Stop(port);
            Vexo_CloseStream(port);
            Vexo_FreePort(port);
        }
    }
    quint64 framesShown() const
    {
        lunder::PortInfo info;
        return lunder::portInfo(port, &info) ? info.framesShown : 0;
    }

    int port = -1;
    bool opened = false;
    std::atomic<bool> stopFeeding{false};
    std::atomic<bool> fed{false};
    std::atomic<int> refusals{0};

private:
    void feed(const QByteArray& recording)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(recording.constData());
        const int block = 8192;
        for (int at = 40; at < recording.size() && !stopFeeding;) {
            const unsigned n = unsigned(std::min(block, recording.size() - at));
            if (Vexo_InputData(port, bytes + at, n)) {
                at += int(n);
            } else {
                ++refusals;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        fed = true;
    }
    std::thread feeder;
};

double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(x.size());
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

QImage portPicture(int port)
{
    std::vector<unsigned char> buffer(320 * 240 * 5);
    unsigned written = 0;
    if (!Vexo_GetBMP(port, buffer.data(), unsigned(buffer.size()), &written))
        return QImage();
    return QImage::fromData(buffer.data(), int(written), "BMP");
}

} // namespace

class TestLunder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playShowsFramesOnSurface();
    void pauseAndSingleFrames();
    void displayRegionCropsTheSurface();
    void snapshotIntoCallerBuffer();
    void sourceBufferRefusesWhenFull();
    void feedWaitingForRoomIsWoken_data();
    void feedWaitingForRoomIsWoken();
    void syncGroupMembersShareOneClock();
    void syncClockStandsStillWithoutPlayingMembers_data();
    void syncClockStandsStillWithoutPlayingMembers();
    void syncClockIgnoresALaggardButFollowsAGap();
    void keyFramesOnlyAboveNormalSpeedInABigGrid();
    void soundIsHarmlessWithoutDevice();
    void alawDecoding_data();
    void alawDecoding();
    void callsOnClosedOrUnknownPorts();
    void closeFromTwoThreadsWaitsForTheDecodeThread();
    void guiCallsDoNotWaitForTheDecodeThread_data();
    void guiCallsDoNotWaitForTheDecodeThread();
    void decodedFramesMatchPlainDecoding_data();
    void decodedFramesMatchPlainDecoding();
    void spareFrameWaitsForAPicture();
    void displayPictureMatchesExactConversion_data();
    void displayPictureMatchesExactConversion();
    void queuedRepaintsReachLiveSurfacesOnly();
    void repaintPostKeepsNoGuiLock_data();
    void repaintPostKeepsNoGuiLock();

private:
    QTemporaryDir m_dir;
    QByteArray m_recording; // 320 x 240, 25 fps, 4 s with sound, from 2022-08-22 09:44:30
};

void TestLunder::initTestCase()
{
#ifndef KVGEN_PATH
    QSKIP("kvgen is not part of the build");
#endif
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("rec.mp4"));
    QVERIFY(
        makeRecording(path, {QStringLiteral("--start"), QStringLiteral("2022-08-22 09:44:30"),
                             QStringLiteral("--seconds"), QStringLiteral("4"), QStringLiteral("--audio")}));
    m_recording = readAll(path);
    QVERIFY(m_recording.size() > 1000);
}

void TestLunder::playShowsFramesOnSurface()
{
    lunder::VideoSurface surface;
    surface.resize(200, 150);
    PlayingPort player(m_recording, surface.videoHandle());
    QVERIFY(player.opened);
    QVERIFY(Vexo_RegisterDrawFun(player.port, countDraw, &g_draws));
    lunder::PortInfo info;
    QVERIFY(lunder::portInfo(player.port, &info));
    QCOMPARE(info.decoderThreads, 0); // a port alone may use every processor

    // Sample the time on screen while the recording plays (4 s at normal speed).
    std::vector<unsigned> seen;
    QElapsedTimer clock;
    clock.start();
    while (player.framesShown() < 100 && clock.elapsed() < 20000) {
        const unsigned packed = Vexo_GetSpecialData(player.port);
        if (packed != 0xFFFFFFFFu && (seen.empty() || seen.back() != packed))
            seen.push_back(packed);
        QTest::qWait(20);
    }
    QCOMPARE(player.framesShown(), quint64(100));
    QVERIFY2(clock.elapsed() >= 3000, "frames are paced by their wall-clock times");
    QVERIFY(seen.size() >= 3);
    QCOMPARE(seen.front(), packedTime(2022, 8, 22, 9, 44, 30));
    for (std::size_t i = 1; i < seen.size(); ++i)
        QVERIFY2(seen[i] > seen[i - 1], "packed times on screen only grow");

    // A frame counts as shown just before its display callback runs: the last one may still be on
    // its way.
    QTRY_COMPARE_WITH_TIMEOUT(stampsOf(player.port).size(), std::size_t(100), kWaitMs);
    const std::vector<long> stamps = stampsOf(player.port);
    for (std::size_t i = 1; i < stamps.size(); ++i)
        QCOMPARE(stamps[i] - stamps[i - 1], 40L);

    QTRY_VERIFY_WITH_TIMEOUT(surface.framesReceived() > 0, kWaitMs);
    QCOMPARE(surface.currentFrame().size(), QSize(200, 150));
    const QImage painted = surface.grab().toImage();
    QVERIFY(surface.framesPainted() > 0);
    QVERIFY(g_draws > 0); // the draw callback follows each paint, with the surface's painter
    QCOMPARE(long(g_drawPort), long(player.port));
    QVERIFY2(meanDifference(painted, QImage(painted.size(), QImage::Format_RGB32)) > 10,
             "not a black surface");
    int width = 0, height = 0;
    QVERIFY(Vexo_GetPictureSize(player.port, &width, &height));
    QCOMPARE(QSize(width, height), QSize(320, 240));
}

void TestLunder::pauseAndSingleFrames()
{
    lunder::VideoSurface surface;
    surface.resize(160, 120);
    PlayingPort player(m_recording, surface.videoHandle());
    QVERIFY(player.opened);
    QTRY_VERIFY_WITH_TIMEOUT(player.framesShown() >= 20, kWaitMs); // more than the 15 frames kept
    QVERIFY(Vexo_Pause(player.port, 1));
    QTest::qWait(200);
    const quint64 held = player.framesShown();
    QTest::qWait(300);
    QCOMPARE(player.framesShown(), held);

    auto lastStamp = [&] { return stampsOf(player.port).back(); };
    const long pausedAt = lastStamp();
    QVERIFY(Vexo_OneByOne(player.port));
    QTRY_COMPARE_WITH_TIMEOUT(lastStamp(), pausedAt + 40, kWaitMs);
    QVERIFY(Vexo_OneByOne(player.port));
    QTRY_COMPARE_WITH_TIMEOUT(lastStamp(), pausedAt + 80, kWaitMs);
    QVERIFY(Vexo_OneByOneBack(player.port));
    QTRY_COMPARE_WITH_TIMEOUT(lastStamp(), pausedAt + 40, kWaitMs);
    QVERIFY(Vexo_OneByOneBack(player.port));
    QTRY_COMPARE_WITH_TIMEOUT(lastStamp(), pausedAt, kWaitMs);
    QVERIFY(Vexo_OneByOne(player.port)); // forward again through the frames already shown
    QTRY_COMPARE_WITH_TIMEOUT(lastStamp(), pausedAt + 40, kWaitMs);

    // Back as far as the kept frames go, then no further.
    int steps = 0;
    while (Vexo_OneByOneBack(player.port))
        ++steps;
    // Fifteen frames are kept, the newest at pausedAt + 80; we stand on the one before it.
    QCOMPARE(steps, 13);
    QCOMPARE(Vexo_GetLastError(player.port), int(VEXO_NO_FRAME));
    QTRY_COMPARE_WITH_TIMEOUT(lastStamp(), pausedAt + 40 - 13 * 40, kWaitMs);

    QVERIFY(Vexo_Play(player.port, surface.videoHandle()));
    QTRY_VERIFY_WITH_TIMEOUT(player.framesShown() > held + 30, kWaitMs);
}

void TestLunder::displayRegionCropsTheSurface()
{
    lunder::VideoSurface surface;
    surface.resize(320, 240);
    PlayingPort player(m_recording, surface.videoHandle());
    QVERIFY(player.opened);
    QTRY_VERIFY_WITH_TIMEOUT(player.framesShown() >= 5, kWaitMs);
    QVERIFY(Vexo_Pause(player.port, 1));
    QTest::qWait(100);
    const QImage whole = portPicture(player.port);
    QCOMPARE(whole.size(), QSize(320, 240));
    QTRY_VERIFY_WITH_TIMEOUT(meanDifference(surface.currentFrame(), whole) < 8, kWaitMs);

    const VEXO_RECT quarter{160, 120, 320, 240};
    QVERIFY(Vexo_SetDisplayRegion(player.port, 0, &quarter, 0, 1));
    const QImage expected = whole.copy(160, 120, 160, 120);
    QTRY_VERIFY_WITH_TIMEOUT(meanDifference(surface.currentFrame(), expected) < 8, kWaitMs);
    QVERIFY(meanDifference(surface.currentFrame(), whole) > 8);

    QVERIFY(Vexo_SetDisplayRegion(player.port, 0, nullptr, 0, 1));
    QTRY_VERIFY_WITH_TIMEOUT(meanDifference(surface.currentFrame(), whole) < 8, kWaitMs);
    const VEXO_RECT empty{100, 100, 100, 200};
    QVERIFY(!Vexo_SetDisplayRegion(player.port, 0, &empty, 0, 1));
}

void TestLunder::snapshotIntoCallerBuffer()
{
    PlayingPort player(m_recording, 0); // no window: a port decodes and paces all the same
    QVERIFY(player.opened);
    std::vector<unsigned char> buffer(320 * 240 * 3 / 2);
    unsigned written = 0;
    if (player.framesShown() == 0) {
        QVERIFY(!Vexo_GetJPEG(player.port, buffer.data(), unsigned(buffer.size()), &written));
        QCOMPARE(Vexo_GetLastError(player.port), int(VEXO_NO_FRAME));
    }
    QTRY_VERIFY_WITH_TIMEOUT(player.framesShown() >= 3, kWaitMs);

    QVERIFY(!Vexo_GetJPEG(player.port, buffer.data(), 100, &written));
    QCOMPARE(Vexo_GetLastError(player.port), int(VEXO_BUF_TOO_SMALL));
    QCOMPARE(written, 0u);

    QVERIFY(Vexo_GetJPEG(player.port, buffer.data(), unsigned(buffer.size()), &written));
    QVERIFY(written > 100);
    const QImage jpeg = QImage::fromData(buffer.data(), int(written), "JPG");
    QCOMPARE(jpeg.size(), QSize(320, 240));

    std::vector<unsigned char> bmp(320 * 240 * 5);
    QVERIFY(Vexo_GetBMP(player.port, bmp.data(), unsigned(bmp.size()), &written));
    QCOMPARE(QImage::fromData(bmp.data(), int(written), "BMP").size(), QSize(320, 240));
}

void TestLunder::sourceBufferRefusesWhenFull()
{
    int port = -1;
    QVERIFY(Vexo_GetPort(&port));
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_recording.constData());
    QVERIFY(Vexo_OpenStream(port, bytes, 40, 64 * 1024));
    // Not playing: the decode thread holds its first frame, and the buffer fills up.
    int at = 40;
    bool refused = false;
    QElapsedTimer clock;
    clock.start();
    while (!refused && at < m_recording.size() && clock.elapsed() < 10000) {
        const unsigned n = unsigned(std::min(4096, m_recording.size() - at));
        if (Vexo_InputData(port, bytes + at, n))
            at += int(n);
        else
            refused = true;
        QTest::qWait(1);
    }
    QVERIFY(refused);
    QCOMPARE(Vexo_GetLastError(port), int(VEXO_BUF_OVER));
    QVERIFY(Vexo_GetSourceBufferRemain(port) > 60u * 1024);
    QVERIFY(Vexo_ResetSourceBuffer(port));
    QCOMPARE(Vexo_GetSourceBufferRemain(port), 0u);
    QVERIFY(Vexo_InputData(port, bytes + at, 4096));
    QVERIFY(Vexo_CloseStream(port));
    QCOMPARE(Vexo_GetSourceBufferRemain(port), 0u);
    QVERIFY(!Vexo_InputData(port, bytes + 40, 16));
    QCOMPARE(Vexo_GetLastError(port), int(VEXO_ORDER_ERROR));
    QVERIFY(Vexo_FreePort(port));
}

void TestLunder::feedWaitingForRoomIsWoken_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("room");
    QTest::newRow("the buffer empties") << "reset" << true;
    QTest::newRow("the input is stopped") << "give up" << false;
    QTest::newRow("the input was stopped before the wait") << "given up" << false;
    QTest::newRow("the stream closes") << "close" << false;
}

// A feed refused for want of room waits for an event, not for its time-out (a minute here, far
// beyond the test's wait): each event that ends the wait wakes it.
void TestLunder::feedWaitingForRoomIsWoken()
{
    QFETCH(QString, event);
    QFETCH(bool, room);
    int port = -1;
    QVERIFY(Vexo_GetPort(&port));
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_recording.constData());
    QVERIFY(Vexo_OpenStream(port, bytes, 40, 64 * 1024));
    // Not playing: the buffer fills up and stays full.
    int at = 40;
    QElapsedTimer clock;
    clock.start();
    while (at < m_recording.size() && clock.elapsed() < kWaitMs) {
        if (!Vexo_InputData(port, bytes + at, 4096))
            break;
        at += 4096;
        QTest::qWait(1);
    }
    QCOMPARE(Vexo_GetLastError(port), int(VEXO_BUF_OVER));
    // The decode thread may still take what it reads ahead before it waits for play (late on a
    // loaded machine): fill again until nothing has been taken for half a second.
    for (int quiet = 0; quiet < 5 && clock.elapsed() < kWaitMs;) {
        QTest::qWait(100);
        bool took = false;
        while (at < m_recording.size() && Vexo_InputData(port, bytes + at, 4096)) {
            at += 4096;
            took = true;
        }
        quiet = took ? 0 : quiet + 1;
    }
    QVERIFY(!lunder::waitForInputRoom(port, 4096, 0, nullptr));

    std::atomic<bool> giveUp{event == QLatin1String("given up")};
    std::atomic<bool> done{false};
    std::atomic<bool> result{false};
    std::thread feed([&] {
        result = lunder::waitForInputRoom(port, 4096, 60000, &giveUp);
        done = true;
    });
    // A failed check leaves at once: the feed is released and the port given back, so that no
    // later test finds it open.
    auto joinFeed = qScopeGuard([&] {
        giveUp = true;
        lunder::wakeInput(port);
        if (feed.joinable())
            feed.join();
        Vexo_CloseStream(port);
        Vexo_FreePort(port);
    });
    QTest::qWait(100);
    if (event == QLatin1String("reset")) {
        QVERIFY(Vexo_ResetSourceBuffer(port));
    } else if (event == QLatin1String("give up")) {
        QVERIFY(!done);
        giveUp = true;
        lunder::wakeInput(port);
    } else if (event == QLatin1String("close")) {
        QVERIFY(Vexo_CloseStream(port));
    }
    QTRY_VERIFY_WITH_TIMEOUT(done, kWaitMs);
    QCOMPARE(bool(result), room);
    if (room)
        QVERIFY(Vexo_InputData(port, bytes + at, 4096));
}

void TestLunder::syncGroupMembersShareOneClock()
{
    // Two copies of one recording, the second fed 1.5 s late: in the group both show the same time.
    PlayingPort first(m_recording, 0);
    QVERIFY(first.opened);
    QVERIFY(Vexo_SetSycGroup(first.port, 0));
    QTRY_VERIFY_WITH_TIMEOUT(first.framesShown() >= 2, kWaitMs);
    QTest::qWait(1000);
    PlayingPort second(m_recording, 0);
    QVERIFY(second.opened);
    QVERIFY(Vexo_SetSycGroup(second.port, 0));
    lunder::PortInfo info;
    QVERIFY(lunder::portInfo(second.port, &info));
    QCOMPARE(info.decoderThreads, 1); // in a grid, one decoding thread per port
    QVERIFY(info.syncMember);
    QTRY_VERIFY_WITH_TIMEOUT(second.framesShown() >= 10, kWaitMs);
    // The late member catches up with the group's clock rather than starting its own: while the
    // first still plays, both show (nearly) the same time. On its own clock it would stay 1 s behind.
    const long lastStamp = stampsOf(first.port).front() + 99 * 40;
    bool together = false;
    while (!together) {
        const long a = stampsOf(first.port).back();
        const long b = stampsOf(second.port).back();
        QVERIFY2(a < lastStamp - 400, "the first member ended before the second caught up");
        together = std::abs(a - b) <= 120;
        QTest::qWait(20);
    }
    QVERIFY(Vexo_SetSycGroup(first.port, -1));
    QVERIFY(Vexo_SetSycGroup(second.port, -1));
    QVERIFY(!Vexo_SetSycGroup(first.port, 3));
}

void TestLunder::syncClockStandsStillWithoutPlayingMembers_data()
{
    QTest::addColumn<bool>("closeOther"); // else the other member leaves the group
    QTest::addColumn<bool>("pauseFirst");
    QTest::newRow("member closed, then the rest paused") << true << false;
    QTest::newRow("rest paused, then a member closed") << true << true;
    QTest::newRow("rest paused, then a member left") << false << true;
}

void TestLunder::syncClockStandsStillWithoutPlayingMembers()
{
    // A member that closes or leaves plays nothing: once the others are paused the group's clock
    // must stand still, or on resume they race through the frames of the pause.
    QFETCH(bool, closeOther);
    QFETCH(bool, pauseFirst);
    PlayingPort other(m_recording, 0);
    PlayingPort kept(m_recording, 0);
    QVERIFY(other.opened && kept.opened);
    QVERIFY(Vexo_SetSycGroup(other.port, 0));
    QVERIFY(Vexo_SetSycGroup(kept.port, 0));
    QTRY_VERIFY_WITH_TIMEOUT(kept.framesShown() >= 5 && other.framesShown() >= 5, kWaitMs);
    auto removeOther = [&] {
        if (closeOther)
            QVERIFY(Vexo_CloseStream(other.port));
        else
            QVERIFY(Vexo_SetSycGroup(other.port, -1));
    };
    if (!pauseFirst)
        removeOther();
    QVERIFY(Vexo_Pause(kept.port, 1));
    QElapsedTimer paused;
    paused.start();
    if (pauseFirst)
        removeOther();
    QTest::qWait(1500);
    const long pausedAt = stampsOf(kept.port).back();
    QVERIFY(Vexo_Pause(kept.port, 0));
    const qint64 pauseMs = paused.elapsed();
    QElapsedTimer resumed;
    resumed.start();
    QTest::qWait(300);
    const long advanced = stampsOf(kept.port).back() - pausedAt;
    QVERIFY2(advanced < resumed.elapsed() + pauseMs / 2,
             qPrintable(QStringLiteral("%1 ms of recording shown %2 ms after resuming")
                            .arg(advanced)
                            .arg(resumed.elapsed())));
}

// A member restarted late shows frames far behind the group's time: it catches up (its frames are
// due at once) and the others keep their pace. Pulled back, they would stand still for the whole
// distance. A jump far ahead (a gap in the recordings) still moves the clock.
void TestLunder::syncClockIgnoresALaggardButFollowsAGap()
{
    using Clock = lunder::SyncGroup::Clock;
    lunder::SyncGroup& group = lunder::SyncGroup::instance();
    const int leader = 1000; // numbers no real port has
    const int laggard = 1001;
    const int member = 1002;
    group.join(leader, false);
    group.join(laggard, false);
    group.join(member, false);
    group.reanchor(); // whatever earlier members left on the clock
    const std::int64_t t = 1700000000000;
    const std::int64_t behind = 3 * lunder::SyncGroup::kResyncMs / 2;
    // How long from now a frame of that time is due.
    auto dueIn = [&group](std::int64_t frameMs) {
        const auto due = group.due(frameMs, 1.0);
        return std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
    };
    QVERIFY(dueIn(t) <= 0); // the first frame anchors the clock
    QVERIFY(dueIn(t - behind) <= 0);
    // A third member a little behind the leader is still behind the group's time: due at once.
    // Had the laggard pulled the clock back, it would wait most of the distance.
    const auto third = dueIn(t - behind / 3);
    QVERIFY2(third <= 0, qPrintable(QStringLiteral("a member behind the group waits %1 ms").arg(third)));
    const auto next = dueIn(t + 40);
    QVERIFY2(next < behind / 3, qPrintable(QStringLiteral("the leader's next frame is due in %1 ms").arg(next)));
    // After a gap the frames come due at once, and the frame after is paced from there.
    QVERIFY(dueIn(t + 4 * behind) <= 0);
    QVERIFY(dueIn(t + 4 * behind + 40) < behind / 3);
    group.leave(leader);
    group.leave(laggard);
    group.leave(member);
}

void TestLunder::keyFramesOnlyAboveNormalSpeedInABigGrid()
{
    const auto* header = reinterpret_cast<const unsigned char*>(m_recording.constData());
    std::vector<int> ports(6, -1);
    for (int& port : ports) {
        QVERIFY(Vexo_GetPort(&port));
        QVERIFY(Vexo_OpenStream(port, header, 40, VEXO_DEFAULT_SOURCE_BYTES));
    }
    auto keyOnly = [&] {
        lunder::PortInfo info;
        return lunder::portInfo(ports[0], &info) && info.keyFramesOnly;
    };
    QVERIFY(!keyOnly()); // normal speed
    QVERIFY(Vexo_Fast(ports[0]));
    QVERIFY(keyOnly()); // six streams open, faster than normal
    QVERIFY(Vexo_CloseStream(ports[5]));
    QVERIFY(Vexo_CloseStream(ports[4]));
    QVERIFY(!keyOnly()); // four streams decode every frame
    QVERIFY(Vexo_Slow(ports[0]));
    for (int port : ports)
        QVERIFY(Vexo_FreePort(port));
}

void TestLunder::soundIsHarmlessWithoutDevice()
{
    PlayingPort player(m_recording, 0);
    QVERIFY(player.opened);
    QVERIFY(Vexo_StopSound());
    QVERIFY(Vexo_PlaySound(player.port));
    QVERIFY(Vexo_SetVolume(player.port, 1000));
    QCOMPARE(lunder::Sound::instance().soundingPort(), player.port);
    QTRY_VERIFY_WITH_TIMEOUT(player.framesShown() >= 25, kWaitMs);
    QVERIFY(Vexo_StopSound());
    QCOMPARE(lunder::Sound::instance().soundingPort(), -1);
}

void TestLunder::alawDecoding_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("linear");
    QTest::newRow("smallest positive") << 0xD5 << 8;
    QTest::newRow("smallest negative") << 0x55 << -8;
    QTest::newRow("largest positive") << 0xAA << 32256;
    QTest::newRow("largest negative") << 0x2A << -32256;
    QTest::newRow("0x80") << 0x80 << 5504;
    QTest::newRow("0x00") << 0x00 << -5504;
}

void TestLunder::alawDecoding()
{
    QFETCH(int, code);
    QFETCH(int, linear);
    QCOMPARE(int(lunder::alawToLinear(std::uint8_t(code))), linear);
}

void TestLunder::callsOnClosedOrUnknownPorts()
{
    int port = -1;
    QVERIFY(Vexo_GetPort(&port));
    QVERIFY(!Vexo_Pause(port, 1));
    QCOMPARE(Vexo_GetLastError(port), int(VEXO_ORDER_ERROR));
    QCOMPARE(Vexo_GetSpecialData(port), 0xFFFFFFFFu);
    int width = 0, height = 0;
    QVERIFY(!Vexo_GetPictureSize(port, &width, &height));
    unsigned char junk[40] = {};
    QVERIFY(!Vexo_OpenStream(port, junk, 40, VEXO_DEFAULT_SOURCE_BYTES));
    QCOMPARE(Vexo_GetLastError(port), int(VEXO_HEADER_ERROR));
    QVERIFY(Vexo_FreePort(port));
    QVERIFY(!Vexo_FreePort(port));
    QCOMPARE(Vexo_GetLastError(port), int(VEXO_NO_PORT));
    QVERIFY(!Vexo_Play(VEXO_MAX_PORTS, 0));
}

void TestLunder::closeFromTwoThreadsWaitsForTheDecodeThread()
{
    // Two closers at once (a port given back while its stream is closed): neither may return, nor
    // tear down the decoder, while the decode thread is still inside the display callback.
    QCOMPARE(lunder::openPortCount(), 0);
    int port = -1;
    QVERIFY(Vexo_GetPort(&port));
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_recording.constData());
    g_holdCallback = true;
    QVERIFY(Vexo_SetDisplayCallBack(port, holdingCallback));
    QVERIFY(Vexo_OpenStream(port, bytes, 40, VEXO_DEFAULT_SOURCE_BYTES));
    QVERIFY(Vexo_Play(port, 0));
    QVERIFY(Vexo_InputData(port, bytes + 40, unsigned(std::min(m_recording.size() - 40, 256 * 1024))));
    QTRY_VERIFY_WITH_TIMEOUT(g_inCallback, kWaitMs);
    std::atomic<int> returned{0};
    auto close = [&] {
        Vexo_CloseStream(port);
        ++returned;
    };
    std::thread a(close), b(close);
    QTest::qWait(300);
    const int returnedWhileHeld = returned;
    g_holdCallback = false;
    a.join();
    b.join();
    QCOMPARE(returnedWhileHeld, 0);
    QCOMPARE(lunder::openPortCount(), 0);
    QVERIFY(Vexo_FreePort(port));
}

QTEST_MAIN(TestLunder)
// Frames handed over from a port's thread are painted together later on the GUI thread: every
// surface that got one paints it, and a surface deleted in between is left out, not reached.
void TestLunder::guiCallsDoNotWaitForTheDecodeThread_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("time on screen") << "time";
    QTest::newRow("draw callback") << "draw";
    QTest::newRow("refresh") << "refresh";
}

// What a pane asks of its port on the GUI thread while it plays returns while the decode thread
// holds the port's mutex (as a decode thread preempted on a loaded machine does): it takes no lock
// the decode thread holds. A call that waits returns only when the watchdog lets go of the lock.
void TestLunder::guiCallsDoNotWaitForTheDecodeThread()
{
    QFETCH(QString, call);
    lunder::VideoSurface surface;
    surface.resize(200, 150);
    surface.show();
    PlayingPort player(m_recording, surface.videoHandle());
    QVERIFY(player.opened);
    QTRY_VERIFY_WITH_TIMEOUT(Vexo_GetSpecialData(player.port) != 0xFFFFFFFFu, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(surface.framesReceived() > 0, kWaitMs);

    lunder::holdDecodeLocks(true);
    auto release = qScopeGuard([] { lunder::holdDecodeLocks(false); });
    QTRY_COMPARE_WITH_TIMEOUT(lunder::decodeLocksHeld(), 1, kWaitMs);
    testsupport::LetGoAfter watchdog(2000, [] { lunder::holdDecodeLocks(false); });
    bool ok = false;
    if (call == QLatin1String("time"))
        ok = Vexo_GetSpecialData(player.port) != 0xFFFFFFFFu;
    else if (call == QLatin1String("draw"))
        ok = Vexo_RegisterDrawFun(player.port, countDraw, &g_draws) != 0;
    else if (call == QLatin1String("refresh"))
        ok = Vexo_RefreshPlay(player.port) != 0;
    const bool stillHeld = lunder::decodeLocksHeld() == 1;
    const bool heldThroughout = !watchdog.returned() && stillHeld;
    lunder::holdDecodeLocks(false);
    QVERIFY2(heldThroughout,
             qPrintable(QStringLiteral("the %1 call waited for the decode thread's lock (released by the "
                                       "watchdog after 2 s)")
                            .arg(call)));
    QVERIFY(ok);
}

void TestLunder::queuedRepaintsReachLiveSurfacesOnly()
{
    QWidget window;
    auto* grid = new QGridLayout(&window);
    std::vector<lunder::VideoSurface*> surfaces;
    for (int i = 0; i < 16; ++i) {
        surfaces.push_back(new lunder::VideoSurface(&window));
        grid->addWidget(surfaces.back(), i / 4, i % 4);
    }
    window.resize(640, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    std::vector<HWND> handles;
    for (const auto* surface : surfaces)
        handles.push_back(surface->videoHandle());
    std::thread port([&] {
        for (HWND handle : handles)
            lunder::presentToSurface(handle, picture, lunder::DrawHook());
    });
    port.join();
    // Deleted before the GUI thread got to the repaints queued for them.
    delete surfaces[3];
    delete surfaces[10];
    for (int i : {3, 10})
        surfaces[std::size_t(i)] = nullptr;
    for (const auto* surface : surfaces) {
        if (surface)
            QTRY_VERIFY(surface->framesPainted() >= 1);
    }
    const lunder::VideoSurface* first = surfaces.front();
    QCOMPARE(first->currentFrame().pixelColor(5, 5), QColor(Qt::darkGreen));
}

#include "tst_lunder.moc"
void TestLunder::repaintPostKeepsNoGuiLock_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("new surface") << "new";
    QTest::newRow("surface deleted") << "delete";
}

// A thread that hands a surface its frame and is preempted where it posts the repaint (held by the
// hook) keeps no lock that the GUI thread takes to make or delete a surface. A call that waits
// returns only when the watchdog lets the poster go.
void TestLunder::repaintPostKeepsNoGuiLock()
{
    QFETCH(QString, call);
    QWidget window;
    auto* layout = new QGridLayout(&window);
    auto* shown = new lunder::VideoSurface(&window);
    auto* other = new lunder::VideoSurface(&window);
    layout->addWidget(shown, 0, 0);
    layout->addWidget(other, 0, 1);
    window.resize(320, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const HWND handle = shown->videoHandle();

    lunder::holdRepaintPosts(true);
    auto release = qScopeGuard([] { lunder::holdRepaintPosts(false); });
    std::atomic<bool> stop{false};
    std::thread port([&] {
        // A flush may still be queued from before; the first frame after it posts anew.
        while (!stop) {
            lunder::presentToSurface(handle, picture, lunder::DrawHook());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    auto joinPort = qScopeGuard([&] {
        stop = true;
        lunder::holdRepaintPosts(false);
        port.join();
    });
    QTRY_COMPARE_WITH_TIMEOUT(lunder::repaintPostsHeld(), 1, kWaitMs);
    testsupport::LetGoAfter watchdog(2000, [] { lunder::holdRepaintPosts(false); });
    if (call == QLatin1String("new")) {
        auto* added = new lunder::VideoSurface(&window);
        layout->addWidget(added, 1, 0);
        QVERIFY(added->videoHandle() != 0);
    } else {
        delete other;
    }
    const bool stillHeld = lunder::repaintPostsHeld() == 1;
    const bool heldThroughout = !watchdog.returned() && stillHeld;
    lunder::holdRepaintPosts(false);
    QVERIFY2(heldThroughout,
             qPrintable(QStringLiteral("%1 waited for a thread posting a repaint (released by the watchdog "
                                       "after 2 s)")
                            .arg(call == QLatin1String("new") ? QStringLiteral("making a surface")
                                                              : QStringLiteral("deleting a surface"))));
    // The frame held at the post is painted once the post lands.
    QTRY_VERIFY_WITH_TIMEOUT(shown->framesPainted() >= 1, kWaitMs);
}


namespace {

// The recording's video access units, cut with our demuxer.
std::vector<QByteArray> videoUnits(const QByteArray& recording)
{
    std::vector<QByteArray> units;
    kvsc::Demuxer demuxer;
    demuxer.feed(reinterpret_cast<const std::uint8_t*>(recording.constData()) + kvsc::kStreamHeaderBytes,
                 std::size_t(recording.size()) - kvsc::kStreamHeaderBytes);
    demuxer.finish();
    kvsc::Unit unit;
    QByteArray current;
    while (demuxer.pull(unit) == kvsc::PullStatus::Unit) {
        if (unit.kind != kvsc::UnitKind::VideoPack)
            continue;
        if (unit.frameStart)
            current.clear();
        current.append(reinterpret_cast<const char*>(unit.video), int(unit.videoSize));
        if (unit.frameEnd)
            units.push_back(current);
    }
    return units;
}

// Every picture of the units from libavcodec with its own buffers, as tightly packed I420.
std::vector<QByteArray> plainDecode(const std::vector<QByteArray>& units)
{
    std::vector<QByteArray> pictures;
    AVCodecContext* context = avcodec_alloc_context3(avcodec_find_decoder_by_name("h264"));
    context->thread_count = 1;
    if (avcodec_open2(context, context->codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return pictures;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receiveAll = [&] {
        while (avcodec_receive_frame(context, frame) >= 0) {
            QByteArray picture;
            for (int p = 0; p < 3; ++p) {
                const int w = p ? (frame->width + 1) / 2 : frame->width;
                const int h = p ? (frame->height + 1) / 2 : frame->height;
                for (int row = 0; row < h; ++row)
                    picture.append(reinterpret_cast<const char*>(frame->data[p] + row * frame->linesize[p]),
                                   w);
            }
            pictures.push_back(picture);
            av_frame_unref(frame);
        }
    };
    for (const QByteArray& unit : units) {
        av_new_packet(packet, unit.size());
        std::memcpy(packet->data, unit.constData(), std::size_t(unit.size()));
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        receiveAll();
    }
    avcodec_send_packet(context, nullptr);
    receiveAll();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return pictures;
}

// Each plane of a tightly packed I420 picture halved: every sample the rounded mean of a 2x2 block
// (rows first, then columns, as the display's halving rounds), the last row or column repeated
// where a block runs past it.
QByteArray halvedI420(const QByteArray& picture, int width, int height)
{
    const auto* in = reinterpret_cast<const std::uint8_t*>(picture.constData());
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    const int planeW[3] = {width, cw, cw};
    const int planeH[3] = {height, ch, ch};
    const int hw = (width + 1) / 2;
    const int hh = (height + 1) / 2;
    const int outW[3] = {hw, (hw + 1) / 2, (hw + 1) / 2};
    const int outH[3] = {hh, (hh + 1) / 2, (hh + 1) / 2};
    QByteArray out;
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < outH[p]; ++y)
            for (int x = 0; x < outW[p]; ++x) {
                auto at = [&](int col, int row) {
                    return int(in[std::min(row, planeH[p] - 1) * planeW[p] + std::min(col, planeW[p] - 1)]);
                };
                const int top = (at(2 * x, 2 * y) + at(2 * x, 2 * y + 1) + 1) / 2;
                const int bottom = (at(2 * x + 1, 2 * y) + at(2 * x + 1, 2 * y + 1) + 1) / 2;
                out.append(char((top + bottom + 1) / 2));
            }
        in += std::size_t(planeW[p]) * planeH[p];
    }
    return out;
}

// The picture halved `level` times, as the decoder reduces it.
QByteArray reducedI420(QByteArray picture, int width, int height, int level)
{
    for (int j = 0; j < level; ++j) {
        picture = halvedI420(picture, width, height);
        width = (width + 1) / 2;
        height = (height + 1) / 2;
    }
    return picture;
}

// A picture whose brightness and colour change every few pixels, so that a plane read from the
// wrong place or a chroma sample put on the wrong row shows.
QByteArray patternI420(int width, int height)
{
    QByteArray picture(int(lunder::Frame::i420Bytes(width, height)), Qt::Uninitialized);
    auto* bytes = reinterpret_cast<std::uint8_t*>(picture.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes[y * width + x] = std::uint8_t(128 + 100 * std::sin(x / 23.0) * std::cos(y / 31.0));
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    std::uint8_t* u = bytes + width * height;
    std::uint8_t* v = u + cw * ch;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            u[y * cw + x] = std::uint8_t(128 + 90 * std::sin(y / 11.0));
            v[y * cw + x] = std::uint8_t(128 + 90 * std::cos(x / 13.0));
        }
    return picture;
}

} // namespace

void TestLunder::decodedFramesMatchPlainDecoding_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("bframes");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<int>("level"); // halvings asked of the decoder
    // Packed I420 is laid out by a single-threaded decoder itself where its alignment allows; every
    // other picture is copied. Both must give libavcodec's own pictures, also while frames are held.
    // A shared picture also comes halved, band by band as the decoder finishes them, when asked.
    QTest::newRow("256x144 shared, halved") << QSize(256, 144) << 1 << 0 << true << 1;
    QTest::newRow("256x144 shared, B-frames, halved twice") << QSize(256, 144) << 1 << 2 << true << 2;
    QTest::newRow("256x144 shared, halved three times") << QSize(256, 144) << 1 << 0 << true << 3;
    QTest::newRow("256x144 shared, not halved") << QSize(256, 144) << 1 << 0 << true << 0;
    QTest::newRow("256x144 copied (frame threads), B-frames") << QSize(256, 144) << 0 << 2 << false << 1;
    QTest::newRow("320x240 copied (chroma stride)") << QSize(320, 240) << 1 << 0 << false << 1;
    QTest::newRow("256x136 copied (cropped rows)") << QSize(256, 136) << 1 << 0 << false << 1;
}

void TestLunder::decodedFramesMatchPlainDecoding()
{
    QFETCH(QSize, size);
    QFETCH(int, threads);
    QFETCH(int, bframes);
    QFETCH(bool, shared);
    QFETCH(int, level);
    const QString path =
        m_dir.filePath(QStringLiteral("size-%1x%2.mp4").arg(size.width()).arg(size.height()));
    QVERIFY(makeRecording(path, {QStringLiteral("--start"), QStringLiteral("2022-08-22 09:44:30"),
                                 QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--width"),
                                 QString::number(size.width()), QStringLiteral("--height"),
                                 QString::number(size.height()), QStringLiteral("--bframes"),
                                 QString::number(bframes)}));
    const std::vector<QByteArray> units = videoUnits(readAll(path));
    QVERIFY(units.size() >= 50);
    const std::vector<QByteArray> expected = plainDecode(units);
    QCOMPARE(expected.size(), units.size());

    lunder::Decoder decoder;
    QVERIFY(decoder.open(threads));
    decoder.setBandLevel(level);
    std::vector<std::shared_ptr<lunder::Frame>> held; // every frame stays held to the end
    auto receiveAll = [&] {
        std::int64_t tag = -1;
        while (auto frame = decoder.receive(&tag))
            held.push_back(frame);
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        QVERIFY(decoder.send(reinterpret_cast<const std::uint8_t*>(units[i].constData()),
                             std::size_t(units[i].size()), std::int64_t(i)));
        receiveAll();
    }
    decoder.drain();
    receiveAll();
    QCOMPARE(held.size(), expected.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        const lunder::Frame& frame = *held[i];
        QCOMPARE(QSize(frame.width, frame.height), size);
        QCOMPARE(frame.shared != nullptr, shared);
        const QByteArray pixels(reinterpret_cast<const char*>(frame.pixels()), int(frame.pixelBytes()));
        QVERIFY2(pixels == expected[i], qPrintable(QStringLiteral("frame %1 differs").arg(i)));
        QCOMPARE(frame.reduced != nullptr, shared && level > 0);
        if (frame.reduced) {
            QCOMPARE(frame.reducedLevel, level);
            const QByteArray reduced = reducedI420(expected[i], size.width(), size.height(), level);
            QVERIFY2(QByteArray(reinterpret_cast<const char*>(frame.reduced), reduced.size()) == reduced,
                     qPrintable(QStringLiteral("reduced frame %1 differs").arg(i)));
        }
    }
    held.clear();
    decoder.close(); // frames released before and after the decoder goes: no leak, no use after free
}

void TestLunder::displayPictureMatchesExactConversion_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("crop");
    QTest::addColumn<QSize>("target");
    QTest::newRow("a quarter pane, odd width") << QSize(1280, 720) << QRect() << QSize(639, 359);
    QTest::newRow("two halvings") << QSize(1280, 720) << QRect() << QSize(320, 180);
    QTest::newRow("halving then scaling") << QSize(1280, 720) << QRect() << QSize(426, 239);
    QTest::newRow("halving then scaling, odd width") << QSize(1280, 720) << QRect() << QSize(393, 190);
    QTest::newRow("width 2 above a multiple of 4") << QSize(1278, 718) << QRect() << QSize(319, 179);
    QTest::newRow("odd picture") << QSize(321, 241) << QRect() << QSize(160, 120);
    QTest::newRow("larger pane") << QSize(352, 288) << QRect() << QSize(705, 577);
    QTest::newRow("zoomed region") << QSize(1280, 720) << QRect(101, 51, 641, 361) << QSize(320, 180);
    QTest::newRow("region larger than its pane")
        << QSize(704, 576) << QRect(350, 280, 100, 80) << QSize(300, 240);
}

void TestLunder::displayPictureMatchesExactConversion()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, crop);
    QFETCH(QSize, target);
    const QByteArray i420 = patternI420(picture.width(), picture.height());
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(i420.constData());
    lunder::Scaler scaler;
    // The crop converted at its own size, then scaled smoothly: what the pane should look like.
    const QImage whole = scaler.toImage(pixels, picture.width(), picture.height(), crop, QSize()).copy();
    QVERIFY(!whole.isNull());
    for (int round = 0; round < 3; ++round) { // recycled images give the same picture
        const QImage shown = scaler.toDisplay(pixels, picture.width(), picture.height(), crop, target);
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.width() % 2, 0); // odd widths take the slow path
        // Never narrower or lower than the pane: the surface would stretch it at every paint.
        QVERIFY2(shown.width() >= target.width() && shown.height() >= target.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
        const int slackW = std::max(2, target.width() / 32);
        const int slackH = std::max(2, target.height() / 32);
        QVERIFY2(std::abs(shown.width() - target.width()) <= slackW &&
                     std::abs(shown.height() - target.height()) <= slackH,
                 qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
        const QImage exact = whole.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(shown, exact);
        // libswscale converting straight to the same size: no better than that is needed where the
        // display path is libswscale alone (larger panes).
        const double direct = meanDifference(
            scaler.toImage(pixels, picture.width(), picture.height(), crop, shown.size()), exact);
        // A correct picture stays within about 6 levels here (filters differ); a plane read from the
        // wrong place or a chroma row out of step goes well above.
        QVERIFY2(difference < 7 || difference <= direct + 0.01,
                 qPrintable(QStringLiteral("%1 (libswscale alone %2)").arg(difference).arg(direct)));
        // Starting from a picture the decoder reduced gives the very same image (a crop, or a pane
        // that needs fewer halvings, leaves it aside).
        for (int level = 1; level <= 2; ++level) {
            const QByteArray reduced = reducedI420(i420, picture.width(), picture.height(), level);
            const QImage fromReduced =
                scaler.toDisplay(pixels, picture.width(), picture.height(), crop, target,
                                 reinterpret_cast<const std::uint8_t*>(reduced.constData()), level);
            QCOMPARE(fromReduced, shown);
        }
    }
}

void TestLunder::spareFrameWaitsForAPicture()
{
    // A copied picture reuses the buffer of a frame that left the port's history. Asking when no
    // picture is ready must not use up that spare, or every picture costs a fresh buffer.
    const std::vector<QByteArray> units = videoUnits(m_recording); // 320 x 240: copied pictures
    QVERIFY(!units.empty());
    lunder::Decoder decoder;
    QVERIFY(decoder.open(1));
    auto spare = std::make_shared<lunder::Frame>();
    const lunder::Frame* spareObject = spare.get();
    std::int64_t tag = -1;
    QVERIFY(!decoder.receive(&tag, &spare));
    QVERIFY(spare);
    std::shared_ptr<lunder::Frame> frame;
    for (std::size_t i = 0; i < units.size() && !frame; ++i) {
        QVERIFY(decoder.send(reinterpret_cast<const std::uint8_t*>(units[i].constData()),
                             std::size_t(units[i].size()), std::int64_t(i)));
        frame = decoder.receive(&tag, &spare);
    }
    QVERIFY(frame);
    QCOMPARE(frame.get(), spareObject);
    QVERIFY(!spare);
}
