// quitdrive <folder>: Korvane's own run over the volume table <folder>/volumes.txt, with its program
// and runtime folders in <folder>. It searches "Disk 1", opens the first device's channels in the
// panes and holds their start until the busy square is asked to close (what a termination request
// does first), or 20 s have passed. It prints "busy" once the square is up and "asked to close" at
// the request, and ends with the run's status: the termination test signals it there.
#include "Common/LoadingWidget.h"
#include "Drive.h"
#include "Korvane/Korvane.h"
#include "PlaybackWindow/FindPosThread.h"
#include "Run.h"

#include <tolvaro/TestSeam.h>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QScreen>
#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

QSemaphore g_release;

class BusyWatch : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!qobject_cast<LoadingWidget*>(watched))
            return false;
        if (event->type() == QEvent::Show && !m_said) {
            m_said = true;
            std::fputs("busy\n", stdout);
            std::fflush(stdout);
        } else if (event->type() == QEvent::Close) {
            std::fputs("asked to close\n", stdout);
            std::fflush(stdout);
            g_release.release();
        }
        return false;
    }

private:
    bool m_said = false;
};

void fail(const char* why)
{
    std::fprintf(stderr, "quitdrive: %s\n", why);
    std::fflush(stderr);
    QCoreApplication::exit(3);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fputs("usage: quitdrive <folder>\n", stderr);
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]);
    qputenv("KORVANE_VOLUMES", QFile::encodeName(folder + QStringLiteral("/volumes.txt")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    tolvaro::TestSeam::setProgramFolder(folder);

    std::atomic<bool> held{false};
    FindPosThread::setBeforeRestartHook([&held] {
        if (!held.exchange(true))
            g_release.tryAcquire(1, 20000);
    });

    int runArgc = 1;
    BusyWatch watch;
    const int result = runKorvane(runArgc, argv, [&watch](Korvane* window) {
        qApp->installEventFilter(&watch);
        if (QScreen* screen = window->screen())
            window->setGeometry(screen->availableGeometry());
        const QDate day(2024, 3, 5);
        QTimer::singleShot(0, window, [window, day] {
            if (!kvdrive::startSearch(window, {QStringLiteral("Disk 1")}, QDateTime(day, QTime(0, 0)),
                                      QDateTime(day, QTime(23, 59, 59))))
                return fail("the disk is not offered");
            auto* poll = new QTimer(window);
            auto waited = std::make_shared<int>(0);
            QObject::connect(poll, &QTimer::timeout, window, [=] {
                if (++*waited > 1200) {
                    poll->stop();
                    return fail("the search did not end");
                }
                if (!kvdrive::searchDone(window))
                    return;
                poll->stop();
                if (!kvdrive::playFirstDevice(window))
                    fail("no device row");
            });
            poll->start(50);
        });
    });
    std::fprintf(stdout, "ended %d\n", result);
    return result;
}
