// One decoded picture as the port keeps and shows it, and the wall-clock helpers around it.
#pragma once

#include "kvsc/StreamCoding.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lunder {

struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> i420; // Y, U, V planes, tightly packed
    std::int64_t wallMs = 0;        // wall-clock time as milliseconds of a linear day count
    std::uint32_t packed = 0xFFFFFFFFu;
    bool keyFrame = false;

    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    static std::size_t i420Bytes(int width, int height)
    {
        return std::size_t(width) * height + 2 * std::size_t((width + 1) / 2) * ((height + 1) / 2);
    }
};
using FramePtr = std::shared_ptr<const Frame>;

// The recorder's wall-clock fields as a linear millisecond count (no time zone: only differences
// and order matter).
std::int64_t wallTimeMs(const kvsc::WallTime& t);

// Packed word of Vexo_GetSpecialData; 0xFFFFFFFF when the time cannot be packed (year outside
// 2000..2063, fields out of range).
std::uint32_t packWallTime(const kvsc::WallTime& t);

} // namespace lunder
