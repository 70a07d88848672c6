// How soon the search panel shows its record tree once the search thread's result has come: a
// recorder disk image with many record files (100,000 by default) is searched through the panel,
// and the time from the result's arrival (the Search button comes back) to the painted tree is
// measured. The reference, in the same run, is a plain tree view over a flat model of the same
// number of rows with the same file texts, filled in one go and painted. Prints both in ms and their ratio.
// With --rounds R the search is run R times in all, as a user searching again, each time also
// typing a key into the record tree's search box (its match runs on Qt's thread pool): after each
// round the resident memory, the heap in use and the GUI thread's CPU time in the click that
// replaces the previous result. The allocator is set up as the program sets it up. A benchmark: it never fails
// on a figure.
//
//   bench_searchtree [--records N] [--rounds R] [--dir DIR]
#include "BenchDisks.h"
#include "PlayBackPage/RecordTree.h"
#include "PlayBackPage/SearchBarWidget.h"

#include <tolvaro/CheckBox.h>
#include <tolvaro/LeftRightLayout.h>
#include <tolvaro/RangeDateTimeEdit.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <unistd.h>
#include <vector>

#if __has_include("Startup.h")
#include "Startup.h"
#define BENCH_HAS_STARTUP 1
#endif

namespace {

constexpr int kChannels = 16;

// Notes when the Search button is enabled again: the panel's first step on the thread's result.
class ResultArrival : public QObject
{
public:
    QElapsedTimer clock;
    bool arrived = false;
    qint64 at = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled() &&
            !arrived) {
            arrived = true;
            at = clock.nsecsElapsed();
        }
        return false;
    }
};

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Bytes in use on the heap, blocks mapped on their own included.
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

double flatReferenceMs(int rows, const QDateTime& first)
{
    QTreeView view;
    view.resize(270, 600);
    view.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    auto* model = new QStandardItemModel(&view);
    QList<QStandardItem*> items;
    items.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        const QDateTime start = first.addSecs(qint64(i / kChannels) * 60);
        items << new QStandardItem(start.toString("yyyy-MM-dd  HH:mm:ss") + '~' +
                                   start.addSecs(59).toString("yyyy-MM-dd  HH:mm:ss"));
    }
    model->invisibleRootItem()->appendRows(items);
    view.setModel(model);
    view.repaint();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef BENCH_HAS_STARTUP
    keepLargeBlocksInTheHeap();
#endif
    QApplication app(argc, argv);
    int records = 100000;
    int rounds = 1;
    QString dirPath;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--records")
            records = args[i + 1].toInt();
        else if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--dir")
            dirPath = args[i + 1];
    }
    QTemporaryDir temporary;
    if (dirPath.isEmpty())
        dirPath = temporary.path();
    const QDateTime first(QDate(2024, 3, 5), QTime(0, 0, 0));
    const QString image = dirPath + "/big.img";
    const QString table = dirPath + "/volumes.txt";
    if (!benchsupport::writeManyRecordsDisk(image, records, first, kChannels)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(image));
        return 1;
    }
    QFile tableFile(table);
    if (!tableFile.open(QIODevice::WriteOnly) ||
        tableFile.write(("letter B " + image + "\n").toLocal8Bit()) < 0)
        return 1;
    tableFile.close();
    qputenv("KORVANE_VOLUMES", table.toLocal8Bit());

    SearchBarWidget panel;
    panel.setFixedWidth(270);
    panel.resize(270, 720);
    panel.show();
    auto* button = panel.findChild<QToolButton*>("btnSearchRecord");
    auto* range = panel.findChild<zemui::RangeDateTimeEdit*>("searchRangeDateTimeEdit");
    auto* select = panel.findChild<zemui::LeftRightLayout*>("selectLayout");
    if (!button || !range || !select || select->widgets().isEmpty())
        return 1;
    qobject_cast<zemui::CheckBox*>(select->widgets().first())->setChecked(true);
    const qint64 days = qint64(records / kChannels) * 60 / 86400 + 1;
    range->setDateTimeRange(first, first.addDays(days));

    ResultArrival arrival;
    button->installEventFilter(&arrival);
    bool finished = false;
    QObject::connect(&panel, &SearchBarWidget::signalSearchFilesFinished, [&] { finished = true; });
    QElapsedTimer total;
    total.start();
    arrival.clock.start();
    button->click();
    while (!finished && total.elapsed() < 600000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (arrival.arrived && !button->isEnabled())
            break;
    }
    if (!finished || !arrival.arrived) {
        std::fprintf(stderr, "the search did not finish\n");
        return 1;
    }
    panel.repaint();
    const double treeMs = (arrival.clock.nsecsElapsed() - arrival.at) / 1e6;
    const double searchMs = arrival.at / 1e6;
    std::printf("records %d, search thread %.0f ms\n", records, searchMs);
    std::printf("tree shown %.1f ms after the result (wanted: at most 300 ms)\n", treeMs);
    auto* box = panel.findChild<QLineEdit*>("locationViewWidget");
    const auto typeAndWait = [&] {
        if (!box)
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QApplication::sendEvent(box, &release);
        QElapsedTimer typed;
        typed.start();
        while (typed.elapsed() < 1500) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
    };
    if (rounds > 1)
        typeAndWait();
    std::printf("round 1: resident %.0f MB, heap in use %.0f MB\n", residentMb(), heapInUseMb());
    std::fflush(stdout);
    for (int round = 2; round <= rounds; ++round) {
        finished = false;
        const double cpu0 = threadCpuMs();
        button->click();
        const double clickMs = threadCpuMs() - cpu0;
        total.restart();
        while (!finished && total.elapsed() < 600000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!finished) {
            std::fprintf(stderr, "the search did not finish\n");
            return 1;
        }
        panel.repaint();
        typeAndWait();
        // What a worker frees meanwhile settles.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1000) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        std::printf("round %d: resident %.0f MB, heap in use %.0f MB; GUI thread CPU in the click %.1f ms\n", round,
                    residentMb(), heapInUseMb(), clickMs);
        std::fflush(stdout);
    }
    // After the rounds: the reference's own memory stays out of their figures.
    const double referenceMs = flatReferenceMs(records, first);
    std::printf("reference: flat view of the same rows %.1f ms\n", referenceMs);
    std::printf("ratio tree / reference %.2f\n", referenceMs > 0 ? treeMs / referenceMs : 0.0);
    return 0;
}
