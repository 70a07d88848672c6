/*
 * Keeps a copy of the player's input so that a running clip receives only packs of frames that
 * were shown. Add stores the bytes in blocks and lets the demuxer cut them into packs, which refer
 * to the bytes by stream offset. Shown finds the pack that ends the displayed frame, gives the
 * media packs up to it to the sink, and drops what lies before that frame's key frame. The class
 * takes no lock, so callers must keep its calls from overlapping.
 */
#include "ClipFeed.h"

#include "lunder/LunderControl.h"

#include <algorithm>
#include <cstring>

CClipFeed::CClipFeed()
{
    m_demuxer.setCollectPayloads(false);
}

void CClipFeed::Reset()
{
    // The demuxer and m_base must restart together, since Bytes subtracts m_base from the
    // demuxer's offsets.
    m_demuxer.reset();
    for (Block& block : m_blocks)
        m_spare.push_back(std::move(block));
    m_blocks.clear();
    m_base = 0;
    m_end = 0;
    m_keepFrom = 0;
    m_packs.clear();
    m_shown = 0;
    m_taken = 0;
    if (m_clipOn)
        m_clipWaiting = true;
}

void CClipFeed::Release()
{
    // Reset moves the blocks in use to m_spare, so the swap below frees them too.
    Reset();
    m_demuxer = kvsc::Demuxer();
    m_demuxer.setCollectPayloads(false);
    std::vector<Block>().swap(m_spare);
    std::deque<Block>().swap(m_blocks);
    std::deque<Pack>().swap(m_packs);
    std::vector<unsigned char>().swap(m_joined);
}

void CClipFeed::Add(const unsigned char* data, std::size_t length)
{
    if (!data || length == 0)
        return;
    // Stored before parsing, so that the bytes of each pack pulled below are already in the
    // blocks.
    Store(data, length);
    m_demuxer.feed(data, length);
    kvsc::Unit unit;
    while (m_demuxer.pull(unit) == kvsc::PullStatus::Unit) {
        Pack pack;
        pack.offset = unit.offset;
        pack.length = unit.length;
        pack.media = unit.kind == kvsc::UnitKind::VideoPack || unit.kind == kvsc::UnitKind::AudioPack;
        if (unit.kind == kvsc::UnitKind::VideoPack) {
            pack.keyStart = unit.keyFrame && unit.frameStart;
            pack.frameEnd = unit.frameEnd;
            pack.stampMs = lunder::wallTimeMs(unit.time);
        }
        m_packs.push_back(pack);
    }
    while (!m_packs.empty() && HeldBytes() > kMaxHeldBytes)
        DropFront(1);
}

void CClipFeed::Shown(std::int64_t stampMs, const Sink& sink)
{
    // The frame's last pack, looked for among the packs not shown yet: a frame shown again lies
    // before them, and the same time met again later (a clock set back) is a later frame.
    std::size_t end = m_shown;
    while (end < m_packs.size() && !(m_packs[end].frameEnd && m_packs[end].stampMs == stampMs))
        ++end;
    if (end == m_packs.size())
        return;
    ++end;
    if (m_clipOn && m_clipWaiting) {
        // Example: with a key frame starting at pack 4 and the shown frame ending at pack 8, end
        // is 9, start stops at 5 and packs 4 to 8 go to the clip. DropFront(4) below then turns
        // m_shown and m_taken from 9 into 5. With no key frame held, start reaches 0 and the clip
        // keeps waiting.
        std::size_t start = end;
        while (start > 0 && !m_packs[start - 1].keyStart)
            --start;
        if (start > 0) {
            m_taken = start - 1;
            m_clipWaiting = false;
        }
    }
    if (m_clipOn && !m_clipWaiting) {
        for (std::size_t i = m_taken; i < end && m_clipOn; ++i) {
            const Pack& pack = m_packs[i];
            if (!pack.media)
                continue;
            if (!sink(Bytes(pack.offset, pack.length), pack.length))
                m_clipOn = false;
        }
        m_taken = end;
    }
    m_shown = end;
    // Kept from the key frame of the frame on screen on: a clip started now needs it.
    std::size_t key = end;
    while (key > 0 && !m_packs[key - 1].keyStart)
        --key;
    if (key > 0)
        DropFront(key - 1);
}

void CClipFeed::BeginClip()
{
    m_clipOn = true;
    m_clipWaiting = true;
}

void CClipFeed::EndClip()
{
    m_clipOn = false;
    m_clipWaiting = false;
}

void CClipFeed::Store(const unsigned char* data, std::size_t length)
{
    while (length > 0) {
        // With 262144-byte blocks, position 300000 is byte 37856 of block 1. The index equals the
        // block count only when the last block is full or none exists.
        const std::size_t at = std::size_t(m_end - m_base);
        const std::size_t index = at / kBlockBytes;
        const std::size_t within = at % kBlockBytes;
        if (index == m_blocks.size()) {
            if (m_spare.empty()) {
                m_blocks.emplace_back(new unsigned char[kBlockBytes]); // left unfilled: written below
            } else {
                m_blocks.push_back(std::move(m_spare.back()));
                m_spare.pop_back();
            }
        }
        const std::size_t n = std::min(length, kBlockBytes - within);
        std::memcpy(m_blocks[index].get() + within, data, n);
        data += n;
        length -= n;
        m_end += n;
    }
}

// The pointer holds only until the next call or DropFront, as m_joined and the blocks are reused.
// Example: 5000 bytes at position 260000 are joined from 2144 bytes of one block and 2856 of the
// next.
const unsigned char* CClipFeed::Bytes(std::uint64_t offset, std::size_t length)
{
    std::size_t at = std::size_t(offset - m_base);
    if (at % kBlockBytes + length <= kBlockBytes)
        return m_blocks[at / kBlockBytes].get() + at % kBlockBytes;
    m_joined.resize(length);
    for (std::size_t done = 0; done < length;) {
        const std::size_t within = at % kBlockBytes;
        const std::size_t n = std::min(length - done, kBlockBytes - within);
        std::memcpy(m_joined.data() + done, m_blocks[at / kBlockBytes].get() + within, n);
        done += n;
        at += n;
    }
    return m_joined.data();
}

void CClipFeed::DropFront(std::size_t count)
{
    count = std::min(count, m_packs.size());
    if (count == 0)
        return;
    const Pack& last = m_packs[count - 1];
    // Read before the erase, which ends the life of what last refers to.
    m_keepFrom = last.offset + last.length;
    m_packs.erase(m_packs.begin(), m_packs.begin() + std::ptrdiff_t(count));
    m_shown = m_shown > count ? m_shown - count : 0;
    m_taken = m_taken > count ? m_taken - count : 0;
    // Only whole blocks go; one that still holds a byte from m_keepFrom on stays.
    while (!m_blocks.empty() && m_keepFrom - m_base >= kBlockBytes) {
        m_spare.push_back(std::move(m_blocks.front()));
        m_blocks.pop_front();
        m_base += kBlockBytes;
    }
}
