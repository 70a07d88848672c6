// The player port over Lunder: packed time, speed rules, playback into a surface, the registry,
// snapshots and clip packages.
#include "PlayerFixtures.h"

#include "ClipFeed.h"
#include "HeapInUse.h"
#include "EngineRecords.h"
#include "PlayPort.h"
#include "Settings.h"
#include "lunder/LunderControl.h"
#include "lunder/VideoSurface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "kvsc/StreamCoding.h"
#include "Watchdog.h"

#include <atomic>
#include <csignal>
#include <deque>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

using namespace playertest;

namespace {

void setSettings(const std::map<int, QString>& values)
{
    QVector<CSettings*> items;
    for (const auto& entry : values) {
        auto* item = new CSettings;
        item->SetKey(CSettingsManager::KeyName(entry.first));
        item->SetValue(entry.second);
        items.push_back(item);
    }
    CSettingsManager::instance()->SetItems(items);
}

std::shared_ptr<ZEM_KVN::CSingleFile> channelFile(int channel, const std::string& name)
{
    auto file = std::make_shared<ZEM_KVN::CSingleFile>();
    file->m_channelNumber = channel;
    file->m_channelName = name;
    return file;
}

const StreamHeader* headerOf(const QByteArray& recording)
{
    return reinterpret_cast<const StreamHeader*>(recording.constData());
}

// Feeds a recording's data (from offset `from` up to `to`) into a port as the delivering thread
// does; InputData itself waits for room.
class Feeder
{
public:
    Feeder(CPlayPort& port, const QByteArray& recording, int from = 40, int to = -1)
        : m_thread([&port, recording, from, to, this] {
            const int end = to < 0 ? recording.size() : to;
            const auto* bytes = reinterpret_cast<const unsigned char*>(recording.constData());
            for (int at = from; at < end; at += 4096) {
                result = port.InputData(bytes + at, std::min(4096, end - at));
                if (result != 0)
                    break;
            }
            done = true;
        })
    {
    }
    ~Feeder() { m_thread.join(); }
    std::atomic<int> result{0};
    std::atomic<bool> done{false};

private:
    std::thread m_thread;
};

quint64 framesShown(const CPlayPort& port)
{
    lunder::PortInfo info;
    return lunder::portInfo(port.GetPort(), &info) ? info.framesShown : 0;
}

lunder::PortInfo infoOf(const CPlayPort& port)
{
    lunder::PortInfo info;
    if (!lunder::portInfo(port.GetPort(), &info))
        return lunder::PortInfo();
    return info;
}

// Waits until the port has shown every frame it was given, the decoder's last ones included
// (they come out half a second after the input stops).
bool waitUntilIdle(const CPlayPort& port)
{
    QElapsedTimer stable;
    stable.start();
    quint64 last = framesShown(port);
    for (int i = 0; i < 300; ++i) {
        QTest::qWait(100);
        const quint64 now = framesShown(port);
        if (now != last || now == 0) {
            last = now;
            stable.restart();
        } else if (stable.elapsed() >= 1500) {
            return true;
        }
    }
    return false;
}

qint64 utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

} // namespace

class TestPlayPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unpackPlayerTime_data();
    void unpackPlayerTime();
    void speedSteps();
    void playsIntoSurfaceWithGrowingTime();
    void closedPortsKeepNothingOfTheirStreams();
    void displayRegionFractions();
    void registryAfterFailedOpen();
    void stopInputAndCloseReleaseAFullFeed();
    void fullFeedWaitsForRoomNotATimer();
    void snapshot_data();
    void snapshot();
    void snapshotWithoutNewFrameGivesUp();
    void clipPackageLimit_data();
    void clipPackageLimit();
    void clipTakesFramesAsShown();
    void clipPackagesRollOverWithoutLoss();
    void failedClipWriteStopsTheClip();
    void clipCallsDoNotWaitForAPackWrite_data();
    void clipCallsDoNotWaitForAPackWrite();
    void clipFeedReusesItsMemory();
    void soundOnePortAtATime();
    void showFromSkipsEarlierFrames();

private:
    QTemporaryDir m_dir;
    QByteArray m_recording; // 320 x 240, 25 fps, 4 s, from 2022-08-22 09:44:30 local time
    QByteArray m_body;      // the recording's packs repeated to 33 MiB (clip and buffer tests)
};

void TestPlayPort::initTestCase()
{
#ifndef KVGEN_PATH
    QSKIP("kvgen is not part of the build");
#endif
    QVERIFY(m_dir.isValid());
    const QString rec = m_dir.filePath(QStringLiteral("rec.mp4"));
    QVERIFY(makeRecording(rec, {QStringLiteral("--start"), QStringLiteral("2022-08-22 09:44:30"),
                                QStringLiteral("--seconds"), QStringLiteral("4")}));
    m_recording = readAll(rec);
    // Real H.264 throughout, so that a package cut anywhere still probes as H.264.
    while (m_body.size() < 33 * 1024 * 1024)
        m_body += m_recording.mid(40);
    av_log_set_level(AV_LOG_QUIET);
}

void TestPlayPort::unpackPlayerTime_data()
{
    QTest::addColumn<unsigned>("packed");
    QTest::addColumn<qint64>("expected");
    // The test runs in Europe/Berlin: summer and winter times differ by an hour from UTC + 1.
    QTest::newRow("no time") << 0xFFFFFFFFu << qint64(-1);
    QTest::newRow("summer") << packedTime(2022, 8, 22, 9, 44, 30) << utc(2022, 8, 22, 7, 44, 30);
    QTest::newRow("winter") << packedTime(2023, 1, 5, 23, 59, 59) << utc(2023, 1, 5, 22, 59, 59);
    QTest::newRow("first of 2000") << packedTime(2000, 1, 1, 0, 0, 0) << utc(1999, 12, 31, 23, 0, 0);
    QTest::newRow("last year that packs")
        << packedTime(2063, 12, 31, 23, 59, 59) << utc(2063, 12, 31, 22, 59, 59);
}

void TestPlayPort::unpackPlayerTime()
{
    QFETCH(unsigned, packed);
    QFETCH(qint64, expected);
    QCOMPARE(qint64(UnpackPlayerTime(packed)), expected);
}

void TestPlayPort::speedSteps()
{
    CPlayPort port;
    QVERIFY(!port.Fast()); // nothing open
    QCOMPARE(port.SetSpeed(1), 0);
    QVERIFY(port.OpenStream(headerOf(m_recording), 40, 0));

    const int dropsAfterFast[] = {1, 1, 2};
    for (int level = 1; level <= 3; ++level) {
        QVERIFY(port.Fast());
        QCOMPARE(port.GetSpeedLevel(), level);
        QCOMPARE(infoOf(port).speedLevel, level);
        QCOMPARE(int(infoOf(port).throwBFrames), dropsAfterFast[level - 1]);
    }
    QVERIFY(!port.Fast());
    QCOMPARE(port.GetSpeedLevel(), 3);

    const int dropsAfterSlow[] = {1, 1, 0}; // at levels 2, 1, 0
    for (int level = 2; level >= 0; --level) {
        QVERIFY(port.Slow());
        QCOMPARE(infoOf(port).speedLevel, level);
        QCOMPARE(int(infoOf(port).throwBFrames), dropsAfterSlow[2 - level]);
    }
    QVERIFY(Vexo_ThrowBFrameNum(port.GetPort(), 2));
    QVERIFY(port.Slow()); // below normal speed the B-frame setting is left alone
    QCOMPARE(int(infoOf(port).throwBFrames), 2);
    QCOMPARE(port.GetSpeedLevel(), -1);

    QCOMPARE(port.SetSpeed(2), 3);
    QCOMPARE(infoOf(port).speedLevel, 2);
    QCOMPARE(port.SetSpeed(2), 0);
    QCOMPARE(port.SetSpeed(4), 0);
    QCOMPARE(port.GetSpeedLevel(), 2);
    QCOMPARE(port.SetSpeed(-3), -5);
    QVERIFY(!port.Slow());

    QVERIFY(port.OneByOne());
    QVERIFY(port.IsPaused() && port.IsStepping());
    QCOMPARE(infoOf(port).speedLevel, 0);
    QVERIFY(port.Fast());
    QVERIFY(port.PlayNormal());
    QCOMPARE(port.GetSpeedLevel(), 0);
    QCOMPARE(infoOf(port).speedLevel, 0);
    QVERIFY(!port.IsPaused() && !infoOf(port).paused);
    port.Close();
    QCOMPARE(port.GetCurrentTime(), std::int64_t(-1));
    QVERIFY(!port.Pause(true));
}

void TestPlayPort::playsIntoSurfaceWithGrowingTime()
{
    lunder::VideoSurface surface;
    surface.resize(160, 120);
    CPlayPort port;
    QVERIFY(port.OpenStream(headerOf(m_recording), 40, surface.videoHandle()));
    QVERIFY(port.IsSameHeader(headerOf(m_recording)));
    Feeder feeder(port, m_recording);
    std::vector<qint64> seen;
    QElapsedTimer clock;
    clock.start();
    while (framesShown(port) < 100 && clock.elapsed() < 20000) {
        const qint64 t = port.GetCurrentTime();
        if (t != -1 && (seen.empty() || seen.back() != t))
            seen.push_back(t);
        QTest::qWait(20);
    }
    QCOMPARE(framesShown(port), quint64(100));
    QVERIFY(seen.size() >= 3);
    QCOMPARE(seen.front(), utc(2022, 8, 22, 7, 44, 30));
    for (std::size_t i = 1; i < seen.size(); ++i)
        QCOMPARE(seen[i], seen[i - 1] + 1);
    QTRY_VERIFY_WITH_TIMEOUT(surface.framesReceived() > 0, kWaitMs);
    QVERIFY(!surface.currentFrame().isNull());
    port.Close();
    QVERIFY(!port.IsSameHeader(headerOf(m_recording)));
    QTRY_VERIFY_WITH_TIMEOUT(surface.currentFrame().isNull(), kWaitMs); // a closed port blanks its window
}

// A stopped pane keeps its port: what the port held for its stream (source buffer, pictures shown
// and decoded ahead, conversion buffers, the clip feed's blocks) goes when the stream closes.
void TestPlayPort::closedPortsKeepNothingOfTheirStreams()
{
    constexpr int kPorts = 4;
    const auto play = [this](std::vector<std::unique_ptr<CPlayPort>>& ports,
                             std::vector<std::unique_ptr<lunder::VideoSurface>>& surfaces) {
        std::vector<std::unique_ptr<Feeder>> feeders;
        for (std::size_t i = 0; i < ports.size(); ++i) {
            if (!ports[i]->OpenStream(headerOf(m_recording), 40, surfaces[i]->videoHandle()))
                return false;
            feeders.emplace_back(new Feeder(*ports[i], m_recording));
        }
        QElapsedTimer waited;
        waited.start();
        const auto allShowing = [&] {
            return std::all_of(ports.begin(), ports.end(), [&](const std::unique_ptr<CPlayPort>& port) {
                return framesShown(*port) >= 20;
            });
        };
        while (!allShowing() && waited.elapsed() < kWaitMs)
            QTest::qWait(20);
        const bool showing = allShowing();
        for (auto& port : ports)
            port->Close();
        return showing;
    };
    const auto make = [](int count, std::vector<std::unique_ptr<CPlayPort>>* ports,
                         std::vector<std::unique_ptr<lunder::VideoSurface>>* surfaces) {
        for (int i = 0; i < count; ++i) {
            surfaces->emplace_back(new lunder::VideoSurface);
            surfaces->back()->resize(160, 120);
            ports->emplace_back(new CPlayPort);
        }
    };
    {
        // What the process makes once (the codec's and the surfaces' first use) is made here.
        std::vector<std::unique_ptr<CPlayPort>> ports;
        std::vector<std::unique_ptr<lunder::VideoSurface>> surfaces;
        make(kPorts, &ports, &surfaces);
        QVERIFY2(play(ports, surfaces), "the ports did not show their frames");
    }
    std::vector<std::unique_ptr<CPlayPort>> ports;
    std::vector<std::unique_ptr<lunder::VideoSurface>> surfaces;
    make(kPorts, &ports, &surfaces);
    const std::size_t before = heapInUse();
    QVERIFY2(play(ports, surfaces), "the ports did not show their frames");
    const qint64 kept = qint64(heapInUse()) - qint64(before);
    // A port that kept its 2 MiB source buffer alone would exceed this.
    QVERIFY2(kept < kPorts * 256 * 1024,
             qPrintable(QStringLiteral("%1 closed ports hold %2 KiB").arg(kPorts).arg(kept / 1024)));
}

void TestPlayPort::displayRegionFractions()
{
    lunder::VideoSurface surface;
    surface.resize(320, 240);
    CPlayPort port;
    QVERIFY(!port.SetDisplayRegion(0, 0, 0.5f, 0.5f));
    QVERIFY(port.OpenStream(headerOf(m_recording), 40, surface.videoHandle()));
    Feeder feeder(port, m_recording, 40, m_recording.size() / 4);
    QTRY_VERIFY_WITH_TIMEOUT(framesShown(port) >= 2, kWaitMs);
    QVERIFY(port.Pause(true));
    QTest::qWait(100);
    QTRY_VERIFY_WITH_TIMEOUT(!surface.currentFrame().isNull(), kWaitMs);
    const QImage whole = surface.currentFrame();

    // Left half, full height: the surface shows the left half stretched to its width.
    QVERIFY(port.SetDisplayRegion(0.0f, 0.0f, 0.5f, 1.0f));
    QTRY_VERIFY_WITH_TIMEOUT(surface.currentFrame() != whole, kWaitMs);
    const QImage expected = whole.copy(0, 0, 160, 240).scaled(320, 240);
    QImage shown = surface.currentFrame().convertToFormat(QImage::Format_RGB32);
    int close = 0;
    for (int y = 8; y < 240; y += 16)
        for (int x = 8; x < 320; x += 16) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            close += std::abs(qGray(a) - qGray(b)) < 40;
        }
    QVERIFY2(close > 15 * 20 * 8 / 10, qPrintable(QString::number(close)));

    // An empty rectangle (no width) restores the whole picture.
    QVERIFY(port.SetDisplayRegion(0.5f, 0.5f, 0.5f, 0.9f));
    QTRY_COMPARE_WITH_TIMEOUT(surface.currentFrame(), whole, kWaitMs);
    port.Close();
}

void TestPlayPort::registryAfterFailedOpen()
{
    auto failed = std::make_unique<CPlayPort>();
    const int number = failed->GetPort();
    QVERIFY(number >= 0);
    QCOMPARE(PortRegistry::Find(number), failed.get());

    QByteArray damaged = m_recording.left(40);
    damaged[36] = char(damaged[36] ^ 0xFF); // checksum no longer matches
    QVERIFY(!failed->OpenStream(headerOf(damaged), 40, 0));
    QCOMPARE(failed->GetPort(), -1);
    QCOMPARE(PortRegistry::Find(number), nullptr);
    QVERIFY(!failed->OpenStream(headerOf(m_recording), 40, 0));

    // The number is free again; the port that gets it registers and receives its own callbacks.
    CPlayPort next;
    QCOMPARE(next.GetPort(), number);
    QCOMPARE(PortRegistry::Find(number), &next);
    failed.reset();
    QCOMPARE(PortRegistry::Find(number), &next);

    setSettings(
        {{CSettingsManager::CaptureSaveType, QStringLiteral("0")},
         {CSettingsManager::CaptureSavePath, m_dir.filePath(QStringLiteral("registry")) + QLatin1Char('/')}});
    QVERIFY(next.OpenStream(headerOf(m_recording), 40, 0));
    Feeder feeder(next, m_recording);
    QTRY_VERIFY_WITH_TIMEOUT(framesShown(next) >= 2, kWaitMs);
    QVERIFY(next.Capture(channelFile(0, "Door")));
    next.Close();
}

void TestPlayPort::stopInputAndCloseReleaseAFullFeed()
{
    CPlayPort port;
    QCOMPARE(port.InputData(reinterpret_cast<const unsigned char*>(m_recording.constData()) + 40, 16), 1);
    // More than the player's 2 MiB buffer, fed into a paused port, must wait.
    const QByteArray big = m_recording.left(40) + m_body.left(3 * 1024 * 1024);
    QVERIFY(port.OpenStream(headerOf(big), 40, 0));
    QVERIFY(port.Pause(true));
    {
        Feeder feeder(port, big);
        QTest::qWait(500);
        QVERIFY(!feeder.done);
        port.SetStopInput(true);
        QTRY_VERIFY_WITH_TIMEOUT(feeder.done, kWaitMs);
        QCOMPARE(int(feeder.result), 2);
    }
    port.SetStopInput(false);
    port.ResetSourceBuffer();
    QCOMPARE(port.GetSourceBufferRemain(), 0);
    {
        Feeder feeder(port, big);
        QTest::qWait(500);
        QVERIFY(!feeder.done);
        port.Close();
        QTRY_VERIFY_WITH_TIMEOUT(feeder.done, kWaitMs);
    }
}

// A refused block is offered again when the player has made room for it, not on a timer: while
// the port is paused its feed is refused a few times, not every few milliseconds, and it goes on
// as soon as the port plays.
void TestPlayPort::fullFeedWaitsForRoomNotATimer()
{
    CPlayPort port;
    // More than the player's 2 MiB buffer.
    const QByteArray big = m_recording.left(40) + m_body.left(3 * 1024 * 1024);
    QVERIFY(port.OpenStream(headerOf(big), 40, 0));
    QVERIFY(port.Pause(true));
    Feeder feeder(port, big);
    auto release = qScopeGuard([&] { port.SetStopInput(true); }); // a failed check leaves no feed behind
    QTRY_VERIFY_WITH_TIMEOUT(infoOf(port).inputsRefused > 0, kWaitMs);
    const quint64 refusedBefore = infoOf(port).inputsRefused;
    QElapsedTimer waited;
    waited.start();
    QTest::qWait(600);
    const quint64 refused = infoOf(port).inputsRefused - refusedBefore;
    const qint64 elapsedMs = waited.elapsed();
    QVERIFY(!feeder.done);
    // A retry every 15 ms would be refused about elapsed / 15 times.
    QVERIFY2(refused * 100 <= quint64(elapsedMs) + 200,
             qPrintable(QStringLiteral("%1 refusals in %2 ms").arg(refused).arg(elapsedMs)));
    // Free-running, the port takes the rest at once.
    QVERIFY(lunder::setFreeRun(port.GetPort(), true));
    QVERIFY(port.Pause(false));
    QTRY_VERIFY_WITH_TIMEOUT(feeder.done, kWaitMs);
    QCOMPARE(int(feeder.result), 0);
    port.Close();
}

void TestPlayPort::snapshot_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("extension");
    QTest::newRow("jpeg of the next frame") << "0" << false << ".jpg";
    QTest::newRow("bmp of the next frame") << "1" << false << ".bmp";
    QTest::newRow("jpeg of the frame held") << "0" << true << ".jpg";
    QTest::newRow("any other type is bmp") << "jpg" << true << ".bmp";
}

void TestPlayPort::snapshot()
{
    QFETCH(QString, type);
    QFETCH(bool, paused);
    QFETCH(QString, extension);
    const QString root =
        m_dir.filePath(QStringLiteral("snap-%1-%2").arg(type).arg(paused)) + QLatin1Char('/');
    setSettings({{CSettingsManager::CaptureSaveType, type}, {CSettingsManager::CaptureSavePath, root}});

    CPlayPort port;
    QVERIFY(port.OpenStream(headerOf(m_recording), 40, 0));
    Feeder feeder(port, m_recording);
    QTRY_VERIFY_WITH_TIMEOUT(framesShown(port) >= 3, kWaitMs);
    if (paused) {
        QVERIFY(port.Pause(true));
        QTest::qWait(100);
    }
    QVERIFY(port.Capture(channelFile(2, "")));
    const QString path = QString::fromLocal8Bit(port.GetSnapshotPath().c_str());
    QVERIFY2(path.startsWith(root + QStringLiteral("20220822/Capture/channel3_2022082209443")),
             qPrintable(path));
    QVERIFY(path.endsWith(extension));
    QImage picture(path);
    QCOMPARE(picture.size(), QSize(320, 240));
    port.Close();
}

void TestPlayPort::snapshotWithoutNewFrameGivesUp()
{
    setSettings(
        {{CSettingsManager::CaptureSaveType, QStringLiteral("0")},
         {CSettingsManager::CaptureSavePath, m_dir.filePath(QStringLiteral("stalled")) + QLatin1Char('/')}});
    CPlayPort port;
    QVERIFY(port.OpenStream(headerOf(m_recording), 40, 0));
    const int firstSecond = m_recording.size() / 4;
    {
        Feeder feeder(port, m_recording, 40, firstSecond);
    }
    QVERIFY(waitUntilIdle(port)); // the stream stalls with a frame on screen
    // Only a lower bound: the wait is the full second, and a busy machine can only lengthen it.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!port.Capture(channelFile(0, "Door")));
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));

    // Frames that come after the give-up find no request; the next snapshot works.
    Feeder feeder(port, m_recording, firstSecond);
    QTRY_VERIFY_WITH_TIMEOUT(framesShown(port) >= 40, kWaitMs);
    QVERIFY(port.Capture(channelFile(0, "Door")));
    QVERIFY(QFileInfo::exists(QString::fromLocal8Bit(port.GetSnapshotPath().c_str())));
    port.Close();
}

void TestPlayPort::clipPackageLimit_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("code");
    QTest::addColumn<quint64>("limit");
    QTest::newRow("32 MiB") << true << "0" << quint64(0x2000000);
    QTest::newRow("3 GiB") << true << "6" << quint64(0xC0000000);
    QTest::newRow("4 GiB stays below 4 GiB") << true << "7" << quint64(0xFFFFFFFF);
    QTest::newRow("unknown code") << true << "8" << quint64(0x40000000);
    QTest::newRow("empty") << true << "" << quint64(0x40000000);
    QTest::newRow("no setting at all") << false << "" << quint64(0x40000000);
}

void TestPlayPort::clipPackageLimit()
{
    QFETCH(bool, present);
    QFETCH(QString, code);
    QFETCH(quint64, limit);
    if (present)
        setSettings({{CSettingsManager::ClipPackageSize, code}});
    else
        setSettings({{CSettingsManager::ClipSavePath, QStringLiteral("/tmp/")}});
    QCOMPARE(quint64(CPlayPort::ClipPackageLimit()), limit);
}

namespace {

// Gives the port the packs of bytes as the player would take them, and tells it that each frame was
// shown as soon as its last pack is in, as a port playing freely would; stops early once keepGoing
// answers false.
void feedShown(CPlayPort& port, const QByteArray& bytes, const std::function<bool()>& keepGoing = [] { return true; })
{
    kvsc::Demuxer demuxer;
    demuxer.setCollectPayloads(false);
    demuxer.feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    demuxer.finish();
    kvsc::Unit unit;
    while (keepGoing() && demuxer.pull(unit) == kvsc::PullStatus::Unit) {
        port.WriteClip(reinterpret_cast<const unsigned char*>(bytes.constData()) + unit.offset, int(unit.length));
        if (unit.kind == kvsc::UnitKind::VideoPack && unit.frameEnd)
            port.OnFrameShown(lunder::wallTimeMs(unit.time));
    }
}

} // namespace

// A clip takes the packs of the frames shown while it runs, from the key frame before the first one,
// however far the input runs ahead; a frame shown again (stepping back) adds nothing.
void TestPlayPort::clipTakesFramesAsShown()
{
    const QString root = m_dir.filePath(QStringLiteral("asshown")) + QLatin1Char('/');
    setSettings({{CSettingsManager::ClipSavePath, root}});
    struct Frame
    {
        qint64 begin = -1; // first pack
        qint64 end = 0;    // after the last pack
        bool key = false;
        std::int64_t stamp = 0;
    };
    std::vector<Frame> frames;
    kvsc::Demuxer demuxer;
    demuxer.setCollectPayloads(false);
    const QByteArray body = m_recording.mid(40);
    demuxer.feed(reinterpret_cast<const std::uint8_t*>(body.constData()), std::size_t(body.size()));
    demuxer.finish();
    kvsc::Unit unit;
    while (demuxer.pull(unit) == kvsc::PullStatus::Unit) {
        if (unit.kind != kvsc::UnitKind::VideoPack)
            continue;
        if (unit.frameStart)
            frames.push_back({qint64(unit.offset), 0, unit.keyFrame, lunder::wallTimeMs(unit.time)});
        frames.back().end = qint64(unit.offset + unit.length);
    }
    QVERIFY(frames.size() >= 60);
    int key = 0; // the last key frame at or before frame 40
    for (int i = 0; i <= 40; ++i)
        key = frames[std::size_t(i)].key ? i : key;
    QVERIFY2(key > 0 && key < 40, "the recording has a key frame after its first");

    CPlayPort port;
    QVERIFY(port.OpenStream(headerOf(m_recording), 40, 0)); // the player itself is given nothing
    // The whole recording is given at once, as a player reads ahead; frames up to 39 are on screen.
    port.WriteClip(reinterpret_cast<const unsigned char*>(body.constData()), body.size());
    for (int i = 0; i < 40; ++i)
        port.OnFrameShown(frames[std::size_t(i)].stamp);
    QVERIFY(port.StartClip(QDateTime(QDate(2022, 8, 22), QTime(10, 0)).toSecsSinceEpoch(), channelFile(0, "")));
    port.OnFrameShown(frames[38].stamp); // shown again: not a frame after the start
    for (int i = 40; i < 50; ++i)
        port.OnFrameShown(frames[std::size_t(i)].stamp);
    port.OnFrameShown(frames[45].stamp);
    port.StopClip();
    port.OnFrameShown(frames[50].stamp); // after the stop

    const QByteArray clip = readAll(QString::fromLocal8Bit(port.GetLastClipPath().c_str()));
    const qint64 from = frames[std::size_t(key)].begin;
    const qint64 to = frames[49].end;
    QCOMPARE(clip.left(40), m_recording.left(40));
    QCOMPARE(clip.size(), int(40 + to - from));
    QVERIFY(clip.mid(40) == body.mid(int(from), int(to - from)));
}

void TestPlayPort::clipPackagesRollOverWithoutLoss()
{
    const QString root = m_dir.filePath(QStringLiteral("clips")) + QLatin1Char('/');
    setSettings(
        {{CSettingsManager::ClipSavePath, root}, {CSettingsManager::ClipPackageSize, QStringLiteral("0")}});
    CPlayPort port;
    QVERIFY(port.OpenStream(headerOf(m_recording), 40, 0));
    {
        Feeder feeder(port, m_recording, 40, m_recording.size() / 4);
    }
    QTRY_VERIFY_WITH_TIMEOUT(framesShown(port) >= 2, kWaitMs);
    QVERIFY(port.Pause(true)); // the frame on screen names the roll-over package: 2022-08-22
    QTest::qWait(200);
    // What the player was given so far is done with: the clip below takes only the body.
    port.ResetSourceBuffer();

    // The clip starts the evening before; its first package lies in that day's folder.
    const std::int64_t start = QDateTime(QDate(2022, 8, 21), QTime(23, 59, 50)).toSecsSinceEpoch();
    QVERIFY(port.StartClip(start, channelFile(4, "Gate")));
    QVERIFY(port.IsClipOn());

    // 33 MiB of frames shown: more than one 32 MiB package holds.
    feedShown(port, m_body);
    port.StopClip();
    QVERIFY(!port.IsClipOn());

    const QStringList first = filesUnder(root + QStringLiteral("20220821/Clip"));
    const QStringList second = filesUnder(root + QStringLiteral("20220822/Clip"));
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
    QVERIFY2(QFileInfo(first[0]).fileName().startsWith(QStringLiteral("Gate_20220821235950")),
             qPrintable(first[0]));
    QCOMPARE(QString::fromLocal8Bit(port.GetLastClipPath().c_str()), second[0]);

    const QByteArray a = readAll(first[0]);
    const QByteArray b = readAll(second[0]);
    const int limit = 32 * 1024 * 1024;
    // Whole packs only: the first package stops short of the limit by less than one pack.
    QVERIFY2(a.size() <= limit && a.size() > limit - int(kvsc::kMaxPackBytes), qPrintable(QString::number(a.size())));
    QCOMPARE(a.left(40), m_recording.left(40));
    QCOMPARE(b.left(40), m_recording.left(40));
    QVERIFY2(a.mid(40) + b.mid(40) == m_body, "every byte lands in one package or the next");

    for (const QString& path : {first[0], second[0]}) {
        AVFormatContext* format = nullptr;
        QCOMPARE(avformat_open_input(&format, path.toLocal8Bit().constData(), nullptr, nullptr), 0);
        QVERIFY(avformat_find_stream_info(format, nullptr) >= 0);
        bool h264 = false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            h264 = h264 || format->streams[i]->codecpar->codec_id == AV_CODEC_ID_H264;
        avformat_close_input(&format);
        QVERIFY2(h264, qPrintable(path));
    }
    port.Close();
}

// A player reads ahead of the frame on screen; what the feed holds for a clip moves along with it.
// The memory it takes stays within what it holds at most, and once playing goes on it takes no
// more: the input reuses the memory of packs let go (fresh memory costs a page fault per page).
// A clip taken meanwhile gets its packs whole wherever they lie.
void TestPlayPort::clipFeedReusesItsMemory()
{
    struct Shown
    {
        std::uint64_t end = 0; // input offset after the frame's last pack
        std::int64_t stamp = 0;
    };
    const std::uint64_t readAhead = 2 * 1024 * 1024;
    CClipFeed feed;
    QByteArray clip;
    QByteArray expected;
    std::deque<Shown> due;
    std::size_t mostHeld = 0;
    std::size_t storageHalfWay = 0;
    bool clipOn = false;
    kvsc::Demuxer demuxer;
    demuxer.setCollectPayloads(false);
    demuxer.feed(reinterpret_cast<const std::uint8_t*>(m_body.constData()), std::size_t(m_body.size()));
    demuxer.finish();
    const auto sink = [&](const unsigned char* data, unsigned length) {
        clip.append(reinterpret_cast<const char*>(data), int(length));
        return true;
    };
    kvsc::Unit unit;
    std::uint64_t given = 0;
    while (demuxer.pull(unit) == kvsc::PullStatus::Unit) {
        feed.Add(reinterpret_cast<const unsigned char*>(m_body.constData()) + unit.offset, unit.length);
        given = unit.offset + unit.length;
        if (unit.kind == kvsc::UnitKind::VideoPack && unit.frameEnd)
            due.push_back({given, lunder::wallTimeMs(unit.time)});
        while (!due.empty() && due.front().end + readAhead <= given) {
            feed.Shown(due.front().stamp, sink);
            due.pop_front();
        }
        mostHeld = std::max(mostHeld, feed.HeldBytes());
        if (!storageHalfWay && given >= std::uint64_t(m_body.size()) / 2) {
            storageHalfWay = feed.StorageBytes();
            feed.BeginClip();
            clipOn = true;
        }
    }
    QVERIFY(clipOn);
    QVERIFY(feed.ClipRunning());
    feed.EndClip();

    QVERIFY2(mostHeld >= readAhead, qPrintable(QString::number(mostHeld)));
    QVERIFY2(feed.StorageBytes() <= mostHeld + 2 * CClipFeed::kBlockBytes,
             qPrintable(QStringLiteral("%1 bytes taken to hold %2").arg(feed.StorageBytes()).arg(mostHeld)));
    QCOMPARE(feed.StorageBytes(), storageHalfWay);
    // The clip is the body's media packs from some key frame on, in order and whole.
    QVERIFY(clip.size() > 8 * 1024 * 1024);
    // The body repeats the recording: where its opening bytes are first found, the same packs follow.
    const int start = m_body.indexOf(clip.left(4096));
    QVERIFY(start > 0);
    kvsc::Demuxer again;
    again.setCollectPayloads(false);
    again.feed(reinterpret_cast<const std::uint8_t*>(m_body.constData()), std::size_t(m_body.size()));
    again.finish();
    while (again.pull(unit) == kvsc::PullStatus::Unit && expected.size() < clip.size()) {
        const bool media = unit.kind == kvsc::UnitKind::VideoPack || unit.kind == kvsc::UnitKind::AudioPack;
        if (media && unit.offset >= std::uint64_t(start))
            expected.append(m_body.constData() + unit.offset, int(unit.length));
    }
    QVERIFY2(clip == expected, "the clip holds whole packs in order");
}

void TestPlayPort::failedClipWriteStopsTheClip()
{
    // No ClipPackageSize item: packs are written all the same, into 1 GiB packages.
    const QString root = m_dir.filePath(QStringLiteral("full")) + QLatin1Char('/');
    setSettings({{CSettingsManager::ClipSavePath, root}});
    CPlayPort port;
    QVERIFY(port.OpenStream(headerOf(m_recording), 40, 0));
    QVERIFY(
        port.StartClip(QDateTime(QDate(2022, 8, 22), QTime(10, 0)).toSecsSinceEpoch(), channelFile(0, "")));

    // A file-size limit makes the disk "full" after 256 KiB.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 256 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    feedShown(port, m_body.left(4 * 1024 * 1024), [&] { return port.IsClipOn(); });
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!port.IsClipOn());
    const QStringList files = filesUnder(root + QStringLiteral("20220822/Clip"));
    QCOMPARE(files.size(), 1);
    QVERIFY(files[0].endsWith(QStringLiteral(".mp4")) &&
            QFileInfo(files[0]).fileName().startsWith("channel1_"));
    QVERIFY(QFileInfo(files[0]).size() <= 256 * 1024);
    QCOMPARE(QString::fromLocal8Bit(port.GetLastClipPath().c_str()), files[0]);
    // Packs that come after the failure go nowhere.
    feedShown(port, m_body.left(1024 * 1024));
    QVERIFY(!port.IsClipOn());
    QVERIFY(QFileInfo(files[0]).size() <= 256 * 1024);
    port.Close();
}

void TestPlayPort::clipCallsDoNotWaitForAPackWrite_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("is clip on") << "on";
    QTest::newRow("stop") << "stop";
    QTest::newRow("last clip path") << "path";
}

// What the GUI thread asks of a running clip returns while the decode thread writes a pack to a
// slow disk under the port's lock (held here by the write hook); a stop closes the package once
// that write is done, and nothing after it reaches the clip. A call that waits returns only when
// the watchdog lets the write go on.
void TestPlayPort::clipCallsDoNotWaitForAPackWrite()
{
    QFETCH(QString, call);
    const QString root = m_dir.filePath(QStringLiteral("slowdisk-") + call) + QLatin1Char('/');
    setSettings({{CSettingsManager::ClipSavePath, root}});
    CPlayPort port;
    QVERIFY(port.OpenStream(headerOf(m_recording), 40, 0));
    QVERIFY(
        port.StartClip(QDateTime(QDate(2022, 8, 22), QTime(10, 0)).toSecsSinceEpoch(), channelFile(0, "")));
    const QStringList files = filesUnder(root + QStringLiteral("20220822/Clip"));
    QCOMPARE(files.size(), 1);

    constexpr int kHeldPack = 3;
    std::atomic<int> packs{0};
    std::atomic<bool> inWrite{false};
    std::atomic<bool> hold{true};
    CPlayPort::setClipWriteHook([&] {
        if (++packs != kHeldPack)
            return;
        inWrite = true;
        while (hold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        inWrite = false;
    });
    auto unhook = qScopeGuard([&] {
        hold = false;
        CPlayPort::setClipWriteHook(nullptr);
    });
    // As the decode thread: frames shown while the input goes in; stops once the clip is over.
    std::thread decoder(
        [&] { feedShown(port, m_body.left(2 * 1024 * 1024), [&] { return port.IsClipOn(); }); });
    auto joinDecoder = qScopeGuard([&] {
        hold = false;
        decoder.join();
    });
    QTRY_VERIFY_WITH_TIMEOUT(inWrite, kWaitMs);

    testsupport::LetGoAfter watchdog(2000, [&] { hold = false; });
    bool on = false;
    std::string path;
    if (call == QLatin1String("on")) {
        on = port.IsClipOn();
    } else if (call == QLatin1String("stop")) {
        port.StopClip();
        on = port.IsClipOn();
        path = port.GetLastClipPath();
    } else {
        path = port.GetLastClipPath();
    }
    const bool stillHeld = inWrite;
    const bool heldThroughout = !watchdog.returned() && stillHeld;
    hold = false;
    QVERIFY2(heldThroughout,
             qPrintable(QStringLiteral("\"%1\" waited for the pack being written (released by "
                                       "the watchdog after 2 s)")
                            .arg(QString::fromLatin1(QTest::currentDataTag()))));
    if (call == QLatin1String("on")) {
        QVERIFY(on);
    } else if (call == QLatin1String("stop")) {
        QVERIFY(!on);
        QCOMPARE(QString::fromLocal8Bit(path.c_str()), files[0]);
    } else {
        QVERIFY(path.empty()); // no clip has ended yet
    }
    joinDecoder.dismiss();
    decoder.join();

    port.StopClip();
    QVERIFY(!port.IsClipOn());
    QCOMPARE(QString::fromLocal8Bit(port.GetLastClipPath().c_str()), files[0]);
    const int written = packs;
    if (call == QLatin1String("stop"))
        QCOMPARE(written, kHeldPack); // the pack in hand when the stop came was the last
    else
        QVERIFY(written > kHeldPack);
    // The package is closed and holds the header and whole packs; a new clip opens its own.
    const QByteArray clip = readAll(files[0]);
    QCOMPARE(clip.left(40), m_recording.left(40));
    QVERIFY(clip.size() > 40 && m_body.contains(clip.mid(40)));
    QVERIFY(
        port.StartClip(QDateTime(QDate(2022, 8, 22), QTime(10, 5)).toSecsSinceEpoch(), channelFile(0, "")));
    QVERIFY(port.IsClipOn());
    port.StopClip();
    QCOMPARE(filesUnder(root + QStringLiteral("20220822/Clip")).size(), 2);
    port.Close();
}

// Lunder sounds one port at a time: a port that opens its sound takes it from the one before.
void TestPlayPort::soundOnePortAtATime()
{
    CPlayPort a;
    CPlayPort b;
    QVERIFY(!a.OpenSound()); // nothing open
    QVERIFY(!a.CloseSound());
    QVERIFY(a.OpenStream(headerOf(m_recording), 40, 0));
    QVERIFY(b.OpenStream(headerOf(m_recording), 40, 0));
    QCOMPARE(lunder::soundingPort(), -1);

    QVERIFY(a.OpenSound());
    QVERIFY(a.IsSoundOn());
    QCOMPARE(int(a.GetVolume()), 0x7FFF);
    QCOMPARE(lunder::soundingPort(), a.GetPort());
    QVERIFY(a.OpenSound()); // already on
    QCOMPARE(lunder::soundingPort(), a.GetPort());

    QVERIFY(b.OpenSound());
    QCOMPARE(lunder::soundingPort(), b.GetPort());
    QVERIFY(b.SetVolume(100));
    QCOMPARE(int(b.GetVolume()), 100);

    QVERIFY(b.CloseSound());
    QVERIFY(!b.IsSoundOn());
    QCOMPARE(lunder::soundingPort(), -1);
    QVERIFY(!b.SetVolume(100)); // no sound, no volume
    a.Close();
    b.Close();
}

// After a seek the frames before the requested second are decoded but not shown: the first time
// on screen is the requested one, and only the frames from it on count as shown.
void TestPlayPort::showFromSkipsEarlierFrames()
{
    CPlayPort port;
    QVERIFY(!port.ShowFrom(utc(2022, 8, 22, 7, 44, 32))); // nothing open
    QVERIFY(port.OpenStream(headerOf(m_recording), 40, 0));
    QVERIFY(port.ShowFrom(utc(2022, 8, 22, 7, 44, 32)));
    Feeder feeder(port, m_recording);
    qint64 first = -1;
    QElapsedTimer clock;
    clock.start();
    while (first == -1 && clock.elapsed() < kWaitMs) {
        first = port.GetCurrentTime();
        QTest::qWait(5);
    }
    QCOMPARE(first, utc(2022, 8, 22, 7, 44, 32));
    QTRY_COMPARE_WITH_TIMEOUT(framesShown(port), quint64(50), kWaitMs); // seconds 2 and 3 of 4, 25 fps
    QTest::qWait(300);
    QCOMPARE(framesShown(port), quint64(50));
    port.Close();
}

QTEST_MAIN(TestPlayPort)
#include "tst_playport.moc"
