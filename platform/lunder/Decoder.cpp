#include "Decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace lunder {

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

std::shared_ptr<Frame> Decoder::receive(std::int64_t* tag, std::shared_ptr<Frame> spare)
{
    if (!m_context || avcodec_receive_frame(m_context, m_frame) < 0)
        return nullptr;
    auto out = spare && spare.use_count() == 1 ? std::move(spare) : std::make_shared<Frame>();
    out->wallMs = 0;
    out->packed = 0xFFFFFFFFu;
    out->width = m_frame->width;
    out->height = m_frame->height;
    out->i420.resize(Frame::i420Bytes(out->width, out->height));
    const int cw = out->chromaWidth();
    const int ch = out->chromaHeight();
    std::uint8_t* planes[3] = {out->i420.data(), out->i420.data() + std::size_t(out->width) * out->height,
                               out->i420.data() + std::size_t(out->width) * out->height +
                                   std::size_t(cw) * ch};
    const int widths[3] = {out->width, cw, cw};
    const int heights[3] = {out->height, ch, ch};
    const auto format = AVPixelFormat(m_frame->format);
    if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) {
        for (int p = 0; p < 3; ++p)
            for (int row = 0; row < heights[p]; ++row)
                std::memcpy(planes[p] + std::size_t(row) * widths[p],
                            m_frame->data[p] + std::size_t(row) * m_frame->linesize[p],
                            std::size_t(widths[p]));
    } else {
        m_convert = sws_getCachedContext(m_convert, out->width, out->height, format, out->width, out->height,
                                         AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_convert) {
            av_frame_unref(m_frame);
            return nullptr;
        }
        sws_scale(m_convert, m_frame->data, m_frame->linesize, 0, out->height, planes, widths);
    }
    out->keyFrame = m_frame->key_frame != 0;
    if (tag)
        *tag = m_frame->pts != AV_NOPTS_VALUE ? m_frame->pts : m_frame->best_effort_timestamp;
    av_frame_unref(m_frame);
    return out;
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
