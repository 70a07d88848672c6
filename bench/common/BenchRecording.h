// What the player benchmarks share: a kvgen recording to play (made at run time unless one is
// given), its video access units cut with our demuxer, the libavcodec reference decoding them, and
// a port fed as the program's play port feeds it.
#pragma once

#include "Picture.h"
#include "kvsc/StreamCoding.h"
#include "lunder/LunderControl.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace benchsupport {

// As the program's play port feeds and waits: blocks of 8 KiB; a block refused while the port's
// source buffer is full waits until the port has room for it (250 ms at most), one refused for
// another reason is offered again after 15 ms.
constexpr int kFeedBlockBytes = 8 * 1024;
constexpr int kFeedRoomWaitMs = 250;
constexpr auto kFeedRetry = std::chrono::milliseconds(15);

// Feeds the recording's data (after its stream header) to a port `rounds` times, until stop.
inline void feedPort(int port, const unsigned char* recording, int size, int rounds, const std::atomic<bool>& stop,
                     int (*input)(int, const unsigned char*, unsigned))
{
    for (int round = 0; round < rounds && !stop; ++round)
        for (int at = int(kvsc::kStreamHeaderBytes); at < size && !stop;) {
            const unsigned n = unsigned(std::min(kFeedBlockBytes, size - at));
            if (input(port, recording + at, n))
                at += int(n);
            else if (!lunder::waitForInputRoom(port, n, kFeedRoomWaitMs, &stop) && !stop)
                std::this_thread::sleep_for(kFeedRetry);
        }
}

// Whether picture `index` is among a share (0..1) of the pictures spread evenly over them: a
// reference converts as many pictures as the ports handed to their surfaces.
inline bool inShare(double share, std::size_t index)
{
    return std::floor(double(index + 1) * share) > std::floor(double(index) * share);
}

struct VideoUnit
{
    std::vector<std::uint8_t> bytes;
    std::int64_t ms = 0; // time of day of the frame
    bool key = false;
};

// The video access units of program-stream bytes, cut with our demuxer.
inline std::vector<VideoUnit> videoUnitsOf(const std::uint8_t* data, std::size_t size)
{
    std::vector<VideoUnit> units;
    kvsc::Demuxer demuxer;
    demuxer.feed(data, size);
    demuxer.finish();
    kvsc::Unit unit;
    VideoUnit current;
    while (demuxer.pull(unit) == kvsc::PullStatus::Unit) {
        if (unit.kind != kvsc::UnitKind::VideoPack)
            continue;
        if (unit.frameStart) {
            current.bytes.clear();
            current.ms =
                ((std::int64_t(unit.time.hour) * 60 + unit.time.minute) * 60 + unit.time.second) * 1000 +
                unit.time.millisecond;
            current.key = unit.keyFrame;
        }
        current.bytes.insert(current.bytes.end(), unit.video, unit.video + unit.videoSize);
        if (unit.frameEnd)
            units.push_back(current);
    }
    return units;
}

inline std::vector<VideoUnit> videoAccessUnits(const QByteArray& recording)
{
    if (recording.size() < int(kvsc::kStreamHeaderBytes))
        return {};
    return videoUnitsOf(reinterpret_cast<const std::uint8_t*>(recording.constData()) + kvsc::kStreamHeaderBytes,
                        std::size_t(recording.size()) - kvsc::kStreamHeaderBytes);
}

// Reads the recording at path, or, with an empty path, has kvgen write one into dir first
// ("stream" with kvgenArgs after --out and --start). False, with the reason on stderr, when there
// is no recording of ours to play.
inline bool loadRecording(const char* program, QString path, const QStringList& kvgenArgs,
                          const QTemporaryDir& dir, QByteArray* recording, kvsc::StreamHeader* header)
{
    if (path.isEmpty()) {
#ifdef KVGEN_PATH
        path = dir.filePath(QStringLiteral("bench.kvr"));
        QProcess kvgen;
        kvgen.start(QStringLiteral(KVGEN_PATH),
                    QStringList{QStringLiteral("stream"), QStringLiteral("--out"), path,
                                QStringLiteral("--start"), QStringLiteral("2022-08-22 09:00:00")} +
                        kvgenArgs);
        if (!kvgen.waitForFinished(300000) || kvgen.exitCode() != 0) {
            std::fprintf(stderr, "%s: kvgen failed\n", program);
            return false;
        }
#else
        (void)dir;
        (void)kvgenArgs;
        std::fprintf(stderr, "%s: give --recording FILE (kvgen is not part of the build)\n", program);
        return false;
#endif
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", program, qPrintable(path));
        return false;
    }
    *recording = file.readAll();
    if (kvsc::decodeHeader(reinterpret_cast<const std::uint8_t*>(recording->constData()),
                           std::size_t(recording->size()), header) != kvsc::HeaderStatus::Ok) {
        std::fprintf(stderr, "%s: not a recording of ours\n", program);
        return false;
    }
    return true;
}

// The reference: libavcodec's H.264 decoder with that thread count (0 = as many as the machine
// has) decodes count units, going round the list as often as needed, and hands each picture to
// onPicture.
inline void decodeWithLibavcodec(const std::vector<VideoUnit>& units, std::size_t count, int threads,
                                 const std::function<void(const AVFrame*)>& onPicture)
{
    if (units.empty())
        return;
    const AVCodec* codec = avcodec_find_decoder_by_name("h264");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = threads;
    context->thread_type = threads == 1 ? 0 : FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receiveAll = [&] {
        while (avcodec_receive_frame(context, frame) >= 0) {
            onPicture(frame);
            av_frame_unref(frame);
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<std::uint8_t>& bytes = units[i % units.size()].bytes;
        av_new_packet(packet, int(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), packet->data);
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        receiveAll();
    }
    avcodec_send_packet(context, nullptr);
    receiveAll();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
}

// The reference for one pane of a grid: one libavcodec decoder on one thread decodes count units
// and converts for the pane, as its port converts for painting, the share of the pictures that the
// port handed to its surface.
inline void decodeAndConvert(const std::vector<VideoUnit>& units, std::size_t count, double share, QSize pane)
{
    lunder::Scaler scaler;
    std::size_t index = 0;
    decodeWithLibavcodec(units, count, 1, [&](const AVFrame* frame) {
        if (inShare(share, index++))
            scaler.toDisplay(frame->data, frame->linesize, frame->width, frame->height, QRect(), pane);
    });
}

} // namespace benchsupport
