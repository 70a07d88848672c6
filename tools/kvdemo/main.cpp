// kvdemo: runs Korvane and drives it as a user would on the demo recordings: a search of the
// recorder disk, its device played into four panes, then a picture of the window.
//   kvdemo <picture.png> [disk caption] [seconds of playback]
#include "Drive.h"
#include "Korvane/Korvane.h"
#include "Run.h"

#include <QApplication>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        QTextStream(stderr) << "usage: kvdemo <picture.png> [disk caption] [seconds]\n";
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const QString caption = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Disk 1");
    const int seconds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 6;
    int runArgc = 1;
    int status = 1;
    const int result = runKorvane(runArgc, argv, [&](Korvane* window) {
        // No window manager under Xvfb: take the screen's area directly.
        if (QScreen* screen = window->screen())
            window->setGeometry(screen->availableGeometry());
        const QDate today = QDate::currentDate();
        auto fail = [&](const char* why) {
            QTextStream(stderr) << "kvdemo: " << why << "\n";
            QApplication::quit();
        };
        QTimer::singleShot(500, window, [=, &status] {
            if (!kvdrive::startSearch(window, {caption}, QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))))
                return fail("the disk is not offered");
            auto* poll = new QTimer(window);
            auto waited = std::make_shared<int>(0);
            QObject::connect(poll, &QTimer::timeout, window, [=, &status] {
                if (++*waited > 600)
                    return poll->stop(), fail("the search did not end");
                if (!kvdrive::searchDone(window))
                    return;
                poll->stop();
                if (!kvdrive::playFirstDevice(window))
                    return fail("no device found");
                QTimer::singleShot(seconds * 1000, window, [=, &status] {
                    const int playing = kvdrive::playingPanes(window);
                    const QString written = kvdrive::saveWindow(window, picture);
                    QTextStream(stdout) << "panes playing: " << playing << "\nscreenshot: " << written << "\n";
                    status = written.isEmpty() || playing == 0 ? 1 : 0;
                    window->playbackControlArea()->releaseAll();
                    QApplication::quit();
                });
            });
            poll->start(100);
        });
    });
    return result != 0 ? result : status;
}
