// Writes a recorder-disk image in our format: kvgen and the tests make their disks with it.
// Recordings stream into the data area as they come; the tables follow them at finish().
#pragma once

#include "dalvern/DiskFormat.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace dalvern {

class DiskImageWriter
{
public:
    DiskImageWriter() = default;
    ~DiskImageWriter();
    DiskImageWriter(const DiskImageWriter&) = delete;
    DiskImageWriter& operator=(const DiskImageWriter&) = delete;

    // Creates (or truncates) the image file.
    [[nodiscard]] bool open(const std::string& path);
    // A folder exists on the disk even when it holds no recording.
    void addFolder(FolderKind kind);
    // Starts a recording in a folder (added when missing); its bytes follow by appendData.
    // Returns its index within the folder, or -1 when the entry is not valid or the name repeats.
    int beginRecording(FolderKind kind, const FileEntry& entry);
    [[nodiscard]] bool appendData(const void* data, std::size_t size);
    [[nodiscard]] bool endRecording();
    // The placement of a finished recording (data offset and length filled in).
    const FileEntry* recording(FolderKind kind, int index) const;
    void addLogRecord(const std::uint8_t (&record)[kLogRecordBytes]);
    void addFault(const FaultEntry& fault);
    // Every read of that folder's file table waits delayMs (a slow listing).
    void setListingDelay(FolderKind kind, std::uint32_t delayMs);
    // Every read of the log area waits delayMs (a log search on a slow disk).
    void setLogReadDelay(std::uint32_t delayMs) { m_logReadDelayMs = delayMs; }
    void setLabel(const std::string& label) { m_label = label; }
    void setSerial(std::uint32_t serial) { m_serial = serial; }
    // Writes the tables and the superblock and closes the file.
    [[nodiscard]] bool finish();

    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& why);
    bool writeAt(std::uint64_t offset, const void* data, std::size_t size);

    struct Folder
    {
        std::vector<FileEntry> files;
        std::set<std::string> names; // of files, so that a large folder is written in linear time
        std::uint32_t listingDelayMs = 0;
    };

    std::FILE* m_file = nullptr;
    std::string m_error;
    std::string m_label;
    std::uint32_t m_serial = 0;
    std::map<FolderKind, Folder> m_folders;
    std::vector<std::uint8_t> m_logs;
    std::uint32_t m_logReadDelayMs = 0;
    std::vector<FaultEntry> m_faults;
    std::uint64_t m_end = kDataAreaStart; // next free byte of the data area
    FileEntry* m_current = nullptr;       // the recording being written
};

} // namespace dalvern
