/*
 * Runs one pane of the playback view, turning its buttons, menu, mouse and timer into calls on a
 * player. The pane keeps no player of its own: methods look the play object up in the session by
 * pane index and give up when there is none. A start goes through the playback window, a stop
 * through the session, and the controls are then worked out afresh from the player's state. While
 * the timer runs, its ticks show the time and deal with failures, the end and broken clips. The
 * zoom rectangle is shared with the draw callback under a mutex.
 */
#include "SinglePlaybackWindow.h"

#include "EngineHelpers.h"
#include "EngineRecords.h"
#include "Korvane/Download/PlaybackDownLoad.h"
#include "PlayBackInteraction.h"
#include "PlayWndBottom.h"
#include "PlaybackSession.h"
#include "PlaybackWindow.h"
#include "Settings.h"
#include "SynPlaybackInteraction.h"
#include "lunder/VideoSurface.h"
#include "tolvaro/Connect.h"
#include "tolvaro/Functions.h"
#include "tolvaro/InformationDlg.h"
#include "tolvaro/SnapshotInfoWnd.h"

#include <QAction>
#include <QCursor>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using ZEM_KVN::CPlayBackInteraction;

namespace {

const char* const kEmptyTime = "0000-00-00 00:00:00";
const char* const kStartIcon = ":/Korvane/Images/PlayBack/Buttons/bofang_nor .png";
const char* const kPauseIcon = ":/Korvane/Images/PlayBack/Windows/pause.png";
const char* const kRecordIcon = ":/Korvane/Images/PlayBack/Windows/record.png";
const char* const kRecordingIcon = ":/Playback/preview/Images/PlayBack/Preview/little_record_nor.png";
const char* const kRecordDisIcon = ":/Playback/preview/Images/PlayBack/Preview/record_proview_dis.png";
const char* const kZoomCursor = ":/Playback/preview/Images/PlayBack/Preview/eZoom.png";

const char* const kMenuRecord = ":/Playback/preview/Images/PlayBack/Preview/record.png";
const char* const kMenuRecording = ":/Playback/preview/Images/PlayBack/Preview/Recording.png";
const char* const kMenuSoundOn = ":/Quorind/Volume/Images/Public/Control/Volume/OpenSound.png";
const char* const kMenuSoundOff = ":/Playback/preview/Images/PlayBack/Preview/CloseSound.png";

// Enabled and disabled icons of the menu actions.
struct ActionIcons
{
    const char* enabled;
    const char* disabled;
};
const ActionIcons kZoomIcons{kZoomCursor, ":/Playback/preview/Images/PlayBack/Preview/zoom_dis.png"};
const ActionIcons kDownloadIcons{":/Playback/preview/Images/PlayBack/Preview/DownLoad.png",
                                 ":/Playback/preview/Images/PlayBack/Preview/download_dis.png"};
const ActionIcons kSnapshotIcons{":/Playback/preview/Images/PlayBack/Preview/snapshot.png",
                                 ":/Playback/preview/Images/PlayBack/Preview/capture_dis.png"};
const ActionIcons kFullScreenIcons{":/Korvane/Images/PlayBack/Preview/quanpin_nor.png",
                                   ":/Playback/preview/Images/PlayBack/Preview/full_screen_dis.png"};
const char* const kRecordDisMenuIcon = ":/Playback/preview/Images/PlayBack/Preview/record_dis.png";
const char* const kSoundDisMenuIcon = ":/Playback/preview/Images/PlayBack/Preview/sound_dis.png";

// Free space in gigabytes wanted before a clip or a snapshot is written. The values go with the
// notices' texts, 2.0 with "2G" and 0.5 with "512M", so a change here needs the texts changed as
// well.
constexpr float kClipSpaceGb = 2.0f;
constexpr float kSnapshotSpaceGb = 0.5f;

// Whether files can be saved in the folder a setting names; a missing setting is the space test's.
bool settingFolderWritable(int settingIndex)
{
    const CSettings* setting = CSettingsManager::instance()->GetSetting(settingIndex);
    return setting && IsFolderWritable(setting->GetValue());
}

// Levels run from -3 to 3 and index the table with an offset of 3: level -3 gives "1/8x", 0 gives
// "1x" and 3 gives "8x". A level outside the range gives a null string, so the label shows no
// text.
QString speedText(int level)
{
    static const char* const texts[] = {"1/8x", "1/4x", "1/2x", "1x", "2x", "4x", "8x"};
    if (level < -3 || level > 3)
        return QString();
    return QString::fromLatin1(texts[level + 3]);
}

} // namespace

// Builds the pane with nothing to play. The base constructors have already made the video area and
// the bottom bar that are filled here. The buttons start disabled, and updateButtonStates turns
// them on once the session has a play object for this index.
SinglePlaybackWindow::SinglePlaybackWindow(PlaybackSession* session, QWidget* parent)
    : CPlayerFrame(parent)
    , m_pSession(session)
    , m_pParentWindow(parent)
{
    setAcceptDrops(true);
    // No channel yet: the tool bar has nothing to act on (setChannel turns it on).
    setHoverEnabled(false);

    // The player draws through the surface; the surface takes no input, so the mouse reaches the
    // video area (which the zoom filter and the context menu watch) and the controls over it.
    m_pSurface = new lunder::VideoSurface(m_pVideoArea);
    auto* surfaceLayout = new QVBoxLayout(m_pVideoArea);
    surfaceLayout->setContentsMargins(0, 0, 0, 0);
    surfaceLayout->addWidget(m_pSurface);

    m_pTitleLabel = new QLabel(this);
    m_pTitleLabel->setObjectName(QStringLiteral("m_pTitlelabel"));
    m_pTitleLabel->setStyleSheet(QStringLiteral(
        "QLabel#m_pTitlelabel{background-color:rgb(67,68,69);color:rgb(114,147,164);font:bold;}"
        // "font:bold" alone takes the application's size, too tall for the 18-pixel line.
        "QLabel#m_pTitlelabel{font-size:12px;}"));
    m_pTimeLabel = new QLabel(QString::fromLatin1(kEmptyTime), this);
    m_pTimeLabel->setObjectName(QStringLiteral("m_pTimeLabel"));
    m_pTimeLabel->setStyleSheet(QStringLiteral(
        "QLabel#m_pTimeLabel{background-color:rgb(67,68,69);color:rgb(114,147,164);font-size:11px;font:bold;}"
        // "font:bold" resets the size above, and our wider fonts need a pixel less for the
        // date and time to fit the label's 125 pixels.
        "QLabel#m_pTimeLabel{font-size:10px;}"));
    m_pSpeedLabel = new QLabel(this);
    m_pSpeedLabel->setAlignment(Qt::AlignCenter);
    m_pSpeedLabel->hide();
    m_pSpeedLabel->setObjectName(QStringLiteral("m_pSpeedLabel"));
    m_pSpeedLabel->setStyleSheet(
        QStringLiteral("QLabel{background-color:rgb(0,0,0);color:rgb(255,255,255);font-size:14px;}"));

    m_pCloseBtn = new QPushButton(this);
    m_pCloseBtn->setStyleSheet(QStringLiteral(
        "QPushButton{ background-color:transparent; "
        "border-image:url(:/Korvane/Images/PlayBack/Preview/CloseView.png); "
        "}QPushButton:hover{ border-image:url(:/Korvane/Images/PlayBack/Preview/CloseViewHover.png); }"
        // The skin's push-button sizes must not stretch the 16 x 16 picture.
        "QPushButton{ min-width:16px; max-width:16px; min-height:16px; max-height:16px; padding:0px; "
        "border:none; }"));
    m_pCloseBtn->setFixedSize(16, 16);
    m_pCloseBtn->setObjectName(QStringLiteral("PlayFrame_CloseBtn"));
    // Shown by event() when the mouse enters a pane that has a play object.
    m_pCloseBtn->hide();

    auto makeButton = [this](const char* name) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    m_pCaptureBtn = makeButton("PlayBottom_CaptureBtn");
    m_pRecordBtn = makeButton("PlayBottom_RecordBtn");
    m_pPauseBtn = makeButton("PlayBottom_PauseBtn");
    m_pStopBtn = makeButton("PlayBottom_StopBtn");
    m_pSlowBtn = makeButton("PlayBottom_SlowBtn");
    m_pFastBtn = makeButton("PlayBottom_FastBtn");
    m_pFrameBtn = makeButton("PlayBottom_FrameBtn");
    setupToolButton(m_pCaptureBtn, tr("Capture"), QString());
    setupToolButton(m_pRecordBtn, tr("Start Recording"), QString());
    setupToolButton(m_pPauseBtn, tr("Pause"), QString::fromLatin1(kPauseIcon));
    setupToolButton(m_pStopBtn, tr("Stop Play"), QString());
    setupToolButton(m_pSlowBtn, tr("Slow Speed"), QString());
    setupToolButton(m_pFastBtn, tr("Fast Speed"), QString());
    setupToolButton(m_pFrameBtn, tr("Frame"), QString());
    m_pBottomBar->setButtons({m_pPauseBtn, m_pStopBtn, m_pSlowBtn, m_pFastBtn, m_pFrameBtn},
                             {m_pCaptureBtn, m_pRecordBtn});
    m_pBottomBar->relayout();

    auto makeAction = [this](const ActionIcons& icons, const QString& text, const char* name) {
        auto* action = new QAction(QIcon(QString::fromLatin1(icons.enabled)), text, this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    m_pZoomAction = makeAction(kZoomIcons, tr("Digital Zoom"), "SinglePlaybackWin_ZoomAction");
    m_pDownloadAction = makeAction(kDownloadIcons, tr("DownLoad"), "SinglePlaybackWin_DownloadAction");
    m_pSnapshotAction = makeAction(kSnapshotIcons, tr("Snapshot"), "SinglePlaybackWin_SnapshotAction");
    m_pRecordAction = new QAction(QIcon(QString::fromLatin1(kMenuRecord)), tr("Start Recording"), this);
    m_pRecordAction->setObjectName(QStringLiteral("SinglePlaybackWin_RecordAction"));
    m_pSoundAction = new QAction(QIcon(QString::fromLatin1(kMenuSoundOff)), tr("Open Sound"), this);
    m_pSoundAction->setObjectName(QStringLiteral("SinglePlaybackWin_SoundAction"));
    m_pFullScreenAction =
        makeAction(kFullScreenIcons, tr("Full Screen"), "SinglePlaybackWin_FullScreenAction");
    // Download and full screen are left out because they work without an open stream, as the
    // context menu also has it.
    for (QAction* action : {m_pZoomAction, m_pSnapshotAction, m_pRecordAction, m_pSoundAction})
        action->setEnabled(false);

    // Made here but not started: startOsdTimer starts it for a running player, and resetStoppedUi
    // or stopPolling stops it.
    m_pOsdTimer = new QTimer(this);
    m_pOsdTimer->setInterval(kOsdIntervalMs);

    m_zoomPen = QPen(QColor(172, 168, 168), 1, Qt::SolidLine);
    // The zoom drag is read from the video area's own mouse events in eventFilter, which gives
    // positions relative to the picture and not to the frame with its title line.
    m_pVideoArea->installEventFilter(this);

    KV_CONNECT(m_pVideoArea, &QWidget::customContextMenuRequested, this,
               &SinglePlaybackWindow::onRightMouseResponse);
    KV_CONNECT(m_pZoomAction, &QAction::triggered, this, &SinglePlaybackWindow::onDigitalZoom);
    KV_CONNECT(m_pDownloadAction, &QAction::triggered, this, &SinglePlaybackWindow::onDownLoad);
    KV_CONNECT(m_pSnapshotAction, &QAction::triggered, this, &SinglePlaybackWindow::onSnapshot);
    KV_CONNECT(m_pRecordAction, &QAction::triggered, this, &SinglePlaybackWindow::onRecord);
    KV_CONNECT(m_pSoundAction, &QAction::triggered, this, &SinglePlaybackWindow::onVoiceActionClicked);
    // The playback window's full-screen slot, reached by name through the pane's parent widget.
    KV_CONNECT(m_pFullScreenAction, &QAction::triggered, this, [this] {
        // The slot is found by its text at run time, so renaming onFullScreen in the parent would
        // still compile but leave this menu entry without effect.
        if (m_pParentWindow)
            QMetaObject::invokeMethod(m_pParentWindow, "onFullScreen");
    });
    KV_CONNECT(m_pCaptureBtn, &QToolButton::clicked, this, &SinglePlaybackWindow::onSnapshot);
    KV_CONNECT(m_pRecordBtn, &QToolButton::clicked, this, &SinglePlaybackWindow::onRecord);
    KV_CONNECT(m_pPauseBtn, &QToolButton::clicked, this, &SinglePlaybackWindow::onStartOrPause);
    KV_CONNECT(m_pStopBtn, &QToolButton::clicked, this, &SinglePlaybackWindow::onStop);
    KV_CONNECT(m_pSlowBtn, &QToolButton::clicked, this, &SinglePlaybackWindow::onSlow);
    KV_CONNECT(m_pFastBtn, &QToolButton::clicked, this, &SinglePlaybackWindow::onFast);
    KV_CONNECT(m_pFrameBtn, &QToolButton::clicked, this, &SinglePlaybackWindow::onSingleFrame);
    KV_CONNECT(m_pOsdTimer, &QTimer::timeout, this, &SinglePlaybackWindow::onUpdateOSDTime);
    KV_CONNECT(m_pCloseBtn, &QPushButton::clicked, this, &SinglePlaybackWindow::onCloseClicked);
}

// The surface goes with the pane and leaves the player's window registry, so the draw callback
// that names this pane is never called after it.
SinglePlaybackWindow::~SinglePlaybackWindow() = default;

// ---- Lookups --------------------------------------------------------------------------------------

CPlayBackInteraction* SinglePlaybackWindow::interaction() const
{
    // Null until both session and index are set, and whenever the session holds no object for the
    // pane. Callers must test the result, and must look it up again after a call that may have
    // released the object instead of keeping the old pointer.
    if (!m_pSession || m_index < 0)
        return nullptr;
    return m_pSession->m_interactions.value(m_index, nullptr);
}

// An object without a stream is a pane that has something assigned but is stopped. It is then
// offered the Start button, while a pane without an object is offered nothing new.
bool SinglePlaybackWindow::hasStream() const
{
    CPlayBackInteraction* object = interaction();
    return object && object->HasStream();
}

bool SinglePlaybackWindow::isSelectedPane() const
{
    return m_pSession && m_pSession->m_selectedWindow == m_index;
}

// Synchronous play is a state of the session, not of the pane, so panes sharing a session get the
// same answer.
bool SinglePlaybackWindow::isSyncMode() const
{
    return m_pSession && m_pSession->isSyncRunning();
}

// Silent when the pane is already selected, so signalSelected marks a real change. The session is
// updated before the signal, which lets a receiver read the new selection from it.
void SinglePlaybackWindow::selectThis()
{
    if (!m_pSession || isSelectedPane())
        return;
    m_pSession->selectWindow(m_index);
    emit signalSelected(m_index);
}

void SinglePlaybackWindow::notice(const QString& text)
{
    zemui::InformationDlg::ShowInformationAtScreenRightBottom(text, this, false, false, false);
}

// Reads the path of the last clip from the player's port, so it belongs after StopRecord, as in
// stopClip.
void SinglePlaybackWindow::clipPathNotice()
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return;
    const std::string path = object->GetPlayer().GetPort().GetLastClipPath();
    zemui::InformationDlg::ShowInformationAtScreenRightBottom(zemui::ConvertToUnicode(path.c_str(), nullptr),
                                                              this, true, false, false);
}

// Returns true only when a clip was running and has been ended here. Without an object or a clip
// it just clears the flag.
bool SinglePlaybackWindow::stopClip()
{
    CPlayBackInteraction* object = interaction();
    // Cleared before the clip ends. Otherwise the next timer tick would find the flag set with no
    // recording going on and report a failed write.
    m_bClipSeen = false;
    if (!object || !object->GetPlayer().IsRecording())
        return false;
    object->GetPlayer().StopRecord();
    clipPathNotice();
    return true;
}

// Begins a clip at time t, for a clip that had to be ended around a seek. The flag follows the
// result, and a missing play object is reported in the same way as a refused start.
void SinglePlaybackWindow::restartClip(qint64 t)
{
    CPlayBackInteraction* object = interaction();
    m_bClipSeen = object && object->StartRecord(t);
    if (!m_bClipSeen)
        notice(tr("start recording failed."));
}

void SinglePlaybackWindow::emitUpdate()
{
    // The session travels as void*, so a receiver has to cast it back to PlaybackSession and not
    // to the pane.
    emit signalUpdateControlBar(m_index, m_pSession);
}

// ---- Set-up by the playback window and the session -------------------------------------------------

void SinglePlaybackWindow::setFrameName(const QString& name)
{
    // The name has to come first, because setSelected puts the object name into its style
    // selector. With the old name the border rule would match nothing.
    setObjectName(name);
    setSelected(false);
}

// The argument is ignored. The result is the rectangle placeChildren gives the video area: the
// margins come off on each side, and the title height comes off the top unless the title is
// hidden.
void SinglePlaybackWindow::fitVideoArea(int)
{
    const int top = m_bTitleHidden ? m_iMarginY : m_iMarginY + kTitleHeight;
    m_pVideoArea->setGeometry(m_iMarginX, top, width() - 2 * m_iMarginX, height() - m_iMarginY - top);
}

void SinglePlaybackWindow::setWindowName(const QString& name)
{
    m_windowName = name;
    updateTitle();
}

// Nothing of the channel is kept here. A number of -1 means no channel and turns the hover bar
// off; any other number turns it on.
void SinglePlaybackWindow::setChannel(const ZEM_KVN::CChannel& channel)
{
    setHoverEnabled(channel.m_number != -1);
}

void SinglePlaybackWindow::setChannelCaption(const QString& caption)
{
    m_channelCaption = caption;
    updateTitle();
}

// With the window name "Win 1" and the caption "Gate" the title is "Win 1:Gate". An empty caption
// gives "Win 1" without the colon.
void SinglePlaybackWindow::updateTitle()
{
    m_pTitleLabel->setText(m_channelCaption.isEmpty() ? m_windowName
                                                      : m_windowName + QLatin1Char(':') + m_channelCaption);
}

HWND SinglePlaybackWindow::videoWinId() const
{
    return m_pSurface->videoHandle();
}

void SinglePlaybackWindow::startOsdTimer()
{
    m_pOsdTimer->start();
}

bool SinglePlaybackWindow::isPolling() const
{
    return m_pOsdTimer->isActive();
}

// Used while another thread works on the player, so that a tick does not query or stop it in the
// middle. The label keeps its last time, and startOsdTimer takes polling up again.
void SinglePlaybackWindow::stopPolling()
{
    m_pOsdTimer->stop();
}

// The pane's own buttons come first, then the signal that lets the shared control bar follow. Call
// it after any change of the player's state, since neither side watches the player for that.
void SinglePlaybackWindow::refreshControls()
{
    updateButtonStates();
    emitUpdate();
}

// ---- Buttons ------------------------------------------------------------------------------------

void SinglePlaybackWindow::setupToolButton(QToolButton* button, const QString& toolTip,
                                           const QString& iconPath)
{
    button->setToolTip(toolTip);
    // Disabled until updateButtonStates finds a play object that the button can act on.
    button->setEnabled(false);
    button->setFixedSize(16, 16);
    button->setStyleSheet(
        QStringLiteral(" QToolButton{border: transparent;color: rgb(255, 255, 255);}"
                       "QToolButton:hover{border-image: url(:/images/MainView/Preview/hover.png);}"));
    if (!iconPath.isEmpty())
        button->setIcon(QIcon(iconPath));
}

// Derives the buttons from the player alone, so it can be called at any time and as often as
// needed. Without a play object only visibility is set, and the enabled states stay as they were
// last set.
void SinglePlaybackWindow::updateButtonStates()
{
    CPlayBackInteraction* object = interaction();
    const bool stream = hasStream();
    if (isSyncMode()) {
        // Speed and frame steps belong to the whole group in synchronous play, so the pane's own
        // buttons for them disappear. Start and Stop then take turns: one is visible while the
        // other is hidden.
        m_pFastBtn->hide();
        m_pSlowBtn->hide();
        m_pFrameBtn->hide();
        if (!object)
            return;
        if (!stream) {
            m_pPauseBtn->show();
            m_pPauseBtn->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
            m_pPauseBtn->setToolTip(tr("Start"));
            m_pPauseBtn->setEnabled(true);
            m_pStopBtn->hide();
            updateMediaButtons(false, false);
        } else {
            m_pStopBtn->show();
            m_pStopBtn->setEnabled(true);
            m_pPauseBtn->hide();
            updateMediaButtons(true, object->IsPlaying());
        }
        return;
    }

    // Undoes the hiding done in synchronous mode. Without this the buttons would stay hidden after
    // the group is dissolved.
    for (QToolButton* button : {m_pPauseBtn, m_pStopBtn, m_pFastBtn, m_pSlowBtn, m_pFrameBtn})
        button->show();
    if (!object)
        return;
    auto showStart = [this] {
        m_pPauseBtn->setEnabled(true);
        m_pPauseBtn->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
        m_pPauseBtn->setToolTip(tr("Start"));
    };
    if (!stream) {
        showStart();
        for (QToolButton* button : {m_pStopBtn, m_pFrameBtn, m_pSlowBtn, m_pFastBtn})
            button->setEnabled(false);
        updateMediaButtons(false, false);
    } else if (object->IsPlaying()) {
        const int level = object->GetPlayer().GetSpeedLevel();
        m_pPauseBtn->setEnabled(true);
        m_pPauseBtn->setIcon(QIcon(QString::fromLatin1(kPauseIcon)));
        m_pPauseBtn->setToolTip(tr("Pause"));
        m_pStopBtn->setEnabled(true);
        m_pFrameBtn->setEnabled(true);
        // The speed scale ends at -3 and 3. At level 3 Fast is off and Slow is on, at level -3 the
        // other way round, and in between both are on.
        m_pSlowBtn->setEnabled(level != -3);
        m_pFastBtn->setEnabled(level != 3);
        updateMediaButtons(true, true);
    } else if (object->IsPaused() || object->IsSingleFrame()) {
        // One of the two conditions brought us here, so not paused means single-frame mode.
        // Stepping on is possible only there; a paused pane has to be started again first.
        const bool single = !object->IsPaused();
        showStart();
        m_pStopBtn->setEnabled(true);
        m_pFrameBtn->setEnabled(single);
        m_pSlowBtn->setEnabled(false);
        m_pFastBtn->setEnabled(false);
        updateMediaButtons(true, false);
    }
}

// The recording state is read from the player and not passed in, so the button also follows a clip
// that ended by itself.
void SinglePlaybackWindow::updateMediaButtons(bool stream, bool playing)
{
    CPlayBackInteraction* object = interaction();
    const bool recording = object && object->GetPlayer().IsRecording();
    auto showRecording = [this](bool on) {
        m_pRecordBtn->setIcon(QIcon(QString::fromLatin1(on ? kRecordingIcon : kRecordIcon)));
        m_pRecordBtn->setToolTip(on ? tr("Stop Recording") : tr("Start Recording"));
    };
    if (!stream) {
        m_pRecordBtn->setEnabled(false);
        m_pRecordBtn->setIcon(QIcon(QString::fromLatin1(kRecordDisIcon)));
        m_pCaptureBtn->setEnabled(false);
    } else if (playing) {
        m_pRecordBtn->setEnabled(true);
        m_pCaptureBtn->setEnabled(true);
        showRecording(recording);
    } else {
        // The standing picture can still be captured. Record stays enabled only to end a clip that
        // is already running; with playback held, a new one cannot be begun.
        m_pCaptureBtn->setEnabled(true);
        if (recording) {
            m_pRecordBtn->setEnabled(true);
            showRecording(true);
        } else {
            m_pRecordBtn->setEnabled(false);
            m_pRecordBtn->setIcon(QIcon(QString::fromLatin1(kRecordDisIcon)));
            m_pRecordBtn->setToolTip(tr("Start Recording"));
        }
    }
}

// Does nothing unless the mouse is over the pane and a stream is open. A speed change made
// elsewhere, such as by the group, therefore appears when the mouse next enters, because
// OnMouseEnter calls this again.
void SinglePlaybackWindow::updateSpeedLabel()
{
    CPlayBackInteraction* object = interaction();
    if (!m_bHover || !object || !hasStream())
        return;
    m_pSpeedLabel->setText(speedText(object->GetPlayer().GetSpeedLevel()));
    m_pSpeedLabel->show();
}

// Brings the pane back to its idle look after a stop: zoom off, time blank, speed hidden. Stopping
// the timer also ends the end-of-video and failure checks, so a notice is not given again on the
// next tick.
void SinglePlaybackWindow::resetStoppedUi()
{
    if (isDigitalZoomOn())
        exitDigitalZoom();
    // Has to precede the repaint, because Qt drops update requests for a widget whose updates are
    // disabled.
    m_pVideoArea->setUpdatesEnabled(true);
    repaintVideo();
    m_pOsdTimer->stop();
    m_pTimeLabel->setText(QString::fromLatin1(kEmptyTime));
    m_pSpeedLabel->hide();
}

// ---- Playback -----------------------------------------------------------------------------------

bool SinglePlaybackWindow::openAt(time_t t)
{
    // The open waits for queued stops and for the stream's header: never on the GUI thread, but
    // on the window's opening thread behind its busy dialog, which also gives the pane what a
    // start gives it (draw callback, timer, controls, the clip begun again).
    PlaybackWindow* window = m_pSession ? m_pSession->m_pPlaybackWindow : nullptr;
    // The object is tested first, so a pane with nothing assigned does not reach the window. False
    // covers that case, a missing window and a failed opening alike, and finishStart reports it to
    // the user.
    return interaction() && window && window->openWindowAt(t, m_index);
}

// Where a stopped pane begins: at the group's current time in synchronous play, so that it falls
// in step with the others, and otherwise at the pane's first record. Zero without a session.
qint64 SinglePlaybackWindow::startTime() const
{
    if (!m_pSession)
        return 0;
    if (isSyncMode())
        return m_pSession->m_pSynPlayback->GetCurrentTime();
    return qint64(m_pSession->firstRecordTime(m_index));
}

// Completes a start for both outcomes, which is why the result is passed in instead of being
// checked by the caller.
void SinglePlaybackWindow::finishStart(bool opened)
{
    if (isSyncMode()) {
        ZEM_KVN::SynPlaybackInteraction* group = m_pSession->m_pSynPlayback;
        // The pane takes over the group's speed before it joins, so it does not run at a speed of
        // its own inside the group.
        if (opened)
            onCtrlSpeed(group->GetSpeed());
        else
            notice(tr("Cannot get video from disk."));
        if (CPlayBackInteraction* object = interaction())
            group->AddInteraction(object);
    } else if (!opened) {
        notice(tr("Cannot get video from disk."));
    }
    updateSpeedLabel();
    refreshControls();
}

// One timer tick, in a fixed order: wait for a dying player thread, handle failures, handle the
// end, watch the clip, then show the time. A later step runs only if a play object is still there.
void SinglePlaybackWindow::onUpdateOSDTime()
{
    if (!interaction())
        return;
    // Each step looks the object up again: a notice or a stop may have released it.
    CPlayBackInteraction* object = interaction();
    {
        // A player that failed or reached the end closes its stream and ends its thread by itself;
        // the pane stops it once that thread is gone, so the stop never waits for it here.
        const ZEM_KVN::CStreamPlayer& player = object->GetPlayer();
        // Returning here leaves the matter to a later tick. The status and the finished flag stay
        // readable, so the notice is only delayed until the thread has ended.
        if ((player.GetStatus() != ZEM_KVN::CStreamPlayer::StatusOk || player.IsFinished()) &&
            player.IsThreadRunning())
            return;
    }
    // Both failures are tested before the end, so that a recording that broke off is not announced
    // as having reached its end. onStop also stops this timer, which keeps each notice to a single
    // showing.
    if (object && object->GetPlayer().GetStatus() == ZEM_KVN::CStreamPlayer::StatusOpenFailed) {
        notice(tr("Cannot get video from disk."));
        onStop();
    }
    object = interaction();
    if (object && object->GetPlayer().GetStatus() == ZEM_KVN::CStreamPlayer::StatusReadFailed) {
        // The recording could not be read on: a failure, not an end.
        notice(tr("Failed to play video."));
        onStop();
    }
    object = interaction();
    if (object && object->GetPlayer().IsFinished()) {
        notice(tr("The video has reach the end."));
        onStop();
    }
    object = interaction();
    if (!object)
        return;
    ZEM_KVN::CStreamPlayer& player = object->GetPlayer();
    if (player.IsRecording()) {
        // Remembers that a clip was running at this tick. A later tick that finds the flag set but
        // no recording knows that the clip ended without the pane asking for it.
        m_bClipSeen = true;
        // Space is tested again on each tick because the clip itself uses it up; the test made in
        // onRecord holds only for the beginning.
        if (IsDiskSpaceLow(kClipSpaceGb, CSettingsManager::ClipSavePath, QString())) {
            notice(tr("At least 2G disk space is need."));
            player.StopRecord();
            // The clip is ended directly and not through stopClip, so the flag has to be cleared
            // by hand. If it stayed set, the next tick would add a notice about a failed write.
            m_bClipSeen = false;
            refreshControls();
        }
    } else if (m_bClipSeen) {
        // The clip ended without the pane stopping it: its write failed.
        m_bClipSeen = false;
        notice(tr("Recording stopped: the clip could not be written."));
        refreshControls();
    }
    // A negative value means there is no time to show, so the label keeps its text and no signal
    // is sent.
    const qint64 t = player.GetCurrentTime();
    if (t < 0)
        return;
    // The seconds are turned into the computer's local time, not UTC.
    m_pTimeLabel->setText(QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // Only the selected pane moves the time display, otherwise several playing panes would pull it
    // back and forth. In synchronous play no pane does.
    if (isSelectedPane() && !isSyncMode())
        emit signalCurrentTime(time_t(t));
}

// One button with three meanings: it opens a stopped pane, pauses a playing one and resumes a
// paused or stepping one. The stream is tested first, because a stopped object has nothing to
// pause or resume.
void SinglePlaybackWindow::onStartOrPause()
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return;
    if (!hasStream()) {
        finishStart(openAt(time_t(startTime())));
        return;
    }
    if (object->IsPlaying()) {
        object->Pause(true);
    } else {
        // Resuming keeps the speed the pane had; PlayNormal alone would fall back to 1x.
        const int level = object->GetPlayer().GetSpeedLevel();
        // The level has to be read before this call and set after it. A pane paused at level 2
        // thus goes on at "4x".
        object->PlayNormal();
        object->GetPlayer().SetSpeed(level);
    }
    updateSpeedLabel();
    refreshControls();
}

// Goes back to normal play without restoring an earlier speed, unlike onStartOrPause. False means
// there was no object or the player refused, and the controls are then left alone.
bool SinglePlaybackWindow::onNormal()
{
    CPlayBackInteraction* object = interaction();
    if (!object || !object->PlayNormal())
        return false;
    refreshControls();
    return true;
}

// Only pauses and does not toggle, so calling it on a paused pane does not start it again.
void SinglePlaybackWindow::onPause()
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return;
    object->Pause(true);
    refreshControls();
}

void SinglePlaybackWindow::onFast()
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return;
    // The label changes only if the player took the step. The controls are refreshed in either
    // case, which greys the button out once the top level is reached.
    if (object->Fast())
        updateSpeedLabel();
    refreshControls();
}

void SinglePlaybackWindow::onSlow()
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return;
    if (object->Slow())
        updateSpeedLabel();
    refreshControls();
}

// The argument is a level from -3 to 3, the same scale that GetSpeedLevel returns, and not a
// factor. A result other than 0 counts as success here.
void SinglePlaybackWindow::onCtrlSpeed(int speed)
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return;
    if (object->GetPlayer().SetSpeed(speed) != 0)
        updateSpeedLabel();
    refreshControls();
}

void SinglePlaybackWindow::onSingleFrame()
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return;
    object->SingleFrame();
    updateSpeedLabel();
    refreshControls();
}

void SinglePlaybackWindow::onSingleFrameBack()
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return;
    object->SingleFrameBack();
    refreshControls();
}

// Stops play but keeps the pane's channel and title, so the same pane can be started again.
// closeWindow goes further and clears those too.
void SinglePlaybackWindow::onStop()
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return;
    // The clip is ended while the player is still there to close it. The object is then looked up
    // again, since the notice shown by stopClip may have let it be released.
    stopClip();
    // The stop joins the player's threads: it runs on the session's reaper. The surface goes
    // blank now and takes nothing more from the stream still closing.
    if (interaction())
        m_pSession->stopWindow(m_index);
    m_pSurface->release();
    resetStoppedUi();
    refreshControls();
}

// Toggles the clip. A running one is ended without any test, so it can be stopped even on a full
// disk; space and folder are checked only before a new one begins.
void SinglePlaybackWindow::onRecord()
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return;
    if (object->GetPlayer().IsRecording()) {
        stopClip();
    } else if (IsDiskSpaceLow(kClipSpaceGb, CSettingsManager::ClipSavePath, QString())) {
        notice(tr("At least 2G disk space is need."));
        return;
    } else if (!settingFolderWritable(CSettingsManager::ClipSavePath)) {
        notice(tr("Recording failed: the clip folder cannot be written."));
        return;
    } else if (object->StartRecord(-1)) {
        // Set at once and not left to the next tick, so a clip that breaks off before that tick is
        // still noticed and reported.
        m_bClipSeen = true;
        notice(tr("start recording."));
    } else {
        notice(tr("start recording failed."));
    }
    refreshControls();
}

// Space and folder are tested before the capture so that the user learns the cause; the last
// notice is left for a capture that fails in spite of both.
void SinglePlaybackWindow::onSnapshot()
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return;
    if (IsDiskSpaceLow(kSnapshotSpaceGb, CSettingsManager::CaptureSavePath, QString())) {
        notice(tr("At least 512M disk space is need."));
        return;
    }
    if (!settingFolderWritable(CSettingsManager::CaptureSavePath)) {
        notice(tr("Snapshot failed: the snapshot folder cannot be written."));
        return;
    }
    if (object->Capture()) {
        // The path is read after Capture has succeeded, so that it names the file just written.
        const std::string path = object->GetPlayer().GetPort().GetSnapshotPath();
        zemui::SnapshotInfoWnd::ShowInformationAtScreenRightBottom(
            zemui::ConvertToUnicode(path.c_str(), nullptr), this);
    } else {
        notice(tr("Snapshot failed."));
    }
}

bool SinglePlaybackWindow::onVoiceActionClicked()
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return false;
    if (object->GetPlayer().GetPort().IsSoundOn()) {
        object->GetPlayer().GetPort().CloseSound();
    } else {
        // One pane sounds at a time.
        for (int pane = 0; pane < 16; ++pane) {
            if (CPlayBackInteraction* other = m_pSession->m_interactions.value(pane, nullptr))
                other->GetPlayer().GetPort().CloseSound();
        }
        object->OpenSound();
    }
    refreshControls();
    return true;
}

// Acts on this pane alone: it closes no other pane's sound and does not refresh the controls, both
// of which onVoiceActionClicked does.
bool SinglePlaybackWindow::onSetVoiceState(bool open)
{
    CPlayBackInteraction* object = interaction();
    if (!object)
        return false;
    return open ? object->OpenSound() : object->GetPlayer().GetPort().CloseSound();
}

bool SinglePlaybackWindow::onSetVoiceValue(int value)
{
    CPlayBackInteraction* object = interaction();
    return object && object->SetVolume(value);
}

void SinglePlaybackWindow::onSelectedThis()
{
    selectThis();
}

void SinglePlaybackWindow::onDownLoad()
{
    // The download dialog works on this pane's index, so the pane is made the selected one first.
    selectThis();
    // The dialog is built at first use and then kept. The save path from the settings is filled in
    // only here and in closeWindow, so a folder chosen in the dialog survives hiding and showing
    // it again.
    if (!m_pDownloadDlg) {
        m_pDownloadDlg = new CPlaybackDownLoad(m_pSession, m_index, this);
        if (CSettings* setting = CSettingsManager::instance()->GetSetting(CSettingsManager::DownloadSavePath))
            m_pDownloadDlg->setSavePath(setting->GetValue());
        KV_CONNECT(m_pDownloadDlg.data(), &CPlaybackDownLoad::SignalBeginDownLoad, this,
                   &SinglePlaybackWindow::onSetDownState);
    }
    m_pDownloadDlg->setWindowName(m_pTitleLabel->text());
    // Called at each opening and not just the first, because the pane's records may have changed
    // since the dialog was built.
    m_pDownloadDlg->InitDownloadFiles();
    m_pDownloadDlg->show();
    m_pDownloadDlg->setBackupMode(m_bBackupMode);
}

void SinglePlaybackWindow::onSetDownState() {}

CPlaybackDownLoad* SinglePlaybackWindow::downloadDialog() const
{
    return m_pDownloadDlg.data();
}

// Ends what the pane is doing and clears its channel, but leaves the play object in the session;
// onCloseClicked releases that. A pane without an object returns at once.
void SinglePlaybackWindow::closeWindow()
{
    if (!interaction())
        return;
    stopClip();
    // A running download is stopped and the dialog emptied, so that it does not show the old
    // channel's files when the pane is used again. The dialog itself is kept.
    if (m_pDownloadDlg) {
        if (CSettings* setting = CSettingsManager::instance()->GetSetting(CSettingsManager::DownloadSavePath))
            m_pDownloadDlg->setSavePath(setting->GetValue());
        m_pDownloadDlg->OnStopDonload();
        m_pDownloadDlg->hide();
        m_pDownloadDlg->reset();
    }
    // Ends the stream, timer and zoom. Its own call to stopClip finds no clip running by now, so
    // the path is not announced twice.
    onStop();
    setChannel(ZEM_KVN::CChannel());
    m_channelCaption.clear();
    updateTitle();
}

void SinglePlaybackWindow::onCloseClicked()
{
    selectThis();
    // Has to come before releaseWindow: once the session has dropped the object, closeWindow would
    // return at its first test and leave the clip, the download and the title as they were.
    closeWindow();
    if (m_pSession)
        m_pSession->releaseWindow(m_index);
    // The mouse is still over the pane after the click, so no Leave event will hide the bar and
    // the button now.
    m_pBottomBar->hide();
    m_pCloseBtn->hide();
    refreshControls();
}

// ---- Menu ---------------------------------------------------------------------------------------

void SinglePlaybackWindow::setMenuActionsEnabled(bool zoom, bool snapshot, bool record, bool download,
                                                 bool sound, bool fullScreen)
{
    auto apply = [](QAction* action, bool on, const ActionIcons& icons) {
        action->setEnabled(on);
        action->setIcon(QIcon(QString::fromLatin1(on ? icons.enabled : icons.disabled)));
    };
    apply(m_pZoomAction, zoom, kZoomIcons);
    apply(m_pSnapshotAction, snapshot, kSnapshotIcons);
    apply(m_pDownloadAction, download, kDownloadIcons);
    apply(m_pFullScreenAction, fullScreen, kFullScreenIcons);
    // Record and sound have more than two icons, so when enabled they get icon and text from
    // onRightMouseResponse, which knows whether a clip or sound is on. Only the disabled look is
    // set here.
    m_pRecordAction->setEnabled(record);
    if (!record) {
        m_pRecordAction->setIcon(QIcon(QString::fromLatin1(kRecordDisMenuIcon)));
        m_pRecordAction->setToolTip(tr("Start Recording"));
    }
    m_pSoundAction->setEnabled(sound);
    if (!sound) {
        m_pSoundAction->setIcon(QIcon(QString::fromLatin1(kSoundDisMenuIcon)));
        m_pSoundAction->setText(tr("Close Sound"));
    }
}

void SinglePlaybackWindow::onRightMouseResponse(const QPoint&)
{
    CPlayBackInteraction* object = interaction();
    // No menu is offered for a pane that has nothing to search or play, even if a play object
    // exists.
    if (!object || !object->HasSearchCondition())
        return;
    QMenu menu(this);
    menu.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    menu.setAttribute(Qt::WA_TranslucentBackground);
    menu.setStyleSheet(QStringLiteral("background:rgba(50, 51, 52, 0.8);"));
    menu.setObjectName(QStringLiteral("SinglePlaybackWin_RightClick_Menu"));
    menu.addAction(m_pZoomAction);
    menu.addAction(m_pSnapshotAction);
    menu.addAction(m_pRecordAction);
    menu.addAction(m_pDownloadAction);
    menu.addAction(m_pSoundAction);
    // The parent's frameless flag serves as the sign of full-screen mode, so the entry's text
    // depends on the window setting that flag when it changes mode.
    const bool fullScreen = m_pParentWindow && (m_pParentWindow->windowFlags() & Qt::FramelessWindowHint);
    m_pFullScreenAction->setText(fullScreen ? tr("Exit Full Screen") : tr("Full Screen"));
    menu.addAction(m_pFullScreenAction);

    const bool stream = hasStream();
    const bool playing = stream && object->IsPlaying();
    const bool recording = object->GetPlayer().IsRecording();
    // The flags stand for zoom, snapshot, record, download, sound and full screen. Without a
    // stream only download and full screen remain. A paused pane keeps record enabled only while a
    // clip is running, so that it can be ended.
    if (!stream)
        setMenuActionsEnabled(false, false, false, true, false, true);
    else
        setMenuActionsEnabled(true, true, playing || recording, true, true, true);
    // Runs after setMenuActionsEnabled because it replaces icons and texts set there; in the other
    // order the disabled look would win over the real state.
    if (!stream) {
        m_pRecordAction->setIcon(QIcon(QString::fromLatin1(kMenuRecord)));
        m_pRecordAction->setText(tr("Start Recording"));
    } else {
        const bool soundOn = object->GetPlayer().GetPort().IsSoundOn();
        m_pSoundAction->setIcon(QIcon(QString::fromLatin1(soundOn ? kMenuSoundOn : kMenuSoundOff)));
        m_pSoundAction->setText(soundOn ? tr("Close Sound") : tr("Open Sound"));
        m_pRecordAction->setIcon(QIcon(QString::fromLatin1(recording ? kMenuRecording : kMenuRecord)));
        m_pRecordAction->setText(recording ? tr("Stop Recording") : tr("Start Recording"));
    }
    // The chosen entry runs once the menu has returned, not from inside the menu's click: Qt takes
    // the menu for the widget under the mouse when that click has been delivered, so a dialog opened
    // from inside it would make the page's Leave skip the pane under the pointer, whose bar then
    // stays (a window manager's crossing events hide this).
    QAction* chosen = nullptr;
    {
        // The blockers have to live until exec has returned. exec still hands back the chosen
        // action, and leaving the block restores the signals, without which the trigger below
        // would reach no slot.
        std::vector<QSignalBlocker> held;
        for (QAction* action : menu.actions())
            held.emplace_back(action);
        chosen = menu.exec(QCursor::pos());
    }
    // Null when the menu was dismissed without a choice.
    if (chosen)
        chosen->trigger();
}

// ---- Mouse, painting, geometry --------------------------------------------------------------------

void SinglePlaybackWindow::mousePressEvent(QMouseEvent* e)
{
    selectThis();
    // Sent even if the pane was selected before, when selectThis sends nothing, so a click always
    // brings the control bar up to date with this pane.
    emitUpdate();
    CPlayerFrame::mousePressEvent(e);
}

// A pane without a stream ignores the double click, so an empty pane cannot be enlarged this way.
void SinglePlaybackWindow::mouseDoubleClickEvent(QMouseEvent*)
{
    if (hasStream())
        emit signalDoubleClicked(m_index);
}

// Only something dragged from another widget of the program (the record tree) is taken; the data
// is not looked at. True when the event was accepted.
static bool acceptFromOtherWidget(QDropEvent* e, const QWidget* self)
{
    const auto* source = qobject_cast<const QWidget*>(e->source());
    // Qt gives a null source for a drag that comes from another application, so this refuses those
    // as well as a drag that began on the pane itself.
    if (!source || source == self) {
        e->ignore();
        return false;
    }
    e->setDropAction(Qt::MoveAction);
    e->accept();
    return true;
}

void SinglePlaybackWindow::dragEnterEvent(QDragEnterEvent* e)
{
    acceptFromOtherWidget(e, this);
}

void SinglePlaybackWindow::dragMoveEvent(QDragMoveEvent* e)
{
    acceptFromOtherWidget(e, this);
}

void SinglePlaybackWindow::dropEvent(QDropEvent* e)
{
    // Only the pane's index is sent. What was dragged has to be found out by the receiver, since
    // the event's data is not passed on.
    if (acceptFromOtherWidget(e, this))
        emit signalAcceptDrop(m_index);
}

void SinglePlaybackWindow::paintEvent(QPaintEvent* e)
{
    if (CPlayBackInteraction* object = interaction()) {
        if (object->HasStream())
            object->RefreshPlay();
    }
    CPlayerFrame::paintEvent(e);
}

// Handles the close button and then hands the event to the base class, which shows the bar and
// calls OnMouseEnter. The buttons are brought up to date before that, so the bar does not appear
// with an old state.
bool SinglePlaybackWindow::event(QEvent* e)
{
    if (e->type() == QEvent::Enter) {
        if (interaction()) {
            m_pCloseBtn->show();
            updateButtonStates();
        }
    } else if (e->type() == QEvent::Leave) {
        m_pCloseBtn->hide();
    }
    return CPlayerFrame::event(e);
}

void SinglePlaybackWindow::OnMouseEnter()
{
    // Set before the call, because updateSpeedLabel shows nothing while the flag is false.
    m_bHover = true;
    updateSpeedLabel();
}

void SinglePlaybackWindow::OnMouseLeave()
{
    // Clearing the flag also keeps later speed changes from bringing the label back while the
    // mouse is elsewhere.
    m_bHover = false;
    m_pSpeedLabel->hide();
    setCursor(Qt::ArrowCursor);
}

// Places the pane's children for the current size and title setting. With a width of 400 the time
// label begins at x 273, the speed label covers 338 to 381 and the close button 382 to 397, just
// inside the border.
void SinglePlaybackWindow::placeChildren()
{
    const int w = width();
    const int h = height();
    if (m_bTitleHidden)
        m_pVideoArea->setGeometry(m_iMarginX, m_iMarginY, w - 2 * m_iMarginX, h - 2 * m_iMarginY);
    else
        m_pVideoArea->setGeometry(m_iMarginX, m_iMarginY + kTitleHeight, w - 2 * m_iMarginX,
                                  h - 2 * m_iMarginY - kTitleHeight);
    m_pTitleLabel->setVisible(!m_bTitleHidden);
    m_pTimeLabel->setVisible(!m_bTitleHidden);
    m_pTitleLabel->setGeometry(1, 1, w - 127, kTitleHeight);
    m_pTimeLabel->setGeometry(w - 127, 1, 125, kTitleHeight);
    // With the title hidden, the speed label and the close button move up to the border along with
    // the picture.
    const int top = m_bTitleHidden ? 1 : 1 + kTitleHeight;
    m_pSpeedLabel->setGeometry(w - 62, top, 44, 28);
    m_pCloseBtn->setGeometry(w - 18, top, 16, 16);
    std::lock_guard<std::mutex> lock(m_zoomLock);
    // The draw callback takes the size from here and does not ask the widget, so it has to be
    // renewed whenever the video area is laid out.
    m_zoom.area = m_pVideoArea->size();
}

void SinglePlaybackWindow::resizeEvent(QResizeEvent* e)
{
    placeChildren();
    CPlayerFrame::resizeEvent(e);
}

void SinglePlaybackWindow::setTitleBarHidden(bool hidden)
{
    m_bTitleHidden = hidden;
    // Hiding the title does not resize the pane, so no resize event would move the children; they
    // are placed here.
    placeChildren();
}

// ---- Digital zoom -------------------------------------------------------------------------------

bool SinglePlaybackWindow::isDigitalZoomOn() const
{
    std::lock_guard<std::mutex> lock(m_zoomLock);
    return m_zoom.on;
}

// Both corners change under one lock, so a drawing in progress cannot combine the start of one
// drag with the end of another.
void SinglePlaybackWindow::setZoomPoints(const QPointF& start, const QPointF& end)
{
    std::lock_guard<std::mutex> lock(m_zoomLock);
    m_zoom.start = start;
    m_zoom.end = end;
}

// Hands out a copy, so the lock is held only for the copying and not while the caller draws or
// talks to the player.
SinglePlaybackWindow::ZoomState SinglePlaybackWindow::zoomSnapshot() const
{
    std::lock_guard<std::mutex> lock(m_zoomLock);
    return m_zoom;
}

void SinglePlaybackWindow::setZoomCursor()
{
    // The two numbers put the cursor's hot spot at pixel 11, 11 of the picture instead of its
    // default place.
    setCursor(QCursor(QPixmap(QString::fromLatin1(kZoomCursor)), 11, 11));
}

// The pane and the surface are separate widgets, so both are asked to repaint. update() only
// schedules this, and several calls in a row end in one painting.
void SinglePlaybackWindow::repaintVideo()
{
    update();
    m_pSurface->update();
}

void SinglePlaybackWindow::onDigitalZoom()
{
    CPlayBackInteraction* object = interaction();
    if (!object || !hasStream())
        return;
    bool on = false;
    {
        // The inner block ends the lock before the player is called. The mutex is not recursive,
        // so holding it while a call led to a drawing of the zoom frame would deadlock.
        std::lock_guard<std::mutex> lock(m_zoomLock);
        m_zoom.on = !m_zoom.on;
        on = m_zoom.on;
        // The point (-1, -1) means no rectangle. Resetting both corners keeps the frame of an
        // earlier zoom from showing up before a new drag.
        if (on)
            m_zoom.start = m_zoom.end = QPointF(-1, -1);
    }
    if (on) {
        if (m_bOverVideo)
            setZoomCursor();
    } else {
        setCursor(Qt::ArrowCursor);
        object->SetDisplayRegion(0, 0, 0, 0);
    }
}

// Turns zoom off whatever its state and, unlike onDigitalZoom, does not ask for an open stream, so
// resetStoppedUi can use it after the stop has been ordered.
void SinglePlaybackWindow::exitDigitalZoom()
{
    {
        std::lock_guard<std::mutex> lock(m_zoomLock);
        m_zoom.on = false;
        m_zoom.start = m_zoom.end = QPointF(-1, -1);
    }
    setCursor(Qt::ArrowCursor);
    if (CPlayBackInteraction* object = interaction())
        object->SetDisplayRegion(0, 0, 0, 0);
}

// Follows the zoom drag in three steps: a press stores the starting point, moves turn it and the
// current point into fractions of the area, and the release gives the region to the player. Other
// watched objects go straight to the base class.
bool SinglePlaybackWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pVideoArea)
        return CPlayerFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // buttons() holds the buttons down at that moment, so a drag starts only when the left one
        // is pressed alone.
        if (mouse->buttons() == Qt::LeftButton) {
            m_pressPoint = mouse->localPos();
            m_bPressed = true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        CPlayBackInteraction* object = interaction();
        if (!object || !hasStream() || !m_bPressed)
            return false;
        m_bPressed = false;
        const ZoomState zoom = zoomSnapshot();
        if (zoom.on) {
            object->SetDisplayRegion(float(zoom.start.x()), float(zoom.start.y()), float(zoom.end.x()),
                                     float(zoom.end.y()));
            // The region has been handed over, so the corners are reset and the repaint below
            // removes the drawn frame. Zoom itself stays on for another drag.
            setZoomPoints(QPointF(-1, -1), QPointF(-1, -1));
        }
        repaintVideo();
        break;
    }
    case QEvent::MouseMove: {
        if (!interaction() || !hasStream() || !m_bPressed || !isDigitalZoomOn())
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const float w = float(m_pVideoArea->width());
        const float h = float(m_pVideoArea->height());
        // Guards the divisions below against an area that has no size.
        if (w <= 0 || h <= 0)
            return false;
        auto unit = [](float v) { return std::min(1.0f, std::max(0.0f, v)); };
        // Fractions keep the selection independent of the pane's size, and clamping keeps a drag
        // that leaves the area inside it. In an area of 400 x 200, a drag from (100, 50) to (500,
        // 150) gives (0.25, 0.25) and (1.0, 0.75).
        setZoomPoints(
            QPointF(unit(float(m_pressPoint.x()) / w), unit(float(m_pressPoint.y()) / h)),
            QPointF(unit(float(mouse->localPos().x()) / w), unit(float(mouse->localPos().y()) / h)));
        repaintVideo();
        break;
    }
    case QEvent::Enter:
        if (isDigitalZoomOn()) {
            m_bOverVideo = true;
            setZoomCursor();
        }
        break;
    case QEvent::Leave:
        setCursor(Qt::ArrowCursor);
        m_bOverVideo = false;
        break;
    default:
        break;
    }
    // The base class does not swallow the event, so a press on the video still goes on to
    // mousePressEvent and selects the pane.
    return CPlayerFrame::eventFilter(watched, event);
}

// A static function, since the player takes a plain callback; the pane itself comes back through
// the user pointer, which must therefore be a SinglePlaybackWindow. A call without a pane or a
// painter is ignored.
void SinglePlaybackWindow::drawCallback(long, HDC dc, void* user)
{
    if (user && dc)
        static_cast<SinglePlaybackWindow*>(user)->drawZoomFrame(dc);
}

void SinglePlaybackWindow::drawZoomFrame(HDC dc)
{
    // Works on a copy from here on, so a mouse move during the drawing cannot change the corners
    // halfway.
    const ZoomState zoom = zoomSnapshot();
    if (!zoom.on)
        return;
    const QPointF none(-1, -1);
    // Zoom is on but no drag is under way, so there is no frame to draw.
    if (zoom.start == none || zoom.end == none)
        return;
    const double w = zoom.area.width();
    const double h = zoom.area.height();
    const int x0 = int(zoom.start.x() * w);
    const int y0 = int(zoom.start.y() * h);
    // The far edges are limited to the last pixel, or a line at fraction 1.0 would fall outside
    // the picture. At 400 x 200, the corners (0.25, 0.25) and (1.0, 0.75) become (100, 50) and
    // (399, 150).
    const int x1 = int(std::min(zoom.end.x() * w, w - 1));
    const int y1 = int(std::min(zoom.end.y() * h, h - 1));
    // The painter belongs to the caller, so the pen, brush and hint set here are undone by the
    // restore at the end.
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(m_zoomPen);
    dc->setBrush(Qt::NoBrush);
    // Four separate lines need no sorted corners, so a drag up or to the left gives the same frame
    // as one down and to the right.
    dc->drawLine(x0, y0, x0, y1);
    dc->drawLine(x0, y0, x1, y0);
    dc->drawLine(x1, y1, x1, y0);
    dc->drawLine(x1, y1, x0, y1);
    dc->restore();
}
