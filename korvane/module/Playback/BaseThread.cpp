/*
 * Runs one worker thread for a derived class and keeps its start, stop and pauses in order. Start
 * creates the thread and waits on a semaphore until Run has called OnThreadInit, so its result is
 * known on return. Stop sets m_bStop under m_pauseLock, wakes a pausing step and joins. m_joinLock
 * puts Start and Stop in sequence.
 */
#include "BaseThread.h"

#include "Diagnostics.h"

#include <QDebug>

#include <chrono>

namespace ZEM_KVN {

CBaseThread::~CBaseThread()
{
    // The derived part is already destroyed here, so a step still running would call into an
    // object that is gone.
    if (m_hThread.load()) {
        if (m_bRunning.load())
            qCDebug(lcDiagnostics) << "---vorm--- CBaseThread destroyed with its thread running";
        Stop();
    }
    if (m_hStartSem) {
        QRT_SemDestroy(m_hStartSem);
        m_hStartSem = nullptr;
    }
}

bool CBaseThread::Start()
{
    std::lock_guard<std::mutex> lock(m_joinLock);
    if (m_hThread.load()) {
        if (m_bRunning.load())
            return false;
        // The previous loop ended by itself: reap its thread before starting a new one.
        if (JoinLocked() != 0)
            return false;
    }
    if (QRT_SemCreate(&m_hStartSem, 0) == -1) {
        m_hStartSem = nullptr;
        return false;
    }
    m_bInitOk = false;
    m_bRunning = true;
    QRT_THREAD thread = QRT_Thread_Create(&CBaseThread::ThreadProc, this, 0, 0, 0, 0);
    if (!thread) {
        m_bRunning = false;
        QRT_SemDestroy(m_hStartSem);
        m_hStartSem = nullptr;
        return false;
    }
    // Stored before the wait, because JoinLocked needs the handle if the init fails.
    m_hThread = thread;
    // m_joinLock is held here, so OnThreadInit must not call Start or Stop on its own object: both
    // threads would wait for ever.
    QRT_SemWait(m_hStartSem);
    QRT_SemDestroy(m_hStartSem);
    m_hStartSem = nullptr;
    if (!m_bInitOk) {
        // The thread has already run OnThreadExit and is on its way out.
        JoinLocked();
        return false;
    }
    return true;
}

int CBaseThread::Stop()
{
    std::lock_guard<std::mutex> lock(m_joinLock);
    if (!m_hThread.load())
        return 0;
    {
        // Without this lock the flag could change between a waiter's check and its sleep, and
        // PauseUntil would miss the notify.
        std::lock_guard<std::mutex> pause(m_pauseLock);
        m_bStop = true;
    }
    m_pauseWake.notify_all();
    return JoinLocked();
}

void CBaseThread::PauseOrStop(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_pauseLock);
    m_pauseWake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_bStop.load(); });
}

void CBaseThread::PauseUntil(const std::function<bool()>& woken)
{
    std::unique_lock<std::mutex> lock(m_pauseLock);
    m_pauseWake.wait(lock, [&] { return m_bStop.load() || woken(); });
}

void CBaseThread::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_pauseLock);
    }
    m_pauseWake.notify_all();
}

int CBaseThread::JoinLocked()
{
    QRT_THREAD thread = m_hThread.load();
    if (!thread)
        return 0;
    const int rc = QRT_Thread_Wait(thread);
    // After a failed join the handle stays, so a later Stop or Start can try again.
    if (rc != -1)
        m_hThread = nullptr;
    return rc;
}

int CBaseThread::ThreadProc(void* param)
{
    if (param)
        static_cast<CBaseThread*>(param)->Run();
    return 0;
}

void CBaseThread::Run()
{
    m_threadId = QRT_Thread_GetSelfId();
    if (OnThreadInit()) {
        // No stop request is lost here: Stop cannot get m_joinLock until Start returns.
        m_bStop = false;
        m_bInitOk = true;
        // Start destroys the semaphore once it wakes, so the thread must not touch it after this
        // post.
        QRT_SemPost(m_hStartSem);
        while (!m_bStop.load()) {
            if (!OnThreadLoop())
                break;
        }
        OnThreadExit();
    } else {
        OnThreadExit();
        m_bInitOk = false;
        m_bRunning = false;
        QRT_SemPost(m_hStartSem);
    }
    m_threadId = 0;
    m_bRunning = false;
}

} // namespace ZEM_KVN
