// The playback page pressed as a user presses it: input goes through the X server, which decides
// which window a press reaches (a video surface has a window of its own), and each check reads the
// effect (the pane's time, a file written, the panes shown), never the event.
#include "DecodePackage.h"
#include "Korvane/Download/PlaybackDownLoad.h"
#include "PageFixture.h"
#include "PlaybackFixture.h"
#include "PlaybackWindow/PlayWndBottom.h"
#include "Screens.h"
#include "Settings.h"
#include "XInput.h"
#include "lunder/LunderControl.h"
#include "lunder/VideoSurface.h"

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace pagefixture;
using pbtest::filesUnder;
using pbtest::sameIcon;
using tolvaro::TestSeam;
namespace xi = testsupport::xinput;

namespace {

constexpr int kWaitMs = 30000;
const char* const kStartIcon = ":/Korvane/Images/PlayBack/Buttons/bofang_nor .png";
const char* const kEmptyTime = "0000-00-00 00:00:00";

lunder::PortInfo portOf(ZEM_KVN::CPlayBackInteraction* object)
{
    // A port not obtained reads as nothing playing.
    lunder::PortInfo info;
    if (!lunder::portInfo(object->GetPlayer().GetPort().GetPort(), &info))
        return lunder::PortInfo{};
    return info;
}

QString timeText(SinglePlaybackWindow* pane)
{
    return pane->findChild<QLabel*>("m_pTimeLabel")->text();
}

qint64 timeShown(SinglePlaybackWindow* pane)
{
    const QDateTime t = QDateTime::fromString(timeText(pane), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return t.isValid() ? t.toSecsSinceEpoch() : -1;
}

// A tool button of the pane's bar, in the bar's row or in its overflow window.
QToolButton* barButton(SinglePlaybackWindow* pane, const char* name)
{
    if (auto* button = pane->findChild<QToolButton*>(QLatin1String(name)))
        return button;
    return pane->bottomBar()->extendWindow()->findChild<QToolButton*>(QLatin1String(name));
}

// Runs act on the pop-up menu once it is up (a menu's exec() holds the caller until it closes); the
// polling ends with owner at the latest.
void whenPopupShown(QObject* owner, const std::function<void(QMenu*)>& act)
{
    auto* poll = new QTimer(owner);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(menu);
    });
    poll->start();
}

QPoint actionPoint(QMenu* menu, const char* objectName)
{
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String(objectName))
            return menu->mapToGlobal(menu->actionGeometry(action).center());
    }
    return QPoint(-1, -1);
}

} // namespace

class RealInputTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paneBar_data();
    void paneBar();
    void controlBarPauseAndStop();
    void timeBarClickShowsThatSecond();
    void fileRowDroppedOntoPane();
    void doubleClickEnlargesAndRestores();
    void gridButtons_data();
    void gridButtons();
    void menuSnapshot();
    void barsHideAfterMenuDialog_data();
    void barsHideAfterMenuDialog();

private:
    // Searches, then double-clicks the device row: its five channels play in panes 0..4.
    bool openDevice();
    SinglePlaybackWindow* pane(int i) const { return m_page->window()->panes().at(i); }
    ZEM_KVN::CPlayBackInteraction* object(int i) const
    {
        return m_page->session()->m_interactions.value(i, nullptr);
    }
    QWidget* controlButton(const char* name) const { return m_page->bar()->findChild<QWidget*>(name); }
    // The pointer comes from outside the page onto the pane's video, so the pane sees it enter.
    void hover(SinglePlaybackWindow* p);
    QPoint videoPoint(SinglePlaybackWindow* p, double fx = 0.5, double fy = 0.4) const;
    // Right-click on the pane's video (at a fraction of its height) and choose the menu's entry;
    // where the entry was clicked goes to *at.
    bool chooseFromMenu(SinglePlaybackWindow* p, const char* action, double fy = 0.4, QPoint* at = nullptr);
    // Hovers the pane and clicks the bar's button (opening the overflow window first when it is there);
    // with a name, the screen is saved just before the click.
    bool pressBarButton(SinglePlaybackWindow* p, const char* name, const QString& screen = QString());
    bool enterState(const QString& state);
    void checkEffect(const QString& button);

    QTemporaryDir m_dir;
    QString m_shots;
    QString m_clips;
    std::unique_ptr<Page> m_page;
};

void RealInputTest::initTestCase()
{
    if (!xi::available())
        QSKIP("needs the xcb platform and XTest");
    QVERIFY(m_dir.isValid());
    const QString image = m_dir.filePath("disk.img");
    QVERIFY(writeDisk(image));
    QVERIFY(useVolumes(m_dir, image));
    m_shots = m_dir.filePath("shots/");
    m_clips = m_dir.filePath("clips/");
    pbtest::useSettings({{CSettingsManager::CaptureSaveType, "0"},
                         {CSettingsManager::CaptureSavePath, m_shots},
                         {CSettingsManager::ClipPackageSize, "0"},
                         {CSettingsManager::ClipSavePath, m_clips},
                         {CSettingsManager::DownloadPackageSize, "0"},
                         {CSettingsManager::DownloadSavePath, m_dir.filePath("downloads/")}});
}

void RealInputTest::init()
{
    TestSeam::reset();
    QDir(m_shots).removeRecursively();
    QDir(m_clips).removeRecursively();
    m_page = std::make_unique<Page>();
    m_page->harness->move(40, 30);
    m_page->harness->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page->harness.get()));
}

void RealInputTest::cleanup()
{
    m_page.reset();
    xi::settle();
}

bool RealInputTest::openDevice()
{
    if (!m_page->search())
        return false;
    GroupTreeView* view = m_page->view();
    const QModelIndex row = m_page->deviceRow();
    view->scrollTo(row);
    xi::settle();
    xi::doubleClick(view->viewport()->mapToGlobal(view->visualRect(row).center()));
    if (!QTest::qWaitFor([&] { return m_page->session()->m_interactions.size() == 5; }, kWaitMs))
        return false;
    for (int i = 0; i < 5; ++i) {
        if (!QTest::qWaitFor([&] { return timeShown(pane(i)) >= secs(10, 0, 1); }, kWaitMs))
            return false;
    }
    return true;
}

QPoint RealInputTest::videoPoint(SinglePlaybackWindow* p, double fx, double fy) const
{
    const QWidget* area = p->videoArea();
    return area->mapToGlobal(QPoint(int(area->width() * fx), int(area->height() * fy)));
}

void RealInputTest::hover(SinglePlaybackWindow* p)
{
    xi::moveTo(QPoint(1910, 1070));
    xi::moveTo(videoPoint(p));
}

bool RealInputTest::chooseFromMenu(SinglePlaybackWindow* p, const char* action, double fy, QPoint* at)
{
    bool chosen = false;
    QObject scope;
    whenPopupShown(&scope, [&](QMenu* menu) {
        const QPoint point = actionPoint(menu, action);
        if (point.x() < 0) {
            menu->close();
            return;
        }
        chosen = true;
        if (at)
            *at = point;
        xi::click(point);
    });
    xi::click(videoPoint(p, 0.5, fy), 3);
    return QTest::qWaitFor([&] { return chosen && !QApplication::activePopupWidget(); }, kWaitMs);
}

bool RealInputTest::pressBarButton(SinglePlaybackWindow* p, const char* name, const QString& screen)
{
    hover(p);
    QToolButton* button = barButton(p, name);
    if (!button ||
        !QTest::qWaitFor([&] { return p->bottomBar()->isVisible() && button->isEnabled(); }, kWaitMs))
        return false;
    CPlayWndBottom* bar = p->bottomBar();
    if (button->window() == bar->extendWindow()) {
        xi::click(xi::centreOf(bar->extendButton()));
        if (!QTest::qWaitFor([&] { return bar->extendWindow()->isVisible(); }, kWaitMs))
            return false;
    }
    if (!screen.isEmpty()) {
        xi::moveTo(xi::centreOf(button));
        xi::saveServerScreen(screen);
    }
    xi::click(xi::centreOf(button));
    return true;
}

// Puts pane 0 into a size or state in which its bar must still take a click.
bool RealInputTest::enterState(const QString& state)
{
    PlaybackWindow* window = m_page->window();
    if (state == QLatin1String("enlarged")) {
        xi::doubleClick(videoPoint(pane(0)));
        return QTest::qWaitFor([&] { return window->isEnlarged(); }, kWaitMs);
    }
    if (state == QLatin1String("full screen")) {
        xi::click(xi::centreOf(controlButton("fullScreenBtn")));
        return QTest::qWaitFor([&] { return window->isFullScreenOn() && window->isWindow(); }, kWaitMs) &&
               QTest::qWaitForWindowExposed(window);
    }
    if (state == QLatin1String("digital zoom")) {
        if (!chooseFromMenu(pane(0), "SinglePlaybackWin_ZoomAction"))
            return false;
        // The region is drawn with the mouse on the video.
        xi::drag(videoPoint(pane(0), 0.2, 0.2), videoPoint(pane(0), 0.6, 0.6));
        return QTest::qWaitFor([&] { return portOf(object(0)).regionWidth > 0; }, kWaitMs);
    }
    if (state == QLatin1String("narrow")) {
        // Sixteen panes in a narrow page: the bar's right group goes to its overflow window.
        m_page->harness->resize(m_page->harness->minimumSizeHint().width(), 800);
        window->sixteenScreenSplit();
        // The bar lays itself out for the pane's width when it shows.
        hover(pane(0));
        return QTest::qWaitFor(
            [&] {
                return barButton(pane(0), "PlayBottom_CaptureBtn")->window() ==
                       pane(0)->bottomBar()->extendWindow();
            },
            kWaitMs);
    }
    return true;
}

void RealInputTest::paneBar_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("state");
    QTest::newRow("pause") << "PlayBottom_PauseBtn"
                           << "grid";
    QTest::newRow("capture") << "PlayBottom_CaptureBtn"
                             << "grid";
    QTest::newRow("record") << "PlayBottom_RecordBtn"
                            << "grid";
    QTest::newRow("close") << "PlayFrame_CloseBtn"
                           << "grid";
    QTest::newRow("slow") << "PlayBottom_SlowBtn"
                          << "grid";
    QTest::newRow("fast") << "PlayBottom_FastBtn"
                          << "grid";
    QTest::newRow("frame") << "PlayBottom_FrameBtn"
                           << "grid";
    QTest::newRow("stop") << "PlayBottom_StopBtn"
                          << "grid";
    QTest::newRow("pause enlarged") << "PlayBottom_PauseBtn"
                                    << "enlarged";
    QTest::newRow("close enlarged") << "PlayFrame_CloseBtn"
                                    << "enlarged";
    QTest::newRow("pause full screen") << "PlayBottom_PauseBtn"
                                       << "full screen";
    QTest::newRow("fast full screen") << "PlayBottom_FastBtn"
                                      << "full screen";
    QTest::newRow("pause digital zoom") << "PlayBottom_PauseBtn"
                                        << "digital zoom";
    QTest::newRow("capture overflow") << "PlayBottom_CaptureBtn"
                                      << "narrow";
}

// Every control drawn over a pane's video takes a click, in every pane size and state.
void RealInputTest::paneBar()
{
    QFETCH(QString, button);
    QFETCH(QString, state);
    QVERIFY(openDevice());
    QVERIFY2(enterState(state), qPrintable(state));
    if (button == QLatin1String("PlayFrame_CloseBtn")) {
        hover(pane(0));
        auto* close = pane(0)->findChild<QPushButton*>("PlayFrame_CloseBtn");
        QTRY_VERIFY_WITH_TIMEOUT(close->isVisible(), kWaitMs);
        xi::click(xi::centreOf(close));
    } else {
        const bool picture = QTest::currentDataTag() == QByteArray("pause");
        QVERIFY(pressBarButton(pane(0), button.toLatin1().constData(),
                               picture ? QStringLiteral("realinput-bar-over-video") : QString()));
    }
    checkEffect(button);
}

void RealInputTest::checkEffect(const QString& button)
{
    SinglePlaybackWindow* p = pane(0);
    ZEM_KVN::CPlayBackInteraction* played = object(0);
    if (button == QLatin1String("PlayFrame_CloseBtn")) {
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->session()->m_interactions.contains(0), kWaitMs);
        QVERIFY(p->channelCaption().isEmpty());
        QCOMPARE(timeText(p), QString::fromLatin1(kEmptyTime));
        QVERIFY(object(1)); // only that pane
        return;
    }
    QVERIFY(played);
    if (button == QLatin1String("PlayBottom_PauseBtn")) {
        QToolButton* pause = barButton(p, "PlayBottom_PauseBtn");
        QTRY_COMPARE_WITH_TIMEOUT(pause->toolTip(), QStringLiteral("Start"), kWaitMs);
        QVERIFY(sameIcon(pause->icon(), kStartIcon));
        QVERIFY(played->IsPaused());
        QVERIFY(portOf(played).paused);
        // The pane's time stands while the others run on.
        QTest::qWait(2 * SinglePlaybackWindow::kOsdIntervalMs);
        const QString stood = timeText(p);
        const qint64 other = timeShown(pane(1));
        QTRY_VERIFY_WITH_TIMEOUT(timeShown(pane(1)) >= other + 2, kWaitMs);
        QCOMPARE(timeText(p), stood);
        xi::saveServerScreen(
            QStringLiteral("realinput-paused-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    } else if (button == QLatin1String("PlayBottom_CaptureBtn")) {
        QTRY_COMPARE_WITH_TIMEOUT(TestSeam::count(TestSeam::Kind::SnapshotNotice), 1, kWaitMs);
        const QStringList shots = filesUnder(m_shots, "*.jpg");
        QCOMPARE(shots.size(), 1);
        const QImage shot(shots.first());
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), QSize(160, 120));
    } else if (button == QLatin1String("PlayBottom_RecordBtn")) {
        QToolButton* record = barButton(p, "PlayBottom_RecordBtn");
        QTRY_COMPARE_WITH_TIMEOUT(record->toolTip(), QStringLiteral("Stop Recording"), kWaitMs);
        QVERIFY(played->GetPlayer().IsRecording());
        // Two seconds of the pane's play go into the clip.
        const qint64 from = timeShown(p);
        QTRY_VERIFY_WITH_TIMEOUT(timeShown(p) >= from + 2, kWaitMs);
        xi::click(xi::centreOf(record));
        QTRY_VERIFY_WITH_TIMEOUT(!played->GetPlayer().IsRecording(), kWaitMs);
        QCOMPARE(record->toolTip(), QStringLiteral("Start Recording"));
        const QStringList clips = filesUnder(m_clips, "*.mp4");
        QCOMPARE(clips.size(), 1);
        QCOMPARE(TestSeam::last().text, clips.first());
        const testsupport::Decoded clip = testsupport::decodePackage(clips.first());
        QVERIFY(clip.opened);
        QVERIFY2(clip.frames >= 10, qPrintable(QString::number(clip.frames)));
        QCOMPARE(QSize(clip.width, clip.height), QSize(160, 120));
    } else if (button == QLatin1String("PlayBottom_SlowBtn") ||
               button == QLatin1String("PlayBottom_FastBtn")) {
        const bool fast = button == QLatin1String("PlayBottom_FastBtn");
        auto* speed = p->findChild<QLabel*>("m_pSpeedLabel");
        QTRY_COMPARE_WITH_TIMEOUT(speed->text(), fast ? QStringLiteral("2x") : QStringLiteral("1/2x"),
                                  kWaitMs);
        QVERIFY(speed->isVisible());
        QCOMPARE(portOf(played).speedLevel, fast ? 1 : -1);
    } else if (button == QLatin1String("PlayBottom_FrameBtn")) {
        QTRY_VERIFY_WITH_TIMEOUT(played->IsSingleFrame(), kWaitMs);
        QToolButton* frame = barButton(p, "PlayBottom_FrameBtn");
        QTRY_VERIFY_WITH_TIMEOUT(frame->isEnabled(), kWaitMs);
        QTest::qWait(2 * SinglePlaybackWindow::kOsdIntervalMs);
        // Each press shows one picture more.
        const quint64 shown = portOf(played).framesShown;
        xi::click(xi::centreOf(frame));
        QTRY_VERIFY_WITH_TIMEOUT(portOf(played).framesShown > shown, kWaitMs);
        QVERIFY(played->IsSingleFrame());
    } else if (button == QLatin1String("PlayBottom_StopBtn")) {
        QTRY_COMPARE_WITH_TIMEOUT(timeText(p), QString::fromLatin1(kEmptyTime), kWaitMs);
        QVERIFY(!played->HasStream());
        // The stream itself stops on the session's reaper.
        QTRY_COMPARE_WITH_TIMEOUT(played->GetPlayer().GetCurrentIndex(), -1, kWaitMs);
        QVERIFY(m_page->session()->m_interactions.contains(0)); // the channel stays
    } else {
        QFAIL(qPrintable(button));
    }
}

// The control bar under the grid acts on the pane a click on its video selected.
void RealInputTest::controlBarPauseAndStop()
{
    QVERIFY(openDevice());
    xi::click(videoPoint(pane(2)));
    QTRY_COMPARE_WITH_TIMEOUT(m_page->session()->m_selectedWindow, 2, kWaitMs);
    QVERIFY(pane(2)->isSelected());
    QWidget* start = controlButton("btnStart");
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), kWaitMs);
    xi::click(xi::centreOf(start));
    QTRY_VERIFY_WITH_TIMEOUT(object(2)->IsPaused(), kWaitMs);
    QVERIFY(object(1)->IsPlaying());
    QTest::qWait(2 * SinglePlaybackWindow::kOsdIntervalMs);
    const QString stood = timeText(pane(2));
    const qint64 other = timeShown(pane(1));
    QTRY_VERIFY_WITH_TIMEOUT(timeShown(pane(1)) >= other + 2, kWaitMs);
    QCOMPARE(timeText(pane(2)), stood);

    xi::click(xi::centreOf(controlButton("btnStop")));
    QTRY_COMPARE_WITH_TIMEOUT(timeText(pane(2)), QString::fromLatin1(kEmptyTime), kWaitMs);
    // The stream itself stops on the session's reaper.
    QTRY_COMPARE_WITH_TIMEOUT(object(2)->GetPlayer().GetCurrentIndex(), -1, kWaitMs);
    QVERIFY(object(1)->IsPlaying());
}

// A click on a pane's row of the time bar plays that pane from the second clicked.
void RealInputTest::timeBarClickShowsThatSecond()
{
    QVERIFY(openDevice());
    CMultiTimeSlider* slider = m_page->slider();
    // The hour's scale: a bar of 30 seconds is wide enough to aim at.
    while (slider->scaleLevel() < CMultiTimeSlider::MaxScaleLevel)
        slider->OnSlotZoomOut();
    // Back to a second the pane has played: only a seek shows it again.
    QTRY_VERIFY_WITH_TIMEOUT(timeShown(pane(0)) >= secs(10, 0, 12), kWaitMs);
    xi::settle(200);
    auto* row = static_cast<CTimeRectSeries*>(slider->chartView()->seriesAt(0));
    QTRY_VERIFY_WITH_TIMEOUT(row->lastBottom() >= row->lastTop() && row->lastTop() >= 0, kWaitMs);
    const QRect plot = slider->chartView()->plotRect();
    double min = 0, max = 0;
    slider->chartView()->horizontalAxis().getRange(&min, &max);
    const qint64 origin = slider->origin().toSecsSinceEpoch();
    const int x = plot.left() + int((secs(10, 0, 4) - origin - min) * plot.width() / (max - min));
    const QPoint point =
        slider->chartView()->mapTo(slider, QPoint(x, (row->lastTop() + row->lastBottom()) / 2));
    // The second clicked is the one the time bar reads at the pixel (the view follows the play).
    QSignalSpy clicked(m_page->timeBar, &VideoTimeSliderWidget::signalMouseClick);
    xi::click(slider->mapToGlobal(point));
    QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, kWaitMs);
    QCOMPARE(clicked.first().at(0).toInt(), 0);
    const qint64 at = clicked.first().at(1).toLongLong();
    QVERIFY2(at >= secs(10, 0, 0) && at <= secs(10, 0, 8), qPrintable(QString::number(at - secs(10, 0, 0))));
    QTRY_VERIFY_WITH_TIMEOUT(timeShown(pane(0)) >= at && timeShown(pane(0)) <= at + 2, kWaitMs);
}

// A file row dragged onto an empty pane plays there.
void RealInputTest::fileRowDroppedOntoPane()
{
    QVERIFY(openDevice());
    GroupTreeView* view = m_page->view();
    const QModelIndex file = m_page->fileRow(2, 0);
    view->scrollTo(file);
    xi::settle();
    const QPoint from = view->viewport()->mapToGlobal(view->visualRect(file).center());
    QVERIFY(!object(6));
    // The press selects the row, the move drags it.
    xi::drag(from, videoPoint(pane(6)), 20);
    QVERIFY(view->selectionModel()->isSelected(file));
    QTRY_VERIFY_WITH_TIMEOUT(object(6), kWaitMs);
    QCOMPARE(object(6)->GetChannel().m_number, object(2)->GetChannel().m_number);
    QTRY_VERIFY_WITH_TIMEOUT(timeShown(pane(6)) >= secs(10, 0, 1), kWaitMs);
}

// A double-click on a pane's video enlarges it to the whole grid; another restores the grid.
void RealInputTest::doubleClickEnlargesAndRestores()
{
    QVERIFY(openDevice());
    PlaybackWindow* window = m_page->window();
    const int side = 1 + window->splitMode();
    xi::doubleClick(videoPoint(pane(1)));
    QTRY_VERIFY_WITH_TIMEOUT(window->isEnlarged(), kWaitMs);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(pane(i)->isVisible(), i == 1);
    QTRY_COMPARE_WITH_TIMEOUT(pane(1)->size(), window->size(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(pane(1)->videoSurface()->framesPainted() > 0, kWaitMs);
    xi::settle(500);
    xi::saveServerScreen("realinput-enlarged");

    xi::doubleClick(videoPoint(pane(1)));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isEnlarged(), kWaitMs);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(pane(i)->isVisible(), i < side * side);
}

void RealInputTest::gridButtons_data()
{
    QTest::addColumn<int>("split");
    QTest::addColumn<int>("panes");
    QTest::newRow("1") << 0 << 1;
    QTest::newRow("4") << 1 << 4;
    QTest::newRow("9") << 2 << 9;
    QTest::newRow("16") << 3 << 16;
}

// The layout button's pop-up: each of its buttons shows that many panes, the playing ones first.
void RealInputTest::gridButtons()
{
    QFETCH(int, split);
    QFETCH(int, panes);
    QVERIFY(openDevice());
    PlaybackWindow* window = m_page->window();
    xi::click(xi::centreOf(controlButton("layoutBtn")));
    QToolButton* choice = m_page->bar()->layoutButton(split);
    QTRY_VERIFY_WITH_TIMEOUT(choice->isVisible(), kWaitMs);
    xi::click(xi::centreOf(choice));
    QTRY_COMPARE_WITH_TIMEOUT(window->splitMode(), split, kWaitMs);
    QVERIFY(choice->isVisible()); // a choice keeps the pop-up open
    for (int i = 0; i < 16; ++i)
        QCOMPARE(pane(i)->isVisible(), i < panes);
    xi::key("Escape");
    if (panes == 16) {
        for (int i = 0; i < 5; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(pane(i)->videoSurface()->framesPainted() > 0, kWaitMs);
        xi::moveTo(QPoint(1910, 1070));
        xi::settle(500);
        xi::saveServerScreen("realinput-sixteen");
    }
}

// The right-click menu's snapshot writes a picture of the pane.
void RealInputTest::menuSnapshot()
{
    QVERIFY(openDevice());
    QVERIFY(chooseFromMenu(pane(3), "SinglePlaybackWin_SnapshotAction"));
    QTRY_COMPARE_WITH_TIMEOUT(TestSeam::count(TestSeam::Kind::SnapshotNotice), 1, kWaitMs);
    const QStringList shots = filesUnder(m_shots, "*.jpg");
    QCOMPARE(shots.size(), 1);
    QVERIFY2(shots.first().contains(QStringLiteral("Capture/")), qPrintable(shots.first()));
    QCOMPARE(QImage(shots.first()).size(), QSize(160, 120));
}

void RealInputTest::barsHideAfterMenuDialog_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("entryBelow");
    QTest::addColumn<QString>("screen");
    // Where on pane 0 the menu opens: low, its DownLoad entry lies over the pane under it.
    QTest::newRow("entry over the next pane") << 0.7 << true << "realinput-after-download-dialog";
    QTest::newRow("entry over the same pane") << 0.1 << false << "realinput-after-download-dialog-same-pane";
}

// A dialog opened from a pane's menu and closed with its own button: once the pointer has left the
// grid, no pane shows its bar or close button, neither the pane whose menu it was nor the one the
// menu's entry lay over.
void RealInputTest::barsHideAfterMenuDialog()
{
    QFETCH(double, height);
    QFETCH(bool, entryBelow);
    QFETCH(QString, screen);
    QVERIFY(openDevice());
    PlaybackWindow* window = m_page->window();
    SinglePlaybackWindow* under = pane(entryBelow ? 1 + window->splitMode() : 0);
    QVERIFY(under->channelCaption().size() > 0); // a playing pane, which has a bar to show
    QPoint entry;
    QVERIFY(chooseFromMenu(pane(0), "SinglePlaybackWin_DownloadAction", height, &entry));
    QVERIFY(QRect(under->mapToGlobal(QPoint(0, 0)), under->size()).contains(entry));
    QPointer<CPlaybackDownLoad> dialog;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = pane(0)->downloadDialog()) && dialog->isVisible(), kWaitMs);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QWidget* cancel = dialog->findChild<QWidget*>("m_pCancelBtn");
    QVERIFY(cancel);
    xi::click(xi::centreOf(cancel));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), kWaitMs);

    // Off the grid, over the control bar under it.
    xi::moveTo(xi::centreOf(m_page->bar()));
    xi::settle(300);
    const QRect grid(window->mapToGlobal(QPoint(0, 0)), window->size());
    QVERIFY(!grid.contains(QCursor::pos()));
    // Pane 0 and the pane under it, as the server shows them.
    const QRect shot(pane(0)->mapToGlobal(QPoint(0, 0)), QSize(pane(0)->width(), 2 * pane(0)->height()));
    QScreen* server = QGuiApplication::primaryScreen();
    QVERIFY(server);
    QVERIFY(server->grabWindow(0, shot.x(), shot.y(), shot.width(), shot.height())
                .save(testsupport::screensDir() + QLatin1Char('/') + screen + QStringLiteral(".png")));
    QStringList shown;
    for (int i = 0; i < 16; ++i) {
        if (pane(i)->bottomBar()->isVisible())
            shown << QStringLiteral("bar of pane %1").arg(i);
        if (pane(i)->findChild<QPushButton*>("PlayFrame_CloseBtn")->isVisible())
            shown << QStringLiteral("close button of pane %1").arg(i);
    }
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QStringLiteral(", "))));
}

int main(int argc, char** argv)
{
    // Captures, clips and the program's own files land in a private home.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    QApplication app(argc, argv);
    PageHarness::useProgramLook(argc, argv);
    RealInputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realinput.moc"
