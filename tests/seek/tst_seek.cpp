// Seeking from the time bar (the panes restart at the time on the seek thread behind the busy
// dialog) and the question a search asks while panes hold play tasks.
#include "Common/LoadingWidget.h"
#include "Common/TipDialog.h"
#include "PageFixture.h"
#include "PlaybackFixture.h"
#include "PlaybackWindow/FindPosThread.h"
#include "Screens.h"
#include "Settings.h"
#include "Skin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <QtTest>

using namespace pagefixture;
using tolvaro::TestSeam;

namespace {

constexpr int kWaitMs = 20000;

bool hasStream(ZEM_KVN::CPlayBackInteraction* object)
{
    return object && object->GetPlayer().GetCurrentIndex() != -1;
}

// Counts the dialogs of type T shown and, while one is up, runs a probe on it.
template<typename T> class ShowWatch : public QObject
{
public:
    explicit ShowWatch(std::function<void(QWidget*)> probe = {})
        : m_probe(std::move(probe))
    {
        qApp->installEventFilter(this);
    }
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && dynamic_cast<T*>(watched)) {
            ++shown;
            if (m_probe)
                m_probe(static_cast<QWidget*>(watched));
        }
        return false;
    }

private:
    std::function<void(QWidget*)> m_probe;
};

using BusyWatch = ShowWatch<LoadingWidget>;

} // namespace

class SeekTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothingToSeek_data();
    void nothingToSeek();
    void clickRestartsThePaneAndFeedComesBack();
    void syncSeekRestartsEveryPaneAndPlays();
    void seekShowsTheRequestedSecondFirst_data();
    void seekShowsTheRequestedSecondFirst();
    void syncButtonRestartsEveryPaneBehindTheBusyDialog();
    void syncGroupWithoutStreamLeavesTheTimeBar();
    void timeAfterLastRecordFailsOnlyThatPane();
    void runningClipIsEndedShownAndRestarted_data();
    void runningClipIsEndedShownAndRestarted();
    void threadKeepsTheHandlesTakenOnTheGuiThread();
    void searchAsksToStopPlayback_data();
    void searchAsksToStopPlayback();

private:
    // Plays the five channels of the device row from pane 0 and waits until the first `count` show a picture.
    void playDevice(int count);
    ZEM_KVN::CPlayBackInteraction* object(int pane) const
    {
        return m_page->session()->m_interactions.value(pane);
    }
    qint64 shownTime(int pane) const { return object(pane)->GetPlayer().GetCurrentTime(); }
    // The first time each of the panes shows from now on (-1: none came).
    QVector<qint64> firstShown(int panes) const;

    QTemporaryDir m_dir;
    std::unique_ptr<Page> m_page;
};

void SeekTest::initTestCase()
{
    QVERIFY(testsupport::applySkin());
    QVERIFY(m_dir.isValid());
    const QString image = m_dir.filePath("disk.img");
    // A key frame every 2 s (at the even seconds): an odd second is reached only by decoding up to it.
    QVERIFY(writeDisk(image, 20));
    QVERIFY(QDir(m_dir.path()).mkpath("E"));
    QFile table(m_dir.filePath("volumes.txt"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write(
        QStringLiteral("letter M %1\nletter E %2 free=100G\n").arg(image, m_dir.filePath("E")).toLocal8Bit());
    table.close();
    qputenv("KORVANE_VOLUMES", QFile::encodeName(table.fileName()));
}

void SeekTest::init()
{
    TestSeam::reset();
    pbtest::useSettings({{CSettingsManager::ClipPackageSize, "0"},
                         {CSettingsManager::ClipSavePath, "E:\\clips\\"},
                         {CSettingsManager::CaptureSavePath, "E:\\shots\\"},
                         {CSettingsManager::DownloadSavePath, "E:\\down"}});
    m_page = std::make_unique<Page>();
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    QVERIFY(m_page->search());
}

void SeekTest::cleanup()
{
    m_page.reset();
}

void SeekTest::playDevice(int count)
{
    m_page->session()->selectWindow(0);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->deviceRow());
    for (int pane = 0; pane < count; ++pane)
        QTRY_VERIFY_WITH_TIMEOUT(shownTime(pane) >= 0, kWaitMs);
}

QVector<qint64> SeekTest::firstShown(int panes) const
{
    QVector<qint64> first(panes, -1);
    QElapsedTimer clock;
    clock.start();
    // Sampled far more often than a frame lasts; the key frame before the target would be on
    // screen for a whole second.
    while (first.contains(-1) && clock.elapsed() < kWaitMs) {
        for (int pane = 0; pane < panes; ++pane) {
            if (first[pane] == -1)
                first[pane] = shownTime(pane);
        }
        QThread::msleep(2);
    }
    return first;
}

// Nothing to restart: no busy dialog, no change to what plays.
void SeekTest::nothingToSeek_data()
{
    QTest::addColumn<bool>("drag");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selected");
    QTest::newRow("click on a row without a task") << false << 7 << 0;
    QTest::newRow("drag without a selected pane") << true << 0 << -1;
    QTest::newRow("drag with a selected pane without a task") << true << 0 << 9;
}

void SeekTest::nothingToSeek()
{
    QFETCH(bool, drag);
    QFETCH(int, row);
    QFETCH(int, selected);
    playDevice(1);
    m_page->session()->m_selectedWindow = selected;
    const qint64 before = shownTime(0);
    BusyWatch busy;
    if (drag)
        emit m_page->timeBar->signalDrag(time_t(secs(10, 0, 20)));
    else
        emit m_page->timeBar->signalMouseClick(row, time_t(secs(10, 0, 20)));
    QCOMPARE(busy.shown, 0);
    QVERIFY(shownTime(0) < secs(10, 0, 15));
    QVERIFY(shownTime(0) >= before);
}

void SeekTest::clickRestartsThePaneAndFeedComesBack()
{
    playDevice(2);
    PlaybackWindow* window = m_page->window();
    SinglePlaybackWindow* pane0 = window->panes().at(0);
    m_page->session()->selectWindow(0);
    const qint64 other = shownTime(1);

    // While the thread runs, the panes' time feed is off: the bar does not move.
    QString textDuringSeek = QStringLiteral("unset");
    BusyWatch busy([&](QWidget* dialog) {
        testsupport::saveScreen(dialog, "seek-busy");
        const QString before = m_page->slider()->chartView()->timeText();
        emit pane0->signalCurrentTime(time_t(secs(10, 0, 3)));
        textDuringSeek =
            m_page->slider()->chartView()->timeText() == before ? QString() : QStringLiteral("moved");
    });
    QSignalSpy updates(pane0, &SinglePlaybackWindow::signalUpdateControlBar);
    emit m_page->timeBar->signalMouseClick(0, time_t(secs(10, 0, 20)));
    QCOMPARE(busy.shown, 1);
    QCOMPARE(textDuringSeek, QString());
    QVERIFY(!updates.isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(shownTime(0) >= secs(10, 0, 20), kWaitMs);
    QVERIFY(shownTime(0) <= secs(10, 0, 29));
    QVERIFY(shownTime(1) < secs(10, 0, 15) && shownTime(1) >= other); // only the clicked pane moved
    QTest::qWait(1000);                                               // the panes' time displays have ticked
    testsupport::saveScreen(m_page->harness.get(), "seek-after-click");

    // The feed is back, once per pane: one disconnect removes it, a second finds nothing.
    emit pane0->signalCurrentTime(time_t(secs(10, 0, 5)));
    QVERIFY(m_page->slider()->chartView()->timeText().contains(QLatin1String("10:00:05")));
    for (SinglePlaybackWindow* p : window->panes()) {
        QVERIFY(QObject::disconnect(p, &SinglePlaybackWindow::signalCurrentTime, m_page->timeBar,
                                    &VideoTimeSliderWidget::onPlayTime));
        QVERIFY(!QObject::disconnect(p, &SinglePlaybackWindow::signalCurrentTime, m_page->timeBar,
                                     &VideoTimeSliderWidget::onPlayTime));
    }
}

void SeekTest::syncSeekRestartsEveryPaneAndPlays()
{
    playDevice(3);
    PlaybackWindow* window = m_page->window();
    window->onBtnSyncClick();
    QVERIFY(window->isSyncMode());
    window->onPauseAll();
    ZEM_KVN::SynPlaybackInteraction* group = m_page->session()->m_pSynPlayback;
    QVERIFY(!group->IsPlaying());
    QSignalSpy updates(window, &PlaybackWindow::signalUpdateControlBar);

    BusyWatch busy;
    emit m_page->timeBar->signalMouseClick(12, time_t(secs(10, 0, 18))); // the row plays no part
    QCOMPARE(busy.shown, 1);
    QVERIFY(group->IsPlaying());
    QVERIFY(!group->IsPauseAll());
    QVERIFY(!group->IsSingleFrame());
    QVERIFY(!updates.isEmpty());
    for (int pane = 0; pane < 5; ++pane)
        QTRY_VERIFY_WITH_TIMEOUT(shownTime(pane) >= secs(10, 0, 18), kWaitMs);

    // The group's feed is back on the bar exactly once; the panes' feeds were not taken off.
    QVERIFY(QObject::disconnect(group, &ZEM_KVN::SynPlaybackInteraction::signalCurrentTime, m_page->timeBar,
                                &VideoTimeSliderWidget::onPlayTime));
    QVERIFY(!QObject::disconnect(group, &ZEM_KVN::SynPlaybackInteraction::signalCurrentTime, m_page->timeBar,
                                 &VideoTimeSliderWidget::onPlayTime));
    QVERIFY(QObject::disconnect(window->panes().at(0), &SinglePlaybackWindow::signalCurrentTime,
                                m_page->timeBar, &VideoTimeSliderWidget::onPlayTime));
}

void SeekTest::seekShowsTheRequestedSecondFirst_data()
{
    QTest::addColumn<bool>("sync");
    QTest::newRow("one pane") << false;
    QTest::newRow("synchronous group") << true;
}

// The frames from the key frame up to the clicked second are decoded, not shown: the first frame
// on screen is the clicked second, in one pane and in every member of a group (restarted together).
void SeekTest::seekShowsTheRequestedSecondFirst()
{
    QFETCH(bool, sync);
    playDevice(5);
    PlaybackWindow* window = m_page->window();
    m_page->session()->selectWindow(0);
    if (sync) {
        window->onBtnSyncClick();
        QVERIFY(window->isSyncMode());
    }
    const int panes = sync ? 5 : 1;
    for (qint64 target : {secs(10, 0, 19), secs(10, 0, 7)}) {
        BusyWatch busy;
        emit m_page->timeBar->signalMouseClick(0, time_t(target));
        QCOMPARE(busy.shown, 1);
        const QVector<qint64> first = firstShown(panes);
        for (int pane = 0; pane < panes; ++pane)
            QVERIFY2(first[pane] == target,
                     qPrintable(QStringLiteral("pane %1 first showed %2 s after 10:00:00")
                                    .arg(pane)
                                    .arg(first[pane] - secs(10, 0, 0))));
    }
    if (sync) {
        // The group goes on together from there.
        QTest::qWait(1500);
        const QVector<qint64> now = firstShown(panes);
        const auto [low, high] = std::minmax_element(now.begin(), now.end());
        QVERIFY2(*high - *low <= 1, qPrintable(QStringLiteral("%1 to %2").arg(*low).arg(*high)));
        testsupport::saveScreen(m_page->harness.get(), "seek-sync-landed");
    }
}

// The sync button moves every pane to the selected pane's time on the seek thread: the GUI runs
// the busy dialog's loop meanwhile instead of waiting for the panes.
void SeekTest::syncButtonRestartsEveryPaneBehindTheBusyDialog()
{
    playDevice(5);
    PlaybackWindow* window = m_page->window();
    m_page->session()->selectWindow(2);
    const qint64 before = shownTime(2);
    BusyWatch busy;
    window->onBtnSyncClick();
    QVERIFY(window->isSyncMode());
    QCOMPARE(busy.shown, 1);
    const QVector<qint64> first = firstShown(5);
    for (int pane = 0; pane < 5; ++pane)
        QVERIFY2(first[pane] >= before && first[pane] <= before + 1,
                 qPrintable(QStringLiteral("pane %1 at %2, the selected pane was at %3")
                                .arg(pane)
                                .arg(first[pane] - secs(10, 0, 0))
                                .arg(before - secs(10, 0, 0))));
}

// Once no member has a stream, the group has no time to give: the time bar stays where it was
// instead of jumping to midnight of the first day, which takes every bar out of its view.
void SeekTest::syncGroupWithoutStreamLeavesTheTimeBar()
{
    playDevice(3);
    PlaybackWindow* window = m_page->window();
    window->onBtnSyncClick();
    QVERIFY(window->isSyncMode());
    CMultiTimeSlider* slider = m_page->slider();
    QTRY_VERIFY_WITH_TIMEOUT(slider->chartView()->timeText().contains(QLatin1String("10:00:")), kWaitMs);
    window->onBtnStopClick(); // stops every pane of the group (on the session's reaper)
    QVERIFY(m_page->session()->waitForReaper(kWaitMs));
    for (int pane = 0; pane < 5; ++pane)
        QVERIFY(!hasStream(object(pane)));
    const QString shown = slider->chartView()->timeText();
    QTest::qWait(3 * ZEM_KVN::SynPlaybackInteraction::kTimePeriodMs); // the group's thread has looked
    QCOMPARE(slider->chartView()->timeText(), shown);
    testsupport::saveScreen(m_page->timeBar, "seek-sync-stopped-timebar");
}

// Channel 1 (pane 0) has a second file 10:01:00-10:01:09; the others end at 10:00:29.
void SeekTest::timeAfterLastRecordFailsOnlyThatPane()
{
    playDevice(3);
    PlaybackWindow* window = m_page->window();
    window->onBtnSyncClick();
    QVERIFY(window->isSyncMode());
    emit m_page->timeBar->signalMouseClick(0, time_t(secs(10, 1, 3)));
    QTRY_VERIFY_WITH_TIMEOUT(shownTime(0) >= secs(10, 1, 3), kWaitMs);
    for (int pane = 1; pane < 5; ++pane) {
        ZEM_KVN::CPlayBackInteraction* failed = object(pane);
        // The pane's own check reports the failure and stops it, or it still shows the status.
        QVERIFY(!failed || !hasStream(failed) ||
                failed->GetPlayer().GetStatus() == ZEM_KVN::CStreamPlayer::StatusOpenFailed);
    }
    QVERIFY(hasStream(object(0)));
}

void SeekTest::runningClipIsEndedShownAndRestarted_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("within the records") << secs(10, 0, 12) << true;
    QTest::newRow("after the last record") << secs(10, 5, 0) << false;
}

// The clip is ended and its path shown before the restart; a new one starts only when the pane
// restarted. The seek's own stop is never reported as a failed write.
void SeekTest::runningClipIsEndedShownAndRestarted()
{
    QFETCH(qint64, time);
    QFETCH(bool, restarts);
    playDevice(1);
    m_page->session()->selectWindow(0);
    ZEM_KVN::CStreamPlayer& player = object(0)->GetPlayer();
    QVERIFY(object(0)->StartRecord(-1));
    QTest::qWait(700); // the pane's check has seen the clip
    TestSeam::clearRecords();

    emit m_page->timeBar->signalMouseClick(0, time_t(time));
    QVERIFY(TestSeam::count(TestSeam::Kind::Notice) >= 1);
    const QString shown = TestSeam::records().first().text;
    QVERIFY(shown.endsWith(QLatin1String(".mp4")));
    QCOMPARE(shown, QString::fromLocal8Bit(player.GetPort().GetLastClipPath().c_str()));
    QCOMPARE(player.IsRecording(), restarts);
    if (restarts)
        QTRY_VERIFY_WITH_TIMEOUT(shownTime(0) >= time, kWaitMs);
    QTest::qWait(1000); // the pane's checks have run
    QStringList notices;
    for (const TestSeam::Record& r : TestSeam::records()) {
        if (r.kind == TestSeam::Kind::Notice)
            notices << r.text;
    }
    QVERIFY2(notices.filter(QStringLiteral("could not be written")).isEmpty(), qPrintable(notices.join('|')));
    if (restarts) {
        QCOMPARE(notices.size(), 1);
        QVERIFY(player.IsRecording());
    }
}

// The handles come from the panes when the task is set, on the GUI thread; run() reads no pane, so
// a pane gone before the thread runs does not matter to it.
void SeekTest::threadKeepsTheHandlesTakenOnTheGuiThread()
{
    playDevice(1);
    auto* pane = new SinglePlaybackWindow(m_page->session(), nullptr);
    pane->resize(200, 150);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane));
    FindPosThread thread;
    thread.setTask({{0, object(0)}}, {{0, pane}}, secs(10, 0, 9));
    delete pane;
    thread.start();
    QVERIFY(thread.wait(kWaitMs));
    QCOMPARE(thread.result(), (QMap<int, bool>{{0, true}}));
    QTRY_VERIFY_WITH_TIMEOUT(shownTime(0) >= secs(10, 0, 9), kWaitMs);
}

void SeekTest::searchAsksToStopPlayback_data()
{
    QTest::addColumn<bool>("play");
    QTest::addColumn<bool>("stopPane");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("searched");
    QTest::newRow("nothing plays") << false << false << 0 << false << true;
    QTest::newRow("playing, declined") << true << false << 0 << true << false;
    QTest::newRow("playing, accepted") << true << false << 1 << true << true;
    QTest::newRow("stopped pane still holds its task") << true << true << 0 << true << false;
}

void SeekTest::searchAsksToStopPlayback()
{
    QFETCH(bool, play);
    QFETCH(bool, stopPane);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, searched);
    if (play)
        playDevice(1);
    if (stopPane)
        m_page->window()->panes().at(0)->onStop();
    auto* model = m_page->model();
    const QModelIndex oldRow = m_page->deviceRow();
    TestSeam::clearRecords();
    TestSeam::queueAnswer(answer);
    ShowWatch<TipDialog> question(
        [](QWidget* dialog) { testsupport::saveScreen(dialog, "seek-stop-question"); });
    QVERIFY(m_page->search() || !searched);
    QCOMPARE(TestSeam::count(TestSeam::Kind::Dialog), asked ? 1 : 0);
    QCOMPARE(question.shown, asked ? 1 : 0);
    if (asked) {
        const TestSeam::Record question = TestSeam::last();
        QCOMPARE(question.title, QStringLiteral("Warning"));
        QVERIFY(question.text.contains(QStringLiteral("Stop the video play?")));
        QCOMPARE(question.parentAddress, static_cast<const QWidget*>(m_page->panel));
    }
    QCOMPARE(m_page->window()->hasOpenChannels(), play && !searched);
    if (!searched) {
        QVERIFY(oldRow.isValid()); // the old tree stays
        QCOMPARE(m_page->model(), model);
        QVERIFY(m_page->model()->rowCount() > 0);
    }
}

QTEST_MAIN(SeekTest)
#include "tst_seek.moc"
