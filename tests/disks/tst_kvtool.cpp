// kvtool search over a kvgen disk image and a kvgen backup tree, mapped through a volume table:
// it prints exactly the conditions and files that the generators put in the range.
#include "TestSupport.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <tuple>

namespace {

// Runs kvtool as a child process over generated fixtures and compares its output, line by line,
// with lines worked out here. support::kvgen writes each fixture and fills a manifest of split
// fields; expectRecorder and expectBackup filter a manifest by time and sort it into the
// tab-separated condition and file lines that the search should print. Times stay 14-digit strings
// until they are printed, so comparing them as text compares them in time. The expected lists are
// joined in the order in which the disks stand on the command line.
struct Expected
{
    QString condition;
    QStringList files; // in the order the search gives them
};

// "20240305100000" becomes "2024-03-05 10:00:00", the form in which the tool prints times.
QString when(const QString& digits)
{
    return QDateTime::fromString(digits, "yyyyMMddHHmmss").toString("yyyy-MM-dd HH:mm:ss");
}

// Overlap test with both ends included. A recording from 20240304235955 to 20240305000004 is in a
// range that starts at 20240305000000, because its end is past the start of the range.
bool inRange(const QString& start, const QString& end, const QString& from, const QString& to)
{
    return start <= to && end >= from;
}

// Recorder disk: the folder that the search settles on, channels 0..64 ascending, files by start.
QStringList expectRecorder(const QList<QStringList>& manifest, const QString& diskText, int diskNumber,
                           const QString& from, const QString& to)
{
    // The three lists run in parallel and share the index folder. Their order is also the
    // preference: the lowest index present on the disk wins.
    static const QStringList order = {"root", "nvr", "dvr", "datadir"};
    static const QStringList suffixes = {"", "_NVR_DIR_\\Package000\\", "_DVR_DIR_\\Package000\\", "datadir0\\"};
    static const QStringList captions = {"DVR Video", "Vantel Video", "Encoder Video", "DVR Video"};
    // 4 is one past the last index and stands for no folder found; value() then gives empty
    // strings. Folder names in the manifest must be among those in order, since indexOf gives -1
    // for others and min would pick that.
    int folder = 4;
    for (const QStringList& line : manifest) {
        if (line[0] == "folder")
            folder = std::min(folder, int(order.indexOf(line[1])));
    }
    // For the root and datadir folders the printed channel is one lower than the recorded one: 3
    // is printed as 2, and 0 as -1.
    const bool countsFromOne = folder == 0 || folder == 3;
    const QString path = diskText + suffixes.value(folder);
    std::map<int, std::map<std::pair<QString, QString>, QString>> byChannel; // channel -> (start, name) -> line
    for (const QStringList& line : manifest) {
        if (line[0] != "recording" || line[1] != order.value(folder) || !inRange(line[3], line[4], from, to))
            continue;
        const int channel = line[5].toInt();
        // The limit applies to the recorded number, before it is lowered for printing.
        if (channel < 0 || channel > 64)
            continue;
        // The root suffix is empty, so a backslash is put between disk and file name; the other
        // suffixes already end in one.
        const QString name = (folder == 0 ? diskText + "\\" : path) + line[2];
        // The key sorts by start time and then by name, so recordings that start together still
        // have a fixed order.
        byChannel[channel][{line[3], line[2]}] =
            QStringList{"file", name, when(line[3]), when(line[4]), line[7], line[6], path}.join('\t');
    }
    QStringList out;
    for (const auto& channel : byChannel) {
        // A channel enters the map with its first matching file, so no condition line with a count
        // of 0 is expected.
        out << QStringList{"condition", QString("Disk %1").arg(diskNumber), captions.value(folder),
                           QString::number(countsFromOne ? channel.first - 1 : channel.first), "NULLNULL", "0",
                           QString::number(channel.second.size())}
                   .join('\t');
        for (const auto& file : channel.second)
            out << file.second;
    }
    return out;
}

// Backup tree: device keys and channels ascending, files by path.
QStringList expectBackup(const QList<QStringList>& manifest, const QString& diskText, const QString& from,
                         const QString& to)
{
    // Device keys sort as text and channels as numbers; the inner map sorts the files by full
    // path.
    std::map<std::pair<QString, int>, std::map<QString, QString>> byChannel;
    for (const QStringList& line : manifest) {
        if (line[0] != "recording" || !inRange(line[2], line[3], from, to))
            continue;
        const QString path = diskText + line[1];
        byChannel[{line[5], line[6].toInt()}][path] =
            QStringList{"file", path, when(line[2]), when(line[3]), line[7], line[4], ""}.join('\t');
    }
    QStringList out;
    for (const auto& channel : byChannel) {
        // The device key fills two fields, the second being where a recorder line has NULLNULL,
        // and the flag after it is 1 instead of 0.
        out << QStringList{"condition", diskText, channel.first.first, QString::number(channel.first.second),
                           channel.first.first, "1", QString::number(channel.second.size())}
                   .join('\t');
        for (const auto& file : channel.second)
            out << file.second;
    }
    return out;
}

} // namespace

class TestKvtool : public QObject
{
    Q_OBJECT

private slots:
    void searchPrintsWhatWasGenerated()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QList<QStringList> nvr, root, tree;
        // Channel 0 is given with its later recording first, to test the sorting. Channel 65, the
        // recording of the 7th and the datadir recording must not be printed, the last because the
        // nvr folder comes first in the preference.
        QVERIFY(support::kvgen(
            {"disk", "--out", dir.filePath("nvr.img"), "--folder", "nvr",
             "--rec", "0,20240305100000,20240305100004,1", "--rec", "0,20240305080000,20240305080004,2",
             "--rec", "2,20240306230000,20240306230004,1", "--rec", "65,20240305100000,20240305100004,1",
             "--rec", "1,20240304235955,20240305000004,4", "--rec", "1,20240307000000,20240307000004,1",
             "--folder", "datadir", "--rec", "1,20240305100000,20240305100004,1"}, &nvr));
        QVERIFY(support::kvgen(
            {"disk", "--out", dir.filePath("root.img"), "--rec", "1,20240305120000,20240305120004,3", "--rec",
             "0,20240305120000,20240305120004,1", "--rec", "3,20240306120000,20240306120004,1"}, &root));
        QVERIFY(support::kvgen(
            {"backup", "--out", dir.filePath("tree"), "--rec", "cam,1,3,20240305081000,20240305081004", "--rec",
             "cam,1,1,20240305080000,20240305080004,3", "--rec", "cam,1,1,20240306080000,20240306080004,2", "--rec",
             "door,2,0,20240305090000,20240305090004", "--rec", "cam,1,2,20240308080000,20240308080004"}, &tree));
        QVERIFY(support::kvgen({"volumes", "--out", dir.filePath("volumes.txt"), "--disk", "1=" + dir.filePath("nvr.img"),
                                 "--disk", "2=" + dir.filePath("root.img"), "--letter", "E=" + dir.filePath("tree")}));

        QProcess kvtool;
        // The child gets a copy of the system environment plus the table's path; the test's own
        // environment stays as it is.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KORVANE_VOLUMES", dir.filePath("volumes.txt"));
        kvtool.setProcessEnvironment(env);
        // Whole days: the 5th and the 6th.
        kvtool.start(KVTOOL_PATH, {"search", "--from", "2024-03-05 10:30:00", "--to", "2024-03-06 08:00:00",
                                   "\\\\.\\PHYSICALDRIVE1", "\\\\.\\PHYSICALDRIVE2", "E:\\"});
        QVERIFY(kvtool.waitForFinished(60000));
        QCOMPARE(kvtool.exitCode(), 0);
        const QStringList printed = QString::fromLocal8Bit(kvtool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

        // These are the widened limits, not the ones passed to the tool: the recordings at 08:00
        // on the 5th and 23:00 on the 6th lie outside 10:30 to 08:00 but are expected.
        const QString from = "20240305000000";
        const QString to = "20240306235959";
        const QStringList expected = expectRecorder(nvr, "\\\\.\\PHYSICALDRIVE1", 1, from, to)
            + expectRecorder(root, "\\\\.\\PHYSICALDRIVE2", 2, from, to) + expectBackup(tree, "E:\\", from, to);
        QCOMPARE(printed, expected);
        // The fixture is meant to cover every kind of line: both disk kinds, several channels.
        QCOMPARE(printed.filter(QRegularExpression("^condition")).size(), 9);
    }

    void usageErrors()
    {
        QProcess kvtool;
        // The --to option is left out; this and an unknown command both have to end with exit code
        // 2.
        kvtool.start(KVTOOL_PATH, {"search", "--from", "2024-03-05 10:30:00", "E:\\"});
        QVERIFY(kvtool.waitForFinished(30000));
        QCOMPARE(kvtool.exitCode(), 2);
        kvtool.start(KVTOOL_PATH, {"nosuchcommand"});
        QVERIFY(kvtool.waitForFinished(30000));
        QCOMPARE(kvtool.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestKvtool)
#include "tst_kvtool.moc"
