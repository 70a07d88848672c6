/*
 * Builds record files from the disk library's find records, copies them with another span, and
 * places a playback time in a list of them. Single records are handed out as raw pointers that the
 * caller owns, while ShareRecordFiles ties a whole list to one shared owner. Times are seconds
 * since 1970 throughout.
 */
#include "EngineRecords.h"

#include "EngineHelpers.h"

#include <cstring>
#include <new>

namespace ZEM_KVN {

CSingleFile::CSingleFile(const std::string& fileName, const std::string& diskPath, std::uint32_t size,
                         std::int64_t start, std::int64_t end, int recordType, std::string channelName,
                         int channelNumber)
    : m_fileName(fileName)
    , m_size(size)
    , m_startTime(start)
    , m_endTime(end)
    , m_channelName(std::move(channelName))
    , m_channelNumber(channelNumber)
    , m_recordType(recordType)
    , m_diskPath(diskPath)
{
}

CSingleFile* CSingleFile::CopyWithRange(std::int64_t start, std::int64_t end) const
{
    auto* copy = new (std::nothrow) CSingleFile(*this);
    if (!copy)
        return nullptr;
    copy->m_startTime = start;
    if (end != -1)
        copy->m_endTime = end;
    return copy;
}

} // namespace ZEM_KVN

std::shared_ptr<const void> ShareRecordFiles(std::vector<std::unique_ptr<ZEM_KVN::CSingleFile>> files)
{
    // Moving the unique_ptrs leaves the records themselves where they are, so raw pointers already
    // listed in m_files stay valid.
    return std::make_shared<const std::vector<std::unique_ptr<ZEM_KVN::CSingleFile>>>(std::move(files));
}

bool FindFileAndPos(FilePos& out, const std::vector<ZEM_KVN::CSingleFile*>& files, std::int64_t t)
{
    out.index = -1;
    out.pos = -1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // With spans 100-200 and 300-400, t = 150 gives index 0 at 150, t = 200 gives index 1 at
        // 300, and t = 400 finds nothing. List order decides which file is first, not its time.
        const ZEM_KVN::CSingleFile* file = files[i];
        if (!file || file->m_endTime <= t)
            continue;
        out.index = static_cast<std::int32_t>(i);
        out.pos = file->m_startTime <= t ? t : file->m_startTime;
        return true;
    }
    return false;
}

namespace {

// The library's texts are fixed-width fields that may lack their terminator.
std::string fieldText(const char* field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}

} // namespace

ZEM_KVN::CSingleFile* SingleFileFromDiskRecord(const DiskFileRecord& record, const std::string& folderPath,
                                               bool dvrDisk)
{
    // The copies add the terminator that a full 16-byte field may lack, before the text is read as
    // a C string.
    const std::string start = fieldText(record.startTime, sizeof record.startTime);
    const std::string end = fieldText(record.endTime, sizeof record.endTime);
    return new (std::nothrow)
        ZEM_KVN::CSingleFile(fieldText(record.fileName, sizeof record.fileName), folderPath, record.fileSize,
                             ParseDateDigits(start.c_str()), ParseDateDigits(end.c_str()), record.recordType,
                             std::string(), dvrDisk ? record.channel - 1 : record.channel);
}
