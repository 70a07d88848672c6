// The 40 bytes that open every recording's stream (from the disk library, a backup recording, and at
// the head of every clip and download package). Opaque here: copied whole, compared as ten words.
#pragma once

#include <cstdint>

struct StreamHeader
{
    std::uint32_t words[10] = {};
};
static_assert(sizeof(StreamHeader) == 40, "StreamHeader is 40 bytes");
