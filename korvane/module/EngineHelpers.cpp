#include "EngineHelpers.h"

#include "Settings.h"
#include "kvsystem/DiskSpace.h"
#include "kvsystem/Paths.h"
#include "qrt.h"
#include "tolvaro/Functions.h"

#include <QFileInfo>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>

bool IsDiskSpaceLow(float gigabytes, int settingIndex, const QString& path)
{
    QString folder = path;
    if (settingIndex != -1) {
        CSettings* setting = CSettingsManager::instance()->GetSetting(settingIndex);
        if (!setting)
            return true;
        folder = setting->GetValue();
    }
    std::string text = folder.toLocal8Bit().toStdString();
    // A drive letter is judged on its root; any other path on its nearest existing folder.
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':')
        text = text.substr(0, 2) + "/";
    std::int64_t available = kvsys::freeBytes(text);
    if (available < 0)
        available = 0;
    const float needed = gigabytes * 1024.0f * 1024.0f * 1024.0f;
    return needed > static_cast<float>(available);
}

bool IsFolderWritable(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    // MakeDirs makes a missing folder on first use, so the nearest existing one decides.
    QString at = QFileInfo(kvsys::nativeFilePath(folder)).absoluteFilePath();
    while (!QFileInfo::exists(at)) {
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            return false;
        at = up;
    }
    return zemui::CanWriteInto(at);
}

void MakeDirs(const char* path)
{
    if (!path)
        return;
    const std::string text = path;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        // Most parents exist already, which counts as a failure here; a parent truly missing
        // shows when the file below it cannot be opened.
        if (text[i] == '/' || text[i] == '\\')
            static_cast<void>(QRT_MakeDir(text.substr(0, i).c_str()));
    }
}

namespace {

// Leading decimal digits of a fixed-width field; stops at the first other character (or the end).
int readField(const char* digits, int offset, int width)
{
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const char c = digits[offset + i];
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// mktime for local times, with the start of the last hour asked for remembered per thread: the C
// library re-reads the zone file on every mktime, which dominated searches over large disks.
// Clocks change on whole hours, so the minutes and seconds within one are added as they are.
std::int64_t localToEpoch(int year, int month, int day, int hour, int minute, int second)
{
    struct HourStart
    {
        int year = -1, month = 0, day = 0, hour = 0;
        std::string zone;
        std::int64_t epoch = 0;
    };
    thread_local HourStart cached;
    const char* zoneVariable = std::getenv("TZ");
    const char* zone = zoneVariable ? zoneVariable : "";
    const bool inRange = minute >= 0 && minute < 60 && second >= 0 && second < 60;
    if (inRange && cached.year == year && cached.month == month && cached.day == day && cached.hour == hour
        && cached.zone == zone)
        return cached.epoch + minute * 60 + second;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_isdst = -1;
    std::tm hourStart = tm;
    const std::int64_t start = inRange ? static_cast<std::int64_t>(std::mktime(&hourStart)) : -1;
    if (start == -1) {
        // Out-of-range fields, or a time mktime cannot give: mktime as it is, nothing kept.
        tm.tm_min = minute;
        tm.tm_sec = second;
        return static_cast<std::int64_t>(std::mktime(&tm));
    }
    cached.year = year;
    cached.month = month;
    cached.day = day;
    cached.hour = hour;
    cached.zone = zone;
    cached.epoch = start;
    return start + minute * 60 + second;
}

} // namespace

std::int64_t ParseDateDigits(const char* digits)
{
    if (!digits)
        return 0;
    // Shorter texts read as if padded with non-digits, never past their terminator.
    char field[14];
    bool ended = false;
    for (int i = 0; i < 14; ++i) {
        ended = ended || digits[i] == '\0';
        field[i] = ended ? ' ' : digits[i];
    }
    return localToEpoch(readField(field, 0, 4), readField(field, 4, 2), readField(field, 6, 2), readField(field, 8, 2),
                        readField(field, 10, 2), readField(field, 12, 2));
}
