// kvgen volumes: writes a volume table file (the KORVANE_VOLUMES format) from its options.
#include "Command.h"

#include "VolumeTable.h"

#include <QDir>
#include <QFileInfo>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Builds the whole volume table in memory while reading the options and writes it to the file at
// the end, so an option error leaves an existing file as it was. A disk makes a complete line at
// once, whereas the line of a drive letter stays open to collect the options after it, until the
// next disk or letter or the end of the arguments closes it. Folders are created between parsing
// and writing, and only on request.
const char kUsage[] =
    "usage: kvgen volumes --out FILE [--make-folders]\n"
    "                     [--disk N=PATH]...\n"
    "                     [--letter L=PATH [--type T] [--on-disk N] [--free BYTES] [--label TEXT]]...\n"
    "  --disk N=PATH     physical disk N is the image or device PATH\n"
    "  --letter L=PATH   drive letter L is the folder, image or device PATH; the options after it\n"
    "                    apply to it: --type fixed|removable|cdrom|remote|ramdisk|unknown,\n"
    "                    --on-disk N (the physical disk holding it), --free BYTES (a fixed free-space\n"
    "                    figure such as 1610612736 or 1.5G), --label TEXT\n"
    "  --make-folders    create every letter's folder that does not exist yet\n"
    "Relative paths are made absolute against the current folder.\n";

// Works on the text of the path alone, so the path need not exist. The bytes go through QString
// and back in the local encoding.
std::string absolute(const std::string& path)
{
    return QFileInfo(QString::fromLocal8Bit(path.c_str())).absoluteFilePath().toLocal8Bit().toStdString();
}

// Blanks separate the fields of a line and # begins a comment, so text containing them needs
// quotes. Empty text gets them too, or the field would vanish.
std::string quoted(const std::string& text)
{
    if (text.find_first_of(" \t#") == std::string::npos && !text.empty())
        return text;
    return "\"" + text + "\"";
}

// Splits at the first equals sign, so a path may contain more of them: "0=a=b" gives "0" and
// "a=b". An empty name or value is refused.
bool splitAssignment(const std::string& text, std::string* name, std::string* value)
{
    const std::string::size_type eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
        return false;
    *name = text.substr(0, eq);
    *value = text.substr(eq + 1);
    return true;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "kvgen volumes: %s\n%s", message.c_str(), kUsage);
    return 2;
}

int run(const std::vector<std::string>& args)
{
    std::string out;
    bool makeFolders = false;
    std::ostringstream table;
    std::vector<std::string> folders;
    bool haveLetter = false;
    table << "# volume table written by kvgen volumes\n";
    std::ostringstream letterLine;
    // Closes the open letter line, if there is one, and empties the buffer for the next. Calling
    // it with no line open does nothing to the table.
    auto flushLetter = [&] {
        if (haveLetter)
            table << letterLine.str() << "\n";
        letterLine.str("");
        haveLetter = false;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--make-folders") {
            makeFolders = true;
            continue;
        }
        if (i + 1 >= args.size())
            return fail("missing value after " + arg);
        const std::string value = args[++i];
        std::string name, path;
        if (arg == "--out") {
            out = value;
        } else if (arg == "--disk") {
            int number = -1;
            if (!splitAssignment(value, &name, &path) || std::sscanf(name.c_str(), "%d", &number) != 1 ||
                number < 0)
                return fail("bad --disk " + value);
            // Closing the letter first keeps the lines in the order of the options. It also means
            // that a --type after this --disk is refused, as no letter is open any more.
            flushLetter();
            table << "disk " << number << " " << quoted(absolute(path)) << "\n";
        } else if (arg == "--letter") {
            // The cast to unsigned char is needed because isalpha and toupper are undefined for
            // negative char values.
            if (!splitAssignment(value, &name, &path) || name.size() != 1 ||
                !std::isalpha(static_cast<unsigned char>(name[0])))
                return fail("bad --letter " + value);
            flushLetter();
            haveLetter = true;
            letterLine << "letter " << static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])))
                       << " " << quoted(absolute(path));
            folders.push_back(absolute(path));
        } else if (arg == "--type" || arg == "--on-disk" || arg == "--free" || arg == "--label") {
            if (!haveLetter)
                return fail(arg + " must follow a --letter");
            // These three only receive the results of the checks; the table gets the value as it
            // was typed, so "1.5G" stays "1.5G".
            kvsys::DriveType type;
            std::int64_t bytes = 0;
            int number = -1;
            if (arg == "--type" && !kvsys::parseDriveType(value, &type))
                return fail("bad --type " + value);
            if (arg == "--free" && !kvsys::parseByteCount(value, &bytes))
                return fail("bad --free " + value);
            if (arg == "--on-disk" && (std::sscanf(value.c_str(), "%d", &number) != 1 || number < 0))
                return fail("bad --on-disk " + value);
            const char* key = arg == "--type"      ? "type"
                              : arg == "--on-disk" ? "disk"
                              : arg == "--free"    ? "free"
                                                   : "label";
            // Key and value are quoted together, so a label with a blank becomes "label=My disk"
            // in one pair of quotes.
            letterLine << " " << quoted(std::string(key) + "=" + value);
        } else {
            return fail("unknown option " + arg);
        }
    }
    // Without this call a letter that comes last would never reach the table.
    flushLetter();
    if (out.empty())
        return fail("--out is required");
    // Runs only after all options have been accepted, so a bad one creates no folders. mkpath also
    // succeeds for a folder that already exists.
    if (makeFolders) {
        for (const std::string& folder : folders) {
            if (!QDir().mkpath(QString::fromLocal8Bit(folder.c_str())))
                return fail("cannot create " + folder);
        }
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << table.str();
    // Closing writes out what is still buffered, so the test below also notices an error that
    // appears only then, such as a full disk.
    file.close();
    if (!file) {
        std::fprintf(stderr, "kvgen volumes: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

const kvgen::CommandRegistrar registrar("volumes", "write a volume table file (KORVANE_VOLUMES)", &run);

} // namespace
