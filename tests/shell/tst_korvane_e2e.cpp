// Korvane end to end: the program's own run function over a kvgen recorder disk and backup tree,
// driven through its widgets: a search, four channels played, a seek on the time bar, and the exit
// question answered yes.
#include "Drive.h"
#include "Korvane/Korvane.h"
#include "PlayBackPage/PlaybackControlArea.h"
#include "Run.h"

#include <RunKvgen.h>
#include <Screens.h>
#include <tolvaro/TestSeam.h>

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using tolvaro::TestSeam;

namespace {

// Calls step every 100 ms until it returns true, then next; fails the run after timeoutMs.
void waitFor(QObject* context, int timeoutMs, std::function<bool()> step, std::function<void()> next,
             std::function<void(const char*)> fail, const char* what)
{
    // The timer belongs to context, so a wait still running when the window goes away ends with it
    // instead of calling into a dead window.
    auto* timer = new QTimer(context);
    // Shared because the lambda copies its captures: the copy held by the connection keeps the
    // clock alive after waitFor has returned.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        if (step()) {
            // deleteLater, not delete, because this code runs inside the timer's own signal. The
            // timer is stopped before next, so an event loop opened by next cannot enter this step
            // a second time.
            timer->deleteLater();
            timer->stop();
            next();
        } else if (started->elapsed() > timeoutMs) {
            timer->stop();
            fail(what);
        }
    });
    // The first test of step comes after 100 ms, not at once.
    timer->start(100);
}

} // namespace

// m_dir holds the disk image, the backup tree and the volume table, and also serves as the program
// folder.
class TestKorvaneEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // runKorvane blocks until the program ends, so the start callback only begins a chain of
    // waits, each starting the next from its own success. Results go into locals that are checked
    // after the return, since a QVERIFY inside a lambda would leave only that lambda.
    void searchPlaySeekExit()
    {
        const QDate day(2024, 3, 5);
        const QString image = m_dir.filePath("disk1.img");
        const QString backup = m_dir.filePath("backup");
        // Channels 0 to 3 each get one recording from 10:00:00 to 10:00:59, so the later seek to
        // 10:00:40 falls inside all four.
        QStringList disk{"disk", "--out", image, "--folder", "nvr", "--payload", "h264", "--size", "160x120", "--fps", "10"};
        for (int ch = 0; ch < 4; ++ch)
            disk << "--rec" << QStringLiteral("%1,20240305100000,20240305100059,1").arg(ch);
        QVERIFY(testsupport::runKvgen(disk));
        QVERIFY(testsupport::runKvgen({"backup", "--out", backup, "--payload", "h264", "--size", "160x120", "--fps",
                                       "10", "--rec", "cam,1,1,20240305110000,20240305110029"}));
        const QString table = m_dir.filePath("volumes.txt");
        QVERIFY(testsupport::runKvgen({"volumes", "--out", table, "--disk", "1=" + image, "--letter", "F=" + backup}));
        qputenv("KORVANE_VOLUMES", QFile::encodeName(table));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        TestSeam::reset();
        TestSeam::setProgramFolder(m_dir.path());

        QStringList failures;
        int playing = 0;
        // Local time, 40 seconds into the recordings.
        time_t seekTarget = QDateTime(day, QTime(10, 0, 40)).toSecsSinceEpoch();
        // The starting values of the results fail the checks below, so a stage that was never
        // reached cannot pass.
        time_t shownAfterSeek = -1;
        bool closeAccepted = false;
        bool stopAsked = false;
        int stillPlaying = 0;
        int argc = 1;
        char name[] = "korvane";
        char* argv[] = {name, nullptr};
        const int result = runKorvane(argc, argv, [&](Korvane* window) {
            // Quitting makes runKorvane return, so the failure is reported instead of the program
            // waiting on. The references stay valid because the locals outlive that call.
            auto fail = [&, window](const char* what) {
                failures << QString::fromLatin1(what);
                window->playbackControlArea()->releaseAll();
                QCoreApplication::quit();
            };
            // A limit on the whole run, on top of the 60 seconds for each wait.
            QTimer::singleShot(60000 * 3, window, [=] { fail("the run took too long"); });
            if (!kvdrive::startSearch(window, {"Disk 1"}, QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59))))
                return fail("Disk 1 is not offered");
            // These callbacks run after the start callback has returned, so window and fail are
            // copied, while the results are references to the test function's locals.
            waitFor(window, 60000, [=] { return kvdrive::searchDone(window); },
                    [=, &playing, &shownAfterSeek, &closeAccepted, &stopAsked, &stillPlaying] {
                        if (!kvdrive::playFirstDevice(window))
                            return fail("no device row");
                        waitFor(window, 60000, [=] { return kvdrive::playingPanes(window) == 4; },
                                [=, &playing, &shownAfterSeek, &closeAccepted, &stopAsked, &stillPlaying] {
                                    playing = kvdrive::playingPanes(window);
                                    testsupport::saveScreen(window, "korvane_e2e_playing");
                                    kvdrive::clickTimeBar(window, seekTarget);
                                    // Playback moves on between two polls, so a range is accepted:
                                    // for 10:00:40, from 10:00:38 to 10:00:50.
                                    waitFor(window, 60000,
                                            [=] {
                                                const time_t t = kvdrive::selectedPaneTime(window);
                                                return t >= seekTarget - 2 && t <= seekTarget + 10;
                                            },
                                            [=, &shownAfterSeek, &closeAccepted, &stopAsked, &stillPlaying] {
                                                shownAfterSeek = kvdrive::selectedPaneTime(window);
                                                // Searching again while the panes play asks first; no keeps them.
                                                TestSeam::queueAnswer(0);
                                                kvdrive::startSearch(window, {"Disk 1"}, QDateTime(day, QTime(0, 0)),
                                                                     QDateTime(day, QTime(23, 59)));
                                                stopAsked = TestSeam::count(TestSeam::Kind::Dialog) == 1;
                                                stillPlaying = kvdrive::playingPanes(window);
                                                TestSeam::queueAnswer(1);
                                                // close returns true only when the window accepts
                                                // it, which here needs the queued yes.
                                                closeAccepted = window->close();
                                            },
                                            fail, "the seek did not reach its time");
                                },
                                fail, "four panes did not play");
                    },
                    fail, "the search did not end");
        });
        // Checked first, so that a failed stage is reported by its own text and not as a wrong
        // count further down.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join("; ")));
        QCOMPARE(result, 0);
        QCOMPARE(playing, 4);
        QVERIFY(shownAfterSeek >= seekTarget - 2);
        QVERIFY(stopAsked);
        QCOMPARE(stillPlaying, 4);
        QVERIFY(closeAccepted);
        QCOMPARE(TestSeam::last().text, QStringLiteral("Exit the Korvane software?"));
    }
};

QTEST_MAIN(TestKorvaneEndToEnd)
#include "tst_korvane_e2e.moc"
