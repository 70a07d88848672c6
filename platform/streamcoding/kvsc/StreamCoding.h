// Our stream coding: the 40-byte stream header, the muxer that appends H.264 access units and
// G.711 A-law audio as MPEG-2 program stream packs, and the incremental demuxer that cuts a byte
// stream back into packs. The byte layouts are written down in docs/formats.md ("Stream coding").
//
// Plain C++17, no Qt: the player, the recorder-disk layer, the packet analyser and kvgen all use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvsc {

// ---- limits -----------------------------------------------------------------------------------
constexpr std::size_t kStreamHeaderBytes = 40;
// Largest pack a writer produces and a reader accepts. A bigger frame continues in further packs,
// so every pack fits a packet analyser's 1 MiB buffer with room to spare.
constexpr std::uint32_t kMaxPackBytes = 256 * 1024;
// Payload bytes of one video or audio PES packet written by the muxer.
constexpr std::uint32_t kMaxPesPayload = 65000;

// ---- stream header ----------------------------------------------------------------------------
constexpr std::uint32_t kHeaderMagic = 0x4853564B; // bytes "KVSH" in file order
constexpr std::uint32_t kHeaderVersion = 1;

enum class SystemFormat : std::uint32_t { ProgramStream = 1 };
enum class VideoCodec : std::uint32_t { H264 = 1 };
// 0 = the stream has no audio (a header word, not a state value).
enum class AudioCodec : std::uint32_t { None = 0, G711ALaw = 1 };

enum class HeaderStatus {
    Ok = 1,
    TooShort,         // fewer than 40 bytes
    BadMagic,         // not one of our headers
    BadVersion,       // a version this code does not know
    BadChecksum,      // damaged
    Unsupported,      // system format or codec ids this code does not know
};

// The decoded header. Two headers of one source encode to the same 40 bytes.
struct StreamHeader
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateMilli = 0; // frames per 1000 seconds (25 fps = 25000)
    VideoCodec video = VideoCodec::H264;
    AudioCodec audio = AudioCodec::None;

    // fps may be fractional (29.97); it is stored x1000, rounded.
    static StreamHeader make(std::uint32_t width, std::uint32_t height, double fps, bool withAudio);

    std::array<std::uint8_t, kStreamHeaderBytes> encode() const;
    bool hasAudio() const { return audio != AudioCodec::None; }
    double fps() const { return frameRateMilli / 1000.0; }
};

// Validates magic, version, checksum and ids; fills *out (when given) only on Ok.
HeaderStatus decodeHeader(const std::uint8_t* data, std::size_t size, StreamHeader* out = nullptr);
// Headers compare as ten 32-bit words; true when all ten are equal.
bool sameHeader(const std::uint8_t* a, const std::uint8_t* b);
const char* headerStatusText(HeaderStatus status);

// ---- wall-clock time carried by every video pack ---------------------------------------------
struct WallTime
{
    int year = 0;  // local time, as the recorder's clock showed it
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    // Field ranges only (year 1..16383, month 1..12, day 1..31, 0..23, 0..59, 0..59, 0..999).
    bool isValid() const;
    bool operator==(const WallTime& o) const;
    bool operator!=(const WallTime& o) const { return !(*this == o); }
};

// ---- muxer ------------------------------------------------------------------------------------
// Appends packs to a caller's byte vector; it never clears it. Not thread-safe; one per stream.
class Muxer
{
public:
    explicit Muxer(const StreamHeader& header);

    // Appends the 40-byte stream header.
    void appendHeader(std::vector<std::uint8_t>& out) const;

    // Appends one access unit (Annex-B H.264, start codes included). pts90k is its presentation
    // time on the 90 kHz clock (also used as the pack's SCR); time is its wall-clock time.
    // A key frame's first pack carries the system header and the program stream map; a frame
    // larger than one pack continues in further packs. Returns the bytes appended.
    std::size_t appendVideo(std::vector<std::uint8_t>& out, const std::uint8_t* accessUnit, std::size_t size,
                            bool keyFrame, const WallTime& time, std::int64_t pts90k);

    // Appends A-law samples (8 kHz mono) as audio packs of their own, each with its PTS.
    // Ignored (returns 0) when the header says the stream has no audio.
    std::size_t appendAudio(std::vector<std::uint8_t>& out, const std::uint8_t* samples, std::size_t size,
                            std::int64_t pts90k);

    // Frames appended so far; the next frame's number in its time packet.
    std::uint32_t frameCount() const { return m_frameNumber; }

private:
    StreamHeader m_header;
    std::uint32_t m_frameNumber = 0;
};

// ---- demuxer ----------------------------------------------------------------------------------
enum class UnitKind {
    StreamHeader = 1, // a 40-byte stream header met in the data (at the start of a file)
    VideoPack,        // pack with a time packet and video PES packets
    AudioPack,        // pack with one audio PES packet
    Garbage,          // bytes skipped while resynchronising (no pack starts in them)
};

// One unit cut from the stream. Pointers stay valid until the next call on the demuxer.
struct Unit
{
    UnitKind kind = UnitKind::Garbage;
    std::uint64_t offset = 0; // byte offset from the first byte fed after construction or reset()
    std::uint32_t length = 0; // whole unit, headers included

    // Video packs: the time packet's fields.
    bool hasTime = false;
    WallTime time;
    bool keyFrame = false;
    bool frameStart = false;  // the access unit begins in this pack
    bool frameEnd = false;    // the access unit ends in this pack (decode it now)
    std::uint32_t frameNumber = 0;
    bool hasProgramStreamMap = false;

    std::int64_t pts90k = -1; // of the first PES packet with a PTS; -1 = none

    const std::uint8_t* video = nullptr; // concatenated video PES payloads of this pack
    std::size_t videoSize = 0;
    const std::uint8_t* audio = nullptr; // audio PES payload
    std::size_t audioSize = 0;

    StreamHeader header;      // StreamHeader units
};

enum class PullStatus {
    Unit = 1, // *unit filled
    NeedMore, // the buffered bytes end inside a unit (or nothing is buffered): feed more
    End,      // after finish(): everything has been reported
};

// Incremental demuxer. feed() bytes as they come, then pull() until NeedMore. Units are reported
// only when complete; a cut unit waits for the next feed(). Bytes that cannot start a unit are
// reported as Garbage spans, so the lengths of all units add up to the bytes fed.
class Demuxer
{
public:
    Demuxer();

    // Copies the bytes in behind what is still buffered.
    void feed(const std::uint8_t* data, std::size_t size);
    PullStatus pull(Unit& unit);
    // End of input: what is left (a cut pack, a lone start-code prefix) comes out as Garbage,
    // then pull() returns End. feed() after finish() starts the input anew at the same offset.
    void finish();
    // Drops everything buffered; offsets count from 0 again.
    void reset();

    // Skip collecting the video and audio payloads (the packet analyser needs only the layout);
    // the sizes are still reported, the pointers stay null.
    void setCollectPayloads(bool collect) { m_collectPayloads = collect; }

    std::size_t buffered() const { return m_data.size() - m_readPos; }
    // Offset of the next byte to be reported (= sum of the lengths reported so far).
    std::uint64_t position() const { return m_baseOffset + m_readPos; }

private:
    void compact();
    // Whether a pack start code lies wholly in [from, to) (absolute offsets within the buffer).
    bool packStartWithin(std::uint64_t from, std::uint64_t to);
    // findPackStart over the unread bytes, from the index below.
    std::size_t nextPackStart(std::size_t from);

    std::vector<std::uint8_t> m_data;
    std::size_t m_readPos = 0;
    std::uint64_t m_baseOffset = 0;
    bool m_finished = false;
    bool m_collectPayloads = true;
    bool m_afterGarbage = false; // the last unit reported was garbage
    std::vector<std::uint8_t> m_videoScratch;
    // Absolute offsets of the pack start codes found so far (from m_startHead on), ascending;
    // every code ending at or before m_startsKnownTo is in it. Keeps resynchronisation linear.
    std::vector<std::uint64_t> m_starts;
    std::size_t m_startHead = 0;
    std::uint64_t m_startsKnownTo = 0;
};

// ---- low-level layout parser (used by the demuxer; exposed for tools and tests) ---------------
enum class ParseStatus { Complete = 1, NeedMore, Invalid };

struct PayloadSpan
{
    std::uint32_t offset = 0; // from the unit's first byte
    std::uint32_t size = 0;
};

struct UnitLayout
{
    UnitKind kind = UnitKind::Garbage;
    std::uint32_t length = 0;
    bool hasTime = false;
    WallTime time;
    bool keyFrame = false;
    bool frameStart = false;
    bool frameEnd = false;
    std::uint32_t frameNumber = 0;
    bool hasProgramStreamMap = false;
    std::int64_t pts90k = -1;
    static constexpr int kMaxVideoSpans = 16;
    int videoSpanCount = 0;
    std::array<PayloadSpan, kMaxVideoSpans> videoSpans{};
    PayloadSpan audioSpan;
    StreamHeader header;
};

// Parses the unit that starts at data[0] (a stream header or a pack). NeedMore when every byte
// present fits a unit that is not complete yet; Invalid when data[0] starts no unit of ours.
ParseStatus parseUnit(const std::uint8_t* data, std::size_t size, UnitLayout& layout);

// Index of the first pack start code (00 00 01 BA) at or after from; when there is none, the
// index of the earliest byte that could still begin one once more data comes (size - 3 at most).
std::size_t findPackStart(const std::uint8_t* data, std::size_t size, std::size_t from);

} // namespace kvsc
