/*
 * Turns the superblock, folder, file and fault records into fixed byte layouts and back, and holds
 * the text checks that the writing and reading sides share. Each encode starts from a zeroed array
 * and puts its fields at literal offsets, so bytes without a field stay zero. The matching decode
 * uses the same offsets, so a moved field must change in both. A decode checks what it can from
 * the record by itself and returns false on a bad one, leaving *out as it was.
 */
#include "dalvern/DiskFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace dalvern {
namespace {

// Shifting puts the low byte first whatever the host's byte order: 0x01020304 is stored as 04 03
// 02 01.
void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

void put64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t* p)
{
    // Starting from the highest byte, each step pushes the earlier ones up by eight bits, which
    // undoes put32.
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

std::uint64_t get64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Copies at most size - 1 characters, so the field always ends in a NUL.
void putText(std::uint8_t* p, std::size_t size, const std::string& text)
{
    // Clearing the field first supplies the NUL and the padding. A 40-character text in a 32-byte
    // field keeps 31 characters. The size must be at least 1, because size - 1 would wrap for 0.
    std::memset(p, 0, size);
    std::memcpy(p, text.data(), std::min(text.size(), size - 1));
}

// A text field is read up to its first NUL and never beyond its size.
std::string getText(const std::uint8_t* p, std::size_t size)
{
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(p, 0, size));
    return std::string(reinterpret_cast<const char*>(p), end ? std::size_t(end - p) : size);
}

bool inRange(const std::string& text, std::size_t at, int low, int high)
{
    // Both characters must already be known to be digits; isDateDigits tests the whole text before
    // it calls this.
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value >= low && value <= high;
}

} // namespace

const char* folderSuffix(FolderKind kind)
{
    switch (kind) {
    case FolderKind::Root:
        return "";
    case FolderKind::NvrPackage:
        return "_NVR_DIR_\\Package000\\";
    case FolderKind::DvrPackage:
        return "_DVR_DIR_\\Package000\\";
    case FolderKind::DataDir:
        return "datadir0\\";
    }
    return "";
}

bool isFolderKind(std::uint32_t code)
{
    // The two comparisons cover every kind just as long as Root has the lowest value, DataDir the
    // highest, and no gap lies between.
    return code >= std::uint32_t(FolderKind::Root) && code <= std::uint32_t(FolderKind::DataDir);
}

std::uint32_t crc32Of(const void* data, std::size_t size)
{
    // The inner call with Z_NULL yields zlib's starting value. The size is narrowed to uInt, so it
    // must fit that type.
    return std::uint32_t(::crc32(::crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(data), uInt(size)));
}

bool isEntryName(const std::string& name)
{
    // The explicit length 3 keeps the NUL in the search set. A separator in a name would break
    // splitFileName, and a NUL would cut the name short in getText.
    return !name.empty() && name.size() <= kMaxEntryNameChars && name.find_first_of(std::string("\\/\0", 3)) == std::string::npos;
}

bool isDateDigits(const std::string& text)
{
    if (text.size() != kDateDigits || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // The year is not limited, and the day is not matched to the month: 20230231000000 passes.
    return inRange(text, 4, 1, 12) && inRange(text, 6, 1, 31) && inRange(text, 8, 0, 23) && inRange(text, 10, 0, 59)
        && inRange(text, 12, 0, 59);
}

std::array<std::uint8_t, kSuperblockBytes> Superblock::encode() const
{
    std::array<std::uint8_t, kSuperblockBytes> b{};
    std::memcpy(b.data(), kDiskMagic, sizeof kDiskMagic);
    put32(&b[8], kDiskVersion);
    put32(&b[12], kSuperblockBytes);
    put64(&b[16], diskBytes);
    put32(&b[24], serial);
    put32(&b[28], folderCount);
    put64(&b[32], folderTableOffset);
    put32(&b[40], folderTableCrc);
    put32(&b[44], kLogRecordBytes);
    put64(&b[48], logOffset);
    put32(&b[56], logCount);
    put32(&b[60], faultCount);
    put64(&b[64], faultOffset);
    put64(&b[72], dataOffset);
    put64(&b[80], dataBytes);
    putText(&b[88], 32, label);
    // The checksum covers the 508 bytes before it, so it must be computed after every other field
    // is in place.
    put32(&b[508], crc32Of(b.data(), 508));
    return b;
}

bool Superblock::decode(const std::uint8_t* b, Superblock* out)
{
    if (std::memcmp(b, kDiskMagic, sizeof kDiskMagic) != 0 || get32(&b[8]) != kDiskVersion
        || get32(&b[12]) != kSuperblockBytes || get32(&b[44]) != kLogRecordBytes || get32(&b[508]) != crc32Of(b, 508))
        return false;
    Superblock s;
    s.diskBytes = get64(&b[16]);
    s.serial = get32(&b[24]);
    s.folderCount = get32(&b[28]);
    s.folderTableOffset = get64(&b[32]);
    s.folderTableCrc = get32(&b[40]);
    s.logOffset = get64(&b[48]);
    s.logCount = get32(&b[56]);
    s.faultCount = get32(&b[60]);
    s.faultOffset = get64(&b[64]);
    s.dataOffset = get64(&b[72]);
    s.dataBytes = get64(&b[80]);
    s.label = getText(&b[88], 32);
    // These limits bound the table that RecorderDisk::open allocates and the number of faults it
    // loads, whatever counts the disk states.
    if (s.folderCount > kMaxFolders || s.faultCount > kMaxFaults)
        return false;
    *out = s;
    return true;
}

std::array<std::uint8_t, kFolderEntryBytes> FolderEntry::encode() const
{
    std::array<std::uint8_t, kFolderEntryBytes> b{};
    put32(&b[0], std::uint32_t(kind));
    put32(&b[4], fileCount);
    put64(&b[8], fileTableOffset);
    put32(&b[16], kFileEntryBytes);
    // The suffix text is written but not read back; decode takes the folder from the kind code.
    putText(&b[24], 40, folderSuffix(kind));
    return b;
}

bool FolderEntry::decode(const std::uint8_t* b, FolderEntry* out)
{
    if (!isFolderKind(get32(&b[0])) || get32(&b[16]) != kFileEntryBytes)
        return false;
    out->kind = FolderKind(get32(&b[0]));
    out->fileCount = get32(&b[4]);
    out->fileTableOffset = get64(&b[8]);
    return true;
}

std::array<std::uint8_t, kFileEntryBytes> FileEntry::encode() const
{
    std::array<std::uint8_t, kFileEntryBytes> b{};
    putText(&b[0], 32, name);
    putText(&b[32], 16, start);
    putText(&b[48], 16, end);
    put32(&b[64], std::uint32_t(channel));
    put32(&b[68], std::uint32_t(recordType));
    put64(&b[72], dataOffset);
    put64(&b[80], dataBytes);
    return b;
}

bool FileEntry::decode(const std::uint8_t* b, FileEntry* out)
{
    FileEntry e;
    e.name = getText(&b[0], 32);
    e.start = getText(&b[32], 16);
    e.end = getText(&b[48], 16);
    e.channel = std::int32_t(get32(&b[64]));
    e.recordType = std::int32_t(get32(&b[68]));
    e.dataOffset = get64(&b[72]);
    e.dataBytes = get64(&b[80]);
    // Both times have the same number of digits, largest unit first, so comparing the strings
    // compares the times. Data offsets are left to RecorderDisk::checkFileEntry, which knows the
    // data area.
    if (!isEntryName(e.name) || !isDateDigits(e.start) || !isDateDigits(e.end) || e.end < e.start)
        return false;
    *out = e;
    return true;
}

std::array<std::uint8_t, kFaultEntryBytes> FaultEntry::encode() const
{
    std::array<std::uint8_t, kFaultEntryBytes> b{};
    put64(&b[0], offset);
    put64(&b[8], bytes);
    put32(&b[16], std::uint32_t(kind));
    put32(&b[20], delayMs);
    return b;
}

bool FaultEntry::decode(const std::uint8_t* b, FaultEntry* out)
{
    const std::uint32_t kind = get32(&b[16]);
    if (kind != std::uint32_t(FaultKind::Unreadable) && kind != std::uint32_t(FaultKind::Slow))
        return false;
    out->offset = get64(&b[0]);
    out->bytes = get64(&b[8]);
    out->kind = FaultKind(kind);
    out->delayMs = get32(&b[20]);
    return true;
}

} // namespace dalvern
