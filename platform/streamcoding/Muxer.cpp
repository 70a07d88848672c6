#include "Bytes.h"
#include "kvsc/StreamCoding.h"

#include <algorithm>

namespace kvsc {

using namespace detail;

namespace {

// Nominal mux rate in the pack header (units of 50 bytes/s): 10 Mbit/s. Readers ignore it.
constexpr std::uint32_t kMuxRate = 25000;
// Video PES packets per pack; with kMaxPesPayload this keeps every pack under kMaxPackBytes.
constexpr std::size_t kMaxPesPerPack = 4;
static_assert(kPackHeaderBytes + 64 + kTimePacketBytes + kMaxPesPerPack * (14 + kMaxPesPayload) <= kMaxPackBytes,
              "a full video pack must stay within kMaxPackBytes");

void putStartCode(std::vector<std::uint8_t>& out, std::uint8_t id)
{
    out.insert(out.end(), {0x00, 0x00, 0x01, id});
}

void putBe16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void putPackHeader(std::vector<std::uint8_t>& out, std::int64_t pts90k)
{
    const std::uint64_t scr = std::uint64_t(std::max<std::int64_t>(pts90k, 0)) & 0x1FFFFFFFFull;
    putStartCode(out, kPackId);
    out.push_back(std::uint8_t(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)));
    out.push_back(std::uint8_t(scr >> 20));
    out.push_back(std::uint8_t(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)));
    out.push_back(std::uint8_t(scr >> 5));
    out.push_back(std::uint8_t(((scr << 3) & 0xF8) | 0x04)); // SCR extension 0
    out.push_back(0x01);
    out.push_back(std::uint8_t(kMuxRate >> 14));
    out.push_back(std::uint8_t(kMuxRate >> 6));
    out.push_back(std::uint8_t(((kMuxRate << 2) & 0xFC) | 0x03));
    out.push_back(0xF8); // no stuffing
}

void putSystemHeader(std::vector<std::uint8_t>& out, bool audio)
{
    putStartCode(out, kSystemHeaderId);
    putBe16(out, 6 + 3 * (audio ? 2 : 1));
    const std::uint32_t rateBound = kMuxRate;
    out.push_back(std::uint8_t(0x80 | (rateBound >> 15)));
    out.push_back(std::uint8_t(rateBound >> 7));
    out.push_back(std::uint8_t((rateBound << 1) | 0x01));
    out.push_back(std::uint8_t((audio ? 1 : 0) << 2)); // audio_bound, not fixed, not CSPS
    out.push_back(0x21);                               // no locks, marker, video_bound 1
    out.push_back(0x7F);
    // P-STD buffer bounds: video 232 x 1024 bytes, audio 32 x 128 bytes.
    out.insert(out.end(), {kVideoId, 0xE0, 232});
    if (audio)
        out.insert(out.end(), {kAudioId, 0xC0, 32});
}

void putStreamMap(std::vector<std::uint8_t>& out, bool audio)
{
    const std::size_t start = out.size();
    const std::uint32_t entries = audio ? 2 : 1;
    putStartCode(out, kStreamMapId);
    putBe16(out, 10 + 4 * entries);
    out.push_back(0xE0); // current, version 0
    out.push_back(0xFF);
    putBe16(out, 0);     // no program_stream_info
    putBe16(out, 4 * entries);
    out.insert(out.end(), {kStreamTypeH264, kVideoId, 0x00, 0x00});
    if (audio)
        out.insert(out.end(), {kStreamTypeG711, kAudioId, 0x00, 0x00});
    const std::uint32_t crc = crc32Mpeg(out.data() + start, out.size() - start);
    out.insert(out.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
}

// Payload bytes to put in the next PES packet: at most want, and cut so that no 00 00 01 BA lies
// wholly inside one payload (readers take one for a torn pack). Cutting after its 01 leaves "BA"
// to open the next payload, right behind a PES header, which cannot end in 00 00 01.
std::size_t payloadChunk(const std::uint8_t* data, std::size_t want)
{
    if (const std::uint8_t* hit = findPackStartCode(data, want))
        return std::size_t(hit - data) + 3;
    return want;
}

// Returns the index of the time packet's payload so that it can be filled in when the pack is done.
std::size_t putTimePacket(std::vector<std::uint8_t>& out, const WallTime& t, std::uint8_t flags,
                          std::uint32_t frameNumber)
{
    putStartCode(out, kPrivate2Id);
    putBe16(out, kTimePayloadBytes);
    const std::size_t at = out.size();
    out.resize(at + kTimePayloadBytes);
    std::uint8_t* p = out.data() + at;
    std::copy(kTimeMagic, kTimeMagic + 4, p);
    p[4] = 0x80 | kTimeLayoutVersion;
    p[5] = 0x80 | flags;
    put7(p + 6, std::uint32_t(std::clamp(t.year, 0, 16383)), 2);
    put7(p + 8, std::uint32_t(std::clamp(t.month, 0, 127)), 1);
    put7(p + 9, std::uint32_t(std::clamp(t.day, 0, 127)), 1);
    put7(p + 10, std::uint32_t(std::clamp(t.hour, 0, 127)), 1);
    put7(p + 11, std::uint32_t(std::clamp(t.minute, 0, 127)), 1);
    put7(p + 12, std::uint32_t(std::clamp(t.second, 0, 127)), 1);
    put7(p + 13, std::uint32_t(std::clamp(t.millisecond, 0, 16383)), 2);
    put7(p + 15, 0, 4); // pack length, filled in later
    put7(p + 19, frameNumber & 0x0FFFFFFF, 4);
    p[23] = 0x80;
    return at;
}

void putPts(std::vector<std::uint8_t>& out, std::int64_t pts90k)
{
    const std::uint64_t pts = std::uint64_t(pts90k) & 0x1FFFFFFFFull;
    out.push_back(std::uint8_t(0x21 | ((pts >> 29) & 0x0E)));
    out.push_back(std::uint8_t(pts >> 22));
    out.push_back(std::uint8_t(((pts >> 14) & 0xFE) | 0x01));
    out.push_back(std::uint8_t(pts >> 7));
    out.push_back(std::uint8_t(((pts << 1) & 0xFE) | 0x01));
}

void putPes(std::vector<std::uint8_t>& out, std::uint8_t id, const std::uint8_t* payload, std::size_t size,
            std::int64_t pts90k, bool aligned)
{
    const bool withPts = pts90k >= 0;
    putStartCode(out, id);
    putBe16(out, std::uint32_t(3 + (withPts ? 5 : 0) + size));
    out.push_back(aligned ? 0x84 : 0x80);
    out.push_back(withPts ? 0x80 : 0x00);
    out.push_back(withPts ? 5 : 0);
    if (withPts)
        putPts(out, pts90k);
    out.insert(out.end(), payload, payload + size);
}

} // namespace

Muxer::Muxer(const StreamHeader& header) : m_header(header) {}

void Muxer::appendHeader(std::vector<std::uint8_t>& out) const
{
    const auto bytes = m_header.encode();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::size_t Muxer::appendVideo(std::vector<std::uint8_t>& out, const std::uint8_t* accessUnit, std::size_t size,
                               bool keyFrame, const WallTime& time, std::int64_t pts90k)
{
    if (!accessUnit)
        size = 0;
    const std::size_t before = out.size();
    std::size_t done = 0;
    bool first = true;
    // An empty access unit still gets its pack, so that its time is recorded.
    while (first || done < size) {
        const std::size_t packStart = out.size();
        putPackHeader(out, pts90k);
        if (first && keyFrame) {
            putSystemHeader(out, m_header.hasAudio());
            putStreamMap(out, m_header.hasAudio());
        }
        const std::size_t fieldsAt = putTimePacket(out, time, 0, m_frameNumber);
        std::size_t pesCount = 0;
        do {
            const std::size_t pes = payloadChunk(accessUnit + done, std::min<std::size_t>(kMaxPesPayload, size - done));
            const bool firstPes = first && pesCount == 0;
            putPes(out, kVideoId, accessUnit + done, pes, firstPes ? pts90k : -1, firstPes);
            done += pes;
        } while (++pesCount < kMaxPesPerPack && done < size);
        std::uint8_t flags = 0;
        if (keyFrame)
            flags |= kTimeFlagKey;
        if (first)
            flags |= kTimeFlagFrameStart;
        if (done == size)
            flags |= kTimeFlagFrameEnd;
        out[fieldsAt + 5] = 0x80 | flags;
        put7(out.data() + fieldsAt + 15, std::uint32_t(out.size() - packStart), 4);
        first = false;
    }
    ++m_frameNumber;
    return out.size() - before;
}

std::size_t Muxer::appendAudio(std::vector<std::uint8_t>& out, const std::uint8_t* samples, std::size_t size,
                               std::int64_t pts90k)
{
    if (!m_header.hasAudio() || !samples)
        return 0;
    const std::size_t before = out.size();
    for (std::size_t done = 0; done < size;) {
        const std::size_t chunk = payloadChunk(samples + done, std::min<std::size_t>(kMaxPesPayload, size - done));
        // 8000 samples a second: one sample is 11.25 ticks of the 90 kHz clock.
        const std::int64_t pts = pts90k + std::int64_t(done) * 90000 / 8000;
        putPackHeader(out, pts);
        putPes(out, kAudioId, samples + done, chunk, pts, true);
        done += chunk;
    }
    return out.size() - before;
}

} // namespace kvsc
