#include "Decoder.h"

#include "Picture.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libswscale/swscale.h>
}

namespace lunder {

// What a packed buffer of ours carries behind its picture: the picture reduced (halved one or more
// times), filled band by band as the codec finishes them, and this record at the very end of the
// buffer.
struct BandState
{
    static constexpr std::uint32_t kMagic = 0x4B56484Cu;
    std::uint32_t magic = kMagic;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t level = 0;         // halvings of this picture; 0 = none
    std::int32_t rowsReceived = 0;  // picture rows the codec has handed over
    std::int32_t rowsDone = 0;      // picture rows reduced; -1 when a band was missed
    std::uint64_t reducedOffset = 0;
};

namespace {

bool isPlanar420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// True when the frame's planes are one tightly packed I420 picture in its first buffer.
bool isPackedI420(const AVFrame* frame)
{
    const int w = frame->width;
    const int h = frame->height;
    if (!isPlanar420(frame->format) || !frame->buf[0] || frame->buf[1] || w <= 0 || h <= 0 || w % 2 != 0 ||
        h % 2 != 0)
        return false;
    const std::size_t luma = std::size_t(w) * std::size_t(h);
    const std::size_t chroma = luma / 4;
    return frame->data[0] == frame->buf[0]->data && frame->linesize[0] == w && frame->linesize[1] == w / 2 &&
           frame->linesize[2] == w / 2 && frame->data[1] == frame->data[0] + luma &&
           frame->data[2] == frame->data[1] + chroma && frame->buf[0]->size >= luma + 2 * chroma;
}

// The codec's value for a band of a whole (not field) picture.
constexpr int kFramePicture = 3;

std::size_t roundUp64(std::size_t n)
{
    return (n + 63) / 64 * 64;
}

std::size_t halfPictureBytes(int width, int height)
{
    return Frame::i420Bytes((width + 1) / 2, (height + 1) / 2);
}

} // namespace

int Decoder::getBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    auto* self = static_cast<Decoder*>(context->opaque);
    // Here width and height are the coded size: equal to the picture's only when no rows or columns
    // are cropped away, so that the decoder writes nothing outside the packed planes.
    const int w = frame->width;
    const int h = frame->height;
    int alignedWidth = w;
    int alignedHeight = h;
    int strideAlign[AV_NUM_DATA_POINTERS] = {};
    if (self && isPlanar420(frame->format) && w == context->width && h == context->height && w > 0 && h > 0) {
        avcodec_align_dimensions2(context, &alignedWidth, &alignedHeight, strideAlign);
        const int align = std::max({strideAlign[0], strideAlign[1], strideAlign[2], 64});
        const std::size_t luma = std::size_t(w) * std::size_t(h);
        const std::size_t chroma = luma / 4;
        if (w % align == 0 && (w / 2) % align == 0 && h % 2 == 0 && alignedWidth == w && luma % 64 == 0 &&
            chroma % 64 == 0) {
            // Motion compensation may read a few rows past a plane (the aligned height): past the
            // last plane that has to be readable memory too.
            const std::size_t pictureBytes =
                luma + 2 * chroma + std::size_t(std::max(0, alignedHeight - h) + 4) * std::size_t(w) + 1024;
            // Room for the picture halved once, which holds it halved any further number of times.
            const std::size_t reducedOffset = roundUp64(pictureBytes);
            const std::size_t stateOffset = roundUp64(reducedOffset + halfPictureBytes(w, h));
            const std::size_t bytes = stateOffset + sizeof(BandState);
            AVBufferRef* buffer = nullptr;
            {
                std::lock_guard<std::mutex> lock(self->m_poolMutex);
                if (!self->m_pool || self->m_poolBytes != bytes) {
                    av_buffer_pool_uninit(&self->m_pool); // buffers still out stay valid
                    self->m_pool = av_buffer_pool_init(bytes, nullptr);
                    self->m_poolBytes = self->m_pool ? bytes : 0;
                }
                if (self->m_pool)
                    buffer = av_buffer_pool_get(self->m_pool);
            }
            if (buffer) {
                BandState state;
                state.width = w;
                state.height = h;
                state.level = self->m_bandLevel;
                state.reducedOffset = reducedOffset;
                std::memcpy(buffer->data + stateOffset, &state, sizeof state);
                frame->buf[0] = buffer;
                frame->data[0] = buffer->data;
                frame->data[1] = buffer->data + luma;
                frame->data[2] = buffer->data + luma + chroma;
                frame->linesize[0] = w;
                frame->linesize[1] = w / 2;
                frame->linesize[2] = w / 2;
                frame->extended_data = frame->data;
                return 0;
            }
        }
    }
    return avcodec_default_get_buffer2(context, frame, flags);
}

BandState* Decoder::bandState(const AVFrame* picture)
{
    const AVBufferRef* buffer = picture->buf[0];
    if (!buffer || picture->data[0] != buffer->data || buffer->size < int(sizeof(BandState)))
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        if (std::size_t(buffer->size) != m_poolBytes)
            return nullptr; // the codec's own buffer, or one of an earlier picture size
    }
    auto* state = reinterpret_cast<BandState*>(buffer->data + buffer->size - sizeof(BandState));
    if (state->magic != BandState::kMagic || state->width != picture->width || state->height != picture->height)
        return nullptr;
    return state;
}

void Decoder::drawBand(AVCodecContext* context, const AVFrame* picture, int* /*offset*/, int y, int type,
                       int height)
{
    auto* self = static_cast<Decoder*>(context->opaque);
    BandState* state = self ? self->bandState(picture) : nullptr;
    if (!state || state->level < 1 || state->rowsDone < 0)
        return;
    const int w = picture->width;
    const int h = picture->height;
    if (type != kFramePicture || y != state->rowsReceived || height <= 0 || y + height > h) {
        state->rowsDone = -1;
        return;
    }
    state->rowsReceived = y + height;
    // Rows go in runs whose chroma rows halve evenly at every level; the rest waits for the next
    // band, whose rows follow at once.
    const int level = state->level;
    const int align = 2 << level;
    const int r0 = state->rowsDone;
    const int r1 = state->rowsReceived == h ? h : state->rowsReceived / align * align;
    if (r1 <= r0)
        return;
    std::uint8_t* reduced = picture->buf[0]->data + state->reducedOffset;
    int lw = w;
    int lh = h;
    for (int j = 0; j < level; ++j) {
        lw = (lw + 1) / 2;
        lh = (lh + 1) / 2;
    }
    self->reduceRows(picture->data[0], picture->linesize[0], w, r0, r1, level, reduced);
    const int cw = (lw + 1) / 2;
    const int ch = (lh + 1) / 2;
    std::uint8_t* chroma = reduced + std::size_t(lw) * lh;
    const int c1 = r1 == h ? (h + 1) / 2 : r1 / 2;
    for (int p = 1; p < 3; ++p) {
        self->reduceRows(picture->data[p], picture->linesize[p], (w + 1) / 2, r0 / 2, c1, level, chroma);
        chroma += std::size_t(cw) * ch;
    }
    state->rowsDone = r1;
}

void Decoder::reduceRows(const std::uint8_t* plane, int stride, int width, int r0, int r1, int levels,
                         std::uint8_t* out)
{
    // r0 is a multiple of 2^levels and so is r1 unless it ends the plane: each halving then lines up
    // with the one of the whole plane, and only the plane's last row is ever repeated.
    const std::uint8_t* in = plane + std::size_t(r0) * std::size_t(stride);
    int inStride = stride;
    int w = width;
    int rows = r1 - r0;
    for (int j = 0; j < levels; ++j) {
        const int ow = (w + 1) / 2;
        const int orows = (rows + 1) / 2;
        std::uint8_t* dst = nullptr;
        if (j == levels - 1) {
            dst = out + std::size_t(r0 >> levels) * std::size_t(ow);
        } else {
            std::vector<std::uint8_t>& scratch = m_bandScratch[j % 2];
            scratch.resize(std::size_t(ow) * std::size_t(orows));
            dst = scratch.data();
        }
        halvePlane(in, w, rows, inStride, dst, ow, orows);
        in = dst;
        inStride = ow;
        w = ow;
        rows = orows;
    }
}

Decoder::~Decoder()
{
    close();
}

bool Decoder::open(int threads)
{
    close();
    const AVCodec* codec = avcodec_find_decoder_by_name("h264");
    if (!codec)
        return false;
    m_context = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_context || !m_frame || !m_packet) {
        close();
        return false;
    }
    m_threads = threads;
    m_context->thread_count = threads;
    // Our own buffers make libavcodec's frame threads wait on one another (a single port ran at half
    // its speed): a port with frame threads keeps the codec's buffers and copies its pictures.
    if (threads == 1) {
        m_context->opaque = this;
        m_context->get_buffer2 = &Decoder::getBuffer;
        m_context->draw_horiz_band = &Decoder::drawBand;
    }
    // Slice threads add no delay; frame threads add one frame per thread, which only a single
    // port (that has the machine to itself) can afford.
    m_context->thread_type = threads == 1 ? 0 : FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        close();
        return false;
    }
    return true;
}

void Decoder::close()
{
    avcodec_free_context(&m_context);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    sws_freeContext(m_convert);
    m_convert = nullptr;
    std::lock_guard<std::mutex> lock(m_poolMutex);
    av_buffer_pool_uninit(&m_pool); // frames still held keep their buffers until they go
    m_poolBytes = 0;
    for (std::vector<std::uint8_t>& scratch : m_bandScratch)
        std::vector<std::uint8_t>().swap(scratch);
}

void Decoder::setDiscard(int level)
{
    if (!m_context)
        return;
    static const AVDiscard table[] = {AVDISCARD_DEFAULT, AVDISCARD_NONREF, AVDISCARD_BIDIR, AVDISCARD_NONKEY};
    m_context->skip_frame = table[level < 0 ? 0 : level > 3 ? 3 : level];
}

bool Decoder::send(const std::uint8_t* data, std::size_t size, std::int64_t tag)
{
    if (!m_context || !data || size == 0)
        return false;
    av_packet_unref(m_packet);
    if (av_new_packet(m_packet, int(size)) < 0)
        return false;
    std::memcpy(m_packet->data, data, size);
    m_packet->pts = tag;
    m_packet->dts = AV_NOPTS_VALUE;
    const int rc = avcodec_send_packet(m_context, m_packet);
    av_packet_unref(m_packet);
    return rc >= 0;
}

std::shared_ptr<Frame> Decoder::receive(std::int64_t* tag, std::shared_ptr<Frame>* spare)
{
    if (!m_context || avcodec_receive_frame(m_context, m_frame) < 0)
        return nullptr;
    // The decoder's picture is shared when it already is what a frame holds, else copied.
    const bool packed = isPackedI420(m_frame);
    std::shared_ptr<Frame> out;
    if (!packed && spare && *spare && spare->use_count() == 1 && !(*spare)->shared)
        out = std::move(*spare);
    if (!out)
        out = std::make_shared<Frame>();
    out->wallMs = 0;
    out->packed = 0xFFFFFFFFu;
    out->width = m_frame->width;
    out->height = m_frame->height;
    out->keyFrame = m_frame->key_frame != 0;
    if (tag)
        *tag = m_frame->pts != AV_NOPTS_VALUE ? m_frame->pts : m_frame->best_effort_timestamp;
    bool filled = false;
    out->reduced = nullptr;
    out->reducedLevel = 0;
    if (packed) {
        out->shared = av_buffer_ref(m_frame->buf[0]);
        filled = out->shared != nullptr;
        // The reduced picture stands only when every band went through it and nothing was concealed
        // after (concealment rewrites rows already reduced).
        const BandState* state = filled ? bandState(m_frame) : nullptr;
        if (state && state->level > 0 && state->rowsDone == out->height && m_frame->decode_error_flags == 0 &&
            !(m_frame->flags & AV_FRAME_FLAG_CORRUPT)) {
            out->reduced = out->shared->data + state->reducedOffset;
            out->reducedLevel = state->level;
        }
    } else {
        filled = copyPicture(out.get());
    }
    av_frame_unref(m_frame);
    return filled ? out : nullptr;
}

// The received picture into the frame's own tightly packed I420 planes.
bool Decoder::copyPicture(Frame* out)
{
    out->i420.resize(Frame::i420Bytes(out->width, out->height));
    const int cw = out->chromaWidth();
    const int ch = out->chromaHeight();
    std::uint8_t* planes[3] = {out->i420.data(), out->i420.data() + std::size_t(out->width) * out->height,
                               out->i420.data() + std::size_t(out->width) * out->height +
                                   std::size_t(cw) * ch};
    const int widths[3] = {out->width, cw, cw};
    const int heights[3] = {out->height, ch, ch};
    const auto format = AVPixelFormat(m_frame->format);
    if (isPlanar420(format)) {
        for (int p = 0; p < 3; ++p)
            for (int row = 0; row < heights[p]; ++row)
                std::memcpy(planes[p] + std::size_t(row) * widths[p],
                            m_frame->data[p] + std::size_t(row) * m_frame->linesize[p],
                            std::size_t(widths[p]));
        return true;
    }
    m_convert = sws_getCachedContext(m_convert, out->width, out->height, format, out->width, out->height,
                                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_convert)
        return false;
    sws_scale(m_convert, m_frame->data, m_frame->linesize, 0, out->height, planes, widths);
    return true;
}

void Decoder::drain()
{
    if (m_context)
        avcodec_send_packet(m_context, nullptr);
}

void Decoder::flush()
{
    if (m_context)
        avcodec_flush_buffers(m_context);
}

} // namespace lunder
