// The stream coding: header checks, mux -> demux round trips, cut packs and resynchronisation.
#include "StreamFixture.h"

#include <QtTest>

#include <cstring>

using namespace kvsc;

namespace {

// Checks the stream coding by running bytes from buildStream() or a Muxer through a Demuxer and
// comparing the units that come out with what went in. demuxAll() feeds the bytes in pieces, and
// drain() copies each unit into a Collected, so results outlive the demuxer and can be compared as
// a whole. verifyCoverage() checks that units tile the input, garbage included, and reassemble()
// joins video packs back into frames. The damage tests first demux a clean stream and use its unit
// offsets to place the damage and to predict the result.
struct Collected
{
    UnitKind kind = UnitKind::Garbage;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    bool key = false, frameStart = false, frameEnd = false;
    WallTime time;
    std::int64_t pts = -1;
    std::vector<std::uint8_t> video, audio;
    // Covers position, flags, times and payload, so two equal lists mean that the demuxer behaved
    // the same in each of them.
    bool operator==(const Collected& o) const
    {
        return kind == o.kind && offset == o.offset && length == o.length && key == o.key
            && frameStart == o.frameStart && frameEnd == o.frameEnd && time == o.time && pts == o.pts
            && video == o.video && audio == o.audio;
    }
};

void drain(Demuxer& d, std::vector<Collected>& out)
{
    Unit u;
    while (d.pull(u) == PullStatus::Unit) {
        Collected c;
        c.kind = u.kind;
        c.offset = u.offset;
        c.length = u.length;
        c.key = u.keyFrame;
        c.frameStart = u.frameStart;
        c.frameEnd = u.frameEnd;
        c.time = u.time;
        c.pts = u.pts90k;
        // A unit without video or audio leaves that vector empty, so callers can append both
        // without checking the kind.
        if (u.video)
            c.video.assign(u.video, u.video + u.videoSize);
        if (u.audio)
            c.audio.assign(u.audio, u.audio + u.audioSize);
        out.push_back(std::move(c));
    }
}

// Feeds the bytes cut at the given positions, then finishes.
std::vector<Collected> demuxAll(const std::vector<std::uint8_t>& bytes, std::vector<std::size_t> cuts = {})
{
    // The cuts must be in ascending order and within the data, because cut - from is unsigned.
    Demuxer d;
    std::vector<Collected> units;
    std::size_t from = 0;
    // The end counts as a last cut, so the rest of the data is fed too. For 300 bytes and a cut at
    // 100, the pieces are 0 to 100 and 100 to 300.
    cuts.push_back(bytes.size());
    for (std::size_t cut : cuts) {
        d.feed(bytes.data() + from, cut - from);
        drain(d, units);
        from = cut;
    }
    // An incomplete pack stays in the demuxer until finish() says that no more will come. The
    // second drain collects what that releases.
    d.finish();
    drain(d, units);
    Unit u;
    // Only prints a warning; a test does not fail on this alone.
    if (d.pull(u) != PullStatus::End)
        qWarning("demuxer did not end");
    return units;
}

// Offsets run without gaps and the lengths add up to the bytes fed.
void verifyCoverage(const std::vector<Collected>& units, std::size_t total)
{
    std::uint64_t at = 0;
    for (const auto& u : units) {
        QCOMPARE(u.offset, at);
        // A unit of length zero would pass the offset check unseen, and a demuxer giving out such
        // units might never end.
        QVERIFY(u.length > 0);
        at += u.length;
    }
    QCOMPARE(at, std::uint64_t(total));
}

// Rebuilds access units from the video packs.
std::vector<ExpectedFrame> reassemble(const std::vector<Collected>& units)
{
    std::vector<ExpectedFrame> frames;
    for (const auto& u : units) {
        if (u.kind != UnitKind::VideoPack)
            continue;
        // Key flag, time and pts are taken from the pack that starts the frame. Later packs add
        // only bytes, and packs that come before the first start are left out.
        if (u.frameStart) {
            ExpectedFrame f;
            f.key = u.key;
            f.time = u.time;
            f.pts90k = u.pts;
            frames.push_back(f);
        }
        if (!frames.empty())
            frames.back().bytes.insert(frames.back().bytes.end(), u.video.begin(), u.video.end());
    }
    return frames;
}

} // namespace

class StreamCodingTest : public QObject
{
    Q_OBJECT

private slots:
    void headerRoundTrip()
    {
        const auto h = StreamHeader::make(1920, 1080, 29.97, true);
        const auto bytes = h.encode();
        StreamHeader back;
        QCOMPARE(decodeHeader(bytes.data(), bytes.size(), &back), HeaderStatus::Ok);
        QCOMPARE(back.width, 1920u);
        QCOMPARE(back.height, 1080u);
        // The rate is kept in thousandths, so 29.97 frames per second becomes 29970.
        QCOMPARE(back.frameRateMilli, 29970u);
        QVERIFY(back.hasAudio());
        QVERIFY(sameHeader(bytes.data(), back.encode().data()));
        // Differs from the first header only in the audio setting, which must be enough to make
        // the two unequal.
        const auto other = StreamHeader::make(1920, 1080, 29.97, false).encode();
        QVERIFY(!sameHeader(bytes.data(), other.data()));
    }

    void headerRejected_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("value");  // byte written at offset; -1 = truncate to offset bytes
        // Set for rows where a field has to be judged by its own value. With a stale checksum, the
        // header could be turned down for that instead.
        QTest::addColumn<bool>("fixChecksum");
        QTest::addColumn<int>("expected");
        QTest::newRow("truncated") << 39 << -1 << false << int(HeaderStatus::TooShort);
        QTest::newRow("foreign magic") << 0 << int('I') << true << int(HeaderStatus::BadMagic);
        QTest::newRow("future version") << 4 << 2 << true << int(HeaderStatus::BadVersion);
        QTest::newRow("width damaged") << 20 << 0x77 << false << int(HeaderStatus::BadChecksum);
        // Byte 37 is one of the four checksum bytes at 36 to 39. The row works only while the
        // valid header has something other than 0 there.
        QTest::newRow("checksum damaged") << 37 << 0x00 << false << int(HeaderStatus::BadChecksum);
        QTest::newRow("unknown audio codec") << 16 << 7 << true << int(HeaderStatus::Unsupported);
        QTest::newRow("not a program stream") << 8 << 2 << true << int(HeaderStatus::Unsupported);
    }

    void headerRejected()
    {
        QFETCH(int, offset);
        QFETCH(int, value);
        QFETCH(bool, fixChecksum);
        QFETCH(int, expected);
        auto bytes = StreamHeader::make(704, 576, 25, false).encode();
        std::size_t size = bytes.size();
        if (value < 0) {
            // The array keeps its full size; only the length given to decodeHeader() shrinks.
            size = std::size_t(offset);
        } else {
            bytes[std::size_t(offset)] = std::uint8_t(value);
            if (fixChecksum) {
                // Recompute the checksum the way the format says, so that only the field is wrong.
                quint32 crc = 0xFFFFFFFFu;
                // The checksum covers bytes 0 to 35 and is a CRC-32 worked out bit by bit, lowest
                // bit first. It is stored low byte first in bytes 36 to 39, so 0x12345678 is
                // written as 78 56 34 12.
                for (int i = 0; i < 36; ++i) {
                    crc ^= bytes[std::size_t(i)];
                    for (int k = 0; k < 8; ++k)
                        crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
                }
                crc ^= 0xFFFFFFFFu;
                for (int i = 0; i < 4; ++i)
                    bytes[std::size_t(36 + i)] = std::uint8_t(crc >> (8 * i));
            }
        }
        QCOMPARE(int(decodeHeader(bytes.data(), size)), expected);
    }

    void roundTrip()
    {
        // Empty, small, multi-PES and multi-pack access units; audio between frames.
        const std::vector<FramePlan> plans = {{3000, true, true},   {0, false, false},     {70000, false, true},
                                              {400000, true, false}, {130000, false, true}, {12, false, false}};
        const BuiltStream s = buildStream(plans, true);
        const auto units = demuxAll(s.bytes);
        verifyCoverage(units, s.bytes.size());
        QCOMPARE(units.front().kind, UnitKind::StreamHeader);
        QCOMPARE(units.front().length, 40u);

        const auto frames = reassemble(units);
        // The empty access unit counts as well, so it must still come out as a pack that starts a
        // frame. The check also guards the indexing below.
        QCOMPARE(frames.size(), s.frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            QCOMPARE(frames[i].bytes, s.frames[i].bytes);
            QCOMPARE(frames[i].key, s.frames[i].key);
            QVERIFY(frames[i].time == s.frames[i].time);
            QCOMPARE(frames[i].pts90k, s.frames[i].pts90k);
        }
        std::vector<std::vector<std::uint8_t>> audio;
        int packs400k = 0;
        for (const auto& u : units) {
            QVERIFY(u.kind != UnitKind::Garbage);
            QVERIFY(u.length <= kMaxPackBytes);
            if (u.kind == UnitKind::AudioPack)
                audio.push_back(u.audio);
            // Counts packs by the time of the fourth frame, so a continuation pack must carry the
            // same time as the pack that starts the frame.
            if (u.kind == UnitKind::VideoPack && u.time == s.frames[3].time)
                ++packs400k;
        }
        QCOMPARE(audio, s.audio);
        QCOMPARE(packs400k, 2); // 400000 bytes need a continuation pack
    }

    void payloadHoldingPackStartCode()
    {
        // Not valid H.264, but a writer must still produce packs that readers take whole.
        const std::uint8_t code[4] = {0x00, 0x00, 0x01, 0xBA};
        std::vector<std::uint8_t> frame(140000, 0x33);
        // Offsets 0 and 139996 put the code in the first and the last four bytes of the frame; the
        // other two lie inside it.
        for (std::size_t at : {std::size_t(0), std::size_t(64998), std::size_t(100), std::size_t(139996)})
            std::copy(code, code + 4, frame.begin() + std::ptrdiff_t(at));
        std::vector<std::uint8_t> audio(300, 0x55);
        std::copy(code, code + 4, audio.begin() + 10);
        Muxer muxer(StreamHeader::make(64, 64, 25, true));
        std::vector<std::uint8_t> bytes;
        muxer.appendVideo(bytes, frame.data(), frame.size(), true, WallTime{2024, 1, 1, 0, 0, 0, 0}, 0);
        muxer.appendAudio(bytes, audio.data(), audio.size(), 0);
        const auto units = demuxAll(bytes);
        verifyCoverage(units, bytes.size());
        std::vector<std::uint8_t> video, sound;
        for (const auto& u : units) {
            QVERIFY(u.kind != UnitKind::Garbage);
            video.insert(video.end(), u.video.begin(), u.video.end());
            sound.insert(sound.end(), u.audio.begin(), u.audio.end());
        }
        // If the demuxer took a code in the payload for a new pack, bytes would be missing here or
        // a garbage unit would turn up above.
        QCOMPARE(video, frame);
        QCOMPARE(sound, audio);
    }

    void packCutAtEveryByte()
    {
        // The frames are small because the whole stream is demuxed once for nearly every byte in
        // it.
        const BuiltStream s = buildStream({{200, true, true}, {90, false, false}, {150, false, true}}, true);
        const auto whole = demuxAll(s.bytes);
        for (std::size_t cut = 1; cut < s.bytes.size(); ++cut) {
            // Offsets are compared as well, so a cut must neither split a unit nor shift one, even
            // inside the header or a start code.
            const auto split = demuxAll(s.bytes, {cut});
            if (!(split == whole))
                QFAIL(qPrintable(QStringLiteral("different units with a cut at byte %1").arg(cut)));
        }
        // One byte at a time, too.
        std::vector<std::size_t> cuts;
        for (std::size_t i = 1; i < s.bytes.size(); ++i)
            cuts.push_back(i);
        QVERIFY(demuxAll(s.bytes, cuts) == whole);
    }

    void resync_data()
    {
        QTest::addColumn<QByteArray>("junk");
        // The stream built in resync() gives these units: 0 header, 1 first frame, 2 its audio, 3
        // second frame, 4 its audio, 5 to 7 the other three frames.
        QTest::addColumn<int>("insertBeforeUnit"); // junk goes before this unit (1 = first pack)
        QTest::addColumn<int>("truncatePrevious");  // bytes cut off the end of the unit before the junk
        QTest::newRow("noise before the first pack") << QByteArray("\x12\x34\x00\x00\x00\x01\xE0", 7) << 1 << 0;
        QTest::newRow("false pack start between packs")
            << QByteArray("\x00\x00\x01\xBA\x44\x00\x04\x00\x04\x01\x00\x00\x03\xF8\x00\x00\x01\xBF\x00\x18", 20)
            << 3 << 0;
        // Inserts nothing but drops the last 700 bytes of unit 5, so its start is intact and the
        // next pack begins too early.
        QTest::newRow("pack torn by a lost block") << QByteArray() << 6 << 700;
        QTest::newRow("zero fill") << QByteArray(3000, '\0') << 4 << 0;
    }

    void resync()
    {
        QFETCH(QByteArray, junk);
        QFETCH(int, insertBeforeUnit);
        QFETCH(int, truncatePrevious);
        const BuiltStream s = buildStream({{5000, true, true}, {900, false, true}, {2000, false, false},
                                           {800, false, false}, {3000, true, false}},
                                          true);
        const auto clean = demuxAll(s.bytes);
        const std::size_t at = std::size_t(clean[std::size_t(insertBeforeUnit)].offset);
        std::vector<std::uint8_t> bytes(s.bytes.begin(), s.bytes.begin() + std::ptrdiff_t(at - truncatePrevious));
        bytes.insert(bytes.end(), junk.begin(), junk.end());
        bytes.insert(bytes.end(), s.bytes.begin() + std::ptrdiff_t(at), s.bytes.end());

        // The two cuts make the demuxer search for the next pack across separate feeds as well.
        const auto units = demuxAll(bytes, {bytes.size() / 3, bytes.size() / 2});
        verifyCoverage(units, bytes.size());
        // Every pack after the damage is found whole; the damage is one garbage span.
        std::size_t garbageBytes = 0;
        std::vector<Collected> packs;
        // The comma and the 0 give the second branch a value, since push_back() returns nothing
        // and both branches need a common type.
        for (const auto& u : units)
            (u.kind == UnitKind::Garbage ? garbageBytes += u.length : (packs.push_back(u), 0));
        const std::size_t lostUnit = truncatePrevious ? 1 : 0;
        QCOMPARE(packs.size(), clean.size() - lostUnit);
        // What is left of the torn pack becomes garbage: its full length less the 700 bytes cut
        // off.
        const std::size_t lostBytes = truncatePrevious ? clean[std::size_t(insertBeforeUnit) - 1].length - truncatePrevious : 0;
        QCOMPARE(garbageBytes, std::size_t(junk.size()) + lostBytes);
        for (std::size_t i = std::size_t(insertBeforeUnit); i < clean.size(); ++i) {
            // With a torn pack, the list is one shorter, so unit 6 of the clean stream is found at
            // index 5.
            const Collected& p = packs[i - lostUnit];
            QCOMPARE(p.video, clean[i].video);
            // Inserted bytes move a pack back and cut ones move it forward: the zero fill adds
            // 3000, the torn pack takes away 700.
            QCOMPARE(p.offset, clean[i].offset + junk.size() - truncatePrevious);
        }
    }

    void finishTurnsCutPackIntoGarbage()
    {
        const BuiltStream s = buildStream({{4000, true, false}, {1000, false, false}}, false);
        std::vector<std::uint8_t> bytes(s.bytes.begin(), s.bytes.end() - 10);
        Demuxer d;
        d.feed(bytes.data(), bytes.size());
        std::vector<Collected> units;
        drain(d, units);
        QCOMPARE(units.size(), std::size_t(2)); // header and the first frame; the cut pack waits
        // Pulling a unit frees its bytes, so only the cut pack is still held: everything after the
        // 40-byte header and the first frame's pack.
        QCOMPARE(d.buffered(), bytes.size() - 40 - units[1].length);
        Unit u;
        // Before finish() the missing 10 bytes could still arrive, so the demuxer must ask for
        // more and not give the pack up.
        QCOMPARE(d.pull(u), PullStatus::NeedMore);
        d.finish();
        QCOMPARE(d.pull(u), PullStatus::Unit);
        QCOMPARE(u.kind, UnitKind::Garbage);
        // The garbage must reach the last byte fed, in a single unit, because the next pull
        // already reports the end.
        QCOMPARE(u.offset + u.length, std::uint64_t(bytes.size()));
        QCOMPARE(d.pull(u), PullStatus::End);
    }
};

QObject* newStreamCodingTest() { return new StreamCodingTest; }

#include "tst_streamcoding.moc"
