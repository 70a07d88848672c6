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

#include <cstdlib>
#include <malloc.h>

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

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
