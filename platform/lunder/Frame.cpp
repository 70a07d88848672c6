/*
 * Picks the buffer that holds a picture's bytes, drops the shared one, and turns wall-clock fields
 * into linear milliseconds or a range-checked 32-bit word.
 */
#include "Frame.h"

extern "C" {
#include <libavutil/buffer.h>
}

namespace lunder {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years start in March here, so a leap day comes last; January and February count to the year
    // before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 era is 4 and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + std::int64_t(doe) - 719468;
}

} // namespace

Frame::~Frame()
{
    av_buffer_unref(&shared);
}

const std::uint8_t* Frame::pixels() const
{
    return shared ? shared->data : i420.data();
}

std::int64_t wallTimeMs(const kvsc::WallTime& t)
{
    const std::int64_t days = daysFromCivil(t.year, unsigned(t.month), unsigned(t.day));
    return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + std::int64_t(t.second) * 1000 + t.millisecond;
}

std::uint32_t packWallTime(const kvsc::WallTime& t)
{
    if (t.year < 2000 || t.year > 2063 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
        t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return 0xFFFFFFFFu;
    // Month stops at 12, so its four bits are never all set and no valid time packs to 0xFFFFFFFF.
    return std::uint32_t(t.second) | std::uint32_t(t.minute) << 6 | std::uint32_t(t.hour) << 12 |
           std::uint32_t(t.day) << 17 | std::uint32_t(t.month) << 22 | std::uint32_t(t.year - 2000) << 26;
}

} // namespace lunder
