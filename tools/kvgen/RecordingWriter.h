// kvgen's recording writer: a stream header and program stream packs in our stream coding, with
// real H.264 (libx264 through libavcodec) or fast filler payloads. `kvgen stream` is its command
// line; `kvgen backup` and `kvgen disk` call it for the recordings they place.
#pragma once

#include "kvsc/StreamCoding.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace kvgen {

struct RecordingParams
{
    int width = 352;
    int height = 288;
    double fps = 25.0;
    int gop = 25;                 // frames from one key frame to the next
    std::time_t start = 0;        // first frame's time, seconds since 1970 (shown in local time)
    int startMillisecond = 0;
    double seconds = 10.0;        // duration; frames = round(seconds x fps)
    bool filler = false;          // dummy NAL payloads instead of encoding
    bool audio = false;           // G.711 A-law, 8 kHz mono, a 440 Hz tone
    std::uint64_t targetBytes = 0; // > 0: write frames until the recording holds this many bytes,
                                   // whatever seconds says (exactly this many with filler)
    int bFrames = 0;              // encoder B-frames (0 = none, low-latency tuning)
    int fillerFrameBytes = 0;     // filler P-frame payload; 0 = width x height / 16 (key frames x4)
    std::uint32_t seed = 0;       // varies the test pattern, so that two recordings differ
};

struct KeyFrameEntry
{
    std::uint64_t offset = 0;  // byte offset of its first pack in the recording (header included)
    std::uint64_t frameIndex = 0;
    std::int64_t epochMs = 0;  // its time, milliseconds since 1970
    kvsc::WallTime time;       // the same in local time, as written into the stream
};

struct RecordingResult
{
    bool ok = false;
    std::string error;
    std::uint64_t bytes = 0;   // header included
    std::uint64_t frames = 0;
    std::int64_t firstEpochMs = 0;
    std::int64_t lastEpochMs = 0; // time of the last frame
    std::vector<KeyFrameEntry> keyFrames;
};

// Receives the recording's bytes in order. Return false to stop with an error.
class RecordingSink
{
public:
    virtual ~RecordingSink() = default;
    virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
};

RecordingResult writeRecording(RecordingSink& sink, const RecordingParams& params);
// Writes a file (created or truncated).
RecordingResult writeRecording(const std::string& path, const RecordingParams& params);
// Appends to a buffer in memory.
RecordingResult writeRecording(std::vector<std::uint8_t>& out, const RecordingParams& params);

// Local wall time of a moment (milliseconds since 1970).
kvsc::WallTime localWallTime(std::int64_t epochMs);
// "YYYY-MM-DD hh:mm:ss" in local time -> seconds since 1970; false when malformed.
bool parseLocalTime(const std::string& text, std::time_t* out);
// "1048576", "64K", "10M", "1G", "1.5G" (powers of 1024) -> bytes; false when malformed.
bool parseByteCount(const std::string& text, std::uint64_t* out);

} // namespace kvgen
