// The control bar: its buttons at construction, the states it draws from the session, the layout
// menu, and its signals reaching the playback window through the control area.
#include "PageFixture.h"
#include "Playback/SynPlaybackInteraction.h"
#include "PlaybackWindow/LayoutMenu.h"
#include "Screens.h"
#include "Skin.h"

#include <QtTest>
#include <tolvaro/VolumeButton.h>

using namespace pagefixture;
using tolvaro::TestSeam;

namespace {

// The order here fixes the meaning of each position in the expected strings: 0 start, 1 stop, 2
// single frame, 3 slow, 4 fast, 5 sync, 6 unsync, 7 sound. Changing it means rewriting the strings
// in both data tables and the mid(5, 2) in syncOnAndOff().
const char* const kPaneButtons[] = {"btnStart", "btnStop", "singleFrameBtn", "btnSlow",
                                    "btnFast",  "btnSync", "btnUnSync",      "soundBtn"};
// Same scheme for the four buttons that act on all panes, so "1101" means that only restoreAllBtn
// is disabled.
const char* const kAllButtons[] = {"playAllBtn", "pauseAllBtn", "restoreAllBtn", "closeAllBtn"};
// Only the length of this prefix is used, to cut the directory off a picture path before it is
// compared.
const QString kPictures = QStringLiteral(":/Korvane/Images/PlayBack/Buttons/");

// The eight pane buttons as a string of 1 and 0, in the order of kPaneButtons.
QString buttonStates(PlayControlBar* bar)
{
    QString states;
    for (const char* name : kPaneButtons)
        states += bar->findChild<QWidget*>(name)->isEnabled() ? '1' : '0';
    return states;
}

QString allStates(PlayControlBar* bar)
{
    QString states;
    for (const char* name : kAllButtons)
        states += bar->findChild<QWidget*>(name)->isEnabled() ? '1' : '0';
    return states;
}

QString startPicture(PlayControlBar* bar)
{
    // The button keeps the full resource path in its "picture" property. What is left after the
    // cut is the bare file name, including the blank before the dot in "bofang_nor .png".
    return bar->findChild<QToolButton*>("btnStart")->property("picture").toString().mid(kPictures.size());
}

// A null interaction counts as having no stream, and so does a player whose current index is -1.
// Wait conditions can therefore pass a pane's map entry without checking it first.
bool hasOpenStream(ZEM_KVN::CPlayBackInteraction* interaction)
{
    return interaction && interaction->GetPlayer().GetCurrentIndex() != -1;
}

} // namespace

// Qt Test calls the private slots by name. A function with a matching _data slot runs once per
// row, and init() and cleanup() surround each row, so every row gets a fresh Page while the disk
// image is shared by the whole run.
class ControlBarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionState();
    void paneStates_data();
    void paneStates();
    void syncStates_data();
    void syncStates();
    void allPaneButtons();
    void layoutMenu();
    void syncOnAndOff();
    void signalsReachTheWindow_data();
    void signalsReachTheWindow();
    void startPauseResumeKeepSpeed();
    void voiceInOnePaneOnly();

private:
    // Plays channels 0 and 1 from the tree into panes 0 and 1 and starts pane 0's stream.
    ZEM_KVN::CPlayBackInteraction* startPaneZero();

    // Declared before m_page, so that the directory holding the disk image is removed after any
    // remaining page is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<Page> m_page;
};

// Runs once, ahead of all tests. If a check fails here, Qt Test skips the test functions, as they
// would have no recordings to search or play.
void ControlBarTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString image = m_dir.filePath("disk.img");
    QVERIFY(writeDisk(image));
    QVERIFY(useVolumes(m_dir, image));
}

void ControlBarTest::init()
{
    // The seam is reset before the page is built, so a test that reads TestSeam::last() does not
    // start from what an earlier row left there.
    TestSeam::reset();
    m_page = std::make_unique<Page>();
}

void ControlBarTest::cleanup()
{
    // Without this, the assignment in init() would build the next Page while the old one still
    // existed, and two pages would overlap for a moment.
    m_page.reset();
}

// Reports failure by returning null, because QVERIFY can only be used in a function returning
// void. Callers check the result themselves before going on.
ZEM_KVN::CPlayBackInteraction* ControlBarTest::startPaneZero()
{
    if (!m_page->search())
        return nullptr;
    // The pane is selected before its channel is double-clicked, as the channel is played into the
    // selected pane. Swapping the two steps would put the tasks into other panes than the map
    // lookups below expect.
    m_page->session()->selectWindow(0);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->channelRow(0));
    m_page->session()->selectWindow(1);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->channelRow(1));
    // Leaves pane 0 selected, so that window commands a test issues afterwards act on the pane
    // with the stream.
    m_page->session()->selectWindow(0);
    PlaybackSession* session = m_page->session();
    // value() yields null for a pane without a task and does not add an entry to the map.
    ZEM_KVN::CPlayBackInteraction* first = session->m_interactions.value(0, nullptr);
    ZEM_KVN::CPlayBackInteraction* second = session->m_interactions.value(1, nullptr);
    if (!first || !second)
        return nullptr;
    // Pane 1 keeps its task without a stream.
    session->window(1)->onStop();
    // Streams open and close in their own time, so both conditions are polled with the event loop
    // running, for up to 20 seconds. Tests may then rely on exactly this start: pane 0 open, pane
    // 1 closed.
    if (!QTest::qWaitFor([&] { return hasOpenStream(first) && !hasOpenStream(second); }, 20000))
        return nullptr;
    return first;
}

// Builds a bar on its own, without page or session, to pin down what it shows before the first
// onControlBtnState() call.
void ControlBarTest::constructionState()
{
    PlayControlBar bar;
    QCOMPARE(bar.objectName(), QStringLiteral("Korvane_PlayControlBar"));
    QCOMPARE(bar.height(), 45);
    QCOMPARE(buttonStates(&bar), QStringLiteral("00000000"));
    QCOMPARE(allStates(&bar), QStringLiteral("0000"));
    // These three are usable before anything is played, unlike the twelve buttons checked above.
    for (const char* name : {"winInfoBtn", "layoutBtn", "fullScreenBtn"})
        QVERIFY(bar.findChild<QWidget*>(name)->isEnabled());
    // isHidden() is asked because the bar is not shown yet: isVisible() would be false for every
    // child at this point and prove nothing.
    QVERIFY(bar.findChild<QWidget*>("reversePlayBtn")->isHidden());
    QVERIFY(bar.findChild<QWidget*>("reSingleFrameBtn")->isHidden());
    QCOMPARE(bar.findChild<QWidget*>("winInfoBtn")->toolTip(), QStringLiteral("Windown Infomation"));
    QCOMPARE(bar.findChild<QWidget*>("restoreAllBtn")->toolTip(), QStringLiteral("Normal All"));
    // The menu has no QObject parent, so it is a window of its own and deleting the bar's children
    // does not delete it.
    QVERIFY(bar.layoutMenu() && !bar.layoutMenu()->parent());
    QCOMPARE(bar.layoutMenu()->size(), QSize(322, 88));
    bar.resize(825, 45);
    bar.show();
    // The picture is taken only once the window is exposed, otherwise it could be saved before
    // anything is painted.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    testsupport::saveScreen(&bar, "controlbar-new");
}

// The strings follow kPaneButtons. "11110101", for example, reads start, stop, single frame and
// slow on, fast off, sync on, unsync off, sound on.
void ControlBarTest::paneStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("pane");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QString>("picture");

    // Pane 5 has no task, so sync alone stays enabled and the start button takes its disabled
    // picture, even though pane 0 is playing.
    QTest::newRow("pane without task") << "none" << 5 << "00000100"
                                       << "bofang_dis.png";
    // Pane 1 has a task but no stream: it can be started, but there is nothing to stop, step or
    // speed up.
    QTest::newRow("task not started") << "none" << 1 << "10000100"
                                      << "bofang_nor .png";
    QTest::newRow("playing") << "playing" << 0 << "11111101"
                             << "pause.png";
    QTest::newRow("playing at the top speed") << "fastest" << 0 << "11110101"
                                              << "pause.png";
    QTest::newRow("playing at the lowest speed") << "slowest" << 0 << "11101101"
                                                 << "pause.png";
    // While paused or stepping, both speed buttons are off. The two rows differ only in the single
    // frame button at position 2.
    QTest::newRow("paused") << "paused" << 0 << "11000101"
                            << "bofang_nor .png";
    QTest::newRow("single frames") << "frames" << 0 << "11100101"
                                   << "bofang_nor .png";
}

// Sets the state straight on pane 0's interaction and then has the bar redraw, so the expected
// buttons do not depend on how far playback has come.
void ControlBarTest::paneStates()
{
    QFETCH(QString, state);
    QFETCH(int, pane);
    QFETCH(QString, buttons);
    QFETCH(QString, picture);
    ZEM_KVN::CPlayBackInteraction* interaction = startPaneZero();
    QVERIFY(interaction);
    // All three flags are written for each row, since starting the stream has already set some
    // state. Every state other than "paused" and "frames" counts as playing, including "none".
    interaction->SetPlaying(state != "paused" && state != "frames");
    interaction->SetPaused(state == "paused");
    interaction->SetSingleFrame(state == "frames");
    int level = 0;
    if (state == "fastest")
        level = 3;
    else if (state == "slowest")
        level = -3;
    // The level is reached one step at a time, and each step must report success. "slowest" gives
    // -3, hence three calls of Slow(); level 0 skips the loop.
    for (int i = 0; i < qAbs(level); ++i)
        QVERIFY(level > 0 ? interaction->Fast() : interaction->Slow());
    QCOMPARE(interaction->GetPlayer().GetSpeedLevel(), level);

    PlayControlBar* bar = m_page->bar();
    // The pane is passed in explicitly and need not be the selected one, which is pane 0
    // throughout.
    bar->onControlBtnState(pane, m_page->session());
    QCOMPARE(buttonStates(bar), buttons);
    QCOMPARE(startPicture(bar), picture);
    // The speed label is compared only for pane 0, the pane whose level was set above.
    if (pane == 0) {
        QCOMPARE(bar->findChild<QWidget*>("speedLabel")->property("picture").toString(),
                 PlayControlBar::speedPicture(level));
    }
}

// With sync running, position 5 (sync) is always 0 and position 6 (unsync) is 1 once there is a
// task. "11111011" is thus everything on but sync.
void ControlBarTest::syncStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("toolTip");

    // Without any task even unsync is off, yet the start button keeps its normal picture. A pane
    // without task outside sync mode shows "bofang_dis.png" instead.
    QTest::newRow("no task at all") << "empty"
                                    << "00000000"
                                    << "bofang_nor .png"
                                    << "Start";
    QTest::newRow("no member open") << "closed"
                                    << "10000010"
                                    << "bofang_nor .png"
                                    << "Start";
    QTest::newRow("group playing") << "playing"
                                   << "11111011"
                                   << "pause.png"
                                   << "Pause";
    QTest::newRow("group paused") << "paused"
                                  << "11000011"
                                  << "bofang_nor .png"
                                  << "Start";
    QTest::newRow("group stepping") << "frames"
                                    << "11100011"
                                    << "bofang_nor .png"
                                    << "Start";
}

void ControlBarTest::syncStates()
{
    QFETCH(QString, state);
    QFETCH(QString, buttons);
    QFETCH(QString, picture);
    QFETCH(QString, toolTip);
    PlaybackSession* session = m_page->session();
    if (state != "empty") {
        ZEM_KVN::CPlayBackInteraction* interaction = startPaneZero();
        QVERIFY(interaction);
        // Pane 1 has no stream after startPaneZero(), so stopping pane 0 leaves the group with two
        // members and none of them open.
        if (state == "closed")
            interaction->Stop();
    }
    ZEM_KVN::SynPlaybackInteraction* group = session->m_pSynPlayback;
    // The group is filled and started directly, because the window's sync command refuses a
    // selected pane without a stream and could not produce the "empty" and "closed" rows.
    group->SetInteractions(session->interactions());
    QVERIFY(group->StartSync());
    // The first argument is true for both halted states, the other two tell them apart. "playing"
    // passes false three times, as do "closed" and "empty".
    group->SetPlayState(state == "paused" || state == "frames", state == "paused", state == "frames");

    PlayControlBar* bar = m_page->bar();
    bar->onControlBtnState(0, session);
    QCOMPARE(buttonStates(bar), buttons);
    QCOMPARE(startPicture(bar), picture);
    QCOMPARE(bar->findChild<QWidget*>("btnStart")->toolTip(), toolTip);

    // Back to single-pane control: the picture follows the pane, the tooltip stays.
    group->StopSync();
    // Pane 5 has no task. In the "playing" row the tooltip must still read "Pause" after this
    // redraw.
    bar->onControlBtnState(5, session);
    QCOMPARE(bar->findChild<QWidget*>("btnStart")->toolTip(), toolTip);
}

void ControlBarTest::allPaneButtons()
{
    ZEM_KVN::CPlayBackInteraction* interaction = startPaneZero();
    QVERIFY(interaction);
    PlayControlBar* bar = m_page->bar();
    // Whichever pane is selected: pane 1 has not started, pane 0 plays.
    for (int pane : {0, 1, 7}) {
        // Set again in each pass, because the pass before left pane 0 paused.
        interaction->SetPlaying(true);
        interaction->SetPaused(false);
        bar->onControlBtnState(pane, m_page->session());
        QCOMPARE(allStates(bar), QStringLiteral("1101")); // play, pause, normal, close
        interaction->SetPlaying(false);
        interaction->SetPaused(true);
        bar->onControlBtnState(pane, m_page->session());
        // With pane 0 paused, pause all goes off and restore all comes on; play all and close all
        // are on in both states.
        QCOMPARE(allStates(bar), QStringLiteral("1011"));
    }
    interaction->Stop();
    bar->onControlBtnState(0, m_page->session());
    // With no stream left, the tasks can still be played, but there is nothing to pause, restore
    // or close.
    QCOMPARE(allStates(bar), QStringLiteral("1000"));
}

void ControlBarTest::layoutMenu()
{
    // The click and the global coordinates below need a window that is really on the screen.
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    PlayControlBar* bar = m_page->bar();
    auto* layoutBtn = bar->findChild<QToolButton*>("layoutBtn");
    QTest::mouseClick(layoutBtn, Qt::LeftButton);
    LayoutMenu* menu = bar->layoutMenu();
    QVERIFY(menu->isVisible());
    // The menu's own frame may shift what it shows by a pixel or two.
    const QPoint expected = layoutBtn->mapToGlobal(QPoint(0, 0)) - QPoint(280, 91);
    // manhattanLength() adds both offsets, so a shift of 2 and 2 passes while 3 and 2 fails.
    QVERIFY2((menu->pos() - expected).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(menu->x()).arg(menu->y())));
    testsupport::saveScreen(menu, "controlbar-layout-menu");

    // A press outside the menu closes it and reaches nothing else.
    const int split = m_page->window()->splitMode();
    const QPoint outside = menu->geometry().bottomRight() + QPoint(40, 40);
    // Qt hands a popup the presses made outside it, in the popup's own coordinates. Sending such
    // an event directly imitates that without moving the real pointer.
    QMouseEvent press(QEvent::MouseButtonPress, menu->mapFromGlobal(outside), outside, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QVERIFY(QCoreApplication::sendEvent(menu, &press));
    QVERIFY(!menu->isVisible());
    // This attribute keeps Qt from replaying the closing press to the widget underneath. It is
    // checked by itself, as an event sent by hand does not go through that replay.
    QVERIFY(menu->testAttribute(Qt::WA_NoMouseReplay));
    QCOMPARE(m_page->window()->splitMode(), split);
}

void ControlBarTest::syncOnAndOff()
{
    PlaybackWindow* window = m_page->window();
    QSignalSpy updates(window, &PlaybackWindow::signalUpdateControlBar);
    ZEM_KVN::CPlayBackInteraction* interaction = startPaneZero();
    QVERIFY(interaction);

    // Pane 1 has a task but no stream.
    m_page->session()->selectWindow(1);
    // Drops the updates caused by starting and selecting panes, so the count of 0 below speaks for
    // the refused sync alone.
    updates.clear();
    window->onBtnSyncClick();
    QVERIFY(!window->isSyncMode());
    QCOMPARE(updates.count(), 0);
    QCOMPARE(TestSeam::last().text, QStringLiteral("Please select a playing window to sync."));
    QCOMPARE(TestSeam::last().durationMs, 1000);

    m_page->session()->selectWindow(0);
    window->onBtnSyncClick();
    QVERIFY(window->isSyncMode());
    QVERIFY(m_page->session()->isSyncRunning());
    // Pane 1 joins the group although it has no stream: having a task is enough.
    QCOMPARE(int(m_page->session()->m_pSynPlayback->GetInteractions().size()), 2);
    // The panes restarted at the group's time refresh the bar too.
    QVERIFY(updates.count() >= 1);
    // The number of updates during sync is not fixed, so the later checks compare against this
    // count instead of a constant.
    const int afterSync = updates.count();
    QCOMPARE(buttonStates(m_page->bar()).mid(5, 2), QStringLiteral("01")); // sync off, unsync on

    window->onBtnSyncClick(); // a second press does nothing
    QCOMPARE(updates.count(), afterSync);

    window->onBtnUnSyncClick();
    QVERIFY(!window->isSyncMode());
    QVERIFY(!m_page->session()->isSyncRunning());
    // The group lets go of its members when sync ends, and the bar is refreshed exactly once for
    // it.
    QVERIFY(m_page->session()->m_pSynPlayback->GetInteractions().empty());
    QCOMPARE(updates.count(), afterSync + 1);
    window->onBtnUnSyncClick(); // off already: nothing at all
    QCOMPARE(updates.count(), afterSync + 1);
}

// Each row names a signal of the bar and an effect. The effect text steers both the preparation
// and the final check in signalsReachTheWindow(), so a new wording needs a matching branch there.
void ControlBarTest::signalsReachTheWindow_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("effect");
    QTest::newRow("one") << "oneScreenSplit"
                         << "split0";
    QTest::newRow("four") << "fourScreenSplit"
                          << "split1";
    QTest::newRow("nine") << "nineScreenSplit"
                          << "split2";
    QTest::newRow("sixteen") << "sixteenScreenSplit"
                             << "split3";
    QTest::newRow("titles") << "signalPlayTitle"
                            << "titles";
    // No pane is started for this row, so the window answers with its message and sync stays off.
    // That message shows that the signal arrived.
    QTest::newRow("sync") << "signalSync"
                          << "sync message";
    QTest::newRow("fast in sync mode") << "signalFast"
                                       << "group level 1";
    QTest::newRow("slow in sync mode") << "signalSlow"
                                       << "group level -1";
    QTest::newRow("pause all in sync mode") << "signalPauseAll"
                                            << "group paused";
    // The start button toggles: used on the synchronised group, it has to leave the group not
    // playing.
    QTest::newRow("start in sync mode") << "signalPlay"
                                        << "group paused";
    QTest::newRow("unsync") << "signalUnSync"
                            << "sync off";
    for (const char* name : {"signalStop", "signalFrame", "signalPlayAll", "signalRestoreAll",
                             "signalCloseAll", "signalVoiceState"})
        QTest::newRow(name) << name << "update";
}

void ControlBarTest::signalsReachTheWindow()
{
    QFETCH(QString, signal);
    QFETCH(QString, effect);
    PlaybackWindow* window = m_page->window();
    PlayControlBar* bar = m_page->bar();
    ZEM_KVN::CPlayBackInteraction* pane0 = nullptr;
    if (effect.startsWith("group") || effect.startsWith("pane") || effect == "sync off") {
        pane0 = startPaneZero();
        QVERIFY(pane0);
    }
    // Sync needs a selected pane with an open stream, which startPaneZero() has just provided.
    if (effect.startsWith("group") || effect == "sync off") {
        window->onBtnSyncClick();
        QVERIFY(window->isSyncMode());
    }
    if (effect == "pane 0 playing") {
        window->onPauseAll();
        QVERIFY(pane0->IsPaused());
    }
    // Created after the preparation, so that it records only updates following the signal under
    // test.
    QSignalSpy updates(window, &PlaybackWindow::signalUpdateControlBar);
    const QByteArray name = signal.toLatin1();
    // invokeMethod() finds a method by name and argument types, so the one signal with a bool
    // needs its argument here. It returns false for an unknown name, which fails the row. Within
    // one thread the call is direct, so effects can be checked right after it.
    if (signal == "signalVoiceState")
        QVERIFY(QMetaObject::invokeMethod(bar, name.constData(), Q_ARG(bool, true)));
    else
        QVERIFY(QMetaObject::invokeMethod(bar, name.constData()));

    ZEM_KVN::SynPlaybackInteraction* group = m_page->session()->m_pSynPlayback;
    if (effect.startsWith("split"))
        QCOMPARE(window->splitMode(), effect.right(1).toInt());
    else if (effect == "titles")
        QVERIFY(window->isTitleHidden());
    else if (effect == "sync message")
        QCOMPARE(TestSeam::last().text, QStringLiteral("Please select a playing window to sync."));
    else if (effect == "group level 1")
        QCOMPARE(group->GetSpeed(), 1);
    else if (effect == "group level -1")
        QCOMPARE(group->GetSpeed(), -1);
    else if (effect == "group paused")
        QVERIFY(!group->IsPlaying());
    else if (effect == "sync off")
        QVERIFY(!window->isSyncMode());
    else if (effect == "pane 0 stopped")
        QTRY_VERIFY_WITH_TIMEOUT(!hasOpenStream(pane0), 10000);
    else if (effect == "pane 0 single frames")
        QVERIFY(pane0->IsSingleFrame());
    else if (effect == "pane 0 paused")
        QVERIFY(pane0->IsPaused());
    else if (effect == "pane 0 playing")
        QVERIFY(pane0->IsPlaying() && !pane0->IsPaused());
    else if (effect == "pane 1 started")
        QTRY_VERIFY_WITH_TIMEOUT(hasOpenStream(m_page->session()->m_interactions.value(1)), 20000);
    else if (effect == "pane 0 sound")
        QVERIFY(pane0->GetPlayer().GetPort().IsSoundOn());
    // Commands on panes and the group redraw the bar.
    if (effect.startsWith("pane") || effect.startsWith("group"))
        QVERIFY(!updates.isEmpty());
}

// A paused pane resumes at the speed it had.
void ControlBarTest::startPauseResumeKeepSpeed()
{
    ZEM_KVN::CPlayBackInteraction* pane0 = startPaneZero();
    QVERIFY(pane0);
    PlaybackWindow* window = m_page->window();
    // Real clicks cover the whole way from button to pane. Qt ignores clicks on a disabled button,
    // so the second one also needs btnFast to be still enabled at level 1.
    QTest::mouseClick(m_page->bar()->findChild<QToolButton*>("btnFast"), Qt::LeftButton);
    QTest::mouseClick(m_page->bar()->findChild<QToolButton*>("btnFast"), Qt::LeftButton);
    QCOMPARE(pane0->GetPlayer().GetSpeedLevel(), 2);
    // The same command pauses a playing pane and, called again below, resumes a paused one.
    window->onBtnStartClick();
    QVERIFY(pane0->IsPaused());
    QCOMPARE(startPicture(m_page->bar()), QStringLiteral("bofang_nor .png"));
    window->onBtnStartClick();
    QVERIFY(pane0->IsPlaying());
    QCOMPARE(pane0->GetPlayer().GetSpeedLevel(), 2);
    QCOMPARE(startPicture(m_page->bar()), QStringLiteral("pause.png"));
    QCOMPARE(m_page->bar()->findChild<QWidget*>("speedLabel")->property("picture").toString(),
             PlayControlBar::speedPicture(2));

    // A stopped pane starts again at its first record.
    window->onBtnStopClick();
    // Waiting for the stream to close first ensures that the last check can only be met by a newly
    // opened one.
    QTRY_VERIFY_WITH_TIMEOUT(!hasOpenStream(pane0), 10000);
    window->onBtnStartClick();
    QTRY_VERIFY_WITH_TIMEOUT(hasOpenStream(pane0), 20000);
}

void ControlBarTest::voiceInOnePaneOnly()
{
    ZEM_KVN::CPlayBackInteraction* pane0 = startPaneZero();
    QVERIFY(pane0);
    PlaybackWindow* window = m_page->window();
    // Not null here, since startPaneZero() succeeds only if both panes have a task.
    ZEM_KVN::CPlayBackInteraction* pane1 = m_page->session()->m_interactions.value(1);
    // Sound can be tried in pane 1 only with a stream, and playing all opens the one it lacks.
    window->onPlayAll();
    QTRY_VERIFY_WITH_TIMEOUT(hasOpenStream(pane1), 20000);
    m_page->session()->selectWindow(1);
    window->onVoiceStateChanged(true);
    QVERIFY(pane1->GetPlayer().GetPort().IsSoundOn());
    m_page->session()->selectWindow(0);
    window->onVoiceStateChanged(true);
    QVERIFY(pane0->GetPlayer().GetPort().IsSoundOn());
    // Turning sound on in pane 0 has silenced pane 1 without any command to that pane. Switching
    // pane 0 off afterwards leaves both silent.
    QVERIFY(!pane1->GetPlayer().GetPort().IsSoundOn());
    window->onVoiceStateChanged(false);
    QVERIFY(!pane0->GetPlayer().GetPort().IsSoundOn());
}

// Written out instead of using QTEST_MAIN, because the skin has to be applied after the
// application object exists and before a test builds a widget.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program's look, so that the pictures show what a user sees.
    testsupport::applySkin();
    // Created after the application, so it is destroyed before it, together with any page it still
    // holds. The result of qExec() becomes the exit code, 0 when nothing failed.
    ControlBarTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_controlbar.moc"
