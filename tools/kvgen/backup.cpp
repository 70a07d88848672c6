// kvgen backup: a backup tree as a recorder writes it onto an ordinary drive: index01.bin (days),
// index02.bin (device channels of a day), index03.bin (recordings of a device channel) and the
// recordings themselves, with faults on request. Prints a manifest of what it wrote.
#include "Command.h"
#include "RecordingOptions.h"
#include "RecordingWriter.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

using kvgen::parseInt;
using kvgen::parseTime14;

// The raw string pieces and KVGEN_RECORDING_OPTIONS_HELP join at compile time, so that macro has
// to expand to a string literal. The text is printed with fputs, not as a printf format.
const char* const kHelp = R"(usage: kvgen backup --out DIR [options]
Writes a backup tree under DIR (DIR stands for the drive root):
  DIR/<folder>/index01.bin                        days
  DIR/<folder>/<YYYYMMDD>/index02.bin             device channels of the day
  DIR/<folder>/<YYYYMMDD>/<name>_<dev>_<ch>/index03.bin and the recordings
  <start14>_<end14>_<type>.mp4                    (40-byte stream header, then the program stream)
Options (--folder applies to the --rec and --day options after it):
  --folder RecordFile|BackupFile    index folder of what follows (default RecordFile)
  --rec NAME,DEV,CH,START,END[,TYPE]
                                    one recording; START/END local "YYYYMMDDhhmmss", both inclusive;
                                    it lies in the day folder of START; TYPE defaults to 1
  --day YYYYMMDD                    a day record even without recordings
  --day-order asc|desc|given        order of the day records in index01.bin (default asc;
                                    given = the order the days first appear on the command line)
)" KVGEN_RECORDING_OPTIONS_HELP R"(  --fault KIND=PATH                 damage one written file; PATH relative to DIR with '/':
                                      short-header      index file cut to 5 bytes
                                      count-over        index header counts 3 records more than present
                                      truncated-record  last index record cut to half its size
                                      short-recording   recording cut to 20 bytes
                                      corrupt-header    recording's stream header damaged
Manifest on stdout, one line each, tab-separated:
  recording <path> <start14> <end14> <type> <device key> <channel> <bytes>
  keyframe <path> <time14> <offset>     (byte offset of each key-frame pack in that recording)
  index <path> <records>
  fault <kind> <path>
Paths in the manifest are relative to DIR with '\' separators, as the reader builds them.
)";

// Filled by parseRecording. Once that returns true, end is not before start, and device and
// channel fit the 16-bit and 8-bit index fields.
struct Recording
{
    std::string folder;
    std::string name;
    int device = 0;
    int channel = 0;
    QDateTime start;
    QDateTime end;
    int type = 1;
};

struct Options
{
    QString out;
    std::vector<Recording> recordings;
    std::vector<std::pair<std::string, QDate>> extraDays; // folder, day
    std::string dayOrder = "asc";
    kvgen::RecordingParams recording;
    // Tells an explicit key-frame interval from the default. Without one, parseOptions derives it
    // from the frame rate.
    bool gopGiven = false;
    std::vector<std::pair<std::string, std::string>> faults; // kind, relative path
};

// Low byte first: the year 2024 (0x07E8) becomes E8 07. Bits above the lowest 16 are dropped.
void putU16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

// Low byte first through shifts, so the result does not depend on the byte order of the machine.
void putU32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

// 8 bytes: year, month, day, hour, minute, second, one unused byte.
void putTime(std::string& out, const QDateTime& t)
{
    putU16(out, static_cast<unsigned>(t.date().year()));
    out += static_cast<char>(t.date().month());
    out += static_cast<char>(t.date().day());
    out += static_cast<char>(t.time().hour());
    out += static_cast<char>(t.time().minute());
    out += static_cast<char>(t.time().second());
    out += '\0';
}

// Puts an 8-byte header, the count and a zero word, before the records. The count is taken as
// given and not checked against the records, so the caller has to keep the two in step. Two 4-byte
// day records make a 16-byte file.
std::string indexFile(std::uint32_t count, const std::string& records)
{
    std::string out;
    putU32(out, count);
    putU32(out, 0);
    return out + records;
}

std::string digits(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
}

// Keeps empty fields, so "a,,b" gives three parts and an empty text gives one empty part.
// parseRecording relies on this when it counts fields.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        // After the last separator at is npos. The length is then larger than what remains, and
        // substr stops at the end of the text.
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// On false, *r may be partly filled, so the caller has to drop it. The ranges match the fields
// writeDay writes: 16 bits for the device, 8 bits for the channel.
bool parseRecording(const std::string& folder, const std::string& text, Recording* r)
{
    const std::vector<std::string> f = split(text, ',');
    // The name field in index02.bin is 64 bytes, and writeDay would cut anything longer. A name of
    // exactly 64 bytes fills it with no zero after it.
    if (f.size() < 5 || f.size() > 6 || f[0].empty() || f[0].size() > 64)
        return false;
    r->folder = folder;
    r->name = f[0];
    if (!parseInt(f[1], &r->device) || r->device < 0 || r->device > 0xffff || !parseInt(f[2], &r->channel) ||
        r->channel < 0 || r->channel > 255)
        return false;
    if (!parseTime14(f[3], &r->start) || !parseTime14(f[4], &r->end) || r->end < r->start)
        return false;
    // With five fields the parse is skipped and type keeps its default of 1.
    return f.size() < 6 || parseInt(f[5], &r->type);
}

// Returns 2 so that callers can report and leave in one statement. runBackup uses 1 for failures
// while writing the tree or applying faults.
int fail(const char* message, const std::string& detail = std::string())
{
    std::fprintf(stderr, "kvgen backup: %s%s%s\n", message, detail.empty() ? "" : ": ", detail.c_str());
    return 2;
}

// Returns -1 when the command should go on, or else the exit code: 0 after the help text, 2 for a
// bad command line. Apart from the help switches, arguments are read as pairs of option and value.
int parseOptions(const std::vector<std::string>& args, Options* o)
{
    std::string folder = "RecordFile";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (i + 1 >= args.size())
            return fail("missing value for", a);
        const std::string& v = args[++i];
        // The shared recording options get the first look: a negative result means a bad value, a
        // positive one means the pair was consumed, and zero leaves it to the tests below.
        const int content = kvgen::parseRecordingOption(a, v, &o->recording, &o->gopGiven);
        if (content < 0)
            return fail(("bad " + a).c_str(), v);
        if (content > 0)
            continue;
        if (a == "--out") {
            o->out = QString::fromStdString(v);
        } else if (a == "--folder") {
            if (v != "RecordFile" && v != "BackupFile")
                return fail("unknown folder", v);
            // Only changes the local variable. Each --rec or --day copies it when read, so earlier
            // entries keep the folder they had.
            folder = v;
        } else if (a == "--rec") {
            Recording r;
            if (!parseRecording(folder, v, &r))
                return fail("bad --rec", v);
            o->recordings.push_back(r);
        } else if (a == "--day") {
            const QDate day = QDate::fromString(QString::fromStdString(v), QStringLiteral("yyyyMMdd"));
            if (!day.isValid())
                return fail("bad --day", v);
            o->extraDays.emplace_back(folder, day);
        } else if (a == "--day-order") {
            if (v != "asc" && v != "desc" && v != "given")
                return fail("bad --day-order", v);
            o->dayOrder = v;
        } else if (a == "--fault") {
            // Splits at the first '=', so the path may contain more of them. The kind and path are
            // not checked here; applyFault does that once the tree exists.
            const std::size_t eq = v.find('=');
            if (eq == std::string::npos)
                return fail("bad --fault", v);
            o->faults.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            return fail("unknown option", a);
        }
    }
    if (o->out.isEmpty())
        return fail("--out is required");
    // Done after the loop, when the final frame rate is known. The default is about one key frame
    // a second, with the fraction dropped: 12.5 fps gives 12.
    if (!o->gopGiven)
        o->recording.gop = static_cast<int>(o->recording.fps);
    return -1;
}

// Used for manifest lines only. Paths inside the program keep '/', which applyFault needs for its
// lookup.
std::string windowsPath(std::string relative)
{
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return relative;
}

// Call write() before applyFault(), which accepts only paths that write() recorded. The options
// are held by reference and must outlive the writer.
class TreeWriter
{
public:
    explicit TreeWriter(const Options& options) : m_options(options) {}

    // Works from the inside out: each day's recordings and indexes come first, then the folder's
    // index01.bin. It stops at the first failure and leaves the files already written in place.
    bool write()
    {
        // folder -> days in the requested order; day -> device folders in order of appearance.
        std::map<std::string, std::vector<QDate>> days;
        // The linear search drops repeated days while keeping the order of first appearance, which
        // "given" needs and a sorted set would lose.
        auto addDay = [&](const std::string& folder, const QDate& day) {
            std::vector<QDate>& list = days[folder];
            if (std::find(list.begin(), list.end(), day) == list.end())
                list.push_back(day);
        };
        for (const Recording& r : m_options.recordings)
            addDay(r.folder, r.start.date());
        for (const auto& extra : m_options.extraDays)
            addDay(extra.first, extra.second);

        for (auto& folderDays : days) {
            std::vector<QDate> order = folderDays.second;
            if (m_options.dayOrder == "asc")
                std::sort(order.begin(), order.end());
            else if (m_options.dayOrder == "desc")
                std::sort(order.begin(), order.end(), [](const QDate& a, const QDate& b) { return b < a; });
            std::string records;
            for (const QDate& day : order) {
                // A day record is 4 bytes: the year in two, then month and day in one each.
                putU16(records, static_cast<unsigned>(day.year()));
                records += static_cast<char>(day.month());
                records += static_cast<char>(day.day());
                if (!writeDay(folderDays.first, day))
                    return false;
            }
            // Has to follow the writeDay calls, because their mkpath is what creates the folder.
            // It always exists here, since a folder enters the map only together with a day.
            if (!writeIndex(folderDays.first + "/index01.bin", order.size(), records))
                return false;
        }
        return true;
    }

private:
    // Groups the day's recordings by device channel, writes each group with its index03.bin, then
    // index02.bin. A day without recordings still gets its folder and an index02.bin that holds
    // only the 8-byte header.
    bool writeDay(const std::string& folder, const QDate& day)
    {
        const std::string dayFolder = folder + "/" + day.toString(QStringLiteral("yyyyMMdd")).toStdString();
        // Holds the order of first appearance, which byDevice loses because a map sorts its keys.
        // Both the record order in index02.bin and the writing order come from here.
        std::vector<std::string> deviceFolders;
        // The pointers refer to elements of m_options.recordings, so that vector must not change
        // while the tree is written.
        std::map<std::string, std::vector<const Recording*>> byDevice;
        std::string deviceRecords;
        for (const Recording& r : m_options.recordings) {
            // Only the start date counts, so a recording that runs past midnight is listed once,
            // under the day it began.
            if (r.folder != folder || r.start.date() != day)
                continue;
            const std::string name = r.name + "_" + std::to_string(r.device) + "_" + std::to_string(r.channel);
            if (!byDevice.count(name)) {
                deviceFolders.push_back(name);
                std::string record = r.name;
                // The record is 92 bytes: name zero-padded to 64, device at offset 64, channel at
                // 66, zeros from 67 on. The resize calls fix the offsets, so the order of these
                // steps matters.
                record.resize(64, '\0');
                putU16(record, static_cast<unsigned>(r.device));
                record += static_cast<char>(r.channel);
                record.resize(92, '\0');
                deviceRecords += record;
            }
            byDevice[name].push_back(&r);
        }
        if (!mkpath(dayFolder))
            return false;
        for (const std::string& device : deviceFolders) {
            const std::string deviceFolder = dayFolder + "/" + device;
            if (!mkpath(deviceFolder))
                return false;
            std::string fileRecords;
            for (const Recording* r : byDevice[device]) {
                std::string record;
                putTime(record, r->start);
                putTime(record, r->end);
                putU32(record, static_cast<std::uint32_t>(r->type));
                // Two 8-byte times and the 4-byte type make 20 bytes; zeros fill the other 24.
                record.resize(44, '\0');
                fileRecords += record;
                const std::string fileName = digits(r->start) + "_" + digits(r->end) + "_" + std::to_string(r->type) +
                                             ".mp4";
                if (!writeRecording(deviceFolder + "/" + fileName, *r))
                    return false;
            }
            if (!writeIndex(deviceFolder + "/index03.bin", byDevice[device].size(), fileRecords))
                return false;
        }
        return writeIndex(dayFolder + "/index02.bin", deviceFolders.size(), deviceRecords);
    }

    bool writeRecording(const std::string& relative, const Recording& r)
    {
        // Starts from the shared options and replaces start, seconds and seed for this recording.
        // With 10:00:00 to 10:00:09 the duration is 9 + 1 = 10 seconds, or 250 frames at 25 fps. A
        // targetBytes above zero overrides the duration.
        kvgen::RecordingParams params = m_options.recording;
        params.start = static_cast<std::time_t>(r.start.toSecsSinceEpoch());
        // The end second is the recording's last one: frames run up to its end.
        params.seconds = static_cast<double>(r.start.secsTo(r.end) + 1);
        // The number of files written so far, indexes included. It grows after each recording, so
        // no two in a run share a seed, and the same command line gives the same seeds again.
        params.seed = static_cast<std::uint32_t>(m_written.size());
        const kvgen::RecordingResult result = kvgen::writeRecording(absolute(relative), params);
        if (!result.ok) {
            std::fprintf(stderr, "kvgen backup: %s: %s\n", relative.c_str(), result.error.c_str());
            return false;
        }
        const std::string path = windowsPath(relative);
        std::printf("recording\t%s\t%s\t%s\t%d\t%s_%d\t%d\t%llu\n", path.c_str(), digits(r.start).c_str(),
                    digits(r.end).c_str(), r.type, r.name.c_str(), r.device, r.channel,
                    static_cast<unsigned long long>(result.bytes));
        for (const kvgen::KeyFrameEntry& key : result.keyFrames)
            std::printf("keyframe\t%s\t%04d%02d%02d%02d%02d%02d\t%llu\n", path.c_str(), key.time.year,
                        key.time.month, key.time.day, key.time.hour, key.time.minute, key.time.second,
                        static_cast<unsigned long long>(key.offset));
        // Added only after success and with '/' separators, the form in which --fault paths are
        // compared.
        m_written.push_back(relative);
        return true;
    }

    // Creates or replaces one index file. A write that takes fewer bytes than offered counts as a
    // failure, and the path is then not recorded.
    bool writeIndex(const std::string& relative, std::size_t count, const std::string& records)
    {
        QFile file(QString::fromStdString(absolute(relative)));
        const std::string bytes = indexFile(static_cast<std::uint32_t>(count), records);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
            std::fprintf(stderr, "kvgen backup: cannot write %s\n", relative.c_str());
            return false;
        }
        std::printf("index\t%s\t%zu\n", windowsPath(relative).c_str(), count);
        m_written.push_back(relative);
        return true;
    }

    // Creates missing parents too, and succeeds when the directory already exists.
    bool mkpath(const std::string& relative)
    {
        if (QDir().mkpath(QString::fromStdString(absolute(relative))))
            return true;
        std::fprintf(stderr, "kvgen backup: cannot make %s\n", relative.c_str());
        return false;
    }

    std::string absolute(const std::string& relative) const
    {
        return (m_options.out + QLatin1Char('/')).toStdString() + relative;
    }

public:
    // Reads the whole file, changes it in memory and writes it back. The path must equal a
    // recorded one character for character, so files that were in the directory before this run
    // and not rewritten are refused.
    bool applyFault(const std::string& kind, const std::string& relative)
    {
        if (std::find(m_written.begin(), m_written.end(), relative) == m_written.end()) {
            std::fprintf(stderr, "kvgen backup: --fault names a file not written: %s\n", relative.c_str());
            return false;
        }
        QFile file(QString::fromStdString(absolute(relative)));
        if (!file.open(QIODevice::ReadWrite)) {
            std::fprintf(stderr, "kvgen backup: cannot open %s\n", relative.c_str());
            return false;
        }
        QByteArray bytes = file.readAll();
        // Of the files written here, only indexes end in .bin. This keeps index faults off
        // recordings and the reverse.
        const bool index = relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".bin") == 0;
        if (kind == "short-header" && index) {
            // Five bytes keep the count but cut into the zero word, so the 8-byte header is
            // incomplete.
            bytes.truncate(5);
        } else if (kind == "count-over" && index) {
            // Decodes the low-byte-first count from byte 3 down to byte 0, then stores it back 3
            // higher. A count of 2 becomes 5 while the records stay as they are.
            std::uint32_t count = 0;
            for (int i = 3; i >= 0; --i)
                count = (count << 8) | static_cast<std::uint8_t>(bytes[i]);
            count += 3;
            for (int i = 0; i < 4; ++i)
                bytes[i] = static_cast<char>((count >> (8 * i)) & 0xff);
        } else if (kind == "truncated-record" && index && bytes.size() > 8) {
            const int recordSize = relative.find("index01") != std::string::npos   ? 4
                                   : relative.find("index02") != std::string::npos ? 92
                                                                                  : 44;
            // Catches an index whose only record was already cut. index01.bin with one day goes
            // from 12 bytes to 10, and a second cut stops here because 10 is less than 8 + 4. An
            // index with no records has 8 bytes and never enters this branch.
            if (bytes.size() < 8 + recordSize) {
                std::fprintf(stderr, "kvgen backup: no record to cut in %s\n", relative.c_str());
                return false;
            }
            // Removes 2, 46 or 22 bytes depending on the index. The count in the header still
            // includes the cut record.
            bytes.truncate(bytes.size() - recordSize / 2);
        } else if (kind == "short-recording" && !index) {
            // Ends the file halfway through the 40-byte stream header.
            bytes.truncate(20);
        } else if (kind == "corrupt-header" && !index && bytes.size() >= 40) {
            // Inverting the bits changes each of the four bytes whatever it held, and the file
            // size stays the same. Applying the fault twice to one file restores it.
            for (int i = 0; i < 4; ++i)
                bytes[i] = static_cast<char>(~bytes[i]);
        } else {
            std::fprintf(stderr, "kvgen backup: fault %s does not apply to %s\n", kind.c_str(), relative.c_str());
            return false;
        }
        // readAll left the position at the end, so it has to return to 0. Emptying the file first
        // keeps the old tail from surviving behind shorter contents.
        if (!file.resize(0) || !file.seek(0) || file.write(bytes) != bytes.size())
            return false;
        std::printf("fault\t%s\t%s\n", kind.c_str(), windowsPath(relative).c_str());
        return true;
    }

private:
    const Options& m_options;
    // Paths relative to the output directory, in writing order. The list decides which files a
    // fault may touch, and its length supplies the seeds.
    std::vector<std::string> m_written;
};

// Exit codes are 0 for success or help, 1 when writing the tree or a fault fails, and 2 for a bad
// command line or an output directory that cannot be made.
int runBackup(const std::vector<std::string>& args)
{
    Options options;
    // Set before parsing, so that options on the command line replace the defaults.
    options.recording = kvgen::smallRecordingDefaults();
    const int parsed = parseOptions(args, &options);
    if (parsed >= 0)
        return parsed;
    if (!QDir().mkpath(options.out))
        return fail("cannot make", options.out.toStdString());
    TreeWriter writer(options);
    if (!writer.write())
        return 1;
    // Faults wait until the tree is complete and run in the order given. Several on one file add
    // up, and the first that fails ends the run.
    for (const auto& fault : options.faults) {
        if (!writer.applyFault(fault.first, fault.second))
            return 1;
    }
    return 0;
}

// A namespace-scope object, constructed during static initialisation, that passes on the command's
// name, its summary and its entry point. Nothing else in this file refers to runBackup.
const kvgen::CommandRegistrar registrar("backup", "backup tree: index01/02/03.bin and recordings, with faults",
                                        runBackup);

} // namespace
