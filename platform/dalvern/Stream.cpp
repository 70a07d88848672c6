#include "Stream.h"

#include "kvsc/StreamCoding.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <system_error>

namespace dalvern {
namespace {

constexpr std::size_t kScanChunk = 64 * 1024;
constexpr std::size_t kReadAheadBytes = 1024 * 1024;

// Calls visit(offset, key, keyFrame) for every frame start in [from, limit) until it returns
// false. A read failure ends the walk as the end of the data would: what lies behind it is
// found by nobody, and delivery reports the failure when it gets there.
void walkFrames(const RecorderDisk& disk, std::uint64_t from, std::uint64_t limit,
                const std::function<bool(std::uint64_t, std::int64_t, bool)>& visit)
{
    kvsc::Demuxer demuxer;
    demuxer.setCollectPayloads(false);
    std::vector<std::uint8_t> chunk(kScanChunk);
    std::uint64_t pos = from;
    bool more = true;
    while (more) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(kScanChunk, limit > pos ? limit - pos : 0));
        const std::size_t got = want ? disk.read(pos, chunk.data(), want) : 0;
        if (got < want || want == 0) {
            demuxer.finish();
            more = false;
        }
        if (got > 0)
            demuxer.feed(chunk.data(), got);
        pos += got;
        kvsc::Unit unit;
        kvsc::PullStatus status;
        while ((status = demuxer.pull(unit)) == kvsc::PullStatus::Unit) {
            if (unit.kind != kvsc::UnitKind::VideoPack || !unit.frameStart || !unit.hasTime)
                continue;
            const kvsc::WallTime& t = unit.time;
            if (!visit(from + unit.offset, timeKey(t.year, t.month, t.day, t.hour, t.minute, t.second), unit.keyFrame))
                return;
        }
    }
}

struct KeyFrame
{
    bool found = false;
    std::uint64_t offset = 0;
    std::int64_t key = 0;
};

KeyFrame nextKeyFrame(const RecorderDisk& disk, std::uint64_t from, std::uint64_t limit)
{
    KeyFrame hit;
    walkFrames(disk, from, limit, [&](std::uint64_t offset, std::int64_t key, bool keyFrame) {
        if (!keyFrame)
            return true;
        hit = KeyFrame{true, offset, key};
        return false;
    });
    return hit;
}

} // namespace

std::int64_t timeKey(int year, int month, int day, int hour, int minute, int second)
{
    return ((((std::int64_t(year) * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60 + second;
}

std::int64_t timeKey(const std::string& d)
{
    auto num = [&](std::size_t at, std::size_t n) { return std::stoi(d.substr(at, n)); };
    return timeKey(num(0, 4), num(4, 2), num(6, 2), num(8, 2), num(10, 2), num(12, 2));
}

std::string dateDigits(const DALV_TIME& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

namespace {

// The last key frame at or before key, by a search over byte offsets: times grow through a
// recording, and every probe reads only up to the next key frame. Near either end, the probes
// first gallop from that end, so that a time close to it (the usual case for the range of a
// download: a whole recording) costs a few probes rather than a search of all of it.
KeyFrame lastKeyFrameAtOrBefore(const RecorderDisk& disk, const Segment& segment, std::int64_t key, Near near)
{
    const bool fromEnd = near == Near::End;
    const KeyFrame first = nextKeyFrame(disk, segment.begin, segment.end);
    if (!first.found || first.key > key)
        return first;
    KeyFrame best = first;
    std::uint64_t low = first.offset + 1;
    std::uint64_t high = segment.end;
    std::uint64_t step = kScanChunk;
    bool galloping = near != Near::Anywhere;
    while (low < high) {
        std::uint64_t mid = low + (high - low) / 2;
        if (galloping && step < high - low) {
            mid = fromEnd ? high - step : low + step;
            step *= 2;
        }
        const KeyFrame probe = nextKeyFrame(disk, mid, segment.end);
        if (!probe.found || probe.key > key) {
            high = mid;
            galloping = galloping && fromEnd;
        } else {
            best = probe;
            low = probe.offset + 1;
            galloping = galloping && !fromEnd;
        }
    }
    return best;
}

} // namespace

bool keyFrameAtOrBefore(const RecorderDisk& disk, const Segment& segment, std::int64_t key, std::uint64_t* offset,
                        Near near)
{
    const KeyFrame hit = lastKeyFrameAtOrBefore(disk, segment, key, near);
    *offset = hit.found ? hit.offset : segment.begin;
    return true;
}

bool firstFrameAfter(const RecorderDisk& disk, const Segment& segment, std::int64_t key, std::uint64_t* offset)
{
    const KeyFrame hit = lastKeyFrameAtOrBefore(disk, segment, key, Near::End);
    const std::uint64_t from = hit.found ? hit.offset : segment.begin;
    *offset = segment.end;
    walkFrames(disk, from, segment.end, [&](std::uint64_t at, std::int64_t frameKey, bool) {
        if (frameKey <= key)
            return true;
        *offset = at;
        return false;
    });
    return true;
}

Stream::Stream(Options options)
    : m_opt(std::move(options))
{
}

Stream::~Stream()
{
    // Only reached once the thread has been joined or has ended on its own (it holds a reference).
    if (m_thread.joinable())
        m_thread.detach();
}

bool Stream::start(int handle)
{
    m_handle = handle;
    try {
        // The thread keeps the stream alive until its last act, also after a stop from a callback.
        std::shared_ptr<Stream> self = shared_from_this();
        m_thread = std::thread([self] { self->run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::uint64_t Stream::streamOffset(std::size_t segment, std::uint64_t offset) const
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < segment && i < m_opt.segments.size(); ++i)
        total += m_opt.segments[i].end - m_opt.segments[i].begin;
    if (segment < m_opt.segments.size())
        total += std::min(offset, m_opt.segments[segment].end) - m_opt.segments[segment].begin;
    return total;
}

int Stream::progress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failed)
        return DALV_POS_FAILED;
    if (m_done)
        return DALV_POS_DONE;
    if (!m_ready)
        return 0;
    const std::uint64_t total = streamOffset(m_opt.segments.size(), 0);
    if (total == 0)
        return 0;
    return int(std::min<std::uint64_t>(99, streamOffset(m_segment, m_offset) * 100 / total));
}

bool Stream::setPosByTime(std::int64_t key, int* error)
{
    std::size_t index = 0;
    Segment segment;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (index < m_opt.segments.size()
               && !(m_opt.segments[index].startKey <= key && key <= m_opt.segments[index].endKey))
            ++index;
        if (index == m_opt.segments.size()) {
            *error = DALV_ERR_TIME;
            return false;
        }
        segment = m_opt.segments[index];
    }
    std::uint64_t offset = segment.begin;
    keyFrameAtOrBefore(*m_opt.disk, segment, key, &offset);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending = true;
    m_pendingSegment = index;
    m_pendingOffset = offset;
    m_wake.notify_all();
    return true;
}

void Stream::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_interrupt.interrupt();
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach(); // called from our own callback: it ends after the callback returns
    else
        m_thread.join();
}

void Stream::run()
{
    const ReadInterrupt::Scope interruptible(&m_interrupt);
    auto stopped = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stop;
    };
    m_opt.callback(m_handle, DALV_STREAM_HEADER, m_opt.header.data(), int(m_opt.header.size()), m_opt.user);
    if (stopped())
        return;

    // Where the range starts and ends; a position latched meanwhile wins.
    std::uint64_t first = std::min(m_opt.segments.front().begin + m_opt.startOffset, m_opt.segments.front().end);
    std::uint64_t last = m_opt.segments.back().end;
    if (m_opt.byTime) {
        keyFrameAtOrBefore(*m_opt.disk, m_opt.segments.front(), m_opt.startKey, &first, Near::Start);
        firstFrameAfter(*m_opt.disk, m_opt.segments.back(), m_opt.endKey, &last);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opt.segments.back().end = std::max(last, m_opt.segments.back().begin);
        m_segment = 0;
        m_offset = first;
        m_ready = true;
    }

    // Blocks are cut from reads of up to kReadAheadBytes, so that an export costs a read per MiB
    // rather than per block. A disk with a fault table (the test device) reads block by block, so
    // that its faults meet each block as they are written down. The one buffer is made once and
    // never cleared: every byte handed on was read into it first.
    const bool readAhead = !m_opt.disk->hasFaults() && m_opt.blockBytes < kReadAheadBytes;
    const std::size_t bufferBytes = readAhead ? kReadAheadBytes : m_opt.blockBytes;
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bufferBytes]);
    std::uint64_t aheadOffset = 0;
    std::size_t aheadBytes = 0;
    for (;;) {
        std::size_t segment = 0;
        std::uint64_t offset = 0;
        std::uint64_t end = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;) {
                if (m_stop)
                    return;
                if (m_pending) {
                    m_pending = false;
                    m_segment = m_pendingSegment;
                    m_offset = m_pendingOffset;
                    m_done = false;
                    m_failed = false;
                }
                // Past the end of a recording: on to the next one.
                while (m_segment < m_opt.segments.size() && m_offset >= m_opt.segments[m_segment].end) {
                    if (++m_segment < m_opt.segments.size())
                        m_offset = m_opt.segments[m_segment].begin;
                }
                if (m_segment >= m_opt.segments.size())
                    m_done = true;
                if (!m_done && !m_failed)
                    break;
                m_wake.wait(lock);
            }
            segment = m_segment;
            offset = m_offset;
            end = m_opt.segments[segment].end;
        }
        const std::size_t want = std::size_t(std::min<std::uint64_t>(m_opt.blockBytes, end - offset));
        std::size_t got = 0;
        std::uint8_t* data = buffer.get();
        if (readAhead) {
            if (offset < aheadOffset || offset + want > aheadOffset + aheadBytes) {
                // Whatever the position did, the next read starts where delivery stands.
                aheadOffset = offset;
                aheadBytes = m_opt.disk->read(
                    offset, buffer.get(), std::size_t(std::min<std::uint64_t>(bufferBytes, end - offset)));
            }
            const std::uint64_t available = aheadOffset + aheadBytes > offset ? aheadOffset + aheadBytes - offset : 0;
            got = std::size_t(std::min<std::uint64_t>(want, available));
            data = buffer.get() + (offset - aheadOffset);
        } else {
            got = m_opt.disk->read(offset, buffer.get(), want);
        }
        if (got > 0)
            m_opt.callback(m_handle, DALV_STREAM_DATA, data, int(got), m_opt.user);
        std::lock_guard<std::mutex> lock(m_mutex);
        // A position latched during the callback replaces this one.
        if (!m_pending && m_segment == segment && m_offset == offset) {
            m_offset = offset + got;
            if (got < want)
                m_failed = true;
        }
    }
}

} // namespace dalvern
