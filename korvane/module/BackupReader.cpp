/*
 * Turns the nested index files of a backup tree into lists of paths, recordings and device
 * channels. A walk goes from the day index to each day's device index, and a search opens the
 * recording index of a device folder only when its day and name fit the request. One shared
 * template does the file reading and passes each decoded record to the caller's lambda, which
 * builds a path or fills a map. Times are compared as digit texts, never as numbers. No state is
 * kept between calls, and a file that cannot be opened counts as one without records.
 */
#include "BackupReader.h"

#include "kvsystem/Paths.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char* kRecordFolder = "RecordFile";
constexpr const char* kBackupFolder = "BackupFile";
// "X:\" plus a ten-character index folder and a backslash: the day follows in every index03 path.
constexpr std::size_t kIndexPrefixLength = 14;

// Puts the value together low byte first, whatever the host's byte order or the pointer's
// alignment: E8 07 gives 0x07E8, 2024.
std::uint16_t readU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readU32(const std::uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The attribute lets the compiler check the arguments of each call against its format text.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // writing pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The extra byte in the size is for the terminator, which lands on the string's own closing
    // null. A formatting error gives an empty string.
    if (length > 0)
        std::vsnprintf(&out[0], out.size() + 1, fmt, args);
    va_end(args);
    return out;
}

// Fields run from the largest unit to the smallest, so comparing two texts compares the times,
// provided years have four digits and the other fields two.
std::string digits14(int year, int month, int day, int hour, int minute, int second)
{
    return format("%d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
}

// The folder part of a Windows-form path: everything before its last backslash.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A device name becomes part of every path below its day folder, so it must name one folder there:
// no separator, drive colon or control character, and not "." or "..".
bool isSafeDeviceName(const std::string& name)
{
    if (name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; the cast keeps such names acceptable.
        const unsigned char u = static_cast<unsigned char>(c);
        return c == '\\' || c == '/' || c == ':' || u < 0x20 || u == 0x7F;
    });
}

// The default for day and file records. For a device record the non-template overload below is the
// better match; both must stand before readIndex so that its call finds them.
template <typename Record>
bool acceptable(const Record&)
{
    return true;
}

// A device record with an unsafe name is skipped, as a cut record would be.
bool acceptable(const BackupDeviceRecord& device)
{
    return isSafeDeviceName(device.name);
}

// The common rule of all three index files: the 8-byte header, then up to its count of records,
// each one read of the record size. A record that does not come whole ends the file (the read
// position is then at its end); one that is not acceptable is skipped. Returns the records taken.
template <typename Record, typename Visit>
int readIndex(const std::string& path, Visit visit)
{
    std::FILE* file = std::fopen(kvsys::nativePath(path).c_str(), "rb");
    if (!file)
        return 0;
    std::uint8_t header[BackupIndexHeader::kSize];
    int taken = 0;
    if (std::fread(header, 1, sizeof header, file) == sizeof header) {
        // The count is only an upper limit: if it is larger than the file holds, the first short
        // read ends the loop.
        const std::uint32_t count = BackupIndexHeader::FromBytes(header).count;
        std::uint8_t bytes[Record::kSize];
        for (std::uint32_t i = 0; i < count; ++i) {
            if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
                break;
            const Record record = Record::FromBytes(bytes);
            if (!acceptable(record))
                continue;
            // The result counts every record handed to visit, even one the visitor then drops, so
            // a visitor that filters has to keep its own count.
            visit(record);
            ++taken;
        }
    }
    std::fclose(file);
    return taken;
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(kvsys::nativePath(path).c_str(), &info) == 0;
}

} // namespace

// ---- records --------------------------------------------------------------------------------

BackupTime BackupTime::FromBytes(const std::uint8_t* bytes)
{
    // The eighth byte of the stored time is not read, and the fields are taken as they are,
    // without a range check.
    BackupTime t;
    t.year = readU16(bytes);
    t.month = bytes[2];
    t.day = bytes[3];
    t.hour = bytes[4];
    t.minute = bytes[5];
    t.second = bytes[6];
    return t;
}

std::string BackupTime::Digits() const
{
    return digits14(year, month, day, hour, minute, second);
}

BackupIndexHeader BackupIndexHeader::FromBytes(const std::uint8_t* bytes)
{
    BackupIndexHeader h;
    h.count = readU32(bytes);
    return h;
}

BackupDayRecord BackupDayRecord::FromBytes(const std::uint8_t* bytes)
{
    BackupDayRecord d;
    d.year = readU16(bytes);
    d.month = bytes[2];
    d.day = bytes[3];
    return d;
}

std::string BackupDayRecord::FolderName() const
{
    return format("%04d%02d%02d", year, month, day);
}

BackupDeviceRecord BackupDeviceRecord::FromBytes(const std::uint8_t* bytes)
{
    BackupDeviceRecord d;
    // A name that fills all 64 bytes has no terminator, so the search stops at the field's end and
    // the length is given explicitly.
    const void* end = std::memchr(bytes, 0, 64);
    d.name.assign(reinterpret_cast<const char*>(bytes),
                  end ? static_cast<const std::uint8_t*>(end) - bytes : 64);
    d.deviceNumber = readU16(bytes + 64);
    d.channel = bytes[66];
    return d;
}

std::string BackupDeviceRecord::Key() const
{
    return format("%s_%d", name.c_str(), deviceNumber);
}

std::string BackupDeviceRecord::FolderName() const
{
    // Name "Cam", device 3 and channel 1 give the key "Cam_3" and the folder "Cam_3_1".
    return format("%s_%d", Key().c_str(), channel);
}

BackupFileRecord BackupFileRecord::FromBytes(const std::uint8_t* bytes)
{
    BackupFileRecord f;
    f.start = BackupTime::FromBytes(bytes);
    f.end = BackupTime::FromBytes(bytes + 8);
    // The type follows the two 8-byte times; the rest of the 44-byte record is not read.
    f.recordType = static_cast<std::int32_t>(readU32(bytes + 16));
    return f;
}

std::string BackupFileRecord::FileName() const
{
    return format("%s_%s_%d.mp4", start.Digits().c_str(), end.Digits().c_str(), recordType);
}

// ---- index reader ---------------------------------------------------------------------------

CBackupReader::CBackupReader() = default;
CBackupReader::~CBackupReader() = default;

std::string CBackupReader::IndexRootPath(const char* root)
{
    // RecordFile wins when both folders have an index. BackupFile is also the answer when neither
    // has one or root is null; opening its index then fails and yields no records.
    if (root && fileExists(format("%s\\%s\\index01.bin", root, kRecordFolder)))
        return kRecordFolder;
    return kBackupFolder;
}

int CBackupReader::ReadDayIndex(const char* index01Path, std::vector<std::string>& index02Paths)
{
    // The first character serves as the drive letter below, so an empty path has to be turned away
    // here.
    if (!index01Path || !*index01Path)
        return 0;
    const char letter = index01Path[0];
    const std::string driveRoot = format("%c:", letter);
    return readIndex<BackupDayRecord>(index01Path, [&](const BackupDayRecord& day) {
        // Day folders are built from the drive letter, so "X:" and "X:\" roots agree.
        const std::string path = format("%c:\\%s\\%s\\index02.bin", letter, IndexRootPath(driveRoot.c_str()).c_str(),
                                        day.FolderName().c_str());
        // Newest day first; equal texts keep their file order.
        auto at = std::find_if(index02Paths.begin(), index02Paths.end(),
                               [&](const std::string& element) { return element < path; });
        index02Paths.insert(at, path);
    });
}

int CBackupReader::ReadDeviceIndex(const char* index02Path, std::vector<std::string>& index03Paths)
{
    if (!index02Path)
        return 0;
    // Device folders lie beside index02.bin, so their paths grow from its folder.
    const std::string dayFolder = folderOf(index02Path);
    return readIndex<BackupDeviceRecord>(index02Path, [&](const BackupDeviceRecord& device) {
        index03Paths.push_back(dayFolder + "\\" + device.FolderName() + "\\index03.bin");
    });
}

int CBackupReader::WalkIndex(const char* root, std::vector<std::string>& index03Paths)
{
    if (!root)
        return 0;
    const std::string index01 = format("%s\\%s\\index01.bin", root, IndexRootPath(root).c_str());
    std::vector<std::string> days;
    if (ReadDayIndex(index01.c_str(), days) <= 0)
        return 0;
    int appended = 0;
    for (const std::string& day : days) {
        // A fresh list for each day, because ReadDeviceIndex appends; its size is then that day's
        // share of the total.
        std::vector<std::string> devices;
        if (ReadDeviceIndex(day.c_str(), devices) > 0) {
            index03Paths.insert(index03Paths.end(), devices.begin(), devices.end());
            appended += static_cast<int>(devices.size());
        }
    }
    return appended;
}

int CBackupReader::ScanFileIndex(const char* index03Path, const char* startText, const char* endText, int recordType,
                                 BackupFileMap& files)
{
    if (!index03Path || !startText || !endText)
        return 0;
    const std::string deviceFolder = folderOf(index03Path);
    int taken = 0;
    // The return value of readIndex is ignored, since it also counts the recordings the filters
    // below turn away.
    readIndex<BackupFileRecord>(index03Path, [&](const BackupFileRecord& record) {
        // Both bounds are inclusive: a recording touching the range at one second is taken.
        if (std::strcmp(record.end.Digits().c_str(), startText) < 0)
            return;
        if (std::strcmp(endText, record.start.Digits().c_str()) < 0)
            return;
        if (recordType != 0 && recordType != record.recordType)
            return;
        // emplace leaves an existing entry untouched, yet the match is still counted, so the
        // result can exceed the number of entries added.
        files.emplace(deviceFolder + "\\" + record.FileName(), record.recordType);
        ++taken;
    });
    return taken;
}

void CBackupReader::SearchFilesToMap(BackupFileMap& files, const char* deviceFolderName,
                                     const BackupSearchParam& param)
{
    if (!deviceFolderName)
        return;
    std::vector<std::string> index03Paths;
    // The count is not needed: a failed walk leaves the list empty and the loop below does
    // nothing.
    WalkIndex(param.root.c_str(), index03Paths);
    const std::string startText = digits14(param.startYear, param.startMonth, param.startDay, param.startHour,
                                           param.startMinute, param.startSecond);
    const std::string endText =
        digits14(param.endYear, param.endMonth, param.endDay, param.endHour, param.endMinute, param.endSecond);
    for (const std::string& path : index03Paths) {
        // The day is cut out by position, which needs 14 characters of prefix and 8 of date;
        // substr would throw if the path ended before the day.
        if (path.size() < kIndexPrefixLength + 8)
            continue;
        const std::string day = path.substr(kIndexPrefixLength, 8);
        // Compares the day's first and last second with the range, so a day folder wholly outside
        // it is passed over without opening its index.
        if (day + "000000" > endText || day + "235959" < startText)
            continue;
        const std::string folder = folderOf(path);
        // The last folder name must match in full, so a search for "Cam_3_1" does not pick up
        // "Cam_3_10".
        if (folder.substr(folder.rfind('\\') + 1) != deviceFolderName)
            continue;
        ScanFileIndex(path.c_str(), startText.c_str(), endText.c_str(), param.recordType, files);
    }
}

// Reads the device records themselves instead of using WalkIndex, which returns only paths. The
// result counts new device keys; a channel added to a known key does not raise it.
int CBackupReader::GetDeviceChannels(BackupDeviceMap& devices, const BackupSearchParam& param)
{
    const std::string index01 =
        format("%s\\%s\\index01.bin", param.root.c_str(), IndexRootPath(param.root.c_str()).c_str());
    std::vector<std::string> days;
    if (ReadDayIndex(index01.c_str(), days) <= 0)
        return 0;
    int added = 0;
    for (const std::string& day : days) {
        readIndex<BackupDeviceRecord>(day, [&](const BackupDeviceRecord& device) {
            const int channel = device.channel;
            auto found = devices.find(device.Key());
            if (found == devices.end()) {
                devices.emplace(device.Key(), std::vector<int>{channel});
                ++added;
                return;
            }
            std::vector<int>& channels = found->second;
            // The binary search needs ascending channels, also in a map the caller has already
            // filled. With 1 and 4 present, 3 goes in before 4, and a second 4 is left out.
            auto at = std::lower_bound(channels.begin(), channels.end(), channel);
            if (at == channels.end() || *at != channel)
                channels.insert(at, channel);
        });
    }
    return added;
}
