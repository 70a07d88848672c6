/*
 * Runs queued jobs in order on one worker thread, which starts with the first job. Callers append
 * under m_mutex and wake the worker; it runs each job with the mutex released and signals m_idle
 * once the queue is empty.
 */
#include "PlaybackReaper.h"

#include "PlayBackInteraction.h"

#include <chrono>

namespace ZEM_KVN {

CPlaybackReaper::~CPlaybackReaper()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join(); // the queue is emptied first
}

void CPlaybackReaper::Retire(CPlayBackInteraction* interaction, std::shared_ptr<const void> keep)
{
    if (!interaction)
        return;
    // The object was made on the GUI thread; from now on no thread's events reach it.
    interaction->moveToThread(nullptr);
    Queue([interaction, keep = std::move(keep)]() mutable {
        delete interaction;
        keep.reset();
    });
}

void CPlaybackReaper::StopLater(CPlayBackInteraction* interaction)
{
    if (!interaction)
        return;
    // Called on the caller's thread before the job is queued, so it precedes Stop().
    interaction->StopQueued();
    Queue([interaction] {
        interaction->Stop();
        interaction->StopDone();
    });
}

void CPlaybackReaper::Queue(std::function<void()> job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(job));
    // Checked under m_mutex, so two first callers cannot both start a thread.
    if (!m_thread.joinable())
        m_thread = std::thread(&CPlaybackReaper::Run, this);
    m_wake.notify_all();
}

bool CPlaybackReaper::WaitUntilIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_jobs.empty() && !m_busy; });
}

void CPlaybackReaper::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
        // Quitting needs an empty queue: with two jobs left at shutdown, both run before the
        // return.
        if (m_jobs.empty()) {
            if (m_quit)
                return;
            continue;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set before unlocking: the queue may be empty while its last job still runs, which is not
        // idle.
        m_busy = true;
        lock.unlock();
        job();
        // Destroys the job's captures outside the lock and before m_busy clears.
        job = nullptr;
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

} // namespace ZEM_KVN
