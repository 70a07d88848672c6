/*
 * Puts the playback window above the control bar and joins the two by signals: the bar's buttons
 * drive the window's slots, and the window reports back so that the bar can follow its state.
 * Calls from outside go straight on to the window, which does the playback work. The area keeps no
 * playback state of its own, just the pointers to its two children.
 */
#include "PlayBackPage/PlaybackControlArea.h"

#include "PlaybackWindow/PlayControlBar.h"
#include "PlaybackWindow/PlaybackWindow.h"

#include <QVBoxLayout>
#include <tolvaro/Connect.h>

PlaybackControlArea::PlaybackControlArea(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
{
    auto* layout = new QVBoxLayout;
    setLayout(layout);
    m_pControlBar = new PlayControlBar(this);
    m_pPlaybackWindow = new PlaybackWindow(this);
    // The order of these two calls, not the order of creation, puts the window on top.
    layout->addWidget(m_pPlaybackWindow);
    layout->addWidget(m_pControlBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Must come after both children are made, since the connections read both members.
    initConnect();
}

void PlaybackControlArea::initConnect()
{
    PlayControlBar* bar = m_pControlBar;
    PlaybackWindow* window = m_pPlaybackWindow;
    KV_CONNECT(bar, &PlayControlBar::oneScreenSplit, window, &PlaybackWindow::oneScreenSplit);
    KV_CONNECT(bar, &PlayControlBar::fourScreenSplit, window, &PlaybackWindow::fourScreenSplit);
    KV_CONNECT(bar, &PlayControlBar::nineScreenSplit, window, &PlaybackWindow::nineScreenSplit);
    KV_CONNECT(bar, &PlayControlBar::sixteenScreenSplit, window, &PlaybackWindow::sixteenScreenSplit);
    KV_CONNECT(bar, &PlayControlBar::signalPlay, window, &PlaybackWindow::onBtnStartClick);
    KV_CONNECT(bar, &PlayControlBar::signalStop, window, &PlaybackWindow::onBtnStopClick);
    KV_CONNECT(bar, &PlayControlBar::signalSync, window, &PlaybackWindow::onBtnSyncClick);
    KV_CONNECT(bar, &PlayControlBar::signalUnSync, window, &PlaybackWindow::onBtnUnSyncClick);
    KV_CONNECT(bar, &PlayControlBar::signalFast, window, &PlaybackWindow::onFastClick);
    KV_CONNECT(bar, &PlayControlBar::signalSlow, window, &PlaybackWindow::onSlowClick);
    KV_CONNECT(bar, &PlayControlBar::signalFrame, window, &PlaybackWindow::onFrameClick);
    KV_CONNECT(bar, &PlayControlBar::signalFullScreen, window, &PlaybackWindow::onFullScreen);
    KV_CONNECT(bar, &PlayControlBar::signalPlayTitle, window, &PlaybackWindow::onShowHideTitle);
    KV_CONNECT(bar, &PlayControlBar::signalCloseAll, window, &PlaybackWindow::onCloseAll);
    KV_CONNECT(bar, &PlayControlBar::signalPlayAll, window, &PlaybackWindow::onPlayAll);
    KV_CONNECT(bar, &PlayControlBar::signalPauseAll, window, &PlaybackWindow::onPauseAll);
    KV_CONNECT(bar, &PlayControlBar::signalRestoreAll, window, &PlaybackWindow::onRestoreAll);
    // The one connection that runs from the window to the bar; the others carry the bar's signals
    // to the window.
    KV_CONNECT(window, &PlaybackWindow::signalUpdateControlBar, bar, &PlayControlBar::onControlBtnState);
    KV_CONNECT(bar, &PlayControlBar::signalVoiceState, window, &PlaybackWindow::onVoiceStateChanged);
    KV_CONNECT(bar, &PlayControlBar::signalVoiceValue, window, &PlaybackWindow::onVoiceValueChanged);
}

void PlaybackControlArea::setSearchBar(SearchBarWidget* searchBar)
{
    // The pointer is not kept here; the same goes for the time slider below.
    m_pPlaybackWindow->setSearchBar(searchBar);
}

void PlaybackControlArea::setTimeSliderWidget(VideoTimeSliderWidget* timeSlider)
{
    m_pPlaybackWindow->setTimeSliderWidget(timeSlider);
}

void PlaybackControlArea::connectTimeUpdate()
{
    // The window has one set of time updates for normal playback and one for synchronised
    // playback; callers get both with one call.
    m_pPlaybackWindow->connectTimeUpdate();
    m_pPlaybackWindow->connectTimeUpdateWhenSync();
}

void PlaybackControlArea::releaseAll()
{
    m_pPlaybackWindow->releaseAll();
}

bool PlaybackControlArea::stopAllPlayback()
{
    // Releases through the same call as releaseAll. The result is true in every case, also when
    // nothing was open.
    m_pPlaybackWindow->releaseAll();
    return true;
}

bool PlaybackControlArea::hasOpenChannels() const
{
    return m_pPlaybackWindow->hasOpenChannels();
}

void PlaybackControlArea::onVideoTimeClicked(int index, time_t currentTime)
{
    // Index and time go on as received, without a range check or conversion on the way.
    m_pPlaybackWindow->onVideoTimeClicked(index, currentTime);
}

void PlaybackControlArea::onVideoTimeDrag(time_t currentTime)
{
    m_pPlaybackWindow->onVideoTimeDrag(currentTime);
}

void PlaybackControlArea::onDoubleClickedPlay(QModelIndex index)
{
    m_pPlaybackWindow->onDoubleClickedPlay(index);
}
