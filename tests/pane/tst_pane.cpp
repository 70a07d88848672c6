// The playback pane over kvgen recordings: its buttons, menu, notices, clip, sound, download dialog,
// geometry and digital zoom, each driven through the pane and read back from the engine objects.
#include "FileSizeLimit.h"
#include "Korvane/Download/PlaybackDownLoad.h"
#include "PlayBackInteraction.h"
#include "PlaybackFixture.h"
#include "PlaybackWindow/PlayWndBottom.h"
#include "PlaybackWindow/PlaybackSession.h"
#include "PlaybackWindow/PlaybackWindow.h"
#include "PlaybackWindow/SinglePlaybackWindow.h"
#include "Screens.h"
#include "Skin.h"
#include "SynPlaybackInteraction.h"
#include "lunder/LunderControl.h"
#include "lunder/VideoSurface.h"
#include "tolvaro/InformationDlg.h"
#include "tolvaro/TestSeam.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace pbtest;
using Seam = tolvaro::TestSeam;
using ZEM_KVN::CPlayBackInteraction;

namespace {

// The longest that a wait for playback may take. The waits end as soon as their condition holds,
// so the length costs time only when a test is about to fail.
constexpr int kWaitMs = 20000;
const char* const kStartIcon = ":/Korvane/Images/PlayBack/Buttons/bofang_nor .png";
const char* const kPauseIcon = ":/Korvane/Images/PlayBack/Windows/pause.png";
const char* const kRecordIcon = ":/Korvane/Images/PlayBack/Windows/record.png";
const char* const kRecordingIcon = ":/Playback/preview/Images/PlayBack/Preview/little_record_nor.png";
const char* const kRecordDisIcon = ":/Playback/preview/Images/PlayBack/Preview/record_proview_dis.png";
// zoomFrameDrawn compares pixels with this for exact equality, so an edge that is blended with the
// picture does not count as drawn.
const QColor kZoomPen(172, 168, 168);

// Runs inspect on the pane's menu once it is up, then closes it.
void whenMenuShown(const std::function<void(QMenu*)>& inspect)
{
    // Call this before the menu is opened. The callers read what inspect gathered right after the
    // emit that opens the menu, so the timer has to fire while that emit is still running, inside
    // the menu's own event loop.
    auto* poll = new QTimer;
    poll->setInterval(20);
    // inspect is captured by value because this function returns long before the first tick. What
    // inspect itself refers to belongs to the caller, which is still waiting in the emit.
    QObject::connect(poll, &QTimer::timeout, [poll, inspect] {
        // Null while no popup is up and also when the popup is not a menu; either way the next
        // tick, 20 ms later, looks again.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // The timer stops before inspect runs: inspect may process events, for instance while
        // saving a screen, and a second tick would then inspect the menu twice. It deletes itself
        // later because it is still inside its own timeout signal.
        poll->stop();
        poll->deleteLater();
        inspect(menu);
        // Closing the menu lets the emit that opened it return. The menu is used after inspect
        // here, so inspect may release the pane's task but must not destroy the menu.
        menu->close();
    });
    poll->start();
}

// The engine's own record of the port a task plays on, so that a test compares what the engine
// does and not what the pane believes. When the engine does not know the port, a fresh default
// value is returned instead of one that may be partly filled.
lunder::PortInfo portOf(CPlayBackInteraction* object)
{
    lunder::PortInfo info;
    if (!lunder::portInfo(object->GetPlayer().GetPort().GetPort(), &info))
        return lunder::PortInfo();
    return info;
}

} // namespace

// One disk, one session and four panes serve the whole run; a test borrows panes by giving them
// tasks with assign, and cleanup takes the tasks away again. Most tests follow the same path:
// assign, open, act on the pane or on the task behind it, then compare the widgets, the engine and
// the notices recorded by the seam.
class PaneTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest calls init and cleanup around each data row too, so rows of one test do not inherit
    // tasks, notices or settings from each other.
    void init();
    void cleanup();
    void cleanupTestCase();

    void paneWithoutTaskIgnoresEverything();
    void buttonStates_data();
    void buttonStates();
    void speedLabel_data();
    void speedLabel();
    void playFlowToTheEnd();
    void openAtNegativeTimeStartsAtFirstFile();
    void startFailureAndReadError();
    void failureIsHandledOnceThePlayerThreadHasEnded();
    void clipRestartsOnOpenAt();
    void clipThatCannotRestartIsSaid();
    void spaceNotices_data();
    void spaceNotices();
    void failedClipWriteShowsStopped();
    void soundInOnePaneAtATime();
    void downloadDialogReused();
    void geometry_data();
    void geometry();
    void menuEntries_data();
    void menuEntries();
    void releasedObjectIsNeverReached();
    void dropFromAnotherWidget();
    void zoomRegion_data();
    void zoomRegion();
    void zoomFrameDrawn_data();
    void zoomFrameDrawn();

private:
    // A pane of the session, 402 x 220 (a 400 x 200 video area under the title).
    SinglePlaybackWindow* pane(int index);
    // Gives pane index the task of a channel of the test disk.
    CPlayBackInteraction* assign(int index, int channel);
    // Opens pane index at time t, in seconds, and returns true once the player has reached its
    // first frame. Needs a task from assign.
    bool open(int index, qint64 t);
    bool waitForFrame(int index);
    void settings(const QString& captureLetter, const QString& clipLetter);
    QToolButton* button(int index, const char* name);
    QAction* action(int index, const char* name);

    // Holds the disk image, the volume table and the save folders; the temporary folder goes when
    // the test object does.
    QTemporaryDir m_dir;
    // assign hands pointers to the files found here to the tasks and to the session, so the
    // results are declared before the window and the panes and outlive both.
    Results m_results;
    // The panes open through their session's playback window (behind its busy dialog); the
    // window's own panes stay aside and the session's are the bare ones below.
    std::unique_ptr<PlaybackWindow> m_window = std::make_unique<PlaybackWindow>();
    // The initializer goes through m_window, so this has to stay declared after it. It must not be
    // used once cleanupTestCase has reset the window.
    PlaybackSession& m_session = *m_window->session();
    // Owns the panes; the session gets plain pointers. A pane's place in the vector is also its
    // index and its key in the session's maps.
    std::vector<std::unique_ptr<SinglePlaybackWindow>> m_panes;
};

// The order matters: the image and the folders come first, then the table that names them, then
// the environment variable, and only then the search, which finds the disk through that table. The
// panes are made last and handed to the session together.
void PaneTest::initTestCase()
{
    QVERIFY(testsupport::applySkin());
    ZEM_KVN::SynPlaybackInteraction::RegisterTimeType();
    QVERIFY(m_dir.isValid());
    const QString image = m_dir.filePath("disk.img");
    QVERIFY(writeRecorderDisk(image));
    for (const char* sub : {"E", "F", "G", "H"})
        QVERIFY(QDir(m_dir.path()).mkpath(sub));
    // On H the save folders are plain files: roomy, but nothing can be saved below them.
    for (const char* plain : {"H/shots", "H/clips"}) {
        QFile file(m_dir.filePath(plain));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // E roomy, F 400 MiB free (short for snapshots), G 1 GiB free (short for clips).
    QFile table(m_dir.filePath("volumes.txt"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    // The disk line lets the image answer as physical drive 0, and each letter line lets a folder
    // beside the table answer as a drive: E:\clips is the folder E/clips under m_dir. The free
    // figures are what the program is told, whatever room the real disk has.
    table.write(QString("disk 0 %1\nletter E E free=100G\nletter F F free=400M\nletter G G free=1G\n"
                        "letter H H free=100G\n")
                    .arg(image)
                    .toUtf8());
    // Closing writes the buffered lines out before the search below reads the table.
    table.close();
    qputenv("KORVANE_VOLUMES", QFile::encodeName(table.fileName()));
    QVERIFY(search("\\\\.\\PHYSICALDRIVE0", 1, &m_results));
    QVector<SinglePlaybackWindow*> panes;
    for (int i = 0; i < 4; ++i) {
        // No parent: m_panes is the sole owner, so no widget tree deletes a pane a second time.
        m_panes.emplace_back(new SinglePlaybackWindow(&m_session, nullptr));
        SinglePlaybackWindow* p = m_panes.back().get();
        p->setFrameName(QStringLiteral("PlayFrame_%1").arg(i));
        p->setIndex(i);
        // Two digits padded with zeros, so the panes are named Window01 to Window04.
        p->setWindowName(QStringLiteral("Window%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        // One pixel of border at each side and the title row leave the video area 402 - 2 = 400
        // wide and 220 - 19 - 1 = 200 high, which the geometry and zoom rows count on.
        p->resize(402, 220);
        panes << p;
    }
    m_session.setWindows(panes);
}

void PaneTest::init()
{
    Seam::reset();
    // Both folders on the roomy drive, so a test that says nothing about space meets no space
    // notice, even after a spaceNotices row that chose another drive.
    settings("E", "E");
}

// QtTest calls this after a failed test as well, so it makes no assumption about how far the test
// came and undoes whatever some test may have changed.
void PaneTest::cleanup()
{
    // Sync goes first, before the panes it drives are closed; buttonStates leaves it running.
    m_session.m_pSynPlayback->StopSync();
    for (auto& p : m_panes) {
        // Several tests send an Enter event without a real mouse, so the matching Leave is sent
        // here; otherwise the next test would start with the speed label still showing.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(p.get(), &leave);
        // The pane closes while the session still holds its task; releaseWindow then takes the
        // task away.
        p->closeWindow();
        m_session.releaseWindow(p->index());
        p->setTitleBarHidden(false);
        p->hide();
    }
    // No pane is selected at the start of a test. downloadDialogReused counts on this when it
    // expects one signalSelected from the first click.
    m_session.m_selectedWindow = -1;
}

void PaneTest::cleanupTestCase()
{
    // The panes were built with a pointer to the session, so they go before the window through
    // which the session was reached.
    m_panes.clear();
    m_window.reset();
}

// Index 0 to 3, not checked. The pane stays owned by m_panes.
SinglePlaybackWindow* PaneTest::pane(int index)
{
    return m_panes[std::size_t(index)].get();
}

// Builds by hand what the session needs to know for a pane: its task, its files, its channel and
// its caption. Returns null when the channel is not on the test disk, which the tests check. The
// pane must have no task yet, since inserting into the map replaces an entry without freeing the
// old object.
CPlayBackInteraction* PaneTest::assign(int index, int channel)
{
    SearchCondition* found = m_results.channel(channel);
    if (!found)
        return nullptr;
    auto* object = new CPlayBackInteraction;
    object->SetChannel(found->m_channel);
    object->SetFileList(found->m_files);
    // The task gets a search condition of its own, a copy, so that the one in m_results stays as
    // found for the following tests.
    object->SetSearchCondition(new SearchCondition(*found));
    m_session.m_interactions.insert(index, object);
    m_session.m_windowFiles.insert(index, found->m_files);
    pane(index)->setChannel(found->m_channel);
    // Channels count from 0 in the code and from 1 in the caption: channel 1 is shown as Disk
    // 1_Channel2.
    pane(index)->setChannelCaption(QStringLiteral("Disk 1_Channel%1").arg(channel + 1));
    return object;
}

bool PaneTest::open(int index, qint64 t)
{
    return pane(index)->openAt(time_t(t)) && waitForFrame(index);
}

// The player's current time is negative until a frame has been played. The wait runs the event
// loop, so the pane's timer keeps working meanwhile. False when the pane has no task or the time
// runs out.
bool PaneTest::waitForFrame(int index)
{
    CPlayBackInteraction* object = m_session.m_interactions.value(index);
    return object && QTest::qWaitFor([&] { return object->GetPlayer().GetCurrentTime() >= 0; }, kWaitMs);
}

void PaneTest::settings(const QString& captureLetter, const QString& clipLetter)
{
    useSettings({{CSettingsManager::CaptureSaveType, "0"},
                 {CSettingsManager::CaptureSavePath, captureLetter + ":\\shots\\"},
                 {CSettingsManager::ClipPackageSize, "0"},
                 {CSettingsManager::ClipSavePath, clipLetter + ":\\clips\\"},
                 {CSettingsManager::DownloadSavePath, "E:\\down"}});
}

QToolButton* PaneTest::button(int index, const char* name)
{
    return pane(index)->findChild<QToolButton*>(QString::fromLatin1(name));
}

// Takes the middle part of the object name: Record finds SinglePlaybackWin_RecordAction.
QAction* PaneTest::action(int index, const char* name)
{
    return pane(index)->findChild<QAction*>(QStringLiteral("SinglePlaybackWin_%1Action").arg(name));
}

// ---- Without a task -------------------------------------------------------------------------------

void PaneTest::paneWithoutTaskIgnoresEverything()
{
    // Test functions run in the order of their declaration, so pane 0 has not been given a channel
    // by assign at this point.
    SinglePlaybackWindow* p = pane(0);
    p->show();
    QSignalSpy doubles(p, &SinglePlaybackWindow::signalDoubleClicked);

    QVERIFY(!p->openAt(0));
    p->onStartOrPause();
    p->onStop();
    p->onFast();
    p->onSlow();
    p->onSingleFrame();
    p->onRecord();
    p->onSnapshot();
    p->onDigitalZoom();
    p->onUpdateOSDTime();
    // The calls that report a result have to say no, not merely do nothing.
    QVERIFY(!p->onNormal());
    QVERIFY(!p->onVoiceActionClicked());
    QVERIFY(!p->onSetVoiceState(true));
    QVERIFY(!p->onSetVoiceValue(50));
    p->onRightMouseResponse(QPoint(5, 5));
    QTest::mouseDClick(p, Qt::LeftButton);
    // With a task, entering the pane brings up its tool bar and close button; without one both
    // have to stay hidden.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(p, &enter);

    // Not a single notice of any kind: a pane without a task stays silent rather than complaining.
    QCOMPARE(Seam::records().size(), 0);
    QCOMPARE(doubles.count(), 0);
    QVERIFY(p->findChild<QPushButton*>("PlayFrame_CloseBtn")->isHidden());
    QVERIFY(p->bottomBar()->isHidden()); // a pane that never had a channel shows no tool bar
    QVERIFY(!QApplication::activePopupWidget());
    for (const char* name :
         {"PlayBottom_PauseBtn", "PlayBottom_StopBtn", "PlayBottom_RecordBtn", "PlayBottom_CaptureBtn"})
        QVERIFY2(!button(0, name)->isEnabled(), name);
    QCOMPARE(p->findChild<QLabel*>("m_pTimeLabel")->text(), QStringLiteral("0000-00-00 00:00:00"));
}

// ---- Buttons per engine state -----------------------------------------------------------------------

enum class State
{
    NoStream,
    Playing,
    PlayingFastest,
    PlayingSlowest,
    Paused,
    SingleFrame,
    Recording,
    SyncNoStream,
    SyncOpen,
};
// Lets the enum travel in a QVariant, which the State column of buttonStates needs.
Q_DECLARE_METATYPE(State)

void PaneTest::buttonStates_data()
{
    QTest::addColumn<State>("state");
    // Pause button: shown, enabled, icon, tool tip; Stop shown, enabled; Frame, Slow, Fast enabled
    // (0/1) or hidden (-1); Capture enabled; Record enabled, icon, tool tip.
    QTest::addColumn<QString>("pause");
    // The test reads the words by position: "stop 1 0 | 0 0 0" gives shown at word 1, enabled at
    // word 2, and Frame, Slow and Fast at words 4 to 6. The word stop and the bar hold places 0
    // and 3 and must not be dropped.
    QTest::addColumn<QString>("others");
    // Capture, Record, then the icon (dis, rec or recording) and the first word of the tool tip; a
    // dash leaves the tool tip unchecked.
    QTest::addColumn<QString>("media");

    QTest::newRow("no stream") << State::NoStream << "shown on start Start"
                               << "stop 1 0 | 0 0 0"
                               << "0 0 dis -";
    QTest::newRow("playing") << State::Playing << "shown on pause Pause"
                             << "stop 1 1 | 1 1 1"
                             << "1 1 rec Start";
    // At either end of the speed range the button that would go further is off, while the one
    // leading back stays on.
    QTest::newRow("playing at 8x") << State::PlayingFastest << "shown on pause Pause"
                                   << "stop 1 1 | 1 1 0"
                                   << "1 1 rec Start";
    QTest::newRow("playing at 1/8x") << State::PlayingSlowest << "shown on pause Pause"
                                     << "stop 1 1 | 1 0 1"
                                     << "1 1 rec Start";
    QTest::newRow("paused") << State::Paused << "shown on start Start"
                            << "stop 1 1 | 0 0 0"
                            << "1 0 dis Start";
    // After a single step Frame stays on for the next step, unlike in a pane that was paused.
    QTest::newRow("single frame") << State::SingleFrame << "shown on start Start"
                                  << "stop 1 1 | 1 0 0"
                                  << "1 0 dis Start";
    QTest::newRow("recording") << State::Recording << "shown on pause Pause"
                               << "stop 1 1 | 1 1 1"
                               << "1 1 recording Stop";
    // In sync the pane shows no Frame, Slow or Fast. Without a stream Stop is missing too; with
    // one, the pause button is missing and Stop is there.
    QTest::newRow("sync, no stream") << State::SyncNoStream << "shown on start Start"
                                     << "stop 0 - | - - -"
                                     << "0 0 dis -";
    QTest::newRow("sync, open") << State::SyncOpen << "hidden - - -"
                                << "stop 1 1 | - - -"
                                << "1 1 rec Start";
}

// Puts the engine into the state directly, past the pane, then has the pane read it with
// refreshControls. So the row tests how the buttons follow from the engine's state, not what a
// click happens to set.
void PaneTest::buttonStates()
{
    QFETCH(State, state);
    QFETCH(QString, pause);
    QFETCH(QString, others);
    QFETCH(QString, media);

    CPlayBackInteraction* object = assign(0, 1);
    QVERIFY(object);
    SinglePlaybackWindow* p = pane(0);
    // The two states without a stream still have a task, so they differ from the pane of
    // paneWithoutTaskIgnoresEverything.
    const bool stream = state != State::NoStream && state != State::SyncNoStream;
    if (stream)
        QVERIFY(open(0, secs(10, 0, 0)));
    ZEM_KVN::CStreamPlayer& player = object->GetPlayer();
    switch (state) {
    // Levels are powers of two: 3 is 8x and -3 is 1/8x. SetSpeed returns the level it reached,
    // which shows that the end of the range was really taken.
    case State::PlayingFastest:
        QCOMPARE(player.SetSpeed(3), 3);
        break;
    case State::PlayingSlowest:
        QCOMPARE(player.SetSpeed(-3), -3);
        break;
    case State::Paused:
        QVERIFY(object->Pause(true));
        break;
    case State::SingleFrame:
        QVERIFY(object->SingleFrame());
        break;
    case State::Recording:
        QVERIFY(object->StartRecord(-1));
        break;
    // Both sync states start sync here; what tells them apart is whether the stream was opened
    // above.
    case State::SyncNoStream:
    case State::SyncOpen:
        QVERIFY(m_session.m_pSynPlayback->StartSync());
        break;
    default:
        break;
    }
    // The engine was changed without the pane's knowledge, so its buttons have to be brought up to
    // date before they are read.
    p->refreshControls();

    const QStringList pw = pause.split(' ');
    QToolButton* pauseBtn = button(0, "PlayBottom_PauseBtn");
    // isHidden is asked, not isVisible: this test never shows the pane, and a child of a hidden
    // window is not visible even when it was not hidden itself.
    QCOMPARE(!pauseBtn->isHidden(), pw[0] == "shown");
    if (pw[0] == "shown") {
        QCOMPARE(pauseBtn->isEnabled(), pw[1] == "on");
        QVERIFY(sameIcon(pauseBtn->icon(), pw[2] == "start" ? kStartIcon : kPauseIcon));
        QCOMPARE(pauseBtn->toolTip(), pw[3]);
    }
    const QStringList ow = others.split(' ');
    QToolButton* stop = button(0, "PlayBottom_StopBtn");
    if (ow[1] == "0" && ow[2] == "-") {
        QVERIFY(stop->isHidden());
    } else {
        QVERIFY(!stop->isHidden());
        QCOMPARE(stop->isEnabled(), ow[2] == "1");
    }
    const char* const names[] = {"PlayBottom_FrameBtn", "PlayBottom_SlowBtn", "PlayBottom_FastBtn"};
    for (int i = 0; i < 3; ++i) {
        QToolButton* b = button(0, names[i]);
        // Frame, Slow and Fast are words 4, 5 and 6, in the order of names.
        const QString want = ow[4 + i];
        QVERIFY2(b->isHidden() == (want == "-"), names[i]);
        if (want != "-")
            QVERIFY2(b->isEnabled() == (want == "1"), names[i]);
    }
    const QStringList mw = media.split(' ');
    QCOMPARE(button(0, "PlayBottom_CaptureBtn")->isEnabled(), mw[0] == "1");
    QToolButton* record = button(0, "PlayBottom_RecordBtn");
    QCOMPARE(record->isEnabled(), mw[1] == "1");
    const char* icon = mw[2] == "dis" ? kRecordDisIcon : mw[2] == "rec" ? kRecordIcon : kRecordingIcon;
    QVERIFY(sameIcon(record->icon(), icon));
    // The row holds just the first word: Stop becomes "Stop Recording".
    if (mw[3] != "-")
        QCOMPARE(record->toolTip(), mw[3] + QStringLiteral(" Recording"));
}

// ---- Speed label ------------------------------------------------------------------------------------

void PaneTest::speedLabel_data()
{
    // Each step doubles or halves the speed, starting from 1x: two slows give 1/4x, and a fast
    // followed by a slow comes back to 1x.
    QTest::addColumn<QList<int>>("steps"); // +1 fast, -1 slow
    QTest::addColumn<QString>("text");
    QTest::newRow("normal, then fast") << QList<int>{1} << "2x";
    QTest::newRow("two slows") << QList<int>{-1, -1} << "1/4x";
    QTest::newRow("down to the slowest") << QList<int>{-1, -1, -1} << "1/8x";
    QTest::newRow("up to the fastest") << QList<int>{1, 1, 1} << "8x";
    QTest::newRow("fast, then slow") << QList<int>{1, -1} << "1x";
    QTest::newRow("slow") << QList<int>{-1} << "1/2x";
    QTest::newRow("fast twice") << QList<int>{1, 1} << "4x";
}

void PaneTest::speedLabel()
{
    QFETCH(QList<int>, steps);
    QFETCH(QString, text);
    QVERIFY(assign(0, 1));
    SinglePlaybackWindow* p = pane(0);
    p->show();
    QLabel* label = p->findChild<QLabel*>("m_pSpeedLabel");
    QVERIFY(open(0, secs(10, 0, 0)));
    // The steps are made while the label is hidden, so the text read after Enter shows that the
    // pane takes the current speed and not the one from when the label was last up.
    for (int step : steps)
        step > 0 ? p->onFast() : p->onSlow();
    QVERIFY(label->isHidden()); // only while the mouse is over the pane
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(p, &enter);
    QVERIFY(!label->isHidden());
    QCOMPARE(label->text(), text);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(p, &leave);
    QVERIFY(label->isHidden());
}

// ---- One flow over a real recording -------------------------------------------------------------------

void PaneTest::playFlowToTheEnd()
{
    CPlayBackInteraction* object = assign(0, 0);
    QVERIFY(object);
    SinglePlaybackWindow* p = pane(0);
    p->show();
    m_session.selectWindow(0);
    // The spies are set before the pane opens so that the first signals are counted.
    QSignalSpy times(p, &SinglePlaybackWindow::signalCurrentTime);
    QSignalSpy updates(p, &SinglePlaybackWindow::signalUpdateControlBar);

    // Channel 0's last recording is 10:00:20 to 10:00:24.
    QVERIFY(open(0, secs(10, 0, 21)));
    // One opening sends one update, carrying the pane's index and the session as a plain pointer.
    QCOMPARE(updates.count(), 1);
    QCOMPARE(updates.first().at(0).toInt(), 0);
    QCOMPARE(updates.first().at(1).value<void*>(), static_cast<void*>(&m_session));
    QLabel* time = p->findChild<QLabel*>("m_pTimeLabel");
    QTRY_VERIFY_WITH_TIMEOUT(times.count() > 0, kWaitMs);
    // The prefix stops after the tens of the seconds, so any second of this recording, 20 to 24,
    // matches.
    QVERIFY(time->text().startsWith("2024-03-05 10:00:2"));
    // The lower bound is the start of the recording and not the second 21 that was asked for, so
    // playback that begins a little before the asked time passes.
    QVERIFY(qint64(times.last().at(0).value<time_t>()) >= secs(10, 0, 20));
    // The PNG of a pane playing, with its tool bar shown.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(p, &enter);
    QVERIFY(!p->bottomBar()->isHidden());
    // A few painted frames are awaited first, so that the saved screen shows a picture.
    QTRY_VERIFY_WITH_TIMEOUT(p->videoSurface()->framesPainted() > 2, kWaitMs);
    testsupport::saveScreen(p, "pane_playing");

    QVERIFY(!p->findChild<QPushButton*>("PlayFrame_CloseBtn")->isHidden());

    p->onFast();
    QCOMPARE(object->GetPlayer().GetSpeedLevel(), 1);
    button(0, "PlayBottom_PauseBtn")->click();
    QVERIFY(object->IsPaused());
    // The task's own word is not enough here: the engine's port has to be paused as well.
    QVERIFY(portOf(object).paused);
    QCOMPARE(button(0, "PlayBottom_PauseBtn")->toolTip(), QStringLiteral("Start"));
    button(0, "PlayBottom_PauseBtn")->click();
    QVERIFY(object->IsPlaying());
    QCOMPARE(object->GetPlayer().GetSpeedLevel(), 1); // resuming keeps the speed
    QCOMPARE(portOf(object).speedLevel, 1);
    QCOMPARE(button(0, "PlayBottom_PauseBtn")->toolTip(), QStringLiteral("Pause"));

    // Playing on at 2x, the three seconds left in the recording run out by themselves; nothing
    // stops the player from here.
    QTRY_VERIFY_WITH_TIMEOUT(Seam::count(Seam::Kind::Notice) > 0, kWaitMs);
    QCOMPARE(Seam::last().text, QStringLiteral("The video has reach the end."));
    QCOMPARE(Seam::last().parentAddress, static_cast<const QWidget*>(p));
    // The stop that follows ends the polling: the notice is not repeated.
    QTest::qWait(4 * SinglePlaybackWindow::kOsdIntervalMs);
    QCOMPARE(Seam::count(Seam::Kind::Notice), 1);
    // -1 stands for no open file, as after any stop.
    QCOMPARE(object->GetPlayer().GetCurrentIndex(), -1);
    QCOMPARE(time->text(), QStringLiteral("0000-00-00 00:00:00"));
    QVERIFY(!button(0, "PlayBottom_StopBtn")->isEnabled());
    QCOMPARE(button(0, "PlayBottom_PauseBtn")->toolTip(), QStringLiteral("Start"));
}

// A start that cannot open is told once; so is a failure the player reports while playing, and a read
// error is told as a failure to play (never as the end of the video).
void PaneTest::startFailureAndReadError()
{
    // The volume table lists disk 0 alone, so drive 7 leads nowhere and the open has to fail. The
    // task is given the address of this local file, which is why the pane is released before the
    // function goes on.
    ZEM_KVN::CSingleFile missing("\\\\.\\PHYSICALDRIVE7\\missing", "\\\\.\\PHYSICALDRIVE7", 1000,
                                 secs(10, 0, 0), secs(10, 0, 9), 1, std::string(), 0);
    ZEM_KVN::CChannel channel;
    channel.SetNumber(0);
    auto* object = new CPlayBackInteraction;
    object->SetChannel(channel);
    object->SetFileList({&missing});
    m_session.m_interactions.insert(1, object);
    // Without a stream the pause button's action is a start, here one that fails.
    pane(1)->onStartOrPause();
    QCOMPARE(Seam::count(Seam::Kind::Notice), 1);
    QCOMPARE(Seam::last().text, QStringLiteral("Cannot get video from disk."));
    QCOMPARE(object->GetPlayer().GetCurrentIndex(), -1);
    // Three ticks of the pane's timer pass, to see that it does not tell the same failure again.
    QTest::qWait(3 * SinglePlaybackWindow::kOsdIntervalMs);
    QCOMPARE(Seam::count(Seam::Kind::Notice), 1);
    m_session.releaseWindow(1);

    // Failures while playing: the next file cannot be opened (channel 0's second file is gone), or
    // the recording cannot be read on (channel 2's second file has an unreadable stretch half-way).
    // Each is told once, and the pane stops once the player has ended by itself.
    for (int status :
         {int(ZEM_KVN::CStreamPlayer::StatusOpenFailed), int(ZEM_KVN::CStreamPlayer::StatusReadFailed)}) {
        const bool readError = status == ZEM_KVN::CStreamPlayer::StatusReadFailed;
        CPlayBackInteraction* playing = assign(0, readError ? 2 : 0);
        QVERIFY(playing);
        std::vector<ZEM_KVN::CSingleFile*> files = playing->GetFileList();
        // A changed copy: the files of m_results are shared by the other tests and must stay as
        // they are. The task holds a pointer to this copy, so the pane is released at the end of
        // the loop body.
        ZEM_KVN::CSingleFile gone(*files.at(1));
        gone.m_fileName += ".gone";
        if (!readError)
            playing->SetFileList({files.at(0), &gone});
        // Channel 0 starts late in its first file, at second 3 of 0 to 4, so the switch to the
        // missing second file comes soon.
        QVERIFY(open(0, readError ? secs(10, 0, 0) : secs(10, 0, 3)));
        // Cleared once playback runs, so that what is counted below comes from the failure during
        // play.
        Seam::clearRecords();
        QTRY_VERIFY_WITH_TIMEOUT(Seam::count(Seam::Kind::Notice) > 0, kWaitMs);
        QCOMPARE(playing->GetPlayer().GetStatus(), status);
        // When the notice is there the thread has to be gone already; the next test looks at the
        // time before that.
        QVERIFY(!playing->GetPlayer().IsThreadRunning());
        QCOMPARE(playing->GetPlayer().GetCurrentIndex(), -1);
        QTest::qWait(3 * SinglePlaybackWindow::kOsdIntervalMs);
        QCOMPARE(Seam::count(Seam::Kind::Notice), 1);
        QCOMPARE(Seam::last().text, readError ? QStringLiteral("Failed to play video.")
                                              : QStringLiteral("Cannot get video from disk."));
        QCOMPARE(pane(0)->findChild<QLabel*>("m_pTimeLabel")->text(), QStringLiteral("0000-00-00 00:00:00"));
        QCOMPARE(button(0, "PlayBottom_PauseBtn")->toolTip(), QStringLiteral("Start"));
        m_session.releaseWindow(0);
    }
}

// A player that failed ends its thread by itself (closing stream and port on it). While that thread
// still runs the pane leaves the player alone, so its timer never waits for the thread; once the
// thread is gone, the pane tells the failure and stops.
void PaneTest::failureIsHandledOnceThePlayerThreadHasEnded()
{
    CPlayBackInteraction* object = assign(0, 1);
    QVERIFY(object);
    QVERIFY(open(0, secs(10, 0, 0)));
    Seam::clearRecords();
    ZEM_KVN::CStreamPlayer& player = object->GetPlayer();
    // Only the status is set; the thread knows nothing of it and plays on. This holds open the
    // short moment between a failure and the end of the thread.
    player.SetStatus(ZEM_KVN::CStreamPlayer::StatusReadFailed); // as its thread sets it before ending
    QTest::qWait(3 * SinglePlaybackWindow::kOsdIntervalMs);
    QVERIFY(player.IsThreadRunning());
    QCOMPARE(Seam::count(Seam::Kind::Notice), 0);
    // The pane's timer has seen the failure by now, yet it has neither told it nor closed the
    // file.
    QVERIFY(player.GetCurrentIndex() != -1);
    // The player is stopped directly and not through the pane, so the notice that follows comes
    // from the pane's timer finding the thread gone.
    player.Stop(); // the thread ends
    QTRY_COMPARE_WITH_TIMEOUT(Seam::count(Seam::Kind::Notice), 1, kWaitMs);
    QCOMPARE(Seam::last().text, QStringLiteral("Failed to play video."));
    // The index and the port change on another thread, so they are read after that thread has
    // finished its work.
    QVERIFY(m_session.waitForReaper(kWaitMs)); // the pane's stop runs on the reaper's thread
    QCOMPARE(player.GetCurrentIndex(), -1);
    QVERIFY(!player.GetPort().IsOpen());
}

void PaneTest::openAtNegativeTimeStartsAtFirstFile()
{
    CPlayBackInteraction* object = assign(0, 0);
    QVERIFY(object);
    // A time before the first recording is not refused: playback starts in file 0, whose seconds
    // are 10:00:00 to 10:00:04.
    QVERIFY(pane(0)->openAt(time_t(-5)));
    QVERIFY(waitForFrame(0));
    const qint64 first = object->GetPlayer().GetCurrentTime();
    QVERIFY2(first >= secs(10, 0, 0) && first <= secs(10, 0, 4), qPrintable(QString::number(first)));
    QCOMPARE(object->GetPlayer().GetCurrentIndex(), 0);
}

// ---- Clips, snapshots and free space -----------------------------------------------------------------

void PaneTest::clipRestartsOnOpenAt()
{
    CPlayBackInteraction* object = assign(0, 1);
    QVERIFY(object);
    SinglePlaybackWindow* p = pane(0);
    // Clips of earlier tests stay in the folder, so files are compared with the count at the
    // start.
    const int clipsBefore = filesUnder(m_dir.filePath("E/clips"), "*.mp4").size();
    QVERIFY(open(0, secs(10, 0, 0)));
    p->onRecord();
    QCOMPARE(Seam::last().text, QStringLiteral("start recording."));
    QVERIFY(object->GetPlayer().IsRecording());
    // Gives the clip something to hold before it is closed.
    QTest::qWait(500);

    Seam::clearRecords();
    QVERIFY(p->openAt(time_t(secs(10, 0, 15))));
    // One notice, the path of the closed clip; the clip that follows starts without a "start
    // recording." of its own.
    QCOMPARE(Seam::count(Seam::Kind::Notice), 1);
    // A copy, because the seam's last record is another one after onStop and the two paths are
    // compared then.
    const Seam::Record closed = Seam::last();
    QVERIFY(closed.text.endsWith(".mp4"));
    QVERIFY(closed.flags[0] && !closed.flags[1] && !closed.flags[2]);
    QVERIFY(object->GetPlayer().IsRecording()); // a new clip from the new time
    QVERIFY(waitForFrame(0));
    QTest::qWait(500);

    // Stopping playback ends the second clip too, and its path must differ from the first: two
    // files, neither written over the other.
    p->onStop();
    QVERIFY(!object->GetPlayer().IsRecording());
    QCOMPARE(Seam::count(Seam::Kind::Notice), 2);
    QVERIFY(Seam::last().text != closed.text);
    QCOMPARE(filesUnder(m_dir.filePath("E/clips"), "*.mp4").size(), clipsBefore + 2);
}

// The clip folder turned into a plain file while a clip ran: the clip ends with its path shown, and
// the pane says that the new one could not start.
void PaneTest::clipThatCannotRestartIsSaid()
{
    CPlayBackInteraction* object = assign(0, 1);
    QVERIFY(object);
    SinglePlaybackWindow* p = pane(0);
    QVERIFY(open(0, secs(10, 0, 0)));
    p->onRecord();
    QVERIFY(object->GetPlayer().IsRecording());
    QTest::qWait(500);

    const QString clips = m_dir.filePath("E/clips");
    // The clip that is running keeps its open file through the rename and can still be finished;
    // what is gone is the place for a new one.
    QVERIFY(QDir().rename(clips, clips + "-away"));
    // Set before the plain file is made, because a failing check leaves the function at once and
    // later tests need the folder. The plain file is removed first, as a rename does not replace
    // an existing file.
    auto restore = qScopeGuard([&] {
        QFile::remove(clips);
        QDir().rename(clips + "-away", clips);
    });
    QFile plain(clips);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    Seam::clearRecords();
    // The jump itself succeeds; that the clip could not follow does not make openAt fail.
    QVERIFY(p->openAt(time_t(secs(10, 0, 15))));
    // In this order: the path of the clip that ended, then the failed start.
    QCOMPARE(Seam::count(Seam::Kind::Notice), 2);
    QVERIFY(Seam::records().first().text.endsWith(".mp4"));
    QCOMPARE(Seam::last().text, QStringLiteral("start recording failed."));
    QVERIFY(!object->GetPlayer().IsRecording());
    p->onStop();
}

void PaneTest::spaceNotices_data()
{
    QTest::addColumn<QString>("request"); // snapshot, record, or "running" (a clip that runs short)
    QTest::addColumn<QString>("capture");
    QTest::addColumn<QString>("clip");
    // Empty means that the request succeeds without a plain notice.
    QTest::addColumn<QString>("notice");

    QTest::newRow("snapshot, 400M free") << "snapshot"
                                         << "F"
                                         << "E"
                                         << "At least 512M disk space is need.";
    // The two requests have different limits, so 1 GiB free is enough for a snapshot (512M) but
    // short for a clip (2G) in the next row.
    QTest::newRow("snapshot, 1G free") << "snapshot"
                                       << "G"
                                       << "E" << QString();
    QTest::newRow("record, 1G free") << "record"
                                     << "E"
                                     << "G"
                                     << "At least 2G disk space is need.";
    QTest::newRow("clip running, drive gets short") << "running"
                                                    << "E"
                                                    << "G"
                                                    << "At least 2G disk space is need.";
    // H reports 100G free, so the space check passes and the failure comes from the folder itself.
    QTest::newRow("snapshot, folder cannot be written") << "snapshot"
                                                        << "H"
                                                        << "E"
                                                        << "Snapshot failed: the snapshot folder cannot be written.";
    QTest::newRow("record, folder cannot be written") << "record"
                                                      << "E"
                                                      << "H"
                                                      << "Recording failed: the clip folder cannot be written.";
    QTest::newRow("record, room") << "record"
                                  << "E"
                                  << "E"
                                  << "start recording.";
}

void PaneTest::spaceNotices()
{
    QFETCH(QString, request);
    QFETCH(QString, capture);
    QFETCH(QString, clip);
    QFETCH(QString, notice);
    CPlayBackInteraction* object = assign(0, 1);
    QVERIFY(object);
    SinglePlaybackWindow* p = pane(0);
    QVERIFY(open(0, secs(10, 0, 0)));
    // The folder as the test sees it: letter F is the folder F under m_dir.
    const QString captureFolder = m_dir.filePath(capture + "/shots");
    const int shotsBefore = filesUnder(captureFolder, "*.jpg").size();

    // The clip starts on the roomy drive that init chose. The notice then has to come from the
    // pane's own repeated check while the clip runs, not from a request.
    if (request == "running") {
        p->onRecord();
        QVERIFY(object->GetPlayer().IsRecording());
        Seam::clearRecords();
        settings(capture, clip); // the clip folder's drive is now short
        QTRY_VERIFY_WITH_TIMEOUT(Seam::count(Seam::Kind::Notice) > 0, kWaitMs);
        QCOMPARE(Seam::last().text, notice);
        QVERIFY(!object->GetPlayer().IsRecording());
        // Still in its first file: just the clip was ended.
        QCOMPARE(object->GetPlayer().GetCurrentIndex(), 0); // playback goes on
        return;
    }
    settings(capture, clip);
    if (request == "snapshot") {
        p->onSnapshot();
        if (notice.isEmpty()) {
            // A snapshot that was saved is announced by a different kind of notice, so it must not
            // be looked for among the plain ones.
            QCOMPARE(Seam::last().kind, Seam::Kind::SnapshotNotice);
            QCOMPARE(filesUnder(captureFolder, "*.jpg").size(), shotsBefore + 1);
            return;
        }
        QCOMPARE(filesUnder(captureFolder, "*.jpg").size(), shotsBefore);
    } else {
        p->onRecord();
        // One check for the record rows: the clip runs exactly when the row expects the start
        // notice.
        QCOMPARE(object->GetPlayer().IsRecording(), notice == "start recording.");
    }
    QCOMPARE(Seam::count(Seam::Kind::Notice), 1);
    QCOMPARE(Seam::last().text, notice);
    if (notice.contains("cannot be written")) {
        zemui::InformationDlg* shown = nullptr;
        // The notice window is not handed to the test, so it is looked for among all widgets;
        // notices of earlier tests may still exist, but hidden.
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* dialog = qobject_cast<zemui::InformationDlg*>(w); dialog && dialog->isVisible())
                shown = dialog;
        }
        QVERIFY(shown);
        QVERIFY(!testsupport::saveScreen(shown, "pane_notice_" + request + "_unwritable").isEmpty());
    }
}

void PaneTest::failedClipWriteShowsStopped()
{
    // Channel 0's recordings are 5 s files: the next file's blocks reach the clip while the limit holds.
    CPlayBackInteraction* object = assign(0, 0);
    QVERIFY(object);
    SinglePlaybackWindow* p = pane(0);
    // Starts at second 2 of a file that ends with second 4, so the next file is reached soon after
    // the limit is set.
    QVERIFY(open(0, secs(10, 0, 2)));
    p->onRecord();
    QVERIFY(object->GetPlayer().IsRecording());
    QCOMPARE(button(0, "PlayBottom_RecordBtn")->toolTip(), QStringLiteral("Stop Recording"));
    Seam::clearRecords();
    {
        // The limit ends with this block, because the clip started at the end of the test has to
        // be written normally.
        testsupport::FileSizeLimit full(1024);
        QTRY_VERIFY_WITH_TIMEOUT(Seam::count(Seam::Kind::Notice) > 0, kWaitMs);
    }
    QCOMPARE(Seam::last().text, QStringLiteral("Recording stopped: the clip could not be written."));
    QVERIFY(!object->GetPlayer().IsRecording());
    // The button has to follow although nobody clicked it.
    QCOMPARE(button(0, "PlayBottom_RecordBtn")->toolTip(), QStringLiteral("Start Recording"));
    QTest::qWait(3 * SinglePlaybackWindow::kOsdIntervalMs);
    QCOMPARE(Seam::count(Seam::Kind::Notice), 1);

    // A failed clip leaves nothing behind that blocks the next one: a new start reaches the
    // engine's port.
    p->onRecord();
    QCOMPARE(Seam::last().text, QStringLiteral("start recording."));
    QVERIFY(object->GetPlayer().GetPort().IsClipOn());
    QCOMPARE(button(0, "PlayBottom_RecordBtn")->toolTip(), QStringLiteral("Stop Recording"));
}

// ---- Sound, download dialog, geometry ------------------------------------------------------------------

void PaneTest::soundInOnePaneAtATime()
{
    CPlayBackInteraction* first = assign(0, 1);
    CPlayBackInteraction* second = assign(1, 3);
    QVERIFY(first && second);
    QVERIFY(open(0, secs(10, 0, 0)));
    QVERIFY(open(1, secs(10, 0, 0)));
    auto sounding = [](CPlayBackInteraction* o) { return o->GetPlayer().GetPort().IsSoundOn(); };

    // The second pane goes first and the first takes the sound from it, so the rule is tried
    // between two panes that both play.
    QVERIFY(pane(1)->onVoiceActionClicked());
    QVERIFY(sounding(second) && !sounding(first));
    QVERIFY(pane(0)->onVoiceActionClicked());
    QVERIFY(sounding(first) && !sounding(second));
    QVERIFY(pane(0)->onVoiceActionClicked()); // a second click closes it
    QVERIFY(!sounding(first) && !sounding(second));
}

void PaneTest::downloadDialogReused()
{
    // The pane gets a task but is not opened: a download needs no running playback.
    QVERIFY(assign(2, 0));
    SinglePlaybackWindow* p = pane(2);
    QSignalSpy selected(p, &SinglePlaybackWindow::signalSelected);
    QVERIFY(!p->downloadDialog());

    p->onDownLoad();
    // A guarded pointer turns null when its object is deleted, so the check after closeWindow
    // shows that closing the pane hides the dialog and does not destroy it.
    QPointer<CPlaybackDownLoad> dialog = p->downloadDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(m_session.m_selectedWindow, 2);
    QCOMPARE(selected.count(), 1);
    dialog->hide();

    p->onDownLoad();
    QCOMPARE(p->downloadDialog(), dialog.data());
    QVERIFY(dialog->isVisible());
    QCOMPARE(selected.count(), 1); // already the selected pane

    p->closeWindow();
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
    p->onDownLoad();
    QCOMPARE(p->downloadDialog(), dialog.data());
    dialog->hide();
}

void PaneTest::geometry_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QRect>("video");
    QTest::addColumn<QPoint>("speed");
    QTest::addColumn<QPoint>("close");
    // The title row takes 18 pixels: hidden, the video moves up from 19 to 1 and grows from 200 to
    // 218. The speed label and the close button follow the top of the video, and the label (340 +
    // 44) ends where the button (384) begins.
    QTest::newRow("title shown") << false << QRect(1, 19, 400, 200) << QPoint(340, 19) << QPoint(384, 19);
    QTest::newRow("title hidden") << true << QRect(1, 1, 400, 218) << QPoint(340, 1) << QPoint(384, 1);
}

void PaneTest::geometry()
{
    QFETCH(bool, hidden);
    QFETCH(QRect, video);
    QFETCH(QPoint, speed);
    QFETCH(QPoint, close);
    SinglePlaybackWindow* p = pane(0);
    p->show();
    p->setTitleBarHidden(hidden);
    // Reads the row's values by reference. A failing comparison leaves just this lambda, but
    // QtTest still counts the test as failed.
    auto check = [&] {
        QCOMPARE(p->videoArea()->geometry(), video);
        QCOMPARE(p->videoSurface()->size(), video.size());
        QCOMPARE(p->findChild<QLabel*>("m_pSpeedLabel")->geometry(), QRect(speed, QSize(44, 28)));
        QCOMPARE(p->findChild<QPushButton*>("PlayFrame_CloseBtn")->geometry(), QRect(close, QSize(16, 16)));
        QCOMPARE(p->findChild<QLabel*>("m_pTitlelabel")->isHidden(), hidden);
        QCOMPARE(p->findChild<QLabel*>("m_pTimeLabel")->isHidden(), hidden);
        QCOMPARE(p->findChild<QLabel*>("m_pTimeLabel")->geometry(), QRect(275, 1, 125, 18));
    };
    check();
    // A resize keeps the rule.
    video.setSize(video.size() + QSize(100, 100));
    // The label and the button keep their distance from the right edge, so 100 pixels more width
    // moves them by 100; their height above the video does not change.
    speed.rx() += 100;
    close.rx() += 100;
    p->resize(502, 320);
    // Lets the events that the resize left waiting be handled before the positions are read.
    QTest::qWait(0);
    QCOMPARE(p->videoArea()->geometry(), video);
    QCOMPARE(p->findChild<QPushButton*>("PlayFrame_CloseBtn")->pos(), close);
    // cleanup does not restore the size, and the zoom tests need a video area of 400 x 200.
    p->resize(402, 220);
}

// ---- Menu -------------------------------------------------------------------------------------------

void PaneTest::menuEntries_data()
{
    QTest::addColumn<QString>("state");
    // zoom snapshot record download sound fullscreen
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("recordText");
    QTest::addColumn<QString>("soundText");
    // Download and full screen work without a stream. The sound entry is off, yet its text is
    // "Close Sound" here.
    QTest::newRow("no stream") << "none"
                               << "0 0 0 1 0 1"
                               << "Start Recording"
                               << "Close Sound";
    QTest::newRow("paused") << "paused"
                            << "1 1 0 1 1 1"
                            << "Start Recording"
                            << "Open Sound";
    // A paused pane cannot start a clip, but one that already runs has to be stoppable, so the
    // entry stays on.
    QTest::newRow("paused, recording") << "paused-recording"
                                       << "1 1 1 1 1 1"
                                       << "Stop Recording"
                                       << "Open Sound";
    QTest::newRow("playing") << "playing"
                             << "1 1 1 1 1 1"
                             << "Start Recording"
                             << "Open Sound";
    QTest::newRow("playing, sound on") << "sound"
                                       << "1 1 1 1 1 1"
                                       << "Start Recording"
                                       << "Close Sound";
}

void PaneTest::menuEntries()
{
    QFETCH(QString, state);
    QFETCH(QString, enabled);
    QFETCH(QString, recordText);
    QFETCH(QString, soundText);
    CPlayBackInteraction* object = assign(0, 1);
    QVERIFY(object);
    SinglePlaybackWindow* p = pane(0);
    p->show();
    if (state != "none") {
        QVERIFY(open(0, secs(10, 0, 0)));
        if (state.startsWith("paused"))
            QVERIFY(object->Pause(true));
        if (state == "paused-recording")
            QVERIFY(object->StartRecord(-1));
        if (state == "sound")
            QVERIFY(object->OpenSound());
    }
    QStringList seen;
    QString menuName;
    // Has to stand before the emit below, which returns after the menu is closed again.
    whenMenuShown([&](QMenu* menu) {
        if (state == "playing")
            testsupport::saveScreen(menu, "pane_menu_playing");
        menuName = menu->objectName();
        // One digit for each action in menu order; six are expected, so a separator or a new entry
        // would fail the comparison too.
        for (QAction* a : menu->actions())
            seen << QString::number(a->isEnabled());
    });
    // The signal is sent by hand in place of a right click.
    emit p->videoArea()->customContextMenuRequested(QPoint(10, 10));
    QCOMPARE(menuName, QStringLiteral("SinglePlaybackWin_RightClick_Menu"));
    QCOMPARE(seen.join(' '), enabled);
    QCOMPARE(action(0, "Record")->text(), recordText);
    QCOMPARE(action(0, "Sound")->text(), soundText);
    QCOMPARE(action(0, "FullScreen")->text(), QStringLiteral("Full Screen"));
}

// The object is released while the menu is up; what the menu then triggers finds no object.
void PaneTest::releasedObjectIsNeverReached()
{
    QVERIFY(assign(0, 1));
    SinglePlaybackWindow* p = pane(0);
    p->show();
    QVERIFY(open(0, secs(10, 0, 0)));
    // releaseWindow runs inside the menu's event loop, the moment at which a pointer to the task
    // kept by the pane would become stale.
    whenMenuShown([&](QMenu*) { m_session.releaseWindow(0); });
    emit p->videoArea()->customContextMenuRequested(QPoint(10, 10));
    QVERIFY(!m_session.m_interactions.contains(0));
    Seam::clearRecords();
    // The actions outlive the menu and the task. Each one has to look the task up again in the
    // session, find none and do nothing.
    for (const char* name : {"Zoom", "Snapshot", "Record", "Sound"})
        action(0, name)->trigger();
    p->onUpdateOSDTime();
    p->onStartOrPause();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(p, &enter);
    QCOMPARE(Seam::records().size(), 0);
    QVERIFY(!p->isDigitalZoomOn());
}

void PaneTest::dropFromAnotherWidget()
{
    SinglePlaybackWindow* p = pane(1);
    p->show();
    QSignalSpy drops(p, &SinglePlaybackWindow::signalAcceptDrop);
    QMimeData data;
    // No source widget (from outside the program): refused.
    QDropEvent outside(QPointF(20, 20), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p, &outside);
    QCOMPARE(drops.count(), 0);
    QVERIFY(!outside.isAccepted());
}

// ---- Digital zoom -----------------------------------------------------------------------------------

void PaneTest::zoomRegion_data()
{
    QTest::addColumn<bool>("zoom");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QRect>("region"); // in picture pixels (160 x 120); empty = whole picture

    // The area of 400 x 200 shows 160 x 120 picture pixels, so x is scaled by 0.4 and y by 0.6:
    // (100, 50) becomes (40, 30) and (300, 150) becomes (120, 90), a region of 80 x 60.
    QTest::newRow("drag inside") << true << QPoint(100, 50) << QPoint(300, 150) << QRect(40, 30, 80, 60);
    QTest::newRow("drag past the right and bottom edges")
        << true << QPoint(100, 50) << QPoint(520, 260) << QRect(40, 30, 120, 90);
    // A drag up and to the left selects nothing and brings back the whole picture, as a click
    // does.
    QTest::newRow("drag past the top left corner") << true << QPoint(300, 150) << QPoint(-40, -10) << QRect();
    QTest::newRow("click without moving") << true << QPoint(100, 50) << QPoint(100, 50) << QRect();
    QTest::newRow("zoom off") << false << QPoint(100, 50) << QPoint(300, 150) << QRect();
}

void PaneTest::zoomRegion()
{
    QFETCH(bool, zoom);
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(QRect, region);
    CPlayBackInteraction* object = assign(0, 1);
    QVERIFY(object);
    SinglePlaybackWindow* p = pane(0);
    p->show();
    QVERIFY(open(0, secs(10, 0, 0)));
    QCOMPARE(p->videoArea()->size(), QSize(400, 200));
    // A zoomed picture first, so that a click must really restore the whole picture.
    QVERIFY(object->SetDisplayRegion(0.5f, 0.5f, 1.0f, 1.0f));
    // Turning zoom on leaves the region as it is. With zoom off it is reset by hand (all zeros
    // mean the whole picture), since the drag must then change nothing.
    if (zoom)
        p->onDigitalZoom();
    else
        QVERIFY(object->SetDisplayRegion(0, 0, 0, 0));
    QCOMPARE(p->isDigitalZoomOn(), zoom);

    QWidget* area = p->videoArea();
    // The mouse events go straight to the video area, so positions outside it, such as (-40, -10),
    // arrive as they would while the button is held.
    QMouseEvent down(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &down);
    if (press != release) {
        // A drag in two moves, the first at the middle, so the region has to follow from the last
        // position and not the first one reported.
        const QPoint middle = (press + release) / 2;
        for (const QPoint& at : {middle, release}) {
            QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &move);
        }
    }
    QMouseEvent up(QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(area, &up);

    const lunder::PortInfo info = portOf(object);
    // QRect() equals a rectangle of four zeros, so the rows with an empty region demand that the
    // engine reports 0 for left, top, width and height.
    QCOMPARE(QRect(info.regionLeft, info.regionTop, info.regionWidth, info.regionHeight), region);
    if (zoom && !region.isEmpty()) {
        // Counted from now on, so that the picture on screen was painted with the new region
        // before it is saved.
        const quint64 painted = p->videoSurface()->framesPainted();
        QTRY_VERIFY_WITH_TIMEOUT(p->videoSurface()->framesPainted() > painted + 2, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(p->findChild<QLabel*>("m_pTimeLabel")->text() != "0000-00-00 00:00:00",
                                 kWaitMs);
        testsupport::saveScreen(p, region.width() == 80 ? "pane_zoomed" : "pane_zoomed_to_corner");
        // Switching zoom off shows the whole picture again.
        p->onDigitalZoom();
        QVERIFY(!p->isDigitalZoomOn());
        QCOMPARE(portOf(object).regionWidth, 0);
    }
}

void PaneTest::zoomFrameDrawn_data()
{
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("frame"); // the edges' columns and rows
    QTest::newRow("inside") << QPoint(300, 150) << QRect(QPoint(100, 50), QPoint(300, 150));
    // A rectangle from two corners includes both: 399 and 199 are the last column and row of the
    // area, where a drag that leaves it has to stop.
    QTest::newRow("past the edges") << QPoint(450, 260) << QRect(QPoint(100, 50), QPoint(399, 199));
}

void PaneTest::zoomFrameDrawn()
{
    QFETCH(QPoint, to);
    QFETCH(QRect, frame);
    CPlayBackInteraction* object = assign(0, 1);
    QVERIFY(object);
    SinglePlaybackWindow* p = pane(0);
    p->show();
    QVERIFY(open(0, secs(10, 0, 0)));
    // Paused, so the picture under the frame does not change between the drag and the grab;
    // RefreshPlay then asks for the one frame that is needed.
    QVERIFY(object->Pause(true));
    lunder::VideoSurface* surface = p->videoSurface();
    // A frame handed over with the pane's draw callback.
    const quint64 before = surface->framesReceived();
    QVERIFY(object->RefreshPlay());
    QTRY_VERIFY_WITH_TIMEOUT(surface->framesReceived() > before, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!surface->currentFrame().isNull(), kWaitMs);

    p->onDigitalZoom();
    QWidget* area = p->videoArea();
    QMouseEvent down(QEvent::MouseButtonPress, QPoint(100, 50), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(area, &down);
    // The button is not released: the frame is there during the drag only, so the picture is taken
    // in the middle of it.
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);

    const QImage shot = surface->grab().toImage();
    QCOMPARE(shot.size(), QSize(400, 200));
    auto isPen = [&](int x, int y) { return QColor(shot.pixel(x, y)) == kZoomPen; };
    // Every seventh pixel of each edge is enough to notice a gap or an edge in the wrong place.
    for (int y = frame.top(); y <= frame.bottom(); y += 7) {
        QVERIFY2(isPen(frame.left(), y), qPrintable(QString("left edge at %1").arg(y)));
        QVERIFY2(isPen(frame.right(), y), qPrintable(QString("right edge at %1").arg(y)));
    }
    for (int x = frame.left(); x <= frame.right(); x += 7) {
        QVERIFY2(isPen(x, frame.top()), qPrintable(QString("top edge at %1").arg(x)));
        QVERIFY2(isPen(x, frame.bottom()), qPrintable(QString("bottom edge at %1").arg(x)));
    }
    // Inside the frame the picture is left alone.
    int inside = 0;
    // A line across the middle, kept clear of both edges: 40 points in the first row, 60 in the
    // second.
    for (int x = frame.left() + 2; x < frame.right() - 1; x += 5)
        inside += isPen(x, frame.center().y()) ? 1 : 0;
    // Not zero, because the picture itself may have a pixel of the pen's colour.
    QVERIFY(inside < 3);
    if (to == QPoint(300, 150)) {
        // The PNG of a pane with its tool bar shown while the zoom frame is dragged.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(p, &enter);
        p->bottomBar()->raise();
        testsupport::saveScreen(p, "pane_zoom_frame");
    }

    // Zoom off: nothing is drawn.
    QMouseEvent up(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The release ends the drag; then zoom goes off, and the same press and move are sent once
    // more.
    QApplication::sendEvent(area, &up);
    p->onDigitalZoom();
    QApplication::sendEvent(area, &down);
    QApplication::sendEvent(area, &move);
    const QImage plain = surface->grab().toImage();
    // One edge without the pen's colour is proof enough, since a picture pixel may match it by
    // chance at the other.
    QVERIFY(QColor(plain.pixel(frame.left(), frame.center().y())) != kZoomPen ||
            QColor(plain.pixel(frame.right(), frame.center().y())) != kZoomPen);
}

// Makes the application object that the widgets need and runs the test slots.
QTEST_MAIN(PaneTest)
#include "tst_pane.moc"
