/*
 * Puts a C interface over kvsc::Demuxer: each handle points to a heap object with one demuxer, a
 * size limit and the last error. Bytes enter through PARVA_InputData, which refuses input that
 * would exceed the limit. PARVA_GetOnePacketEx then pulls one unit at a time, and fillRecord
 * flattens it into the caller's record. The demuxer does the parsing and counts the offsets; a
 * failed call on a live handle leaves its reason there for PARVA_GetLastErrorH.
 */
#include "parvis.h"

#include "kvsc/StreamCoding.h"

#include <cstddef>
#include <cstring>
#include <new>

// The record is read by offset; keep it exactly as documented.
static_assert(sizeof(PARVA_PACKET_INFO) == 116, "packet record must be 116 bytes");
static_assert(offsetof(PARVA_PACKET_INFO, nYear) == 12, "year at 12");
static_assert(offsetof(PARVA_PACKET_INFO, nMonth) == 16, "month at 16");
static_assert(offsetof(PARVA_PACKET_INFO, nDay) == 20, "day at 20");
static_assert(offsetof(PARVA_PACKET_INFO, nHour) == 24, "hour at 24");
static_assert(offsetof(PARVA_PACKET_INFO, nMinute) == 28, "minute at 28");
static_assert(offsetof(PARVA_PACKET_INFO, nSecond) == 32, "second at 32");
static_assert(offsetof(PARVA_PACKET_INFO, nErrorCode) == 56, "error code at 56");
static_assert(offsetof(PARVA_PACKET_INFO, nPacketLen) == 60, "length at 60");
static_assert(offsetof(PARVA_PACKET_INFO, nPacketOffset) == 64, "offset at 64");
static_assert(offsetof(PARVA_PACKET_INFO, nRemainLen) == 68, "remaining at 68");

namespace {

constexpr std::uint32_t kMaxBufferBytes = 256u * 1024 * 1024;

struct AnalyserStream
{
    // A limit on unread bytes, checked on input; nothing of this size is allocated up front.
    std::uint32_t capacity = 0;
    // Holds the latest failure: a call that succeeds does not set it back to PARVA_NOERROR.
    int lastError = PARVA_NOERROR;
    kvsc::Demuxer demuxer;
};

AnalyserStream* streamOf(PARVA_HANDLE handle) { return static_cast<AnalyserStream*>(handle); }

// Writes just the fields that apply to the unit's kind, so the record must be zeroed beforehand.
// remaining is the count still held once the unit has been taken out.
void fillRecord(const kvsc::Unit& unit, std::size_t remaining, PARVA_PACKET_INFO* r)
{
    r->nPacketLen = unit.length;
    r->nPacketOffset = std::uint32_t(unit.offset);
    r->nRemainLen = std::uint32_t(remaining);
    r->nErrorCode = PARVA_PACKET_OK;
    switch (unit.kind) {
    case kvsc::UnitKind::StreamHeader:
        r->nPacketType = PARVA_PACKET_HEADER;
        r->nWidth = unit.header.width;
        r->nHeight = unit.header.height;
        r->nFrameRate = unit.header.frameRateMilli;
        return;
    case kvsc::UnitKind::VideoPack:
        r->nPacketType = PARVA_PACKET_VIDEO;
        r->nFrameNum = unit.frameNumber;
        r->nFlags = (unit.keyFrame ? PARVA_FLAG_KEY_FRAME : 0) | (unit.frameStart ? PARVA_FLAG_FRAME_START : 0)
            | (unit.frameEnd ? PARVA_FLAG_FRAME_END : 0);
        // Only a key frame's first pack carries a time, so that a seek by time lands where
        // decoding can begin.
        if (unit.keyFrame && unit.frameStart) {
            r->nFlags |= PARVA_FLAG_TIME;
            r->nYear = unit.time.year;
            r->nMonth = unit.time.month;
            r->nDay = unit.time.day;
            r->nHour = unit.time.hour;
            r->nMinute = unit.time.minute;
            r->nSecond = unit.time.second;
            r->nMillisecond = unit.time.millisecond;
        }
        break;
    case kvsc::UnitKind::AudioPack:
        r->nPacketType = PARVA_PACKET_AUDIO;
        break;
    case kvsc::UnitKind::Garbage:
        r->nPacketType = PARVA_PACKET_SKIPPED;
        r->nErrorCode = PARVA_PACKET_SKIPPED_BYTES;
        return;
    }
    // pts90k is negative when the pack has no PTS. A value past 32 bits loses its upper part:
    // 4294967301 (2^32 + 5) is stored as 5.
    r->nTimeStamp = unit.pts90k >= 0 ? std::uint32_t(unit.pts90k) : 0;
    r->nVideoLen = std::uint32_t(unit.videoSize);
    r->nAudioLen = std::uint32_t(unit.audioSize);
}

} // namespace

PARVA_HANDLE PARVA_CreateStreamEx(uint32_t bufferSize, const void* header)
{
    if (!header || bufferSize == 0 || bufferSize > kMaxBufferBytes)
        return nullptr;
    auto* stream = new (std::nothrow) AnalyserStream;
    if (!stream)
        return nullptr;
    stream->capacity = bufferSize;
    // Records carry sizes, not payloads, so the demuxer need not join a pack's video spans.
    stream->demuxer.setCollectPayloads(false);
    // The outcome affects lastError alone: the header is not fed to the demuxer, so it is reported
    // as a packet only if the caller also inputs it as data.
    if (kvsc::decodeHeader(static_cast<const std::uint8_t*>(header), kvsc::kStreamHeaderBytes)
        != kvsc::HeaderStatus::Ok)
        stream->lastError = PARVA_ERR_HEADER;
    return stream;
}

int PARVA_InputData(PARVA_HANDLE handle, const void* data, uint32_t length)
{
    AnalyserStream* s = streamOf(handle);
    if (!s)
        return 0;
    if (!data && length) {
        s->lastError = PARVA_ERR_PARAMETER;
        return 0;
    }
    // Summed in 64 bits: with 100 bytes held and length 0xFFFFFFFF, a 32-bit sum would wrap to 99
    // and pass.
    if (std::uint64_t(s->demuxer.buffered()) + length > s->capacity) {
        s->lastError = PARVA_ERR_BUFFER_FULL;
        return 0;
    }
    s->demuxer.feed(static_cast<const std::uint8_t*>(data), length);
    return 1;
}

int PARVA_ClearBuffer(PARVA_HANDLE handle)
{
    AnalyserStream* s = streamOf(handle);
    if (!s)
        return 0;
    // The size limit, the last error and the payload setting survive this.
    s->demuxer.reset();
    return 1;
}

int PARVA_GetOnePacketEx(PARVA_HANDLE handle, PARVA_PACKET_INFO* record)
{
    AnalyserStream* s = streamOf(handle);
    if (!s || !record) {
        if (s)
            s->lastError = PARVA_ERR_PARAMETER;
        return -1;
    }
    std::memset(record, 0, sizeof *record);
    kvsc::Unit unit;
    if (s->demuxer.pull(unit) == kvsc::PullStatus::Unit) {
        fillRecord(unit, s->demuxer.buffered(), record);
        return 0;
    }
    // The demuxer's finish() is not called here, so a packet cut off at the end of a recording
    // stays held and gives 1 instead of a skipped span.
    s->lastError = PARVA_ERR_NEED_DATA;
    record->nPacketOffset = std::uint32_t(s->demuxer.position());
    record->nRemainLen = std::uint32_t(s->demuxer.buffered());
    return s->demuxer.buffered() ? 1 : -1;
}

int PARVA_GetLastErrorH(PARVA_HANDLE handle)
{
    AnalyserStream* s = streamOf(handle);
    return s ? s->lastError : PARVA_ERR_PARAMETER;
}

int PARVA_Destroy(PARVA_HANDLE handle)
{
    AnalyserStream* s = streamOf(handle);
    if (!s)
        return 0;
    delete s;
    return 1;
}
