/*
 * Implements threads, semaphores, events, sleep and file calls on pthreads, the C++ library and
 * POSIX file functions. A thread object is shared by its handle and the running thread through a
 * reference count, so either may finish first. Semaphores and events each pair a mutex and
 * condition variable with a small state that waiters test under the lock. File calls turn paths
 * into native form through kvsys before they reach the system, and failures come back as return
 * codes.
 */
#include "qrt.h"

#include "kvsystem/Paths.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// ---- threads --------------------------------------------------------------------------------

struct QRT_ThreadObject
{
    pthread_t thread{};
    QRT_ThreadProc proc = nullptr;
    void* param = nullptr;
    std::atomic<QRT_THREAD_ID> id{0};
    // Starts true, so a thread that was created but not yet scheduled already counts as running.
    std::atomic<bool> running{true};
    // One reference for the handle, one for the thread itself; the last one frees the object.
    std::atomic<int> refs{2};
};

namespace {

// Starts at 1 because 0 means "no thread" and, in t_selfId, "not yet assigned".
std::atomic<QRT_THREAD_ID> g_nextThreadId{1};
std::atomic<int> g_liveThreads{0};
thread_local QRT_THREAD_ID t_selfId = 0;

// Threads made here get their id in threadEntry; another thread, such as the main one, draws one
// on its first call and keeps it.
QRT_THREAD_ID selfId()
{
    if (t_selfId == 0)
        t_selfId = g_nextThreadId.fetch_add(1);
    return t_selfId;
}

// fetch_sub returns the count before the subtraction: the first release sees 2 and leaves the
// object alone, the second sees 1 and deletes it. The caller must not touch the object afterwards.
void releaseRef(QRT_ThreadObject* object)
{
    if (object->refs.fetch_sub(1) == 1) {
        delete object;
        --g_liveThreads;
    }
}

struct ThreadEnd
{
    QRT_ThreadObject* object;
    ~ThreadEnd()
    {
        // Must come before the release, which may free the object.
        object->running = false;
        releaseRef(object);
    }
};

void* threadEntry(void* arg)
{
    auto* object = static_cast<QRT_ThreadObject*>(arg);
    // Set before proc runs, so QRT_Thread_GetSelfId inside the thread agrees with QRT_Thread_GetId
    // on its handle.
    t_selfId = object->id;
    // Runs on return and on QRT_Thread_Exit (which unwinds).
    ThreadEnd end{object};
    // The procedure's return value is dropped; QRT_Thread_Wait reports just whether the join
    // worked.
    object->proc(object->param);
    return nullptr;
}

} // namespace

QRT_THREAD QRT_Thread_Create(QRT_ThreadProc proc, void* param, unsigned stackSize, int, int, int)
{
    if (!proc)
        return nullptr;
    auto* object = new QRT_ThreadObject;
    object->proc = proc;
    object->param = param;
    // Known from the start, so QRT_Thread_GetId answers before the thread has run.
    object->id = g_nextThreadId.fetch_add(1);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize > 0) {
        // pthread_attr_setstacksize rejects sizes under the minimum, so a request for 1 byte is
        // raised to PTHREAD_STACK_MIN.
        size_t size = stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize;
        pthread_attr_setstacksize(&attr, size);
    }
    int rc = pthread_create(&object->thread, &attr, threadEntry, object);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete object; // the thread never started, so nobody else holds it
        return nullptr;
    }
    // Counting after the start is early enough: the handle's reference is still held here, so the
    // new thread cannot free the object and decrement first.
    ++g_liveThreads;
    return object;
}

int QRT_Thread_Wait(QRT_THREAD thread)
{
    if (!thread)
        return -1;
    // A thread cannot join itself; returning here also keeps the handle's reference.
    if (pthread_equal(thread->thread, pthread_self()))
        return -1;
    if (pthread_join(thread->thread, nullptr) != 0)
        return -1;
    // The joined thread has already dropped its own reference in ThreadEnd, so this one frees the
    // object.
    releaseRef(thread);
    return 0;
}

int QRT_Thread_Detach(QRT_THREAD thread)
{
    if (!thread)
        return -1;
    if (pthread_detach(thread->thread) != 0)
        return -1;
    // The thread may still be running; whichever side releases last frees the object, so the
    // handle must not be used after this call.
    releaseRef(thread);
    return 0;
}

bool QRT_Thread_IsRunning(QRT_THREAD thread)
{
    return thread && thread->running;
}

QRT_THREAD_ID QRT_Thread_GetId(QRT_THREAD thread)
{
    return thread ? thread->id.load() : 0;
}

QRT_THREAD_ID QRT_Thread_GetSelfId()
{
    return selfId();
}

int QRT_Thread_Count()
{
    return g_liveThreads.load();
}

void QRT_Thread_Exit()
{
    pthread_exit(nullptr);
}

// ---- semaphores -----------------------------------------------------------------------------

struct QRT_SemObject
{
    std::mutex mutex;
    std::condition_variable cond;
    unsigned count = 0;
};

int QRT_SemCreate(QRT_SEM* sem, unsigned initialCount)
{
    if (!sem)
        return -1;
    *sem = new QRT_SemObject;
    (*sem)->count = initialCount;
    return 0;
}

int QRT_SemWait(QRT_SEM sem)
{
    if (!sem)
        return -1;
    std::unique_lock<std::mutex> lock(sem->mutex);
    // The predicate lets a wait pass at once when the count is already positive, and sends a
    // spurious wake-up back to sleep.
    sem->cond.wait(lock, [sem] { return sem->count > 0; });
    --sem->count;
    return 0;
}

int QRT_SemTimedWait(QRT_SEM sem, int timeoutMs)
{
    if (!sem)
        return -1;
    // A negative timeout waits without limit, while 0 tests the count and returns at once.
    if (timeoutMs < 0)
        return QRT_SemWait(sem);
    std::unique_lock<std::mutex> lock(sem->mutex);
    if (!sem->cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [sem] { return sem->count > 0; }))
        return 1;
    --sem->count;
    return 0;
}

int QRT_SemPost(QRT_SEM sem)
{
    if (!sem)
        return -1;
    // Notify under the lock: a waiter that wakes may destroy the semaphore at once.
    std::lock_guard<std::mutex> lock(sem->mutex);
    ++sem->count;
    // One post adds one unit, so waking a single waiter is enough.
    sem->cond.notify_one();
    return 0;
}

// No thread may still be waiting on or posting to the semaphore; null is accepted.
void QRT_SemDestroy(QRT_SEM sem)
{
    delete sem;
}

// ---- events ---------------------------------------------------------------------------------

struct QRT_EventObject
{
    std::mutex mutex;
    std::condition_variable cond;
    bool manualReset = false;
    bool signalled = false;
};

QRT_EVENT QRT_CreateEvent(int manualReset)
{
    auto* event = new QRT_EventObject;
    event->manualReset = manualReset != 0;
    return event;
}

int QRT_SetEvent(QRT_EVENT event)
{
    if (!event)
        return -1;
    // Notify under the lock: a waiter that wakes may close the event at once.
    std::lock_guard<std::mutex> lock(event->mutex);
    // A flag, not a count: two calls before a wait release an auto-reset event's waiter just once.
    event->signalled = true;
    // Wakes all waiters for either kind of event. With auto-reset, the first to get the lock
    // clears the flag and the others find it false and wait on.
    event->cond.notify_all();
    return 0;
}

int QRT_ResetEvent(QRT_EVENT event)
{
    if (!event)
        return -1;
    std::lock_guard<std::mutex> lock(event->mutex);
    event->signalled = false;
    return 0;
}

int QRT_WaitForSingleObject(QRT_EVENT event, int timeoutMs)
{
    if (!event)
        return QRT_WAIT_FAILED;
    std::unique_lock<std::mutex> lock(event->mutex);
    auto isSet = [event] { return event->signalled; };
    if (timeoutMs < 0)
        event->cond.wait(lock, isSet);
    else if (!event->cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet))
        return QRT_WAIT_TIMEOUT;
    // Cleared while the lock is still held, so no second waiter can consume the same signal.
    if (!event->manualReset)
        event->signalled = false;
    return QRT_WAIT_OBJECT_0;
}

void QRT_CloseEvent(QRT_EVENT event)
{
    delete event;
}

// ---- sleep ----------------------------------------------------------------------------------

void QRT_Sleep(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else
        std::this_thread::yield();
}

// ---- files ----------------------------------------------------------------------------------

QRT_FILE QRT_OpenFile(const char* path, int flags, int /*mode*/)
{
    if (!path || !*path)
        return -1;
    // Keeps the descriptor from leaking into programs started by exec.
    int oflags = O_CLOEXEC;
    // The flags need translating because reading has a bit of its own here: 0x03 becomes O_RDWR,
    // and 0x16 becomes O_WRONLY with O_CREAT and O_TRUNC.
    if ((flags & QRT_O_WRONLY) && (flags & QRT_O_RDONLY))
        oflags |= O_RDWR;
    else if (flags & QRT_O_WRONLY)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    if (flags & QRT_O_CREAT)
        oflags |= O_CREAT;
    if (flags & QRT_O_TRUNC)
        oflags |= O_TRUNC;
    if (flags & QRT_O_APPEND)
        oflags |= O_APPEND;
    // Raw disks, partitions and disk images are only ever read.
    if ((flags & (QRT_O_WRONLY | QRT_O_CREAT | QRT_O_TRUNC | QRT_O_APPEND)) && kvsys::isRawTarget(path))
        return -1;
    const std::string native = kvsys::nativePath(path);
    int fd;
    do {
        // The permissions apply only when the file is created, and the process umask reduces them.
        fd = ::open(native.c_str(), oflags, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -1 : fd;
}

int QRT_WriteFile(QRT_FILE file, const void* data, unsigned length, unsigned* written)
{
    if (written)
        *written = 0;
    if (file < 0 || (!data && length))
        return -1;
    if (length == 0)
        return 0;
    ssize_t n;
    do {
        // Repeated only when interrupted before writing anything. If 1000 of 4096 bytes go out,
        // the call returns 0 with *written at 1000, and the caller must send the rest.
        n = ::write(file, data, length);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    if (written)
        *written = static_cast<unsigned>(n);
    return 0;
}

int QRT_CloseFile(QRT_FILE file)
{
    if (file < 0)
        return -1;
    // Not retried on EINTR: Linux has released the descriptor by then, and a second close could
    // hit one that another thread just opened.
    return ::close(file) == 0 ? 0 : -1;
}

int QRT_DeleteFile(const char* path)
{
    if (!path || !*path)
        return -1;
    // Removes a name, not a folder; a file still open elsewhere keeps its data until it is closed.
    return ::unlink(kvsys::nativePath(path).c_str()) == 0 ? 0 : -1;
}

int QRT_MakeDir(const char* path)
{
    if (!path || !*path)
        return -1;
    return ::mkdir(kvsys::nativePath(path).c_str(), 0755) == 0 ? 0 : -1;
}
