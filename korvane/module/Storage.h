// Writer of clip and download package files: one open file at a time, whole buffers only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZEM_KVN {

// The engine's one exception type: a package write failed. Caught by the writer's owner.
class CStorageException : public std::exception
{
public:
    const char* what() const noexcept override { return "Write file exception."; }
};

} // namespace ZEM_KVN

class CStorage
{
public:
    // Close's result when bytes still gathered could not be written.
    static constexpr int kCloseWriteFailed = -2;
    // Gathered bytes wait at most this long for more, so a slow stream's file still grows as it comes.
    static constexpr std::chrono::milliseconds kDefaultGatherAge{200};

    CStorage() = default;
    CStorage(const CStorage&) = delete;
    CStorage& operator=(const CStorage&) = delete;
    ~CStorage();

    // Bytes gathered before they go to the file in one write; 0 (the default) writes every buffer
    // at once, so that a full disk shows at the very Write that meets it. Bytes gathered longer than
    // maxAge go at the next Write. With background, a full buffer is written by a thread of the
    // storage's own while the caller gathers the next one: a failed write then shows at a later
    // Write, at Flush or at Close. Used from the next Open; the buffers are made at once when no
    // file is open, so that a first Open does not pay for them.
    void SetWriteBuffer(unsigned bytes, std::chrono::milliseconds maxAge = kDefaultGatherAge, bool background = false);

    // Closes a file still open (an owner that needs Close's result closes first), then creates the file at
    // path (Windows form or native) for writing. False when it cannot be created; no file is open then.
    [[nodiscard]] bool Open(const std::string& path);
    // Writes the whole buffer after what was written before and returns length; 0 when no file
    // is open. Throws ZEM_KVN::CStorageException when the bytes cannot all be written (the file
    // stays open so that the owner can close it). With a write buffer the failing bytes may be
    // gathered ones of earlier calls; they are dropped, as the file is cut anyway. A failure is
    // reported once.
    unsigned Write(const void* data, unsigned length);
    // Writes the gathered bytes now and returns once every byte written so far is in the file;
    // throws as Write does.
    void Flush();
    // 0 after closing, -1 when no file was open, kCloseWriteFailed when the gathered bytes could
    // not be written (the file is closed all the same).
    int Close();

    bool IsOpen() const { return m_file != -1; }
    const std::string& GetPath() const { return m_path; }

private:
    // The thread that writes full buffers in the background, and the one buffer it holds.
    struct BackgroundWriter
    {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake;
        std::vector<unsigned char> buffer;
        unsigned length = 0;
        int file = -1;
        bool busy = false;
        bool failed = false;
        bool quit = false;
    };

    static void WriteThrough(int file, const unsigned char* bytes, unsigned length);
    void MakeBuffers();
    // Hands the gathered bytes over: to the background writer, or straight to the file.
    void WriteGathered();
    // Waits until the background writer holds nothing; throws when its last write failed.
    void WaitForWriter();
    static void RunWriter(BackgroundWriter* writer);

    int m_file = -1;
    std::string m_path;
    unsigned m_bufferBytes = 0;
    bool m_background = false;
    std::vector<unsigned char> m_buffer;
    unsigned m_gathered = 0;
    std::chrono::milliseconds m_maxAge = kDefaultGatherAge;
    std::chrono::steady_clock::time_point m_gatheredSince;
    std::unique_ptr<BackgroundWriter> m_writer;
};
