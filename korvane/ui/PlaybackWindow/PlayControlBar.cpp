/*
 * Builds the playback control bar with its pop-up layout menu and keeps the buttons in step with
 * the playback state. Clicks are passed on, and onControlBtnState() later reads the session and
 * sets the buttons to match. It takes the single buttons from the synchronous group or from the
 * selected pane, and the four buttons for all windows from a pass over the panes. Enabled flags
 * are set first, then the pictures, and the speed last, because setSpeed() can switch off a button
 * that was just enabled.
 */
#include "PlaybackWindow/PlayControlBar.h"

#include "Playback/PlayBackInteraction.h"
#include "Playback/SynPlaybackInteraction.h"
#include "PlaybackWindow/LayoutMenu.h"
#include "PlaybackWindow/PlaybackSession.h"
#include "ui_PlayControlBar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QWidgetAction>
#include <tolvaro/Connect.h>

namespace {

// Has to stay first: the paths below are built from it, and the constants of one source file are
// initialised from top to bottom.
const QString kButtons = QStringLiteral(":/Korvane/Images/PlayBack/Buttons/");
const QString kPlayPicture = kButtons + QStringLiteral("bofang_nor .png");
const QString kPausePicture = kButtons + QStringLiteral("pause.png");
const QString kPlayDisabledPicture = kButtons + QStringLiteral("bofang_dis.png");
const QString kSoundDisabledPicture = kButtons + QStringLiteral("sound_dis.png");
// Handed to the sound button in place of a volume while the port's sound is off.
constexpr int kMutedValue = 0x7fff;

// The number fills both places in the style sheet, so "4" gives fenping4_nor.png at rest and
// fenping4_hov.png under the pointer.
QToolButton* makeLayoutButton(QWidget* parent, const char* objectName, const QString& number)
{
    auto* button = new QToolButton(parent);
    button->setStyleSheet(
        QStringLiteral("QToolButton{image:url(:/Korvane/Images/PlayBack/Buttons/fenping%1_nor.png);}"
                       "\t\tQToolButton:hover{image:url(:/Korvane/Images/PlayBack/Buttons/"
                       "fenping%1_hov.png); border: 1px solid #15a4fa;}")
            .arg(number));
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(64, 42);
    return button;
}

// Covers panes without an object too: null counts as no stream.
bool hasStream(ZEM_KVN::CPlayBackInteraction* interaction)
{
    return interaction && interaction->HasStream();
}

} // namespace

PlayControlBar::PlayControlBar(QWidget* parent)
    : zemui::Widget(parent)
    , ui(std::make_unique<Ui::PlayControlBar>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Korvane_PlayControlBar"));
    setFixedHeight(45);

    m_pOneWindowBtn = makeLayoutButton(this, "PlayControlBar_OneWindowBtn", QStringLiteral("1"));
    m_pFourWindowBtn = makeLayoutButton(this, "PlayControlBar_FourWindowBtn", QStringLiteral("4"));
    m_pNineWindowBtn = makeLayoutButton(this, "PlayControlBar_NineWindowBtn", QStringLiteral("9"));
    m_pSixteenWindowBtn = makeLayoutButton(this, "PlayControlBar_SixteenWindowBtn", QStringLiteral("16"));

    // The menu has no parent, so it is a window of its own; the destructor deletes it.
    m_pLayoutMenu = new LayoutMenu;
    m_pLayoutMenu->setObjectName(QStringLiteral("PlayControlBar_LayoutMenu"));
    m_pLayoutMenu->setFixedHeight(88);
    m_pLayoutMenu->setFixedWidth(322);
    auto* menuWidget = new zemui::Widget(this);
    menuWidget->setFixedHeight(86);
    menuWidget->setFixedWidth(318);
    menuWidget->setContentsMargins(2, 0, 0, 10);
    menuWidget->setObjectName(QStringLiteral("LayoutMenu_Widget"));
    auto* menuLayout = new QHBoxLayout(menuWidget);
    // Four buttons of 64 pixels and three gaps of 14 take 298 of the 318 pixels, which leaves 20
    // for margins. Another button or a wider gap needs new widths here and on the menu.
    menuLayout->setSpacing(14);
    menuLayout->addWidget(m_pOneWindowBtn);
    menuLayout->addWidget(m_pFourWindowBtn);
    menuLayout->addWidget(m_pNineWindowBtn);
    menuLayout->addWidget(m_pSixteenWindowBtn);
    auto* action = new QWidgetAction(m_pLayoutMenu);
    // The action takes ownership of menuWidget, which by now holds the four layout buttons. They
    // therefore go when the destructor deletes the menu.
    action->setDefaultWidget(menuWidget);
    m_pLayoutMenu->addAction(action);

    ui->playAllBtn->setToolTip(tr("Play All"));
    ui->pauseAllBtn->setToolTip(tr("Pause All"));
    ui->restoreAllBtn->setToolTip(tr("Normal All"));
    ui->closeAllBtn->setToolTip(tr("Close All"));
    ui->reversePlayBtn->setToolTip(tr("Reverse Play"));
    ui->btnStart->setToolTip(tr("Start"));
    ui->btnStop->setToolTip(tr("Stop"));
    ui->reSingleFrameBtn->setToolTip(tr("Single Frame(Reverse)"));
    ui->singleFrameBtn->setToolTip(tr("Single Frame"));
    ui->btnSlow->setToolTip(tr("Slow Forward"));
    ui->btnFast->setToolTip(tr("Fast Forward"));
    ui->btnSync->setToolTip(tr("Synchronous Playback"));
    ui->btnUnSync->setToolTip(tr("Asynchronous Playback"));
    ui->soundBtn->setToolTip(tr("Volume"));
    ui->winInfoBtn->setToolTip(tr("Windown Infomation"));
    ui->layoutBtn->setToolTip(tr("Layout"));
    ui->fullScreenBtn->setToolTip(tr("Full Screen"));
    ui->reversePlayBtn->hide();
    ui->reSingleFrameBtn->hide();
    ui->speedLabel->setPixmap(QPixmap(speedPicture(0)));
    ui->soundBtn->setOpenSoundIcon(kButtons + QStringLiteral("sound.png"));
    ui->soundBtn->setCloseSoundIcon(kButtons + QStringLiteral("jingyin_nor.png"));
    ui->soundBtn->setWidgetOpenSoundIcon(
        QStringLiteral(":/Quorind/Volume/Images/Public/Control/Volume/OpenSound.png"));
    ui->soundBtn->setWidgetCloseSoundIcon(
        QStringLiteral(":/Quorind/Volume/Images/Public/Control/Volume/CloseSound.png"));

    // Must come after the layout buttons are made, since it connects them as well.
    initConnect();

    // Until the first onControlBtnState() there is no session to act on, so everything that
    // depends on one starts switched off.
    setButtons(false, false, false, false, false, false, false, false);
    ui->playAllBtn->setEnabled(false);
    ui->pauseAllBtn->setEnabled(false);
    ui->restoreAllBtn->setEnabled(false);
    ui->closeAllBtn->setEnabled(false);
}

PlayControlBar::~PlayControlBar()
{
    delete m_pLayoutMenu;
}

// A click on a playback button does not change the button's look here; that follows when
// onControlBtnState() is called with the new state. The layout button is handled by the bar
// itself, in onLayout().
void PlayControlBar::initConnect()
{
    KV_CONNECT(ui->btnStart, &QToolButton::clicked, this, &PlayControlBar::signalPlay);
    KV_CONNECT(ui->btnStop, &QToolButton::clicked, this, &PlayControlBar::signalStop);
    KV_CONNECT(ui->btnSync, &QToolButton::clicked, this, &PlayControlBar::signalSync);
    KV_CONNECT(ui->btnUnSync, &QToolButton::clicked, this, &PlayControlBar::signalUnSync);
    KV_CONNECT(ui->btnFast, &QToolButton::clicked, this, &PlayControlBar::signalFast);
    KV_CONNECT(ui->btnSlow, &QToolButton::clicked, this, &PlayControlBar::signalSlow);
    KV_CONNECT(ui->layoutBtn, &QToolButton::clicked, this, &PlayControlBar::onLayout);
    KV_CONNECT(ui->singleFrameBtn, &QToolButton::clicked, this, &PlayControlBar::signalFrame);
    KV_CONNECT(m_pOneWindowBtn, &QToolButton::clicked, this, &PlayControlBar::oneScreenSplit);
    KV_CONNECT(m_pFourWindowBtn, &QToolButton::clicked, this, &PlayControlBar::fourScreenSplit);
    KV_CONNECT(m_pNineWindowBtn, &QToolButton::clicked, this, &PlayControlBar::nineScreenSplit);
    KV_CONNECT(m_pSixteenWindowBtn, &QToolButton::clicked, this, &PlayControlBar::sixteenScreenSplit);
    KV_CONNECT(ui->fullScreenBtn, &QToolButton::clicked, this, &PlayControlBar::signalFullScreen);
    KV_CONNECT(ui->winInfoBtn, &QToolButton::clicked, this, &PlayControlBar::signalPlayTitle);
    KV_CONNECT(ui->playAllBtn, &QToolButton::clicked, this, &PlayControlBar::signalPlayAll);
    KV_CONNECT(ui->pauseAllBtn, &QToolButton::clicked, this, &PlayControlBar::signalPauseAll);
    KV_CONNECT(ui->restoreAllBtn, &QToolButton::clicked, this, &PlayControlBar::signalRestoreAll);
    KV_CONNECT(ui->closeAllBtn, &QToolButton::clicked, this, &PlayControlBar::signalCloseAll);
    KV_CONNECT(ui->soundBtn, &zemui::VolumeButton::SignalSoundOpened, this,
               &PlayControlBar::signalVoiceState);
    KV_CONNECT(ui->soundBtn, &zemui::VolumeButton::SignalVolumeValueChanged, this,
               &PlayControlBar::signalVoiceValue);
}

// Maps split 0, 1, 2 and 3 to the buttons for 1, 4, 9 and 16 windows. Other values give null,
// which the caller has to check for.
QToolButton* PlayControlBar::layoutButton(int split) const
{
    switch (split) {
    case 0:
        return m_pOneWindowBtn;
    case 1:
        return m_pFourWindowBtn;
    case 2:
        return m_pNineWindowBtn;
    case 3:
        return m_pSixteenWindowBtn;
    default:
        return nullptr;
    }
}

QString PlayControlBar::speedPicture(int level)
{
    static const char* const names[] = {"beishu_1_8", "beishu_1_4", "beishu_1_2", "beishu_1",
                                        "beishu_2",   "beishu_4",   "beishu_8"};
    // Levels run from -3 to 3 and are shifted by 3 into the table: -3 reads entry 0 (beishu_1_8),
    // 0 reads entry 3 (beishu_1) and 3 reads entry 6 (beishu_8). Anything else would read outside
    // the table and gets an empty path.
    if (level < -3 || level > 3)
        return QString();
    return kButtons + QLatin1String(names[level + 3]) + QStringLiteral(".png");
}

void PlayControlBar::onLayout()
{
    const QPoint corner = ui->layoutBtn->mapToGlobal(QPoint(0, 0));
    // The menu is a window of its own, so it is placed in screen coordinates. With the button's
    // corner at (1000, 900) it goes to (720, 809), and being 88 high it ends 3 pixels above the
    // button. A new menu height needs a new offset.
    m_pLayoutMenu->move(corner - QPoint(280, 91));
    m_pLayoutMenu->show();
    ui->layoutBtn->setFocus();
}

void PlayControlBar::setPlayPicture(const QString& path)
{
    ui->btnStart->setIcon(QIcon(path));
    // An icon does not tell which file it came from, so the path is kept beside it as a property.
    ui->btnStart->setProperty("picture", path);
}

// Sets the enabled flags and leaves the pictures alone, so the caller chooses the start picture
// and the sound state afterwards.
void PlayControlBar::setEnabledStates(bool start, bool stop, bool frame, bool slow, bool fast, bool sync,
                                      bool unsync, bool sound)
{
    ui->btnStart->setEnabled(start);
    ui->btnStop->setEnabled(stop);
    ui->singleFrameBtn->setEnabled(frame);
    ui->btnSlow->setEnabled(slow);
    ui->btnFast->setEnabled(fast);
    ui->btnSync->setEnabled(sync);
    ui->btnUnSync->setEnabled(unsync);
    ui->soundBtn->setEnabled(sound);
}

// Also puts up the disabled pictures for start and sound when these are off. When they are on, the
// old pictures stay until the caller sets new ones, which is why calls that enable start are
// followed by setPlayPicture().
void PlayControlBar::setButtons(bool start, bool stop, bool frame, bool slow, bool fast, bool sync,
                                bool unsync, bool sound)
{
    setEnabledStates(start, stop, frame, slow, fast, sync, unsync, sound);
    if (!start)
        setPlayPicture(kPlayDisabledPicture);
    if (!sound) {
        ui->soundBtn->setIcon(QIcon(kSoundDisabledPicture));
        ui->soundBtn->setProperty("picture", kSoundDisabledPicture);
    }
}

// Call it after the enabled flags are set: it switches off fast at level 3 and slow at level -3
// but never switches either on again. A level outside the range leaves the buttons and the picture
// as they are.
void PlayControlBar::setSpeed(int level)
{
    if (level < -3 || level > 3)
        return;
    if (level == 3)
        ui->btnFast->setEnabled(false);
    if (level == -3)
        ui->btnSlow->setEnabled(false);
    ui->speedLabel->setPixmap(QPixmap(speedPicture(level)));
    ui->speedLabel->setProperty("picture", speedPicture(level));
}

// The pointer must really be a PlaybackSession, since a cast from void cannot check it. A null
// pointer leaves the bar unchanged, and an id without an object is treated like an empty pane.
void PlayControlBar::onControlBtnState(int id, void* ptr)
{
    auto* session = static_cast<PlaybackSession*>(ptr);
    if (!session)
        return;
    ZEM_KVN::CPlayBackInteraction* current = session->m_interactions.value(id, nullptr);
    // Dereferences its argument at once, so both callers first make sure that the pane has a
    // stream.
    auto setSound = [this](ZEM_KVN::CPlayBackInteraction* interaction) {
        const bool on = interaction->GetPlayer().GetPort().IsSoundOn();
        ui->soundBtn->setStateValue(on,
                                    on ? int(interaction->GetPlayer().GetPort().GetVolume()) : kMutedValue);
    };

    // While the group runs, start, stop, frame and speed follow the group as a whole, whichever
    // pane is selected. Sound alone still follows the selected pane.
    if (session->isSyncRunning()) {
        ZEM_KVN::SynPlaybackInteraction* group = session->m_pSynPlayback;

        if (!session->hasInteractions()) {
            setButtons(false, false, false, false, false, false, false, false);
            // Replaces the disabled picture that setButtons() has just put on the start button.
            setPlayPicture(kPlayPicture);
            ui->btnStart->setToolTip(tr("Start"));
            setSpeed(0);
        } else if (!group->HasOpenInteraction()) {
            // The group has objects but none is open: what remains is to start it or to leave
            // synchronous playback.
            setButtons(true, false, false, false, false, false, true, false);
            setPlayPicture(kPlayPicture);
            ui->btnStart->setToolTip(tr("Start"));
            setSpeed(0);
        } else if (group->IsPlaying()) {
            setEnabledStates(true, true, true, true, true, false, true, true);
            setPlayPicture(kPausePicture);
            ui->btnStart->setToolTip(tr("Pause"));
            // Comes after the flags on purpose: with the group at level 3, the fast button enabled
            // above is switched off again here.
            setSpeed(group->GetSpeed());
        } else if (group->IsPauseAll()) {
            setEnabledStates(true, true, false, false, false, false, true, true);
            setPlayPicture(kPlayPicture);
            ui->btnStart->setToolTip(tr("Start"));
            setSpeed(group->GetSpeed());
        } else if (group->IsSingleFrame()) {
            // Stepping on by another frame stays possible, while the speed buttons are off until
            // the group plays again.
            setEnabledStates(true, true, true, false, false, false, true, true);
            setPlayPicture(kPlayPicture);
            ui->btnStart->setToolTip(tr("Start"));
            setSpeed(group->GetSpeed());
        }
        // Overrides the sound flag given above, because the group can be playing while the
        // selected pane has no stream to hear.
        if (!hasStream(current)) {
            ui->soundBtn->setEnabled(false);
            ui->soundBtn->setIcon(QIcon(kSoundDisabledPicture));
            ui->soundBtn->setProperty("picture", kSoundDisabledPicture);
        } else {
            ui->soundBtn->setEnabled(true);
            setSound(current);
        }
    } else if (!current || !current->HasSearchCondition()) {
        // A pane with nothing assigned has nothing to start, so only the change to synchronous
        // playback is offered.
        setButtons(false, false, false, false, false, true, false, false);
    } else if (!hasStream(current)) {
        // The pane has a record but is not open yet: start can open it, and the other playback
        // buttons wait for a stream.
        setButtons(true, false, false, false, false, true, false, false);
        setPlayPicture(kPlayPicture);
    } else {
        bool known = true;
        if (current->IsPlaying()) {
            setButtons(true, true, true, true, true, true, false, true);
            setPlayPicture(kPausePicture);
        } else if (current->IsPaused()) {
            setButtons(true, true, false, false, false, true, false, true);
            setPlayPicture(kPlayPicture);
        } else if (current->IsSingleFrame()) {
            setButtons(true, true, true, false, false, true, false, true);
            setPlayPicture(kPlayPicture);
        } else {
            // A stream in none of the three states leaves buttons, speed and sound as the last
            // call set them.
            known = false;
        }
        if (known) {
            setSpeed(current->GetPlayer().GetSpeedLevel());
            setSound(current);
        }
    }

    // The flags only ever go from false to true, so the order of the panes does not matter. One
    // pane not yet open, one playing and one paused enable all four buttons; a single playing pane
    // enables just pause and close.
    bool playAll = false;
    bool closeAll = false;
    bool pauseAll = false;
    bool restoreAll = false;
    for (auto it = session->m_interactions.cbegin(); it != session->m_interactions.cend(); ++it) {
        ZEM_KVN::CPlayBackInteraction* interaction = it.value();
        // Panes without an object or a record to play have no say in the buttons for all windows.
        if (!interaction || !interaction->HasSearchCondition())
            continue;
        if (!hasStream(interaction)) {
            playAll = true;
            // A pane that is not open can only be started, so it does not count towards close,
            // pause or restore.
            continue;
        }
        closeAll = true;
        if (interaction->IsPlaying())
            pauseAll = true;
        else if (interaction->IsSingleFrame() || interaction->IsPaused())
            restoreAll = true;
    }
    ui->playAllBtn->setEnabled(playAll);
    ui->pauseAllBtn->setEnabled(pauseAll);
    ui->restoreAllBtn->setEnabled(restoreAll);
    ui->closeAllBtn->setEnabled(closeAll);
}
