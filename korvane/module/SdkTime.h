// The local date and time that the stream and search calls take by pointer.
#pragma once

#include <cstdint>

struct SdkTime
{
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
};
