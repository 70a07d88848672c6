/*
 * Builds a recorder-disk image in one pass: open creates the file, each recording is written
 * between beginRecording and endRecording, and finish adds the tables and the superblock.
 * Recording data goes straight to the file at m_end, while entries, log records and faults are
 * kept in memory until finish knows their offsets. One recording can be open at a time. The first
 * error stays in m_error and makes finish fail, so a caller may check just the last result.
 */
#include "dalvern/DiskImageWriter.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace dalvern {

DiskImageWriter::~DiskImageWriter()
{
    if (m_file)
        std::fclose(m_file);
}

bool DiskImageWriter::fail(const std::string& why)
{
    // Later failures are often consequences of the first, so its message is the one kept.
    if (m_error.empty())
        m_error = why;
    return false;
}

bool DiskImageWriter::open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "w+b");
    if (!m_file)
        return fail("cannot create " + path + ": " + std::strerror(errno));
    return true;
}

bool DiskImageWriter::writeAt(std::uint64_t offset, const void* data, std::size_t size)
{
    if (!m_file)
        return fail("image not open");
    // Seeking before each write makes the offset explicit, and sectors skipped for alignment read
    // back as zeros.
    if (fseeko(m_file, off_t(offset), SEEK_SET) != 0 || std::fwrite(data, 1, size, m_file) != size)
        return fail(std::string("write failed: ") + std::strerror(errno));
    return true;
}

void DiskImageWriter::addFolder(FolderKind kind)
{
    // The lookup itself creates the folder if it is new and leaves an existing one alone. A folder
    // without files still gets an entry in the folder table.
    m_folders[kind];
}

int DiskImageWriter::beginRecording(FolderKind kind, const FileEntry& entry)
{
    if (m_current || !isEntryName(entry.name) || !isDateDigits(entry.start) || !isDateDigits(entry.end)
        || entry.end < entry.start) {
        fail("recording entry not valid: " + entry.name);
        return -1;
    }
    Folder& folder = m_folders[kind];
    // RecorderDisk::findFile returns the first match, so a second file of the same name could not
    // be reached by name.
    if (!folder.names.insert(entry.name).second) {
        fail("file name given twice in one folder: " + entry.name);
        return -1;
    }
    // Rounds up to a sector boundary: with 512-byte sectors, 1000 becomes 1024 and 1024 stays.
    m_end = (m_end + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
    folder.files.push_back(entry);
    // The pointer into the list holds because no further entry can be added to it until
    // endRecording clears m_current.
    m_current = &folder.files.back();
    // Whatever offset and length the caller's entry carried are replaced here; appendData then
    // counts the bytes.
    m_current->dataOffset = m_end;
    m_current->dataBytes = 0;
    return int(folder.files.size() - 1);
}

bool DiskImageWriter::appendData(const void* data, std::size_t size)
{
    if (!m_current)
        return fail("no recording started");
    if (!writeAt(m_end, data, size))
        return false;
    // The end and the length advance after a successful write, so they cover written bytes only.
    m_end += size;
    m_current->dataBytes += size;
    return true;
}

bool DiskImageWriter::endRecording()
{
    if (!m_current)
        return fail("no recording started");
    m_current = nullptr;
    return true;
}

const FileEntry* DiskImageWriter::recording(FolderKind kind, int index) const
{
    auto it = m_folders.find(kind);
    if (it == m_folders.end() || index < 0 || std::size_t(index) >= it->second.files.size())
        return nullptr;
    // This is the live entry, so for a recording still open dataBytes shows the length so far.
    return &it->second.files[std::size_t(index)];
}

void DiskImageWriter::addLogRecord(const std::uint8_t (&record)[kLogRecordBytes])
{
    m_logs.insert(m_logs.end(), record, record + kLogRecordBytes);
}

void DiskImageWriter::addFault(const FaultEntry& fault)
{
    m_faults.push_back(fault);
}

void DiskImageWriter::setListingDelay(FolderKind kind, std::uint32_t delayMs)
{
    // Creates the folder if needed. The delay takes effect in finish, as a slow fault over the
    // folder's file table.
    m_folders[kind].listingDelayMs = delayMs;
}

bool DiskImageWriter::finish()
{
    if (m_current)
        return fail("a recording is still open");
    // If an earlier step failed, fail keeps that message instead of this one.
    if (!m_error.empty() || !m_file)
        return fail("image not open");

    Superblock super;
    super.serial = m_serial;
    super.label = m_label;
    super.dataOffset = kDataAreaStart;
    super.dataBytes = m_end - kDataAreaStart;
    std::uint64_t at = (m_end + kSectorBytes - 1) / kSectorBytes * kSectorBytes;

    std::vector<std::uint8_t> folderTable;
    // Working on a copy keeps the delays added below out of m_faults.
    std::vector<FaultEntry> faults = m_faults;
    for (auto& item : m_folders) {
        FolderEntry folder;
        folder.kind = item.first;
        folder.fileCount = std::uint32_t(item.second.files.size());
        // File tables are written before the folder table because each folder entry must hold its
        // table's offset. An empty folder records an offset too, but its count of 0 means nothing
        // is read there.
        folder.fileTableOffset = at;
        for (const FileEntry& file : item.second.files) {
            const auto bytes = file.encode();
            if (!writeAt(at, bytes.data(), bytes.size()))
                return false;
            at += bytes.size();
        }
        if (item.second.listingDelayMs > 0 && folder.fileCount > 0) {
            FaultEntry slow;
            slow.kind = FaultKind::Slow;
            slow.offset = folder.fileTableOffset;
            slow.bytes = at - folder.fileTableOffset;
            slow.delayMs = item.second.listingDelayMs;
            faults.push_back(slow);
        }
        const auto bytes = folder.encode();
        folderTable.insert(folderTable.end(), bytes.begin(), bytes.end());
    }
    super.folderCount = std::uint32_t(m_folders.size());
    super.folderTableOffset = at;
    super.folderTableCrc = crc32Of(folderTable.data(), folderTable.size());
    if (!folderTable.empty() && !writeAt(at, folderTable.data(), folderTable.size()))
        return false;
    at += folderTable.size();

    super.logOffset = at;
    super.logCount = std::uint32_t(m_logs.size() / kLogRecordBytes);
    if (!m_logs.empty() && !writeAt(at, m_logs.data(), m_logs.size()))
        return false;
    if (m_logReadDelayMs > 0 && !m_logs.empty()) {
        FaultEntry slow;
        slow.kind = FaultKind::Slow;
        slow.offset = at;
        slow.bytes = m_logs.size();
        slow.delayMs = m_logReadDelayMs;
        faults.push_back(slow);
    }
    at += m_logs.size();

    // Checked after the listing and log delays have joined the caller's faults, since
    // Superblock::decode refuses a larger count.
    if (faults.size() > kMaxFaults)
        return fail("too many faults");
    super.faultOffset = at;
    super.faultCount = std::uint32_t(faults.size());
    for (const FaultEntry& fault : faults) {
        const auto bytes = fault.encode();
        if (!writeAt(at, bytes.data(), bytes.size()))
            return false;
        at += bytes.size();
    }
    at = (at + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
    super.diskBytes = at;
    // The superblock comes last because it holds the offsets, counts and checksum settled above.
    const auto head = super.encode();
    if (!writeAt(0, head.data(), head.size()))
        return false;
    // The image is as long as the disk it stands for, so a reader sees every table in it.
    if (std::fflush(m_file) != 0 || ftruncate(fileno(m_file), off_t(at)) != 0)
        return fail(std::string("write failed: ") + std::strerror(errno));
    const bool closed = std::fclose(m_file) == 0;
    // Cleared even if closing failed, so that the destructor does not close the file a second
    // time.
    m_file = nullptr;
    return closed || fail("close failed");
}

} // namespace dalvern
