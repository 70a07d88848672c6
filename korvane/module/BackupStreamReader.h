// One open stream of a backup recording: a thread of its own hands the 40-byte stream header and
// then the file's data, block by block, to the caller's data callback.
#pragma once

#include "SdkTime.h"
#include "qrt.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// (handle, type, bytes, length, user value): type 1 = the 40-byte stream header, once, before any
// data; type 2 = one data block. The bytes are valid only during the call.
typedef void (*StreamDataCallback)(int handle, int type, unsigned char* data, int length, void* user);

class CBackupStreamReader : public std::enable_shared_from_this<CBackupStreamReader>
{
public:
    static constexpr int kHeaderBytes = 40;

    // By file: delivery runs from startOffset (0 = right after the header) to endOffset
    // (0 = the end of the file).
    CBackupStreamReader(const char* path, int blockKiB, StreamDataCallback callback, void* user,
                        std::int64_t startOffset, std::int64_t endOffset);
    // By time: the offsets of the two times; a time no packet matches leaves that side whole.
    CBackupStreamReader(const char* path, int blockKiB, StreamDataCallback callback, void* user,
                        const SdkTime* start, const SdkTime* end);
    ~CBackupStreamReader();
    CBackupStreamReader(const CBackupStreamReader&) = delete;
    CBackupStreamReader& operator=(const CBackupStreamReader&) = delete;

    // True when the recording opens, has 40 header bytes and the analyser accepts them.
    static bool CheckHeader(const char* path);

    // Byte offset of the first packet whose time equals (after = false) or is later than
    // (after = true) the given time; -1 when none or when stopped.
    std::int64_t FindPos(const SdkTime* time, bool after);
    // Asks the thread to go on from the packet of that time; false when no packet has it.
    [[nodiscard]] bool SetPos(const SdkTime* time);

    // Creates the exit event and starts the thread under the given handle; false on failure.
    [[nodiscard]] bool Start(int handle);
    // Ends the thread: from another thread it waits for it; from the reader's own thread (a
    // callback) it only marks the stream stopped, since a thread cannot join itself.
    void Stop();

    int Progress() const { return m_progress.load(); }
    bool IsValid() const { return m_valid; }
    std::int64_t StartOffset() const { return m_startOffset; }
    std::int64_t EndOffset() const { return m_endOffset; }

    static int ThreadProc(void* param);

private:
    void Run();
    bool OnOwnThread() const;

    std::string m_path;
    int m_blockKiB = 1;
    std::int64_t m_startOffset = 0;
    std::int64_t m_endOffset = 0;
    StreamDataCallback m_callback = nullptr;
    void* m_user = nullptr;
    int m_handle = 0;
    std::atomic<QRT_THREAD> m_thread{nullptr};
    std::atomic<bool> m_stop{false};
    bool m_valid = false;
    std::int64_t m_pendingOffset = 0; // > 0: seek there before the next block; guarded by m_lock
    QRT_Mutex m_lock;                 // pending offset and each block's delivery
    std::atomic<int> m_progress{0};
    QRT_EVENT m_exitEvent = nullptr;
    // The thread keeps its reader alive until its last act, even when the table lets go of it.
    std::shared_ptr<CBackupStreamReader> m_threadRef;
};
