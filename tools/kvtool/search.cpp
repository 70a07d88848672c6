// kvtool search: runs the record search on the given disk texts as the search panel does and
// prints every result with its files.
#include "Command.h"

#include "Search.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <ctime>

namespace {

const char kHelp[] =
    "usage: kvtool search [--mode auto|backup|recorder] --from \"YYYY-MM-DD hh:mm:ss\"\n"
    "                     --to \"YYYY-MM-DD hh:mm:ss\" DISK...\n"
    "  DISK    a disk text as the search panel makes it: \\\\.\\PHYSICALDRIVE<n> for a physical disk,\n"
    "          <L>:\\ for a partition (KORVANE_VOLUMES names the volume table)\n"
    "  --mode  auto detects each disk (default), backup or recorder fixes the kind\n"
    "Prints, for each result in order (tab-separated, local times):\n"
    "  condition <disk text> <device text> <channel number> <channel name> <backup 0|1> <file count>\n"
    "  file <file name> <start> <end> <size> <record type> <disk path>\n";

using kvtool::kTimeFormat;

int fail(const QString& message)
{
    QTextStream(stderr) << "kvtool search: " << message << '\n' << kHelp;
    return 2;
}

// Turns epoch seconds into local time in the format that --from and --to accept, so a printed time
// can be pasted back as an option.
QString timeText(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(kTimeFormat);
}

// Decodes the engine's 8-bit text in the local encoding; passing c_str() ends it at the first NUL.
QString local(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str());
}

int run(const QStringList& args)
{
    int mode = -1;
    QDateTime from;
    QDateTime to;
    QStringList disks;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Arguments are read from left to right and the first that settles the outcome wins:
        // --help after a bad option is not reached, and the exit code is 2.
        if (a == "--help" || a == "-h") {
            QTextStream(stdout) << kHelp;
            return 0;
        }
        if (a == "--mode" || a == "--from" || a == "--to") {
            if (i + 1 >= args.size())
                return fail("missing value of " + a);
            const QString v = args[++i];
            if (a == "--mode") {
                const QStringList modes = {"backup", "recorder"};
                // indexOf gives backup 0 and recorder 1, the numbers runSearch expects, so the
                // order of this list matters. An unknown word also gives -1, the value of auto,
                // which is why the next test looks at v as well.
                mode = v == "auto" ? -1 : modes.indexOf(v);
                if (mode == -1 && v != "auto")
                    return fail("bad --mode " + v);
            } else {
                QDateTime& t = a == "--from" ? from : to;
                t = QDateTime::fromString(v, kTimeFormat);
                if (!t.isValid())
                    return fail("bad time " + v);
            }
        } else if (a.startsWith("--")) {
            return fail("unknown option " + a);
        } else {
            // What does not start with two dashes is a disk, so a single-dash word other than -h
            // lands here too.
            disks << a;
        }
    }
    if (!from.isValid() || !to.isValid() || disks.isEmpty())
        return fail("--from, --to and at least one disk are required");

    // No result is not an error: nothing is printed and the exit code is still 0.
    const QVector<SearchCondition*> results = kvtool::runSearch(disks, mode, from, to);

    QTextStream out(stdout);
    for (SearchCondition* condition : results) {
        const ZEM_KVN::CChannel& channel = condition->m_channel;
        out << "condition\t" << condition->m_diskText << '\t' << condition->m_deviceText << '\t' << channel.m_number
            << '\t' << channel.m_name << '\t' << (channel.m_bBackup ? 1 : 0) << '\t' << condition->m_files.size() << '\n';
        // The file count on the condition line tells a reader how many file lines follow before
        // the next condition.
        for (ZEM_KVN::CSingleFile* file : condition->m_files) {
            out << "file\t" << local(file->m_fileName) << '\t' << timeText(file->m_startTime) << '\t'
                << timeText(file->m_endTime) << '\t' << file->m_size << '\t' << file->m_recordType << '\t'
                << local(file->m_diskPath) << '\n';
        }
    }
    // Comes last because channel and file in the loop above refer into these results.
    kvtool::freeResults(results);
    return 0;
}

const kvtool::ToolCommand kCommand("search", "record search over disks and backup trees, as the search panel runs it",
                                   run);

} // namespace
