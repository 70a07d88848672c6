/*
 * Turns a stream's parameters into the 40-byte header and back, and holds the two CRC routines and
 * the wall-clock checks that go with the stream format. The header is ten little-endian 32-bit
 * words, the last being a CRC over the 36 bytes before it. Encoding and decoding must therefore
 * agree on every word offset and on the checksum span. The routines keep no state between calls
 * apart from a constant CRC table built on first use.
 */
#include "Bytes.h"
#include "kvsc/StreamCoding.h"

#include <cmath>
#include <cstring>

namespace kvsc {
namespace detail {

// Reflected CRC-32, lowest bit first, with the final inversion; the ASCII digits "123456789" give
// 0xCBF43926. Not interchangeable with crc32Mpeg, which shifts the other way.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    // Initialised once, on the first call; C++ makes that safe even when several threads arrive
    // together.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Highest bit first and no final inversion, so running it over data followed by its big-endian CRC
// yields 0. The muxer closes the program stream map with it.
std::uint32_t crc32Mpeg(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= std::uint32_t(data[i]) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

} // namespace detail

using detail::readLe32;
using detail::writeLe32;

StreamHeader StreamHeader::make(std::uint32_t width, std::uint32_t height, double fps, bool withAudio)
{
    StreamHeader h;
    h.width = width;
    h.height = height;
    // 29.97 becomes 29970. Zero, negative and NaN rates all fail the comparison and are stored as
    // 0.
    h.frameRateMilli = fps > 0 ? std::uint32_t(std::lround(fps * 1000.0)) : 0;
    h.audio = withAudio ? AudioCodec::G711ALaw : AudioCodec::None;
    return h;
}

std::array<std::uint8_t, kStreamHeaderBytes> StreamHeader::encode() const
{
    std::array<std::uint8_t, kStreamHeaderBytes> out{};
    const std::uint32_t words[9] = {kHeaderMagic,
                                    kHeaderVersion,
                                    std::uint32_t(SystemFormat::ProgramStream),
                                    std::uint32_t(video),
                                    std::uint32_t(audio),
                                    width,
                                    height,
                                    frameRateMilli,
                                    0};
    for (int i = 0; i < 9; ++i)
        writeLe32(out.data() + 4 * i, words[i]);
    // Must follow the loop, since the sum covers the nine words just written, including the zero
    // one at offset 32.
    writeLe32(out.data() + 36, detail::crc32(out.data(), 36));
    return out;
}

HeaderStatus decodeHeader(const std::uint8_t* data, std::size_t size, StreamHeader* out)
{
    if (!data || size < kStreamHeaderBytes)
        return HeaderStatus::TooShort;
    if (readLe32(data) != kHeaderMagic)
        return HeaderStatus::BadMagic;
    if (readLe32(data + 4) != kHeaderVersion)
        return HeaderStatus::BadVersion;
    // Checked before the ids, so Unsupported is reported only for a header whose checksum matches.
    if (readLe32(data + 36) != detail::crc32(data, 36))
        return HeaderStatus::BadChecksum;
    const std::uint32_t system = readLe32(data + 8);
    const std::uint32_t video = readLe32(data + 12);
    const std::uint32_t audio = readLe32(data + 16);
    if (system != std::uint32_t(SystemFormat::ProgramStream) || video != std::uint32_t(VideoCodec::H264)
        || (audio != std::uint32_t(AudioCodec::None) && audio != std::uint32_t(AudioCodec::G711ALaw)))
        return HeaderStatus::Unsupported;
    if (out) {
        out->video = VideoCodec(video);
        out->audio = AudioCodec(audio);
        out->width = readLe32(data + 20);
        out->height = readLe32(data + 24);
        out->frameRateMilli = readLe32(data + 28);
    }
    return HeaderStatus::Ok;
}

// Does no size or null check: both pointers must have 40 readable bytes.
bool sameHeader(const std::uint8_t* a, const std::uint8_t* b)
{
    for (int i = 0; i < 10; ++i)
        if (readLe32(a + 4 * i) != readLe32(b + 4 * i))
            return false;
    return true;
}

const char* headerStatusText(HeaderStatus status)
{
    switch (status) {
    case HeaderStatus::Ok: return "ok";
    case HeaderStatus::TooShort: return "shorter than 40 bytes";
    case HeaderStatus::BadMagic: return "not a stream header";
    case HeaderStatus::BadVersion: return "unknown header version";
    case HeaderStatus::BadChecksum: return "header checksum mismatch";
    case HeaderStatus::Unsupported: return "unsupported format or codec";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

// Days are not matched to the month, so 31 February passes. The year limit is the largest 14-bit
// value, which fills the two 7-bit groups the time packet gives it.
bool WallTime::isValid() const
{
    return year >= 1 && year <= 16383 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0
        && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 && millisecond >= 0
        && millisecond <= 999;
}

bool WallTime::operator==(const WallTime& o) const
{
    return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute
        && second == o.second && millisecond == o.millisecond;
}

} // namespace kvsc
