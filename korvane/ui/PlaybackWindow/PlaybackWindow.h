// The multi-window view of the playback page: sixteen panes shown 1, 4, 9 or 16 at a time, the
// session that says what each plays, and the commands of the control bar on the selected pane or
// on the synchronous group.
#pragma once

#include <QFrame>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <ctime>

class FindPosThread;
class LoadingWidget;
class PlaybackSession;
class PlaybackControlArea;
class QGridLayout;
class SearchBarWidget;
class SearchCondition;
class SinglePlaybackWindow;
class VideoTimeSliderWidget;

class PlaybackWindow : public QFrame
{
    Q_OBJECT

public:
    explicit PlaybackWindow(PlaybackControlArea* parent = nullptr);
    // Releases every pane still assigned, so that no player thread outlives the window.
    ~PlaybackWindow() override;

    void setSearchBar(SearchBarWidget* searchBar) { m_pSearchBar = searchBar; }
    void setTimeSliderWidget(VideoTimeSliderWidget* timeSlider);
    void connectTimeUpdate();
    void connectTimeUpdateWhenSync();
    void disconnectTimeUpdate();
    void releaseAll();
    bool hasOpenChannels() const;
    // The copies of play tasks the window hands to its session: they share the files of tasks
    // that share theirs and own copies of the others' (the panel frees its tasks at its next call).
    static QVector<SearchCondition*> copySearchConditions(const QVector<SearchCondition*>& tasks);
    bool eventFilter(QObject* watched, QEvent* event) override;

    PlaybackSession* session() const { return m_pSession; }
    const QVector<SinglePlaybackWindow*>& panes() const { return m_panes; }
    int splitMode() const { return m_splitMode; }
    bool isEnlarged() const { return m_bEnlarged; }
    bool isFullScreenOn() const { return m_bFullScreen; }
    bool isTitleHidden() const { return m_bTitleHidden; }
    bool isSyncMode() const { return m_bSyncMode; }
    const QStringList& alertIcons() const { return m_alertIcons; }
    // Opens the session's pane at t; false when there is no such pane or it did not open.
    [[nodiscard]] bool openWindowAt(time_t t, int pane);
    // Opens panes (pane number -> time, a negative time as 0) on one FindPosThread behind the busy
    // dialog, as the record tree does; a running clip is ended and begun again at the pane's time.
    // Pane number to true for each pane that opened; none while another seek or opening runs.
    [[nodiscard]] QMap<int, bool> openPanes(const QMap<int, qint64>& times);

signals:
    void signalSyn(bool flag);
    void signalUpdateControlBar(int id, void* ptr);

public slots:
    void oneScreenSplit();
    void fourScreenSplit();
    void nineScreenSplit();
    void sixteenScreenSplit();
    void onDoubleClickedPlay(QModelIndex index);
    void onDealSignalWindowsignalUpdateControlBar(int id, void* ptr);
    void onFullScreen();
    void onSingleWindowDoubleClick(int id);
    void onShowHideTitle();
    void onPlayAll();
    void onPauseAll();
    void onRestoreAll();
    void onCloseAll();
    void onSelectedPlaybackWnd(int id);
    void onBtnStartClick();
    void onBtnStopClick();
    void onFrameClick();
    void onFastClick();
    void onSlowClick();
    void onBtnSyncClick();
    void onBtnUnSyncClick();
    void onAcceptDrop(int id);
    void onDoubleClickPlay(QModelIndex index, int id);
    void onVoiceStateChanged(bool state);
    void onVoiceValueChanged(int value);
    void onVideoTimeClicked(int index, time_t currentTime);
    void onVideoTimeDrag(time_t currentTime);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Source
    {
        Item,
        Selection
    };

    void createDefaultScreen();
    void playTasks(int start, const QModelIndex& index);
    void playSelection(int start);
    void playTasksSynced(int start, qint64 time, int speed, const QModelIndex& index);
    void playSelectionSynced(int start, qint64 time, int speed);
    void play(int start, Source source, const QModelIndex& index, bool synced, qint64 time, int speed);
    void playFrom(int id, Source source, const QModelIndex& index);
    void dateRangeOfPlayers(QDate& first, QDate& last) const;
    void growSplit(int n);
    void relayout();
    void showPanes(int count);
    void setSplit(int mode);
    void leaveFullScreen();
    void cancelTimeBarDrag();
    void emitUpdate();
    void seekTo(int pane, time_t t);
    SinglePlaybackWindow* selectedPane() const;
    void notice(const QString& text);
    void timedMessage(const QString& text, int milliseconds);

    bool m_bEnlarged = false;
    int m_savedSplit = 1;
    QVector<SinglePlaybackWindow*> m_panes;
    int m_splitMode = 1;
    QGridLayout* m_pGrid = nullptr;
    PlaybackSession* m_pSession = nullptr;
    SearchBarWidget* m_pSearchBar = nullptr;
    bool m_bFullScreen = false;
    bool m_bTitleHidden = false;
    bool m_bSyncMode = false;
    QStringList m_alertIcons;
    VideoTimeSliderWidget* m_pTimeSlider = nullptr;
    // Runs a task made ready on a new FindPosThread (given) behind the busy dialog; the result once
    // the thread has said it is done, and not before. The thread deletes itself when it ends. The
    // panes of the task stop polling their players meanwhile. A quit ends the dialog: the result is
    // then taken from the thread after a bounded wait for it.
    QMap<int, bool> runBehindBusyDialog(FindPosThread* thread, const QMap<int, SinglePlaybackWindow*>& panes);
    // What a start gives a pane once its player runs: draw callback, time display, controls.
    void afterStart(int pane);
    // Waits for the task threads that have not ended yet and deletes them.
    void waitForTasks();

    // The threads of seeks and openings that have not ended yet (each deletes itself at its end).
    QList<QPointer<FindPosThread>> m_tasks;
    // The busy dialog, made once with its window (see runBehindBusyDialog).
    LoadingWidget* m_pBusy = nullptr;
    bool m_bTaskRunning = false;
};
