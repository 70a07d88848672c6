/*
 * Translates drive-letter and device-namespace texts into native paths and tells whether a text
 * names a raw disk or image. nativePath and isRawTarget both go through translate, which looks the
 * letter or disk number up in the current volume table and reports the raw flag beside the path.
 * Texts that lead nowhere are not refused with an error: they become a path from missingPath, so
 * the failure shows up when the caller tries to open it.
 */
#include "kvsystem/Paths.h"

#include "VolumeTable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sys/stat.h>

namespace kvsys {
namespace {

bool startsWithDriveLetter(const std::string& text)
{
    return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

bool isDeviceNamespace(const std::string& text)
{
    return text.compare(0, 4, "\\\\.\\") == 0;
}

std::string toSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// True when a '/'-separated path has a ".." component.
bool climbsOut(const std::string& path)
{
    std::size_t from = 0;
    for (;;) {
        // Components are compared whole, so "a/../b" is caught while "a..b" passes.
        const std::size_t slash = path.find('/', from);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (path.compare(from, end - from, "..") == 0)
            return true;
        if (slash == std::string::npos)
            return false;
        from = slash + 1;
    }
}

bool equalsIgnoreCase(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// "PHYSICALDRIVE<n>" (any case) -> n, else -1.
int physicalDriveNumber(const std::string& name)
{
    static const char prefix[] = "PHYSICALDRIVE";
    const std::size_t len = sizeof prefix - 1;
    if (name.size() <= len || !equalsIgnoreCase(name.substr(0, len), prefix))
        return -1;
    const std::string digits = name.substr(len);
    // At most six digits are accepted, so stoi cannot overflow; the length check above ensures
    // there is at least one.
    if (digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(digits);
}

// The table entry a device-namespace text ("\\.\PHYSICALDRIVE0", "\\.\E:") names, as a path and
// whether it is raw; empty path for none.
std::string deviceTarget(const VolumeTable& table, const std::string& text, bool* raw)
{
    const std::string name = text.substr(4);
    *raw = true;
    const int number = physicalDriveNumber(name);
    if (number >= 0) {
        const PhysicalDisk* disk = table.disk(number);
        return disk ? disk->path : std::string();
    }
    // A letter named as a device takes its raw flag from the table, so "\\.\E:" is not raw when E:
    // is a folder.
    if (name.size() == 2 && startsWithDriveLetter(name)) {
        if (const DriveLetter* drive = table.letter(name[0])) {
            *raw = drive->raw;
            return drive->target;
        }
    }
    return std::string();
}

std::string translate(const VolumeTable& table, const std::string& text, bool* raw)
{
    *raw = false;
    if (isDeviceNamespace(text)) {
        // For an unknown device raw stays set, so isRawTarget still answers true for it.
        const std::string target = deviceTarget(table, text, raw);
        return target.empty() ? missingPath(text) : target;
    }
    if (!startsWithDriveLetter(text))
        return toSlashes(text);
    const DriveLetter* drive = table.letter(text[0]);
    if (!drive)
        return missingPath(text);
    std::string rest = toSlashes(text.substr(2));
    // Texts read from disks and index files end up here: none may climb out of its drive.
    if (climbsOut(rest))
        return missingPath(text);
    // When only slashes are left, find_first_not_of returns npos and everything goes, so "E:" and
    // "E:\" both give the target itself.
    rest.erase(0, rest.find_first_not_of('/'));
    *raw = drive->raw;
    if (rest.empty())
        return drive->target;
    // Nothing lies inside an image or a device.
    if (drive->raw)
        return missingPath(text);
    // With the target "/mnt/e/", "E:\a\b" becomes "/mnt/e/a/b"; a target of "/" is kept apart
    // below to avoid a double slash.
    std::string base = drive->target;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base == "/" ? "/" + rest : base + "/" + rest;
}

} // namespace

std::string missingPath(const std::string& text)
{
    // Below /dev/null nothing can be opened or made, whoever asks.
    std::string tail = toSlashes(text);
    // "X:\a" ends up as "/dev/null/no-volume/X/a".
    tail.erase(std::remove(tail.begin(), tail.end(), ':'), tail.end());
    tail.erase(0, tail.find_first_not_of('/'));
    return "/dev/null/no-volume/" + tail;
}

std::string nativePath(const std::string& text)
{
    // Native absolute paths return unchanged, backslashes included, since those are legal in file
    // names. These and relative paths skip the table and its lock.
    if (text.empty() || text[0] == '/')
        return text;
    if (!isDeviceNamespace(text) && !startsWithDriveLetter(text))
        return toSlashes(text);
    bool raw = false;
    return translate(*currentVolumeTable(), text, &raw);
}

QString nativeFilePath(const QString& text)
{
    return QString::fromLocal8Bit(nativePath(text.toLocal8Bit().toStdString()).c_str());
}

bool isRawTarget(const std::string& text)
{
    if (text.empty())
        return false;
    const auto table = currentVolumeTable();
    bool raw = false;
    std::string native = text;
    if (isDeviceNamespace(text) || startsWithDriveLetter(text))
        native = translate(*table, text, &raw);
    if (raw)
        return true;
    struct stat st;
    if (::stat(native.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        return true;
    // Image files are not block devices, so they count as raw only when spelled exactly as in the
    // table.
    for (const PhysicalDisk& disk : table->disks) {
        if (disk.path == native)
            return true;
    }
    for (const DriveLetter& drive : table->letters) {
        if (drive.raw && drive.target == native)
            return true;
    }
    return false;
}

} // namespace kvsys
