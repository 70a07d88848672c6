// Base of the engine objects that own a worker thread of the portable runtime.
#pragma once

#include "qrt.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace ZEM_KVN {

// The derived class supplies one loop step (which ends with its own pause); the base runs
// OnThreadInit, then OnThreadLoop until Stop or until a step returns false, then OnThreadExit.
class CBaseThread
{
public:
    CBaseThread() = default;
    CBaseThread(const CBaseThread&) = delete;
    CBaseThread& operator=(const CBaseThread&) = delete;
    // Derived classes stop their thread in their own destructor; this only reaps a thread whose
    // loop already ended by itself.
    virtual ~CBaseThread();

    // Starts the thread and returns once OnThreadInit has run on it: its result. False when a
    // thread is still running or cannot be made. A thread whose loop ended by itself is joined
    // first, so the object can always be started again.
    [[nodiscard]] bool Start();
    // Asks the thread to end after its current step and joins it. The join's result (-1 on
    // failure), or 0 when no thread is held. Safe from several threads at once: one joins, the
    // others wait for that join to end. Never call it from the thread itself.
    int Stop();

    // True from a successful Start until the loop has ended (by Stop or by itself).
    bool IsThreadRunning() const { return m_bRunning.load(); }
    QRT_THREAD_ID GetThreadId() const { return m_threadId.load(); }

protected:
    virtual bool OnThreadInit() { return true; }
    virtual void OnThreadExit() {}
    virtual bool OnThreadLoop() = 0;

    bool IsStopRequested() const { return m_bStop.load(); }
    // A loop step's pause: returns after that long, or as soon as a stop is asked for, so that a
    // stop (and a seek, which stops the player first) does not wait out the rest of the pause.
    void PauseOrStop(int milliseconds);
    // Waits, without a bound, until a stop is asked for or woken() holds; woken() is checked under
    // the pause lock, so a Wake after the condition was made true is never missed.
    void PauseUntil(const std::function<bool()>& woken);
    // Ends a PauseUntil whose condition now holds (set it before calling this).
    void Wake();

private:
    static int ThreadProc(void* param);
    void Run();
    // Called with m_joinLock held.
    int JoinLocked();

    std::atomic<QRT_THREAD> m_hThread{nullptr};
    std::atomic<QRT_THREAD_ID> m_threadId{0};
    QRT_SEM m_hStartSem = nullptr;
    std::atomic<bool> m_bStop{false};
    std::mutex m_pauseLock; // orders a stop request against a pause that is about to begin
    std::condition_variable m_pauseWake;
    std::atomic<bool> m_bRunning{false};
    // Written by the thread before it posts the start semaphore, read by Start after the wait.
    bool m_bInitOk = false;
    // Start, Stop and the join: only one caller takes and joins the thread handle, so the thread
    // is never joined twice (the second caller would wait on a thread already gone). Never taken
    // by the thread itself.
    std::mutex m_joinLock;
};

} // namespace ZEM_KVN
