// The playback window: grid, assignment of tasks to panes, playing from the record tree, enlarge,
// full screen, titles and the release of everything.
#include "Common/LoadingWidget.h"
#include "PageFixture.h"
#include "PlayBackPage/SearchRecords.h"
#include "Playback/SynPlaybackInteraction.h"
#include "PlaybackWindow/PlayWndBottom.h"
#include "Screens.h"
#include "Settings.h"
#include "ThreadCpuTime.h"
#include "Watchdog.h"
#include "lunder/LunderControl.h"
#include "lunder/VideoSurface.h"

#include "TimeSlider/ChartSeries.h"
#include "TimeSlider/MultiChartView.h"
#include "TimeSlider/MultiTimeSlider.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <new>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>

using namespace pagefixture;
using tolvaro::TestSeam;

namespace {
// Local time conversions of the C library made on the calling thread (Qt's local QDateTime makes
// them too): the library's own, counted on the way.
thread_local long t_zoneConversions = 0;
// C++ allocations made on the calling thread (a record file and its texts are made with new).
thread_local long t_newCalls = 0;
} // namespace

void* operator new(std::size_t bytes)
{
    ++t_newCalls;
    if (void* p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t bytes)
{
    return operator new(bytes);
}

// The library's nothrow forms go through the same pair of malloc and free.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    ++t_newCalls;
    return std::malloc(bytes ? bytes : 1);
}

void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept
{
    return operator new(bytes, tag);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

extern "C" std::time_t mktime(std::tm* fields)
{
    static const auto next = reinterpret_cast<std::time_t (*)(std::tm*)>(dlsym(RTLD_NEXT, "mktime"));
    ++t_zoneConversions;
    return next(fields);
}

extern "C" std::tm* localtime_r(const std::time_t* time, std::tm* fields)
{
    static const auto next =
        reinterpret_cast<std::tm* (*)(const std::time_t*, std::tm*)>(dlsym(RTLD_NEXT, "localtime_r"));
    ++t_zoneConversions;
    return next(time, fields);
}

class PlayWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void splitSlots_data();
    void splitSlots();
    void assignFromPane_data();
    void assignFromPane();
    void taskCopiesAreFreed();
    void holeInFileListHasNoBar();
    void dayOfRecordingsOpensCheaply();
    void captions_data();
    void captions();
    void brushTable_data();
    void brushTable();
    void reassignReplacesThePane();
    void playFromTree_data();
    void playFromTree();
    void doubleClickBeforeSelectionStartsAtPaneZero();
    void panesOpenBehindTheBusyDialog();
    void onlyVideoSurfacesAreNative();
    void gridSwitchPlacesEachSurfaceOnce();
    void toolBarRepaintsWithTheVideoUnderIt();
    void nothingPlaysWithoutSearchPanel();
    void enlargeAndRestore();
    void escapeAndFullScreen();
    void titleToggle();
    void releaseAllEmptiesEverything();
    void screens();
    void playFourChannelsThenSixteen();
    void destructorReleasesPanes();
    void panesDoNotWaitForTheDecodeThreads_data();
    void panesDoNotWaitForTheDecodeThreads();
    void windowDoesNotWaitForTheGroupOrAClipWrite_data();
    void windowDoesNotWaitForTheGroupOrAClipWrite();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Page> m_page;
};

void PlayWindowTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString image = m_dir.filePath("disk.img");
    QVERIFY(writeDisk(image));
    QVERIFY(useVolumes(m_dir, image));
}

void PlayWindowTest::init()
{
    TestSeam::reset();
    m_page = std::make_unique<Page>();
}

void PlayWindowTest::cleanup()
{
    m_page.reset();
}

void PlayWindowTest::splitSlots_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("side");
    QTest::newRow("one") << "oneScreenSplit" << 1;
    QTest::newRow("four") << "fourScreenSplit" << 2;
    QTest::newRow("nine") << "nineScreenSplit" << 3;
    QTest::newRow("sixteen") << "sixteenScreenSplit" << 4;
}

// Panes 0 .. side² - 1 are shown, row-major; the rest are hidden and out of the grid.
void PlayWindowTest::splitSlots()
{
    QFETCH(QString, slot);
    QFETCH(int, side);
    PlaybackWindow* window = m_page->window();
    window->sixteenScreenSplit();
    window->onSingleWindowDoubleClick(2); // enlarged: a split slot ends it
    QVERIFY(window->isEnabled());
    QVERIFY(QMetaObject::invokeMethod(window, slot.toLatin1().constData()));
    QVERIFY(!window->isEnlarged());
    auto* grid = qobject_cast<QGridLayout*>(window->layout());
    QVERIFY(grid);
    QCOMPARE(grid->count(), side * side);
    for (int i = 0; i < 16; ++i) {
        SinglePlaybackWindow* pane = window->panes().at(i);
        QCOMPARE(!pane->isHidden(), i < side * side);
        const int at = grid->indexOf(pane);
        QCOMPARE(at >= 0, i < side * side);
        if (at >= 0) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(at, &row, &column, &rows, &columns);
            QCOMPARE(row, i / side);
            QCOMPARE(column, i % side);
        }
    }
}

void PlayWindowTest::assignFromPane_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("tasks");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("panes");
    QTest::newRow("two from 14") << 14 << 2 << 0 << QList<int>{14, 15};
    QTest::newRow("three from 14") << 14 << 3 << -1 << QList<int>{14, 15};
    QTest::newRow("from -1") << -1 << 2 << -1 << QList<int>{};
    QTest::newRow("from 16") << 16 << 1 << -1 << QList<int>{};
}

// Tasks that find no pane are freed at once (the sanitizer build reports a leak otherwise).
void PlayWindowTest::assignFromPane()
{
    QFETCH(int, first);
    QFETCH(int, tasks);
    QFETCH(int, result);
    QFETCH(QList<int>, panes);
    PlaybackSession* session = m_page->session();
    QVector<SearchCondition*> list;
    for (int k = 0; k < tasks; ++k)
        list << task(k, false, "DVR Video", 2);
    QCOMPARE(session->assignChannels(list, first), result);
    QCOMPARE(session->m_interactions.keys(), panes);
    QCOMPARE(session->m_windowFiles.keys(), panes);
    QCOMPARE(session->m_windowItems.size(), panes.size());
    for (int k = 0; k < panes.size(); ++k) {
        ZEM_KVN::CPlayBackInteraction* interaction = session->m_interactions.value(panes[k]);
        QCOMPARE(interaction->GetChannel().m_number, k);
        QVERIFY(interaction->HasSearchCondition());
        QCOMPARE(session->m_windowItems.value(uint(panes[k])).size(), 2);
        QCOMPARE(session->firstRecordTime(panes[k]), time_t(secs(10, 0, 0)));
    }
}

// Each copy of a task and of its files has one owner: the pane's task while the pane holds it,
// nobody for a task past pane 15, which is freed at once.
void PlayWindowTest::taskCopiesAreFreed()
{
    PlaybackSession* session = m_page->session();
    const auto cycle = [&] {
        QVector<SearchCondition*> tasks{task(0, false, "A", 400)};
        for (int k = 0; k < 100; ++k)
            tasks << task(k, false, "B", 20);
        const int result = session->assignChannels(tasks, 15);
        // Reassigning the pane frees the task it held.
        session->assignChannels({task(1, false, "C", 400)}, 15);
        session->releaseAll();
        // The playback objects and their tasks go on the session's reaper.
        return result == -1 && session->waitForReaper(10000);
    };
    QVERIFY(cycle());
    const std::size_t before = heapInUse();
    for (int i = 0; i < 4; ++i)
        QVERIFY(cycle());
    const qint64 growth = qint64(heapInUse()) - qint64(before);
    // Keeping the copies would hold some 3000 records a cycle, several hundred KiB in all.
    QVERIFY2(growth < 64 * 1024, qPrintable(QStringLiteral("heap grew by %1 bytes").arg(growth)));
}

// A null entry in a task's file list gets no time-bar item instead of being read.
void PlayWindowTest::holeInFileListHasNoBar()
{
    SearchCondition* withHole = task(3, false, "A", 2);
    withHole->m_files.insert(withHole->m_files.begin() + 1, nullptr);
    QCOMPARE(m_page->session()->assignChannels({withHole}, 2), 0);
    QCOMPARE(m_page->session()->m_windowItems.value(2).size(), 2);
    QCOMPARE(int(m_page->session()->m_windowFiles.value(2).size()), 3);
    QCOMPARE(m_page->session()->firstRecordTime(2), time_t(secs(10, 0, 0)));
}

// A backup tree of 16 channels with a day of one-minute recordings each, as the search panel holds
// it: what the GUI thread does for every recording of an opening (the window's copies of the play
// tasks, the panes' time-bar items and the bars on the time bar) costs little CPU and no time-zone
// conversion of its own. Copying every record took most of it, tens of milliseconds, and more with
// the decoders' threads in the same heap. The panes keep their recordings after the panel let go
// of them (a new search).
void PlayWindowTest::dayOfRecordingsOpensCheaply()
{
    constexpr int kChannels = 16;
    constexpr int kPerChannel = 1440;
    // This thread's CPU time for the whole opening; the sanitizer's checks cost several times it.
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kBudgetNs = 300 * 1000000LL;
#else
    constexpr qint64 kBudgetNs = 30 * 1000000LL;
#endif
    const qint64 midnight = QDateTime(kDay, QTime(0, 0)).toSecsSinceEpoch();
    const auto results = [&] {
        QVector<SearchCondition*> tasks;
        for (int c = 1; c <= kChannels; ++c) {
            SearchCondition* t = task(c, true, QStringLiteral("B"), 0);
            const std::string folder = "DVR Video_" + std::to_string(c);
            for (int m = 0; m < kPerChannel; ++m) {
                const std::string path = "E:\\Backup\\DVR Video\\" + folder + "\\" + std::to_string(m) +
                                         "_20261218000000_20261218000059.kvr";
                t->m_files.push_back(new ZEM_KVN::CSingleFile(
                    path, "", 100, midnight + m * 60, midnight + m * 60 + 59, m % 2 ? 1 : 2, folder, c));
            }
            tasks << t;
        }
        return tasks;
    };
    PlaybackSession* session = m_page->session();
    qint64 bestNs = std::numeric_limits<qint64>::max();
    long conversions = 0;
    long allocations = 0;
    for (int round = 0; round < 3; ++round) {
        session->releaseAll();
        SearchRecords panel;
        panel.takeResults(results());
        const long before = t_zoneConversions;
        const long newBefore = t_newCalls;
        const qint64 started = testsupport::threadCpuNs();
        QCOMPARE(session->assignChannels(PlaybackWindow::copySearchConditions(panel.shown()), 0), 0);
        m_page->timeBar->setDateRange(kDay, kDay);
        m_page->timeBar->addAllRows(session->m_windowItems);
        bestNs = std::min(bestNs, testsupport::threadCpuNs() - started);
        conversions = t_zoneConversions - before;
        allocations = t_newCalls - newBefore;
    }
    // The panel's next search frees its records; the panes' records stay.
    const std::vector<ZEM_KVN::CSingleFile*> files = session->m_windowFiles.value(15);
    QCOMPARE(int(files.size()), kPerChannel);
    QCOMPARE(files.back()->m_endTime, midnight + kPerChannel * 60 - 1);
    QCOMPARE(files.back()->m_channelName, std::string("DVR Video_16"));

    QCOMPARE(session->firstRecordTime(15), time_t(midnight));
    auto* slider = m_page->slider();
    const auto* series = static_cast<CTimeRectSeries*>(slider->chartView()->seriesAt(15));
    const QHash<int, QVector<TimeRectItem>> bars = series->bars();
    QCOMPARE(bars.value(1).size() + bars.value(2).size(), kPerChannel);
    // The last bar: 23:59:00 to 23:59:59 from the time bar's origin, in the backup tree's blue.
    const qint64 origin = slider->origin().toSecsSinceEpoch();
    QCOMPARE(bars.value(1).last().start.x(), int(midnight + (kPerChannel - 1) * 60 - origin));
    QCOMPARE(bars.value(1).last().end.x(), int(midnight + kPerChannel * 60 - 1 - origin));
    QCOMPARE(bars.value(1).last().brush.color(), QColor(103, 121, 254));
    QCOMPARE(bars.value(2).last().brush.color(), QColor(197, 113, 43));
    // A few for the time bar's range, none for a recording.
    QVERIFY2(conversions < kPerChannel,
             qPrintable(QStringLiteral("%1 time-zone conversions for %2 recordings")
                            .arg(conversions)
                            .arg(kChannels * kPerChannel)));
    // A few for each pane, none for a recording: the panes share the panel's records.
    QVERIFY2(allocations < kPerChannel, qPrintable(QStringLiteral("%1 allocations for %2 recordings")
                                                       .arg(allocations)
                                                       .arg(kChannels * kPerChannel)));
    QVERIFY2(bestNs <= kBudgetNs,
             qPrintable(QStringLiteral("opening %1 recordings took %2 ms of GUI-thread CPU")
                            .arg(kChannels * kPerChannel)
                            .arg(double(bestNs) / 1e6, 0, 'f', 1)));
}

void PlayWindowTest::captions_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QString>("caption");
    QTest::newRow("recorder disk counts from one") << false << "DVR Video_Channel3";
    QTest::newRow("backup tree as stored") << true << "DVR Video_Channel2";
}

void PlayWindowTest::captions()
{
    QFETCH(bool, backup);
    QFETCH(QString, caption);
    PlaybackSession* session = m_page->session();
    QCOMPARE(session->assignChannels({task(2, backup, "DVR Video")}, 4), 0);
    QCOMPARE(m_page->window()->panes().at(4)->channelCaption(), caption);
    QCOMPARE(m_page->window()->panes().at(4)->isBackupMode(), backup);
    QCOMPARE(session->m_interactions.value(4)->IsBackupMode(), backup);
}

void PlayWindowTest::brushTable_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<int>("type");
    QTest::addColumn<QColor>("colour"); // invalid: no brush
    const QColor blue(103, 121, 254), orange(197, 113, 43), green(141, 239, 41);
    for (int t : {0, 6})
        QTest::addRow("disk %d", t) << false << t << blue;
    for (int t : {1, 2, 3, 4, 7, 8, 10, 11, 12, 13})
        QTest::addRow("disk %d", t) << false << t << orange;
    for (int t : {5, 9, 14, 15, 254, 256, -1})
        QTest::addRow("disk %d", t) << false << t << green;
    QTest::newRow("disk 255") << false << 255 << QColor();
    QTest::newRow("backup 0") << true << 0 << QColor();
    for (int t : {1, 8})
        QTest::addRow("backup %d", t) << true << t << blue;
    for (int t : {2, 3, 4, 5})
        QTest::addRow("backup %d", t) << true << t << orange;
    for (int t : {6, 7, 9, 255, -1})
        QTest::addRow("backup %d", t) << true << t << green;
}

void PlayWindowTest::brushTable()
{
    QFETCH(bool, backup);
    QFETCH(int, type);
    QFETCH(QColor, colour);
    CDateTimePair item(QDateTime(kDay, QTime(1, 0)), QDateTime(kDay, QTime(2, 0)));
    PlaybackSession::setRecordTypeBrush(type, &item, backup);
    QCOMPARE(item.data(TimeBarTypeRole).toInt(), type);
    const QVariant brush = item.data(TimeBarBrushRole);
    QCOMPARE(brush.isValid(), colour.isValid());
    if (colour.isValid()) {
        QCOMPARE(brush.value<QBrush>().style(), Qt::SolidPattern);
        QCOMPARE(brush.value<QBrush>().color(), colour);
    }
}

// A pane given a new task drops the old playback object and its files first.
void PlayWindowTest::reassignReplacesThePane()
{
    PlaybackSession* session = m_page->session();
    QCOMPARE(session->assignChannels({task(1, false, "A", 3)}, 6), 0);
    QPointer<ZEM_KVN::CPlayBackInteraction> old = session->m_interactions.value(6);
    QCOMPARE(session->assignChannels({task(2, false, "B", 1)}, 6), 0);
    QVERIFY(session->waitForReaper(10000)); // the old object is deleted on the reaper's thread
    QVERIFY(old.isNull());
    QCOMPARE(session->m_interactions.value(6)->GetChannel().m_number, 2);
    QCOMPARE(session->m_windowItems.value(6).size(), 1);
    QCOMPARE(int(session->m_windowFiles.value(6).size()), 1);
}

void PlayWindowTest::playFromTree_data()
{
    QTest::addColumn<int>("split");    // before
    QTest::addColumn<int>("selected"); // pane selected before
    QTest::addColumn<QString>("row");  // device, channel or file
    QTest::addColumn<QList<int>>("panes");
    QTest::addColumn<int>("splitAfter");
    QTest::addColumn<int>("overflowMs"); // 0: no message

    QTest::newRow("device from pane 13") << 1 << 13 << "device" << QList<int>{13, 14, 15} << 3 << 3000;
    QTest::newRow("file row from pane 5") << 1 << 5 << "file" << QList<int>{5} << 2 << 0;
    QTest::newRow("five tasks keep nine") << 2 << 0 << "device" << QList<int>{0, 1, 2, 3, 4} << 2 << 0;
    QTest::newRow("channel row keeps nine") << 2 << 2 << "channel" << QList<int>{2} << 2 << 0;
    QTest::newRow("one pane grows to four") << 0 << 1 << "channel" << QList<int>{1} << 1 << 0;
}

void PlayWindowTest::playFromTree()
{
    QFETCH(int, split);
    QFETCH(int, selected);
    QFETCH(QString, row);
    QFETCH(QList<int>, panes);
    QFETCH(int, splitAfter);
    QFETCH(int, overflowMs);
    QVERIFY(m_page->search());
    PlaybackWindow* window = m_page->window();
    const char* const splitSlots[] = {"oneScreenSplit", "fourScreenSplit", "nineScreenSplit",
                                      "sixteenScreenSplit"};
    QVERIFY(QMetaObject::invokeMethod(window, splitSlots[split]));
    m_page->session()->selectWindow(selected);
    QSignalSpy updates(window, &PlaybackWindow::signalUpdateControlBar);

    const QModelIndex index = row.startsWith("device") ? m_page->deviceRow()
                              : row == "file"          ? m_page->fileRow(1, 0)
                                                       : m_page->channelRow(3);
    QVERIFY(index.isValid());
    emit m_page->panel->signalItemDoubleClickedMessage(index);

    PlaybackSession* session = m_page->session();
    QCOMPARE(session->m_interactions.keys(), panes);
    QCOMPARE(session->m_selectedWindow, selected);
    QCOMPARE(window->splitMode(), splitAfter);
    for (int pane : panes) {
        QVERIFY(session->m_interactions.value(pane)->HasSearchCondition());
        QVERIFY(m_page->barsOnRow(pane) > 0);
        QVERIFY(!window->panes().at(pane)->isHidden());
    }
    QCOMPARE(m_page->slider()->origin(), QDateTime(kDay, QTime(0, 0)));
    QVERIFY(!updates.isEmpty());
    QCOMPARE(updates.last().at(0).toInt(), selected);
    QVERIFY(window->hasOpenChannels());
    QCOMPARE(TestSeam::count(TestSeam::Kind::TimedWarning), overflowMs ? 1 : 0);
    if (overflowMs) {
        const TestSeam::Record message = TestSeam::records().last();
        QCOMPARE(message.text, QStringLiteral("Some channel not play because not enough window."));
        QCOMPARE(message.durationMs, overflowMs);
        QCOMPARE(message.pictureType, 2);
        QCOMPARE(message.size, QSize(310, 120));
        QCOMPARE(message.icons, window->alertIcons());
    }
}

void PlayWindowTest::doubleClickBeforeSelectionStartsAtPaneZero()
{
    QVERIFY(m_page->search());
    QCOMPARE(m_page->session()->m_selectedWindow, -1);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->channelRow(0));
    QCOMPARE(m_page->session()->m_interactions.keys(), QList<int>{0});
    QCOMPARE(m_page->session()->m_selectedWindow, 0);
    // The channel with two files shows both on its row.
    QCOMPARE(m_page->barsOnRow(0), 2);
}

void PlayWindowTest::nothingPlaysWithoutSearchPanel()
{
    PlaybackControlArea area;
    QSignalSpy updates(area.playbackWindow(), &PlaybackWindow::signalUpdateControlBar);
    area.playbackWindow()->onDoubleClickedPlay(QModelIndex());
    QVERIFY(!area.hasOpenChannels());
    QCOMPARE(area.playbackWindow()->session()->m_selectedWindow, 0);
    QCOMPARE(updates.count(), 1);
}

void PlayWindowTest::enlargeAndRestore()
{
    QVERIFY(m_page->search());
    PlaybackWindow* window = m_page->window();
    window->onSingleWindowDoubleClick(1);
    QVERIFY(window->isEnlarged());
    for (int i = 0; i < 16; ++i)
        QCOMPARE(window->panes().at(i)->isHidden(), i != 1);

    // Tasks that grow the grid show it but keep the enlarged state and the saved split.
    m_page->session()->selectWindow(5);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->fileRow(1, 0));
    QCOMPARE(window->splitMode(), 2);
    QVERIFY(window->isEnlarged());
    for (int i = 0; i < 16; ++i)
        QCOMPARE(window->panes().at(i)->isHidden(), i >= 9);

    window->onSingleWindowDoubleClick(7);
    QVERIFY(!window->isEnlarged());
    QCOMPARE(window->splitMode(), 1);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(window->panes().at(i)->isHidden(), i >= 4);
}

void PlayWindowTest::escapeAndFullScreen()
{
    PlaybackWindow* window = m_page->window();
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    SinglePlaybackWindow* pane = window->panes().at(0);

    // Not full screen: Escape is swallowed and changes nothing.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(window->eventFilter(pane, &escape));
    QVERIFY(!window->isFullScreenOn());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QVERIFY(!window->eventFilter(pane, &other));

    QTest::mouseClick(m_page->bar()->findChild<QToolButton*>("fullScreenBtn"), Qt::LeftButton);
    QVERIFY(window->isFullScreenOn());
    QVERIFY(window->isWindow());
    QCOMPARE(window->windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint),
             Qt::Dialog | Qt::FramelessWindowHint);
    QTRY_VERIFY_WITH_TIMEOUT(window->isFullScreen(), 10000);
    testsupport::saveScreen(window, "playwindow-fullscreen");

    QTest::keyClick(pane, Qt::Key_Escape);
    QVERIFY(!window->isFullScreenOn());
    QVERIFY(!window->isWindow());
    QCOMPARE(window->parentWidget(), m_page->area);
}

void PlayWindowTest::titleToggle()
{
    PlaybackWindow* window = m_page->window();
    auto* button = m_page->bar()->findChild<QToolButton*>("winInfoBtn");
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(window->isTitleHidden());
    for (SinglePlaybackWindow* pane : window->panes())
        QVERIFY(pane->isTitleBarHidden());
    QTest::mouseClick(button, Qt::LeftButton);
    for (SinglePlaybackWindow* pane : window->panes())
        QVERIFY(!pane->isTitleBarHidden());
}

void PlayWindowTest::releaseAllEmptiesEverything()
{
    QVERIFY(m_page->search());
    m_page->session()->selectWindow(3);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->deviceRow());
    QCOMPARE(m_page->session()->m_interactions.size(), 5);
    QVERIFY(m_page->barsOnRow(3) > 0);
    ZEM_KVN::SynPlaybackInteraction* group = m_page->session()->m_pSynPlayback;
    group->SetInteractions(m_page->session()->interactions());
    QVERIFY(group->StartSync());
    QVERIFY(m_page->session()->isSyncRunning());
    QSignalSpy updates(m_page->window(), &PlaybackWindow::signalUpdateControlBar);

    QVERIFY(m_page->area->stopAllPlayback());
    PlaybackSession* session = m_page->session();
    QVERIFY(session->m_interactions.isEmpty());
    QVERIFY(session->m_windowFiles.isEmpty());
    QVERIFY(session->m_windowItems.isEmpty());
    QVERIFY(!session->isSyncRunning());
    QVERIFY(group->GetInteractions().empty());
    QVERIFY(!m_page->window()->isSyncMode());
    QVERIFY(!m_page->area->hasOpenChannels());
    for (int row = 0; row < 16; ++row)
        QCOMPARE(m_page->barsOnRow(row), 0);
    QCOMPARE(session->m_selectedWindow, 3);
    QVERIFY(!updates.isEmpty());
    QCOMPARE(updates.last().at(0).toInt(), 3);
    // The grid stays as it was.
    QCOMPARE(m_page->window()->splitMode(), 2);
}

void PlayWindowTest::screens()
{
    QVERIFY(m_page->search());
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    m_page->session()->selectWindow(0);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->deviceRow());
    // The pictures show the page once the time bar has its bars and centre time and every playing
    // pane its played time (the panes' 300 ms timer), with the posted repaints done.
    const auto updated = [&] {
        QCoreApplication::sendPostedEvents();
        if (!m_page->slider()->chartView()->timeText().startsWith(QLatin1String("2024-03-05 10:0")))
            return false;
        int timed = 0;
        for (QLabel* time : m_page->window()->findChildren<QLabel*>("m_pTimeLabel"))
            timed += time->text().startsWith(QLatin1String("2024-03-05 10:0")) ? 1 : 0;
        for (int pane = 0; pane < 5; ++pane) {
            if (m_page->barsOnRow(pane) == 0)
                return false;
        }
        return timed == 5;
    };
    QTRY_VERIFY_WITH_TIMEOUT(updated(), 20000);
    QCoreApplication::processEvents();
    testsupport::saveScreen(m_page->harness.get(), "playwindow-nine-assigned");
    m_page->window()->onShowHideTitle();
    QCoreApplication::processEvents();
    QVERIFY(updated());
    testsupport::saveScreen(m_page->harness.get(), "playwindow-titles-hidden");
}

namespace {

bool hasOpenStream(ZEM_KVN::CPlayBackInteraction* interaction)
{
    return interaction && interaction->GetPlayer().GetCurrentIndex() != -1;
}

} // namespace

// Four channels dropped on pane 0 play in four panes, with their bars on the time bar and the
// selected pane's time at its centre; then every one of sixteen panes plays.
// Opening waits for every pane's stream: that runs on a thread while the GUI runs the busy dialog's
// loop, and the panes start together. Once the double-click returns, every pane plays.
void PlayWindowTest::panesOpenBehindTheBusyDialog()
{
    QVERIFY(m_page->search());
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    // The busy dialog and its window are made when the page shows, not while panes open (making
    // a window costs round trips to the window system).
    auto* made = m_page->window()->findChild<LoadingWidget*>();
    QVERIFY(made);
    QVERIFY(made->windowHandle() && made->windowHandle()->handle());
    struct BusyCount : QObject
    {
        int shown = 0;
        QObject* dialog = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<LoadingWidget*>(watched)) {
                ++shown;
                dialog = watched;
            }
            return false;
        }
    } busy;
    qApp->installEventFilter(&busy);
    m_page->session()->selectWindow(0);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->deviceRow());
    qApp->removeEventFilter(&busy);
    QCOMPARE(busy.shown, 1);
    QCOMPARE(busy.dialog, made);
    QVERIFY(!made->isVisible());
    PlaybackSession* session = m_page->session();
    QCOMPARE(session->m_interactions.size(), 5);
    for (auto* object : session->m_interactions)
        QVERIFY(hasOpenStream(object));
    QCOMPARE(TestSeam::count(TestSeam::Kind::Notice), 0);
    for (int pane = 0; pane < 5; ++pane)
        QTRY_VERIFY_WITH_TIMEOUT(m_page->window()->panes().at(pane)->videoSurface()->framesPainted() > 0, 20000);
    for (int pane = 0; pane < 5; ++pane) {
        const QLabel* time = m_page->window()->panes().at(pane)->findChild<QLabel*>("m_pTimeLabel");
        QTRY_VERIFY_WITH_TIMEOUT(!time->text().startsWith(QLatin1String("0000")), 20000);
    }
    testsupport::saveScreen(m_page->harness.get(), "playwindow-opened-together");
}

// A native window costs the window system round trips at every move, resize and show: the video
// surfaces need one each for their handle, but their panes and the widgets around them must stay
// without one, or opening sixteen panes stalls the GUI while hundreds of windows are moved. The
// surfaces still follow their panes through every change of the grid.
void PlayWindowTest::onlyVideoSurfacesAreNative()
{
    QVERIFY(m_page->search());
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    PlaybackWindow* window = m_page->window();
    m_page->session()->selectWindow(0);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->deviceRow());
    QCOMPARE(m_page->session()->m_interactions.size(), 5);

    auto check = [&](const char* step) {
        QCoreApplication::processEvents();
        QStringList native;
        for (QWidget* widget : m_page->harness->findChildren<QWidget*>()) {
            if (widget->internalWinId() && !widget->isWindow() && !qobject_cast<lunder::VideoSurface*>(widget))
                native << QString::fromLatin1(widget->metaObject()->className()) + ' ' + widget->objectName();
        }
        QVERIFY2(native.isEmpty(), qPrintable(QString::fromLatin1(step) + ": " + native.join(", ")));
        for (SinglePlaybackWindow* pane : window->panes()) {
            lunder::VideoSurface* surface = pane->videoSurface();
            QCOMPARE(surface->videoHandle(), HWND(surface->winId()));
            if (!pane->isVisible())
                continue;
            QVERIFY(surface->windowHandle());
            const QRect placed(surface->mapTo(surface->nativeParentWidget(), QPoint()), surface->size());
            QVERIFY2(surface->windowHandle()->geometry() == placed, step);
        }
    };
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"opened", [] {}},
        {"sixteen", [&] { window->sixteenScreenSplit(); }},
        {"enlarged", [&] { window->onSingleWindowDoubleClick(6); }},
        {"restored", [&] { window->onSingleWindowDoubleClick(6); }},
        {"nine", [&] { window->nineScreenSplit(); }},
    };
    for (const auto& step : steps) {
        step.second();
        check(step.first);
        if (QTest::currentTestFailed())
            return;
    }
    testsupport::saveScreen(m_page->harness.get(), "playwindow-nine-after-sixteen");
}

// Each move of a video surface's own window waits for the window system: going from one pane to
// sixteen moves each surface's window once (the pane shown before to its cell, the others from
// where they were made), not once for every pane shown after it.
void PlayWindowTest::gridSwitchPlacesEachSurfaceOnce()
{
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    PlaybackWindow* window = m_page->window();
    window->oneScreenSplit();
    QCoreApplication::processEvents();
    QVector<int> changes(window->panes().size());
    for (int i = 0; i < window->panes().size(); ++i) {
        QWindow* native = window->panes().at(i)->videoSurface()->windowHandle();
        QVERIFY(native);
        int* count = &changes[i];
        const auto note = [count] { ++*count; };
        connect(native, &QWindow::xChanged, this, note);
        connect(native, &QWindow::yChanged, this, note);
        connect(native, &QWindow::widthChanged, this, note);
        connect(native, &QWindow::heightChanged, this, note);
    }
    window->sixteenScreenSplit();
    QCoreApplication::processEvents();
    for (int i = 0; i < changes.size(); ++i) {
        lunder::VideoSurface* surface = window->panes().at(i)->videoSurface();
        QVERIFY2(changes[i] <= 4, qPrintable(QStringLiteral("pane %1: %2 changes").arg(i).arg(changes[i])));
        const QRect placed(surface->mapTo(surface->nativeParentWidget(), QPoint()), surface->size());
        QCOMPARE(surface->windowHandle()->geometry(), placed);
    }
}

// What the window system shows over a pane's video is what is painted into the surface's own
// window, picture by picture: the tool bar shown over the video's bottom edge on hover must be
// painted again with each picture (a bar left out of the surface's repaint shows as a black strip).
void PlayWindowTest::toolBarRepaintsWithTheVideoUnderIt()
{
    QVERIFY(m_page->search());
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    m_page->session()->selectWindow(0);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->deviceRow());
    SinglePlaybackWindow* pane = m_page->window()->panes().at(0);
    lunder::VideoSurface* surface = pane->videoSurface();
    QTRY_VERIFY_WITH_TIMEOUT(surface->framesPainted() > 0, 20000);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(pane, &enter);
    QWidget* bar = pane->bottomBar();
    QVERIFY(bar->isVisible());
    QVERIFY(surface->geometry().intersects(bar->geometry()));
    struct PaintCount : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } count;
    QCoreApplication::processEvents();
    bar->installEventFilter(&count);
    const quint64 painted = surface->framesPainted();
    QTRY_VERIFY_WITH_TIMEOUT(surface->framesPainted() >= painted + 5, 20000);
    bar->removeEventFilter(&count);
    QVERIFY2(count.paints >= 3, qPrintable(QStringLiteral("%1 paints of the bar").arg(count.paints)));
    testsupport::saveScreen(m_page->harness.get(), "playwindow-toolbar-over-video");
}

void PlayWindowTest::playFourChannelsThenSixteen()
{
    QVERIFY(m_page->search());
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    PlaybackWindow* window = m_page->window();
    PlaybackSession* session = m_page->session();
    auto dropChannels = [&](int pane, int count) {
        m_page->view()->clearSelection();
        for (int k = 0; k < count; ++k)
            m_page->view()->selectionModel()->select(m_page->channelRow(k), QItemSelectionModel::Select);
        window->onAcceptDrop(pane);
    };
    dropChannels(0, 4);
    QCOMPARE(session->m_interactions.keys(), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(window->splitMode(), 1);
    for (int pane = 0; pane < 4; ++pane) {
        QTRY_VERIFY_WITH_TIMEOUT(hasOpenStream(session->m_interactions.value(pane)), 20000);
        QVERIFY(m_page->barsOnRow(pane) > 0);
    }
    QCOMPARE(m_page->barsOnRow(4), 0);
    // The selected pane's played time reaches the time bar.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_page->slider()->chartView()->timeText().startsWith(QLatin1String("2024-03-05 10:0")), 20000);
    QTest::qWait(1500);
    testsupport::saveScreen(m_page->harness.get(), "kvpage-four-playing");

    window->sixteenScreenSplit();
    dropChannels(4, 5);
    dropChannels(9, 5);
    dropChannels(14, 2);
    QCOMPARE(session->m_interactions.size(), 16);
    for (int pane = 0; pane < 16; ++pane)
        QTRY_VERIFY_WITH_TIMEOUT(hasOpenStream(session->m_interactions.value(pane)), 30000);
    QCOMPARE(TestSeam::count(TestSeam::Kind::TimedWarning), 0);
    QTest::qWait(1500);
    testsupport::saveScreen(m_page->harness.get(), "kvpage-sixteen-playing");
}

// A window destroyed with playing panes stops and deletes their playback objects with it.
void PlayWindowTest::destructorReleasesPanes()
{
    QVERIFY(m_page->search());
    auto area = std::make_unique<PlaybackControlArea>();
    area->setSearchBar(m_page->panel);
    area->playbackWindow()->session()->selectWindow(0);
    area->onDoubleClickedPlay(m_page->deviceRow());
    PlaybackSession* session = area->playbackWindow()->session();
    QCOMPARE(session->m_interactions.size(), 5);
    QList<QPointer<ZEM_KVN::CPlayBackInteraction>> objects;
    for (ZEM_KVN::CPlayBackInteraction* interaction : session->m_interactions)
        objects << interaction;
    QTRY_VERIFY_WITH_TIMEOUT(hasOpenStream(objects.first()), 20000);
    area.reset();
    for (const auto& object : objects)
        QVERIFY(object.isNull());
}

void PlayWindowTest::panesDoNotWaitForTheDecodeThreads_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("time display") << "time";
    QTest::newRow("paint") << "paint";
    QTest::newRow("draw callback") << "draw";
    QTest::newRow("stop") << "stop";
    QTest::newRow("close pane") << "close";
    QTest::newRow("close all") << "closeAll";
}

// What the GUI thread does with playing panes returns while every decode thread holds its port's
// mutex, as threads preempted in their work on a loaded machine do: no lock a decoder holds, no
// join of a thread that waits for one. Stops and closes finish on their own thread once the
// decoders go on. An action that waits returns only when the watchdog lets go of the locks.
void PlayWindowTest::panesDoNotWaitForTheDecodeThreads()
{
    QFETCH(QString, action);
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    QVERIFY(m_page->search());
    PlaybackSession* session = m_page->session();
    session->selectWindow(0);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->deviceRow());
    QCOMPARE(session->m_interactions.size(), 5);
    SinglePlaybackWindow* pane = m_page->window()->panes().at(0);
    ZEM_KVN::CPlayBackInteraction* object = session->m_interactions.value(0);
    QTRY_VERIFY_WITH_TIMEOUT(object->GetPlayer().GetCurrentTime() >= 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(pane->videoSurface()->framesPainted() > 0, 20000);

    lunder::holdDecodeLocks(true);
    auto release = qScopeGuard([] { lunder::holdDecodeLocks(false); });
    QTRY_VERIFY_WITH_TIMEOUT(
        lunder::decodeLocksHeld() > 0 && lunder::decodeLocksHeld() == lunder::openPortCount(), 20000);
    const int held = lunder::decodeLocksHeld();
    testsupport::LetGoAfter watchdog(2000, [] { lunder::holdDecodeLocks(false); });
    if (action == QLatin1String("time")) {
        QVERIFY(QMetaObject::invokeMethod(pane, "onUpdateOSDTime"));
    } else if (action == QLatin1String("paint")) {
        pane->repaint();
    } else if (action == QLatin1String("draw")) {
        object->GetPlayer().SetDrawCallback(&SinglePlaybackWindow::drawCallback, nullptr);
        object->GetPlayer().SetDrawCallback(&SinglePlaybackWindow::drawCallback, pane);
    } else if (action == QLatin1String("stop")) {
        QVERIFY(QMetaObject::invokeMethod(pane, "onStop"));
    } else if (action == QLatin1String("close")) {
        auto* close = pane->findChild<QPushButton*>(QStringLiteral("PlayFrame_CloseBtn"));
        QVERIFY(close);
        close->click();
    } else {
        auto* closeAll = m_page->bar()->findChild<QToolButton*>(QStringLiteral("closeAllBtn"));
        QVERIFY(closeAll && closeAll->isEnabled());
        closeAll->click();
    }
    const bool stillHeld = lunder::decodeLocksHeld() == held;
    const bool heldThroughout = !watchdog.returned() && stillHeld;
    lunder::holdDecodeLocks(false);
    QVERIFY2(heldThroughout, qPrintable(QStringLiteral("\"%1\" waited for a decode thread (released by the "
                                                       "watchdog after 2 s)")
                                            .arg(QString::fromLatin1(QTest::currentDataTag()))));

    // What was asked for is done once the decoders go on.
    if (action == QLatin1String("stop") || action == QLatin1String("closeAll")) {
        QVERIFY(!object->IsPlaying());
        QVERIFY(session->waitForReaper(20000));
        QCOMPARE(object->GetPlayer().GetCurrentIndex(), -1);
        QVERIFY(pane->videoSurface()->currentFrame().isNull());
    } else if (action == QLatin1String("close")) {
        QVERIFY(!session->m_interactions.contains(0));
        QVERIFY(session->waitForReaper(20000));
        QCOMPARE(lunder::openPortCount(), 4);
        QVERIFY(pane->videoSurface()->currentFrame().isNull());
    } else {
        QVERIFY(hasOpenStream(object));
    }
}

void PlayWindowTest::windowDoesNotWaitForTheGroupOrAClipWrite_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("unsync button") << "unsync";
    QTest::newRow("release all") << "release";
    QTest::newRow("pane poll while recording") << "poll";
    QTest::newRow("record button stops the clip") << "record";
}

// Leaving synchronous mode and releasing the panes return while the group's thread is held in its
// step; a recording pane's poll and its record button return while the decode thread writes a pack
// of the clip (to a slow disk, held under the port's lock). Neither joins nor takes a lock that
// thread holds. An action that waits returns only when the watchdog lets the thread go on.
void PlayWindowTest::windowDoesNotWaitForTheGroupOrAClipWrite()
{
    QFETCH(QString, action);
    const bool clip = action == QLatin1String("poll") || action == QLatin1String("record");
    QTemporaryDir clips;
    QVERIFY(clips.isValid());
    {
        auto* folder = new CSettings;
        folder->SetKey(CSettingsManager::KeyName(CSettingsManager::ClipSavePath));
        folder->SetValue(clips.path() + QLatin1Char('/'));
        CSettingsManager::instance()->SetItems({folder});
    }
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    QVERIFY(m_page->search());
    PlaybackSession* session = m_page->session();
    PlaybackWindow* window = m_page->window();
    session->selectWindow(0);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->deviceRow());
    QCOMPARE(session->m_interactions.size(), 5);
    SinglePlaybackWindow* pane = window->panes().at(0);
    ZEM_KVN::CPlayBackInteraction* object = session->m_interactions.value(0);
    QTRY_VERIFY_WITH_TIMEOUT(object->GetPlayer().GetCurrentTime() >= 0, 20000);

    // Shared with the hook: a thread may still run a copy of it after this function has returned.
    struct Hold
    {
        std::atomic<bool> hold{false};
        std::atomic<bool> held{false};
    };
    const auto state = std::make_shared<Hold>();
    std::atomic<bool>& hold = state->hold;
    std::atomic<bool>& held = state->held;
    const auto holdHere = [state] {
        if (!state->hold)
            return;
        state->held = true;
        while (state->hold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state->held = false;
    };
    auto unhook = qScopeGuard([&] {
        hold = false;
        ZEM_KVN::SynPlaybackInteraction::setStepHook(nullptr);
        CPlayPort::setClipWriteHook(nullptr);
    });
    auto* record = pane->findChild<QToolButton*>(QStringLiteral("PlayBottom_RecordBtn"));
    if (!record)
        record = pane->bottomBar()->extendWindow()->findChild<QToolButton*>(
            QStringLiteral("PlayBottom_RecordBtn"));
    QVERIFY(record);
    auto* unsync = m_page->bar()->findChild<QToolButton*>(QStringLiteral("btnUnSync"));
    QVERIFY(unsync);
    if (clip) {
        QTRY_VERIFY_WITH_TIMEOUT(record->isEnabled(), 20000);
        record->click();
        QVERIFY(object->GetPlayer().IsRecording());
        CPlayPort::setClipWriteHook(holdHere);
    } else {
        auto* sync = m_page->bar()->findChild<QToolButton*>(QStringLiteral("btnSync"));
        QVERIFY(sync);
        QTRY_VERIFY_WITH_TIMEOUT(sync->isEnabled(), 20000);
        sync->click(); // the panes restart together behind the busy dialog
        QVERIFY(window->isSyncMode() && session->isSyncRunning());
        QTRY_VERIFY_WITH_TIMEOUT(unsync->isEnabled(), 20000);
        ZEM_KVN::SynPlaybackInteraction::setStepHook(holdHere);
    }
    hold = true;
    QTRY_VERIFY_WITH_TIMEOUT(held, 20000);

    testsupport::LetGoAfter watchdog(2000, [&] { hold = false; });
    if (action == QLatin1String("unsync"))
        unsync->click();
    else if (action == QLatin1String("release"))
        QVERIFY(m_page->area->stopAllPlayback());
    else if (action == QLatin1String("poll"))
        QVERIFY(QMetaObject::invokeMethod(pane, "onUpdateOSDTime"));
    else
        record->click();
    const bool stillHeld = held;
    const bool heldThroughout = !watchdog.returned() && stillHeld;
    hold = false;
    QVERIFY2(
        heldThroughout,
        qPrintable(QStringLiteral("\"%1\" waited for the %2 (released by the watchdog after 2 s)")
                       .arg(QString::fromLatin1(QTest::currentDataTag()),
                            clip ? QStringLiteral("pack being written") : QStringLiteral("group's thread"))));

    if (action == QLatin1String("unsync")) {
        QVERIFY(!window->isSyncMode() && !session->isSyncRunning());
    } else if (action == QLatin1String("release")) {
        QVERIFY(session->m_interactions.isEmpty() && !session->isSyncRunning());
        QVERIFY(session->waitForReaper(20000));
    } else if (action == QLatin1String("poll")) {
        // The clip still runs: no "recording stopped" for a write that only takes long.
        QVERIFY(object->GetPlayer().IsRecording());
        QCOMPARE(record->toolTip(), QStringLiteral("Stop Recording"));
    } else {
        QVERIFY(!object->GetPlayer().IsRecording());
        QCOMPARE(record->toolTip(), QStringLiteral("Start Recording"));
        const QString path = QString::fromLocal8Bit(object->GetPlayer().GetPort().GetLastClipPath().c_str());
        QVERIFY2(path.startsWith(clips.path()), qPrintable(path));
        // The pack in hand when the stop came goes in; the decode thread closes the package.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 40, 20000);
    }
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program's look, loaded as the program loads it, so that the pictures show what a user sees.
    PageHarness::useProgramLook(argc, argv);
    PlayWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_playwindow.moc"
