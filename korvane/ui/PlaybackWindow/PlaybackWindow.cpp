#include "PlaybackWindow/PlaybackWindow.h"

#include "Common/LoadingWidget.h"
#include "Diagnostics.h"
#include "PlayBackPage/PlaybackControlArea.h"
#include "PlayBackPage/SearchBarWidget.h"
#include "PlayBackPage/VideoTimeSliderWidget.h"
#include "Playback/PlayBackInteraction.h"
#include "Playback/SynPlaybackInteraction.h"
#include "PlaybackWindow/FindPosThread.h"
#include "PlaybackWindow/PlaybackSession.h"
#include "PlaybackWindow/SinglePlaybackWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMetaType>
#include <QSet>
#include <tolvaro/Connect.h>
#include <tolvaro/Functions.h>
#include <tolvaro/InformationDlg.h>
#include <tolvaro/WarningDialog.h>

#include <memory>

namespace {

constexpr int kPaneCount = 16;
constexpr int kLastPane = kPaneCount - 1;
// How long a quit waits for a seek's or an opening's thread before the program goes on ending.
constexpr unsigned long kQuitTaskWaitMs = 3000;

bool hasStream(ZEM_KVN::CPlayBackInteraction* interaction)
{
    return interaction && interaction->HasStream();
}

void registerTimeType()
{
    QMetaType::registerNormalizedTypedef("time_t", QMetaType::LongLong);
}

} // namespace

PlaybackWindow::PlaybackWindow(PlaybackControlArea* parent)
    : QFrame(parent)
{
    m_pSession = new PlaybackSession;
    m_pGrid = new QGridLayout(this);
    m_pGrid->setSpacing(0);
    m_pGrid->setContentsMargins(0, 0, 0, 0);
    createDefaultScreen();
    m_splitMode = 1;
    relayout();
    m_savedSplit = 1;
    m_pSession->m_pPlaybackWindow = this;
    m_pSession->setWindows(m_panes);
    m_alertIcons << QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_ok_large.png")
                 << QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_info_large.png")
                 << QStringLiteral(
                        ":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_error_large.png");
}

PlaybackWindow::~PlaybackWindow()
{
    waitForTasks();
    // Stops the group and every player before the panes they draw into go.
    m_pSession->releaseAll();
    delete m_pSession;
}

void PlaybackWindow::waitForTasks()
{
    // A task thread still ending reads its objects until it has; after a quit it may still be
    // restarting them (the quit waits for it only so long).
    for (const QPointer<FindPosThread>& task : qAsConst(m_tasks)) {
        if (task) {
            task->wait();
            delete task.data();
        }
    }
    m_tasks.clear();
}

void PlaybackWindow::createDefaultScreen()
{
    for (int k = 0; k < kPaneCount; ++k) {
        auto* pane = new SinglePlaybackWindow(m_pSession, this);
        pane->setFrameName(QStringLiteral("pPlaybackWnd") + QString::number(k));
        pane->setIndex(k);
        pane->fitVideoArea(0);
        pane->setWindowName(tr("Window") + QString::asprintf("%02d", k + 1));
        KV_CONNECT(pane, &SinglePlaybackWindow::signalSelected, this, &PlaybackWindow::onSelectedPlaybackWnd);
        KV_CONNECT(pane, &SinglePlaybackWindow::signalAcceptDrop, this, &PlaybackWindow::onAcceptDrop);
        KV_CONNECT(pane, &SinglePlaybackWindow::signalUpdateControlBar, this,
                   &PlaybackWindow::onDealSignalWindowsignalUpdateControlBar);
        KV_CONNECT(pane, &SinglePlaybackWindow::signalDoubleClicked, this,
                   &PlaybackWindow::onSingleWindowDoubleClick);
        pane->installEventFilter(this);
        m_panes.append(pane);
    }
}

void PlaybackWindow::setTimeSliderWidget(VideoTimeSliderWidget* timeSlider)
{
    m_pTimeSlider = timeSlider;
    m_pSession->m_pTimeSlider = timeSlider;
}

void PlaybackWindow::connectTimeUpdate()
{
    if (!m_pTimeSlider)
        return;
    registerTimeType();
    for (SinglePlaybackWindow* pane : qAsConst(m_panes))
        KV_CONNECT(pane, &SinglePlaybackWindow::signalCurrentTime, m_pTimeSlider,
                   &VideoTimeSliderWidget::onPlayTime, Qt::UniqueConnection);
}

void PlaybackWindow::connectTimeUpdateWhenSync()
{
    if (!m_pTimeSlider)
        return;
    registerTimeType();
    KV_CONNECT(m_pSession->m_pSynPlayback, &ZEM_KVN::SynPlaybackInteraction::signalCurrentTime, m_pTimeSlider,
               &VideoTimeSliderWidget::onPlayTime, Qt::UniqueConnection);
}

void PlaybackWindow::disconnectTimeUpdate()
{
    if (!m_pTimeSlider)
        return;
    registerTimeType();
    for (SinglePlaybackWindow* pane : qAsConst(m_panes))
        disconnect(pane, &SinglePlaybackWindow::signalCurrentTime, m_pTimeSlider,
                   &VideoTimeSliderWidget::onPlayTime);
}

// ---- grid -------------------------------------------------------------------------------------

void PlaybackWindow::relayout()
{
    for (SinglePlaybackWindow* pane : qAsConst(m_panes))
        m_pGrid->removeWidget(pane);
    const int side = m_splitMode + 1;
    for (int i = 0; i < side * side; ++i)
        m_pGrid->addWidget(m_panes[i], i / side, i % side);
    showPanes(side * side);
}

void PlaybackWindow::showPanes(int count)
{
    if (m_panes.size() < count)
        return;
    // The panes are placed while still hidden and then shown where they belong: a video surface has
    // a window of its own, and each move of it waits for the window system. Shown one by one into
    // the grid, every pane shown laid the grid out again and moved the panes shown before it.
    const auto keepCells = [this](bool keep) {
        for (SinglePlaybackWindow* pane : qAsConst(m_panes)) {
            QSizePolicy policy = pane->sizePolicy();
            policy.setRetainSizeWhenHidden(keep);
            pane->setSizePolicy(policy);
        }
    };
    keepCells(true);
    m_pGrid->activate();
    for (int i = 0; i < m_panes.size(); ++i)
        m_panes[i]->setVisible(i < count);
    keepCells(false); // an enlarged pane takes the whole grid
}

void PlaybackWindow::setSplit(int mode)
{
    m_splitMode = mode;
    relayout();
    m_bEnlarged = false;
}

void PlaybackWindow::oneScreenSplit()
{
    setSplit(0);
}

void PlaybackWindow::fourScreenSplit()
{
    setSplit(1);
}

void PlaybackWindow::nineScreenSplit()
{
    setSplit(2);
}

void PlaybackWindow::sixteenScreenSplit()
{
    setSplit(3);
}

void PlaybackWindow::growSplit(int n)
{
    const int side = m_splitMode + 1;
    if (side * side >= n)
        return;
    m_splitMode = n <= 1 ? 0 : n <= 4 ? 1 : n <= 9 ? 2 : 3;
    relayout();
}

void PlaybackWindow::onSingleWindowDoubleClick(int id)
{
    if (m_bEnlarged) {
        m_splitMode = m_savedSplit;
        relayout();
        m_bEnlarged = false;
        return;
    }
    if (id < 0 || id >= m_panes.size())
        return;
    m_savedSplit = m_splitMode;
    for (int i = 0; i < m_panes.size(); ++i)
        m_panes[i]->setVisible(i == id);
    m_bEnlarged = true;
}

void PlaybackWindow::onFullScreen()
{
    if (m_bFullScreen) {
        leaveFullScreen();
        return;
    }
    m_bFullScreen = true;
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    move(QApplication::desktop()->screenGeometry(this).topLeft());
    showFullScreen();
}

void PlaybackWindow::leaveFullScreen()
{
    m_bFullScreen = false;
    setWindowFlags(Qt::SubWindow);
    showNormal();
}

bool PlaybackWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (m_bFullScreen)
            leaveFullScreen();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PlaybackWindow::onShowHideTitle()
{
    m_bTitleHidden = !m_bTitleHidden;
    for (SinglePlaybackWindow* pane : qAsConst(m_panes))
        pane->setTitleBarHidden(m_bTitleHidden);
}

// ---- selection and playing from the tree -----------------------------------------------------

void PlaybackWindow::cancelTimeBarDrag()
{
    if (m_pTimeSlider)
        m_pTimeSlider->cancelDrag(false);
}

void PlaybackWindow::onSelectedPlaybackWnd(int)
{
    cancelTimeBarDrag();
}

void PlaybackWindow::onDealSignalWindowsignalUpdateControlBar(int id, void* ptr)
{
    if (id == m_pSession->m_selectedWindow)
        emit signalUpdateControlBar(id, ptr);
}

void PlaybackWindow::onDoubleClickedPlay(QModelIndex index)
{
    int start = m_pSession->m_selectedWindow;
    cancelTimeBarDrag();
    if (start < 0 || start > kLastPane)
        start = 0;
    onDoubleClickPlay(index, start);
}

void PlaybackWindow::onDoubleClickPlay(QModelIndex index, int id)
{
    playFrom(id, Source::Item, index);
}

void PlaybackWindow::onAcceptDrop(int id)
{
    playFrom(id, Source::Selection, QModelIndex());
}

void PlaybackWindow::playFrom(int id, Source source, const QModelIndex& index)
{
    m_pSession->selectWindow(id);
    if (source == Source::Selection)
        cancelTimeBarDrag();
    if (m_bSyncMode) {
        int open = 0;
        for (auto* interaction : qAsConst(m_pSession->m_interactions)) {
            if (hasStream(interaction))
                ++open;
        }
        if (open == 0) {
            emit signalSyn(false);
            if (m_bSyncMode) {
                m_pSession->m_pSynPlayback->StopSync();
                m_pSession->m_pSynPlayback->ClearInteractions();
                m_bSyncMode = false;
                emitUpdate();
            }
        } else {
            const qint64 time = m_pSession->m_pSynPlayback->GetCurrentTime();
            const int speed = m_pSession->m_pSynPlayback->GetSpeed();
            if (time != 0) {
                if (source == Source::Item)
                    playTasksSynced(id, time, speed, index);
                else
                    playSelectionSynced(id, time, speed);
            }
            emit signalUpdateControlBar(id, m_pSession);
            return;
        }
    }
    if (source == Source::Item)
        playTasks(id, index);
    else
        playSelection(id);
    emit signalUpdateControlBar(id, m_pSession);
}

void PlaybackWindow::playTasks(int start, const QModelIndex& index)
{
    play(start, Source::Item, index, false, 0, 0);
}

void PlaybackWindow::playSelection(int start)
{
    play(start, Source::Selection, QModelIndex(), false, 0, 0);
}

void PlaybackWindow::playTasksSynced(int start, qint64 time, int speed, const QModelIndex& index)
{
    play(start, Source::Item, index, true, time, speed);
}

void PlaybackWindow::playSelectionSynced(int start, qint64 time, int speed)
{
    play(start, Source::Selection, QModelIndex(), true, time, speed);
}

QVector<SearchCondition*> PlaybackWindow::copySearchConditions(const QVector<SearchCondition*>& tasks)
{
    QVector<SearchCondition*> copies;
    copies.reserve(tasks.size());
    for (const SearchCondition* task : tasks) {
        if (!task)
            continue;
        auto* copy = new SearchCondition(*task);
        // Shared files are never changed: the copy shares them too (a day of recordings in sixteen
        // channels is tens of thousands of them).
        if (!copy->m_filesOwner) {
            for (ZEM_KVN::CSingleFile*& file : copy->m_files) {
                if (file)
                    file = new ZEM_KVN::CSingleFile(*file);
            }
        }
        copies.append(copy);
    }
    return copies;
}

void PlaybackWindow::play(int start, Source source, const QModelIndex& index, bool synced, qint64 time,
                          int speed)
{
    if (!m_pSearchBar)
        return;
    const QVector<SearchCondition*> tasks =
        source == Source::Item ? m_pSearchBar->tasksFromItem(index) : m_pSearchBar->tasksFromSelection();
    const QVector<SearchCondition*> copies = copySearchConditions(tasks);
    const int count = copies.size();
    // The session takes the copies, also those that find no pane.
    m_pSession->assignChannels(copies, start);

    QDate first;
    QDate last;
    dateRangeOfPlayers(first, last);
    if (m_pTimeSlider) {
        m_pTimeSlider->setDateRange(first, last);
        m_pTimeSlider->addAllRows(m_pSession->m_windowItems);
    }
    const int end = qMin(start + count, kPaneCount);
    growSplit(end);
    ZEM_KVN::SynPlaybackInteraction* group = m_pSession->m_pSynPlayback;
    if (synced) {
        group->PlayNormal();
        group->SetSpeed(speed);
    }
    // The panes start together on a thread behind the busy dialog; each waits for its own stream.
    QMap<int, qint64> times;
    int failed = 0;
    for (int w = qMax(start, 0); w < end; ++w) {
        ZEM_KVN::CPlayBackInteraction* object = m_pSession->m_interactions.value(w, nullptr);
        if (synced)
            group->AddInteraction(object);
        if (!object || !m_pSession->window(w)) {
            ++failed;
            continue;
        }
        times.insert(w, synced ? time : qint64(m_pSession->firstRecordTime(w)));
    }
    const QMap<int, bool> opened = openPanes(times);
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        SinglePlaybackWindow* pane = m_pSession->window(it.key());
        if (!opened.value(it.key()) || !pane) {
            ++failed;
            continue;
        }
        if (synced)
            pane->onCtrlSpeed(speed);
    }
    for (int i = 0; i < failed; ++i)
        notice(tr("Failed to play video."));
    if (start + count > kPaneCount)
        timedMessage(tr("Some channel not play because not enough window."), synced ? 5000 : 3000);
}

void PlaybackWindow::dateRangeOfPlayers(QDate& first, QDate& last) const
{
    qint64 from = 0;
    qint64 to = 0;
    for (auto it = m_pSession->m_interactions.cbegin(); it != m_pSession->m_interactions.cend(); ++it) {
        // A playback object without its task has no range to read.
        if (!it.value() || !it.value()->HasSearchCondition())
            continue;
        from = it.value()->GetSearchStartTime();
        to = it.value()->GetSearchEndTime();
    }
    first = QDateTime::fromTime_t(uint(from)).date();
    last = QDateTime::fromTime_t(uint(to)).date();
}

bool PlaybackWindow::openWindowAt(time_t t, int pane)
{
    return openPanes({{pane, qint64(t)}}).value(pane);
}

QMap<int, bool> PlaybackWindow::openPanes(const QMap<int, qint64>& times)
{
    if (m_bTaskRunning)
        return {};
    QMap<int, ZEM_KVN::CPlayBackInteraction*> objects;
    QMap<int, SinglePlaybackWindow*> panes;
    QMap<int, qint64> from;
    QSet<int> endedClips;
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        ZEM_KVN::CPlayBackInteraction* object = m_pSession->m_interactions.value(it.key(), nullptr);
        SinglePlaybackWindow* pane = m_pSession->window(it.key());
        if (!object || !pane)
            continue;
        // The restart ends the clip's stream: the clip is ended here and begun again at the new time.
        if (hasStream(object) && object->GetPlayer().IsRecording() && pane->stopClip())
            endedClips.insert(it.key());
        objects.insert(it.key(), object);
        panes.insert(it.key(), pane);
        from.insert(it.key(), qMax<qint64>(it.value(), 0));
    }
    if (objects.isEmpty())
        return {};
    auto* thread = new FindPosThread;
    // A pane opened in a playing group catches up with the group's time; only a seek moves the group.
    thread->setTask(objects, panes, from, false);
    const QMap<int, bool> opened = runBehindBusyDialog(thread, panes);
    for (auto it = opened.cbegin(); it != opened.cend(); ++it) {
        if (!it.value())
            continue;
        SinglePlaybackWindow* pane = m_pSession->window(it.key());
        if (pane && endedClips.contains(it.key()))
            pane->restartClip(from.value(it.key()));
        afterStart(it.key());
    }
    return opened;
}

bool PlaybackWindow::hasOpenChannels() const
{
    for (int w = 0; w < kPaneCount; ++w) {
        auto* interaction = m_pSession->m_interactions.value(w, nullptr);
        if (interaction && interaction->HasSearchCondition())
            return true;
    }
    return false;
}

void PlaybackWindow::releaseAll()
{
    waitForTasks();
    if (m_pSession->m_pSynPlayback->IsSyncOn())
        m_pSession->m_pSynPlayback->StopSync();
    for (SinglePlaybackWindow* pane : qAsConst(m_panes))
        pane->closeWindow();
    m_bSyncMode = false;
    m_pSession->releaseAll();
    emitUpdate();
}

// ---- commands ---------------------------------------------------------------------------------

SinglePlaybackWindow* PlaybackWindow::selectedPane() const
{
    return m_pSession->window(m_pSession->m_selectedWindow);
}

void PlaybackWindow::emitUpdate()
{
    emit signalUpdateControlBar(m_pSession->m_selectedWindow, m_pSession);
}

void PlaybackWindow::notice(const QString& text)
{
    zemui::InformationDlg::ShowInformationAtScreenRightBottom(text, this, false, false, false);
}

void PlaybackWindow::timedMessage(const QString& text, int milliseconds)
{
    zemui::WarningDialog::showWarningDialog(milliseconds, 2, text, this, nullptr, nullptr, m_alertIcons,
                                            QSize(310, 120));
}

void PlaybackWindow::onBtnStopClick()
{
    if (m_bSyncMode) {
        for (auto it = m_pSession->m_interactions.cbegin(); it != m_pSession->m_interactions.cend(); ++it) {
            if (SinglePlaybackWindow* pane = m_pSession->window(it.key()))
                pane->onStop();
        }
    } else if (SinglePlaybackWindow* pane = selectedPane()) {
        pane->onStop();
    }
    emitUpdate();
}

void PlaybackWindow::onFastClick()
{
    if (m_bSyncMode)
        m_pSession->m_pSynPlayback->Fast();
    else if (SinglePlaybackWindow* pane = selectedPane())
        pane->onFast();
    emitUpdate();
}

void PlaybackWindow::onSlowClick()
{
    if (m_bSyncMode)
        m_pSession->m_pSynPlayback->Slow();
    else if (SinglePlaybackWindow* pane = selectedPane())
        pane->onSlow();
    emitUpdate();
}

void PlaybackWindow::onFrameClick()
{
    if (m_bSyncMode)
        m_pSession->m_pSynPlayback->SingleFrame();
    else if (SinglePlaybackWindow* pane = selectedPane())
        pane->onSingleFrame();
    emitUpdate();
}

void PlaybackWindow::onPauseAll()
{
    if (m_bSyncMode) {
        m_pSession->m_pSynPlayback->Pause(true);
    } else {
        for (auto it = m_pSession->m_interactions.cbegin(); it != m_pSession->m_interactions.cend(); ++it) {
            SinglePlaybackWindow* pane = m_pSession->window(it.key());
            if (pane && it.value()->HasSearchCondition() && it.value()->IsPlaying())
                pane->onPause();
        }
    }
    emitUpdate();
}

void PlaybackWindow::onRestoreAll()
{
    if (m_bSyncMode) {
        ZEM_KVN::SynPlaybackInteraction* group = m_pSession->m_pSynPlayback;
        const int level = group->GetSpeed();
        group->PlayNormal();
        group->SetSpeed(level);
    } else {
        for (auto it = m_pSession->m_interactions.cbegin(); it != m_pSession->m_interactions.cend(); ++it) {
            SinglePlaybackWindow* pane = m_pSession->window(it.key());
            if (pane && it.value()->HasSearchCondition() &&
                (it.value()->IsPaused() || it.value()->IsSingleFrame()))
                pane->onNormal();
        }
    }
    emitUpdate();
}

void PlaybackWindow::onPlayAll()
{
    // The panes start as each pane's own Start would, all at once.
    QMap<int, qint64> times;
    for (auto it = m_pSession->m_interactions.cbegin(); it != m_pSession->m_interactions.cend(); ++it) {
        SinglePlaybackWindow* pane = m_pSession->window(it.key());
        if (pane && it.value() && it.value()->HasSearchCondition() && !hasStream(it.value()))
            times.insert(it.key(), pane->startTime());
    }
    if (!times.isEmpty()) {
        const QMap<int, bool> opened = openPanes(times);
        for (auto it = times.cbegin(); it != times.cend(); ++it) {
            if (SinglePlaybackWindow* pane = m_pSession->window(it.key()))
                pane->finishStart(opened.value(it.key()));
        }
    }
    emitUpdate();
}

void PlaybackWindow::onCloseAll()
{
    const auto interactions = m_pSession->m_interactions;
    for (auto it = interactions.cbegin(); it != interactions.cend(); ++it) {
        SinglePlaybackWindow* pane = m_pSession->window(it.key());
        if (pane && it.value()->HasSearchCondition() && hasStream(it.value()))
            pane->onStop();
    }
    emitUpdate();
}

void PlaybackWindow::onBtnStartClick()
{
    ZEM_KVN::SynPlaybackInteraction* group = m_pSession->m_pSynPlayback;
    if (m_bSyncMode) {
        if (group->HasOpenInteraction()) {
            if (group->IsPlaying()) {
                group->Pause(true);
            } else {
                const int level = group->GetSpeed();
                group->PlayNormal();
                group->SetSpeed(level);
            }
        } else {
            // A pane without a task has nothing to open; one whose task does not open is said.
            QMap<int, qint64> times;
            for (SinglePlaybackWindow* pane : qAsConst(m_panes)) {
                if (m_pSession->m_interactions.value(pane->index(), nullptr))
                    times.insert(pane->index(), 0);
            }
            const QMap<int, bool> opened = openPanes(times);
            bool failed = false;
            for (auto it = times.cbegin(); it != times.cend(); ++it)
                failed = failed || !opened.value(it.key());
            if (failed)
                notice(tr("Cannot get video from disk."));
        }
        emitUpdate();
        return;
    }
    ZEM_KVN::CPlayBackInteraction* interaction = m_pSession->selectedInteraction();
    SinglePlaybackWindow* pane = selectedPane();
    if (interaction && pane) {
        if (hasStream(interaction)) {
            if (interaction->IsPlaying()) {
                pane->onPause();
            } else {
                const int level = interaction->GetPlayer().GetSpeedLevel();
                pane->onNormal();
                pane->onCtrlSpeed(level);
            }
        } else {
            const int selected = m_pSession->m_selectedWindow;
            if (!openWindowAt(m_pSession->firstRecordTime(selected), selected))
                notice(tr("Failed to play video."));
        }
    }
    emitUpdate();
}

void PlaybackWindow::onBtnSyncClick()
{
    if (m_bSyncMode)
        return;
    ZEM_KVN::CPlayBackInteraction* selected = m_pSession->selectedInteraction();
    if (!hasStream(selected)) {
        timedMessage(tr("Please select a playing window to sync."), 1000);
        return;
    }
    ZEM_KVN::SynPlaybackInteraction* group = m_pSession->m_pSynPlayback;
    const qint64 time = selected->GetPlayer().GetCurrentTime();
    group->SetInteractions(m_pSession->interactions());
    group->PlayNormal();
    if (!group->StartSync()) {
        timedMessage(tr("Synchronous playback could not start."), 2000);
        return;
    }
    m_bSyncMode = true;
    // Every pane with a task restarts at the selected pane's time, all at once on the seek thread
    // (a running clip is ended, its path shown, and started again there).
    if (time >= 0)
        seekTo(m_pSession->m_selectedWindow, time_t(time));
    emitUpdate();
}

void PlaybackWindow::onBtnUnSyncClick()
{
    if (!m_bSyncMode)
        return;
    m_pSession->m_pSynPlayback->StopSync();
    m_pSession->m_pSynPlayback->ClearInteractions();
    m_bSyncMode = false;
    emitUpdate();
}

void PlaybackWindow::onVoiceStateChanged(bool state)
{
    if (SinglePlaybackWindow* selected = selectedPane()) {
        if (state) {
            for (SinglePlaybackWindow* pane : qAsConst(m_panes))
                pane->onSetVoiceState(false);
            selected->onSetVoiceState(true);
        } else {
            selected->onSetVoiceState(false);
        }
    }
    emitUpdate();
}

void PlaybackWindow::onVoiceValueChanged(int value)
{
    qCDebug(lcDiagnostics) << "Voice " << value;
    if (SinglePlaybackWindow* selected = selectedPane())
        selected->onSetVoiceValue(value);
}

// ---- seeking to a time ----------------------------------------------------------------------

void PlaybackWindow::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Making a window costs round trips to the window system, which every open of panes and every
    // seek would otherwise pay while the GUI waits: the busy dialog and its window are made once,
    // when the page first shows.
    if (!m_pBusy) {
        m_pBusy = new LoadingWidget(this);
        m_pBusy->makeWindow();
    }
}

QMap<int, bool> PlaybackWindow::runBehindBusyDialog(FindPosThread* thread,
                                                    const QMap<int, SinglePlaybackWindow*>& panes)
{
    m_bTaskRunning = true;
    m_tasks.removeAll(QPointer<FindPosThread>());
    m_tasks.append(thread);
    KV_CONNECT(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A pane polling a player that the thread restarts would take the state of the run that
    // ended (finished, no thread) for the new one's and stop it while it starts.
    QList<SinglePlaybackWindow*> polling;
    for (SinglePlaybackWindow* pane : panes) {
        if (pane && pane->isPolling()) {
            pane->stopPolling();
            polling.append(pane);
        }
    }
    // A dialog already up (a seek from its loop) leaves the made one to it and gets one of its own.
    std::unique_ptr<LoadingWidget> own;
    LoadingWidget* busy = m_pBusy;
    if (!busy || busy->isVisible()) {
        own = std::make_unique<LoadingWidget>(this);
        busy = own.get();
    }
    busy->move(mapToGlobal(QPoint(0, 0)) +
               QPoint(width() / 2 - busy->width() / 2, height() / 2 - busy->height() / 2));
    // Queued from the thread once its result is written: the dialog's loop keeps the GUI going
    // and nothing here waits for the thread (but a quit, below). The handler keeps what it takes in
    // a holder of its own, never in this frame, and is the only thing that closes the dialog
    // (Escape and the close box leave it up): the thread's objects stay out of the user's reach
    // until it is done.
    struct Outcome
    {
        bool done = false;
        QMap<int, bool> result;
    };
    const auto outcome = std::make_shared<Outcome>();
    const QMetaObject::Connection done = KV_CONNECT(
        thread, &FindPosThread::signalDone, busy,
        [outcome, thread, busy] {
            // Taken already by a quit (below); the thread may be gone since.
            if (outcome->done)
                return;
            outcome->result = thread->result();
            outcome->done = true;
            busy->onCloseDialog();
        },
        Qt::QueuedConnection);
    thread->start(QThread::InheritPriority);
    while (!outcome->done) {
        busy->exec();
        // Up after its loop has ended: the program's loops were ended (a quit or a termination
        // signal; also when asked before the loop began). No loop handles an event from then on,
        // so the queued handler never comes and the dialog's loop would return at once forever.
        if (!outcome->done && busy->isVisible())
            break;
    }
    bool ended = true;
    if (!outcome->done) {
        // The thread ends by itself; one that outlasts the wait is waited for before its objects
        // are released (waitForTasks).
        ended = thread->wait(kQuitTaskWaitMs);
        if (ended)
            outcome->result = thread->result();
        outcome->done = true;
        busy->onCloseDialog();
    }
    QObject::disconnect(done);
    m_bTaskRunning = false;
    // A pane whose player did not restart looks at it again, and says why it failed; not while
    // the thread may still restart it.
    for (SinglePlaybackWindow* pane : qAsConst(polling)) {
        if (ended && !outcome->result.value(pane->index()))
            pane->startOsdTimer();
    }
    return outcome->result;
}

void PlaybackWindow::afterStart(int pane)
{
    ZEM_KVN::CPlayBackInteraction* object = m_pSession->m_interactions.value(pane);
    SinglePlaybackWindow* p = m_pSession->window(pane);
    if (!object || !p)
        return;
    object->GetPlayer().SetDrawCallback(&SinglePlaybackWindow::drawCallback, p);
    p->startOsdTimer();
    p->refreshControls();
}

void PlaybackWindow::onVideoTimeClicked(int index, time_t currentTime)
{
    cancelTimeBarDrag();
    seekTo(index, currentTime);
}

void PlaybackWindow::onVideoTimeDrag(time_t currentTime)
{
    cancelTimeBarDrag();
    seekTo(m_pSession->m_selectedWindow, currentTime);
}

// Restarts the pane (or, in synchronous mode, every pane with a task, all at once through the group)
// at t on the seek thread while a busy dialog holds the GUI, then gives back what a restart takes
// away: the clip, the draw callback, the time display and the controls.
void PlaybackWindow::seekTo(int pane, time_t t)
{
    qCDebug(lcDiagnostics) << "Seek to" << QDateTime::fromSecsSinceEpoch(qint64(t)).toString(Qt::ISODate);
    if (m_bTaskRunning)
        return;
    QMap<int, ZEM_KVN::CPlayBackInteraction*> objects;
    if (m_bSyncMode) {
        objects = m_pSession->m_interactions;
    } else if (ZEM_KVN::CPlayBackInteraction* object = m_pSession->m_interactions.value(pane)) {
        objects.insert(pane, object);
    }
    if (objects.isEmpty())
        return;

    QSet<int> endedClips;
    QMap<int, SinglePlaybackWindow*> panes;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        SinglePlaybackWindow* p = m_pSession->window(it.key());
        if (!p)
            continue;
        if (hasStream(it.value()) && it.value()->GetPlayer().IsRecording() && p->stopClip())
            endedClips.insert(it.key());
        panes.insert(it.key(), p);
    }

    ZEM_KVN::SynPlaybackInteraction* group = m_pSession->m_pSynPlayback;
    const bool sync = m_bSyncMode;
    if (m_pTimeSlider) {
        registerTimeType();
        if (sync)
            disconnect(group, &ZEM_KVN::SynPlaybackInteraction::signalCurrentTime, m_pTimeSlider,
                       &VideoTimeSliderWidget::onPlayTime);
        else
            disconnectTimeUpdate();
    }

    auto* thread = new FindPosThread;
    thread->setTask(objects, panes, qint64(t), sync ? group : nullptr);
    const QMap<int, bool> restarted = runBehindBusyDialog(thread, panes);

    if (sync)
        connectTimeUpdateWhenSync();
    else
        connectTimeUpdate();

    for (auto it = restarted.cbegin(); it != restarted.cend(); ++it) {
        SinglePlaybackWindow* pane = m_pSession->window(it.key());
        // A pane that did not restart says so itself; its clip stays ended.
        if (it.value() && pane && endedClips.contains(it.key()))
            pane->restartClip(qint64(t));
        afterStart(it.key());
    }
    if (sync) {
        group->SetPlayState(false, false, false);
        emitUpdate();
    }
}
