/*
 * Produces a synthetic recording: a stream header, then video units and optional A-law audio,
 * muxed by kvsc::Muxer and handed to a RecordingSink. Writer takes units from FillerSource or
 * EncoderSource, appends them to one buffer and flushes it in large blocks, while RecordingResult
 * gathers key frame offsets, times and counts. The length follows from seconds and fps or from a
 * byte target, which the filler path aims to hit exactly. The writeRecording() overloads differ in
 * the sink, and the helpers at the end convert local times and byte counts.
 */
#include "RecordingWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kvgen {

namespace {

// Bytes gathered before they go to the sink: big writes keep filler output fast.
constexpr std::size_t kFlushBytes = 4 * 1024 * 1024;
constexpr double kPi = 3.14159265358979323846;
// With --bytes, the last filler frame is sized to end the recording exactly; it is kept within
// one PES packet, where the overhead does not depend on the size.
constexpr std::uint64_t kFinalFrameBytes = 60000;
constexpr std::uint64_t kBeforeFinalBytes = 30000;

class FileSink : public RecordingSink
{
public:
    explicit FileSink(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {}
    ~FileSink() override { close(); }
    bool isOpen() const { return m_file != nullptr; }
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        return m_file && std::fwrite(data, 1, size, m_file) == size;
    }
    // Reports errors that show up only when stdio writes its last buffered bytes. A second call
    // finds no file and returns true, so the destructor may follow an explicit close.
    bool close()
    {
        if (!m_file)
            return true;
        const bool ok = std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }

private:
    std::FILE* m_file = nullptr;
};

class VectorSink : public RecordingSink
{
public:
    explicit VectorSink(std::vector<std::uint8_t>& out) : m_out(out) {}
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        m_out.insert(m_out.end(), data, data + size);
        return true;
    }

private:
    std::vector<std::uint8_t>& m_out;
};

// G.711 A-law of one 16-bit sample.
std::uint8_t linearToALaw(int sample)
{
    int sign = 0x80;
    if (sample < 0) {
        // -1 becomes 0 and -32768 becomes 32767, so the negated value stays within 16 bits and
        // both signs share the code below.
        sign = 0;
        sample = -sample - 1;
    }
    sample = std::min(sample, 32767) >> 3; // 13-bit magnitude
    std::uint8_t value;
    if (sample < 32) {
        value = std::uint8_t(sample >> 1);
    } else {
        // The segment follows from the highest set bit, and the four bits below that one are kept.
        // Sample 1000 shifts to 125, falls in segment 2 (64 to 127) and gives 0x2F, with the sign
        // 0xAF, and finally 0xFA.
        int segment = 1;
        while (segment < 7 && sample >= (64 << (segment - 1)))
            ++segment;
        value = std::uint8_t((segment << 4) | ((sample >> segment) & 0x0F));
    }
    return std::uint8_t((value | sign) ^ 0x55);
}

// Frame payloads: from the encoder or filler. Each call gives one access unit in decode order.
struct AccessUnit
{
    // Borrowed from the source: valid until its next call of next() or receive().
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool key = false;
    std::int64_t frameIndex = 0; // presentation index (differs from decode order with B-frames)
};

class FillerSource
{
public:
    explicit FillerSource(const RecordingParams& p)
    {
        // Without a given size a plain frame gets one byte per 16 pixels: 160x120 makes 1200, and
        // 4800 for a key frame.
        const std::size_t pFrame = p.fillerFrameBytes > 0 ? std::size_t(p.fillerFrameBytes)
                                                           : std::max<std::size_t>(64, std::size_t(p.width) * p.height / 16);
        m_gop = std::max(1, p.gop);
        m_pBytes = pFrame;
        m_keyBytes = pFrame * 4;
    }

    // Access unit delimiter, then a filler-data NAL of 0xFF bytes and its trailing bits: decoders
    // skip both, so the stream is valid H.264 that shows nothing.
    AccessUnit next(std::int64_t index, std::size_t sizeOverride = 0)
    {
        const bool key = index % m_gop == 0;
        // Twelve bytes are the least that hold the 11-byte head and the trailing byte. A
        // sizeOverride of 0 means the usual size for this kind of frame.
        const std::size_t size = std::max<std::size_t>(sizeOverride ? sizeOverride : (key ? m_keyBytes : m_pBytes), 12);
        if (m_buffer.size() < size) {
            m_buffer.assign(size, 0xFF);
            m_filledTo = size;
        } else if (m_filledTo < size) {
            std::fill(m_buffer.begin() + std::ptrdiff_t(m_filledTo), m_buffer.begin() + std::ptrdiff_t(size), 0xFF);
            m_filledTo = size;
        }
        static const std::uint8_t head[] = {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1, 0x0C};
        std::memcpy(m_buffer.data(), head, sizeof head);
        m_buffer[size - 1] = 0x80;
        m_dirtyAt = size - 1; // restore to 0xFF before a longer frame reuses it
        return AccessUnit{m_buffer.data(), size, key, index};
    }

    // Call this only after the unit from next() has been muxed, as it overwrites that unit's last
    // byte.
    void restore()
    {
        if (m_dirtyAt < m_buffer.size())
            m_buffer[m_dirtyAt] = 0xFF;
    }

    std::size_t typicalBytes(bool key) const { return key ? m_keyBytes : m_pBytes; }

private:
    int m_gop = 1;
    std::size_t m_pBytes = 0;
    std::size_t m_keyBytes = 0;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_filledTo = 0;
    std::size_t m_dirtyAt = 0;
};

struct CodecContextDeleter
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Call open() once, then send() for each frame with receive() until it returns false, and at the
// end send(-1) with a last round of receive().
class EncoderSource
{
public:
    bool open(const RecordingParams& p, std::string* error)
    {
        m_params = p;
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) {
            *error = "libavcodec has no libx264 encoder";
            return false;
        }
        m_ctx.reset(avcodec_alloc_context3(codec));
        m_frame.reset(av_frame_alloc());
        m_packet.reset(av_packet_alloc());
        if (!m_ctx || !m_frame || !m_packet) {
            *error = "out of memory";
            return false;
        }
        // Thousandths keep fractional rates: 29.97 becomes 29970, and one time_base tick of
        // 1000/29970 s is one frame. That is why the frame index can serve directly as pts.
        const int rateMilli = int(std::lround(p.fps * 1000));
        m_ctx->width = p.width;
        m_ctx->height = p.height;
        m_ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        m_ctx->time_base = AVRational{1000, rateMilli};
        m_ctx->framerate = AVRational{rateMilli, 1000};
        m_ctx->gop_size = std::max(1, p.gop);
        m_ctx->keyint_min = m_ctx->gop_size;
        m_ctx->max_b_frames = std::max(0, p.bFrames);
        m_ctx->thread_count = 1;
        av_opt_set(m_ctx->priv_data, "preset", "ultrafast", 0);
        // The zerolatency tune switches B-frames off, so it is set only when none are wanted.
        if (p.bFrames <= 0)
            av_opt_set(m_ctx->priv_data, "tune", "zerolatency", 0);
        // Key frames exactly every gop frames: no scene-cut key frames, forced frames are IDR.
        av_opt_set(m_ctx->priv_data, "x264-params", "scenecut=0", 0);
        av_opt_set_int(m_ctx->priv_data, "forced-idr", 1, 0);
        if (avcodec_open2(m_ctx.get(), codec, nullptr) < 0) {
            *error = "cannot open the libx264 encoder";
            return false;
        }
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = p.width;
        m_frame->height = p.height;
        if (av_frame_get_buffer(m_frame.get(), 0) < 0) {
            *error = "out of memory";
            return false;
        }
        return true;
    }

    // Sends frame index (or the end of input when index < 0); then drain with receive().
    bool send(std::int64_t index)
    {
        if (index < 0)
            return avcodec_send_frame(m_ctx.get(), nullptr) >= 0;
        // The encoder may still hold a reference to the previous picture; drawing into it directly
        // could change a frame that is not encoded yet.
        if (av_frame_make_writable(m_frame.get()) < 0)
            return false;
        drawPattern(index);
        m_frame->pts = index;
        m_frame->pict_type = index % m_ctx->gop_size == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        return avcodec_send_frame(m_ctx.get(), m_frame.get()) >= 0;
    }

    // False when the encoder has nothing more for now.
    bool receive(AccessUnit* au)
    {
        av_packet_unref(m_packet.get());
        // Every negative code ends the round, whether the encoder wants more input, has finished
        // or has failed.
        if (avcodec_receive_packet(m_ctx.get(), m_packet.get()) < 0)
            return false;
        au->data = m_packet->data;
        au->size = std::size_t(m_packet->size);
        au->key = m_packet->flags & AV_PKT_FLAG_KEY;
        au->frameIndex = m_packet->pts;
        return true;
    }

private:
    // A moving test pattern: diagonal luma bands that scroll, a bright square that travels, and
    // chroma that drifts, so that every frame differs from the one before.
    void drawPattern(std::int64_t index)
    {
        const int w = m_params.width, h = m_params.height;
        const int shift = int(index * 3 + m_params.seed);
        std::uint8_t* y = m_frame->data[0];
        for (int row = 0; row < h; ++row) {
            std::uint8_t* line = y + std::ptrdiff_t(row) * m_frame->linesize[0];
            for (int col = 0; col < w; ++col)
                line[col] = std::uint8_t(((col + row + shift) & 0xFF) / 2 + 32);
        }
        // At 160x120 the square is 20 pixels wide, so its left edge wraps at 140 and its top at
        // 100. The clipping below matters when the picture is smaller than the square.
        const int box = std::max(8, std::min(w, h) / 6);
        const int bx = int((index * 5 + m_params.seed) % std::max(1, w - box));
        const int by = int((index * 3) % std::max(1, h - box));
        for (int row = by; row < by + box && row < h; ++row)
            std::memset(y + std::ptrdiff_t(row) * m_frame->linesize[0] + bx, 235, std::size_t(std::min(box, w - bx)));
        for (int plane = 1; plane <= 2; ++plane) {
            // With a seed of 0 or more the remainder runs from 0 to 63, so chroma stays between 96
            // and 159.
            const std::uint8_t value = std::uint8_t(128 + ((index * (plane == 1 ? 2 : 5) + m_params.seed) % 64) - 32);
            for (int row = 0; row < (h + 1) / 2; ++row)
                std::memset(m_frame->data[plane] + std::ptrdiff_t(row) * m_frame->linesize[plane], value,
                            std::size_t((w + 1) / 2));
        }
    }

    RecordingParams m_params;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> m_ctx;
    std::unique_ptr<AVFrame, FrameDeleter> m_frame;
    std::unique_ptr<AVPacket, PacketDeleter> m_packet;
};

class Writer
{
public:
    Writer(RecordingSink& sink, const RecordingParams& p)
        : m_sink(sink), m_params(p),
          m_muxer(kvsc::StreamHeader::make(std::uint32_t(p.width), std::uint32_t(p.height), p.fps, p.audio))
    {
        m_buffer.reserve(kFlushBytes + kvsc::kMaxPackBytes * 2);
        m_startMs = std::int64_t(p.start) * 1000 + p.startMillisecond;
    }

    RecordingResult run()
    {
        if (m_params.width <= 0 || m_params.height <= 0 || m_params.fps <= 0 || m_params.fps > 1000
            || m_params.gop <= 0)
            return fail("width, height, fps and gop must be positive");
        m_muxer.appendHeader(m_buffer);
        // -1 means no frame limit: with a byte target the runners stop by size, and seconds is
        // ignored.
        const std::int64_t frames = m_params.targetBytes ? -1 : std::llround(m_params.seconds * m_params.fps);
        const bool ok = m_params.filler ? runFiller(frames) : runEncoder(frames);
        // A runner that returns false without an error text was stopped by the sink, hence the
        // general message.
        if (!ok)
            return m_result.error.empty() ? fail("cannot write the recording") : m_result;
        if (!flush(true))
            return fail("cannot write the recording");
        m_result.bytes = m_flushed;
        m_result.ok = true;
        return m_result;
    }

private:
    RecordingResult fail(const std::string& message)
    {
        m_result.ok = false;
        m_result.error = message;
        return m_result;
    }

    // Offset of the next byte within the recording, whether or not the earlier bytes have reached
    // the sink.
    std::uint64_t written() const { return m_flushed + m_buffer.size(); }

    bool flush(bool all)
    {
        if (m_buffer.empty() || (!all && m_buffer.size() < kFlushBytes))
            return true;
        if (!m_sink.write(m_buffer.data(), m_buffer.size()))
            return false;
        m_flushed += m_buffer.size();
        m_buffer.clear();
        return true;
    }

    // Computed from the index instead of adding up intervals, so rounding errors do not
    // accumulate. At 30 fps, frames 1, 2 and 3 fall 33, 67 and 100 ms after the start.
    std::int64_t frameEpochMs(std::int64_t index) const
    {
        return m_startMs + std::llround(double(index) * 1000.0 / m_params.fps);
    }

    std::int64_t pts90k(std::int64_t index) const
    {
        return std::llround(double(index) * 90000.0 / m_params.fps);
    }

    void appendFrame(const AccessUnit& au)
    {
        const std::int64_t epochMs = frameEpochMs(au.frameIndex);
        const kvsc::WallTime time = localWallTime(epochMs);
        if (au.key) {
            KeyFrameEntry entry;
            // Must be read before appendVideo() grows the buffer, or the entry would point behind
            // the key frame instead of at its start.
            entry.offset = written();
            entry.frameIndex = std::uint64_t(au.frameIndex);
            entry.epochMs = epochMs;
            entry.time = time;
            m_result.keyFrames.push_back(entry);
        }
        if (m_result.frames == 0)
            m_result.firstEpochMs = epochMs;
        // With B-frames, units come in decode order and a later one can carry an earlier time, so
        // the maximum is kept.
        m_result.lastEpochMs = std::max(m_result.lastEpochMs, epochMs);
        ++m_result.frames;
        m_muxer.appendVideo(m_buffer, au.data, au.size, au.key, time, pts90k(au.frameIndex));
        if (m_params.audio)
            appendAudio(au.frameIndex);
    }

    // The audio of the frame interval that begins with this frame: a 440 Hz tone.
    void appendAudio(std::int64_t index)
    {
        // Both ends are rounded from the index, so one interval ends where the next begins and no
        // sample is lost or repeated. At 30 fps the first three frames get 267, 266 and 267
        // samples.
        const std::int64_t first = std::llround(double(index) * 8000.0 / m_params.fps);
        const std::int64_t end = std::llround(double(index + 1) * 8000.0 / m_params.fps);
        m_samples.clear();
        for (std::int64_t s = first; s < end; ++s)
            m_samples.push_back(linearToALaw(int(8000 * std::sin(2 * kPi * 440.0 * double(s) / 8000.0))));
        m_muxer.appendAudio(m_buffer, m_samples.data(), m_samples.size(), first * 90000 / 8000);
    }

    bool runFiller(std::int64_t frames)
    {
        FillerSource source(m_params);
        std::vector<std::uint8_t> probe;
        for (std::int64_t i = 0; frames < 0 || i < frames; ++i) {
            std::size_t size = 0;
            bool last = false;
            if (m_params.targetBytes) {
                const std::uint64_t left = m_params.targetBytes > written() ? m_params.targetBytes - written() : 0;
                if (left == 0)
                    break;
                // At 160x120 a plain frame is typically 1200 bytes, so the second limit below is 2
                // * (1200 + 4096) + 60000 = 70592. With 70000 bytes left, this frame gets 40000,
                // and the final frame fills the remaining 30000 less the muxing overhead.
                const std::uint64_t typical = source.typicalBytes(i % m_params.gop == 0);
                if (left <= kFinalFrameBytes) {
                    size = lastFrameSize(source, i, left, probe);
                    if (size == 0) {
                        m_result.error = "--bytes is too small for one frame";
                        return false;
                    }
                    last = true;
                } else if (left < 2 * (typical + 4096) + kFinalFrameBytes) {
                    // Leave about kBeforeFinalBytes for the last frame.
                    size = std::size_t(std::max<std::uint64_t>(12, left - kBeforeFinalBytes));
                }
            }
            appendFrame(source.next(i, size));
            source.restore();
            if (!flush(false))
                return false;
            if (last)
                break;
        }
        return true;
    }

    // Payload size whose frame (with its audio) adds exactly left bytes; 0 when none does.
    std::size_t lastFrameSize(FillerSource& source, std::int64_t index, std::uint64_t left,
                              std::vector<std::uint8_t>& probe)
    {
        // Assumes 64 bytes of overhead, muxes a trial frame and corrects by the difference. With
        // 50000 left the guess is 49936; if the trial takes 50030, the next guess is 49906, which
        // fits when the overhead is unchanged.
        std::int64_t guess = std::int64_t(left) - 64;
        for (int attempt = 0; attempt < 4 && guess >= 12; ++attempt) {
            probe.clear();
            // A separate muxer keeps the trials from advancing the state of m_muxer.
            kvsc::Muxer muxer(kvsc::StreamHeader::make(std::uint32_t(m_params.width), std::uint32_t(m_params.height),
                                                       m_params.fps, m_params.audio));
            const AccessUnit au = source.next(index, std::size_t(guess));
            muxer.appendVideo(probe, au.data, au.size, au.key, kvsc::WallTime{}, 0);
            source.restore();
            if (m_params.audio) {
                const std::int64_t samples = std::llround(double(index + 1) * 8000.0 / m_params.fps)
                    - std::llround(double(index) * 8000.0 / m_params.fps);
                // Only the number of samples matters for the size; 0xD5 is what linearToALaw()
                // gives for sample 0.
                std::vector<std::uint8_t> silence(std::size_t(std::max<std::int64_t>(samples, 0)), 0xD5);
                muxer.appendAudio(probe, silence.data(), silence.size(), 0);
            }
            const std::int64_t diff = std::int64_t(left) - std::int64_t(probe.size());
            if (diff == 0)
                return std::size_t(guess);
            guess += diff;
        }
        return 0;
    }

    bool runEncoder(std::int64_t frames)
    {
        EncoderSource encoder;
        if (!encoder.open(m_params, &m_result.error))
            return false;
        AccessUnit au;
        bool more = true;
        // A byte target is a minimum here: once it is reached no more frames are sent, but units
        // already encoded and those released by the final flush are still written.
        for (std::int64_t i = 0; more && (frames < 0 || i < frames); ++i) {
            if (!encoder.send(i)) {
                m_result.error = "the encoder refused a frame";
                return false;
            }
            while (encoder.receive(&au)) {
                appendFrame(au);
                if (!flush(false))
                    return false;
                if (m_params.targetBytes && written() >= m_params.targetBytes)
                    more = false;
            }
        }
        // An encoder that reorders frames holds some back; without this round the end of the
        // recording would be missing.
        encoder.send(-1);
        while (encoder.receive(&au)) {
            appendFrame(au);
            if (!flush(false))
                return false;
        }
        return true;
    }

    RecordingSink& m_sink;
    RecordingParams m_params;
    kvsc::Muxer m_muxer;
    std::vector<std::uint8_t> m_buffer;
    std::vector<std::uint8_t> m_samples;
    std::uint64_t m_flushed = 0;
    std::int64_t m_startMs = 0;
    RecordingResult m_result;
};

} // namespace

RecordingResult writeRecording(RecordingSink& sink, const RecordingParams& params)
{
    // Applies to the whole process, not only to this recording, and silences libav messages below
    // error level.
    av_log_set_level(AV_LOG_ERROR);
    return Writer(sink, params).run();
}

RecordingResult writeRecording(const std::string& path, const RecordingParams& params)
{
    FileSink sink(path);
    if (!sink.isOpen()) {
        RecordingResult r;
        r.error = "cannot create " + path;
        return r;
    }
    RecordingResult r = writeRecording(sink, params);
    // A failed close spoils an otherwise good result, while an earlier error is kept as it is. A
    // file already begun stays on disk.
    if (!sink.close() && r.ok) {
        r.ok = false;
        r.error = "cannot write " + path;
    }
    return r;
}

// Appends after what out already holds, so offsets in the result count from the old end of the
// vector.
RecordingResult writeRecording(std::vector<std::uint8_t>& out, const RecordingParams& params)
{
    VectorSink sink(out);
    return writeRecording(sink, params);
}

kvsc::WallTime localWallTime(std::int64_t epochMs)
{
    std::int64_t seconds = epochMs / 1000;
    int ms = int(epochMs % 1000);
    // Division rounds toward zero, so a time before 1970 can leave a negative rest: -1500 gives
    // second -1 and -500 ms, which becomes second -2 and 500 ms.
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return kvsc::WallTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
}

bool parseLocalTime(const std::string& text, std::time_t* out)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // The final %c catches surplus text: exactly six conversions means that nothing follows the
    // seconds.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return false;
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // -1 lets mktime() work out whether daylight saving time applies at that time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1))
        return false;
    *out = t;
    return true;
}

// Accepts fractions and one optional binary unit letter: "1.5M" gives 1572864 and "10" means ten
// bytes, while "1KB" is refused because the text after the number must be a single known letter.
bool parseByteCount(const std::string& text, std::uint64_t* out)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || value < 0)
        return false;
    double scale = 1;
    const std::string unit(end);
    if (unit == "K" || unit == "k")
        scale = 1024.0;
    else if (unit == "M" || unit == "m")
        scale = 1024.0 * 1024;
    else if (unit == "G" || unit == "g")
        scale = 1024.0 * 1024 * 1024;
    else if (!unit.empty())
        return false;
    *out = std::uint64_t(std::llround(value * scale));
    return true;
}

} // namespace kvgen
