/*
 * Muxes planned frames into one byte buffer and records beside it the payloads and times that went
 * in, for tests to compare with.
 */
#include "StreamFixture.h"

BuiltStream buildStream(const std::vector<FramePlan>& plans, bool withAudio)
{
    BuiltStream s;
    const auto header = kvsc::StreamHeader::make(352, 288, 25, withAudio);
    kvsc::Muxer muxer(header);
    muxer.appendHeader(s.bytes);
    for (std::size_t i = 0; i < plans.size(); ++i) {
        ExpectedFrame f;
        f.key = plans[i].key;
        const int ms = int(i) * 40;
        f.time = kvsc::WallTime{2023, 3, 26, 1, 59, 58 + ms / 1000, ms % 1000};
        // Frame 50 is 2000 ms in: 58 + 2 = 60 becomes 02:00:00. One rollover is handled, so a plan
        // must stay within 1550 frames (62 s).
        if (f.time.second > 59) {
            f.time.second -= 60;
            f.time.minute = 0;
            f.time.hour = 2;
        }
        f.pts90k = std::int64_t(i) * 3600;
        f.bytes.resize(plans[i].size);
        // Values run from 0x10 to 0xEF, never zero, so no start code can form here; i * 13 shifts
        // the pattern between neighbouring frames.
        for (std::size_t k = 0; k < f.bytes.size(); ++k)
            f.bytes[k] = std::uint8_t(0x10 + (k * 7 + i * 13) % 0xE0);
        if (f.bytes.size() >= 5) {
            f.bytes[0] = f.bytes[1] = f.bytes[2] = 0;
            f.bytes[3] = 1;
            f.bytes[4] = f.key ? 0x65 : 0x41;
        }
        muxer.appendVideo(s.bytes, f.bytes.data(), f.bytes.size(), f.key, f.time, f.pts90k);
        s.frames.push_back(f);
        if (withAudio && plans[i].audioAfter) {
            std::vector<std::uint8_t> a(160);
            for (std::size_t k = 0; k < a.size(); ++k)
                a[k] = std::uint8_t(k * 3 + i);
            muxer.appendAudio(s.bytes, a.data(), a.size(), f.pts90k);
            s.audio.push_back(a);
        }
    }
    return s;
}
