// Read side of the recorder-disk format: one open disk (image file, block device or partition),
// always read-only, with the media faults its fault table describes.
#pragma once

#include "dalvern/DiskFormat.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dalvern {

// Lets a stop cut short the wait of a slow read on another thread. A thread names the interrupt
// its reads obey with ReadInterrupt::Scope; reads outside any scope wait the bounded delay.
class ReadInterrupt
{
public:
    class Scope
    {
    public:
        explicit Scope(ReadInterrupt* interrupt);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadInterrupt* m_previous;
    };

    void interrupt();
    // Waits up to delayMs; false when interrupted (now or before).
    bool wait(std::uint32_t delayMs);
    // The interrupt of the calling thread's innermost scope, or null.
    static ReadInterrupt* current();
    // How many waits an interrupt has cut short so far, in the whole process.
    static int cutWaits();
    // The most slow-stretch waits in progress at one time since the last call.
    static int takeWaitPeak();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_interrupted = false;
};

// A library path split into the disk text and the recorder folder behind it.
struct DiskPath
{
    std::string disk;                // as given: "\\.\PHYSICALDRIVE1", "E:\", "/path/disk.img"
    FolderKind folder = FolderKind::Root;
};

// "<disk text>[<folder suffix>]" -> disk and folder. The folder suffix is matched without regard
// to case; a path without one names the disk root.
DiskPath splitFolderPath(const std::string& path);
// A record's file name: disk text, folder, and the name in the folder's table. The root of a disk
// text that does not end in a separator gets one, so that the name can be split again.
std::string makeFileName(const DiskPath& where, const std::string& entryName);
// The reverse of makeFileName; false when the text has no entry name.
bool splitFileName(const std::string& fileName, DiskPath* where, std::string* entryName);

class RecorderDisk
{
public:
    // Opens the disk that a disk text names (through the volume table), read-only, and checks its
    // superblock and folder table. Null on failure with *error set to a DALV_ERR_ code.
    static std::shared_ptr<RecorderDisk> open(const std::string& diskText, int* error);
    ~RecorderDisk();
    RecorderDisk(const RecorderDisk&) = delete;
    RecorderDisk& operator=(const RecorderDisk&) = delete;

    const Superblock& superblock() const { return m_super; }
    // Null when the disk has no such folder.
    const FolderEntry* folder(FolderKind kind) const;
    // Reads entry `index` of a folder's file table. 1 = read and valid, 0 = read but not a valid
    // entry, -1 = read failure.
    int readFileEntry(const FolderEntry& folder, std::uint32_t index, FileEntry* out) const;
    // Reads up to count entries from `index` into bytes (kFileEntryBytes each); returns the
    // entries read whole (fewer on a read failure).
    std::uint32_t readFileEntries(const FolderEntry& folder, std::uint32_t index, std::uint32_t count,
                                  std::uint8_t* bytes) const;
    // Decodes one entry read by readFileEntries: 1 valid, 0 not a valid entry.
    int checkFileEntry(const std::uint8_t* bytes, FileEntry* out) const;
    // Whether the fault table is honoured for this disk (a test device; see DiskFormat.h).
    bool hasFaults() const { return !m_faults.empty(); }
    // Finds a file by its name in a folder; false when absent or unreadable (*error tells).
    bool findFile(FolderKind kind, const std::string& name, FileEntry* out, int* error) const;
    bool readLogRecord(std::uint32_t index, std::uint8_t* out) const;
    // The records of the device-log area that lie on the disk: the superblock's count, cut at the
    // disk's end, so that a count no recorder wrote never sends a search past the last byte.
    std::uint32_t logRecordCount() const;
    // Reads up to size bytes at offset; returns the bytes read before a fault or the end of the
    // disk. Fewer than size means a read failure (also when the thread's ReadInterrupt fires
    // during a slow stretch's wait).
    std::size_t read(std::uint64_t offset, void* data, std::size_t size) const;

private:
    RecorderDisk() = default;

    int m_fd = -1;
    std::uint64_t m_sizeBytes = 0; // as the device or image reports it at open
    Superblock m_super;
    std::vector<FolderEntry> m_folders;
    std::vector<FaultEntry> m_faults;
};

} // namespace dalvern
