// Byte helpers shared by the stream coding's sources.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvsc {
namespace detail {

inline std::uint32_t readLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void writeLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

inline std::uint32_t readBe16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }

// Stream ids (the byte after 00 00 01).
constexpr std::uint8_t kPackId = 0xBA;
constexpr std::uint8_t kSystemHeaderId = 0xBB;
constexpr std::uint8_t kStreamMapId = 0xBC;
constexpr std::uint8_t kPaddingId = 0xBE;
constexpr std::uint8_t kPrivate2Id = 0xBF;
constexpr std::uint8_t kAudioId = 0xC0;
constexpr std::uint8_t kVideoId = 0xE0;
// Stream types in the program stream map.
constexpr std::uint8_t kStreamTypeH264 = 0x1B;
constexpr std::uint8_t kStreamTypeG711 = 0x90;

constexpr std::size_t kPackHeaderBytes = 14;
// Time packet: private_stream_2 PES with our 24-byte payload.
constexpr std::uint8_t kTimeMagic[4] = {'K', 'V', 'T', 'M'};
constexpr std::uint8_t kTimeLayoutVersion = 1;
constexpr std::size_t kTimePayloadBytes = 24;
constexpr std::size_t kTimePacketBytes = 6 + kTimePayloadBytes;
constexpr std::uint8_t kTimeFlagKey = 0x01;
constexpr std::uint8_t kTimeFlagFrameStart = 0x02;
constexpr std::uint8_t kTimeFlagFrameEnd = 0x04;

// Numbers in the time packet are written 7 bits per byte, most significant group first, with
// bit 7 of every byte set: the packet can never hold a start-code prefix (00 00 01).
inline void put7(std::uint8_t* p, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = std::uint8_t(0x80 | (value & 0x7F));
        value >>= 7;
    }
}

// False when a byte lacks its marker bit.
inline bool get7(const std::uint8_t* p, int bytes, std::uint32_t* value)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        if (!(p[i] & 0x80))
            return false;
        v = v << 7 | (p[i] & 0x7F);
    }
    *value = v;
    return true;
}

// First 00 00 01 BA in p[0..n), or null. No payload of ours holds one (H.264 cannot; the muxer
// splits other payloads around it), so one inside a pack means the pack was torn.
const std::uint8_t* findPackStartCode(const std::uint8_t* p, std::size_t n);

// CRC-32 as zlib computes it (reflected 0xEDB88320): the stream header's checksum.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size);
// CRC-32/MPEG-2 (0x04C11DB7, not reflected, no final xor): the program stream map's CRC.
std::uint32_t crc32Mpeg(const std::uint8_t* data, std::size_t size);

} // namespace detail
} // namespace kvsc
