/*
 * Builds the table of disks and drive letters that path translation, free space and disk queries
 * look up, and answers simple questions about it. currentVolumeTable is the entry point: under one
 * mutex it either parses the file named by KORVANE_VOLUMES or runs discover over /sys/block and
 * the mount list, then hands out a shared read-only snapshot. A parsed table is reused until the
 * file's identity, size or time changes, a discovered one for about two seconds. Two calls in a
 * row may therefore see different tables, so code that needs consistent answers must hold on to
 * one snapshot.
 */
#include "kvsystem/Volumes.h"

#include "VolumeTable.h"

#include <QDebug>
#include <QDir>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kvsys {
namespace {

// Discovery reads /sys and /proc; nativePath runs at every file touch, so its result is kept briefly.
constexpr auto kDiscoveryLifetime = std::chrono::seconds(2);

std::string readFirstLine(const std::string& path)
{
    // A file that cannot be read gives an empty string, the same as an empty first line; discover
    // relies on this for attributes that may be absent.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool pathExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> listDirectory(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir promises no order, and partition letters follow from this one. A folder that cannot
    // be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- table file -------------------------------------------------------------------------------

// Splits a line into words; double quotes group a word with spaces; '#' starts a comment.
std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being empty, so that "" still counts as a word. Quotes may open in the
    // middle of a word: label="My Disk" is the single word label=My Disk. A '#' inside a word is
    // an ordinary character, and a quote left open runs to the end of the line.
    bool inWord = false;
    bool quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
            continue;
        }
        if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '#' && !inWord) {
            break;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

bool parseInt(const std::string& text, int* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Trailing text fails the first test. On overflow strtol returns its largest or smallest
    // value, which the range test turns down.
    if (*end || value < 0 || value > 1000000)
        return false;
    *out = static_cast<int>(value);
    return true;
}

} // namespace

// "123", "1.5G", "512M", "64K", "2T": binary multiples.
bool parseByteCount(const std::string& text, std::int64_t* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    double scale = 1;
    // Whatever strtod did not consume; only an exact one-letter unit or nothing is accepted, so
    // "10KB" fails.
    const std::string suffix = end;
    if (suffix == "K" || suffix == "k")
        scale = 1024.0;
    else if (suffix == "M" || suffix == "m")
        scale = 1024.0 * 1024;
    else if (suffix == "G" || suffix == "g")
        scale = 1024.0 * 1024 * 1024;
    else if (suffix == "T" || suffix == "t")
        scale = 1024.0 * 1024 * 1024 * 1024;
    else if (!suffix.empty())
        return false;
    // A lone "K" passes the suffix test but has no number, which the first condition catches.
    // Writing !(value >= 0) also rejects NaN, and the upper bound keeps the cast below within 64
    // bits. "1.5G" gives 1.5 * 1073741824 = 1610612736.
    if (end == text.c_str() || !(value >= 0) || value * scale > 9.0e18)
        return false;
    *out = static_cast<std::int64_t>(value * scale);
    return true;
}

bool parseDriveType(const std::string& text, DriveType* out)
{
    static const std::map<std::string, DriveType> names = {
        {"fixed", DriveType::Fixed},   {"removable", DriveType::Removable}, {"cdrom", DriveType::CdRom},
        {"remote", DriveType::Remote}, {"ramdisk", DriveType::RamDisk},     {"unknown", DriveType::Unknown},
    };
    auto it = names.find(text);
    if (it == names.end())
        return false;
    *out = it->second;
    return true;
}

VolumeTable parseVolumeTable(const std::string& tablePath, std::istream& in)
{
    VolumeTable table;
    table.source = tablePath;
    const std::string::size_type slash = tablePath.rfind('/');
    const std::string baseDir = slash == std::string::npos ? std::string(".") : tablePath.substr(0, slash);
    // Relative paths count from the table file's own folder, not the working directory: "img/d0"
    // in "/data/vol/table" becomes "/data/vol/img/d0".
    auto resolve = [&](const std::string& path) {
        const std::string joined = path.empty() || path[0] == '/' ? path : baseDir + "/" + path;
        return QDir::cleanPath(QString::fromLocal8Bit(joined.c_str())).toLocal8Bit().toStdString();
    };
    auto complain = [&](int lineNo, const char* why) {
        qWarning("volume table %s:%d: %s", tablePath.c_str(), lineNo, why);
    };

    std::string line;
    int lineNo = 0;
    // A faulty line is reported with its number and skipped, and the rest of the table still
    // loads. Of two entries with the same number or letter, the first one stays.
    while (std::getline(in, line)) {
        ++lineNo;
        const std::vector<std::string> words = splitWords(line);
        if (words.empty())
            continue;
        if (words[0] == "disk") {
            PhysicalDisk disk;
            if (words.size() != 3 || !parseInt(words[1], &disk.number)) {
                complain(lineNo, "expected: disk <n> <path>");
                continue;
            }
            disk.path = resolve(words[2]);
            auto same = [&](const PhysicalDisk& d) { return d.number == disk.number; };
            if (std::any_of(table.disks.begin(), table.disks.end(), same)) {
                complain(lineNo, "disk number given twice");
                continue;
            }
            table.disks.push_back(disk);
        } else if (words[0] == "letter") {
            DriveLetter drive;
            drive.type = DriveType::Fixed;
            if (words.size() < 3 || words[1].size() != 1 ||
                !std::isalpha(static_cast<unsigned char>(words[1][0]))) {
                complain(lineNo, "expected: letter <L> <path> [options]");
                continue;
            }
            drive.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(words[1][0])));
            drive.target = resolve(words[2]);
            bool ok = true;
            for (std::size_t i = 3; i < words.size() && ok; ++i) {
                // Without '=' the whole word is the key and the value is empty, so a bare "type",
                // "disk" or "free" fails, while a bare "label" sets an empty label. One bad option
                // drops the whole letter.
                const std::string::size_type eq = words[i].find('=');
                const std::string key = words[i].substr(0, eq);
                const std::string value = eq == std::string::npos ? std::string() : words[i].substr(eq + 1);
                if (key == "type")
                    ok = parseDriveType(value, &drive.type);
                else if (key == "disk")
                    ok = parseInt(value, &drive.diskNumber);
                else if (key == "free")
                    ok = parseByteCount(value, &drive.freeBytes);
                else if (key == "label")
                    drive.label = value;
                else
                    ok = false;
            }
            if (!ok) {
                complain(lineNo, "bad option");
                continue;
            }
            auto same = [&](const DriveLetter& d) { return d.letter == drive.letter; };
            if (std::any_of(table.letters.begin(), table.letters.end(), same)) {
                complain(lineNo, "letter given twice");
                continue;
            }
            struct stat st;
            // Raw means the target exists and is not a folder; a missing target is not raw. This
            // is settled at parse time, and since the cache watches only the table file, a target
            // that changes later keeps its old flag.
            drive.raw = ::stat(drive.target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
            table.letters.push_back(drive);
        } else {
            complain(lineNo, "unknown line");
        }
    }
    // The header promises ascending order, whatever order the file uses.
    std::sort(table.disks.begin(), table.disks.end(),
              [](const PhysicalDisk& a, const PhysicalDisk& b) { return a.number < b.number; });
    std::sort(table.letters.begin(), table.letters.end(),
              [](const DriveLetter& a, const DriveLetter& b) { return a.letter < b.letter; });
    return table;
}

// ---- discovery ----------------------------------------------------------------------------------

namespace {

// A whole disk, a partition or a CD-ROM drive. The "major:minor" text is what ties it to a line of
// the mount list.
struct BlockDevice
{
    std::string name;
    std::string dev; // "major:minor"
    int diskNumber = -1;
    bool removable = false;
    bool cdrom = false;
};

std::string unescapeMountField(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The kernel writes spaces and similar characters in mount points as a backslash and three
        // octal digits: "my\040disk" becomes "my disk", octal 40 being 32. Without this, the
        // folder test in discover would miss such mounts.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string octal = text.substr(i + 1, 3);
            if (std::all_of(octal.begin(), octal.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(octal, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool isPseudoFileSystem(const std::string& type)
{
    // Mounts of these types hold no user volume and get no letter, unless one of them is the root.
    static const std::set<std::string> pseudo = {
        "proc",       "sysfs",       "devtmpfs", "devpts",  "tmpfs",           "cgroup",      "cgroup2",
        "securityfs", "pstore",      "debugfs",  "tracefs", "mqueue",          "hugetlbfs",   "configfs",
        "fusectl",    "binfmt_misc", "autofs",   "bpf",     "efivarfs",        "nsfs",        "rpc_pipefs",
        "ramfs",      "selinuxfs",   "squashfs", "nfsd",    "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
    };
    return pseudo.count(type) > 0;
}

bool isRemoteFileSystem(const std::string& type)
{
    static const std::set<std::string> remote = {"nfs",        "nfs4", "cifs", "smb3", "smbfs",     "sshfs",
                                                 "fuse.sshfs", "9p",   "afs",  "ceph", "glusterfs", "davfs"};
    return remote.count(type) > 0;
}

// Whole disks first by name, loop devices after them by number: stable across calls.
bool diskOrder(const std::string& a, const std::string& b)
{
    const bool loopA = a.compare(0, 4, "loop") == 0;
    const bool loopB = b.compare(0, 4, "loop") == 0;
    if (loopA != loopB)
        return loopB;
    // Shorter names go first, so that sdb precedes sdaa and loop2 precedes loop10.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

VolumeTable discover()
{
    VolumeTable table;
    std::map<std::string, BlockDevice> devices; // by "major:minor"
    std::vector<BlockDevice> partitions;        // in disk order

    // Disks come first, then CD-ROM drives, then mounts, then partitions nobody mounted; the later
    // steps look up what the earlier ones put in devices and partitions.
    std::vector<std::string> names = listDirectory("/sys/block");
    std::sort(names.begin(), names.end(), diskOrder);
    for (const std::string& name : names) {
        const std::string sys = "/sys/block/" + name;
        const bool loop = name.compare(0, 4, "loop") == 0;
        // A loop device counts only while a file is attached to it; other block devices count only
        // with a device entry.
        if (loop ? readFirstLine(sys + "/loop/backing_file").empty() : !pathExists(sys + "/device"))
            continue;
        // A size of 0 is a drive without a medium, such as an empty card reader.
        if (name.compare(0, 2, "sr") == 0 || readFirstLine(sys + "/size") == "0")
            continue;
        PhysicalDisk disk;
        // The number is the count of disks accepted so far, so skipped devices leave no gap: sda
        // and sdc become 0 and 1. Adding or removing a disk can therefore renumber the others.
        disk.number = static_cast<int>(table.disks.size());
        disk.path = "/dev/" + name;
        table.disks.push_back(disk);

        BlockDevice whole;
        whole.name = name;
        whole.dev = readFirstLine(sys + "/dev");
        whole.diskNumber = disk.number;
        whole.removable = readFirstLine(sys + "/removable") == "1";
        devices[whole.dev] = whole;
        for (const std::string& part : listDirectory(sys)) {
            if (!pathExists(sys + "/" + part + "/partition"))
                continue;
            // Copying the whole disk hands its number and removable flag to the partition; only
            // name and device number differ.
            BlockDevice device = whole;
            device.name = part;
            device.dev = readFirstLine(sys + "/" + part + "/dev");
            devices[device.dev] = device;
            partitions.push_back(device);
        }
    }
    // CD-ROM drives are no disks, but they do get letters when mounted.
    for (const std::string& name : listDirectory("/sys/block")) {
        if (name.compare(0, 2, "sr") != 0)
            continue;
        BlockDevice device;
        device.name = name;
        device.dev = readFirstLine("/sys/block/" + name + "/dev");
        device.cdrom = true;
        devices[device.dev] = device;
    }

    struct Mount
    {
        std::string dev, root, point, type;
    };
    std::vector<Mount> mounts;
    std::ifstream mountInfo("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountInfo, line)) {
        std::istringstream fields(line);
        std::string id, parent, dev, root, point, word;
        fields >> id >> parent >> dev >> root >> point;
        // A varying number of optional fields precedes the "-", and the file system type follows
        // it. On a line without the "-" the type stays empty and the mount is dropped.
        while (fields >> word && word != "-") {
        }
        std::string type;
        fields >> type;
        point = unescapeMountField(point);
        // The root always counts, whatever it is (a container's root may be an overlay or tmpfs).
        if (type.empty() || (point != "/" && isPseudoFileSystem(type)) || !isDirectory(point))
            continue;
        if (point.compare(0, 5, "/proc") == 0 || point.compare(0, 4, "/sys") == 0 ||
            point.compare(0, 4, "/dev") == 0)
            continue;
        mounts.push_back({dev, root, point, type});
    }
    // The root goes first and so gets C; the others follow by mount point, which keeps letters
    // independent of mount order.
    std::stable_sort(mounts.begin(), mounts.end(), [](const Mount& a, const Mount& b) {
        if ((a.point == "/") != (b.point == "/"))
            return a.point == "/";
        return a.point < b.point;
    });

    std::set<std::pair<std::string, std::string>> seen;
    std::set<std::string> mountedDevs;
    // Mounts and unmounted partitions share the 24 letters from C to Z; whatever comes after Z
    // gets none.
    char next = 'C';
    for (const Mount& mount : mounts) {
        if (next > 'Z')
            break;
        // The same root of the same device mounted twice, as with a bind mount, gets one letter,
        // that of the first mount point in the sorted order. Another root of that device gets its
        // own.
        if (!seen.insert({mount.dev, mount.root}).second)
            continue;
        mountedDevs.insert(mount.dev);
        DriveLetter drive;
        drive.letter = next++;
        drive.target = mount.point;
        drive.type = DriveType::Fixed;
        // A mount whose device was not listed above, such as an overlay, is still given a letter,
        // as a fixed drive without a disk number from here.
        auto it = devices.find(mount.dev);
        if (isRemoteFileSystem(mount.type)) {
            drive.type = DriveType::Remote;
        } else if (it != devices.end()) {
            drive.diskNumber = it->second.diskNumber;
            if (it->second.cdrom)
                drive.type = DriveType::CdRom;
            else if (it->second.removable)
                drive.type = DriveType::Removable;
        }
        table.letters.push_back(drive);
    }
    // Partitions without a mount get the remaining letters as raw devices. A disk that has no
    // partitions and is not mounted gets a number but no letter.
    for (const BlockDevice& part : partitions) {
        if (next > 'Z')
            break;
        if (mountedDevs.count(part.dev))
            continue;
        DriveLetter drive;
        drive.letter = next++;
        drive.target = "/dev/" + part.name;
        drive.raw = true;
        drive.diskNumber = part.diskNumber;
        drive.type = part.removable ? DriveType::Removable : DriveType::Fixed;
        table.letters.push_back(drive);
    }
    return table;
}

// Identifies one state of the table file. The inode reveals a file replaced by a rename even if
// size and time agree. When stat fails the -1 defaults stay, so a missing file is remembered too,
// and read once it appears.
struct TableKey
{
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long mtimeNs = -1;
    bool operator==(const TableKey& o) const
    {
        return path == o.path && device == o.device && inode == o.inode && size == o.size &&
               mtimeNs == o.mtimeNs;
    }
};

// The single slot for both sources; fromFile tells which one filled it, so that setting or
// clearing the variable forces a rebuild. The mutex guards every other field.
struct Cache
{
    std::mutex mutex;
    std::shared_ptr<const VolumeTable> table;
    bool fromFile = false;
    TableKey key;
    std::chrono::steady_clock::time_point discoveredAt;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

} // namespace

std::shared_ptr<const VolumeTable> currentVolumeTable()
{
    Cache& c = cache();
    const char* env = std::getenv("KORVANE_VOLUMES");
    // Held through parsing or discovery as well, so threads arriving together wait for one rebuild
    // instead of each doing their own.
    std::lock_guard<std::mutex> lock(c.mutex);
    if (env && *env) {
        TableKey key;
        key.path = env;
        struct stat st;
        // Taken before the file is read: if the file changes in between, the stored key is already
        // out of date and the next call reads it again.
        if (::stat(env, &st) == 0) {
            key.device = st.st_dev;
            key.inode = st.st_ino;
            key.size = st.st_size;
            key.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        }
        if (!c.table || !c.fromFile || !(c.key == key)) {
            std::ifstream in(env);
            if (!in)
                qWarning("volume table %s cannot be read", env);
            // A file that cannot be read gives an empty table, not a fall back to discovery. The
            // old table is replaced, not altered, so callers still holding it are undisturbed.
            c.table = std::make_shared<const VolumeTable>(parseVolumeTable(env, in));
            c.fromFile = true;
            c.key = key;
        }
        return c.table;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!c.table || c.fromFile || now - c.discoveredAt > kDiscoveryLifetime) {
        c.table = std::make_shared<const VolumeTable>(discover());
        c.fromFile = false;
        c.discoveredAt = now;
    }
    return c.table;
}

const DriveLetter* VolumeTable::letter(char name) const
{
    // Both sources store upper-case letters, so 'c' finds C. The returned pointer leads into this
    // table and lasts only as long as the snapshot does.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(name)));
    for (const DriveLetter& drive : letters) {
        if (drive.letter == upper)
            return &drive;
    }
    return nullptr;
}

const PhysicalDisk* VolumeTable::disk(int number) const
{
    for (const PhysicalDisk& d : disks) {
        if (d.number == number)
            return &d;
    }
    return nullptr;
}

std::vector<int> physicalDiskNumbers()
{
    std::vector<int> numbers;
    for (const PhysicalDisk& disk : currentVolumeTable()->disks)
        numbers.push_back(disk.number);
    return numbers;
}

std::string physicalDiskPath(int number)
{
    // The snapshot is held here so that the pointer from disk() stays valid until the path is
    // copied.
    const auto table = currentVolumeTable();
    const PhysicalDisk* disk = table->disk(number);
    return disk ? disk->path : std::string();
}

std::vector<DriveLetter> driveLetters()
{
    return currentVolumeTable()->letters;
}

bool findDriveLetter(char letter, DriveLetter* out)
{
    const auto table = currentVolumeTable();
    const DriveLetter* drive = table->letter(letter);
    // The caller may pass null to ask only whether the letter exists; for an unknown letter, out
    // is left untouched.
    if (drive && out)
        *out = *drive;
    return drive != nullptr;
}

bool isVolumeReadable(char letter)
{
    // Tries the real thing instead of looking at permissions: a folder must open for listing, a
    // raw target for reading. No data is read, so a bad medium may still fail later.
    DriveLetter drive;
    if (!findDriveLetter(letter, &drive))
        return false;
    if (!drive.raw) {
        DIR* dir = ::opendir(drive.target.c_str());
        if (!dir)
            return false;
        ::closedir(dir);
        return true;
    }
    const int fd = ::open(drive.target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::string volumeTableSource()
{
    // Empty for a discovered table, since only parseVolumeTable sets it.
    return currentVolumeTable()->source;
}

} // namespace kvsys
