// CStreamPlayer: plays one channel's record files into one window, from a time onwards, file after
// file. Its thread looks every 40 ms whether the current file has played out and then opens the
// next one, or ends playback at the end of the list or on a read error.
#pragma once

#include "BaseThread.h"
#include "EngineRecords.h"
#include "PlayPort.h"
#include "StreamSource.h"
#include "qrt.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ZEM_KVN {

// The window to play into and the channel shown there.
struct PlayTarget
{
    PlayTarget(HWND window, int channel)
        : m_window(window),
          m_channel(channel)
    {
    }
    HWND m_window = 0;
    int m_channel = -1;
};

// Locks: the player's mutex (see the .cpp) comes after the synchronous group's and before the port's.
// The status, finished flag and current index are read by the playback pane without any lock.
// Starts, stops and seeks of one player run one at a time (see RunScope).
class CStreamPlayer : public QObject, public CBaseThread
{
    Q_OBJECT

public:
    // Holds the player's run for a start, stop or seek made of several steps: another thread's
    // start, stop or seek waits until the scope ends; the holding thread may nest them. A state,
    // not a lock held across the work: the player's own thread and the stream's never take it,
    // so a stop joins them while it is held.
    class RunScope
    {
    public:
        explicit RunScope(CStreamPlayer& player);
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

    private:
        CStreamPlayer& m_player;
    };

    enum : int
    {
        StatusOk = 0,
        StatusOpenFailed = 1, // a file failed to open or to be positioned
        StatusReadFailed = 2, // the stream failed while reading
    };
    static constexpr int kHeaderWaitMs = 5000;
    static constexpr int kLoopPauseMs = 40;

    CStreamPlayer();
    ~CStreamPlayer() override;

    // Set-up, refused (false) while a stream is open. The player takes the target only when it
    // accepts it; a null target or one without a window is refused.
    [[nodiscard]] bool SetPlayTarget(PlayTarget* target);
    [[nodiscard]] bool SetFileList(const std::vector<CSingleFile*>& files);
    void SetBackupMode(bool backup);

    // time: seconds since 1970; negative times are refused. The frames before `time` are decoded,
    // not shown. A member of the synchronous group moves the group's clock to `time` when
    // moveGroupClock is set (the group is being moved), otherwise it catches up with the group.
    [[nodiscard]] bool StartPlayback(qint64 time, bool moveGroupClock = true);
    void StopPlay();
    void Reset();
    // Only while a stream is open. A failed seek ends playback.
    [[nodiscard]] bool SeekByTime(qint64 time);
    // The time of the frame on screen; -1 without a stream or before the first frame.
    qint64 GetCurrentTime();

    // Play controls (GUI thread). While the player's thread opens the next file they do not wait for
    // it: they are kept, answered as the port would answer, and applied once the file is open.
    bool Pause(bool pause);
    bool PlayNormal();
    bool Fast();
    bool Slow();
    int SetSpeed(int level);
    bool OneByOne();
    bool OneByOneBack();
    bool RefreshPlay();
    bool SetDisplayRegion(float left, float top, float right, float bottom);
    void SetDrawCallback(VexoDrawFun fn, void* user);
    bool EnterSyncGroup();
    bool LeaveSyncGroup();

    [[nodiscard]] bool Capture();
    [[nodiscard]] bool StartRecord(qint64 time);
    void StopRecord();

    int GetStatus() const { return m_status.load(); }
    void SetStatus(int status) { m_status = status; }
    bool IsFinished() const { return m_bFinished.load(); }
    void SetFinished(bool finished) { m_bFinished = finished; }
    // -1: no stream.
    int GetCurrentIndex() const { return m_curIndex.load(); }
    int GetSpeedLevel() const { return m_speedLevel.load(); }
    // False also once the clip has stopped by itself (a failed write, a package that did not open).
    bool IsRecording() const;
    bool IsSyncMember() const { return m_bSyncMember.load(); }
    CPlayPort& GetPort() { return m_port; }
    std::shared_ptr<CSingleFile> GetCurrentFile() const;

    // The stream source's data callback (runs on the delivering thread).
    static void StreamCallback(int handle, int type, unsigned char* data, int length, void* user);
    // Tests only: called when a header in mid-stream has reopened the port (opened) or been refused
    // (the port closed, the refusal not marked yet), under the header lock, so that a test can look
    // at or hold that moment. Empty (the default) in the product.
    static void setMidStreamHeaderHook(std::function<void(bool opened)> hook);
    // Tests only: called on the player's thread as it begins to open the next file of the list, so
    // that a test can hold it there as a stalled disk would. Empty (the default) in the product.
    static void setNextFileOpenHook(std::function<void()> hook);

protected:
    bool OnThreadLoop() override;

private:
    // showFrom: the port shows nothing before this time (seconds since 1970); -1: from the start.
    [[nodiscard]] bool LocateFileAndPlay(qint64 time, qint64 showFrom = -1, bool moveGroupClock = true);
    [[nodiscard]] bool GetStreamAndPlayFile(const std::shared_ptr<CSingleFile>& file);
    void InputStreamData(const unsigned char* data, int length, bool header);
    // Opens the port on a header at the speed it had, in the group, with the draw callback.
    // Called under the header lock.
    [[nodiscard]] bool OpenPortOnHeader(const StreamHeader& header, int length);
    // Ends the header wait that GetStreamAndPlayFile set up.
    void RemoveHeaderWait();
    void SetPositioning(bool on);
    // Source first: once it has stopped no callback can reopen the port behind our back.
    void CloseStream();
    // The stream has ended or failed: no stream from now on.
    void EndStreamLocked();
    void StopRecordIfOn();
    void SetCurrentFile(std::shared_ptr<CSingleFile> file);
    // A backup file that ran out well before the end its record names was cut (half copied): its
    // stream ends as if complete, but the recording could not be read on. Under m_mutex.
    bool EndedBeforeItsRecord();

    // A control asked for while the step opens the next file, to be applied to its port.
    enum class Control
    {
        Pause,
        PlayNormal,
        Fast,
        Slow,
        SetSpeed,
        OneByOne,
        OneByOneBack,
        LeaveGroup,
    };
    struct KeptControl
    {
        Control what;
        int value;
    };
    // Under m_mutex. Keeping always succeeds.
    bool KeepControlLocked(Control what, int value = 0);
    // Under m_mutex, once the step's open has ended: in the order asked, on the port when it opened.
    void ApplyKeptControlsLocked(bool opened);

    std::atomic<bool> m_bFinished{false};
    std::atomic<int> m_status{StatusOk};
    std::vector<CSingleFile*> m_files;
    CStreamSource m_source;
    CPlayPort m_port;
    std::unique_ptr<PlayTarget> m_target;
    // The target's window as the delivering thread reads it; 0 without a target.
    std::atomic<HWND> m_targetWindow{0};
    // Read through GetCurrentFile from other threads, so always swapped atomically.
    std::shared_ptr<CSingleFile> m_curFile;
    std::atomic<int> m_curIndex{-1};
    // Guarded by a lock of their own, held only to set or register them: the GUI thread sets them
    // while the delivering thread may hold m_headerLock through the port's opening.
    std::mutex m_drawLock;
    VexoDrawFun m_drawFn = nullptr;
    void* m_drawUser = nullptr;
    std::atomic<int> m_speedLevel{0};
    std::atomic<bool> m_bRecording{false};
    std::atomic<bool> m_bSyncMember{false};
    std::atomic<bool> m_bSyncJoined{false};
    std::atomic<bool> m_bBackup{false};

    // The header wait and what the delivering thread may do with a header or a data block.
    QRT_Mutex m_headerLock;
    QRT_SEM m_headerSem = nullptr; // exists only while an open waits for its header
    // A header outside a wait is taken only for the stream being played; a late one for a wait
    // already given up is dropped.
    std::atomic<bool> m_streamLive{false};
    // A header in mid-stream the port could not open: set under m_headerLock and taken under it by
    // the loop; only a start or a seek clears it otherwise.
    std::atomic<bool> m_headerRefused{false};
    // From the open until the stream has been moved to its time: the header waits, and a block
    // (which could only come from the wrong place) is dropped.
    // Written through SetPositioning only, which wakes the held header when it ends.
    std::atomic<bool> m_positioning{false};
    // The time a start or seek lands on, given to the port as it opens on the awaited header, so
    // that no block reaches it before (-1: none). Guarded by m_headerLock.
    qint64 m_showFromTime = -1;
    bool m_showFromMovesGroup = true;
    std::mutex m_positionLock;
    std::condition_variable m_positionWake;

    // The run held by a RunScope: its thread and how deeply it nests. m_runLock is held only to
    // read or change these.
    std::mutex m_runLock;
    std::condition_variable m_runFree;
    std::thread::id m_runOwner;
    int m_runDepth = 0;

    // Held by a loop step throughout, also while it opens the next file without m_mutex, and by a
    // seek: the two never open a stream at once. Taken before m_mutex; never by the GUI's controls.
    std::mutex m_changeLock;
    QRT_Mutex m_mutex;
    // Guarded by m_mutex: the step is opening the next file, and the controls asked for meanwhile.
    bool m_changingFile = false;
    std::vector<KeptControl> m_keptControls;
};

} // namespace ZEM_KVN
