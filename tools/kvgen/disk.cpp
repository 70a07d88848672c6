// kvgen disk: writes a recorder-disk image in our format (docs/formats.md, "Recorder disk"): the
// recorder folders, recordings per channel and record type, device-log records and faults.
// Prints a manifest of what it wrote.
#include "Command.h"
#include "RecordingOptions.h"
#include "RecordingWriter.h"

#include "dalvern/DiskImageWriter.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Turns the command line into one set of options, then lays the recordings, the device log and the
// faults into a disk image. Options are read from left to right, so a folder must be chosen before
// the recordings it applies to, and a fault on a recording must come after that recording. Log
// records are built as finished byte records during parsing, while recording content is generated
// later and streamed through a sink into the image writer. Manifest lines are collected along the
// way and printed only after the image has been finished, so a failed run prints none.
const char* const kHelp = R"(usage: kvgen disk --out IMAGE [options]
Writes a recorder-disk image (attach it as a physical disk or a drive letter through a volume table).
Options (--folder applies to the --rec and --fault options after it):
  --folder root|nvr|dvr|datadir     recorder folder of what follows (default root):
                                      root = the disk itself, nvr = "_NVR_DIR_\Package000\",
                                      dvr = "_DVR_DIR_\Package000\", datadir = "datadir0\"
  --empty-folder root|nvr|dvr|datadir
                                    a folder that exists without recordings
  --rec CH,START,END[,TYPE[,NAME]]  one recording; CH as the library counts it in this folder (from 1
                                    in root and datadir, from 0 in nvr and dvr; any value is written);
                                    START/END local "YYYYMMDDhhmmss", both inclusive; TYPE defaults
                                    to 1; NAME (1..31 characters) defaults to c<CH>_<START>.kvr
)" KVGEN_RECORDING_OPTIONS_HELP
                          R"(  --log TIME,MAJOR,MINOR[,LOCAL[,REMOTE[,IP[,PARAM[,CH[,DISK[,AIN[,AOUT]]]]]]]]
                                    one 68-byte device-log record; TIME "YYYYMMDDhhmmss", MAJOR and
                                    MINOR decimal or 0x hex, IP dotted; LOCAL/REMOTE up to 16 bytes
                                    (16 leave no terminating zero), %HH escapes give any byte
  --logs N,START,MAJOR,MINOR        N log records, one a second from START
  --log-mix N,START                 N log records, one a second from START, of every major type, many
                                    minors, operators with non-ASCII and control characters
  --fault unreadable=NAME[@FRACTION]
                                    a 4096-byte unreadable stretch inside recording NAME of the current
                                    folder, at FRACTION of its length (default 0.5)
  --fault noheader=NAME             recording NAME of the current folder is written without its header
  --fault slow-listing=MS           every read of the current folder's file table waits MS
  --fault slow-log=MS               every read of the device-log area (4096 records) waits MS (at most 1000)
  --label TEXT                      the disk's label
Manifest on stdout, one line each, tab-separated:
  disk <image> <bytes>
  folder <root|nvr|dvr|datadir> <files>
  recording <folder> <name> <start14> <end14> <channel> <type> <bytes>
  keyframe <folder> <name> <time14> <offset>    (offset of each key-frame pack in that recording)
  log <time14> <major> <minor>
  fault <kind> <folder> <name or -> <offset> <bytes>   (offset on the disk)
)";

using dalvern::FolderKind;

// Serves both directions: parseOptions looks up the option word, folderName searches for the kind.
// A kind listed under two words would be reported under the alphabetically first one.
const std::map<std::string, FolderKind> kFolders = {
    {"root", FolderKind::Root},
    {"nvr", FolderKind::NvrPackage},
    {"dvr", FolderKind::DvrPackage},
    {"datadir", FolderKind::DataDir},
};

// Searches kFolders by value. A kind that is not in the table comes out as "?", so a new kind
// needs an entry there to be named in the manifest.
std::string folderName(FolderKind kind)
{
    for (const auto& entry : kFolders) {
        if (entry.second == kind)
            return entry.first;
    }
    return "?";
}

struct Recording
{
    FolderKind folder = FolderKind::Root;
    int channel = 0;
    QDateTime start;
    QDateTime end;
    int type = 1;
    std::string name;
    bool noHeader = false;
    // Zero is a real position, the first byte of the recording, so only a negative value can mean
    // that no stretch is wanted.
    double unreadableAt = -1; // fraction of the length; < 0 = none
};

struct Options
{
    std::string out;
    std::string label;
    std::vector<Recording> recordings;
    // A set, so naming the same folder twice has no further effect.
    std::set<FolderKind> emptyFolders;
    // One delay per folder, in milliseconds; a later option for the same folder replaces the
    // earlier one.
    std::map<FolderKind, std::uint32_t> slowListing;
    std::uint32_t slowLogMs = 0;
    // Finished records from parseLog, each kLogRecordBytes long; run copies them out relying on
    // that length.
    std::vector<std::vector<std::uint8_t>> logs;
    // Content settings shared by all recordings. For each recording run takes a copy and replaces
    // start, seconds and seed.
    kvgen::RecordingParams recording;
    // Tells a --gop given by the user from the default, so that parseOptions derives the value
    // from the frame rate only when none was given.
    bool gopGiven = false;
};

// Option values are comma lists; numbers are decimal ints.
QStringList fields(const std::string& text)
{
    // Empty fields are kept: "a,,b" gives three fields and an empty text gives one. There is no
    // quoting, so a comma inside a value has to be escaped by other means, as putOperator allows.
    return QString::fromStdString(text).split(',');
}

bool toInt(const QString& text, int* out)
{
    return kvgen::parseInt(text.toStdString(), out);
}

// A type code: decimal, or hexadecimal with 0x as the log's code tables write them.
bool toCode(const QString& text, int* out)
{
    // 0x47 gives 71. A bare "0x", or a value too large for an int, clears ok; *out is then set to
    // 0, so callers must look at the result first.
    bool ok = false;
    *out = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok);
    return ok;
}

bool toTime(const QString& text, QDateTime* out)
{
    return kvgen::parseTime14(text.toStdString(), out);
}

using kvgen::time14;

// Fills *r field by field, so after a false return it may be half filled and must be dropped. As
// both times are inclusive, an end equal to the start is valid and means one second.
bool parseRecording(FolderKind folder, const std::string& text, Recording* r)
{
    const QStringList f = fields(text);
    if (f.size() < 3 || f.size() > 5)
        return false;
    r->folder = folder;
    if (!toInt(f[0], &r->channel) || !toTime(f[1], &r->start) || !toTime(f[2], &r->end) || r->end < r->start)
        return false;
    if (f.size() > 3 && !toInt(f[3], &r->type))
        return false;
    // The longest int has 11 characters, sign included, so a default name has at most 1 + 11 + 1 +
    // 14 + 4 = 31 characters, which is just the limit given in the help text.
    r->name = f.size() > 4 ? f[4].toStdString() : "c" + std::to_string(r->channel) + "_" + time14(r->start) + ".kvr";
    return dalvern::isEntryName(r->name);
}

// Copies at most width bytes, cuts longer text silently and writes no terminator, so the field
// must be zeroed beforehand. The default of 15 leaves the last byte of a 16-byte field zero.
void putText(std::uint8_t* field, const std::string& text, std::size_t width = 15)
{
    std::memcpy(field, text.data(), std::min(text.size(), width));
}

// An operator of a log record: %HH escapes give any byte (commas, controls); 16 bytes fill the
// field without a terminating zero, as recorders may leave it.
bool putOperator(std::uint8_t* field, const QString& text)
{
    // The text becomes bytes before the escapes are decoded, so an escaped byte is not converted
    // again: "%C4%8C" ends up as exactly two bytes. The limit of 16 therefore counts decoded
    // bytes, not typed characters.
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toLocal8Bit());
    if (bytes.size() > 16)
        return false;
    putText(field, bytes.toStdString(), 16);
    return true;
}

// TIME,MAJOR,MINOR[,LOCAL[,REMOTE[,IP[,PARAM[,CH[,DISK[,AIN[,AOUT]]]]]]]]
bool parseLog(const std::string& text, std::vector<std::uint8_t>* record)
{
    // The record is built in a local buffer and handed over only at the end, so a bad field leaves
    // the caller's record untouched. Optional fields are positional: to give a later one, all
    // those before it must be present.
    const QStringList f = fields(text);
    QDateTime time;
    int major = 0;
    int minor = 0;
    if (f.size() < 3 || f.size() > 11 || !toTime(f[0], &time) || !toCode(f[1], &major) || !toCode(f[2], &minor))
        return false;
    // The zero fill supplies the value of every field left out and the terminators that putText
    // does not write.
    std::vector<std::uint8_t> r(dalvern::kLogRecordBytes, 0);
    putText(&r[0], time14(time));
    // Numbers are copied in the byte order of the machine running the tool. Major takes bytes 16
    // to 19 and minor bytes 20 to 23, directly after the 16-byte time field.
    std::memcpy(&r[16], &major, 4);
    std::memcpy(&r[20], &minor, 4);
    if (f.size() > 3 && !putOperator(&r[24], f[3]))
        return false;
    if (f.size() > 4 && !putOperator(&r[40], f[4]))
        return false;
    if (f.size() > 5) {
        // split returns at least one element, so the count check inside the loop also runs for an
        // empty field and refuses it.
        const QStringList octets = f[5].split('.');
        std::uint32_t ip = 0; // the first octet most significant
        for (const QString& octet : octets) {
            int value = 0;
            if (octets.size() != 4 || !toInt(octet, &value) || value < 0 || value > 255)
                return false;
            // Each step moves the earlier octets up by eight bits: 1, 2, 3, 4 gives 0x01020304.
            ip = ip << 8 | std::uint32_t(value);
        }
        std::memcpy(&r[56], &ip, 4);
    }
    if (f.size() > 6) {
        int param = 0;
        if (!toInt(f[6], &param))
            return false;
        std::memcpy(&r[60], &param, 4);
    }
    // CH, DISK, AIN and AOUT are fields 7 to 10 and take one byte each at 64 to 67. The limit of
    // 11 fields above keeps the index in the record: i = 10 gives 64 + 10 - 7 = 67.
    for (int i = 7; i < f.size(); ++i) {
        int value = 0;
        if (!toInt(f[i], &value) || value < 0 || value > 255)
            return false;
        r[std::size_t(64 + i - 7)] = std::uint8_t(value);
    }
    *record = r;
    return true;
}

// --log-mix: N records, one a second from START, going round every major type with named and
// unnamed minors, operators with non-ASCII text, control characters and full-width fields,
// addresses and channels up to 255.
bool mixedLogs(int count, const QDateTime& start, std::vector<std::vector<std::uint8_t>>* logs)
{
    // One row per major type, six minors in each. The 4 and the 6 are repeated in the index
    // arithmetic below, so a change of size must be made in both places.
    static const int kMinors[4][6] = {{0x1, 0x3, 0x22, 0x47, 0x51, 0xB},
                                      {0x21, 0x27, 0x47, 0xBF, 0x4002, 0x99},
                                      {0x41, 0x50, 0x70, 0x91, 0x3003, 0x4},
                                      {0xA1, 0xA3, 0x47, 0xBF, 0xC5, 0x1}};
    // Written with escapes because they pass through parseLog, which would split at a plain comma.
    // The sixteen letters fill an operator field completely, and the empty entry leaves one all
    // zero.
    static const char* const kOperators[] = {"admin", "%C4%8Capek", "%E6%93%8D%E4%BD%9C%E5%91%98", "tab%09and%01ctl",
                                             "ABCDEFGHIJKLMNOP", "", "a%2Cb%26%3Cc%3E"};
    const int operators = int(sizeof kOperators / sizeof kOperators[0]);
    for (int n = 0; n < count; ++n) {
        const int major = 1 + n % 4;
        // The major changes with every record and the minor with every fourth, so the pairs repeat
        // after 24 records. For n = 5 the major is 2 and the minor is kMinors[1][1], 0x27.
        const int minor = kMinors[major - 1][n / 4 % 6];
        // Each record is first written in the syntax of --log and then parsed, so generated and
        // typed records share the same checks and layout. The operators are arguments, not part of
        // the format, so their percent signs survive. For n = 300 the octets are 110, 1, 0 and 44.
        const QString text = QString::fromStdString(time14(start.addSecs(n)))
            + QString::asprintf(",%d,%d,%s,%s,%d.%d.0.%d,%d,%d,%d,%d,%d", major, minor, kOperators[n % operators],
                                kOperators[(n + 3) % operators], 10 + n % 200, n / 256 % 256, n % 256, n % 5,
                                n % 3 == 0 ? 255 : n % 64, n % 8, n % 16, n % 4);
        std::vector<std::uint8_t> record;
        if (!parseLog(text.toStdString(), &record))
            return false;
        logs->push_back(record);
    }
    return true;
}

// Returns the exit code 2, so that callers can report and leave in one statement.
int fail(const char* message, const std::string& detail = std::string())
{
    std::fprintf(stderr, "kvgen disk: %s%s%s\n", message, detail.empty() ? "" : ": ", detail.c_str());
    return 2;
}

// Names are unique only within a folder, so both must match. The pointer goes into the vector and
// becomes invalid when another recording is added.
Recording* findRecording(Options* o, FolderKind folder, const std::string& name)
{
    for (Recording& r : o->recordings) {
        if (r.folder == folder && r.name == name)
            return &r;
    }
    return nullptr;
}

// Returns an exit code when the program should stop, 0 after the help and 2 after an error, or -1
// when the options are complete and run should go on.
int parseOptions(const std::vector<std::string>& args, Options* o)
{
    FolderKind folder = FolderKind::Root;
    // Set before the loop, so that options given by the user overwrite these defaults.
    o->recording = kvgen::smallRecordingDefaults();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // Every option except the help takes a value, so this is checked before the name is known;
        // the increment below then steps over the value.
        if (i + 1 >= args.size())
            return fail("missing value of", a);
        const std::string& v = args[++i];
        // The shared recording options get the first look. A negative result is a bad value, a
        // positive one means the option was handled, and zero leaves it to the chain below.
        const int content = kvgen::parseRecordingOption(a, v, &o->recording, &o->gopGiven);
        if (content < 0)
            return fail(("bad " + a).c_str(), v);
        if (content > 0)
            continue;
        if (a == "--out") {
            o->out = v;
        } else if (a == "--folder" || a == "--empty-folder") {
            auto it = kFolders.find(v);
            if (it == kFolders.end())
                return fail("bad folder", v);
            if (a == "--folder")
                folder = it->second;
            else
                o->emptyFolders.insert(it->second);
        } else if (a == "--rec") {
            Recording r;
            if (!parseRecording(folder, v, &r))
                return fail("bad --rec", v);
            // A fault finds its recording by name, so a name may occur only once in a folder. Two
            // recordings with the same channel and start but different types get the same default
            // name, so one of them needs a NAME.
            if (findRecording(o, folder, r.name))
                return fail("recording name given twice in one folder", r.name);
            o->recordings.push_back(r);
        } else if (a == "--log") {
            std::vector<std::uint8_t> record;
            if (!parseLog(v, &record))
                return fail("bad --log", v);
            o->logs.push_back(record);
        } else if (a == "--logs") {
            const QStringList f = fields(v);
            int count = 0;
            QDateTime start;
            if (f.size() != 4 || !toInt(f[0], &count) || count < 0 || !toTime(f[1], &start))
                return fail("bad --logs", v);
            for (int n = 0; n < count; ++n) {
                std::vector<std::uint8_t> record;
                if (!parseLog(time14(start.addSecs(n)) + "," + f[2].toStdString() + "," + f[3].toStdString(), &record))
                    return fail("bad --logs", v);
                o->logs.push_back(record);
            }
        } else if (a == "--log-mix") {
            const QStringList f = fields(v);
            int count = 0;
            QDateTime start;
            // mixedLogs stands last in the condition, so it runs only once the count and the start
            // have been read successfully.
            if (f.size() != 2 || !toInt(f[0], &count) || count < 0 || !toTime(f[1], &start)
                || !mixedLogs(count, start, &o->logs))
                return fail("bad --log-mix", v);
        } else if (a == "--fault") {
            const std::string::size_type eq = v.find('=');
            // Without an equals sign substr takes the whole text as the kind, and the target stays
            // empty.
            const std::string kind = v.substr(0, eq);
            std::string target = eq == std::string::npos ? std::string() : v.substr(eq + 1);
            // The two slow kinds concern a folder table or the log and name no recording, so they
            // are handled before the lookup below.
            if (kind == "slow-listing") {
                int ms = 0;
                if (!toInt(QString::fromStdString(target), &ms) || ms < 1)
                    return fail("bad --fault", v);
                o->slowListing[folder] = std::uint32_t(ms);
                continue;
            }
            if (kind == "slow-log") {
                int ms = 0;
                if (!toInt(QString::fromStdString(target), &ms) || ms < 1)
                    return fail("bad --fault", v);
                o->slowLogMs = std::uint32_t(ms);
                continue;
            }
            double fraction = 0.5;
            const std::string::size_type at = target.find('@');
            if (at != std::string::npos) {
                // stod throws when there is no number or it is out of range; both cases become an
                // ordinary option error.
                try {
                    fraction = std::stod(target.substr(at + 1));
                } catch (...) {
                    return fail("bad --fault", v);
                }
                target.resize(at);
            }
            Recording* r = findRecording(o, folder, target);
            // The range test is written as a negation so that NaN is refused too. A fraction of 1
            // would point just past the last byte.
            if (!r || (kind != "unreadable" && kind != "noheader") || !(fraction >= 0 && fraction < 1))
                return fail("bad --fault (a recording of the current folder given before it)", v);
            // The two marks are independent, so two --fault options can put both on one recording.
            if (kind == "noheader")
                r->noHeader = true;
            else
                r->unreadableAt = fraction;
        } else if (a == "--label") {
            o->label = v;
        } else {
            return fail("unknown option", a);
        }
    }
    if (o->out.empty())
        return fail("--out is required");
    // Done after the loop because --fps may come anywhere. One group of pictures then lasts about
    // a second: 25 frames at 25 fps, and 12 at 12.5, as the fraction is cut off.
    if (!o->gopGiven)
        o->recording.gop = int(o->recording.fps);
    return -1;
}

// Hands the recording to the image, without its header when asked.
class ImageSink : public kvgen::RecordingSink
{
public:
    // Keeps a reference to the writer, which must outlive the sink. The skip count is used up as
    // data arrives, so each recording needs a sink of its own.
    ImageSink(dalvern::DiskImageWriter& writer, bool dropHeader)
        : m_writer(writer)
        , m_skip(dropHeader ? kvsc::kStreamHeaderBytes : 0)
    {
    }

    // The header may arrive split over several calls, so the rest to skip is carried along. With
    // 10 bytes left, a call with 4 writes nothing and leaves 6, and a following call with 20
    // passes on its last 14. A call that is skipped completely counts as success.
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        const std::size_t skip = std::min(m_skip, size);
        m_skip -= skip;
        return size == skip || m_writer.appendData(data + skip, size - skip);
    }

private:
    dalvern::DiskImageWriter& m_writer;
    std::size_t m_skip;
};

int run(const std::vector<std::string>& args)
{
    Options o;
    const int parsed = parseOptions(args, &o);
    if (parsed >= 0)
        return parsed;

    dalvern::DiskImageWriter writer;
    writer.setLabel(o.label);
    if (!writer.open(o.out))
        return fail(writer.error().c_str());
    for (FolderKind kind : o.emptyFolders)
        writer.addFolder(kind);

    // Counts up from 1 in the order of the options, so recordings get different seeds and the same
    // command line gives the same ones again.
    std::uint32_t seed = 1;
    std::vector<std::string> manifest;
    for (const Recording& r : o.recordings) {
        dalvern::FileEntry entry;
        entry.name = r.name;
        entry.start = time14(r.start);
        entry.end = time14(r.end);
        entry.channel = r.channel;
        entry.recordType = r.type;
        const int index = writer.beginRecording(r.folder, entry);
        if (index < 0)
            return fail(writer.error().c_str());
        kvgen::RecordingParams params = o.recording;
        params.start = std::time_t(r.start.toSecsSinceEpoch());
        // The end second belongs to the recording, hence the added one: from second 0 to second 59
        // is 59 + 1 = 60 seconds.
        params.seconds = double(r.start.secsTo(r.end) + 1);
        params.seed = seed++;
        ImageSink sink(writer, r.noHeader);
        const kvgen::RecordingResult result = kvgen::writeRecording(sink, params);
        // endRecording runs only if the content was written. The message comes from the generator
        // if it has one, otherwise from the image writer.
        if (!result.ok || !writer.endRecording())
            return fail("recording not written", result.error.empty() ? writer.error() : result.error);
        // The length and the offset on the disk are taken from the writer's entry once the
        // recording has ended; the local entry was filled in without them.
        const dalvern::FileEntry* placed = writer.recording(r.folder, index);
        const std::string folder = folderName(r.folder);
        char line[512];
        std::snprintf(line, sizeof line, "recording\t%s\t%s\t%s\t%s\t%d\t%d\t%llu", folder.c_str(), r.name.c_str(),
                      entry.start.c_str(), entry.end.c_str(), r.channel, r.type,
                      static_cast<unsigned long long>(placed->dataBytes));
        manifest.push_back(line);
        // Key-frame offsets count from the start of the generated stream, header included. Without
        // the header all data moves forward by its length, so a key frame 100 bytes behind the
        // header is listed at 100.
        const std::uint64_t shift = r.noHeader ? kvsc::kStreamHeaderBytes : 0;
        for (const kvgen::KeyFrameEntry& key : result.keyFrames) {
            const kvsc::WallTime& t = key.time;
            std::snprintf(line, sizeof line, "keyframe\t%s\t%s\t%04d%02d%02d%02d%02d%02d\t%llu", folder.c_str(),
                          r.name.c_str(), t.year, t.month, t.day, t.hour, t.minute, t.second,
                          static_cast<unsigned long long>(key.offset - shift));
            manifest.push_back(line);
        }
        if (r.noHeader) {
            std::snprintf(line, sizeof line, "fault\tnoheader\t%s\t%s\t%llu\t0", folder.c_str(), r.name.c_str(),
                          static_cast<unsigned long long>(placed->dataOffset));
            manifest.push_back(line);
        }
        if (r.unreadableAt >= 0) {
            dalvern::FaultEntry fault;
            // The fraction applies to the stored length, and the result is an offset on the disk:
            // with 10000 bytes and 0.5 the stretch starts 5000 bytes after the start of the data.
            fault.offset = placed->dataOffset + std::uint64_t(double(placed->dataBytes) * r.unreadableAt);
            fault.bytes = 4096;
            writer.addFault(fault);
            std::snprintf(line, sizeof line, "fault\tunreadable\t%s\t%s\t%llu\t%llu", folder.c_str(), r.name.c_str(),
                          static_cast<unsigned long long>(fault.offset), static_cast<unsigned long long>(fault.bytes));
            manifest.push_back(line);
        }
    }
    // Delays have no place on the disk, so their manifest lines carry 0 as the offset and the
    // milliseconds in the last column. The map is walked in the order of FolderKind, not of the
    // options.
    for (const auto& slow : o.slowListing) {
        writer.setListingDelay(slow.first, slow.second);
        manifest.push_back("fault\tslow-listing\t" + folderName(slow.first) + "\t-\t0\t" + std::to_string(slow.second));
    }
    if (o.slowLogMs > 0) {
        writer.setLogReadDelay(o.slowLogMs);
        manifest.push_back("fault\tslow-log\t-\t-\t0\t" + std::to_string(o.slowLogMs));
    }
    for (const std::vector<std::uint8_t>& log : o.logs) {
        std::uint8_t record[dalvern::kLogRecordBytes];
        std::memcpy(record, log.data(), sizeof record);
        writer.addLogRecord(record);
        std::int32_t major = 0;
        std::int32_t minor = 0;
        // Read back from the record itself, so the manifest shows what was handed to the writer.
        // The copy avoids an unaligned access into the byte array.
        std::memcpy(&major, &record[16], 4);
        std::memcpy(&minor, &record[20], 4);
        manifest.push_back("log\t" + std::string(reinterpret_cast<const char*>(record), 14) + "\t"
                           + std::to_string(major) + "\t" + std::to_string(minor));
    }
    std::map<FolderKind, int> files;
    // The bare index creates an entry with a count of 0, so a folder without recordings still gets
    // its manifest line.
    for (FolderKind kind : o.emptyFolders)
        files[kind];
    for (const Recording& r : o.recordings)
        ++files[r.folder];
    if (!writer.finish())
        return fail(writer.error().c_str());

    // The size is asked for by file name, without opening the file, and only after finish, when
    // the image is complete.
    QFile image(QString::fromLocal8Bit(o.out.c_str()));
    std::printf("disk\t%s\t%lld\n", o.out.c_str(), static_cast<long long>(image.size()));
    for (const auto& folder : files)
        std::printf("folder\t%s\t%d\n", folderName(folder.first).c_str(), folder.second);
    for (const std::string& line : manifest)
        std::printf("%s\n", line.c_str());
    return 0;
}

// Nothing refers to this object; constructing it during static initialisation is what makes the
// command known to main.
const kvgen::CommandRegistrar kRegistrar("disk", "recorder-disk image: folders, recordings, device log, faults", run);

} // namespace
