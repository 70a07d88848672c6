// SynPlaybackInteraction: the windows that play in step. Their players join the player library's
// synchronous group; pause, speed, single steps and seeks go to every member at once, and a thread
// reports the group's time every 500 ms while a member shows a frame.
#pragma once

#include "BaseThread.h"
#include "PlayBackInteraction.h"
#include "qrt.h"

#include <QObject>

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace ZEM_KVN {

class SynPlaybackInteraction : public QObject, public CBaseThread
{
    Q_OBJECT

public:
    static constexpr int kTimePeriodMs = 500;

    SynPlaybackInteraction();
    // Stops the group; the members are never deleted here.
    ~SynPlaybackInteraction() override;

    // Makes "time_t" known to Qt's meta-types (as its 64-bit integer), so that
    // signalCurrentTime can be connected and queued. Call before connecting or disconnecting it.
    static void RegisterTimeType();

    // Members are not owned. A player marked as a member joins the library's group at the next
    // stream header it opens.
    bool SetInteractions(std::vector<CPlayBackInteraction*> members);
    bool AddInteraction(CPlayBackInteraction* member);
    void RemoveInteraction(CPlayBackInteraction* member);
    // Empties the list without touching the players.
    // Takes the member out of the list only; its own stop leaves the group's clock (a member
    // released to be stopped elsewhere).
    void ForgetInteraction(CPlayBackInteraction* member);
    void ClearInteractions();
    void Reset();
    std::vector<CPlayBackInteraction*> GetInteractions();

    [[nodiscard]] bool StartSync();
    // False when the group was not running. Returns without waiting for the group's thread: the
    // thread stays and waits, reporting nothing, until the next StartSync or the group's end.
    bool StopSync();
    bool IsSyncOn() const { return m_bSyncOn.load(); }
    [[nodiscard]] bool SeekByTime(qint64 time);
    // Restarts the members named in `windows` at `time`, each into its window, all at once (a
    // group seek from the time bar or the sync button); the group's clock moves to `time`. Members
    // not named are left alone. The members that restarted.
    std::set<CPlayBackInteraction*> RestartAt(qint64 time, const std::map<CPlayBackInteraction*, HWND>& windows);

    // Over the members with a stream, in list order; false when any member's call failed.
    bool PlayNormal();
    bool Pause(bool pause);
    bool Fast();
    bool Slow();
    // False also when a member already was at that level.
    bool SetSpeed(int level);
    // Steps the members within a second of the earliest one and pauses those further ahead.
    bool SingleFrame();

    // The time of the first member with a stream; 0 when there is none.
    qint64 GetCurrentTime();
    int GetSpeed();
    bool HasOpenInteraction();
    bool IsPlaying() const { return !m_bPaused; }
    bool IsPauseAll() const { return m_bPauseAll; }
    bool IsSingleFrame() const { return m_bSingleFrame; }
    void SetPlayState(bool paused, bool pauseAll, bool singleFrame);

    // Tests only: called on the group's thread at the start of each step that reads the time, with
    // no lock held, so that a test can hold the thread in its step. Empty (the default) in the product.
    static void setStepHook(std::function<void()> hook);

signals:
    void signalCurrentTime(time_t t);

protected:
    bool OnThreadLoop() override;

private:
    static bool HasStream(CPlayBackInteraction* member);
    CPlayBackInteraction* FirstWithStream();
    // step over the players of the members with a stream, in list order, under the group mutex;
    // false when any step failed (the others still run).
    bool EveryPlayerWithStream(const std::function<bool(CStreamPlayer&)>& step);
    // Runs step for every member that `take` accepts, each on a thread of its own, and waits for
    // them all; under the group mutex. A member whose thread cannot be made runs in turn.
    void InParallelLocked(const std::function<bool(CPlayBackInteraction*)>& take,
                          const std::function<void(CPlayBackInteraction*)>& step);

    std::vector<CPlayBackInteraction*> m_members;
    bool m_bPaused = false;
    bool m_bPauseAll = false;
    bool m_bSingleFrame = false;
    // Read by the group's thread, which waits while it is off.
    std::atomic<bool> m_bSyncOn{false};
    QRT_Mutex m_mutex; // the member list and every action over it
};

} // namespace ZEM_KVN
