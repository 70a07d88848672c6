// The disk library's calls as the engine makes them: with the engine's own records (SdkTime,
// DiskFileRecord), which share the library's layouts.
#pragma once

#include "EngineRecords.h"
#include "SdkTime.h"
#include "dalvern/dalvern.h"

#include <cstring>

// Lets the engine call the DALV functions with its own SdkTime and DiskFileRecord, through
// overloads that carry the library's names. Each one converts its arguments, forwards to the
// library's function and returns that result unchanged. A null time is passed on as null, not as a
// zero time. These asserts compare sizes only, not the order of fields.
static_assert(sizeof(DiskFileRecord) == sizeof(DALV_FILE_RECORD), "find record layouts differ");
static_assert(sizeof(SdkTime) == sizeof(DALV_TIME), "time layouts differ");

// The record that DALV_GetStreamByTime takes: the folder path, then three zero integers.
using StreamDiskTarget = DALV_DISK_TARGET;

inline DALV_TIME ToDalvTime(const SdkTime& t)
{
    // Filled by position, so DALV_TIME must declare its fields in this order.
    return DALV_TIME{t.year, t.month, t.day, t.hour, t.minute, t.second};
}

inline int DALV_FindFile(const char* path, int channel, int recordType, const SdkTime* start, const SdkTime* end)
{
    const DALV_TIME from = start ? ToDalvTime(*start) : DALV_TIME{};
    const DALV_TIME to = end ? ToDalvTime(*end) : DALV_TIME{};
    return DALV_FindFile(path, channel, recordType, start ? &from : nullptr, end ? &to : nullptr);
}

inline int DALV_FindNextFileEx(int handle, DiskFileRecord* record)
{
    // The cast selects the library's overload; a bare nullptr would fit both record types.
    if (!record)
        return DALV_FindNextFileEx(handle, static_cast<DALV_FILE_RECORD*>(nullptr));
    DALV_FILE_RECORD filled;
    // Copied in first, so that fields the library leaves unwritten keep the caller's values when
    // the record is copied back.
    std::memcpy(&filled, record, sizeof filled);
    const int result = DALV_FindNextFileEx(handle, &filled);
    std::memcpy(record, &filled, sizeof filled);
    return result;
}

inline int DALV_GetStreamByTime(const StreamDiskTarget* target, const SdkTime* start, const SdkTime* end, int channel,
                                int blockKiB, DALV_DATA_CALLBACK callback, void* user)
{
    const DALV_TIME from = start ? ToDalvTime(*start) : DALV_TIME{};
    const DALV_TIME to = end ? ToDalvTime(*end) : DALV_TIME{};
    return DALV_GetStreamByTime(target, start ? &from : nullptr, end ? &to : nullptr, channel, blockKiB, callback,
                                user);
}

inline int DALV_SetPosByTime(int handle, const SdkTime* time)
{
    const DALV_TIME at = time ? ToDalvTime(*time) : DALV_TIME{};
    // The DALV_TIME pointer selects the library's function; passing the SdkTime pointer would make
    // this overload call itself.
    return DALV_SetPosByTime(handle, time ? &at : nullptr);
}

inline int DALV_FindLog(const char* disk, int mode, int major, int minor, const SdkTime* start, const SdkTime* end)
{
    const DALV_TIME from = start ? ToDalvTime(*start) : DALV_TIME{};
    const DALV_TIME to = end ? ToDalvTime(*end) : DALV_TIME{};
    return DALV_FindLog(disk, mode, major, minor, start ? &from : nullptr, end ? &to : nullptr);
}
