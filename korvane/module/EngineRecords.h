// Records that carry search results from the record search to the pages and the playback engine:
// channels, record files, play tasks, and the disk library's find record.
#pragma once

#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZEM_KVN {

// One channel of one recorder device. Number -1 means no channel is set.
class CChannel
{
public:
    // Polymorphic only through this; nothing calls it. The destructor stays non-virtual: channels
    // are held by value, never deleted through a base pointer.
    virtual void Reserved() {}

    void SetNumber(int number) { m_number = number; }
    void SetName(QString name) { m_name = std::move(name); }
    void SetFlag(bool flag) { m_bBackup = flag; }
    // Whether a channel is set is told by its number alone; this never says "null".
    bool IsNull() const { return false; }

    int m_number = -1;
    QString m_name;
    bool m_bBackup = false; // recordings lie in a backup tree
};

// One recording file: its span, size, channel and the folder the disk library found it in.
class CSingleFile
{
public:
    CSingleFile() = default;
    CSingleFile(const std::string& fileName, const std::string& diskPath, std::uint32_t size,
                std::int64_t start, std::int64_t end, int recordType, std::string channelName,
                int channelNumber);

    // A new record (owned by the caller) with every field of this one but the span.
    // An end of exactly -1 keeps this record's end; the start is always the one passed.
    CSingleFile* CopyWithRange(std::int64_t start, std::int64_t end) const;

    std::string m_fileName;       // library file name, or full path of a backup recording
    std::uint32_t m_size = 0;     // bytes (low 32 bits for backup recordings)
    std::int64_t m_startTime = 0; // seconds since 1970
    std::int64_t m_endTime = 0;   // last second, same unit
    std::string m_channelName;    // backup tree: "<device key>_<channel>"; recorder disk: empty
    int m_channelNumber = 0;
    int m_recordType = 0;
    std::string m_diskPath; // folder handed to the disk library's find; empty for backups
};

} // namespace ZEM_KVN

// One channel's search result, later one play task. Does not own the record files it lists.
class SearchCondition
{
public:
    QString m_diskText;
    QString m_deviceText;
    ZEM_KVN::CChannel m_channel;
    QDate m_firstDay;
    QDate m_lastDay;
    std::vector<ZEM_KVN::CSingleFile*> m_files;
    // Keeps m_files alive where they are shared (a search's results: no one changes them once
    // made, so a play task refers to them instead of copying thousands); null where whoever holds
    // the record owns its files.
    std::shared_ptr<const void> m_filesOwner;
};

// Shared ownership of record files: they are freed when the last holder lets go.
std::shared_ptr<const void> ShareRecordFiles(std::vector<std::unique_ptr<ZEM_KVN::CSingleFile>> files);

// Where playback of a time begins: the file's place in its list and the second to start at.
struct FilePos
{
    std::int32_t index = -1;
    std::int64_t pos = -1;
};

// Finds the first file (null entries are passed over but counted) whose end lies after t.
// Inside that file the position is t; in a gap before it, the file's start. False when no
// file ends after t; out then holds -1 and -1.
bool FindFileAndPos(FilePos& out, const std::vector<ZEM_KVN::CSingleFile*>& files, std::int64_t t);

// The 148-byte record the disk library fills for every file it finds.
#pragma pack(push, 1)
struct DiskFileRecord
{
    char fileName[100]; // zero-terminated 8-bit text
    char startTime[16]; // "YYYYMMDDhhmmss", local time
    char endTime[16];
    std::uint32_t fileSize;
    std::uint8_t unused[4];
    std::int32_t channel; // as the library counts it
    std::int32_t recordType;
};
#pragma pack(pop)
static_assert(sizeof(DiskFileRecord) == 148, "DiskFileRecord is a library layout");
static_assert(offsetof(DiskFileRecord, startTime) == 100, "DiskFileRecord layout");
static_assert(offsetof(DiskFileRecord, endTime) == 116, "DiskFileRecord layout");
static_assert(offsetof(DiskFileRecord, fileSize) == 132, "DiskFileRecord layout");
static_assert(offsetof(DiskFileRecord, channel) == 140, "DiskFileRecord layout");
static_assert(offsetof(DiskFileRecord, recordType) == 144, "DiskFileRecord layout");

// A new record file (owned by the caller) for a find record found in folderPath. A DVR disk
// (files in the disk root or "datadir0\") counts channels from 1, so the number is lowered by one;
// the "Package000\" folders already count from 0.
ZEM_KVN::CSingleFile* SingleFileFromDiskRecord(const DiskFileRecord& record, const std::string& folderPath,
                                               bool dvrDisk);
