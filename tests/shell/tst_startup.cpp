// The program's run function around its start: the allocator's set-up, the update notice at start
// and a termination request, and what a second copy says.
#include "Korvane/UpgradeTool.h"
#include "Run.h"
#include "Startup.h"

#include <obrisk/ToolApplicationHull.h>
#include <tolvaro/TestSeam.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <kvsc/StreamCoding.h>
#include <lunder/Vexo.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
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

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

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
        const auto residentMiB = [] {
            QFile statm(QStringLiteral("/proc/self/statm"));
            if (!statm.open(QIODevice::ReadOnly))
                return -1.0;
            return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) /
                   (1024 * 1024);
        };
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
