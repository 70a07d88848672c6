// Reader of backup trees: the three index files that describe the days, devices and recordings
// a recorder copied onto an ordinary drive, and the stream operations (XQS_) that deliver one
// recording of such a tree the way the recorder-disk library delivers its streams.
//
// Tree: {root}\{RecordFile|BackupFile}\index01.bin lists days; {L}:\{folder}\{YYYYMMDD}\index02.bin
// lists device folders "{name}_{device}_{channel}"; each holds index03.bin listing recordings
// "{start14}_{end14}_{type}.mp4". Paths are 8-bit Windows-form texts built from the drive letter.
#pragma once

#include "BackupStreamReader.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// "%04d%02d%02d%02d%02d%02d" of an index time, so that text order is time order.
struct BackupTime
{
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;

    static constexpr int kSize = 8;
    static BackupTime FromBytes(const std::uint8_t* bytes);
    std::string Digits() const;
};

// 8 bytes: the number of records that follow, then a word that is not read.
struct BackupIndexHeader
{
    std::uint32_t count = 0;

    static constexpr int kSize = 8;
    static BackupIndexHeader FromBytes(const std::uint8_t* bytes);
};

// index01.bin: one day of the tree.
struct BackupDayRecord
{
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;

    static constexpr int kSize = 4;
    static BackupDayRecord FromBytes(const std::uint8_t* bytes);
    std::string FolderName() const; // YYYYMMDD
};

// index02.bin: one channel of one device on that day.
struct BackupDeviceRecord
{
    std::string name; // at most 64 characters
    std::uint16_t deviceNumber = 0;
    std::uint8_t channel = 0;

    static constexpr int kSize = 92;
    static BackupDeviceRecord FromBytes(const std::uint8_t* bytes);
    std::string Key() const;        // "{name}_{device}"
    std::string FolderName() const; // "{name}_{device}_{channel}"
};

// index03.bin: one recording of that device channel.
struct BackupFileRecord
{
    BackupTime start;
    BackupTime end;
    std::int32_t recordType = 0;

    static constexpr int kSize = 44;
    static BackupFileRecord FromBytes(const std::uint8_t* bytes);
    std::string FileName() const; // "{start14}_{end14}_{type}.mp4"
};

// One search request over a backup tree. The record search fills whole days and type 0.
struct BackupSearchParam
{
    std::string root; // drive root, "X:" or "X:\"
    int startYear = 0;
    int startMonth = 0;
    int startDay = 0;
    int startHour = 0;
    int startMinute = 0;
    int startSecond = 0;
    int endYear = 0;
    int endMonth = 0;
    int endDay = 0;
    int endHour = 0;
    int endMinute = 0;
    int endSecond = 0;
    int recordType = 0; // backup index coding; 0 = every type
};

// Device key -> its channels, ascending and unique.
using BackupDeviceMap = std::map<std::string, std::vector<int>>;
// Recording path -> record type of its index record.
using BackupFileMap = std::map<std::string, int>;

// Holds no state: every index operation opens, reads and closes its files; every stream
// operation goes to the one process-wide stream table.
class CBackupReader
{
public:
    CBackupReader();
    ~CBackupReader();
    CBackupReader(const CBackupReader&) = delete;
    CBackupReader& operator=(const CBackupReader&) = delete;

    // "RecordFile" when {root}\RecordFile\index01.bin exists, else "BackupFile".
    static std::string IndexRootPath(const char* root);

    // Appends every index03.bin path of the tree (newest day first, devices in file order).
    int WalkIndex(const char* root, std::vector<std::string>& index03Paths);
    // Inserts each day's index02.bin path, keeping the list in descending text order.
    int ReadDayIndex(const char* index01Path, std::vector<std::string>& index02Paths);
    // Appends each device folder's index03.bin path in file order.
    int ReadDeviceIndex(const char* index02Path, std::vector<std::string>& index03Paths);
    // Enters every recording that touches [startText, endText] (inclusive, 14-digit texts) and
    // matches the record type (0 = any); a path already in the map keeps its first type.
    int ScanFileIndex(const char* index03Path, const char* startText, const char* endText, int recordType,
                      BackupFileMap& files);
    // Every device key of the tree with its channels; the request's range is not used.
    int GetDeviceChannels(BackupDeviceMap& devices, const BackupSearchParam& param);
    // The recordings of one device folder ("{key}_{channel}") within the request's range.
    void SearchFilesToMap(BackupFileMap& files, const char* deviceFolderName, const BackupSearchParam& param);

    // ---- streams (handles 0..99 in one process-wide table) ----
    int XQS_GetStreamByFile(const char* path, int blockKiB, std::int64_t startOffset, StreamDataCallback callback,
                            void* user);
    int XQS_GetStreamByTime(const char* path, const SdkTime* start, const SdkTime* end, int blockKiB,
                            StreamDataCallback callback, void* user);
    [[nodiscard]] bool XQS_SetPosByTime(int handle, const SdkTime* time);
    int XQS_GetPos(int handle);
    bool XQS_Stop(int handle);
};
