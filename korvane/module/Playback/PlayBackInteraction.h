// CPlayBackInteraction: the playback object of one window of the playback page. It holds what the
// window plays (channel, record files, the search condition that found them), owns the window's
// stream player and keeps the few state flags that the page draws its buttons from.
#pragma once

#include "EngineRecords.h"
#include "StreamPlayer.h"
#include "qrt.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace ZEM_KVN {

class CPlayBackInteraction : public QObject
{
    Q_OBJECT

public:
    CPlayBackInteraction();
    // Deletes the search condition, then stops playback, clip and thread.
    ~CPlayBackInteraction() override;

    // Stops playback and empties the file list before the channel changes.
    void SetChannel(CChannel channel);
    CChannel GetChannel() const { return m_channel; }
    // The files stay the search condition's.
    void SetFileList(std::vector<CSingleFile*> files);
    std::vector<CSingleFile*> GetFileList();
    // Takes ownership; set once per object.
    void SetSearchCondition(SearchCondition* condition);
    bool HasSearchCondition() const { return m_searchCondition != nullptr; }
    // First day 00:00:00 and last day 23:59:59 of the condition, local time, seconds since 1970.
    // Callers test HasSearchCondition first.
    qint64 GetSearchStartTime() const;
    qint64 GetSearchEndTime() const;
    void Reset();

    // Plays this window's channel from `time` (seconds since 1970) into the window; the first frame
    // shown is the one at `time`. moveGroupClock: see CStreamPlayer::StartPlayback.
    [[nodiscard]] bool StartPlayback(HWND window, qint64 time, bool moveGroupClock = true);
    void Stop();
    // A stop handed to another thread (CPlaybackReaper::StopLater): from StopQueued on the object
    // no longer counts as playing, and a start or seek waits until StopDone.
    void StopQueued();
    void StopDone();
    // A stream is open and no stop is queued for it.
    bool HasStream() const;
    // A running clip is closed (its path announced) and a new one started at the new time.
    [[nodiscard]] bool SeekByTime(qint64 time);

    bool PlayNormal();
    bool Pause(bool pause);
    bool Fast();
    bool Slow();
    bool SingleFrame();
    bool SingleFrameBack();
    bool RefreshPlay();
    bool SetDisplayRegion(float left, float top, float right, float bottom);
    bool OpenSound();
    bool SetVolume(int volume);
    [[nodiscard]] bool Capture();
    [[nodiscard]] bool StartRecord(qint64 time);

    // Estimated bytes of the window's recordings between two times (both included).
    quint64 GetRangeByteSize(qint64 start, qint64 end);

    CStreamPlayer& GetPlayer() { return m_player; }

    // State of the last control, read by the page on the GUI thread.
    bool IsSingleFrame() const { return m_bSingleFrame; }
    bool IsPaused() const { return m_bPaused; }
    bool IsPlaying() const { return m_bPlaying; }
    void SetSingleFrame(bool on) { m_bSingleFrame = on; }
    void SetPaused(bool on) { m_bPaused = on; }
    void SetPlaying(bool on) { m_bPlaying = on; }
    // The files lie in a backup tree; set by the page before playback starts.
    bool IsBackupMode() const { return m_bBackupMode; }
    void SetBackupMode(bool backup) { m_bBackupMode = backup; }

signals:
    // A clip closed by a seek: the path of its last package, for the page to show to the user.
    void signalClipClosed(QString path);

private:
    // The flags after a single step forward or back.
    bool AfterStep(bool stepped);

    std::vector<CSingleFile*> m_files;
    CStreamPlayer m_player;
    SearchCondition* m_searchCondition = nullptr;
    CChannel m_channel;
    bool m_bSingleFrame = false;
    bool m_bPaused = false;
    std::atomic<bool> m_bPlaying{false};
    bool m_bBackupMode = false;
    QRT_Mutex m_controlMutex; // the reset of the player and the list
    QRT_Mutex m_listMutex;    // the file list while the byte estimate reads it
    std::mutex m_stopMutex;
    std::condition_variable m_stopsDone;
    std::atomic<int> m_stopsQueued{0}; // changed under m_stopMutex

    void WaitForQueuedStops();
};

} // namespace ZEM_KVN
