// The program's run function around its start: the allocator's set-up, the update notice at start
// and a termination request, and what a second copy says.
#include "HeapCensus.h"
#include "Korvane/UpgradeTool.h"
#include "Run.h"
#include "Startup.h"

#include <obrisk/ToolApplicationHull.h>
#include <tolvaro/TestSeam.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "RunKvgen.h"

#include <kvsc/StreamCoding.h>
#include <lunder/LunderControl.h>
#include <lunder/Vexo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <thread>
#include <unistd.h>
#include <vector>

using tolvaro::TestSeam;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1.0;
    return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// Whether a block of 8 MiB (below the bound kept while playing, far above the idle one) at the top
// of the main heap, written and freed, goes back to the system at once (the top shrinks) or stays
// in the heap for the next taker. Blocks that come from free room lower down (left by earlier work)
// are held meanwhile, so that one comes from the top.
bool freedBlockGoesBack()
{
    const std::size_t bytes = 8 * 1024 * 1024;
    std::vector<void*> lower;
    bool goesBack = false;
    for (int i = 0; i < 16; ++i) {
        auto* block = static_cast<char*>(std::malloc(bytes));
        if (!block)
            break;
        std::memset(block, 1, bytes);
        auto* heapEnd = static_cast<char*>(sbrk(0));
        const bool atTop = block + bytes <= heapEnd &&
                           std::size_t(heapEnd - (block + bytes)) < mallinfo2().keepcost + 4096;
        if (!atTop) {
            lower.push_back(block);
            continue;
        }
        std::free(block);
        goesBack = mallinfo2().keepcost < bytes;
        break;
    }
    for (void* block : lower)
        std::free(block);
    return goesBack;
}

// Opens a stream on every port, feeds each the whole recording from a thread of its own and closes
// them once each has shown `frames` frames. False when they do not within a minute. asDelivering:
// as a delivering thread does it, each feeding thread opens its port on the header and reads the
// recording a MiB at a time into a buffer of its own, whose blocks it hands on. `beforeClose` runs
// while the ports still decode.
bool playAndClose(const std::vector<int>& ports, const QByteArray& recording, quint64 frames,
                  bool asDelivering = false, const std::function<void()>& beforeClose = {})
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(recording.constData());
    const auto open = [bytes](int port) {
        if (!Vexo_OpenStream(port, bytes, 40, 0) || !Vexo_Play(port, 0))
            return false;
        static_cast<void>(lunder::setFreeRun(port, true));
        return true;
    };
    if (!asDelivering && !std::all_of(ports.begin(), ports.end(), open))
        return false;
    std::atomic<bool> stop{false};
    std::atomic<int> failedOpens{0};
    std::vector<std::thread> feeders;
    for (int port : ports) {
        feeders.emplace_back([port, bytes, asDelivering, &open, &recording, &stop, &failedOpens] {
            if (asDelivering && !open(port)) {
                ++failedOpens;
                return;
            }
            constexpr int kRead = 1024 * 1024;
            std::vector<unsigned char> buffer(asDelivering ? kRead : 0);
            const unsigned char* read = bytes;
            for (int at = 40; at < recording.size() && !stop;) {
                if (asDelivering && (at == 40 || at % kRead == 0)) {
                    const int from = at - at % kRead;
                    std::memcpy(buffer.data(), bytes + from,
                                std::size_t(std::min(kRead, int(recording.size()) - from)));
                    read = buffer.data() - from;
                }
                const unsigned n =
                    unsigned(std::min(8192, std::min(int(recording.size()), (at / kRead + 1) * kRead) - at));
                if (Vexo_InputData(port, read + at, n))
                    at += int(n);
                else
                    static_cast<void>(lunder::waitForInputRoom(port, n, 250, &stop));
            }
            // A delivering thread lives on with its stream.
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }
    QElapsedTimer waited;
    waited.start();
    const auto allShown = [&] {
        for (int port : ports) {
            lunder::PortInfo info;
            if (!lunder::portInfo(port, &info) || info.framesShown < frames)
                return false;
        }
        return true;
    };
    while (!allShown() && failedOpens == 0 && waited.elapsed() < 60000)
        QTest::qWait(20);
    const bool shown = allShown();
    if (shown && beforeClose)
        beforeClose();
    stop = true;
    for (int port : ports)
        lunder::wakeInput(port);
    for (auto& feeder : feeders)
        feeder.join();
    for (int port : ports)
        Vexo_CloseStream(port);
    if (failedOpens != 0)
        qWarning("%d streams did not open", failedOpens.load());
    else if (!shown)
        qWarning("the ports did not show %llu frames each within a minute", frames);
    return shown;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_recording;

    // Four seconds of 640x480 pictures at 25 a second, made once.
    const QByteArray& recording()
    {
        if (m_recording.isEmpty()) {
            const QString path = m_dir.filePath("decoders.kvr");
            if (testsupport::runKvgen({"stream", "--out", path, "--start", "2024-03-05 10:00:00", "--seconds",
                                       "4", "--width", "640", "--height", "480", "--fps", "25"})) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    m_recording = file.readAll();
            }
        }
        return m_recording;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("KORVANE_VOLUMES", QFile::encodeName(m_dir.filePath("none.txt")));
        TestSeam::setProgramFolder(m_dir.path());
    }
    void cleanupTestCase() { TestSeam::setProgramFolder(QString()); }

    // A block the size of a decoded 4K picture, freed and taken again, comes from the heap rather
    // than from a fresh mapping. First, before anything in this process has freed so large a block
    // (which would move the allocator's own bound).
    void largeBlocksStayInTheHeap()
    {
        keepLargeBlocksInTheHeap();
        const std::size_t bytes = 16 * 1024 * 1024;
        const auto mapped = [] { return mallinfo2().hblks; };
        const std::size_t before = mapped();
        void* block = std::malloc(bytes);
        QVERIFY(block);
        QCOMPARE(mapped(), before);
        std::free(block);
        block = std::malloc(bytes);
        QVERIFY(block);
        QCOMPARE(mapped(), before);
        std::free(block);
    }

    // Decoders run on threads of their own and free their pictures when a stream closes; the heaps
    // keep large freed blocks for the next decoder, also across a restart (the stream opened again
    // at once). Once no stream is open, the memory goes back to the system: resident memory returns
    // to about where it was before the panes opened, cycle after cycle. Stands in for a grid: 16
    // threads that each take and free pictures of 2 MiB in all (a heap's bound keeps as much as
    // that for itself).
    void memoryGivenBackWhenNoStreamIsOpen()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator is not the one the program sets up");
#endif
        const auto header = kvsc::StreamHeader::make(320, 240, 25, false).encode();
        int port = -1;
        QVERIFY(Vexo_GetPort(&port));
        const double before = residentMiB();
        QVERIFY(before > 0);
        for (int cycle = 0; cycle < 3; ++cycle) {
            QVERIFY(Vexo_OpenStream(port, header.data(), unsigned(header.size()), 0));
            // All hold their pictures at once, as the decoders of a playing grid do, and each leaves
            // a small block behind them that lives on (as the program's own small blocks do).
            std::atomic<int> holding{0};
            std::vector<void*> kept(16);
            std::vector<std::thread> decoders;
            for (int i = 0; i < 16; ++i) {
                decoders.emplace_back([&holding, &kept, i] {
                    std::vector<void*> pictures;
                    for (int p = 0; p < 2; ++p) {
                        pictures.push_back(std::malloc(1024 * 1024));
                        std::memset(pictures.back(), p + 1, 1024 * 1024);
                    }
                    kept[std::size_t(i)] = std::malloc(64 * 1024);
                    ++holding;
                    while (holding < 16)
                        std::this_thread::yield();
                    for (void* picture : pictures)
                        std::free(picture);
                });
            }
            for (auto& decoder : decoders)
                decoder.join();
            // A restart: the freed pictures stay for the next decoder.
            QVERIFY(Vexo_CloseStream(port));
            QVERIFY(Vexo_OpenStream(port, header.data(), unsigned(header.size()), 0));
            QTest::qWait(1500);
            QVERIFY2(residentMiB() > before + 20,
                     qPrintable(QStringLiteral("cycle %1: %2 MiB resident across a restart, %3 MiB before")
                                    .arg(cycle)
                                    .arg(residentMiB())
                                    .arg(before)));
            QVERIFY(Vexo_CloseStream(port));
            QTRY_VERIFY2_WITH_TIMEOUT(residentMiB() < before + 8,
                                      qPrintable(QStringLiteral("cycle %1: %2 MiB resident, %3 MiB before")
                                                     .arg(cycle)
                                                     .arg(residentMiB())
                                                     .arg(before)),
                                      10000);
            for (void* block : kept)
                std::free(block);
        }
        QVERIFY(Vexo_FreePort(port));
    }

    // The heaps keep freed blocks while a stream is open, so that a restart takes them back, and
    // not once none has been open for a while: then a block freed at the top of a heap goes back
    // at once, until a stream opens again.
    void freedBlocksKeptOnlyWhileAStreamIsOpen()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator is not the one the program sets up");
#endif
        const auto header = kvsc::StreamHeader::make(320, 240, 25, false).encode();
        int port = -1;
        QVERIFY(Vexo_GetPort(&port));
        QVERIFY(Vexo_OpenStream(port, header.data(), unsigned(header.size()), 0));
        QVERIFY(!freedBlockGoesBack());
        QVERIFY(Vexo_CloseStream(port));
        QTRY_VERIFY2_WITH_TIMEOUT(freedBlockGoesBack(), "freed blocks stay in the heap with no stream open", 10000);
        QVERIFY(Vexo_OpenStream(port, header.data(), unsigned(header.size()), 0));
        QVERIFY2(!freedBlockGoesBack(), "an open stream does not keep freed blocks in the heap");
        QVERIFY(Vexo_CloseStream(port));
        QVERIFY(Vexo_FreePort(port));
    }

    void memoryOfDecodersGivenBack_data()
    {
        QTest::addColumn<bool>("asDelivering");
        QTest::newRow("opened and fed") << false;
        // The source buffers, decoder contexts and read buffers then lie in the feeding threads' heaps.
        QTest::newRow("as delivering threads") << true;
    }

    // Sixteen ports decode real pictures on their own threads, each in a heap of its own, and close;
    // once no stream is open the memory of those heaps goes back to the system too (not only the
    // main heap's), cycle after cycle.
    void memoryOfDecodersGivenBack()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator is not the one the program sets up");
#endif
        QFETCH(bool, asDelivering);
        const QByteArray recording = this->recording();
        QVERIFY(recording.size() > 40);
        std::vector<int> ports(16, -1);
        for (int& port : ports)
            QVERIFY(Vexo_GetPort(&port));
        const double before = residentMiB();
        for (int cycle = 0; cycle < 3; ++cycle) {
            QVERIFY(playAndClose(ports, recording, 60, asDelivering));
            QTRY_VERIFY2_WITH_TIMEOUT(residentMiB() < before + 24,
                                      qPrintable(QStringLiteral("cycle %1: %2 MiB resident, %3 MiB before")
                                                     .arg(cycle)
                                                     .arg(residentMiB())
                                                     .arg(before)),
                                      10000);
        }
        for (int port : ports)
            QVERIFY(Vexo_FreePort(port));
    }

    // While sixteen ports decode, none of their threads (decoders and feeders) takes its blocks
    // from the GUI thread's heap: the GUI thread would queue for that heap's lock behind them.
    void decodersKeepOutOfTheGuiThreadsHeap()
    {
        if (!heapcensus::available())
            QSKIP("the sanitizer's allocator is not the one the program sets up");
        const QByteArray recording = this->recording();
        QVERIFY(recording.size() > 40);
        std::vector<int> ports(16, -1);
        for (int& port : ports)
            QVERIFY(Vexo_GetPort(&port));
        heapcensus::reset();
        heapcensus::Count count;
        QVERIFY(playAndClose(ports, recording, 60, true, [&count] { count = heapcensus::take(); }));
        for (int port : ports)
            QVERIFY(Vexo_FreePort(port));
        qInfo("%d threads noted, %d in the GUI thread's heap", count.noted, count.inMainHeap);
        // The decoders and the feeders at least, or the census saw too little to tell.
        QVERIFY2(count.noted >= 2 * int(ports.size()),
                 qPrintable(QStringLiteral("%1 threads noted").arg(count.noted)));
        QVERIFY2(count.inMainHeap == 0,
                 qPrintable(QStringLiteral("%1 of %2 threads take their blocks from the GUI thread's heap")
                                .arg(count.inMainHeap)
                                .arg(count.noted)));
    }

    void secondCopySaysSo()
    {
        TestSeam::reset();
        sayAnotherCopyRuns(nullptr);
        QCOMPARE(TestSeam::count(TestSeam::Kind::Message), 1);
        QCOMPARE(TestSeam::last().text, QStringLiteral("Korvane is already running."));
    }

    // A termination request while the update notice of the start check is shown ends the run:
    // the notice closes and no event loop starts after it. Last: the request quits every loop of
    // this process.
    void terminationDuringUpdateNotice()
    {
        const QString server = m_dir.filePath("server");
        QVERIFY(QDir().mkpath(server));
        writeFile(QDir(server).filePath("update.xml"),
                  "<Update><Product key=\"korvane\"><Version>99.0</Version></Product></Update>");
        const QByteArray address = QFile::encodeName(server);
        writeFile(m_dir.filePath("Upgrade.xml"),
                  "<Upgrade><ServerAddressEn><Value>" + address + "</Value></ServerAddressEn><ServerAddressZh><Value>"
                      + address + "</Value></ServerAddressZh><Prompt><Value>1</Value></Prompt></Upgrade>");

        bool noticeShown = false;
        bool noticeClosed = false;
        bool returned = false;
        bool loopAfterwards = false;
        // The start check answers from the event loop: wait for its notice.
        QTimer poll;
        poll.setInterval(20);
        QElapsedTimer waited;
        waited.start();
        connect(&poll, &QTimer::timeout, qApp, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!qobject_cast<UpgradeTool*>(modal) && waited.elapsed() < 30000)
                return;
            poll.stop();
            noticeShown = qobject_cast<UpgradeTool*>(modal) && modal->isVisible();
            zem::ToolApplicationHull::requestQuit();
            noticeClosed = modal && !modal->isVisible();
            // Runs only when an event loop is entered after the request.
            QTimer::singleShot(0, qApp, [&] {
                if (!returned) {
                    loopAfterwards = true;
                    QCoreApplication::quit();
                }
            });
        });
        poll.start();
        int argc = 1;
        char name[] = "korvane";
        char* argv[] = {name, nullptr};
        runKorvane(argc, argv);
        returned = true;
        QVERIFY(noticeShown);
        QVERIFY(noticeClosed);
        QVERIFY(!loopAfterwards);
    }
};

// The allocator is set up before any other thread runs, as the program's run function does first:
// a thread's heap, once made, stays.
int main(int argc, char** argv)
{
    keepLargeBlocksInTheHeap();
    QApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
