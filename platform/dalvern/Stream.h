// One open stream: the recordings it covers and the thread that delivers them to the callback.
#pragma once

#include "RecorderDisk.h"
#include "dalvern/dalvern.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dalvern {

// A time as a number that orders like the calendar (not seconds since an epoch).
std::int64_t timeKey(int year, int month, int day, int hour, int minute, int second);
// "YYYYMMDDhhmmss" -> its key; the text must be date digits.
std::int64_t timeKey(const std::string& digits);
std::string dateDigits(const DALV_TIME& time);

// Deliverable bytes of one recording, as offsets on the disk: its data after the stream header.
struct Segment
{
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::int64_t startKey = 0; // the file's start and end seconds, from its table entry
    std::int64_t endKey = 0;
};

// Where a searched time is expected to lie: the search starts its probes there.
enum class Near { Anywhere, Start, End };

// Offset of the key frame at or before a time within [begin, end): the first key frame when all
// lie later, `begin` when there is none. False on a read failure.
bool keyFrameAtOrBefore(const RecorderDisk& disk, const Segment& segment, std::int64_t key, std::uint64_t* offset,
                        Near near = Near::Anywhere);
// Offset of the first frame later than a time (its second greater), or `end`. False on a read failure.
bool firstFrameAfter(const RecorderDisk& disk, const Segment& segment, std::int64_t key, std::uint64_t* offset);

class Stream : public std::enable_shared_from_this<Stream>
{
public:
    struct Options
    {
        std::shared_ptr<RecorderDisk> disk;
        std::vector<Segment> segments;      // at least one
        std::array<std::uint8_t, 40> header{};
        std::uint64_t startOffset = 0;      // by file: bytes passed over after the header
        bool byTime = false;
        std::int64_t startKey = 0;          // by time: the range
        std::int64_t endKey = 0;
        std::size_t blockBytes = 8192;
        DALV_DATA_CALLBACK callback = nullptr;
        void* user = nullptr;
    };

    explicit Stream(Options options);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    [[nodiscard]] bool start(int handle);
    // Latches a new position; false (with the error code) when the time is outside the stream.
    [[nodiscard]] bool setPosByTime(std::int64_t key, int* error);
    int progress() const;
    void stop();

private:
    void run();
    // Position of a byte within the whole stream (for progress); under m_mutex.
    std::uint64_t streamOffset(std::size_t segment, std::uint64_t offset) const;

    Options m_opt;
    ReadInterrupt m_interrupt; // a stop cuts short the wait of a slow read on the thread
    int m_handle = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_ready = false;      // start and end of the range are known
    bool m_done = false;
    bool m_failed = false;
    bool m_pending = false;
    std::size_t m_pendingSegment = 0;
    std::uint64_t m_pendingOffset = 0;
    std::size_t m_segment = 0; // where delivery stands
    std::uint64_t m_offset = 0;
};

} // namespace dalvern
