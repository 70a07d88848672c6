// The DALV_ calls: handle tables over finds, log finds and streams.
#include "dalvern/dalvern.h"

#include "RecorderDisk.h"
#include "Stream.h"
#include "kvsc/StreamCoding.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

using namespace dalvern;

namespace {

constexpr std::uint32_t kMaxLogRecords = 2000;
// A log find reads the log area this many records at a time: a long log costs few reads.
constexpr std::uint32_t kLogReadRecords = 4096;
// One DALV_FindNextLog call looks at no more records than this, so that a caller can stop a
// search between calls however few records match.
constexpr std::uint32_t kLogRecordsPerCall = kLogReadRecords;
constexpr int kMaxBlockKiB = 1024;
constexpr int kDefaultBlockKiB = 8;

thread_local int t_lastError = DALV_OK;

int failWith(int code)
{
    t_lastError = code;
    return -1;
}

struct FileFind
{
    std::shared_ptr<RecorderDisk> disk;
    FolderEntry folder;
    DiskPath where;
    int channel = -1;
    int recordType = 0;
    std::string start;
    std::string end;
    std::uint32_t next = 0;
    // Entries read ahead from `bufferFirst` on (disks without a fault table only).
    std::vector<std::uint8_t> buffer;
    std::uint32_t bufferFirst = 0;
    std::uint32_t bufferCount = 0;
};

// A listing reads this many table entries at a time, so that a large folder costs one read per
// block rather than per entry; a caller can still stop between entries.
constexpr std::uint32_t kFindReadAhead = 128;

// Entry find.next of the folder, as readFileEntry answers. Disks with a fault table (the test
// device) read every entry on its own, so that faults meet each entry as before.
int nextFileEntry(FileFind& find, FileEntry* out)
{
    if (find.disk->hasFaults())
        return find.disk->readFileEntry(find.folder, find.next, out);
    if (find.next < find.bufferFirst || find.next >= find.bufferFirst + find.bufferCount) {
        const std::uint32_t count = std::min(kFindReadAhead, find.folder.fileCount - find.next);
        find.buffer.resize(std::size_t(count) * kFileEntryBytes);
        find.bufferFirst = find.next;
        find.bufferCount = find.disk->readFileEntries(find.folder, find.next, count, find.buffer.data());
        if (find.bufferCount == 0)
            return -1;
    }
    return find.disk->checkFileEntry(&find.buffer[std::size_t(find.next - find.bufferFirst) * kFileEntryBytes], out);
}

struct LogFind
{
    std::shared_ptr<RecorderDisk> disk;
    int major = 0;
    int minor = 0;
    std::string start;
    std::string end;
    std::uint32_t count = 0; // records of the log area that lie on the disk
    std::uint32_t next = 0;
    std::uint32_t delivered = 0;
    std::vector<std::uint8_t> buffer; // records bufferFirst.. as read
    std::uint32_t bufferFirst = 0;
    std::uint32_t bufferCount = 0;
};

// Copies log record find.next (below count) out of the read-ahead buffer, refilling it when
// needed; false on a read failure at that record (the records before a fault are still given).
bool nextLogRecord(LogFind& find, std::uint32_t count, std::uint8_t* out)
{
    if (find.next < find.bufferFirst || find.next - find.bufferFirst >= find.bufferCount) {
        const std::uint32_t records = std::min(kLogReadRecords, count - find.next);
        find.buffer.resize(std::size_t(records) * kLogRecordBytes);
        const std::size_t got =
            find.disk->read(find.disk->superblock().logOffset + std::uint64_t(find.next) * kLogRecordBytes,
                            find.buffer.data(), find.buffer.size());
        find.bufferFirst = find.next;
        find.bufferCount = std::uint32_t(got / kLogRecordBytes);
        if (find.bufferCount == 0)
            return false;
    }
    std::memcpy(out, &find.buffer[std::size_t(find.next - find.bufferFirst) * kLogRecordBytes],
                kLogRecordBytes);
    return true;
}

// One table for every kind of handle, so that no two open things share a number.
struct Handles
{
    std::mutex mutex;
    int next = 0;
    std::map<int, std::shared_ptr<FileFind>> finds;
    std::map<int, std::shared_ptr<LogFind>> logs;
    std::map<int, std::shared_ptr<Stream>> streams;

    bool used(int handle) const { return finds.count(handle) || logs.count(handle) || streams.count(handle); }
    // Under the mutex. Numbers are not reused soon, so a late call on a closed handle misses.
    int allocate()
    {
        for (int tries = 0; tries < 1 << 20; ++tries) {
            const int handle = next;
            next = next == INT_MAX ? 0 : next + 1;
            if (!used(handle))
                return handle;
        }
        return -1;
    }
};

Handles& handles()
{
    static Handles table;
    return table;
}

template <typename T>
std::shared_ptr<T> lookup(std::map<int, std::shared_ptr<T>>& map, int handle)
{
    std::lock_guard<std::mutex> lock(handles().mutex);
    auto it = map.find(handle);
    return it == map.end() ? nullptr : it->second;
}

template <typename T>
std::shared_ptr<T> take(std::map<int, std::shared_ptr<T>>& map, int handle)
{
    std::lock_guard<std::mutex> lock(handles().mutex);
    auto it = map.find(handle);
    if (it == map.end())
        return nullptr;
    std::shared_ptr<T> item = it->second;
    map.erase(it);
    return item;
}

template <typename T>
int insert(std::map<int, std::shared_ptr<T>>& map, std::shared_ptr<T> item)
{
    std::lock_guard<std::mutex> lock(handles().mutex);
    const int handle = handles().allocate();
    if (handle < 0)
        return failWith(DALV_ERR_RESOURCE);
    map[handle] = std::move(item);
    t_lastError = DALV_OK;
    return handle;
}

// The open item behind a handle, for a call that fills a record; null (error set) otherwise.
template <typename T>
std::shared_ptr<T> itemFor(std::map<int, std::shared_ptr<T>>& map, int handle, const void* record)
{
    std::shared_ptr<T> item = lookup(map, handle);
    if (!item || !record) {
        t_lastError = item ? DALV_ERR_PARAM : DALV_ERR_HANDLE;
        return nullptr;
    }
    return item;
}

bool validTime(const DALV_TIME* time)
{
    return time && isDateDigits(dateDigits(*time));
}

void copyText(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

bool overlaps(const FileEntry& file, const std::string& start, const std::string& end)
{
    return file.start <= end && start <= file.end;
}

// Reads the first 40 bytes of a recording. 1 = a stream header of ours (kept in *header),
// 0 = the recording has none, -1 = read failure.
int readHeader(const RecorderDisk& disk, const FileEntry& file, std::array<std::uint8_t, 40>* header)
{
    std::array<std::uint8_t, 40> bytes{};
    if (file.dataBytes < bytes.size())
        return 0;
    if (disk.read(file.dataOffset, bytes.data(), bytes.size()) != bytes.size())
        return -1;
    // Only the analyser judges a header; here it is enough that it is one of ours.
    const kvsc::HeaderStatus status = kvsc::decodeHeader(bytes.data(), bytes.size());
    if (status == kvsc::HeaderStatus::BadMagic || status == kvsc::HeaderStatus::TooShort)
        return 0;
    *header = bytes;
    return 1;
}

std::size_t blockBytes(int blockKiB)
{
    return std::size_t(blockKiB >= 1 && blockKiB <= kMaxBlockKiB ? blockKiB : kDefaultBlockKiB) * 1024;
}

int startStream(Stream::Options options)
{
    auto stream = std::make_shared<Stream>(std::move(options));
    std::lock_guard<std::mutex> lock(handles().mutex);
    const int handle = handles().allocate();
    if (handle < 0)
        return failWith(DALV_ERR_RESOURCE);
    // Started under the table lock, so that a callback that stops its own stream finds it.
    if (!stream->start(handle))
        return failWith(DALV_ERR_RESOURCE);
    handles().streams[handle] = stream;
    t_lastError = DALV_OK;
    return handle;
}

} // namespace

int DALV_FindFile(const char* path, int channel, int recordType, const DALV_TIME* start, const DALV_TIME* end)
{
    if (!path || !*path || !validTime(start) || !validTime(end))
        return failWith(DALV_ERR_PARAM);
    auto find = std::make_shared<FileFind>();
    find->where = splitFolderPath(path);
    // Every name found here must fit the record's 100 bytes with its zero.
    if (makeFileName(find->where, std::string(kMaxEntryNameChars, 'x')).size() >= sizeof(DALV_FILE_RECORD::fileName))
        return failWith(DALV_ERR_PATH_LONG);
    int error = DALV_OK;
    find->disk = RecorderDisk::open(find->where.disk, &error);
    if (!find->disk)
        return failWith(error);
    const FolderEntry* folder = find->disk->folder(find->where.folder);
    if (!folder)
        return failWith(DALV_ERR_NO_FOLDER);
    find->folder = *folder;
    find->channel = channel;
    find->recordType = recordType;
    find->start = dateDigits(*start);
    find->end = dateDigits(*end);
    return insert(handles().finds, find);
}

int DALV_FindNextFileEx(int handle, DALV_FILE_RECORD* record)
{
    std::shared_ptr<FileFind> find = itemFor(handles().finds, handle, record);
    if (!find)
        return 0;
    // One entry per call, so that a stop between calls ends a long listing early.
    while (find->next < find->folder.fileCount) {
        FileEntry file;
        const int got = nextFileEntry(*find, &file);
        if (got < 0) {
            t_lastError = DALV_ERR_READ;
            find->next = find->folder.fileCount;
            return 0;
        }
        ++find->next;
        if (got == 0 || (find->channel != -1 && file.channel != find->channel)
            || (find->recordType != 0 && file.recordType != find->recordType) || !overlaps(file, find->start, find->end))
            continue;
        std::memset(record, 0, sizeof *record);
        copyText(record->fileName, sizeof record->fileName, makeFileName(find->where, file.name));
        copyText(record->startTime, sizeof record->startTime, file.start);
        copyText(record->endTime, sizeof record->endTime, file.end);
        record->fileSize = std::uint32_t(file.dataBytes);
        record->channel = file.channel;
        record->recordType = file.recordType;
        t_lastError = DALV_OK;
        return 1;
    }
    return 0;
}

void DALV_FindClose(int handle)
{
    t_lastError = take(handles().finds, handle) ? DALV_OK : DALV_ERR_HANDLE;
}

int DALV_GetStreamByFile(const char* fileName, int blockKiB, int startOffset, DALV_DATA_CALLBACK callback, void* user)
{
    DiskPath where;
    std::string name;
    if (!fileName || !callback || startOffset < 0 || !splitFileName(fileName, &where, &name))
        return failWith(DALV_ERR_PARAM);
    int error = DALV_OK;
    Stream::Options options;
    options.disk = RecorderDisk::open(where.disk, &error);
    FileEntry file;
    if (!options.disk || !options.disk->findFile(where.folder, name, &file, &error))
        return failWith(error);
    const int header = readHeader(*options.disk, file, &options.header);
    if (header <= 0)
        return failWith(header < 0 ? DALV_ERR_READ : DALV_ERR_NO_HEADER);
    Segment segment;
    segment.begin = file.dataOffset + options.header.size();
    segment.end = file.dataOffset + file.dataBytes;
    segment.startKey = timeKey(file.start);
    segment.endKey = timeKey(file.end);
    options.segments.push_back(segment);
    options.startOffset = std::uint64_t(startOffset);
    options.blockBytes = blockBytes(blockKiB);
    options.callback = callback;
    options.user = user;
    return startStream(std::move(options));
}

int DALV_GetStreamByTime(const DALV_DISK_TARGET* target, const DALV_TIME* start, const DALV_TIME* end, int channel,
                         int blockKiB, DALV_DATA_CALLBACK callback, void* user)
{
    if (!target || !target->diskPath || !callback || channel < 1 || !validTime(start) || !validTime(end))
        return failWith(DALV_ERR_PARAM);
    const DiskPath where = splitFolderPath(target->diskPath);
    // The caller counts from 1 everywhere; the "Package000\" folders count from 0.
    const bool package = where.folder == FolderKind::NvrPackage || where.folder == FolderKind::DvrPackage;
    const int libraryChannel = package ? channel - 1 : channel;
    int error = DALV_OK;
    Stream::Options options;
    options.disk = RecorderDisk::open(where.disk, &error);
    if (!options.disk)
        return failWith(error);
    const FolderEntry* folder = options.disk->folder(where.folder);
    if (!folder)
        return failWith(DALV_ERR_NO_FOLDER);
    const std::string from = dateDigits(*start);
    const std::string to = dateDigits(*end);
    std::vector<FileEntry> files;
    for (std::uint32_t i = 0; i < folder->fileCount; ++i) {
        FileEntry file;
        const int got = options.disk->readFileEntry(*folder, i, &file);
        if (got < 0)
            return failWith(DALV_ERR_READ);
        if (got > 0 && file.channel == libraryChannel && overlaps(file, from, to))
            files.push_back(file);
    }
    if (files.empty())
        return failWith(DALV_ERR_NOT_FOUND);
    std::stable_sort(files.begin(), files.end(), [](const FileEntry& a, const FileEntry& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::array<std::uint8_t, 40> header{};
        const int got = readHeader(*options.disk, files[i], &header);
        if (got < 0 || (i == 0 && got == 0))
            return failWith(got < 0 ? DALV_ERR_READ : DALV_ERR_NO_HEADER);
        if (i == 0)
            options.header = header;
        Segment segment;
        segment.begin = files[i].dataOffset + (got > 0 ? header.size() : 0);
        segment.end = files[i].dataOffset + files[i].dataBytes;
        segment.startKey = timeKey(files[i].start);
        segment.endKey = timeKey(files[i].end);
        options.segments.push_back(segment);
    }
    options.byTime = true;
    options.startKey = timeKey(from);
    options.endKey = timeKey(to);
    options.blockBytes = blockBytes(blockKiB);
    options.callback = callback;
    options.user = user;
    return startStream(std::move(options));
}

int DALV_SetPosByTime(int handle, const DALV_TIME* time)
{
    std::shared_ptr<Stream> stream = lookup(handles().streams, handle);
    if (!stream || !validTime(time)) {
        t_lastError = stream ? DALV_ERR_PARAM : DALV_ERR_HANDLE;
        return 0;
    }
    int error = DALV_OK;
    if (!stream->setPosByTime(timeKey(dateDigits(*time)), &error)) {
        t_lastError = error;
        return 0;
    }
    t_lastError = DALV_OK;
    return 1;
}

int DALV_GetPos(int handle)
{
    std::shared_ptr<Stream> stream = lookup(handles().streams, handle);
    if (!stream)
        return failWith(DALV_ERR_HANDLE);
    return stream->progress();
}

int DALV_Stop(int handle)
{
    std::shared_ptr<Stream> stream = take(handles().streams, handle);
    if (!stream) {
        t_lastError = DALV_ERR_HANDLE;
        return 0;
    }
    stream->stop();
    t_lastError = DALV_OK;
    return 1;
}

int DALV_GetLastError()
{
    return t_lastError;
}

int DALV_FindLog(const char* disk, int /*mode*/, int major, int minor, const DALV_TIME* start, const DALV_TIME* end)
{
    if (!disk || !*disk || !validTime(start) || !validTime(end))
        return failWith(DALV_ERR_PARAM);
    auto find = std::make_shared<LogFind>();
    int error = DALV_OK;
    find->disk = RecorderDisk::open(splitFolderPath(disk).disk, &error);
    if (!find->disk)
        return failWith(error);
    find->major = major;
    find->minor = minor;
    find->start = dateDigits(*start);
    find->end = dateDigits(*end);
    find->count = find->disk->logRecordCount();
    return insert(handles().logs, find);
}

int DALV_FindNextLog(int handle, DALV_LOG_RECORD* record)
{
    std::shared_ptr<LogFind> find = itemFor(handles().logs, handle, record);
    if (!find)
        return 0;
    const std::uint32_t count = find->count;
    for (std::uint32_t looked = 0; find->next < count && find->delivered < kMaxLogRecords; ++looked) {
        if (looked == kLogRecordsPerCall) {
            t_lastError = DALV_ERR_PENDING;
            return 0;
        }
        std::uint8_t bytes[kLogRecordBytes];
        if (!nextLogRecord(*find, count, bytes)) {
            t_lastError = DALV_ERR_READ;
            find->next = count;
            return 0;
        }
        ++find->next;
        std::int32_t major = 0;
        std::int32_t minor = 0;
        std::memcpy(&major, bytes + 16, 4);
        std::memcpy(&minor, bytes + 20, 4);
        const std::string time(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), 16));
        if ((find->major != 0 && major != find->major) || (find->minor != 0 && minor != find->minor)
            || !isDateDigits(time) || time < find->start || time > find->end)
            continue;
        std::memcpy(record->bytes, bytes, sizeof bytes);
        ++find->delivered;
        t_lastError = DALV_OK;
        return 1;
    }
    t_lastError = DALV_OK;
    return 0;
}

int DALV_GetLogPos(int handle)
{
    std::shared_ptr<LogFind> find = lookup(handles().logs, handle);
    if (!find)
        return failWith(DALV_ERR_HANDLE);
    t_lastError = DALV_OK;
    if (find->next >= find->count || find->delivered >= kMaxLogRecords)
        return 100;
    return int(std::uint64_t(find->next) * 100 / find->count);
}

void DALV_FindLogClose(int handle)
{
    t_lastError = take(handles().logs, handle) ? DALV_OK : DALV_ERR_HANDLE;
}

int DALV_Debug_OpenHandles()
{
    std::lock_guard<std::mutex> lock(handles().mutex);
    return int(handles().finds.size() + handles().logs.size() + handles().streams.size());
}

int DALV_Debug_CutWaits()
{
    return dalvern::ReadInterrupt::cutWaits();
}

int DALV_Debug_TakeSlowWaitPeak()
{
    return dalvern::ReadInterrupt::takeWaitPeak();
}
