// Our recorder-disk format: the on-disk layout that the disk library reads and that the image
// writer produces. Byte by byte in docs/formats.md ("Recorder disk"). All numbers little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dalvern {

constexpr char kDiskMagic[8] = {'K', 'V', 'R', 'D', 'I', 'S', 'K', '1'};
constexpr std::uint32_t kDiskVersion = 1;
constexpr std::uint32_t kSuperblockBytes = 512;
constexpr std::uint32_t kFolderEntryBytes = 64;
constexpr std::uint32_t kFileEntryBytes = 128;
constexpr std::uint32_t kLogRecordBytes = 68;
constexpr std::uint32_t kFaultEntryBytes = 24;
constexpr std::uint32_t kMaxFolders = 4;
constexpr std::uint32_t kMaxFaults = 4096;
// Recordings start on sector boundaries; the first one after the reserved head of the disk.
constexpr std::uint64_t kSectorBytes = 512;
constexpr std::uint64_t kDataAreaStart = 4096;
// File names within a folder: 1..31 characters, no '\', '/' or NUL.
constexpr std::size_t kMaxEntryNameChars = 31;
constexpr std::size_t kDateDigits = 14; // "YYYYMMDDhhmmss"

// The recorder folders, by their on-disk code. The text is what follows the disk text in a path.
enum class FolderKind : std::uint32_t {
    Root = 1,    // the disk itself
    NvrPackage,  // "_NVR_DIR_\Package000\"
    DvrPackage,  // "_DVR_DIR_\Package000\"
    DataDir,     // "datadir0\"
};
const char* folderSuffix(FolderKind kind);
bool isFolderKind(std::uint32_t code);

// The fault table is a test device: it is honoured only when this environment variable is set (and
// not "0") as a disk opens. No slow stretch makes a single read wait longer than kMaxFaultDelayMs.
constexpr const char* kFaultsVariable = "KORVANE_DISK_FAULTS";
constexpr std::uint32_t kMaxFaultDelayMs = 1000;

enum class FaultKind : std::uint32_t {
    Unreadable = 1, // every read touching the region fails (a bad stretch of the media)
    Slow,           // every read touching the region first waits delayMs (a failing, retrying disk)
};

struct Superblock
{
    std::uint64_t diskBytes = 0;
    std::uint32_t serial = 0;
    std::uint32_t folderCount = 0;
    std::uint64_t folderTableOffset = 0;
    std::uint32_t folderTableCrc = 0;
    std::uint64_t logOffset = 0;
    std::uint32_t logCount = 0;
    std::uint64_t faultOffset = 0;
    std::uint32_t faultCount = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;
    std::string label; // up to 31 characters

    std::array<std::uint8_t, kSuperblockBytes> encode() const;
    // False when magic, version, size or checksum do not match.
    static bool decode(const std::uint8_t* bytes, Superblock* out);
};

struct FolderEntry
{
    FolderKind kind = FolderKind::Root;
    std::uint32_t fileCount = 0;
    std::uint64_t fileTableOffset = 0;

    std::array<std::uint8_t, kFolderEntryBytes> encode() const;
    static bool decode(const std::uint8_t* bytes, FolderEntry* out);
};

struct FileEntry
{
    std::string name;
    std::string start; // 14 digits, local time
    std::string end;
    std::int32_t channel = 0;    // as the library counts it in this folder
    std::int32_t recordType = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;

    std::array<std::uint8_t, kFileEntryBytes> encode() const;
    // False for an entry that cannot describe a file (bad name, date texts, or extent); such an
    // entry is passed over by finds.
    static bool decode(const std::uint8_t* bytes, FileEntry* out);
};

struct FaultEntry
{
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    FaultKind kind = FaultKind::Unreadable;
    std::uint32_t delayMs = 0;

    std::array<std::uint8_t, kFaultEntryBytes> encode() const;
    static bool decode(const std::uint8_t* bytes, FaultEntry* out);
};

bool isEntryName(const std::string& name);
bool isDateDigits(const std::string& text);
// CRC-32 as zlib computes it.
std::uint32_t crc32Of(const void* data, std::size_t size);

} // namespace dalvern
