// The busy dialog of a seek ends with the restart behind it: Escape and the window manager's close
// box, pressed through the X server while the restart runs, leave it up, and what the user tries
// meanwhile never reaches the objects the restart uses. A seek racing the pane's polling never
// reports a restart that plays nothing. A quit while the dialog is up ends the program's loop once
// the restart has ended, with its result given to the panes.
#include "Common/LoadingWidget.h"
#include "PageFixture.h"
#include "PlaybackWindow/FindPosThread.h"
#include "Screens.h"
#include "Skin.h"
#include "Watchdog.h"
#include "XInput.h"
#include "lunder/VideoSurface.h"

#include <obrisk/ToolApplicationHull.h>
#include <tolvaro/Connect.h>
#include <tolvaro/WarningDlg.h>

#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace pagefixture;
using tolvaro::TestSeam;
namespace xinput = testsupport::xinput;

namespace {

constexpr int kWaitMs = 20000;

bool hasStream(ZEM_KVN::CPlayBackInteraction* object)
{
    return object && object->GetPlayer().GetCurrentIndex() != -1;
}

// Holds the first seek or opening that runs at its start until opened; later ones pass at once.
class RestartGate
{
public:
    RestartGate()
    {
        FindPosThread::setBeforeRestartHook([this] {
            ++m_runs;
            if (m_taken.exchange(true))
                return;
            m_reached = true;
            m_open.tryAcquire(1, 120000); // a test that never opens it still ends
            m_passed = true;
        });
    }
    ~RestartGate()
    {
        open();
        while (m_reached && !m_passed)
            QThread::msleep(1);
        FindPosThread::setBeforeRestartHook({});
    }
    void open() { m_open.release(); }
    bool reached() const { return m_reached; }
    bool passed() const { return m_passed; }
    // Seeks and openings that have reached the gate.
    int runs() const { return m_runs; }

private:
    QSemaphore m_open;
    std::atomic<int> m_runs{0};
    std::atomic<bool> m_taken{false};
    std::atomic<bool> m_reached{false};
    std::atomic<bool> m_passed{false};
};

// Runs `scenario` from the event loop once the busy dialog has shown, and notes whether the
// dialog went away before the restart had ended.
class BusyScenario : public QObject
{
public:
    BusyScenario(std::function<bool()> restartEnded, std::function<void(LoadingWidget*)> scenario)
        : m_restartEnded(std::move(restartEnded))
        , m_scenario(std::move(scenario))
    {
        qApp->installEventFilter(this);
    }
    ~BusyScenario() override { qApp->removeEventFilter(this); }
    bool hiddenBeforeRestart = false;
    int shown = 0;
    // Escape presses that reached the dialog.
    int escapes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            widget && qobject_cast<LoadingWidget*>(widget->window()))
            ++escapes;
        auto* dialog = qobject_cast<LoadingWidget*>(watched);
        if (!dialog)
            return false;
        if (event->type() == QEvent::Show && ++shown == 1)
            QTimer::singleShot(0, this, [this, dialog] { m_scenario(dialog); });
        if (event->type() == QEvent::Hide && !m_restartEnded())
            hiddenBeforeRestart = true;
        return false;
    }

private:
    std::function<bool()> m_restartEnded;
    std::function<void(LoadingWidget*)> m_scenario;
};

} // namespace

class BusyDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void escapeAndCloseBoxWaitForTheRestart_data();
    void escapeAndCloseBoxWaitForTheRestart();
    void seekRacingThePaneTimerPlays();
    void quitWhileBusyEndsTheRun_data();
    void quitWhileBusyEndsTheRun();
    void startOpensBehindTheBusyDialog_data();
    void startOpensBehindTheBusyDialog();

private:
    // Plays the channel row k in pane 0 and waits for its picture.
    void playInPaneZero(int k);
    ZEM_KVN::CPlayBackInteraction* object(int pane) const
    {
        return m_page->session()->m_interactions.value(pane);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Page> m_page;
};

void BusyDialogTest::initTestCase()
{
    if (!xinput::available())
        QSKIP("needs the xcb platform and XTest");
    QVERIFY(testsupport::applySkin());
    QVERIFY(m_dir.isValid());
    const QString image = m_dir.filePath("disk.img");
    QVERIFY(writeDisk(image));
    QVERIFY(useVolumes(m_dir, image));
}

void BusyDialogTest::init()
{
    TestSeam::reset();
    m_page = std::make_unique<Page>();
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
    QVERIFY(m_page->search());
    m_page->view()->expandAll();
}

void BusyDialogTest::cleanup()
{
    m_page.reset();
}

void BusyDialogTest::playInPaneZero(int k)
{
    m_page->session()->selectWindow(0);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->channelRow(k));
    QTRY_VERIFY_WITH_TIMEOUT(hasStream(object(0)), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_page->window()->panes().at(0)->videoSurface()->framesPainted() > 0, kWaitMs);
}

void BusyDialogTest::escapeAndCloseBoxWaitForTheRestart_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("pane's close") << QStringLiteral("close");
    QTest::newRow("row double-click") << QStringLiteral("double-click");
    QTest::newRow("second seek") << QStringLiteral("seek");
}

// The restart of a one-pane seek is held at its start while the user presses Escape, the close
// box and then something that would touch the pane: the dialog stays up until the restart has
// ended, and the pane then plays from the time sought.
void BusyDialogTest::escapeAndCloseBoxWaitForTheRestart()
{
    QFETCH(QString, then);
    playInPaneZero(1);
    SinglePlaybackWindow* pane = m_page->window()->panes().at(0);
    ZEM_KVN::CPlayBackInteraction* const before = object(0);

    bool upAfterEscape = false;
    bool upAfterCloseBox = false;
    bool upAfterAction = false;
    QString picture;
    RestartGate gate;
    BusyScenario* watch = nullptr;
    // The run that plays from the time sought has its file cut at that time.
    const auto restartEnded = [this] {
        ZEM_KVN::CPlayBackInteraction* playing = object(0);
        if (!hasStream(playing))
            return false;
        const std::shared_ptr<ZEM_KVN::CSingleFile> file = playing->GetPlayer().GetCurrentFile();
        return file && file->m_startTime >= secs(10, 0, 15);
    };
    BusyScenario scenario(restartEnded, [&](LoadingWidget* dialog) {
        struct Opener
        {
            RestartGate& gate;
            ~Opener() { gate.open(); } // also when a check below gives up
        } opener{gate};
        QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), kWaitMs);
        // The dialog takes the keyboard a little after it shows: Escape until it has had one.
        for (int i = 0; i < 200 && watch->escapes == 0 && dialog->isVisible(); ++i)
            xinput::key("Escape");
        upAfterEscape = dialog->isVisible();
        if (upAfterEscape && QTest::currentDataTag() == QLatin1String("pane's close")) {
            QTRY_VERIFY_WITH_TIMEOUT(dialog->frameNumber() > 2, kWaitMs); // a picture is up
            picture = xinput::saveServerScreen("busydialog-after-escape");
        }
        xinput::closeBox(dialog->windowHandle());
        upAfterCloseBox = dialog->isVisible();
        if (then == QLatin1String("close")) {
            const auto* close = pane->findChild<QPushButton*>("PlayFrame_CloseBtn");
            xinput::moveTo(xinput::centreOf(pane));
            xinput::click(xinput::pointIn(pane, close->geometry().center()));
        } else if (then == QLatin1String("double-click")) {
            GroupTreeView* view = m_page->view();
            const QModelIndex row = m_page->channelRow(2);
            view->scrollTo(row);
            xinput::doubleClick(xinput::pointIn(view->viewport(), view->visualRect(row).center()));
        } else {
            emit m_page->timeBar->signalMouseClick(0, time_t(secs(10, 0, 5)));
        }
        upAfterAction = dialog->isVisible();
    });
    watch = &scenario;
    emit m_page->timeBar->signalMouseClick(0, time_t(secs(10, 0, 20)));
    // The seek above returns once its dialog has closed; a restart the dialog no longer waited
    // for would still be running, or be held at the gate.
    QTRY_VERIFY_WITH_TIMEOUT(gate.passed(), kWaitMs);

    QCOMPARE(scenario.shown, 1);
    QVERIFY(scenario.escapes > 0);
    QVERIFY(upAfterEscape);
    QVERIFY(upAfterCloseBox);
    QVERIFY(upAfterAction);
    QVERIFY(!scenario.hiddenBeforeRestart);
    QCOMPARE(object(0), before);
    QTRY_VERIFY_WITH_TIMEOUT(hasStream(object(0)), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(object(0)->GetPlayer().GetCurrentTime() >= secs(10, 0, 20), kWaitMs);
    QVERIFY(object(0)->GetPlayer().GetCurrentTime() <= secs(10, 0, 29));
    QCOMPARE(TestSeam::count(TestSeam::Kind::Notice), 0);
    if (QTest::currentDataTag() == QLatin1String("pane's close"))
        QVERIFY(QFile::exists(picture));
}

// The pane polls its player (every 300 ms; here as often as the event loop turns, to meet more
// restarts) and stops one whose run has ended or failed and whose thread is gone. Each round leaves
// the player just failed (a start after the last record, on the GUI thread: the pane's timer has not
// looked yet) and then seeks into the recording while that timer still runs. The seek's restart
// must play. Rounds, not time: each is two starts.
void BusyDialogTest::seekRacingThePaneTimerPlays()
{
    playInPaneZero(1);
    SinglePlaybackWindow* pane = m_page->window()->panes().at(0);
    QTimer* poll = nullptr;
    for (QTimer* timer : pane->findChildren<QTimer*>()) {
        if (timer->interval() == SinglePlaybackWindow::kOsdIntervalMs)
            poll = timer;
    }
    QVERIFY(poll);
    poll->setInterval(0);

    constexpr int kRounds = 600;
    int silent = 0;
    for (int i = 0; i < kRounds; ++i) {
        // A run that has just failed, before the pane's timer has looked (the GUI thread is here).
        QVERIFY(!object(0)->StartPlayback(pane->videoWinId(), secs(10, 5, 0)));
        emit m_page->timeBar->signalMouseClick(0, time_t(secs(10, 0, 2 + i % 10)));
        const ZEM_KVN::CStreamPlayer& player = object(0)->GetPlayer();
        if (!hasStream(object(0)) || !player.IsThreadRunning())
            ++silent;
    }
    QCOMPARE(silent, 0);
}

void BusyDialogTest::quitWhileBusyEndsTheRun_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("quitFirst");
    QTest::addColumn<bool>("heldPastQuit");
    QTest::newRow("seek") << QStringLiteral("seek") << false << false;
    QTest::newRow("open of panes") << QStringLiteral("open") << false << false;
    QTest::newRow("Start of a stopped pane") << QStringLiteral("start") << false << false;
    QTest::newRow("pane close") << QStringLiteral("close") << false << false;
    QTest::newRow("message box over the dialog") << QStringLiteral("message") << false << false;
    QTest::newRow("quit before the dialog") << QStringLiteral("seek") << true << false;
    QTest::newRow("restart outlasting the quit") << QStringLiteral("seek") << false << true;
}

// A termination request (as SIGTERM's) comes while the busy dialog is up and its restart is held,
// or just before the dialog's loop begins; the restart then ends. The call that put the dialog up
// returns, the program's loop ends, and the panes get what the restart did as they would have
// without the quit. The program's loop runs here as in the program, so the quit ends it. A restart
// still held after the quit does not hold the call; the window's destructor waits for it.
void BusyDialogTest::quitWhileBusyEndsTheRun()
{
    QFETCH(QString, action);
    QFETCH(bool, quitFirst);
    QFETCH(bool, heldPastQuit);
    const bool open = action == QLatin1String("open");
    const bool start = action == QLatin1String("start");
    if (!open)
        playInPaneZero(1);
    SinglePlaybackWindow* pane = m_page->window()->panes().at(0);
    if (start) {
        QTest::mouseClick(pane->findChild<QToolButton*>("PlayBottom_StopBtn"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!hasStream(object(0)), kWaitMs);
    }
    ZEM_KVN::CPlayBackInteraction* const before = open ? nullptr : object(0);
    m_page->session()->selectWindow(0);
    TestSeam::clearRecords();

    RestartGate gate;
    // The restart goes on a little after the quit, from elsewhere: the GUI thread is not to
    // handle events for it any more.
    std::atomic<bool> quitAsked{false};
    std::thread releaser([&] {
        if (heldPastQuit)
            return;
        for (int i = 0; i < kWaitMs && !(gate.reached() && quitAsked); ++i)
            QThread::msleep(1);
        QThread::msleep(200);
        gate.open();
    });
    struct Joiner
    {
        std::thread& thread;
        ~Joiner() { thread.join(); }
    } joiner{releaser};

    bool upAtQuit = false;
    const auto quitWhileUp = [&](LoadingWidget* dialog) {
        if (quitFirst)
            return;
        struct Quitter
        {
            std::atomic<bool>& asked;
            ~Quitter() // also when a check below gives up
            {
                zem::ToolApplicationHull::requestQuit();
                asked = true;
            }
        } quitter{quitAsked};
        QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), kWaitMs);
        if (action == QLatin1String("close")) {
            const auto* close = pane->findChild<QPushButton*>("PlayFrame_CloseBtn");
            xinput::moveTo(xinput::centreOf(pane));
            xinput::click(xinput::pointIn(pane, close->geometry().center()));
        }
        upAtQuit = dialog->isVisible();
        if (action == QLatin1String("message")) {
            // A loop over the dialog's: the request comes from inside it.
            TestSeam::setScripted(false);
            QTimer::singleShot(0, qApp, [] { zem::ToolApplicationHull::requestQuit(); });
            zemui::WarningDlg::ShowMessageInfo(QStringLiteral("Korvane"), QStringLiteral("Note"), dialog);
            TestSeam::setScripted(true);
        }
    };
    BusyScenario scenario([] { return true; }, quitWhileUp);
    bool returned = false;
    QTimer::singleShot(0, qApp, [&] {
        if (quitFirst) {
            zem::ToolApplicationHull::requestQuit();
            quitAsked = true;
        }
        if (open)
            emit m_page->panel->signalItemDoubleClickedMessage(m_page->deviceRow());
        else if (start)
            QTest::mouseClick(m_page->bar()->findChild<QToolButton*>("btnStart"), Qt::LeftButton);
        else
            emit m_page->timeBar->signalMouseClick(0, time_t(secs(10, 0, 20)));
        returned = true;
    });
    testsupport::Watchdog watchdog(60000,
                                   QByteArray("the program's loop did not end after a quit during the busy "
                                              "dialog (row: ") +
                                       QTest::currentDataTag() + ")");
    const int code = QApplication::exec();
    watchdog.disarm();

    QVERIFY(returned);
    QCOMPARE(code, 0);
    QVERIFY(gate.passed() != heldPastQuit);
    QCOMPARE(scenario.shown, 1);
    QVERIFY(quitFirst || upAtQuit);
    for (const LoadingWidget* dialog : m_page->window()->findChildren<LoadingWidget*>())
        QVERIFY(!dialog->isVisible());
    if (heldPastQuit) {
        QVERIFY(!gate.passed());
        // The page goes as at the program's end (everything released, then the window) while the
        // restart is still held; it goes on a little later.
        testsupport::Watchdog ending(60000,
                                     "the page's end did not come after a restart that outlasted the quit");
        std::thread late([&gate] {
            QThread::msleep(300);
            gate.open();
        });
        m_page.reset();
        late.join();
        ending.disarm();
        QVERIFY(gate.passed());
        return;
    }
    // What the restart did reached the panes: each plays and is polled again, none is said to have
    // failed.
    const int panes = open ? 5 : 1;
    for (int w = 0; w < panes; ++w) {
        QVERIFY2(hasStream(object(w)), qPrintable(QStringLiteral("pane %1").arg(w)));
        QVERIFY2(m_page->window()->panes().at(w)->isPolling(), qPrintable(QStringLiteral("pane %1").arg(w)));
    }
    if (!open)
        QCOMPARE(object(0), before);
    if (!open && !start)
        QTRY_VERIFY_WITH_TIMEOUT(object(0)->GetPlayer().GetCurrentTime() >= secs(10, 0, 20), kWaitMs);
    QCOMPARE(TestSeam::count(TestSeam::Kind::Notice), 0);
}

void BusyDialogTest::startOpensBehindTheBusyDialog_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("notice");
    const QString cannotGet = QStringLiteral("Cannot get video from disk.");
    QTest::newRow("pane's Start") << "pane start" << false << QString();
    QTest::newRow("Start on the selected pane") << "bar start" << false << QString();
    QTest::newRow("Play All") << "play all" << false << QString();
    QTest::newRow("sync-mode Start") << "sync start" << false << QString();
    QTest::newRow("pane's Start in a playing group") << "group pane start" << false << QString();
    QTest::newRow("pane's Start, file gone") << "pane start" << true << cannotGet;
    QTest::newRow("Start on the selected pane, file gone")
        << "bar start" << true << QStringLiteral("Failed to play video.");
    QTest::newRow("Play All, one file gone") << "play all" << true << cannotGet;
    QTest::newRow("sync-mode Start, one file gone") << "sync start" << true << cannotGet;
    QTest::newRow("pane's Start in a playing group, file gone") << "group pane start" << true << cannotGet;
}

// Five panes play from the device row; some are stopped and a Start opens them again while the
// opening is held at its start. The GUI thread goes on with its events meanwhile (a timer of its
// own keeps firing, and it is that timer that lets the opening go on), Escape and the close box
// leave the busy dialog up, all the panes of the press open on one run, and each then plays, is
// polled and shows its controls; a pane whose file is gone is said in the words its button has
// always used. A pane started in a playing group joins it at its time and speed.
void BusyDialogTest::startOpensBehindTheBusyDialog()
{
    QFETCH(QString, press);
    QFETCH(bool, unreadable);
    QFETCH(QString, notice);
    const bool inGroup = press == QLatin1String("group pane start");
    const bool paneStart = inGroup || press == QLatin1String("pane start");
    const bool sync = inGroup || press == QLatin1String("sync start");
    const bool all = !paneStart && press != QLatin1String("bar start");
    PlaybackWindow* window = m_page->window();
    ZEM_KVN::SynPlaybackInteraction* group = m_page->session()->m_pSynPlayback;
    PlayControlBar* bar = m_page->bar();
    const auto barButton = [bar](const char* name) { return bar->findChild<QToolButton*>(name); };
    const auto paneButton = [window](int w, const char* name) {
        return window->panes().at(w)->findChild<QToolButton*>(name);
    };

    m_page->session()->selectWindow(0);
    emit m_page->panel->signalItemDoubleClickedMessage(m_page->deviceRow());
    const int count = 5;
    for (int w = 0; w < count; ++w)
        QTRY_VERIFY_WITH_TIMEOUT(hasStream(object(w)), kWaitMs);
    m_page->session()->selectWindow(0);
    if (sync) {
        QTRY_VERIFY_WITH_TIMEOUT(barButton("btnSync")->isEnabled(), kWaitMs);
        QTest::mouseClick(barButton("btnSync"), Qt::LeftButton);
        QVERIFY(window->isSyncMode());
    }
    if (inGroup) {
        // The group plays on at 2x, some seconds in, while pane 0 is stopped.
        QTest::mouseClick(barButton("btnFast"), Qt::LeftButton);
        QCOMPARE(group->GetSpeed(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(group->GetCurrentTime() >= secs(10, 0, 6), kWaitMs);
        QTest::mouseClick(paneButton(0, "PlayBottom_StopBtn"), Qt::LeftButton);
    } else if (sync) {
        QTest::mouseClick(barButton("btnStop"), Qt::LeftButton);
    } else if (all) {
        QTest::mouseClick(barButton("closeAllBtn"), Qt::LeftButton);
    } else {
        QTest::mouseClick(paneButton(0, "PlayBottom_StopBtn"), Qt::LeftButton);
    }
    const int opening = all ? count : 1;
    for (int w = 0; w < count; ++w)
        QTRY_VERIFY_WITH_TIMEOUT(hasStream(object(w)) == (w >= opening), kWaitMs);
    QVERIFY(m_page->session()->waitForReaper(kWaitMs));
    // Static: the pane's object keeps pointing at it until the page goes.
    static ZEM_KVN::CSingleFile gone("\\\\.\\PHYSICALDRIVE7\\gone", "\\\\.\\PHYSICALDRIVE7", 1000,
                                     secs(10, 0, 0), secs(10, 0, 29), 0, std::string(), 0);
    if (unreadable)
        object(0)->SetFileList({&gone});
    QVector<quint64> frames;
    for (int w = 0; w < count; ++w)
        frames << window->panes().at(w)->videoSurface()->framesPainted();
    TestSeam::clearRecords();

    // While the opening is held: Escape until the dialog has had one, then its close box.
    RestartGate gate;
    LoadingWidget* dialog = nullptr;
    BusyScenario* watch = nullptr;
    bool pressed = false;
    bool upAfterEscape = false;
    bool upAfterCloseBox = false;
    BusyScenario scenario([] { return true; },
                          [&](LoadingWidget* shown) {
                              dialog = shown;
                              struct Done
                              {
                                  bool& pressed;
                                  ~Done() { pressed = true; } // also when a check below gives up
                              } done{pressed};
                              QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), kWaitMs);
                              for (int i = 0; i < 200 && watch->escapes == 0 && dialog->isVisible(); ++i)
                                  xinput::key("Escape");
                              upAfterEscape = dialog->isVisible();
                              xinput::closeBox(dialog->windowHandle());
                              upAfterCloseBox = dialog->isVisible();
                          });
    watch = &scenario;
    // The GUI thread's own timer: it counts while the opening is held and lets it go on ten turns
    // after the presses above (and the picture of the dialog over the pane).
    const bool picture = press == QLatin1String("pane start") && !unreadable;
    QString saved;
    int ticks = 0;
    int heldAt = -1;
    int ticksWhileHeld = 0;
    QTimer tick;
    tick.setInterval(10);
    KV_CONNECT(&tick, &QTimer::timeout, &tick, [&] {
        ++ticks;
        if (heldAt < 0 && gate.reached() && pressed)
            heldAt = ticks;
        if (heldAt < 0 || ticksWhileHeld > 0 || ticks - heldAt < 10)
            return;
        if (picture) {
            if (!dialog || dialog->frameNumber() <= 2)
                return; // a picture is up first
            saved = xinput::saveServerScreen("busydialog-pane-start");
        }
        ticksWhileHeld = ticks - heldAt;
        gate.open();
    });
    tick.start();
    if (paneStart) {
        // The pane's bar shows under the pointer.
        xinput::moveTo(xinput::centreOf(window->panes().at(0)));
        QTRY_VERIFY_WITH_TIMEOUT(paneButton(0, "PlayBottom_PauseBtn")->isVisible(), kWaitMs);
    }
    QToolButton* button = paneStart                            ? paneButton(0, "PlayBottom_PauseBtn")
                          : press == QLatin1String("play all") ? barButton("playAllBtn")
                                                               : barButton("btnStart");
    QVERIFY(button && button->isEnabled());
    testsupport::Watchdog watchdog(60000, QByteArray("the Start of row ") + QTest::currentDataTag() +
                                              " did not return");
    QTest::mouseClick(button, Qt::LeftButton);
    watchdog.disarm();
    tick.stop();

    QVERIFY2(gate.reached(), "the panes were not opened behind the busy dialog");
    QVERIFY2(ticksWhileHeld >= 10, "the GUI thread stood while the panes' streams were opening");
    QCOMPARE(gate.runs(), 1);
    QCOMPARE(scenario.shown, 1);
    QVERIFY(scenario.escapes > 0);
    QVERIFY(upAfterEscape);
    QVERIFY(upAfterCloseBox);
    QVERIFY(!dialog->isVisible());
    if (picture)
        QVERIFY(QFile::exists(saved));
    for (int w = 0; w < opening; ++w) {
        const QByteArray which = "pane " + QByteArray::number(w);
        SinglePlaybackWindow* pane = window->panes().at(w);
        if (unreadable && w == 0) {
            QVERIFY2(!hasStream(object(w)), which);
            QCOMPARE(pane->findChild<QLabel*>("m_pTimeLabel")->text(), QStringLiteral("0000-00-00 00:00:00"));
            continue;
        }
        QVERIFY2(hasStream(object(w)), which);
        QVERIFY2(pane->isPolling(), which);
        if (!sync)
            QCOMPARE(paneButton(w, "PlayBottom_PauseBtn")->toolTip(), QStringLiteral("Pause"));
        QTRY_VERIFY2_WITH_TIMEOUT(pane->videoSurface()->framesPainted() > frames.at(w), which, kWaitMs);
    }
    if (inGroup) {
        const std::vector<ZEM_KVN::CPlayBackInteraction*> members = group->GetInteractions();
        QVERIFY(std::find(members.begin(), members.end(), object(0)) != members.end());
    }
    if (inGroup && !unreadable) {
        // At the group's time and speed; the group's clock did not go back to the pane's first record.
        QCOMPARE(object(0)->GetPlayer().GetSpeedLevel(), group->GetSpeed());
        QTRY_VERIFY_WITH_TIMEOUT(object(0)->GetPlayer().GetCurrentTime() >= secs(10, 0, 6), kWaitMs);
        QVERIFY(group->GetCurrentTime() >= secs(10, 0, 6));
        QVERIFY(qAbs(object(0)->GetPlayer().GetCurrentTime() - group->GetCurrentTime()) <= 3);
    }
    if (notice.isEmpty()) {
        QCOMPARE(TestSeam::count(TestSeam::Kind::Notice), 0);
    } else {
        QCOMPARE(TestSeam::count(TestSeam::Kind::Notice), 1);
        QCOMPARE(TestSeam::last().text, notice);
    }
}

QTEST_MAIN(BusyDialogTest)
#include "tst_busydialog.moc"
