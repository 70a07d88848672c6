// One decoded picture as the port keeps and shows it, and the wall-clock helpers around it.
#pragma once

#include "kvsc/StreamCoding.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct AVBufferRef;

namespace lunder {

// Leaves new bytes uninitialised: every picture is written whole right after it is sized, and a
// zero-fill of a fresh 1080p picture cost as much as copying it.
template<typename T> struct UninitialisedAllocator : std::allocator<T>
{
    template<typename U> struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template<typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template<typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template<typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

struct Frame
{
    Frame() = default;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame();

    int width = 0;
    int height = 0;
    // The Y, U and V planes, tightly packed: the decoder's own picture when it laid one out that way
    // (shared, nothing copied), else a copy in i420.
    std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>> i420;
    AVBufferRef* shared = nullptr;
    // The picture halved reducedLevel times (tightly packed I420, each plane halved as halvePlane
    // does), made by the decoder band by band while the rows were still in the processor's caches;
    // it lies in the shared buffer. Null when there is none: a copied picture, a pane that needs no
    // halving, a picture not decoded whole or concealed.
    const std::uint8_t* reduced = nullptr;
    int reducedLevel = 0;
    std::int64_t wallMs = 0; // wall-clock time as milliseconds of a linear day count
    std::uint32_t packed = 0xFFFFFFFFu;
    bool keyFrame = false;

    const std::uint8_t* pixels() const;
    std::size_t pixelBytes() const { return i420Bytes(width, height); }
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
