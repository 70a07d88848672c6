// Stops playback objects, and deletes those a page let go of, on a thread of its own: a stop
// joins the player's thread, the stream's delivering thread and the port's decode thread, which a
// loaded machine may not run for tens of milliseconds, and the GUI thread never waits for a join.
// One thread, in the order asked: an object's stop comes before its deletion.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ZEM_KVN {

class CPlayBackInteraction;

class CPlaybackReaper
{
public:
    CPlaybackReaper() = default;
    CPlaybackReaper(const CPlaybackReaper&) = delete;
    CPlaybackReaper& operator=(const CPlaybackReaper&) = delete;
    // Finishes every object handed over and joins the thread.
    ~CPlaybackReaper();

    // Takes the object (already out of every list the page reads): it is deleted on the reaper's
    // thread, and keep (what the object's player reads, such as its record files) after it.
    // The object must not be used by anyone else any more.
    void Retire(CPlayBackInteraction* interaction, std::shared_ptr<const void> keep);
    // Stops the object's playback on the reaper's thread (see CPlayBackInteraction::StopQueued).
    void StopLater(CPlayBackInteraction* interaction);
    // Waits until every object handed over is deleted; false when that took longer than timeoutMs.
    [[nodiscard]] bool WaitUntilIdle(int timeoutMs);

private:
    void Queue(std::function<void()> job);
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace ZEM_KVN
