// kvtool play: finds a channel's records as the search panel does and plays them into an offscreen
// video surface through a playback object, or several in a synchronous group, printing once a
// second what a playback pane polls.
#include "Command.h"
#include "Search.h"

#include "PlayBackInteraction.h"
#include "Settings.h"
#include "SynPlaybackInteraction.h"
#include "lunder/VideoSurface.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

namespace {

const char kHelp[] =
    "usage: kvtool play --disk DISK --channel N [--backup] --from TIME --to TIME --at TIME --seconds S\n"
    "                   [--until TIME] [--speed L] [--snapshot FILE] [--sync DISK:CH]...\n"
    "  --disk DISK, --channel N  what to play: the first search result of that channel number\n"
    "                            (as kvtool search prints it, 0-based on recorder disks)\n"
    "  --backup                  every disk holds a backup tree (else recorder disks)\n"
    "  --from, --to              the search range (the search covers whole days)\n"
    "  --at TIME                 where playback starts\n"
    "  --seconds S               how long to play at most (less when playback ends by itself)\n"
    "  --until TIME              stop at the first tick whose played time has reached TIME\n"
    "  --speed L                 speed level -3..3 once playback runs\n"
    "  --snapshot FILE           at the end, save the frame on screen (.bmp for BMP, else JPEG)\n"
    "  --sync DISK:CH            one more window, all of them in a synchronous group\n"
    "TIME is local \"YYYY-MM-DD hh:mm:ss\". Prints, tab-separated, once a second and once at the end:\n"
    "  tick <played time or -> <status> <finished 0|1> <file index>\n"
    "  end <played time or -> <status> <finished 0|1> <file index>\n"
    "(the first window's player; in a group the played time is the group's), and\n"
    "  snapshot <FILE>\n"
    "Exit codes: 0 played and ended with status 0, 1 no records, a failed start, another status or a\n"
    "failed snapshot, 2 bad options.\n";

using kvtool::kTimeFormat;

struct Window
{
    QString disk;
    int channel = -1;
};

// An invalid until means no stop time, and speedSet tells a given --speed 0 from no --speed at
// all, in which case SetSpeed is not called.
struct Options
{
    std::vector<Window> windows; // the first is --disk/--channel, then each --sync
    bool backup = false;
    QDateTime from;
    QDateTime to;
    QDateTime at;
    QDateTime until;
    int seconds = -1;
    int speed = 0;
    bool speedSet = false;
    QString snapshot;
};

int fail(const QString& message)
{
    QTextStream(stderr) << "kvtool play: " << message << '\n' << kHelp;
    return 2;
}

// Empty on success, else what is wrong.
QString parse(const QStringList& args, Options* o)
{
    // Held apart from o->windows because a --sync may come before --disk and --channel on the
    // command line.
    Window first;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--backup") {
            o->backup = true;
            continue;
        }
        if (!a.startsWith("--"))
            return "unexpected " + a;
        if (i + 1 >= args.size())
            return "missing value of " + a;
        const QString v = args[++i];
        bool ok = true;
        if (a == "--disk") {
            first.disk = v;
        } else if (a == "--channel") {
            first.channel = v.toInt(&ok);
        } else if (a == "--from" || a == "--to" || a == "--at" || a == "--until") {
            // One branch serves four times: t refers to the field that the option names, and a
            // malformed text is reported with that option's name.
            QDateTime& t = a == "--from" ? o->from : a == "--to" ? o->to : a == "--at" ? o->at : o->until;
            t = QDateTime::fromString(v, kTimeFormat);
            ok = t.isValid();
        } else if (a == "--seconds") {
            o->seconds = v.toInt(&ok);
            ok = ok && o->seconds > 0;
        } else if (a == "--speed") {
            o->speed = v.toInt(&ok);
            ok = ok && o->speed >= -3 && o->speed <= 3;
            o->speedSet = true;
        } else if (a == "--snapshot") {
            o->snapshot = v;
        } else if (a == "--sync") {
            // The disk text may hold a colon itself ("E:\"): the channel follows the last one.
            const int colon = v.lastIndexOf(':');
            Window w;
            w.disk = v.left(colon);
            w.channel = v.mid(colon + 1).toInt(&ok);
            ok = ok && colon > 0 && w.channel >= 0;
            o->windows.push_back(w);
        } else {
            return "unknown option " + a;
        }
        if (!ok)
            return "bad value of " + a + ": " + v;
    }
    if (first.disk.isEmpty() || first.channel < 0 || !o->from.isValid() || !o->to.isValid() || !o->at.isValid()
        || o->seconds <= 0)
        return "--disk, --channel, --from, --to, --at and --seconds are required";
    // Goes to the front because run reports on, snapshots and, without a group, sets the speed of
    // windows.front().
    o->windows.insert(o->windows.begin(), first);
    return QString();
}

// Search results of every disk named, each disk searched once; owns the conditions and files.
class Searches
{
public:
    // A copy would hold the same pointers and free them a second time.
    Searches(const Searches&) = delete;
    Searches& operator=(const Searches&) = delete;
    explicit Searches(const Options& o)
    {
        for (const Window& w : o.windows) {
            // Windows on one disk share its results: --disk A --channel 0 --sync A:1 searches A
            // once, and find picks two conditions from that list.
            if (m_byDisk.count(w.disk))
                continue;
            m_byDisk[w.disk] = kvtool::runSearch({w.disk}, o.backup ? 0 : 1, o.from, o.to);
        }
    }
    ~Searches()
    {
        for (auto& disk : m_byDisk)
            kvtool::freeResults(disk.second);
    }
    // Returns the first condition of that disk with the window's channel number, or null if there
    // is none. The condition stays owned by this object and is valid only while it lives.
    const SearchCondition* find(const Window& w) const
    {
        const auto it = m_byDisk.find(w.disk);
        if (it == m_byDisk.end())
            return nullptr;
        for (const SearchCondition* condition : it->second) {
            if (condition->m_channel.m_number == w.channel)
                return condition;
        }
        return nullptr;
    }

private:
    std::map<QString, QVector<SearchCondition*>> m_byDisk;
};

// Saves the frame on screen as the pane's snapshot button does, then moves it to `target`.
bool saveSnapshot(ZEM_KVN::CPlayBackInteraction& window, const QString& target)
{
    // The folder and whatever is still in it are removed on return, so the picture has to be moved
    // out before that.
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    QVector<CSettings*> items;
    CSettingsManager::instance()->CopyTo(items);
    auto setting = [&](int index, const QString& value) {
        auto* item = new CSettings;
        item->SetKey(CSettingsManager::KeyName(index));
        item->SetValue(value);
        items[index] = item;
    };
    setting(CSettingsManager::CaptureSavePath, folder.path() + "/");
    // shot.BMP gives "1" and shot.png gives "0": the test ignores case, and other endings do not
    // choose a format.
    setting(CSettingsManager::CaptureSaveType, target.endsWith(".bmp", Qt::CaseInsensitive) ? "1" : "0");
    CSettingsManager::instance()->SetItems(items);
    if (!window.Capture())
        return false;
    const QString made = QString::fromLocal8Bit(window.GetPlayer().GetPort().GetSnapshotPath().c_str());
    // QFile::rename does not overwrite, so an earlier file of that name has to go first. If the
    // rename fails, the picture is copied and the original deleted, and true then needs both to
    // work.
    QFile::remove(target);
    return QFile::rename(made, target) || (QFile::copy(made, target) && QFile::remove(made));
}

// Searches, builds a playback object and a surface for each requested window, starts them all,
// joins them in a group if there are several, then polls once a second until a limit is reached.
// The early returns rely on the destructors of the locals to release what was made so far.
int run(const QStringList& args)
{
    if (args.contains("--help") || args.contains("-h")) {
        QTextStream(stdout) << kHelp;
        return 0;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QTextStream(stderr) << "kvtool play: needs a QApplication for its video surfaces\n";
        return 1;
    }
    Options o;
    const QString error = parse(args, &o);
    if (!error.isEmpty())
        return fail(error);

    // Declared before windows, so it is destroyed after them: the playback objects are given file
    // pointers that this object owns.
    const Searches searches(o);
    std::vector<std::unique_ptr<ZEM_KVN::CPlayBackInteraction>> windows;
    std::vector<std::unique_ptr<lunder::VideoSurface>> surfaces;
    // windows and surfaces grow together in the order of o.windows, so one index fits all three in
    // the start loop below.
    for (const Window& w : o.windows) {
        const SearchCondition* condition = searches.find(w);
        if (!condition) {
            QTextStream(stderr) << "kvtool play: no records of channel " << w.channel << " on " << w.disk << '\n';
            return 1;
        }
        auto window = std::make_unique<ZEM_KVN::CPlayBackInteraction>();
        window->SetChannel(condition->m_channel);
        window->SetFileList(condition->m_files);
        window->SetBackupMode(condition->m_channel.m_bBackup);
        windows.push_back(std::move(window));
        auto surface = std::make_unique<lunder::VideoSurface>();
        surface->resize(320, 240);
        surface->show();
        surfaces.push_back(std::move(surface));
    }

    const bool grouped = windows.size() > 1;
    // Declared after windows, so it is destroyed before the members whose raw pointers it was
    // given.
    ZEM_KVN::SynPlaybackInteraction group;
    if (grouped) {
        std::vector<ZEM_KVN::CPlayBackInteraction*> members;
        for (const auto& window : windows)
            members.push_back(window.get());
        group.SetInteractions(members);
    }
    const qint64 at = o.at.toSecsSinceEpoch();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!windows[i]->StartPlayback(surfaces[i]->videoHandle(), at)) {
            QTextStream(stderr) << "kvtool play: playback of channel " << o.windows[i].channel << " on "
                                << o.windows[i].disk << " did not start (status "
                                << windows[i]->GetPlayer().GetStatus() << ")\n";
            return 1;
        }
    }
    if (grouped && !group.StartSync()) {
        QTextStream(stderr) << "kvtool play: synchronous playback did not start\n";
        return 1;
    }
    if (o.speedSet) {
        if (grouped)
            group.SetSpeed(o.speed);
        else
            windows.front()->GetPlayer().SetSpeed(o.speed);
    }

    ZEM_KVN::CStreamPlayer& player = windows.front()->GetPlayer();
    QTextStream out(stdout);
    // Prints one line; returns the played time it printed.
    auto report = [&](const char* what) {
        // The tick handler compares the returned time with --until, so the printed line and the
        // decision to stop use the same reading. A time of 0 or less prints as "-".
        const qint64 t = grouped ? group.GetCurrentTime() : player.GetCurrentTime();
        out << what << '\t' << (t > 0 ? QDateTime::fromSecsSinceEpoch(t).toString(kTimeFormat) : QString("-")) << '\t'
            << player.GetStatus() << '\t' << (player.IsFinished() ? 1 : 0) << '\t' << player.GetCurrentIndex() << '\n'
            << Qt::flush;
        return t;
    };
    QEventLoop loop;
    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 t = report("tick");
        const bool reached = o.until.isValid() && t >= o.until.toSecsSinceEpoch();
        // ticks stands first so that it counts on each tick whatever the other tests give;
        // --seconds 5 ends at the fifth tick, about 5 seconds in. An index of -1 also ends the
        // loop, and reached is false without --until.
        if (++ticks >= o.seconds || player.GetCurrentIndex() == -1 || reached)
            loop.quit();
    });
    tick.start(1000);
    loop.exec();
    tick.stop();

    // True from the start, so a run without --snapshot does not fail for lack of one.
    bool snapshotSaved = true;
    if (!o.snapshot.isEmpty()) {
        // Taken before the windows stop, while a frame can still be on screen.
        snapshotSaved = saveSnapshot(*windows.front(), o.snapshot);
        if (snapshotSaved)
            out << "snapshot\t" << o.snapshot << '\n';
        else
            QTextStream(stderr) << "kvtool play: no snapshot saved\n";
    }
    report("end");
    // Read before StopSync and Stop, so the exit code tells how playback stood at the end line and
    // not what stopping did to it.
    const int status = player.GetStatus();
    // The group stops before its members do, the reverse of the start order.
    if (grouped)
        group.StopSync();
    for (const auto& window : windows)
        window->Stop();
    // && binds tighter than ?:, so 0 needs both: status 0 with a failed snapshot gives 1.
    return status == 0 && snapshotSaved ? 0 : 1;
}

const kvtool::ToolCommand kCommand("play", "plays a channel's records (or several in step) as a playback pane does",
                                   run);

} // namespace
