// kvgen's recording writer: libavformat reads its recordings, memory and file output agree,
// filler recordings end exactly on the size asked for, and the command refuses bad options.
#include "KvgenRun.h"
#include "RecordingWriter.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Totals gathered from one pass over a recording. keyOffsets and keyTimes grow together, so index
// i in both describes the same key frame. total counts garbage bytes too.
struct DemuxedFrames
{
    std::vector<std::uint64_t> keyOffsets;
    std::vector<kvsc::WallTime> keyTimes;
    std::uint64_t frames = 0;
    std::uint64_t garbage = 0;
    std::uint64_t total = 0;
};

// Feeds the whole buffer at once, calls finish, then pulls until the status is no longer Unit. A
// frame is counted only at the pack flagged frameStart, so one spread over several packs counts
// once.
DemuxedFrames demux(const std::vector<std::uint8_t>& bytes)
{
    DemuxedFrames out;
    kvsc::Demuxer d;
    d.feed(bytes.data(), bytes.size());
    d.finish();
    kvsc::Unit u;
    while (d.pull(u) == kvsc::PullStatus::Unit) {
        out.total += u.length;
        if (u.kind == kvsc::UnitKind::Garbage)
            out.garbage += u.length;
        if (u.kind == kvsc::UnitKind::VideoPack && u.frameStart) {
            ++out.frames;
            if (u.keyFrame) {
                out.keyOffsets.push_back(u.offset);
                out.keyTimes.push_back(u.time);
            }
        }
    }
    return out;
}

} // namespace

// The tests share one temporary directory, which is deleted with the object, so each writes under
// a file name of its own.
class KvgenStreamTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void libavformatReadsRecording()
    {
        const QString path = m_dir.filePath("interop.mp4");
        QVERIFY(runKvgenStream(path, {"--start", "2024-06-01 12:00:00", "--seconds", "2", "--width", "320",
                                      "--height", "240", "--gop", "10", "--audio"}));
        AVFormatContext* fmt = nullptr;
        QCOMPARE(avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr), 0);
        // QVERIFY and QCOMPARE return from the function on failure, so cleanup has to sit in a
        // guard. The lambda is needed because avformat_close_input takes the address of the
        // pointer.
        std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> guard(fmt, [](AVFormatContext* f) {
            avformat_close_input(&f);
        });
        // The path ends in .mp4, yet the expected demuxer is the MPEG program stream one, so the
        // content has to win over the extension.
        QCOMPARE(QByteArray(fmt->iformat->name), QByteArray("mpeg"));
        QVERIFY(avformat_find_stream_info(fmt, nullptr) >= 0);
        const int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        QVERIFY(video >= 0);
        const AVCodecParameters* par = fmt->streams[video]->codecpar;
        QCOMPARE(par->codec_id, AV_CODEC_ID_H264);
        QCOMPARE(par->width, 320);
        QCOMPARE(par->height, 240);
        bool audioFound = false;
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            const AVStream* st = fmt->streams[i];
            // The audio stream is looked up by its id because the codec libavformat reports for it
            // may be a guess.
            if (st->id != 0x1C0)
                continue;
            audioFound = true;
            // Older libavformat does not map the G.711 stream type and guesses MP2.
            if (st->codecpar->codec_id == AV_CODEC_ID_PCM_ALAW)
                QCOMPARE(st->codecpar->sample_rate, 8000);
        }
        QVERIFY(audioFound);

        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        QVERIFY(codec);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctxGuard(ctx, [](AVCodecContext* c) {
            avcodec_free_context(&c);
        });
        QVERIFY(avcodec_parameters_to_context(ctx, par) >= 0);
        QVERIFY(avcodec_open2(ctx, codec, nullptr) >= 0);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        int decoded = 0, identical = 0;
        QByteArray previous;
        // Takes every frame the decoder has ready. It runs after each accepted packet and once
        // more after the flush, since one packet need not yield exactly one frame.
        auto take = [&] {
            while (avcodec_receive_frame(ctx, frame) >= 0) {
                QByteArray luma;
                // Rows are copied one by one because linesize may exceed the width, and the
                // padding bytes would disturb the comparison.
                for (int row = 0; row < frame->height; ++row)
                    luma.append(reinterpret_cast<const char*>(frame->data[0] + row * frame->linesize[0]), frame->width);
                // Adds 1 when a frame's luma equals that of the frame just before it. The first
                // frame is compared with an empty array, so it never counts.
                identical += luma == previous;
                previous = luma;
                ++decoded;
            }
        };
        while (av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == video && avcodec_send_packet(ctx, pkt) >= 0)
                take();
            av_packet_unref(pkt);
        }
        // A null packet tells the decoder that input has ended, so it hands over the frames it
        // still holds. Without this the count could fall short.
        avcodec_send_packet(ctx, nullptr);
        take();
        av_frame_free(&frame);
        av_packet_free(&pkt);
        // Two seconds give 50 frames, which is 25 per second. The packet and frame are freed above
        // because a failing check returns at once.
        QCOMPARE(decoded, 50);
        QCOMPARE(identical, 0); // the test pattern moves
    }

    void memoryAndFileAgree()
    {
        kvgen::RecordingParams p;
        p.width = 160;
        p.height = 96;
        p.gop = 5;
        // At 25 frames per second this makes 30 frames. With a gop of 5 the key frames are 0, 5,
        // 10, 15, 20 and 25, so indexes 4 and 5 exist for the clock checks below.
        p.seconds = 1.2;
        p.audio = true;
        // 02:59:59 summer time, one second before the clocks go back (the text alone is ambiguous).
        p.start = QDateTime(QDate(2024, 10, 27), QTime(0, 59, 59), Qt::UTC).toSecsSinceEpoch();
        std::vector<std::uint8_t> memory;
        const kvgen::RecordingResult r = kvgen::writeRecording(memory, p);
        QVERIFY2(r.ok, r.error.c_str());
        QCOMPARE(r.bytes, std::uint64_t(memory.size()));
        QCOMPARE(r.frames, std::uint64_t(30));

        const QString path = m_dir.filePath("same.rec");
        QVERIFY(kvgen::writeRecording(QFile::encodeName(path).toStdString(), p).ok);
        const QByteArray file = readAll(path);
        QCOMPARE(file, QByteArray(reinterpret_cast<const char*>(memory.data()), int(memory.size())));

        // The reported key frames are where a reader finds them.
        const DemuxedFrames d = demux(memory);
        QCOMPARE(d.garbage, std::uint64_t(0));
        QCOMPARE(d.frames, r.frames);
        // Must come before the loop, which indexes r.keyFrames by the positions found in d.
        QCOMPARE(d.keyOffsets.size(), r.keyFrames.size());
        for (std::size_t i = 0; i < d.keyOffsets.size(); ++i) {
            QCOMPARE(d.keyOffsets[i], r.keyFrames[i].offset);
            QVERIFY(d.keyTimes[i] == r.keyFrames[i].time);
            QCOMPARE(r.keyFrames[i].frameIndex, std::uint64_t(5 * i));
        }
        // The stream says what the clock said: it goes back an hour after 02:59:59.960.
        QVERIFY(r.keyFrames[4].time == (kvsc::WallTime{2024, 10, 27, 2, 59, 59, 800}));
        // Key frame 5 is frame 25, at 40 ms a frame exactly 1000 ms after the start, so 01:00:00
        // UTC. Key frame 4 is frame 20, at 800 ms, still before the change.
        QVERIFY(r.keyFrames[5].time == (kvsc::WallTime{2024, 10, 27, 2, 0, 0, 0}));
        // epochMs does not follow the clock back: five frames of 40 ms are 200 ms, although the
        // wall time drops by almost an hour.
        QCOMPARE(r.keyFrames[5].epochMs - r.keyFrames[4].epochMs, std::int64_t(200));

        // Only the seed changes between the two runs, so any difference in the bytes comes from
        // it.
        p.seed = 7;
        std::vector<std::uint8_t> other;
        QVERIFY(kvgen::writeRecording(other, p).ok);
        QVERIFY(other != memory);
    }

    void fillerEndsOnSize_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<int>("gop");
        QTest::newRow("64K") << "64K" << false << 25;
        // 1048583 is 1048576 + 7, an odd size that the filler has to hit to the byte.
        QTest::newRow("1M + 7 with audio") << "1048583" << true << 12;
        QTest::newRow("10M, key frames only") << "10M" << true << 1;
    }

    void fillerEndsOnSize()
    {
        QFETCH(QString, size);
        QFETCH(bool, audio);
        QFETCH(int, gop);
        kvgen::RecordingParams p;
        p.filler = true;
        p.audio = audio;
        p.gop = gop;
        p.width = 704;
        p.height = 576;
        // The expected size is whatever the parser returns, so the checks below hold the writer to
        // that number and do not test the parsing of the suffix.
        QVERIFY(kvgen::parseByteCount(size.toStdString(), &p.targetBytes));
        std::vector<std::uint8_t> bytes;
        const kvgen::RecordingResult r = kvgen::writeRecording(bytes, p);
        QVERIFY2(r.ok, r.error.c_str());
        QCOMPARE(std::uint64_t(bytes.size()), p.targetBytes);
        const DemuxedFrames d = demux(bytes);
        QCOMPARE(d.garbage, std::uint64_t(0));
        // The unit lengths must add up to the whole file, so the demuxer has to account for the
        // filler as well, with none of it as garbage.
        QCOMPARE(d.total, p.targetBytes);
        QCOMPARE(d.frames, r.frames);
        // Rounds up, because a last group cut short still starts with a key frame. With a gop of
        // 12, 30 frames give (30 + 11) / 12 = 3, at frames 0, 12 and 24.
        QCOMPARE(std::uint64_t(d.keyOffsets.size()), (r.frames + gop - 1) / gop);
    }

    void commandRefusesBadOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no start") << QStringList{"--seconds", "1"} << 2;
        QTest::newRow("malformed start") << QStringList{"--start", "2024-13-01 00:00:00"} << 2;
        QTest::newRow("bad size") << QStringList{"--start", "2024-01-01 00:00:00", "--bytes", "12X"} << 2;
        QTest::newRow("unknown option") << QStringList{"--start", "2024-01-01 00:00:00", "--colour", "red"} << 2;
        // These options are well formed, but 60 bytes cannot hold a frame, so the expected code is
        // 1, where the rows above expect 2 for arguments that are missing, malformed or unknown.
        QTest::newRow("size below one frame")
            << QStringList{"--start", "2024-01-01 00:00:00", "--filler", "--audio", "--bytes", "60"} << 1;
    }

    void commandRefusesBadOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QProcess kvgen;
        kvgen.start(QStringLiteral(KVGEN_PATH), QStringList{"stream", "--out", m_dir.filePath("refused.rec")} + args);
        // False if the program did not start or ran past 30 seconds. It has to pass before
        // exitCode means anything.
        QVERIFY(kvgen.waitForFinished(30000));
        QCOMPARE(kvgen.exitCode(), exitCode);
    }
};

// The class is defined only in this source file, so other code gets the test through this function
// as a plain QObject. It has no parent, so the caller must delete it.
QObject* newKvgenStreamTest() { return new KvgenStreamTest; }

#include "tst_kvgenstream.moc"
