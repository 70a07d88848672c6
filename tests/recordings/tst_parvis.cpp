// The packet analyser: header check, packet times and lengths, chunked input, resynchronisation.
#include "KvgenRun.h"
#include "StreamFixture.h"
#include "parvis.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Drives the PARVA_* calls with built or generated recordings and checks what comes back, packet
// by packet. The stream tests make a handle from the header bytes, pass data in with
// PARVA_InputData and pull records, which toPacket() turns into plain Packet values. Most checks
// rest on one rule: packets tile the input, so an offset equals the sum of the lengths before it,
// and bytes that belong to no pack still appear, as skipped packets. verifyKeyFrames() then ties
// times and offsets to the key frame list that the kvgen run hands back.
constexpr std::uint32_t kMiB = 1024 * 1024;

// Read the record the way its users do: 32-bit fields at byte offsets.
std::int32_t field(const PARVA_PACKET_INFO& record, int offset)
{
    std::int32_t v = 0;
    // Copying the bytes avoids the alignment and aliasing trouble of reading through a cast
    // pointer. The offset is not checked, so it must leave four bytes inside the record.
    std::memcpy(&v, reinterpret_cast<const char*>(&record) + offset, 4);
    return v;
}

// Holds only values copied out of a record, so packets can still be checked after the handle is
// destroyed or its buffer is cleared.
struct Packet
{
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::int32_t error = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    QString time; // empty when the packet carries none
};

Packet toPacket(const PARVA_PACKET_INFO& r, std::uint64_t base)
{
    Packet p;
    // The analyser counts offsets from the last cleared buffer, so base is the file position of
    // the first byte given after that clear. With base 1040000 and a record offset of 40, the
    // packet sits at 1040040.
    p.offset = base + r.nPacketOffset;
    p.length = std::uint32_t(field(r, 60));
    p.error = field(r, 56);
    p.type = r.nPacketType;
    p.flags = r.nFlags;
    // A year of zero means that no time is present, and then the other date fields must be zero
    // too. If one of them is set, the marker text makes the packet count as timed, so it fails the
    // comparison with a real time instead of passing unnoticed.
    if (field(r, 12) != 0)
        p.time = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", field(r, 12), field(r, 16), field(r, 20),
                                   field(r, 24), field(r, 28), field(r, 32), r.nMillisecond);
    else if (field(r, 16) || field(r, 20) || field(r, 24) || field(r, 28) || field(r, 32))
        p.time = QStringLiteral("partial time");
    return p;
}

// Takes packets until the analyser has none; returns the last result (1 or -1) and the bytes held.
int drain(PARVA_HANDLE h, std::uint64_t base, std::vector<Packet>& out, std::uint32_t* held = nullptr)
{
    PARVA_PACKET_INFO r;
    int result;
    while ((result = PARVA_GetOnePacketEx(h, &r)) == 0)
        out.push_back(toPacket(r, base));
    // r still holds what the last, unsuccessful call wrote. The byte count therefore relies on the
    // analyser filling nRemainLen even when it has no packet to give.
    if (held)
        *held = r.nRemainLen;
    return result;
}

// The header check as the backup reader makes it.
bool headerPasses(const QByteArray& header)
{
    // PARVA_CreateStreamEx takes no length, so it gets a full 40 bytes whatever the size of the
    // header under test. The real size goes to PARVA_InputData below, which is how a 39-byte
    // header can still be told from a whole one.
    QByteArray padded = header.leftJustified(40, '\0', true);
    PARVA_HANDLE h = PARVA_CreateStreamEx(kMiB, padded.constData());
    if (!h)
        return false;
    PARVA_PACKET_INFO r;
    std::memset(&r, 0, sizeof r);
    // Three things must hold in this order: the bytes are accepted, a packet comes out, and its
    // error field is 0. The chain stops at the first failure, and the handle is destroyed in
    // either case.
    const bool ok = PARVA_InputData(h, header.constData(), std::uint32_t(header.size())) != 0
        && PARVA_GetOnePacketEx(h, &r) == 0 && field(r, 56) == 0;
    PARVA_Destroy(h);
    return ok;
}

// Expects times on key frames only, one per expected entry and in the same order. A failed
// QCOMPARE here returns from this helper, not from the test that called it.
void verifyKeyFrames(const std::vector<Packet>& packets, const std::vector<KvgenKeyFrame>& expected)
{
    std::vector<const Packet*> timed;
    for (const Packet& p : packets)
        if (!p.time.isEmpty())
            timed.push_back(&p);
    // Must come before the loop, which uses one index for both lists.
    QCOMPARE(timed.size(), expected.size());
    for (std::size_t i = 0; i < timed.size(); ++i) {
        QCOMPARE(timed[i]->offset, expected[i].offset);
        QCOMPARE(timed[i]->time, expected[i].time);
        QVERIFY(timed[i]->flags & PARVA_FLAG_KEY_FRAME);
    }
}

} // namespace

class ParvisTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void headerCheck_data()
    {
        const auto valid = kvsc::StreamHeader::make(704, 576, 25, true).encode();
        const QByteArray good(reinterpret_cast<const char*>(valid.data()), 40);
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("passes");
        QTest::newRow("recording header") << good << true;
        QByteArray damaged = good;
        // Flips one bit and leaves the stored checksum as it was, so the header no longer agrees
        // with itself.
        damaged[22] = char(damaged[22] ^ 0x10);
        QTest::newRow("damaged size field") << damaged << false;
        // The length of 20 is given because the literal holds zero bytes, at which the constructor
        // would otherwise stop.
        QTest::newRow("foreign header") << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00", 20).leftJustified(40, 'x')
                                        << false;
        QTest::newRow("39 bytes") << good.left(39) << false;
        QTest::newRow("zeros") << QByteArray(40, '\0') << false;
        // The bytes after the 40-byte header are real stream data, as a reader would see if it
        // took a header from the wrong place.
        BuiltStream noHeader = buildStream({{400, true, false}}, false);
        QTest::newRow("stream without header")
            << QByteArray(reinterpret_cast<const char*>(noHeader.bytes.data()) + 40, 40) << false;
    }

    void headerCheck()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, passes);
        QCOMPARE(headerPasses(header), passes);
    }

    void everyPackOfRecording()
    {
        // Real H.264 with audio, across the spring-forward hour of the zone the test runs in.
        const QString path = m_dir.filePath("dst.rec");
        std::vector<KvgenKeyFrame> keys;
        QVERIFY(runKvgenStream(path, {"--start", "2024-03-31 01:59:58", "--seconds", "4", "--width", "160",
                                      "--height", "120", "--gop", "25", "--audio"},
                               &keys));
        // Four seconds give 100 frames, and a key frame every 25 frames makes four, one second
        // apart. From 01:59:58 the third falls two seconds later, where the clock jumps from
        // 02:00:00 to 03:00:00.
        QCOMPARE(keys.size(), std::size_t(4));
        QCOMPARE(keys[2].time, QStringLiteral("2024-03-31 03:00:00.000"));
        const QByteArray bytes = readAll(path);
        // The whole file has to fit the handle's buffer, because it goes in with a single call
        // below.
        QVERIFY(bytes.size() < int(kMiB));

        PARVA_HANDLE h = PARVA_CreateStreamEx(kMiB, bytes.constData());
        QVERIFY(h);
        QCOMPARE(PARVA_GetLastErrorH(h), int(PARVA_NOERROR));
        QCOMPARE(PARVA_InputData(h, bytes.constData(), std::uint32_t(bytes.size())), 1);
        std::vector<Packet> packets;
        QCOMPARE(drain(h, 0, packets), -1);
        PARVA_Destroy(h);

        QCOMPARE(packets.front().type, std::uint32_t(PARVA_PACKET_HEADER));
        QCOMPARE(packets.front().length, 40u);
        std::uint64_t at = 0;
        int frames = 0, audio = 0;
        for (const Packet& p : packets) {
            QCOMPARE(p.offset, at);
            QCOMPARE(p.error, 0);
            at += p.length;
            // A large frame may take several packs, so only packs that start one are counted.
            if (p.type == PARVA_PACKET_VIDEO && (p.flags & PARVA_FLAG_FRAME_START))
                ++frames;
            audio += p.type == PARVA_PACKET_AUDIO;
            QVERIFY(p.time != QLatin1String("partial time"));
        }
        QCOMPARE(at, std::uint64_t(bytes.size()));
        QCOMPARE(frames, 100);
        QCOMPARE(audio, 100);
        verifyKeyFrames(packets, keys);
    }

    void chunkedInput_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("carry the tail into the next chunk") << "carry";
        QTest::newRow("keep inputting behind the held tail") << "append";
        QTest::newRow("each chunk on its own") << "alone";
    }

    void chunkedInput()
    {
        QFETCH(QString, mode);
        const QString path = m_dir.filePath("chunked.rec");
        std::vector<KvgenKeyFrame> keys;
        QVERIFY(runKvgenStream(path, {"--start", "2024-05-06 07:08:09", "--filler", "--frame-bytes", "30000",
                                      "--gop", "5", "--audio", "--bytes", "5M"},
                               &keys));
        const QByteArray file = readAll(path);
        // The append mode relies on this exact size: it reads 256 KiB at a time with no check for
        // a short last piece, and 5 MiB is exactly 20 such pieces.
        QCOMPARE(file.size(), 5 * int(kMiB));
        const auto* data = reinterpret_cast<const std::uint8_t*>(file.constData());
        PARVA_HANDLE h = PARVA_CreateStreamEx(kMiB, data);
        QVERIFY(h);
        std::vector<Packet> packets;

        if (mode == "carry") {
            std::vector<std::uint8_t> input;
            std::uint64_t base = 0, next = 0;
            while (next < std::uint64_t(file.size()) || !input.empty()) {
                // The held tail goes in again with the new data, so both together must fit the
                // buffer. With 10000 bytes held, 1038576 new ones are taken.
                const std::size_t room = kMiB - input.size();
                const std::size_t take = std::min<std::uint64_t>(room, file.size() - next);
                input.insert(input.end(), data + next, data + next + take);
                next += take;
                // The tail is still in the analyser and also at the front of input. Without the
                // clear it would be there twice.
                QCOMPARE(PARVA_ClearBuffer(h), 1);
                QCOMPARE(PARVA_InputData(h, input.data(), std::uint32_t(input.size())), 1);
                std::uint32_t held = 0;
                drain(h, base, packets, &held);
                // Ends the loop when the file is used up and a pass consumed nothing; the outer
                // condition alone would repeat forever on a tail that never completes.
                if (next == std::uint64_t(file.size()) && held == input.size())
                    break; // nothing more will complete
                // Moves base past the consumed bytes and keeps the tail. If 1048576 bytes went in
                // and 8576 are held, base grows by 1040000.
                base += input.size() - held;
                input.erase(input.begin(), input.end() - held);
            }
        } else if (mode == "append") {
            // Nothing is cleared here, so the analyser joins the pieces itself and its offsets run
            // on from the start of the file, which is why base stays 0.
            for (std::uint64_t at = 0; at < std::uint64_t(file.size()); at += 256 * 1024) {
                QCOMPARE(PARVA_InputData(h, data + at, 256 * 1024), 1);
                drain(h, 0, packets);
            }
        } else {
            // As an offset search reads: from byte 40 in 1 MiB chunks, the last one zero-filled.
            std::vector<std::uint8_t> chunk(kMiB);
            for (std::uint64_t base = 40; base < std::uint64_t(file.size()); base += kMiB) {
                // Wipes the previous chunk. The last one, at 4 MiB + 40, has 40 bytes fewer than a
                // full chunk, and old data left there could be taken for stream content.
                std::fill(chunk.begin(), chunk.end(), 0);
                std::memcpy(chunk.data(), data + base, std::min<std::uint64_t>(kMiB, file.size() - base));
                PARVA_ClearBuffer(h);
                QCOMPARE(PARVA_InputData(h, chunk.data(), kMiB), 1);
                std::uint64_t consumed = 0;
                PARVA_PACKET_INFO r;
                while (PARVA_GetOnePacketEx(h, &r) == 0) {
                    consumed += std::uint32_t(field(r, 60));
                    Packet p = toPacket(r, 0);
                    // The offset is worked out from lengths alone, ignoring the one in the record.
                    // This holds only because skipped bytes are reported with their length: after
                    // 100 skipped bytes, a pack of 30000 makes consumed 30100 and its offset base
                    // + 100.
                    p.offset = base + consumed - p.length;
                    packets.push_back(p);
                }
            }
        }
        PARVA_Destroy(h);

        if (mode != "alone") {
            std::uint64_t at = 0;
            for (const Packet& p : packets) {
                QCOMPARE(p.offset, at);
                QCOMPARE(p.error, 0); // chunk boundaries never make skipped bytes
                at += p.length;
            }
            QCOMPARE(at, std::uint64_t(file.size()));
            verifyKeyFrames(packets, keys);
            return;
        }
        // Packs cut by a chunk boundary are lost, but every time found sits at its pack's offset.
        std::size_t found = 0;
        for (const Packet& p : packets) {
            if (p.time.isEmpty())
                continue;
            const auto it = std::find_if(keys.begin(), keys.end(), [&](const KvgenKeyFrame& k) { return k.offset == p.offset; });
            QVERIFY2(it != keys.end(), qPrintable(QStringLiteral("time at wrong offset %1").arg(p.offset)));
            QCOMPARE(p.time, it->time);
            ++found;
        }
        // Starting at byte 40, the file makes five chunks and so four cuts, each of which can cost
        // one key frame at most. The 4 is added on the left because subtracting it from an
        // unsigned size could wrap.
        QVERIFY(found + 4 >= keys.size()); // four chunk boundaries
    }

    void resyncAfterGarbage()
    {
        BuiltStream s = buildStream({{3000, true, true}, {500, false, true}, {800, true, false}, {700, false, false}}, true);
        PARVA_HANDLE h = PARVA_CreateStreamEx(kMiB, s.bytes.data());
        QVERIFY(h);
        QCOMPARE(PARVA_InputData(h, s.bytes.data(), std::uint32_t(s.bytes.size())), 1);
        std::vector<Packet> clean;
        drain(h, 0, clean);
        // Noise with a false pack start, then a torn pack, in front of the third frame.
        const std::size_t cut = std::size_t(clean[5].offset); // header, f0, a0, f1, a1, f2
        std::vector<std::uint8_t> damaged(s.bytes.begin(), s.bytes.begin() + std::ptrdiff_t(cut));
        const std::uint8_t noise[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89,
                                      0xC3, 0xF8, 0x00, 0x00, 0x01, 0xE0, 0x12, 0x00, 0x00, 0x00};
        damaged.insert(damaged.end(), noise, noise + sizeof noise);
        damaged.insert(damaged.end(), s.bytes.begin() + std::ptrdiff_t(clean[1].offset),
                       s.bytes.begin() + std::ptrdiff_t(clean[1].offset + clean[1].length / 2)); // torn pack
        damaged.insert(damaged.end(), s.bytes.begin() + std::ptrdiff_t(cut), s.bytes.end());

        // The same handle is used again, since the damaged copy has the same header. Clearing also
        // restarts the offsets, which the loop below expects to begin at 0.
        PARVA_ClearBuffer(h);
        QCOMPARE(PARVA_InputData(h, damaged.data(), std::uint32_t(damaged.size())), 1);
        std::vector<Packet> packets;
        drain(h, 0, packets);
        PARVA_Destroy(h);

        // The halved length is rounded down exactly as in the copy above, so both agree for an odd
        // pack length.
        const std::uint32_t junk = std::uint32_t(sizeof noise + clean[1].length / 2);
        std::uint64_t at = 0, skipped = 0;
        for (const Packet& p : packets) {
            QCOMPARE(p.offset, at);
            at += p.length;
            if (p.error == PARVA_PACKET_SKIPPED_BYTES) {
                QCOMPARE(p.type, std::uint32_t(PARVA_PACKET_SKIPPED));
                QVERIFY(p.time.isEmpty());
                skipped += p.length;
            }
        }
        QCOMPARE(at, std::uint64_t(damaged.size()));
        QCOMPARE(skipped, std::uint64_t(junk));
        // Noise and torn pack must come out as one skipped packet. The clean stream has seven
        // packets, so eight are expected, and the key frame moves from index 5 to 6, second from
        // last in both lists.
        QCOMPARE(packets.size(), clean.size() + 1);
        // The key frame after the damage keeps its time, at its moved offset.
        const Packet& key = packets[packets.size() - 2];
        QCOMPARE(key.offset, clean[clean.size() - 2].offset + junk);
        QCOMPARE(key.time, clean[clean.size() - 2].time);
        QVERIFY(!key.time.isEmpty());
    }

    void refusesWhatItCannotHold()
    {
        const auto header = kvsc::StreamHeader::make(64, 64, 25, false).encode();
        QVERIFY(!PARVA_CreateStreamEx(0, header.data()));
        QVERIFY(!PARVA_CreateStreamEx(kMiB, nullptr));
        PARVA_HANDLE h = PARVA_CreateStreamEx(1000, header.data());
        QVERIFY(h);
        std::vector<std::uint8_t> data(1001, 0x11);
        QCOMPARE(PARVA_InputData(h, data.data(), 1001), 0);
        QCOMPARE(PARVA_GetLastErrorH(h), int(PARVA_ERR_BUFFER_FULL));
        // Also shows that the refused call stored nothing: had it kept part of the 1001 bytes,
        // these 600 might not fit in the 1000-byte buffer.
        QCOMPARE(PARVA_InputData(h, data.data(), 600), 1);
        // 600 bytes of noise: all but a possible start-code prefix is reported and freed.
        std::vector<Packet> packets;
        std::uint32_t held = 0;
        QCOMPARE(drain(h, 0, packets, &held), -1);
        // The byte 0x11 cannot begin a start code, so nothing is kept back here.
        QCOMPARE(held, 0u);
        // Fills the buffer to its exact limit, which works only if the 600 bytes were freed; one
        // more byte is then refused.
        QCOMPARE(PARVA_InputData(h, data.data(), 1000), 1);
        QCOMPARE(PARVA_InputData(h, data.data(), 1), 0);
        PARVA_PACKET_INFO r;
        QCOMPARE(PARVA_GetOnePacketEx(nullptr, &r), -1);
        QCOMPARE(PARVA_GetOnePacketEx(h, nullptr), -1);
        QCOMPARE(PARVA_GetLastErrorH(nullptr), int(PARVA_ERR_PARAMETER));
        QCOMPARE(PARVA_InputData(nullptr, data.data(), 1), 0);
        QCOMPARE(PARVA_Destroy(h), 1);
        // A damaged header still makes a stream; it says so.
        auto bad = header;
        bad[30] ^= 1;
        h = PARVA_CreateStreamEx(kMiB, bad.data());
        QVERIFY(h);
        QCOMPARE(PARVA_GetLastErrorH(h), int(PARVA_ERR_HEADER));
        PARVA_Destroy(h);
    }
};

// The caller owns the object; main() in tst_recordings.cpp declares this function itself and puts
// the result in a unique_ptr.
QObject* newParvisTest() { return new ParvisTest; }

#include "tst_parvis.moc"
