// The portable runtime: threads, semaphores, events, the recursive mutex and files.
#include "qrt.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

std::atomic<QRT_THREAD_ID> g_seenId{0};

// Stores the id the thread sees for itself and writes 42 through its argument, so the test can
// tell that both the parameter and the identity arrived. The int is not atomic: the creator may
// read it only after waiting for the thread.
int recordSelfId(void* param)
{
    g_seenId = QRT_Thread_GetSelfId();
    *static_cast<int*>(param) = 42;
    return 0;
}

// Sets the flag from its destructor, which makes stack unwinding visible to another thread.
struct SetOnDestroy
{
    std::atomic<bool>* flag;
    ~SetOnDestroy() { *flag = true; }
};

int exitEarly(void* param)
{
    SetOnDestroy guard{static_cast<std::atomic<bool>*>(param)};
    // No return statement follows, because this call does not come back. The guard's flag becomes
    // true only if the exit unwinds this frame and runs its destructor.
    QRT_Thread_Exit();
}

int waitOnSem(void* param)
{
    return QRT_SemWait(static_cast<QRT_SEM>(param));
}

// Shared between the test and a thread that tries to join itself. The result starts at 1, which is
// neither success (0) nor the expected refusal (-1), so a value that was never stored cannot pass.
struct SelfWait
{
    std::atomic<QRT_THREAD> handle{nullptr};
    std::atomic<int> result{1};
};

int waitSelf(void* param)
{
    auto* self = static_cast<SelfWait*>(param);
    // The thread may be running before its creator has received the handle, so it polls until the
    // test has stored it.
    while (!self->handle.load())
        QRT_Sleep(1);
    self->result = QRT_Thread_Wait(self->handle.load());
    return 0;
}

void writeTable(const QString& tablePath, const QByteArray& text)
{
    QFile file(tablePath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

// Each slot drives the runtime through its public calls and checks the return codes. The thread
// tests also compare QRT_Thread_Count() with a figure taken at their start, so a thread object
// that is not released shows up as a difference.
class TestQrt : public QObject
{
    Q_OBJECT

private slots:
    void threadRunsWithItsParameterAndId()
    {
        const int before = QRT_Thread_Count();
        int value = 0;
        QRT_THREAD thread = QRT_Thread_Create(&recordSelfId, &value, 0);
        QVERIFY(thread);
        const QRT_THREAD_ID id = QRT_Thread_GetId(thread);
        QVERIFY(id != 0);
        // The new thread's id must differ from the caller's, and later must equal the one that the
        // thread recorded about itself.
        QVERIFY(id != QRT_Thread_GetSelfId());
        // The join has to come before the checks below: it makes the plain int readable and brings
        // the thread count back to its starting figure.
        QCOMPARE(QRT_Thread_Wait(thread), 0);
        QCOMPARE(value, 42);
        QCOMPARE(g_seenId.load(), id);
        QCOMPARE(QRT_Thread_Count(), before);
        QVERIFY(!QRT_Thread_Create(nullptr, nullptr, 0));
        QCOMPARE(QRT_Thread_Wait(nullptr), -1);
    }

    void threadExitUnwindsAndDetachReleases()
    {
        const int before = QRT_Thread_Count();
        std::atomic<bool> destroyed{false};
        QRT_THREAD thread = QRT_Thread_Create(&exitEarly, &destroyed, 0x100000);
        QVERIFY(thread);
        QCOMPARE(QRT_Thread_Wait(thread), 0);
        QVERIFY(destroyed.load());

        QRT_SEM sem = nullptr;
        QCOMPARE(QRT_SemCreate(&sem, 0), 0);
        // The semaphore starts at 0, so this thread stays blocked until the post below. That makes
        // the IsRunning check and the detach independent of scheduling.
        thread = QRT_Thread_Create(&waitOnSem, sem, 0);
        QVERIFY(QRT_Thread_IsRunning(thread));
        QCOMPARE(QRT_Thread_Detach(thread), 0);
        QCOMPARE(QRT_SemPost(sem), 0);
        // The detached thread frees its own object when it returns.
        QTRY_COMPARE_WITH_TIMEOUT(QRT_Thread_Count(), before, 10000);
        // A detached thread cannot be joined, so the drop in the count is the sign that it has
        // finished with the semaphore. Destroying it earlier could pull it from under the waiter.
        QRT_SemDestroy(sem);
    }

    void threadCannotWaitForItself()
    {
        SelfWait self;
        QRT_THREAD thread = QRT_Thread_Create(&waitSelf, &self, 0);
        QVERIFY(thread);
        self.handle = thread;
        // Polling instead of joining means that a self-wait that blocked would end in a timeout
        // here rather than hang the test.
        QTRY_VERIFY_WITH_TIMEOUT(!QRT_Thread_IsRunning(thread), 10000);
        QCOMPARE(self.result.load(), -1);
        // The handle stayed valid: the owner can still join it.
        QCOMPARE(QRT_Thread_Wait(thread), 0);
    }

    void semaphoreCounts()
    {
        QRT_SEM sem = nullptr;
        // With a count of 2, two waits of zero length succeed at once. The third finds 0, waits 20
        // ms and returns 1 for a timeout, which is distinct from -1 for a null argument.
        QCOMPARE(QRT_SemCreate(&sem, 2), 0);
        QCOMPARE(QRT_SemTimedWait(sem, 0), 0);
        QCOMPARE(QRT_SemTimedWait(sem, 0), 0);
        QCOMPARE(QRT_SemTimedWait(sem, 20), 1);
        std::thread poster([sem] {
            QRT_Sleep(20);
            QRT_SemPost(sem);
        });
        // The post comes after about 20 ms; the long limit only keeps a slow machine from failing
        // the test.
        QCOMPARE(QRT_SemTimedWait(sem, 30000), 0);
        poster.join();
        QRT_SemDestroy(sem);
        QCOMPARE(QRT_SemTimedWait(nullptr, 0), -1);
        QCOMPARE(QRT_SemCreate(nullptr, 0), -1);
    }

    // A waiter that destroys the object as soon as it wakes must not race the poster.
    void waiterMayDestroyAtOnce()
    {
        // The overlap depends on timing, so one round proves little; many rounds give it a chance
        // to occur.
        for (int i = 0; i < 300; ++i) {
            QRT_SEM sem = nullptr;
            QCOMPARE(QRT_SemCreate(&sem, 0), 0);
            QRT_EVENT event = QRT_CreateEvent(0);
            std::thread poster([sem, event] {
                QRT_SemPost(sem);
                QRT_SetEvent(event);
            });
            QRT_SemWait(sem);
            // The poster may still be inside QRT_SemPost at this point, and likewise inside
            // QRT_SetEvent when the event is closed. Joining it before either call would remove
            // the overlap under test, so the join comes last.
            QRT_SemDestroy(sem);
            QCOMPARE(QRT_WaitForSingleObject(event, QRT_INFINITE), int(QRT_WAIT_OBJECT_0));
            QRT_CloseEvent(event);
            poster.join();
        }
    }

    void eventsAutoAndManualReset()
    {
        // An argument of 0 makes an auto-reset event: one set satisfies one wait, and the next
        // wait times out. With 1, as below, the event stays set for every wait until
        // QRT_ResetEvent.
        QRT_EVENT autoEvent = QRT_CreateEvent(0);
        QCOMPARE(QRT_WaitForSingleObject(autoEvent, 10), int(QRT_WAIT_TIMEOUT));
        QRT_SetEvent(autoEvent);
        QCOMPARE(QRT_WaitForSingleObject(autoEvent, 0), int(QRT_WAIT_OBJECT_0));
        QCOMPARE(QRT_WaitForSingleObject(autoEvent, 0), int(QRT_WAIT_TIMEOUT));
        std::thread setter([autoEvent] {
            QRT_Sleep(20);
            QRT_SetEvent(autoEvent);
        });
        QCOMPARE(QRT_WaitForSingleObject(autoEvent, QRT_INFINITE), int(QRT_WAIT_OBJECT_0));
        setter.join();
        QRT_CloseEvent(autoEvent);

        QRT_EVENT manual = QRT_CreateEvent(1);
        QRT_SetEvent(manual);
        QCOMPARE(QRT_WaitForSingleObject(manual, 0), int(QRT_WAIT_OBJECT_0));
        QCOMPARE(QRT_WaitForSingleObject(manual, 0), int(QRT_WAIT_OBJECT_0));
        QRT_ResetEvent(manual);
        QCOMPARE(QRT_WaitForSingleObject(manual, 0), int(QRT_WAIT_TIMEOUT));
        QRT_CloseEvent(manual);
        QCOMPARE(QRT_WaitForSingleObject(nullptr, 0), int(QRT_WAIT_FAILED));
    }

    void mutexIsRecursiveAndExclusive()
    {
        QRT_Mutex mutex;
        QRT_MutexLocker outer(mutex);
        {
            QRT_MutexLocker inner(mutex);
            // Third level of locking on the same thread, after the two lockers. A successful
            // TryLock counts as a level and needs its own Unlock.
            QVERIFY(mutex.TryLock());
            mutex.Unlock();
        }
        bool otherGot = true;
        // Only the outer locker holds the mutex now. Another thread must still be refused, which
        // shows that the inner unlocks gave back their own levels and not the whole lock. A
        // recursive lock can show exclusion only from a second thread.
        std::thread other([&] {
            otherGot = mutex.TryLock();
            if (otherGot)
                mutex.Unlock();
        });
        other.join();
        QVERIFY(!otherGot);
    }

    void filesThroughDriveLetters()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir("E"));
        QFile image(dir.filePath("disk.img"));
        QVERIFY(image.open(QIODevice::WriteOnly));
        // A known fill, compared again at the end, so that truncation or a stray write by one of
        // the refused opens would be noticed.
        image.write(QByteArray(4096, 'R'));
        image.close();
        const QString table = dir.filePath("volumes.txt");
        // Letter E is a folder, while letter F and disk 0 both name the same image file. Relative
        // names count from the table's own folder.
        writeTable(table, "disk 0 disk.img\nletter E E\nletter F disk.img\n");
        qputenv("KORVANE_VOLUMES", table.toLocal8Bit());

        QCOMPARE(QRT_MakeDir("E:\\Clips"), 0);
        QCOMPARE(QRT_MakeDir("E:\\Clips"), -1);
        QRT_FILE file = QRT_OpenFile("E:\\Clips\\a.mp4", QRT_FILE_WRITE_CREATE_TRUNC, QRT_MODE_DEFAULT);
        QVERIFY(file != -1);
        unsigned written = 0;
        QCOMPARE(QRT_WriteFile(file, "hello", 5, &written), 0);
        QCOMPARE(written, 5u);
        QCOMPARE(QRT_CloseFile(file), 0);
        // Reading through the native path shows where the drive-letter path really led:
        // E:\Clips\a.mp4 is E/Clips/a.mp4 in the temporary folder.
        QFile check(dir.filePath("E/Clips/a.mp4"));
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("hello"));
        check.close();
        QCOMPARE(QRT_DeleteFile("E:\\Clips\\a.mp4"), 0);
        QVERIFY(!check.exists());
        QCOMPARE(QRT_WriteFile(-1, "x", 1, &written), -1);
        QCOMPARE(QRT_CloseFile(-1), -1);

        // Disks and images are read, never written.
        for (const char* raw : {"\\\\.\\PHYSICALDRIVE0", "F:", "F:\\"}) {
            // All three spellings lead to disk.img. Both the truncating open and the plain append
            // must be refused, while a read-only open of the same name works.
            QCOMPARE(QRT_OpenFile(raw, QRT_FILE_WRITE_CREATE_TRUNC, QRT_MODE_DEFAULT), -1);
            QCOMPARE(QRT_OpenFile(raw, QRT_O_WRONLY | QRT_O_APPEND, QRT_MODE_DEFAULT), -1);
            file = QRT_OpenFile(raw, QRT_O_RDONLY, QRT_MODE_DEFAULT);
            QVERIFY2(file != -1, raw);
            QCOMPARE(QRT_CloseFile(file), 0);
        }
        // The refusal also holds for the image's native path, so going round the drive letter does
        // not make it writable.
        QCOMPARE(QRT_OpenFile(qPrintable(image.fileName()), QRT_FILE_WRITE_CREATE_TRUNC, 0), -1);
        QVERIFY(image.open(QIODevice::ReadOnly));
        QCOMPARE(image.readAll(), QByteArray(4096, 'R'));
        // An unknown letter can be neither made nor opened.
        QCOMPARE(QRT_MakeDir("Q:\\x"), -1);
        QCOMPARE(QRT_OpenFile("Q:\\x.mp4", QRT_FILE_WRITE_CREATE_TRUNC, 0), -1);
        qunsetenv("KORVANE_VOLUMES");
    }
};

QTEST_GUILESS_MAIN(TestQrt)
#include "tst_qrt.moc"
