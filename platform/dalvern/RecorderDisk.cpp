/*
 * Opens a recorder disk, translates between library paths and disk, folder and entry names, and
 * reads entries, logs and raw bytes. RecorderDisk::open loads the superblock, then the faults,
 * then the folder table; these stay unchanged afterwards. Later reads go through
 * RecorderDisk::read, which applies the faults and passes pread an explicit offset, so threads
 * sharing a disk do not disturb each other's position. A slow fault makes read wait on the
 * interrupt that the calling thread set with ReadInterrupt::Scope, and an interrupted wait looks
 * to callers like a failed read.
 */
#include "RecorderDisk.h"

#include "dalvern/dalvern.h"
#include "kvsystem/Paths.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dalvern {
namespace {

// Root is left out because its suffix is empty; splitFolderPath falls back to it when none of
// these match.
constexpr FolderKind kPackageFolders[] = {FolderKind::NvrPackage, FolderKind::DvrPackage, FolderKind::DataDir};

bool endsWithIgnoreCase(const std::string& text, const std::string& suffix)
{
    if (suffix.empty() || text.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - std::ptrdiff_t(suffix.size()), [](char a, char b) {
        // tolower needs a value in the unsigned char range, and a plain char may be negative.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// One pointer per thread, not owned: the interrupt must outlive the scope that names it.
thread_local ReadInterrupt* t_interrupt = nullptr;
// For tests: slow stretches not waited out, and how many waits in them were in progress at once.
std::atomic<int> s_cutWaits{0};
std::atomic<int> s_waitsNow{0};
std::atomic<int> s_waitsPeak{0};

bool faultsHonoured()
{
    const char* value = std::getenv(kFaultsVariable);
    // Unset, empty and "0" turn faults off; other text, even "00", turns them on.
    return value && *value && std::strcmp(value, "0") != 0;
}

bool overlaps(std::uint64_t offset, std::uint64_t size, const FaultEntry& fault)
{
    // Both ranges exclude their end, so a read of bytes 0 to 511 does not touch a fault that
    // starts at 512.
    return offset < fault.offset + fault.bytes && fault.offset < offset + size;
}

} // namespace

DiskPath splitFolderPath(const std::string& path)
{
    DiskPath out;
    out.disk = path;
    for (FolderKind kind : kPackageFolders) {
        const std::string suffix = folderSuffix(kind);
        // The suffix includes its final backslash: "E:\datadir0\" gives disk "E:\" and DataDir,
        // while "E:\datadir0" is taken as a root path.
        if (endsWithIgnoreCase(path, suffix)) {
            out.disk = path.substr(0, path.size() - suffix.size());
            out.folder = kind;
            break;
        }
    }
    return out;
}

std::string makeFileName(const DiskPath& where, const std::string& entryName)
{
    std::string name = where.disk;
    // For the root, "/x/d.img" and "a" give "/x/d.img\a". A folder suffix follows the disk text
    // with nothing between, which is the form splitFolderPath looks for.
    if (where.folder == FolderKind::Root) {
        if (name.empty() || (name.back() != '\\' && name.back() != '/'))
            name += '\\';
    } else {
        name += folderSuffix(where.folder);
    }
    return name + entryName;
}

bool splitFileName(const std::string& fileName, DiskPath* where, std::string* entryName)
{
    // Entry names hold no backslash, so the last one marks where the name begins.
    const std::string::size_type slash = fileName.find_last_of('\\');
    if (slash == std::string::npos || slash + 1 >= fileName.size())
        return false;
    *entryName = fileName.substr(slash + 1);
    *where = splitFolderPath(fileName.substr(0, slash + 1));
    // A root name carries the separator that makeFileName added; "E:\" keeps its own.
    std::string& disk = where->disk;
    // "/x/d.img\" loses its backslash, while "E:\" and a lone "\" keep theirs.
    if (where->folder == FolderKind::Root && disk.size() > 1 && !(disk.size() == 3 && disk[1] == ':'))
        disk.pop_back();
    return isEntryName(*entryName);
}

// Remembering the previous pointer lets scopes nest. A scope must end on the thread that created
// it, since it restores that thread's pointer.
ReadInterrupt::Scope::Scope(ReadInterrupt* interrupt) : m_previous(t_interrupt) { t_interrupt = interrupt; }

ReadInterrupt::Scope::~Scope() { t_interrupt = m_previous; }

void ReadInterrupt::interrupt()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that a waiter between testing the flag and going to sleep cannot
        // miss it. Nothing clears the flag, so later waits on this object end at once.
        m_interrupted = true;
    }
    m_wake.notify_all();
}

bool ReadInterrupt::wait(std::uint32_t delayMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate ignores spurious wake-ups and also catches an interrupt that came before the
    // wait began.
    if (!m_wake.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return m_interrupted; }))
        return true;
    s_cutWaits.fetch_add(1);
    return false;
}

int ReadInterrupt::cutWaits()
{
    return s_cutWaits.load();
}

int ReadInterrupt::takeWaitPeak()
{
    // The peak restarts from the waits now in progress rather than from 0, so they count towards
    // the next period as well.
    return s_waitsPeak.exchange(s_waitsNow.load());
}

ReadInterrupt* ReadInterrupt::current() { return t_interrupt; }

std::shared_ptr<RecorderDisk> RecorderDisk::open(const std::string& diskText, int* error)
{
    const std::string native = kvsys::nativePath(diskText);
    // Owning the object from the start means every early return below closes the descriptor
    // through the destructor.
    std::shared_ptr<RecorderDisk> disk(new RecorderDisk);
    do {
        disk->m_fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    } while (disk->m_fd < 0 && errno == EINTR);
    struct stat st;
    // A directory can be opened read-only, so it has to be turned away here.
    if (disk->m_fd < 0 || ::fstat(disk->m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        *error = DALV_ERR_OPEN;
        return nullptr;
    }
    // A block device has no st_size; its end is where a seek to the end lands.
    const off_t end = ::lseek(disk->m_fd, 0, SEEK_END);
    // If the seek fails the size becomes 0, and logRecordCount then reports no records.
    disk->m_sizeBytes = end > 0 ? std::uint64_t(end) : 0;
    std::uint8_t head[kSuperblockBytes];
    // No fault is loaded yet, so this read is neither delayed nor cut.
    if (disk->read(0, head, sizeof head) != sizeof head || !Superblock::decode(head, &disk->m_super)) {
        *error = DALV_ERR_FORMAT;
        return nullptr;
    }
    const Superblock& super = disk->m_super;
    // The fault table first: it governs every later read, the tables' own included. A disk read
    // outside the tests ignores it, so a hostile table cannot stall or blind every reader.
    const std::uint32_t faultCount = faultsHonoured() ? super.faultCount : 0;
    for (std::uint32_t i = 0; i < faultCount; ++i) {
        std::uint8_t bytes[kFaultEntryBytes];
        FaultEntry fault;
        // Uses pread directly, because read would apply the faults already loaded to the rest of
        // their own table.
        if (::pread(disk->m_fd, bytes, sizeof bytes, off_t(super.faultOffset + i * kFaultEntryBytes)) != sizeof bytes
            || !FaultEntry::decode(bytes, &fault)) {
            *error = DALV_ERR_FORMAT;
            return nullptr;
        }
        disk->m_faults.push_back(fault);
    }
    std::vector<std::uint8_t> table(std::size_t(super.folderCount) * kFolderEntryBytes);
    if (disk->read(super.folderTableOffset, table.data(), table.size()) != table.size()) {
        *error = DALV_ERR_READ;
        return nullptr;
    }
    // The checksum is compared before any entry is decoded, so damaged bytes are not taken for
    // folders.
    if (crc32Of(table.data(), table.size()) != super.folderTableCrc) {
        *error = DALV_ERR_FORMAT;
        return nullptr;
    }
    for (std::uint32_t i = 0; i < super.folderCount; ++i) {
        FolderEntry folder;
        // A second folder of the same kind is refused, because folder() would find just the first.
        if (!FolderEntry::decode(&table[i * kFolderEntryBytes], &folder) || disk->folder(folder.kind)) {
            *error = DALV_ERR_FORMAT;
            return nullptr;
        }
        disk->m_folders.push_back(folder);
    }
    return disk;
}

RecorderDisk::~RecorderDisk()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

const FolderEntry* RecorderDisk::folder(FolderKind kind) const
{
    for (const FolderEntry& folder : m_folders) {
        if (folder.kind == kind)
            return &folder;
    }
    return nullptr;
}

int RecorderDisk::readFileEntry(const FolderEntry& folder, std::uint32_t index, FileEntry* out) const
{
    std::uint8_t bytes[kFileEntryBytes];
    // The index is not compared with fileCount; the caller must do that. It is widened before
    // multiplying so that the product cannot overflow 32 bits.
    if (read(folder.fileTableOffset + std::uint64_t(index) * kFileEntryBytes, bytes, sizeof bytes) != sizeof bytes)
        return -1;
    return checkFileEntry(bytes, out);
}

std::uint32_t RecorderDisk::readFileEntries(const FolderEntry& folder, std::uint32_t index, std::uint32_t count,
                                            std::uint8_t* bytes) const
{
    const std::size_t got =
        read(folder.fileTableOffset + std::uint64_t(index) * kFileEntryBytes, bytes, std::size_t(count) * kFileEntryBytes);
    // The division drops an entry that arrived in part: two and a half entries' worth of bytes
    // count as 2.
    return std::uint32_t(got / kFileEntryBytes);
}

int RecorderDisk::checkFileEntry(const std::uint8_t* bytes, FileEntry* out) const
{
    if (!FileEntry::decode(bytes, out))
        return 0;
    // A recording must lie inside the data area, and its end must not wrap past 2^64 (a hostile
    // superblock can make the data area itself do so).
    const Superblock& s = m_super;
    // The order matters: the first two tests keep the subtractions in the last from going below
    // zero. With an area starting at 1000 and 500 bytes long, offset 1400 with 100 bytes passes
    // (400 against 400), and with 101 bytes it fails (400 against 399).
    if (out->dataOffset < s.dataOffset || out->dataBytes > s.dataBytes || out->dataBytes > ~out->dataOffset
        || out->dataOffset - s.dataOffset > s.dataBytes - out->dataBytes)
        return 0;
    return 1;
}

bool RecorderDisk::findFile(FolderKind kind, const std::string& name, FileEntry* out, int* error) const
{
    const FolderEntry* entries = folder(kind);
    if (!entries) {
        *error = DALV_ERR_NO_FOLDER;
        return false;
    }
    for (std::uint32_t i = 0; i < entries->fileCount; ++i) {
        // Entries that were read but are not valid are skipped. A read failure ends the search, as
        // the unread entry might be the one wanted. After a false result *out may hold another
        // file's entry.
        const int got = readFileEntry(*entries, i, out);
        if (got < 0) {
            *error = DALV_ERR_READ;
            return false;
        }
        if (got > 0 && out->name == name)
            return true;
    }
    *error = DALV_ERR_NOT_FOUND;
    return false;
}

std::uint32_t RecorderDisk::logRecordCount() const
{
    if (m_super.logOffset >= m_sizeBytes)
        return 0;
    const std::uint64_t fitting = (m_sizeBytes - m_super.logOffset) / kLogRecordBytes;
    // The smaller value is chosen in 64 bits, so a very large quotient is not truncated before the
    // comparison.
    return std::uint32_t(std::min<std::uint64_t>(m_super.logCount, fitting));
}

bool RecorderDisk::readLogRecord(std::uint32_t index, std::uint8_t* out) const
{
    return index < logRecordCount()
        && read(m_super.logOffset + std::uint64_t(index) * kLogRecordBytes, out, kLogRecordBytes) == kLogRecordBytes;
}

std::size_t RecorderDisk::read(std::uint64_t offset, void* data, std::size_t size) const
{
    std::size_t allowed = size;
    // Every overlapping fault counts: slow ones add their waits together, and unreadable ones
    // shorten the read to the bytes before the nearest. A read of 4096 bytes at 1000 with an
    // unreadable stretch at 3000 gets at most 2000; one that starts inside the stretch gets 0.
    for (const FaultEntry& fault : m_faults) {
        if (!overlaps(offset, size, fault))
            continue;
        if (fault.kind == FaultKind::Slow) {
            const std::uint32_t delayMs = std::min(fault.delayMs, kMaxFaultDelayMs);
            const int now = s_waitsNow.fetch_add(1) + 1;
            int peak = s_waitsPeak.load();
            // A failed exchange reloads peak, so the loop ends once this thread's count is stored
            // or another thread has stored one at least as high.
            while (now > peak && !s_waitsPeak.compare_exchange_weak(peak, now)) {
            }
            bool cut = false;
            if (ReadInterrupt* interrupt = ReadInterrupt::current())
                cut = !interrupt->wait(delayMs);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            // Lowered before the early return, so that a cut wait also leaves the count balanced.
            s_waitsNow.fetch_sub(1);
            if (cut)
                return 0;
        } else
            allowed = std::min<std::uint64_t>(allowed, fault.offset > offset ? fault.offset - offset : 0);
    }
    std::size_t done = 0;
    while (done < allowed) {
        // pread may return fewer bytes than asked, so the loop continues from where it stopped
        // until the allowed bytes are in, the disk ends or an error other than EINTR occurs.
        const ssize_t got = ::pread(m_fd, static_cast<char*>(data) + done, allowed - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

} // namespace dalvern
