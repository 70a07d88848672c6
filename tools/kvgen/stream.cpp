// kvgen stream: writes one recording (stream header + program stream) in our stream coding.
#include "Command.h"
#include "RecordingWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reads the options straight into the parameters of the recording generator, lets it write the
// file and prints a summary, with a list of key frames on request. Values are checked one by one
// as they are read, whereas the two required options are checked after the loop, so the order of
// options is free. Wrong usage ends with exit code 2 and the usage text, a failed write with 1 and
// only the error.
const char kUsage[] =
    "usage: kvgen stream --out FILE --start \"YYYY-MM-DD hh:mm:ss\" [--seconds S]\n"
    "                    [--width W] [--height H] [--fps F] [--gop N] [--bframes N]\n"
    "                    [--filler [--frame-bytes N]] [--audio] [--bytes N] [--seed N] [--keyframes]\n"
    "  --out FILE         the recording to write\n"
    "  --start TIME       local time of the first frame; frames follow every 1/F seconds\n"
    "  --seconds S        duration (default 10); ignored with --bytes\n"
    "  --width, --height  picture size (default 352 x 288)\n"
    "  --fps F            frame rate, may be fractional (default 25)\n"
    "  --gop N            frames from one key frame to the next (default 25)\n"
    "  --bframes N        encoder B-frames (default 0)\n"
    "  --filler           dummy H.264 payloads instead of encoding: fast, for size tests\n"
    "  --frame-bytes N    filler P-frame payload (default W x H / 16; key frames 4 x)\n"
    "  --audio            add G.711 A-law audio (8 kHz mono, a 440 Hz tone)\n"
    "  --bytes N          write frames until the file holds N bytes (K, M, G suffixes = 1024^n);\n"
    "                     exactly N with --filler, at least N when encoding\n"
    "  --seed N           varies the test pattern\n"
    "  --keyframes        list every key frame: offset, frame index, local time\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "kvgen stream: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Accepts whole numbers from 0 to 1000000; callers that need more than zero test that themselves.
// *out stays unchanged on failure.
bool toInt(const std::string& text, int* out)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The first test catches text without digits, the second anything after the number, such as
    // "25x". strtol returns the largest or smallest long on overflow, which the range test then
    // refuses.
    if (end == text.c_str() || *end || v < 0 || v > 1000000)
        return false;
    *out = int(v);
    return true;
}

bool toDouble(const std::string& text, double* out)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Written as a negation so that NaN, which strtod accepts, is refused along with negative
    // numbers.
    if (end == text.c_str() || *end || !(v >= 0))
        return false;
    *out = v;
    return true;
}

int run(const std::vector<std::string>& args)
{
    kvgen::RecordingParams p;
    std::string out;
    bool haveStart = false;
    bool listKeyFrames = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The three switches without a value come before the check for a missing value, so that
        // they can also stand last.
        if (name == "--filler") {
            p.filler = true;
            continue;
        }
        if (name == "--audio") {
            p.audio = true;
            continue;
        }
        if (name == "--keyframes") {
            listKeyFrames = true;
            continue;
        }
        if (i + 1 >= args.size())
            return fail("missing value for " + name);
        const std::string& value = args[++i];
        // Each branch below only sets this flag, so that one place reports bad values for all
        // options.
        bool ok = true;
        int seed = 0;
        if (name == "--out")
            out = value;
        else if (name == "--start")
            ok = haveStart = kvgen::parseLocalTime(value, &p.start);
        else if (name == "--seconds")
            ok = toDouble(value, &p.seconds);
        else if (name == "--width")
            ok = toInt(value, &p.width) && p.width > 0;
        else if (name == "--height")
            ok = toInt(value, &p.height) && p.height > 0;
        else if (name == "--fps")
            ok = toDouble(value, &p.fps) && p.fps > 0;
        else if (name == "--gop")
            ok = toInt(value, &p.gop) && p.gop > 0;
        else if (name == "--bframes")
            ok = toInt(value, &p.bFrames);
        else if (name == "--frame-bytes")
            ok = toInt(value, &p.fillerFrameBytes);
        else if (name == "--bytes")
            ok = kvgen::parseByteCount(value, &p.targetBytes);
        else if (name == "--seed") {
            // toInt needs an int to write to, while the parameter is unsigned; as it refuses
            // negative numbers, the conversion keeps the value.
            ok = toInt(value, &seed);
            p.seed = std::uint32_t(seed);
        }
        else
            return fail("unknown option " + name);
        if (!ok)
            return fail("bad value for " + name + ": " + value);
    }
    if (out.empty())
        return fail("--out is required");
    // A flag is used because the start time itself does not show whether it was given.
    if (!haveStart)
        return fail("--start is required");

    const kvgen::RecordingResult r = kvgen::writeRecording(out, p);
    if (!r.ok) {
        std::fprintf(stderr, "kvgen stream: %s\n", r.error.c_str());
        return 1;
    }
    // The casts make the arguments match %llu whatever integer type the result uses.
    std::printf("%s: %llu bytes, %llu frames, %zu key frames\n", out.c_str(), (unsigned long long)r.bytes,
                (unsigned long long)r.frames, r.keyFrames.size());
    // Offsets are those reported by the generator, counted in the written file, and the times
    // include milliseconds.
    if (listKeyFrames)
        for (const auto& k : r.keyFrames)
            std::printf("key %llu %llu %04d-%02d-%02d %02d:%02d:%02d.%03d\n", (unsigned long long)k.offset,
                        (unsigned long long)k.frameIndex, k.time.year, k.time.month, k.time.day, k.time.hour,
                        k.time.minute, k.time.second, k.time.millisecond);
    return 0;
}

const kvgen::CommandRegistrar registrar("stream", "write a recording (stream header + program stream)", run);

} // namespace
