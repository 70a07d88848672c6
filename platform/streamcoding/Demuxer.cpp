#include "Bytes.h"
#include "kvsc/StreamCoding.h"

#include <algorithm>
#include <cstring>

namespace kvsc {

using namespace detail;

namespace {

bool isStartCode(const std::uint8_t* p, std::uint8_t id)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == id;
}

// True when the size bytes present are a prefix of the 4-byte start code of id.
bool startsLikeStartCode(const std::uint8_t* p, std::size_t size, std::uint8_t id)
{
    const std::uint8_t code[4] = {0, 0, 1, id};
    return std::memcmp(p, code, std::min<std::size_t>(size, 4)) == 0;
}

bool validPackHeader(const std::uint8_t* p)
{
    return (p[4] & 0xC4) == 0x44 && (p[6] & 0x04) && (p[8] & 0x04) && (p[9] & 0x01) && (p[12] & 0x03) == 0x03;
}

std::int64_t readPts(const std::uint8_t* p)
{
    return (std::int64_t(p[0] & 0x0E) << 29) | (std::int64_t(p[1]) << 22) | (std::int64_t(p[2] & 0xFE) << 14)
        | (std::int64_t(p[3]) << 7) | (std::int64_t(p[4]) >> 1);
}

// Reads the MPEG-2 PES header of the packet at p (whole packet of total bytes present).
// Sets the payload span relative to p and the PTS when there is one.
bool parsePesHeader(const std::uint8_t* p, std::uint32_t total, PayloadSpan& payload, std::int64_t& pts)
{
    if (total < 9 || (p[6] & 0xC0) != 0x80)
        return false;
    const std::uint32_t headerData = p[8];
    if (9 + headerData > total)
        return false;
    if ((p[7] & 0x80) && headerData >= 5 && (p[9] & 0x21) == 0x21)
        pts = readPts(p + 9);
    else
        pts = -1;
    payload.offset = 9 + headerData;
    payload.size = total - payload.offset;
    return true;
}

ParseStatus parseTimePacket(const std::uint8_t* p, UnitLayout& layout, std::uint32_t* declaredLength)
{
    if (std::memcmp(p, kTimeMagic, 4) != 0 || p[4] != (0x80 | kTimeLayoutVersion) || !(p[5] & 0x80))
        return ParseStatus::Invalid;
    std::uint32_t v[10];
    if (!get7(p + 6, 2, &v[0]) || !get7(p + 8, 1, &v[1]) || !get7(p + 9, 1, &v[2]) || !get7(p + 10, 1, &v[3])
        || !get7(p + 11, 1, &v[4]) || !get7(p + 12, 1, &v[5]) || !get7(p + 13, 2, &v[6]) || !get7(p + 15, 4, &v[7])
        || !get7(p + 19, 4, &v[8]))
        return ParseStatus::Invalid;
    layout.time.year = int(v[0]);
    layout.time.month = int(v[1]);
    layout.time.day = int(v[2]);
    layout.time.hour = int(v[3]);
    layout.time.minute = int(v[4]);
    layout.time.second = int(v[5]);
    layout.time.millisecond = int(v[6]);
    layout.frameNumber = v[8];
    layout.keyFrame = p[5] & kTimeFlagKey;
    layout.frameStart = p[5] & kTimeFlagFrameStart;
    layout.frameEnd = p[5] & kTimeFlagFrameEnd;
    layout.hasTime = true;
    *declaredLength = v[7];
    return ParseStatus::Complete;
}

// Whether a pack start code lies wholly inside d[from, to): the demuxer answers from its index
// of start codes, so that many false pack starts over one long payload cost no rescans.
struct StartCodeLookup
{
    const void* context = nullptr;
    bool (*within)(const void* context, std::size_t from, std::size_t to) = nullptr;
};

bool holdsPackStart(const std::uint8_t* d, const PayloadSpan& span, const StartCodeLookup* lookup)
{
    if (lookup)
        return lookup->within(lookup->context, span.offset, std::size_t(span.offset) + span.size);
    return findPackStartCode(d + span.offset, span.size) != nullptr;
}

// Packets a pack of ours holds at most before its payloads: the system header and the stream map.
// Together with kMaxVideoSpans this bounds the work spent on any one (false) pack start.
constexpr int kMaxHeaderPackets = 2;
constexpr int kMaxPayloadPackets = UnitLayout::kMaxVideoSpans;

ParseStatus parseUnitWith(const std::uint8_t* d, std::size_t n, UnitLayout& layout, const StartCodeLookup* lookup)
{
    layout = UnitLayout();
    if (n == 0)
        return ParseStatus::NeedMore;

    // A stream header (a file's first 40 bytes, or a file appended behind another).
    std::uint8_t magic[4];
    writeLe32(magic, kHeaderMagic);
    if (std::memcmp(d, magic, std::min<std::size_t>(n, 4)) == 0) {
        if (n < kStreamHeaderBytes)
            return ParseStatus::NeedMore;
        if (decodeHeader(d, n, &layout.header) != HeaderStatus::Ok)
            return ParseStatus::Invalid;
        layout.kind = UnitKind::StreamHeader;
        layout.length = kStreamHeaderBytes;
        return ParseStatus::Complete;
    }

    if (!startsLikeStartCode(d, n, kPackId))
        return ParseStatus::Invalid;
    if (n < kPackHeaderBytes)
        return ParseStatus::NeedMore;
    if (!validPackHeader(d))
        return ParseStatus::Invalid;
    std::size_t pos = kPackHeaderBytes + (d[13] & 0x07);

    // Optional system header and program stream map (a key frame's first pack has both).
    for (int headers = 0;; ++headers) {
        if (pos + 4 > n)
            return ParseStatus::NeedMore;
        if (d[pos] != 0 || d[pos + 1] != 0 || d[pos + 2] != 1)
            return ParseStatus::Invalid;
        const std::uint8_t id = d[pos + 3];
        if (id != kSystemHeaderId && id != kStreamMapId)
            break;
        if (headers == kMaxHeaderPackets)
            return ParseStatus::Invalid;
        if (pos + 6 > n)
            return ParseStatus::NeedMore;
        if (id == kStreamMapId)
            layout.hasProgramStreamMap = true;
        pos += 6 + readBe16(d + pos + 4);
        if (pos > kMaxPackBytes)
            return ParseStatus::Invalid;
    }

    const std::uint8_t id = d[pos + 3];
    if (pos + 6 > n)
        return ParseStatus::NeedMore;
    const std::uint32_t firstLength = 6 + readBe16(d + pos + 4);

    if (id == kAudioId) {
        // An audio pack: the pack header and exactly one audio PES packet.
        const std::uint32_t total = std::uint32_t(pos) + firstLength;
        if (total > n)
            return ParseStatus::NeedMore;
        if (!parsePesHeader(d + pos, firstLength, layout.audioSpan, layout.pts90k))
            return ParseStatus::Invalid;
        layout.audioSpan.offset += std::uint32_t(pos);
        if (holdsPackStart(d, layout.audioSpan, lookup))
            return ParseStatus::Invalid;
        layout.kind = UnitKind::AudioPack;
        layout.length = total;
        return ParseStatus::Complete;
    }

    if (id != kPrivate2Id || firstLength != kTimePacketBytes)
        return ParseStatus::Invalid;
    if (pos + kTimePacketBytes > n)
        return ParseStatus::NeedMore;
    std::uint32_t length = 0;
    if (parseTimePacket(d + pos + 6, layout, &length) != ParseStatus::Complete)
        return ParseStatus::Invalid;
    pos += kTimePacketBytes;
    if (length <= pos || length > kMaxPackBytes)
        return ParseStatus::Invalid;

    // Video PES packets (and padding) fill the pack exactly up to its declared length. Each is
    // checked as soon as its header is present, so a false pack start is given up early.
    for (int packets = 0; pos < length; ++packets) {
        if (packets == kMaxPayloadPackets)
            return ParseStatus::Invalid;
        if (pos + 6 > n)
            return ParseStatus::NeedMore;
        const bool video = isStartCode(d + pos, kVideoId);
        if (!video && !isStartCode(d + pos, kPaddingId))
            return ParseStatus::Invalid;
        const std::uint32_t total = 6 + readBe16(d + pos + 4);
        if (pos + total > length)
            return ParseStatus::Invalid;
        if (video) {
            if (pos + 9 > n)
                return ParseStatus::NeedMore;
            if (pos + 9 + d[pos + 8] > n)
                return ParseStatus::NeedMore;
            PayloadSpan span;
            std::int64_t pts = -1;
            if (!parsePesHeader(d + pos, total, span, pts))
                return ParseStatus::Invalid;
            if (layout.videoSpanCount == UnitLayout::kMaxVideoSpans)
                return ParseStatus::Invalid;
            if (layout.pts90k < 0)
                layout.pts90k = pts;
            span.offset += std::uint32_t(pos);
            layout.videoSpans[std::size_t(layout.videoSpanCount++)] = span;
        }
        pos += total;
    }
    if (length > n)
        return ParseStatus::NeedMore;
    // A pack whose declared length runs over the next pack start lost bytes in between.
    for (int i = 0; i < layout.videoSpanCount; ++i) {
        if (holdsPackStart(d, layout.videoSpans[std::size_t(i)], lookup))
            return ParseStatus::Invalid;
    }
    layout.kind = UnitKind::VideoPack;
    layout.length = length;
    return ParseStatus::Complete;
}

} // namespace

ParseStatus parseUnit(const std::uint8_t* d, std::size_t n, UnitLayout& layout)
{
    return parseUnitWith(d, n, layout, nullptr);
}

namespace detail {

const std::uint8_t* findPackStartCode(const std::uint8_t* d, std::size_t n)
{
    // Look for the 0x01 of 00 00 01 BA; memchr keeps long scans fast.
    std::size_t k = 2;
    while (k + 1 < n) {
        const void* hit = std::memchr(d + k, 0x01, n - 1 - k);
        if (!hit)
            return nullptr;
        k = std::size_t(static_cast<const std::uint8_t*>(hit) - d);
        if (d[k + 1] == kPackId && d[k - 1] == 0 && d[k - 2] == 0)
            return d + k - 2;
        ++k;
    }
    return nullptr;
}

} // namespace detail

std::size_t findPackStart(const std::uint8_t* d, std::size_t n, std::size_t from)
{
    if (from >= n)
        return n;
    if (const std::uint8_t* hit = findPackStartCode(d + from, n - from))
        return std::size_t(hit - d);
    for (std::size_t t = std::max(from, n < 3 ? 0 : n - 3); t < n; ++t)
        if (startsLikeStartCode(d + t, n - t, kPackId))
            return t;
    return n;
}

// ---- Demuxer ----------------------------------------------------------------------------------

Demuxer::Demuxer() = default;

void Demuxer::compact()
{
    // Move the tail to the front only when the consumed part dominates, so that the copy cost
    // stays proportional to the data fed.
    if (m_readPos == 0)
        return;
    if (m_readPos == m_data.size()) {
        m_baseOffset += m_readPos;
        m_data.clear();
        m_readPos = 0;
    } else if (m_readPos >= m_data.size() / 2) {
        m_data.erase(m_data.begin(), m_data.begin() + std::ptrdiff_t(m_readPos));
        m_baseOffset += m_readPos;
        m_readPos = 0;
    }
    // Start codes before the read position are of no further use.
    const std::uint64_t first = m_baseOffset + m_readPos;
    std::size_t dead = m_startHead;
    while (dead < m_starts.size() && m_starts[dead] < first)
        ++dead;
    m_startHead = dead;
    if (m_startHead > 64 && m_startHead >= m_starts.size() / 2) {
        m_starts.erase(m_starts.begin(), m_starts.begin() + std::ptrdiff_t(m_startHead));
        m_startHead = 0;
    }
}

void Demuxer::feed(const std::uint8_t* data, std::size_t size)
{
    // Input after finish() is a new input: a stream header may open it again.
    if (m_finished)
        m_afterGarbage = false;
    m_finished = false;
    compact();
    if (data && size)
        m_data.insert(m_data.end(), data, data + size);
}

void Demuxer::finish() { m_finished = true; }

void Demuxer::reset()
{
    m_data.clear();
    m_readPos = 0;
    m_baseOffset = 0;
    m_finished = false;
    m_afterGarbage = false;
    m_starts.clear();
    m_startHead = 0;
    m_startsKnownTo = 0;
}

bool Demuxer::packStartWithin(std::uint64_t from, std::uint64_t to)
{
    // Every byte is searched once: the index grows behind a watermark below which all start
    // codes that end there are known.
    if (to > m_startsKnownTo) {
        const std::uint64_t bufferStart = m_baseOffset;
        const std::uint64_t scanFrom = std::max(bufferStart, m_startsKnownTo >= 3 ? m_startsKnownTo - 3 : 0);
        std::uint64_t at = scanFrom;
        while (at + 4 <= to) {
            const std::uint8_t* from = m_data.data() + (at - bufferStart);
            const std::uint8_t* hit = findPackStartCode(from, std::size_t(to - at));
            if (!hit)
                break;
            const std::uint64_t code = at + std::uint64_t(hit - from);
            if (m_starts.size() == m_startHead || m_starts.back() < code)
                m_starts.push_back(code);
            at = code + 1;
        }
        m_startsKnownTo = to;
    }
    const auto begin = m_starts.begin() + std::ptrdiff_t(m_startHead);
    const auto hit = std::lower_bound(begin, m_starts.end(), from);
    return hit != m_starts.end() && *hit + 4 <= to;
}

std::size_t Demuxer::nextPackStart(std::size_t from)
{
    // As findPackStart over the unread bytes, answered from the index of start codes.
    const std::uint8_t* d = m_data.data() + m_readPos;
    const std::size_t n = m_data.size() - m_readPos;
    if (from >= n)
        return n;
    const std::uint64_t origin = m_baseOffset + m_readPos;
    if (packStartWithin(origin + from, origin + n)) {
        const auto begin = m_starts.begin() + std::ptrdiff_t(m_startHead);
        return std::size_t(*std::lower_bound(begin, m_starts.end(), origin + from) - origin);
    }
    return findPackStart(d, n, std::max(from, n < 3 ? 0 : n - 3));
}

PullStatus Demuxer::pull(Unit& unit)
{
    const std::uint8_t* d = m_data.data() + m_readPos;
    const std::size_t n = m_data.size() - m_readPos;
    if (n == 0)
        return m_finished ? PullStatus::End : PullStatus::NeedMore;

    UnitLayout layout;
    struct Context
    {
        Demuxer* self;
        std::uint64_t origin; // absolute offset of the candidate's first byte
    } context{this, 0};
    StartCodeLookup lookup;
    lookup.context = &context;
    lookup.within = [](const void* c, std::size_t from, std::size_t to) {
        const auto* ctx = static_cast<const Context*>(c);
        return ctx->self->packStartWithin(ctx->origin + from, ctx->origin + to);
    };
    // After finish() a cut unit can never complete: it counts as a false start.
    auto parseAt = [&](std::size_t at) {
        context.origin = m_baseOffset + m_readPos + at;
        const ParseStatus s = parseUnitWith(d + at, n - at, layout, &lookup);
        return (s == ParseStatus::NeedMore && m_finished) ? ParseStatus::Invalid : s;
    };
    // Inside garbage only a pack start ends it; a stream header there is taken as garbage too, so
    // that the units do not depend on where the input was cut into chunks.
    ParseStatus status = (m_afterGarbage && !startsLikeStartCode(d, n, kPackId)) ? ParseStatus::Invalid : parseAt(0);
    if (status == ParseStatus::NeedMore)
        return PullStatus::NeedMore;
    std::size_t garbage = 0;
    if (status == ParseStatus::Invalid) {
        // Resynchronise: the next pack start that parses, or may parse once more data comes.
        for (std::size_t from = 1;; from = garbage + 1) {
            garbage = nextPackStart(from);
            if (garbage >= n || parseAt(garbage) != ParseStatus::Invalid)
                break;
        }
        garbage = std::min(garbage, n);
    }

    unit = Unit();
    unit.offset = position();
    if (garbage > 0) {
        unit.kind = UnitKind::Garbage;
        unit.length = std::uint32_t(std::min<std::size_t>(garbage, 0xFFFFFFFFu));
        m_readPos += unit.length;
        m_afterGarbage = true;
        return PullStatus::Unit;
    }
    m_afterGarbage = false;

    unit.kind = layout.kind;
    unit.length = layout.length;
    unit.hasTime = layout.hasTime;
    unit.time = layout.time;
    unit.keyFrame = layout.keyFrame;
    unit.frameStart = layout.frameStart;
    unit.frameEnd = layout.frameEnd;
    unit.frameNumber = layout.frameNumber;
    unit.hasProgramStreamMap = layout.hasProgramStreamMap;
    unit.pts90k = layout.pts90k;
    unit.header = layout.header;
    for (int i = 0; i < layout.videoSpanCount; ++i)
        unit.videoSize += layout.videoSpans[std::size_t(i)].size;
    if (layout.kind == UnitKind::AudioPack)
        unit.audioSize = layout.audioSpan.size;
    if (m_collectPayloads) {
        if (layout.videoSpanCount == 1) {
            unit.video = d + layout.videoSpans[0].offset;
        } else if (layout.videoSpanCount > 1) {
            m_videoScratch.clear();
            for (int i = 0; i < layout.videoSpanCount; ++i) {
                const PayloadSpan& s = layout.videoSpans[std::size_t(i)];
                m_videoScratch.insert(m_videoScratch.end(), d + s.offset, d + s.offset + s.size);
            }
            unit.video = m_videoScratch.data();
        }
        if (layout.kind == UnitKind::AudioPack)
            unit.audio = d + layout.audioSpan.offset;
    }
    m_readPos += layout.length;
    return PullStatus::Unit;
}

} // namespace kvsc
