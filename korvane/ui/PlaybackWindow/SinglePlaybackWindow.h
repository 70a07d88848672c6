// One pane of the playback grid: the title line, the video surface the player renders into, the
// bottom tool bar, the right-click menu and the digital zoom. The pane keeps no playback object:
// every operation looks the pane's object up in the session by pane number, so a released object
// is never reached through a stale pointer.
#pragma once

#include "PlayerFrame.h"

#include "lunder/Vexo.h"

#include <QPen>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>

#include <ctime>
#include <mutex>

class CPlaybackDownLoad;
class PlaybackSession;
class QAction;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace ZEM_KVN {
class CChannel;
class CPlayBackInteraction;
} // namespace ZEM_KVN

namespace lunder {
class VideoSurface;
}

class SinglePlaybackWindow : public CPlayerFrame
{
    Q_OBJECT

public:
    explicit SinglePlaybackWindow(PlaybackSession* session = nullptr, QWidget* parent = nullptr);
    ~SinglePlaybackWindow() override;

    // Set by the playback window while it builds its panes.
    void setFrameName(const QString& name);
    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }
    void fitVideoArea(int unused);
    void setWindowName(const QString& name);
    QString windowName() const { return m_windowName; }

    // Set by the session when it assigns or releases a task.
    void setChannel(const ZEM_KVN::CChannel& channel);
    void setChannelCaption(const QString& caption);
    QString channelCaption() const { return m_channelCaption; }
    void setBackupMode(bool backup) { m_bBackupMode = backup; }
    bool isBackupMode() const { return m_bBackupMode; }

    void setTitleBarHidden(bool hidden);
    bool isTitleBarHidden() const { return m_bTitleHidden; }
    // The handle the player renders into (the video surface's).
    HWND videoWinId() const;
    lunder::VideoSurface* videoSurface() const { return m_pSurface; }
    // After a seek: the OSD timer runs again.
    void startOsdTimer();
    // The OSD timer (which polls the player for time, end and failure) runs; stopped while a seek
    // or an opening restarts the player.
    bool isPolling() const;
    void stopPolling();
    void refreshControls();
    // Plays the pane's task from t (negative: from 0) through the session's playback window (see
    // PlaybackWindow::openPanes). False when there is no task or window, or it did not open.
    [[nodiscard]] bool openAt(time_t t);
    // Where the pane's Start opens it: the synchronous group's time, else the first record.
    qint64 startTime() const;
    // What the pane's Start does once its open has ended: a pane opened into the synchronous group
    // takes its speed and joins it; a failure is said.
    void finishStart(bool opened);
    // Stops a running clip and shows its path; true when one ran.
    bool stopClip();
    // After a restart at t: a new clip in place of the one stopClip ended, or the notice that it
    // could not start.
    void restartClip(qint64 t);
    // Stops clip, download and stream and forgets the channel (before a reassignment or release).
    void closeWindow();
    void exitDigitalZoom();

    bool isDigitalZoomOn() const;
    CPlaybackDownLoad* downloadDialog() const;

    // Registered with the player; the user value is the pane.
    static void drawCallback(long port, HDC dc, void* user);
    void drawZoomFrame(HDC dc);

    static constexpr int kTitleHeight = 18;
    static constexpr int kOsdIntervalMs = 300;

signals:
    void signalSelected(int id);
    void signalAcceptDrop(int id);
    void signalUpdateControlBar(int id, void* ptr);
    void signalCurrentTime(time_t time);
    void signalDoubleClicked(int id);

public slots:
    void onSelectedThis();
    bool onNormal();
    void onPause();
    void onStop();
    void onCtrlSpeed(int speed);
    void onFast();
    void onSlow();
    void onRecord();
    void onSingleFrame();
    void onSingleFrameBack();
    void onStartOrPause();
    void onDigitalZoom();
    void onUpdateOSDTime();
    void onDownLoad();
    void onSetDownState();
    void onSnapshot();
    bool onVoiceActionClicked();
    bool onSetVoiceState(bool open);
    bool onSetVoiceValue(int value);
    void onRightMouseResponse(const QPoint& pos);
    void onCloseClicked();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;

private:
    // What the draw callback reads of the zoom, copied as a whole under m_zoomLock.
    struct ZoomState
    {
        bool on = false;
        QPointF start;
        QPointF end;
        QSize area;
    };

    ZEM_KVN::CPlayBackInteraction* interaction() const;
    bool hasStream() const;
    bool isSelectedPane() const;
    bool isSyncMode() const;
    void selectThis();
    void notice(const QString& text);
    void clipPathNotice();
    void updateButtonStates();
    void updateMediaButtons(bool hasStream, bool playing);
    void updateSpeedLabel();
    void updateTitle();
    void resetStoppedUi();
    void emitUpdate();
    void setupToolButton(QToolButton* button, const QString& toolTip, const QString& iconPath);
    void setMenuActionsEnabled(bool zoom, bool snapshot, bool record, bool download, bool sound,
                               bool fullScreen);
    void placeChildren();
    void setZoomPoints(const QPointF& start, const QPointF& end);
    ZoomState zoomSnapshot() const;
    void setZoomCursor();
    void repaintVideo();

    PlaybackSession* m_pSession = nullptr;
    QPointer<CPlaybackDownLoad> m_pDownloadDlg;
    QPointer<QWidget> m_pParentWindow;
    lunder::VideoSurface* m_pSurface = nullptr;
    int m_index = -1;
    bool m_bBackupMode = false;
    bool m_bHover = false;
    bool m_bTitleHidden = false;
    // A clip ran when the pane last looked: a clip that ends by itself (its write failed) is told.
    bool m_bClipSeen = false;

    QLabel* m_pSpeedLabel = nullptr;
    QLabel* m_pTimeLabel = nullptr;
    QLabel* m_pTitleLabel = nullptr;
    QTimer* m_pOsdTimer = nullptr;
    QToolButton* m_pCaptureBtn = nullptr;
    QToolButton* m_pRecordBtn = nullptr;
    QToolButton* m_pPauseBtn = nullptr;
    QToolButton* m_pStopBtn = nullptr;
    QToolButton* m_pSlowBtn = nullptr;
    QToolButton* m_pFastBtn = nullptr;
    QToolButton* m_pFrameBtn = nullptr;
    QPushButton* m_pCloseBtn = nullptr;
    QString m_windowName;
    QString m_channelCaption;

    QAction* m_pZoomAction = nullptr;
    QAction* m_pDownloadAction = nullptr;
    QAction* m_pSnapshotAction = nullptr;
    QAction* m_pRecordAction = nullptr;
    QAction* m_pSoundAction = nullptr;
    QAction* m_pFullScreenAction = nullptr;

    // Digital zoom. The GUI thread writes; the draw callback reads one consistent copy.
    bool m_bOverVideo = false;
    bool m_bPressed = false;
    QPointF m_pressPoint;
    mutable std::mutex m_zoomLock;
    ZoomState m_zoom;
    QPen m_zoomPen;
};
