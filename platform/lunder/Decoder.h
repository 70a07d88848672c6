// H.264 decoding through libavcodec's own decoder, one access unit at a time.
#pragma once

#include "Frame.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct AVBufferPool;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace lunder {

struct BandState;

class Decoder
{
public:
    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder();

    // threads: the codec's thread count (0 = as many as the machine has).
    [[nodiscard]] bool open(int threads);
    void close();
    bool isOpen() const { return m_context != nullptr; }
    int threads() const { return m_threads; }

    // 0 drops nothing, 1 drops non-reference frames, 2 drops every B-frame, 3 keeps key frames only.
    void setDiscard(int level);
    // How many times the pictures in the decoder's own packed buffers come out halved too
    // (Frame::reduced; 0 = not, at most kMaxBandLevel): the owner asks for what its pane needs
    // while it shows the whole picture at half its size or less.
    static constexpr int kMaxBandLevel = 3;
    void setBandLevel(int level) { m_bandLevel = std::max(0, std::min(level, kMaxBandLevel)); }

    // One whole access unit; the tag comes back with its picture. False when the decoder refuses it
    // (a damaged unit: the caller goes on with the next one).
    [[nodiscard]] bool send(const std::uint8_t* data, std::size_t size, std::int64_t tag);
    // The next picture ready, converted to I420; null when none is ready. A spare frame (no one
    // else holding it) lends its buffer, which saves allocating and faulting in one per picture;
    // it is taken only when a picture comes out, so a spare outlives calls that find none ready.
    std::shared_ptr<Frame> receive(std::int64_t* tag, std::shared_ptr<Frame>* spare = nullptr);
    // End of input: the pictures still held come out of receive(); flush() must follow before the
    // next send().
    void drain();
    // Drops everything held; the next unit must be a key frame to decode cleanly.
    void flush();

private:
    // Lays 4:2:0 pictures out as tightly packed I420 where the decoder's alignment allows it (even,
    // well-aligned widths, no cropped rows), so that frames can share the decoder's picture instead
    // of copying it; any other picture gets the codec's own buffers. Single-threaded decoders only.
    static int getBuffer(AVCodecContext* context, AVFrame* frame, int flags);
    // Called by the codec as each band of rows of the picture being decoded is final: reduces the
    // rows into the buffer's reduced picture while they are still in the caches.
    static void drawBand(AVCodecContext* context, const AVFrame* picture, int offset[8], int y, int type,
                         int height);
    [[nodiscard]] bool copyPicture(Frame* out);
    // Halves rows [r0, r1) of a plane `levels` times into the matching rows of the reduced plane.
    void reduceRows(const std::uint8_t* plane, int stride, int width, int r0, int r1, int levels, std::uint8_t* out);
    // The band record of a picture in one of our packed buffers; null for any other picture.
    BandState* bandState(const AVFrame* picture);

    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_convert = nullptr; // for decoders that give a format other than 4:2:0 planar
    int m_threads = 0;
    std::mutex m_poolMutex; // getBuffer may run on the codec's own threads
    AVBufferPool* m_pool = nullptr;
    std::size_t m_poolBytes = 0;
    std::atomic<int> m_bandLevel{0};
    std::vector<std::uint8_t> m_bandScratch[2]; // a band's intermediate halvings
};

} // namespace lunder
