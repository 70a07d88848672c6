// kvtool download: searches one disk for a channel's records, as the search panel does, and
// downloads them by file or by time, as the download dialog does, printing what the downloader reports.
#include "Command.h"

#include "Search.h"
#include "Settings.h"
#include "StreamDownloader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace {

const char kHelp[] =
    "usage: kvtool download --disk DISK --channel N [--backup] --from TIME --to TIME\n"
    "                       (--by-file all|I,J,... | --by-time TIME TIME) --save DIR [--package-code C]\n"
    "  --disk DISK        a disk text as the search panel makes it (\\\\.\\PHYSICALDRIVE<n>, <L>:\\)\n"
    "  --channel N        the channel as the search reports it (kvtool search, 0-based on recorder disks)\n"
    "  --backup           the disk holds a backup tree (else a recorder disk)\n"
    "  --from, --to       the search range (the search covers whole days)\n"
    "  --by-file          every record of the channel, or the records at the given 0-based positions\n"
    "  --by-time          the period between the two times over the channel's records\n"
    "  --save DIR         folder under which the packages go (DIR/YYYYMMDD/Download/)\n"
    "  --package-code C   DownloadPackageSize code: 0..7 = 32M, 128M, 256M, 512M, 1G, 2G, 3G, 4G\n"
    "                     (without it the setting is missing and packages take the default 1 GiB)\n"
    "TIME is local \"YYYY-MM-DD hh:mm:ss\". Prints, tab-separated, as it happens:\n"
    "  file <package path>                  each DownloadFiles\n"
    "  event <code> <index> <count>         each DownloadSignal\n"
    "  progress <percent>                   once a second, and once at the end\n"
    "Exit codes: 0 the request completed (event 2), 1 it did not start or ended otherwise, 2 bad options.\n";

using kvtool::kTimeFormat;

int fail(const QString& message)
{
    QTextStream(stderr) << "kvtool download: " << message << '\n' << kHelp;
    return 2;
}

// What parse read from the command line. The defaults stand for options not given: channel -1,
// invalid search times and empty texts fail the checks at the end of parse, while a null
// packageCode tells run to leave the settings alone.
struct Options
{
    QString disk;
    int channel = -1;
    bool backup = false;
    QDateTime from;
    QDateTime to;
    bool byTime = false;
    bool allFiles = false;
    std::vector<int> positions;
    QDateTime periodStart;
    QDateTime periodEnd;
    QString save;
    QString packageCode;
};

// Empty on success, else what is wrong.
QString parse(const QStringList& args, Options* o)
{
    // args.value gives an empty string past the end of the list, which parses to an invalid time,
    // so a bad index yields false just as a malformed time does.
    auto timeAt = [&](int i, QDateTime* out) {
        *out = QDateTime::fromString(args.value(i), kTimeFormat);
        return out->isValid();
    };
    bool haveRequest = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--backup") {
            o->backup = true;
        } else if (a == "--by-time") {
            // Two values follow this option. With 5 arguments and --by-time at index 2 the times
            // sit at 3 and 4; at index 3 the second would be at 5, and the option is refused.
            if (i + 2 >= args.size() || !timeAt(i + 1, &o->periodStart) || !timeAt(i + 2, &o->periodEnd))
                return "--by-time needs two times";
            o->byTime = true;
            haveRequest = true;
            i += 2;
        } else if (!a.startsWith("--")) {
            return "unexpected " + a;
        } else if (!hasValue) {
            return "missing value of " + a;
        } else {
            const QString v = args[++i];
            bool ok = true;
            if (a == "--disk") {
                o->disk = v;
            } else if (a == "--channel") {
                o->channel = v.toInt(&ok);
            } else if (a == "--from") {
                ok = timeAt(i, &o->from);
            } else if (a == "--to") {
                ok = timeAt(i, &o->to);
            } else if (a == "--save") {
                o->save = v;
            } else if (a == "--package-code") {
                o->packageCode = v;
            } else if (a == "--by-file") {
                haveRequest = true;
                o->allFiles = v == "all";
                // "all" leaves positions empty, and run then takes the whole list. Otherwise
                // "0,2,5" becomes {0, 2, 5}; order and repeats are kept as typed, and the upper
                // bound is checked in run, where the record count is known.
                for (const QString& part : o->allFiles ? QStringList() : v.split(',')) {
                    const int position = part.toInt(&ok);
                    if (!ok || position < 0)
                        break;
                    o->positions.push_back(position);
                }
            } else {
                return "unknown option " + a;
            }
            if (!ok)
                return "bad value of " + a + ": " + v;
        }
    }
    // Checked after the loop, so the options may come in any order. A negative --channel parses as
    // a number and is refused here, like one left out.
    if (o->disk.isEmpty() || o->channel < 0 || !o->from.isValid() || !o->to.isValid() || o->save.isEmpty())
        return "--disk, --channel, --from, --to and --save are required";
    if (!haveRequest)
        return "--by-file or --by-time is required";
    return QString();
}

// Copies the settings list out, replaces one entry and sets the whole list again, which keeps the
// other entries. The enum value is both the list index and the argument of KeyName, and the list
// must already reach that index because operator[] does not grow it.
void setPackageCode(const QString& code)
{
    QVector<CSettings*> items;
    CSettingsManager::instance()->CopyTo(items);
    auto* item = new CSettings;
    item->SetKey(CSettingsManager::KeyName(CSettingsManager::DownloadPackageSize));
    item->SetValue(code);
    items[CSettingsManager::DownloadPackageSize] = item;
    CSettingsManager::instance()->SetItems(items);
}

int run(const QStringList& args)
{
    if (args.contains("--help") || args.contains("-h")) {
        QTextStream(stdout) << kHelp;
        return 0;
    }
    Options o;
    const QString error = parse(args, &o);
    if (!error.isEmpty())
        return fail(error);
    if (!o.packageCode.isNull())
        setPackageCode(o.packageCode);

    // The mode is 0 or 1 here, never -1, so the disk kind comes from --backup and is not detected.
    const QVector<SearchCondition*> results = kvtool::runSearch({o.disk}, o.backup ? 0 : 1, o.from, o.to);
    auto match = std::find_if(results.begin(), results.end(),
                              [&](const SearchCondition* c) { return c->m_channel.m_number == o.channel; });
    if (match == results.end()) {
        QTextStream(stderr) << "kvtool download: no records of channel " << o.channel << " on " << o.disk
                            << '\n';
        kvtool::freeResults(results);
        return 1;
    }
    const SearchCondition* condition = *match;
    std::vector<ZEM_KVN::CSingleFile*> records;
    if (o.byTime || o.allFiles) {
        // Only the pointers are copied; the files still belong to results, so records must not be
        // used after freeResults.
        records = condition->m_files;
    } else {
        for (int position : o.positions) {
            // Positions count from 0: with 4 records 0 to 3 pass and 4 is refused. The count is
            // read before freeResults because condition is deleted there.
            if (position >= int(condition->m_files.size())) {
                const int count = int(condition->m_files.size());
                kvtool::freeResults(results);
                return fail(QString("the channel has %1 records").arg(count));
            }
            records.push_back(condition->m_files[std::size_t(position)]);
        }
    }

    QTextStream out(stdout);
    // Stays 1 unless EventComplete arrives, so a refused start and the other endings all give 1.
    int exitCode = 1;
    {
        // This block destroys the downloader before freeResults deletes the files whose pointers
        // it was given.
        ZEM_KVN::CStreamDownloader downloader;
        QEventLoop loop;
        QTimer progress;
        auto printProgress = [&] { out << "progress\t" << downloader.GetProgress() << '\n' << Qt::flush; };
        QObject::connect(&progress, &QTimer::timeout, &loop, printProgress);
        // Queued with loop as the context: the lambda runs in this thread when its events are
        // processed, whichever thread emits, so out is written from one thread only.
        QObject::connect(
            &downloader, &ZEM_KVN::CStreamDownloader::DownloadFiles, &loop,
            [&](const QString& path) { out << "file\t" << path << '\n'
                                           << Qt::flush; }, Qt::QueuedConnection);
        QObject::connect(
            &downloader, &ZEM_KVN::CStreamDownloader::DownloadSignal, &loop,
            [&](int event, int index, int count) {
                out << "event\t" << event << '\t' << index << '\t' << count << '\n' << Qt::flush;
                if (event == ZEM_KVN::CStreamDownloader::EventComplete)
                    exitCode = 0;
                // These four events end the wait; the others are only printed. Because the call is
                // queued, an event emitted while the download starts is handled inside exec, where
                // quit takes effect.
                if (event == ZEM_KVN::CStreamDownloader::EventEnded ||
                    event == ZEM_KVN::CStreamDownloader::EventComplete ||
                    event == ZEM_KVN::CStreamDownloader::EventError ||
                    event == ZEM_KVN::CStreamDownloader::EventDiskLow)
                    loop.quit();
            },
            Qt::QueuedConnection);

        downloader.SetSavePath(o.save);
        downloader.SetBackupMode(condition->m_channel.m_bBackup);
        // An idle downloader takes any parameter: this one is new.
        if (!downloader.SetParam(new ZEM_KVN::CStreamDownloaderParam(o.channel)))
            return 1;
        // --by-time wins if both requests were given. It passes every record of the channel and
        // the period in epoch seconds; --by-file passes only the chosen records.
        const bool started = o.byTime ? downloader.DownloadByTime(records, o.periodStart.toSecsSinceEpoch(),
                                                                  o.periodEnd.toSecsSinceEpoch())
                                      : downloader.DownloadByFile(records, {}, {});
        if (started) {
            progress.start(1000);
            loop.exec();
            progress.stop();
            // Covers the part after the last full second: a download of 2.4 seconds prints at 1
            // and 2 and once more here.
            printProgress();
        } else {
            // A refused start says why in an event it has already queued (6 for a drive short of
            // space); the loop does not run, so it is delivered here.
            QCoreApplication::sendPostedEvents(&loop, QEvent::MetaCall);
            QTextStream(stderr) << "kvtool download: the download did not start\n";
        }
    }
    kvtool::freeResults(results);
    return exitCode;
}

// Constructed during static initialisation, which puts the command into the registry before main
// looks it up. The constructor keeps only the summary pointer, so the text must stay alive, as a
// literal does.
const kvtool::ToolCommand
    kCommand("download", "downloads a channel's records into packages, as the download dialog does", run);

} // namespace
