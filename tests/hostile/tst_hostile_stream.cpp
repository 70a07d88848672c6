// Hostile streams: the demuxer's units must not depend on how the bytes were cut into chunks, and
// false pack starts crafted to point into one long payload must not make resynchronisation slow.
#include "ThreadCpuTime.h"
#include "kvsc/StreamCoding.h"

#include <QtTest>

#include <cstring>
#include <vector>

using namespace kvsc;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Seen
{
    UnitKind kind = UnitKind::Garbage;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint32_t frameNumber = 0;
    bool operator==(const Seen& o) const
    {
        return kind == o.kind && offset == o.offset && length == o.length && frameNumber == o.frameNumber;
    }
};

// Feeds the bytes in pieces ending at the cuts (then the rest) and finishes. Neighbouring garbage
// spans are merged: how much garbage one pull reports may follow the chunks, what else is found may not.
std::vector<Seen> demux(const Bytes& bytes, const std::vector<std::size_t>& cuts)
{
    Demuxer demuxer;
    std::vector<Seen> seen;
    auto drain = [&] {
        Unit unit;
        while (demuxer.pull(unit) == PullStatus::Unit) {
            if (unit.kind == UnitKind::Garbage && !seen.empty() && seen.back().kind == UnitKind::Garbage) {
                seen.back().length += unit.length;
                continue;
            }
            seen.push_back(Seen{unit.kind, unit.offset, unit.length, unit.frameNumber});
        }
    };
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        demuxer.feed(bytes.data() + from, cut - from);
        drain();
        from = cut;
    }
    demuxer.feed(bytes.data() + from, bytes.size() - from);
    drain();
    demuxer.finish();
    drain();
    return seen;
}

std::vector<std::size_t> everyStep(std::size_t size, std::size_t step)
{
    std::vector<std::size_t> cuts;
    for (std::size_t at = step; at < size; at += step)
        cuts.push_back(at);
    return cuts;
}

// A recording of `frames` small frames (a key frame every fourth) behind its header.
Bytes recording(int frames, std::uint8_t fill)
{
    Muxer muxer(StreamHeader::make(320, 240, 25, false));
    Bytes out;
    muxer.appendHeader(out);
    Bytes frame(120, fill);
    const std::uint8_t nal[5] = {0, 0, 0, 1, 0x65};
    std::memcpy(frame.data(), nal, sizeof nal);
    for (int i = 0; i < frames; ++i) {
        WallTime t{2024, 1, 1, 10, 0, i / 25, (i % 25) * 40};
        muxer.appendVideo(out, frame.data(), frame.size(), i % 4 == 0, t, i * 3600);
    }
    return out;
}

void append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

void put7(std::uint8_t* p, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = std::uint8_t(0x80 | (value & 0x7F));
        value >>= 7;
    }
}

// One block of false pack starts: `count` valid pack headers with valid time packets, each followed
// by a padding packet that runs over the later ones to one shared run of three long video PES
// packets. Every start declares its pack to end with that run, whose last payload holds a pack
// start code: every one is false, and each would make a naive check read the whole run again.
Bytes falseStarts(int count)
{
    // The pack header and time packet of an ordinary non-key frame are the template.
    Muxer muxer(StreamHeader::make(320, 240, 25, false));
    Bytes pack;
    const std::uint8_t au[6] = {0, 0, 0, 1, 0x41, 0x9A};
    muxer.appendVideo(pack, au, sizeof au, false, WallTime{2024, 1, 1, 10, 0, 0, 0}, 0);
    const std::size_t head = 14 + 30; // pack header + time packet
    const std::size_t candidate = head + 6;
    const std::size_t run = std::size_t(count) * candidate;
    const std::uint32_t payload = 60000;
    const std::size_t pes = 9 + payload;

    Bytes out(run + 3 * pes, 0x01);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* p = out.data() + std::size_t(i) * candidate;
        std::memcpy(p, pack.data(), head);
        const std::size_t at = std::size_t(i) * candidate;
        put7(p + 14 + 6 + 15, std::uint32_t(run + 3 * pes - at), 4); // declared pack length
        const std::size_t padding = run - (at + candidate);
        const std::uint8_t pad[6] = {0, 0, 1, 0xBE, std::uint8_t(padding >> 8), std::uint8_t(padding)};
        std::memcpy(p + head, pad, sizeof pad);
    }
    for (int k = 0; k < 3; ++k) {
        std::uint8_t* p = out.data() + run + std::size_t(k) * pes;
        const std::uint32_t length = 3 + payload;
        const std::uint8_t header[9] = {0,    0, 1, 0xE0, std::uint8_t(length >> 8), std::uint8_t(length),
                                        0x80, 0, 0};
        std::memcpy(p, header, sizeof header);
    }
    const std::uint8_t code[4] = {0, 0, 1, 0xBA};
    std::memcpy(out.data() + out.size() - 4, code, 4);
    return out;
}

} // namespace

class HostileStreamTest : public QObject
{
    Q_OBJECT

private slots:
    void sameUnitsForEveryCutting_data()
    {
        QTest::addColumn<QByteArray>("stream");
        const Bytes a = recording(6, 0xAA);
        const Bytes b = recording(5, 0xBB);
        const Bytes junk(97, 0x5C);
        auto row = [](const char* name, const Bytes& bytes) {
            QTest::newRow(name) << QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        };
        Bytes s;
        append(s, a), append(s, b);
        row("a recording appended to another", s);
        s.clear(), append(s, a), append(s, junk), append(s, b);
        row("a header after garbage", s);
        s.assign(a.begin(), a.end() - 50), append(s, b);
        row("a header after a torn pack", s);
        s = junk, append(s, a);
        row("garbage before the first header", s);
        s.assign(a.begin(), a.end()), s.insert(s.end(), {0, 0, 1}), append(s, b);
        row("a header after a lone start-code prefix", s);
    }

    void sameUnitsForEveryCutting()
    {
        QFETCH(QByteArray, stream);
        const Bytes bytes(stream.begin(), stream.end());
        const auto whole = demux(bytes, {});
        std::uint64_t total = 0;
        for (const Seen& s : whole)
            total += s.length;
        QCOMPARE(total, std::uint64_t(bytes.size()));
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            if (!(demux(bytes, {cut}) == whole))
                QFAIL(qPrintable(QStringLiteral("other units with a cut after byte %1").arg(cut)));
        }
        for (std::size_t step : {1, 7, 40, 188}) {
            if (!(demux(bytes, everyStep(bytes.size(), step)) == whole))
                QFAIL(qPrintable(QStringLiteral("other units in chunks of %1 bytes").arg(step)));
        }
    }

    void falsePackStartsCostLinearWork()
    {
        // Sixteen blocks of 1300 false starts each over 180 KB of payload, then a real recording.
        Bytes bytes;
        const Bytes block = falseStarts(1300);
        for (int i = 0; i < 16; ++i)
            append(bytes, block);
        const std::size_t crafted = bytes.size();
        append(bytes, recording(8, 0xCC));

        // Reference: the same amount of ordinary recording, demuxed in the same run.
        Bytes plain;
        while (plain.size() < bytes.size())
            append(plain, recording(200, 0xDD));

        // This thread's CPU time: other processes on a busy machine do not count.
        qint64 started = testsupport::threadCpuNs();
        demux(plain, everyStep(plain.size(), 8192));
        const qint64 referenceMs = (testsupport::threadCpuNs() - started) / 1000000;

        started = testsupport::threadCpuNs();
        const auto seen = demux(bytes, everyStep(bytes.size(), 8192));
        const qint64 craftedMs = (testsupport::threadCpuNs() - started) / 1000000;
        qInfo("crafted %zu bytes: %lld ms, plain: %lld ms", bytes.size(), craftedMs, referenceMs);

        // The false starts are garbage (with the header behind them: inside garbage only a pack
        // start counts), and every pack of the recording behind them is found.
        QVERIFY(!seen.empty());
        QCOMPARE(seen.front().kind, UnitKind::Garbage);
        QCOMPARE(seen.front().length, std::uint64_t(crafted + kStreamHeaderBytes));
        QCOMPARE(int(seen.size()), 1 + 8);
        QCOMPARE(seen.back().kind, UnitKind::VideoPack);
        // Rescanning the payload for every false start costs minutes; one pass costs milliseconds.
        QVERIFY2(craftedMs < 20 * referenceMs + 3000, qPrintable(QStringLiteral("%1 ms").arg(craftedMs)));
    }
};

QObject* newHostileStreamTest()
{
    return new HostileStreamTest;
}

#include "tst_hostile_stream.moc"
