// What a clip takes from a port's input: the packs of the frames the port shows. The player reads
// ahead of what it shows by up to its whole source buffer, so blocks are kept here as they are given
// to it and go to the clip only once their frames are on screen.
#pragma once

#include "kvsc/StreamCoding.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CClipFeed
{
public:
    // Takes one pack's bytes; false ends the clip (its package could not be written).
    using Sink = std::function<bool(const unsigned char* data, unsigned length)>;

    // At most this much input is held; beyond it the oldest packs go, shown or not (a stream whose
    // frames never show would otherwise be kept whole).
    static constexpr std::size_t kMaxHeldBytes = 32 * 1024 * 1024;
    // Input is held in blocks of this size; blocks let go at the front take the next input at the
    // back, so a playing stream reuses the memory it has already touched.
    static constexpr std::size_t kBlockBytes = 256 * 1024;

    CClipFeed();

    // A new stream or a source reset: what is held belongs to the old position. A running clip
    // goes on from the next key frame shown.
    void Reset();
    // Reset, and the memory taken for blocks goes too: the stream has closed.
    void Release();
    // A block the player took, in the order it took them.
    void Add(const unsigned char* data, std::size_t length);
    // A frame was shown: stamp is the display callback's (lunder::wallTimeMs of the frame's time).
    // A running clip takes the packs up to the end of that frame. A frame shown again (stepping
    // back) or one not held is passed over.
    void Shown(std::int64_t stampMs, const Sink& sink);
    // The clip starts with the next frame shown, from the key frame at or before it, so that the
    // package decodes from its first frame.
    void BeginClip();
    void EndClip();
    bool ClipRunning() const { return m_clipOn; }

    std::size_t HeldBytes() const { return std::size_t(m_end - m_keepFrom); }
    // The memory taken for blocks so far, in use or spare.
    std::size_t StorageBytes() const { return (m_blocks.size() + m_spare.size()) * kBlockBytes; }

private:
    struct Pack
    {
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
        bool media = false;    // a video or audio pack (stream headers and garbage stay out of a clip)
        bool keyStart = false; // the first pack of a key frame
        bool frameEnd = false; // the last pack of a video frame
        std::int64_t stampMs = 0;
    };

    using Block = std::unique_ptr<unsigned char[]>;

    void Store(const unsigned char* data, std::size_t length);
    // The bytes of a pack in one piece: in place, or copied when they span two blocks.
    const unsigned char* Bytes(std::uint64_t offset, std::size_t length);
    void DropFront(std::size_t count);

    kvsc::Demuxer m_demuxer;
    std::deque<Block> m_blocks; // input from offset m_base on
    std::vector<Block> m_spare;
    std::vector<unsigned char> m_joined; // a pack that spans two blocks
    std::uint64_t m_base = 0;     // offset of the first block's first byte
    std::uint64_t m_end = 0;      // offset after the last byte given
    std::uint64_t m_keepFrom = 0; // no pack refers to the bytes before it any more
    std::deque<Pack> m_packs;
    std::size_t m_shown = 0; // packs before this index belong to frames shown
    std::size_t m_taken = 0; // a running clip has taken the packs before this index
    bool m_clipOn = false;
    bool m_clipWaiting = false; // started, no frame shown since
};
