// Portable runtime: threads, semaphores, events, mutexes, sleep and files.
// The calls keep the runtime's names; underneath they are POSIX.
#pragma once

#include <cstdint>
#include <mutex>

// ---- threads --------------------------------------------------------------------------------
struct QRT_ThreadObject;
typedef QRT_ThreadObject* QRT_THREAD; // null = no thread / failure
typedef std::uint64_t QRT_THREAD_ID;  // 0 = none
typedef int (*QRT_ThreadProc)(void* param);

// Starts proc(param) on a new thread. stackSize 0 takes the default; the three reserved
// arguments are ignored. Returns null on failure.
QRT_THREAD QRT_Thread_Create(QRT_ThreadProc proc, void* param, unsigned stackSize, int reserved1 = 0,
                             int reserved2 = 0, int reserved3 = 0);
// Joins the thread and releases its handle. 0 = joined, -1 = failure (null handle, or the
// calling thread itself; the handle then stays valid).
int QRT_Thread_Wait(QRT_THREAD thread);
// Lets the thread end on its own and releases the handle; nobody joins it afterwards.
int QRT_Thread_Detach(QRT_THREAD thread);
// True while the thread has not yet returned from its procedure.
bool QRT_Thread_IsRunning(QRT_THREAD thread);
// The id of the thread a handle stands for (0 for null).
QRT_THREAD_ID QRT_Thread_GetId(QRT_THREAD thread);
QRT_THREAD_ID QRT_Thread_GetSelfId();
// Ends the calling thread at once (unwinds its stack).
[[noreturn]] void QRT_Thread_Exit();
// Thread objects still alive: a handle not yet waited for or detached, or a thread still running.
// For diagnostics and leak checks.
int QRT_Thread_Count();

// ---- semaphores -----------------------------------------------------------------------------
struct QRT_SemObject;
typedef QRT_SemObject* QRT_SEM;

// Creates a counting semaphore with the given initial count. 0 = ok, -1 = failure.
[[nodiscard]] int QRT_SemCreate(QRT_SEM* sem, unsigned initialCount);
int QRT_SemWait(QRT_SEM sem);
// 0 = taken, 1 = timed out, -1 = bad handle.
int QRT_SemTimedWait(QRT_SEM sem, int timeoutMs);
int QRT_SemPost(QRT_SEM sem);
void QRT_SemDestroy(QRT_SEM sem);

// ---- events ---------------------------------------------------------------------------------
struct QRT_EventObject;
typedef QRT_EventObject* QRT_EVENT;

enum : int
{
    QRT_WAIT_OBJECT_0 = 0,
    QRT_WAIT_TIMEOUT = 0x102,
    QRT_WAIT_FAILED = -1,
};
constexpr int QRT_INFINITE = -1;

// manualReset 0: an auto-reset event (one wait consumes the signal); otherwise it stays set.
QRT_EVENT QRT_CreateEvent(int manualReset);
int QRT_SetEvent(QRT_EVENT event);
int QRT_ResetEvent(QRT_EVENT event);
// QRT_WAIT_OBJECT_0 when signalled, QRT_WAIT_TIMEOUT, or QRT_WAIT_FAILED for a null event.
int QRT_WaitForSingleObject(QRT_EVENT event, int timeoutMs);
void QRT_CloseEvent(QRT_EVENT event);

// ---- sleep ----------------------------------------------------------------------------------
void QRT_Sleep(int milliseconds);

// ---- mutex ----------------------------------------------------------------------------------
// Recursive: the owning thread may lock again (the player port relies on it).
class QRT_Mutex
{
public:
    QRT_Mutex() = default;
    QRT_Mutex(const QRT_Mutex&) = delete;
    QRT_Mutex& operator=(const QRT_Mutex&) = delete;
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }
    // BasicLockable, for std::lock_guard / std::unique_lock.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Scoped lock on a QRT_Mutex.
class QRT_MutexLocker
{
public:
    explicit QRT_MutexLocker(QRT_Mutex& mutex)
        : m_mutex(mutex)
    {
        m_mutex.Lock();
    }
    ~QRT_MutexLocker() { m_mutex.Unlock(); }
    QRT_MutexLocker(const QRT_MutexLocker&) = delete;
    QRT_MutexLocker& operator=(const QRT_MutexLocker&) = delete;

private:
    QRT_Mutex& m_mutex;
};

// ---- files ----------------------------------------------------------------------------------
// Paths are 8-bit texts in Windows form ("E:\Clip\a.mp4") or native absolute paths; they are
// translated through the system layer.
enum : int
{
    QRT_O_RDONLY = 0x01,
    QRT_O_WRONLY = 0x02,
    QRT_O_CREAT = 0x04,
    QRT_O_APPEND = 0x08,
    QRT_O_TRUNC = 0x10,
};
constexpr int QRT_FILE_WRITE_CREATE_TRUNC = QRT_O_WRONLY | QRT_O_CREAT | QRT_O_TRUNC; // 0x16
constexpr int QRT_MODE_DEFAULT = 0x2000;

typedef int QRT_FILE; // -1 = invalid

// Opens a file; mode is accepted for compatibility (files are created 0644). -1 on failure.
// Raw disks, partitions and disk images (see kvsys::isRawTarget) are refused for any writing flag.
QRT_FILE QRT_OpenFile(const char* path, int flags, int mode);
// Writes up to length bytes once; *written (when given) gets the count actually written, which
// may be short on a full device. 0 = ok (possibly short), -1 = failure.
[[nodiscard]] int QRT_WriteFile(QRT_FILE file, const void* data, unsigned length, unsigned* written);
[[nodiscard]] int QRT_CloseFile(QRT_FILE file);
// 0 = deleted, -1 = failure.
int QRT_DeleteFile(const char* path);
// Makes one folder (not its parents). 0 = made, -1 = failure (including "exists").
[[nodiscard]] int QRT_MakeDir(const char* path);
