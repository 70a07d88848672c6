// Small in-memory streams for the recording tests.
#pragma once

#include "kvsc/StreamCoding.h"

#include <cstdint>
#include <vector>

struct FramePlan
{
    std::size_t size = 0;
    bool key = false;
    bool audioAfter = false; // an audio chunk of 160 samples follows the frame
};

struct ExpectedFrame
{
    std::vector<std::uint8_t> bytes;
    bool key = false;
    kvsc::WallTime time;
    std::int64_t pts90k = 0;
};

struct BuiltStream
{
    std::vector<std::uint8_t> bytes; // header + packs
    std::vector<ExpectedFrame> frames;
    std::vector<std::vector<std::uint8_t>> audio;
};

// Frame i's wall time: 2023-03-26 01:59:58.000 + i x 40 ms; payloads are Annex-B-like bytes that
// differ from frame to frame and hold no start code after the first.
BuiltStream buildStream(const std::vector<FramePlan>& plans, bool withAudio);
