// The 68-byte device-log record that the disk library fills, and the record call taking it
// (DiskLibrary.h has the search call with SdkTime).
#pragma once

#include "DiskLibrary.h"
#include "SdkTime.h"
#include "dalvern/dalvern.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Little-endian, as the recorder writes it; the text fields are NUL-padded but may fill their
// 16 bytes without a terminator.
struct DeviceLogRecord
{
    char time[16]; // "YYYYMMDDhhmmss"
    std::int32_t major;
    std::int32_t minor;
    char localOperator[16];   // local 8-bit
    char remoteOperator[16];  // local 8-bit
    std::uint32_t remoteHost; // IPv4, first octet in the most significant byte
    std::int32_t parameterType;
    std::uint8_t channel;
    std::uint8_t diskNumber;
    std::uint8_t alarmInput;
    std::uint8_t alarmOutput;
};

static_assert(sizeof(DeviceLogRecord) == 68, "the device-log record is 68 bytes");
static_assert(sizeof(DeviceLogRecord) == sizeof(DALV_LOG_RECORD), "log record layouts differ");
static_assert(offsetof(DeviceLogRecord, major) == 16 && offsetof(DeviceLogRecord, minor) == 20 &&
                  offsetof(DeviceLogRecord, localOperator) == 24 &&
                  offsetof(DeviceLogRecord, remoteOperator) == 40 &&
                  offsetof(DeviceLogRecord, remoteHost) == 56 &&
                  offsetof(DeviceLogRecord, parameterType) == 60 &&
                  offsetof(DeviceLogRecord, channel) == 64 && offsetof(DeviceLogRecord, diskNumber) == 65 &&
                  offsetof(DeviceLogRecord, alarmInput) == 66 && offsetof(DeviceLogRecord, alarmOutput) == 67,
              "device-log record field offsets");

inline int DALV_FindNextLog(int handle, DeviceLogRecord* record)
{
    DALV_LOG_RECORD filled;
    const int result = DALV_FindNextLog(handle, record ? &filled : nullptr);
    if (result && record)
        std::memcpy(record, &filled, sizeof filled);
    return result;
}
