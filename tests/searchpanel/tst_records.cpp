// The search panel's rules without widgets: record-type rule, start-in-range filter, files' span,
// row texts, tree build, and the play tasks of rows and selections.
#include "HeapInUse.h"
#include "PlayBackPage/RecordTree.h"
#include "PlayBackPage/SearchRecords.h"
#include "TestMain.h"
#include "TreeHelpers.h"

#include <QSet>
#include <QtTest>

#include <limits>

using treehelpers::describe;
using treehelpers::findRow;
using treehelpers::outline;
using ZEM_KVN::CSingleFile;

namespace {

// Built from local time, like the other calendar times in these tests, so expected texts such as
// "2019-05-01  10:00:00" do not depend on the machine's time zone. Other file times are offsets in
// seconds from this one.
const QDateTime kT0(QDate(2019, 5, 1), QTime(10, 0, 0));

// Returns a bare pointer that the caller must place with an owner: a record's file list, or a
// smart pointer as in startInRange().
CSingleFile* file(const QString& name, const QDateTime& start, int minutes, int type = 0)
{
    // The end is the last second inside the file, hence the minus one: 10 minutes from 10:00:00
    // end at 10:09:59, so a file that follows directly does not share a second with it.
    return new CSingleFile(name.toStdString(), "", 100, start.toSecsSinceEpoch(),
                           start.addSecs(minutes * 60 - 1).toSecsSinceEpoch(), type, "", 0);
}

// Makes a heap record as a search would deliver it. The first and last day are left unset here;
// filterPass() and tasksFromItem() check that the code under test fills them in its own records.
SearchCondition* record(const QString& disk, const QString& device, int channel, bool backup,
                        std::vector<CSingleFile*> files)
{
    auto* r = new SearchCondition;
    r->m_diskText = disk;
    r->m_deviceText = device;
    r->m_channel.SetNumber(channel);
    // Only a backup channel carries the device caption as its name; a disk channel gets the fixed
    // text "NULLNULL", which filterPass() expects to find again in a filtered copy.
    r->m_channel.SetName(backup ? device : QStringLiteral("NULLNULL"));
    r->m_channel.SetFlag(backup);
    r->m_files = std::move(files);
    return r;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data feeds rows to its namesake.
// The data path is the same in most of them: takeResults() hands over the records, filter()
// narrows what shown() returns, setRecords() builds the rows, and findRow() picks a row from which
// the play tasks are made. Tests that need records build their own SearchRecords, so no test
// depends on another having run.
class TestRecords : public QObject
{
    Q_OBJECT

    // Disk 1: DVR Video channels 0 (two files, types 0 and 2) and 1; E:\ a backup device K
    // channel 3; and a second record with the same captions as Disk 1's channel 0.
    void fill(SearchRecords& records)
    {
        // The order matters to the tests: results()[2] is the backup record, and the twin comes
        // last, after another disk, so the tree has to put it back under "Disk 1". All objects are
        // new on each call, so fill() can be repeated on one SearchRecords.
        records.takeResults({
            record("Disk 1", "DVR Video", 0, false,
                   {file("a", kT0, 10, 0), file("b", kT0.addSecs(1200), 10, 2)}),
            record("Disk 1", "DVR Video", 1, false, {file("c", kT0.addSecs(600), 5, 1)}),
            record("E:\\", "K", 3, true, {file("d", kT0, 30, 3)}),
            record("Disk 1", "DVR Video", 0, false, {file("e", kT0.addSecs(3600), 10, 0)}),
        });
    }

private slots:
    // A row gives a selected type, the backup flag and the one unbroken range of record types that
    // should pass. The column names must match those fetched in typeRule().
    void typeRule_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<int>("low"); // passing record types: low..high; none when low > high
        QTest::addColumn<int>("high");
        // A low of 1 with a high of 0 makes the range test false for every number, which expresses
        // "nothing passes" without another column.
        const int none = 1, below = 0;
        // The bounds only need to be wider than the -5 to 300 that typeRule() tries, so here each
        // tried type must pass, negative ones included.
        QTest::newRow("All, disk") << 255 << false << -1000 << 1000;
        QTest::newRow("All, backup") << 255 << true << -1000 << 1000;
        for (int t = 0; t <= 14; ++t)
            QTest::addRow("%d, disk", t) << t << false << t << t;
        // Indexed by the selected type, giving the record type that a backup file must have; -1
        // means no backup file passes. Selected 2 needs record type 3, and selected 14 needs 7,
        // whereas for a disk the two numbers are equal.
        const int backupType[15] = {1, 2, 3, 4, 5, 6, 8, -1, -1, -1, -1, -1, -1, -1, 7};
        for (int t = 0; t <= 14; ++t) {
            if (backupType[t] < 0)
                QTest::addRow("%d, backup", t) << t << true << none << below;
            else
                QTest::addRow("%d, backup", t) << t << true << backupType[t] << backupType[t];
        }
        // The upper bound excludes 255 and above for disks. For backups the range starts at 8, so
        // a backup file of type 8 passes under both 6 and 15.
        QTest::newRow("Others, disk") << 15 << false << 15 << 254;
        QTest::newRow("Others, backup") << 15 << true << 8 << 1000;
        QTest::newRow("unknown 16, disk") << 16 << false << none << below;
        QTest::newRow("unknown 16, backup") << 16 << true << none << below;
        QTest::newRow("negative, disk") << -1 << false << none << below;
        QTest::newRow("negative, backup") << -1 << true << none << below;
    }
    void typeRule()
    {
        QFETCH(int, selected);
        QFETCH(bool, backup);
        QFETCH(int, low);
        QFETCH(int, high);
        // The loop runs past both ends of the expected ranges, so a rule that lets in too much
        // fails as well as one that lets in too little. The first wrong type ends the row and is
        // named in the message.
        for (int r = -5; r <= 300; ++r) {
            if (recordtree::recordTypePasses(selected, r, backup) != (r >= low && r <= high))
                QFAIL(qPrintable(QStringLiteral("record type %1").arg(r)));
        }
    }

    void startInRange_data()
    {
        // Both ends of the one-hour range count as inside: offsets 0 and 3600 pass, -1 and 3601 do
        // not.
        QTest::addColumn<int>("startOffset"); // seconds from the range's begin
        QTest::addColumn<bool>("passes");
        QTest::newRow("a second before the begin, ending inside") << -1 << false;
        QTest::newRow("at the begin") << 0 << true;
        QTest::newRow("inside") << 600 << true;
        QTest::newRow("at the end") << 3600 << true;
        QTest::newRow("a second after the end") << 3601 << false;
    }
    void startInRange()
    {
        QFETCH(int, startOffset);
        QFETCH(bool, passes);
        // No record takes this file, so the test owns it. With offset -1 it ends 1798 seconds into
        // the range and must still be rejected, because only the start counts.
        std::unique_ptr<CSingleFile> f(file("f", kT0.addSecs(startOffset), 30, 1));
        QCOMPARE(recordtree::filePasses(*f, false, 1, kT0, kT0.addSecs(3600)), passes);
        // The file has type 1, so selecting type 2 must reject it whatever its start; time and
        // type both have to fit.
        QVERIFY(!recordtree::filePasses(*f, false, 2, kT0, kT0.addSecs(3600)));
    }

    void span()
    {
        // The first record holds no file: the span still comes from every file there is.
        SearchRecords records;
        // The later file comes before the earlier one, so taking the first file's start or the
        // last file's end would give a wrong span.
        records.takeResults({record("Disk 1", "DVR Video", 0, false, {}),
                             record("Disk 1", "DVR Video", 1, false, {file("late", kT0.addSecs(7200), 10)}),
                             record("Disk 1", "DVR Video", 2, false, {file("early", kT0, 5)})});
        const recordtree::Span span = recordtree::filesSpan(records.results());
        QCOMPARE(span.first, kT0);
        // The span ends with the last second of the latest file, not with its start: 10 minutes
        // less one second is 599.
        QCOMPARE(span.last, kT0.addSecs(7200 + 599));
        const recordtree::Span empty = recordtree::filesSpan({});
        // Without files there is no span, and callers can tell by both times being invalid.
        QVERIFY(!empty.first.isValid() && !empty.last.isValid());
    }

    void rowTexts_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QString>("text");
        QTest::newRow("half an hour") << kT0.toSecsSinceEpoch() << kT0.addSecs(1800).toSecsSinceEpoch()
                                      << "2019-05-01  10:00:00~2019-05-01  10:30:00";
        const QDateTime late(QDate(2109, 12, 23), QTime(1, 0, 0));
        // Seconds for this date no longer fit an unsigned 32-bit number, which runs out in 2106,
        // so a narrowing anywhere on the way to the text would show a wrong year.
        QTest::newRow("past 2106") << late.toSecsSinceEpoch() << late.addSecs(1).toSecsSinceEpoch()
                                   << "2109-12-23  01:00:00~2109-12-23  01:00:01";
        // Out of any calendar: shown empty, and nothing crashes.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max()
                                 << "~";
        // Only the start is unusable here: its half stays empty while the end is still written.
        // The end is built from local time, so the text holds in any time zone.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min()
                                  << QDateTime(QDate(1970, 1, 1), QTime(1, 0, 0)).toSecsSinceEpoch()
                                  << "~1970-01-01  01:00:00";
    }
    void rowTexts()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(QString, text);
        CSingleFile f("f", "", 0, start, end, 0, "", 0);
        QCOMPARE(recordtree::fileRowText(f), text);
    }

    void channelText()
    {
        ZEM_KVN::CChannel channel;
        channel.SetNumber(3);
        // Disk channels are shown counted from one, so number 3 reads "channel4"; once the backup
        // flag is set the number is shown as it is.
        QCOMPARE(recordtree::channelRowText(channel), QStringLiteral("channel4"));
        channel.SetFlag(true);
        QCOMPARE(recordtree::channelRowText(channel), QStringLiteral("channel3"));
    }

    void treeBuild()
    {
        SearchRecords records;
        fill(records);
        recordtree::RecordTreeModel model;
        model.setRecords(records.shown());
        // Records with equal disk and device captions share those rows, but each record keeps a
        // channel row of its own. That is why "channel1" appears twice under one device, the twin
        // after channel2.
        QCOMPARE(outline(model), QStringList({
                                     "disk Disk 1",
                                     "  device DVR Video",
                                     "    channel channel1",
                                     "      file 2019-05-01  10:00:00~2019-05-01  10:09:59",
                                     "      file 2019-05-01  10:20:00~2019-05-01  10:29:59",
                                     "    channel channel2",
                                     "      file 2019-05-01  10:10:00~2019-05-01  10:14:59",
                                     "    channel channel1",
                                     "      file 2019-05-01  11:00:00~2019-05-01  11:09:59",
                                     "disk E:\\",
                                     "  device K",
                                     "    channel channel3",
                                     "      file 2019-05-01  10:00:00~2019-05-01  10:29:59",
                                 }));
        const QModelIndex fileRow =
            findRow(model, "E:\\/K/channel3/2019-05-01  10:00:00~2019-05-01  10:29:59");
        QVERIFY(fileRow.isValid());
        QCOMPARE(fileRow.data(FileNameRole).toString(), QStringLiteral("d"));
        QCOMPARE(fileRow.data(ChannelNumberRole).toInt(), 3);
        QCOMPARE(fileRow.data(BackupFlagRole).toBool(), true);
        QCOMPARE(fileRow.data(DeviceTextRole).toString(), QStringLiteral("K"));
        QCOMPARE(fileRow.data(DiskTextRole).toString(), QStringLiteral("E:\\"));
        // The role gives the address of the record's own file object, not of a copy, so it can be
        // used only as long as the results live.
        QCOMPARE(fileRow.data(RecordFileRole).value<void*>(),
                 static_cast<void*>(records.results()[2]->m_files[0]));
        QVERIFY(!fileRow.data(Qt::ForegroundRole).isValid()); // the view's text colour
        // A rebuild replaces the rows.
        model.setRecords({});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 1);
    }

    void bigResultMakesNoFileRows()
    {
        // Setting a result costs a few bytes a file, not a row object each (several hundred bytes
        // with its texts and roles); a file row is read from its record when asked for.
        constexpr int kFiles = 20000;
        std::vector<CSingleFile*> files;
        for (int i = 0; i < kFiles; ++i)
            files.push_back(file(QString::number(i), kT0.addSecs(i * 60), 1, i % 3));
        SearchRecords records;
        records.takeResults({record("Disk 1", "DVR Video", 0, false, std::move(files))});
        recordtree::RecordTreeModel model;
        // Measured after the files and the record exist, so the growth is what setRecords() adds.
        // The limit is 64 bytes a file, 1,280,000 bytes in all.
        const std::size_t before = heapInUse();
        model.setRecords(records.shown());
        // Both values become signed before the subtraction; a heap that shrank would otherwise
        // wrap round to a huge growth.
        const qint64 growth = qint64(heapInUse()) - qint64(before);
        QVERIFY2(growth < kFiles * 64,
                 qPrintable(QStringLiteral("%1 bytes for %2 files").arg(growth).arg(kFiles)));
        const QModelIndex channel = findRow(model, "Disk 1/DVR Video/channel1");
        QCOMPARE(model.rowCount(channel), kFiles);
        const CSingleFile* lastFile = records.results()[0]->m_files.back();
        const QModelIndex last = model.index(kFiles - 1, 0, channel);
        QCOMPARE(last.data().toString(), recordtree::fileRowText(*lastFile));
        QCOMPARE(last.data(FileNameRole).toString(), QString::number(kFiles - 1));
        QCOMPARE(last.data(RecordFileRole).value<void*>(), static_cast<const void*>(lastFile));
        // A file row has no object behind it, yet its index must still lead back to the channel
        // row, and an index one past the last file must be invalid.
        QCOMPARE(last.parent(), channel);
        QVERIFY(!model.index(kFiles, 0, channel).isValid());
        QCOMPARE(model.rowCount(last), 0);
    }

    void filterPass()
    {
        SearchRecords records;
        fill(records);
        // Type 0 over the whole morning: channel 0 keeps "a" and the twin record keeps "e".
        records.filter(0, kT0, kT0.addSecs(7200));
        // Records left without a file are dropped from the shown list: channel 1 has only type 1,
        // and the backup file of type 3 does not match selected 0, which needs type 1 there.
        QCOMPARE(describe(records.shown()), QStringList({"Disk 1/DVR Video/0:a", "Disk 1/DVR Video/0:e"}));
        // The record helper sets no day, so this date comes from the range given to filter().
        QCOMPARE(records.shown()[0]->m_firstDay, kT0.date());
        QCOMPARE(records.shown()[0]->m_channel.m_name, QStringLiteral("NULLNULL"));
        // Backup type 3 is "Alarm record" (2): "b" from the disk and "d" from the backup tree.
        records.filter(2, kT0, kT0.addSecs(7200));
        // "b" was not shown after the previous pass, so a pass must start from the full results
        // and not from what the last one left.
        QCOMPARE(describe(records.shown()), QStringList({"Disk 1/DVR Video/0:b", "E:\\/K/3:d"}));
        // A range that starts after "a" began hides it although it ends inside.
        records.filter(255, kT0.addSecs(60), kT0.addSecs(7200));
        // "d" also starts at the hour, 60 seconds before this range, so the whole backup record
        // disappears along with "a".
        QCOMPARE(describe(records.shown()),
                 QStringList({"Disk 1/DVR Video/0:b", "Disk 1/DVR Video/1:c", "Disk 1/DVR Video/0:e"}));
        records.filter(7, kT0, kT0.addSecs(7200));
        QVERIFY(records.shown().isEmpty());
        // The results themselves are untouched.
        QCOMPARE(records.results().size(), 4);
        QCOMPARE(records.results()[0]->m_files.size(), std::size_t(2));
    }

    void tasksFromItem_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("tasks");
        // A disk row gives no tasks, although there are records under it.
        QTest::newRow("disk") << "Disk 1" << QStringList();
        // A channel row stands for all shown records with its captions and number. The first
        // channel1 row gives "a,b" and "e", channel2 gives "c", and the twin channel1 row gives
        // both again: five tasks, two of them repeated.
        QTest::newRow("device: each channel row's records, twins included")
            << "Disk 1/DVR Video"
            << QStringList({"Disk 1/DVR Video/0:a,b", "Disk 1/DVR Video/0:e", "Disk 1/DVR Video/1:c",
                            "Disk 1/DVR Video/0:a,b", "Disk 1/DVR Video/0:e"});
        QTest::newRow("channel") << "Disk 1/DVR Video/channel2" << QStringList({"Disk 1/DVR Video/1:c"});
        QTest::newRow("channel with a twin")
            << "Disk 1/DVR Video/channel1" << QStringList({"Disk 1/DVR Video/0:a,b", "Disk 1/DVR Video/0:e"});
        QTest::newRow("file") << "E:\\/K/channel3/2019-05-01  10:00:00~2019-05-01  10:29:59"
                              << QStringList({"E:\\/K/3:d"});
    }
    void tasksFromItem()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, tasks);
        SearchRecords records;
        fill(records);
        recordtree::RecordTreeModel model;
        model.setRecords(records.shown());
        const QModelIndex index = findRow(model, row);
        QVERIFY(index.isValid());
        // The range spans two days so that the first and last day of a task can be told apart in
        // the checks below.
        const QVector<SearchCondition*> got = records.tasksFromItem(index, kT0, kT0.addDays(1));
        QCOMPARE(describe(got), tasks);
        if (index.data(RowKindRole) == "file") {
            // A file row gets a new record holding just that file, while device and channel rows
            // return the shown records themselves.
            QVERIFY(!records.shown().contains(got[0]));
            // The task and the result point to the same file object, so it must be freed only
            // once, and the task is of use only while the results exist.
            QCOMPARE(got[0]->m_files[0], records.results()[2]->m_files[0]);
            QCOMPARE(got[0]->m_channel.m_name, QStringLiteral("K"));
            QVERIFY(got[0]->m_channel.m_bBackup);
            QCOMPARE(got[0]->m_firstDay, kT0.date());
            QCOMPARE(got[0]->m_lastDay, kT0.date().addDays(1));
        } else {
            for (SearchCondition* task : got)
                QVERIFY(records.shown().contains(task));
        }
    }

    void tasksAfterFilter()
    {
        // Device and channel rows give the shown records: after a filter pass, its copies.
        SearchRecords records;
        fill(records);
        records.filter(0, kT0, kT0.addSecs(7200));
        recordtree::RecordTreeModel model;
        model.setRecords(records.shown());
        // Two rows fit this path; findRow() gives the first, as the 10:00:00 file read under it
        // further down shows.
        const QModelIndex channel = findRow(model, "Disk 1/DVR Video/channel1");
        QCOMPARE(describe(records.tasksFromItem(channel, kT0, kT0)),
                 QStringList({"Disk 1/DVR Video/0:a", "Disk 1/DVR Video/0:e"}));
        // The next pass frees those copies before the rows are replaced: until then the rows read as
        // before (the sanitizer build catches a read of a freed copy).
        records.filter(2, kT0, kT0.addSecs(7200));
        // The second pass shows only "b" and "d", but the model has not been given that list, so
        // its rows must still describe the first one.
        QCOMPARE(channel.data().toString(), QStringLiteral("channel1"));
        QCOMPARE(channel.data(ChannelNumberRole).toInt(), 0);
        QCOMPARE(channel.data(BackupFlagRole).toBool(), false);
        QCOMPARE(channel.data(DeviceTextRole).toString(), QStringLiteral("DVR Video"));
        QCOMPARE(channel.data(DiskTextRole).toString(), QStringLiteral("Disk 1"));
        QCOMPARE(model.index(0, 0, channel).data().toString(),
                 QStringLiteral("2019-05-01  10:00:00~2019-05-01  10:09:59"));
    }

    void tasksFromSelection_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("tasks");
        const QString a = "Disk 1/DVR Video/channel1/2019-05-01  10:00:00~2019-05-01  10:09:59";
        const QString b = "Disk 1/DVR Video/channel1/2019-05-01  10:20:00~2019-05-01  10:29:59";
        const QString c = "Disk 1/DVR Video/channel2/2019-05-01  10:10:00~2019-05-01  10:14:59";
        const QString d = "E:\\/K/channel3/2019-05-01  10:00:00~2019-05-01  10:29:59";
        QTest::newRow("nothing") << QStringList() << QStringList();
        QTest::newRow("only a disk row") << QStringList({"Disk 1"}) << QStringList();
        // A chosen device row already covers its files. Counting the file too would list "d"
        // twice.
        QTest::newRow("a device and one of its files: the device's records only")
            << QStringList({"E:\\/K", d}) << QStringList({"E:\\/K/3:d"});
        // Files of one record are gathered into a single task, and tasks and files come in tree
        // order, not in the order of choosing: b, c, a gives "a,b" and then "c".
        QTest::newRow("two files of one channel, one of another")
            << QStringList({b, c, a}) << QStringList({"Disk 1/DVR Video/0:a,b", "Disk 1/DVR Video/1:c"});
        QTest::newRow("a channel row and a file of it")
            << QStringList({"Disk 1/DVR Video/channel2", c}) << QStringList({"Disk 1/DVR Video/1:c"});
        QTest::newRow("files under two disks")
            << QStringList({d, a}) << QStringList({"Disk 1/DVR Video/0:a", "E:\\/K/3:d"});
    }
    void tasksFromSelection()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, tasks);
        SearchRecords records;
        fill(records);
        recordtree::RecordTreeModel model;
        model.setRecords(records.shown());
        // A set keeps no order, so the order of the tasks can come only from walking the model.
        // The model is not rebuilt while the set is in use, so the indexes in it stay valid.
        QSet<QPersistentModelIndex> chosen;
        for (const QString& path : selected) {
            const QModelIndex row = findRow(model, path);
            QVERIFY2(row.isValid(), qPrintable(path));
            chosen.insert(row);
        }
        const auto isSelected = [&](const QModelIndex& i) { return chosen.contains(i); };
        QCOMPARE(describe(records.tasksFromSelection(model, isSelected, kT0, kT0)), tasks);
        // A second call starts afresh.
        QCOMPARE(describe(records.tasksFromSelection(model, isSelected, kT0, kT0)), tasks);
    }

    void noGrowth()
    {
        // Results, filtered copies and tasks are freed when their lists are emptied, search after search.
        recordtree::RecordTreeModel model;
        // The model outlives the SearchRecords of a cycle, so its rows have to be cleared before
        // the records go at the end of the lambda.
        const auto cycle = [&] {
            SearchRecords records;
            for (int search = 0; search < 3; ++search) {
                // From the second search on, this replaces results that are still held, which
                // tests that takeResults() frees the old ones with their files.
                fill(records);
                records.filter(0, kT0, kT0.addSecs(7200));
                records.filter(2, kT0, kT0.addSecs(7200));
                model.setRecords(records.shown());
                const auto all = [](const QModelIndex&) { return true; };
                const auto files = [](const QModelIndex& i) { return i.data(RowKindRole) == "file"; };
                // The calls follow each other on purpose: each has to free tasks left by the one
                // before, whether they were shown records, new ones or a mix. Their return values
                // are not needed.
                records.tasksFromSelection(model, all, kT0, kT0);
                records.tasksFromSelection(model, files, kT0, kT0);
                records.tasksFromSelection(model, files, kT0, kT0);
                // After the pass for type 2 only "b" and "d" have rows, so these two paths, one on
                // disk and one on backup, are the ones that can be found.
                records.tasksFromItem(
                    findRow(model, "Disk 1/DVR Video/channel1/2019-05-01  10:20:00~2019-05-01  10:29:59"),
                    kT0, kT0);
                records.tasksFromItem(
                    findRow(model, "E:\\/K/channel3/2019-05-01  10:00:00~2019-05-01  10:29:59"), kT0, kT0);
                model.setRecords({});
            }
        };
        // One cycle runs before the baseline, so memory that is allocated once and then kept does
        // not count as growth.
        cycle();
        const std::size_t before = heapInUse();
        for (int i = 0; i < 50; ++i)
            cycle();
        // Signed for the same reason as in bigResultMakesNoFileRows(): ending with less heap than
        // at the baseline must pass.
        const qint64 growth = qint64(heapInUse()) - qint64(before);
        // Leaving the copies, the tasks or the files of a cycle behind adds 35 KiB or more over the
        // 50 cycles; Qt's own caches account for a few KiB.
        QVERIFY2(growth < 16 * 1024, qPrintable(QStringLiteral("heap grew by %1 bytes").arg(growth)));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source
// file, and it has to come after the complete class.
KV_ADD_TEST(TestRecords)
#include "tst_records.moc"
