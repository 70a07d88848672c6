// The search panel through its widgets, over kvgen recorder disks and backup trees reached through
// a volume table: drive captions, searches, the tree, filters, tasks, mouse and keys.
#include "BenchDisks.h"
#include "HeapInUse.h"
#include "PanelFixture.h"
#include "PlayBackPage/TreeviewDelegate.h"
#include "Screens.h"
#include "Skin.h"
#include "TestMain.h"
#include "ThreadCpuTime.h"
#include "TreeHelpers.h"

#include <tolvaro/ComboBox.h>
#include <tolvaro/LocationViewWidget.h>
#include <tolvaro/TestSeam.h>
#include <tolvaro/TreeView.h>

#include <QDrag>
#include <QMap>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTranslator>
#include <QWindow>
#include <QtTest>

#include <ctime>
#include <map>

using namespace panelfixture;
using treehelpers::allRows;
using treehelpers::describe;
using treehelpers::findRow;
using treehelpers::outline;
using Seam = tolvaro::TestSeam;

namespace {

// The standard recordings all start on this day, so a search from kDay to kDay covers them, and
// one from two days later finds none.
const QDate kDay(2024, 3, 5);

// Turns kvgen's 14 digits into the tree's text: 20240305080000 becomes "2024-03-05  08:00:00".
// There are two spaces between date and time, which any literal compared with a row must have as
// well.
QString rowTime(const QString& digits)
{
    return QDateTime::fromString(digits, "yyyyMMddHHmmss").toString("yyyy-MM-dd  HH:mm:ss");
}

// The tree a search should build, from kvgen manifests: per disk caption, its manifest and whether
// it is a backup tree. Recorder channels count from 1 in the disk root, as the captions do.
struct ExpectedDisk
{
    // The text of the tree's disk row, such as "E:\" in partition mode or "Disk 1" in disk mode;
    // the same manifest serves for both.
    QString caption;
    QList<QStringList> manifest;
    bool backup = false;
};

// Works out the lines that outline() should give, without asking the panel. A first pass files
// every recording under its disk, device and channel; a second prints the groups with outline()'s
// two spaces a level. Disks and devices keep the order they come in, so callers must pass the
// disks in the order the tree shows them. Channels and files are sorted here.
QStringList predictTree(const QVector<ExpectedDisk>& disks)
{
    // disk caption -> device -> channel caption -> file texts; insertion order kept by index lists.
    QStringList lines;
    QStringList diskOrder;
    // Each key contains its parent's: "E:\", then "E:\|DVR Video", then "E:\|DVR Video|001".
    // Devices or channels of the same name on two disks therefore stay apart.
    QMap<QString, QStringList> devicesOf;
    QMap<QString, QStringList> channelsOf;
    QMap<QString, QList<QPair<QString, QString>>> filesOf; // key -> (sort key, text)
    for (const ExpectedDisk& disk : disks) {
        if (!diskOrder.contains(disk.caption))
            diskOrder << disk.caption;
        for (const QStringList& line : disk.manifest) {
            // Other kinds of manifest line are passed over. value(0) gives an empty string for an
            // empty line, where line[0] would be out of range.
            if (line.value(0) != "recording")
                continue;
            // disk: recording folder name start end channel type bytes
            // backup: recording path start end type key channel bytes
            const QString start = disk.backup ? line[2] : line[3];
            const QString end = disk.backup ? line[3] : line[4];
            // A recorder disk's manifest names no device; its recordings all come under one fixed
            // device row.
            const QString device = disk.backup ? line[5] : QStringLiteral("DVR Video");
            const int channel = disk.backup ? line[6].toInt() : line[5].toInt();
            const QString deviceKey = disk.caption + '|' + device;
            if (!devicesOf[disk.caption].contains(device))
                devicesOf[disk.caption] << device;
            // Three digits make the text sort in number order: 002 comes before 010, whereas "10"
            // would come before "2". The printing pass drops the zeros again with toInt().
            const QString channelKey = deviceKey + '|' + QString::number(channel).rightJustified(3, '0');
            if (!channelsOf[deviceKey].contains(channelKey))
                channelsOf[deviceKey] << channelKey;
            // The first of the pair decides the order: the path for backup files, the start time
            // for recorder files. Start times are digits of equal length, so sorting them as text
            // sorts them by time.
            filesOf[channelKey] << qMakePair(disk.backup ? line[1] : start,
                                             rowTime(start) + '~' + rowTime(end));
        }
    }
    for (const QString& disk : diskOrder) {
        lines << "disk " + disk;
        QStringList devices = devicesOf[disk];
        for (const QString& device : devices) {
            lines << "  device " + device;
            QStringList channels = channelsOf[disk + '|' + device];
            channels.sort();
            for (const QString& channel : channels) {
                lines << "    channel channel" + QString::number(channel.section('|', -1).toInt());
                auto files = filesOf[channel];
                std::sort(files.begin(), files.end());
                for (const auto& f : files)
                    lines << "      file " + f.second;
            }
        }
    }
    return lines;
}

// Translates the panel's "Disk " so that the number is no longer the caption's second word.
class DiskCaptionTranslator : public QTranslator
{
public:
    // A null string tells Qt that this translator has nothing for the text, so every other caption
    // and message stays as it is in the source.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "SearchBarWidget") == 0 && qstrcmp(sourceText, "Disk ") == 0)
            return QStringLiteral("Disque n° ");
        return QString();
    }
    // No translation file is loaded, so the base class would call itself empty and
    // installTranslator() would return false, which the test checks.
    bool isEmpty() const override { return false; }
};

} // namespace

// Tests of the panel from the outside, sharing generated disks but no widgets: each test builds
// its own panel. The usual path is newPanel(), which writes the volume table and shows a panel,
// then searchedPanel(), which adds a finished search; the test then reads rows through treehelpers
// and compares them with predictTree(). The volume table is shared state. Tests with a big disk
// point it elsewhere and leave it so, which is why newPanel() writes it every time.
class TestPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled once by kvgen in initTestCase() and only read afterwards; the expected trees are
    // computed from these two.
    QList<QStringList> m_diskManifest;
    QList<QStringList> m_backupManifest;
    // Path of the one volume table file that most tests rewrite. It must be written before a panel
    // is constructed, since the new panel lists its drives from it.
    QString m_table;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A shown panel over the standard table.
    std::unique_ptr<SearchBarWidget> newPanel()
    {
        // Both images appear twice, as a numbered disk and under a letter, so the same recordings
        // can be searched in either mode. The backup tree has a letter only and so never shows up
        // among the disks.
        useVolumeTable(m_table,
                       {"disk 1 " + path("d.img"), "disk 2 " + path("slow.img"), "letter F " + path("bk"),
                        "letter E " + path("d.img"), "letter S " + path("slow.img")});
        auto panel = std::make_unique<SearchBarWidget>();
        // The width is fixed because rangesReadWhole() checks that the range texts fit a panel of
        // just this width.
        panel->setFixedWidth(270);
        panel->resize(270, 720);
        panel->show();
        return panel;
    }

    // A panel that has searched E:\ (the recorder disk) and F:\ (the backup tree). A backup tree fixes
    // the search to backup trees for the disks after it, hence this order.
    std::unique_ptr<SearchBarWidget> searchedPanel()
    {
        auto panel = newPanel();
        Parts parts(panel.get());
        // The checks run from left to right, and complete() comes first because tick() and
        // search() use the parts unchecked. Failure is returned as null for the caller to QVERIFY:
        // that macro leaves with a plain return, which a function with a result cannot use.
        if (!parts.complete() || !parts.tick("F:\\") || !parts.tick("E:\\") || !parts.search(kDay, kDay))
            return nullptr;
        return panel;
    }

    QStringList fullTree() const
    {
        return predictTree({{"E:\\", m_diskManifest, false}, {"F:\\", m_backupManifest, true}});
    }

private slots:
    // QtTest runs this once before the tests and skips them all if a check here fails, so the
    // tests can rely on the disks and the skin.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(testsupport::applySkin(), "the resource or style plug-in did not load");
        m_table = path("volumes.txt");
        // Channel 1 gets its 10:00 recording before the 08:00 one, so a tree in time order shows
        // that the panel sorted it. The last number of each recording is its type; the 08:00 one
        // has type 2 for the filter test.
        QVERIFY(kvgen(
            QStringList{"disk", "--out", path("d.img"), "--rec", "1,20240305100000,20240305100004,1", "--rec",
                        "1,20240305080000,20240305080004,2", "--rec", "2,20240305110000,20240305110004,3"} +
                smallRecordings(),
            &m_diskManifest));
        // Channels 1 and 3 leave a gap, so a caption counted from the position in the list would
        // read channel2 and be noticed. The types, 3 and 1, come back at the end of the file
        // names.
        QVERIFY(kvgen(QStringList{"backup", "--out", path("bk"), "--rec",
                                  "cam,7,1,20240305090000,20240305090004,3", "--rec",
                                  "cam,7,3,20240305091000,20240305091004,1"} +
                          smallRecordings(),
                      &m_backupManifest));
        // The fault holds this disk's listing back, which gives waitingPage() and
        // closeWhileSearching() a search that is still running when they look. Its manifest is not
        // kept, as no test predicts this tree in full.
        QVERIFY(kvgen(QStringList{"disk", "--out", path("slow.img"), "--rec",
                                  "1,20240305120000,20240305120002,1", "--fault", "slow-listing=1500"} +
                      smallRecordings()));
        Seam::reset();
    }

    // QtTest calls this before every test function and every data row, so a test that expects
    // exactly one message does not count those of the test before.
    void init() { Seam::clearRecords(); }

    void captions_data()
    {
        QTest::addColumn<QStringList>("table"); // "%1" stands for the test folder
        QTest::addColumn<QStringList>("partitions");
        QTest::addColumn<QStringList>("disks");
        // D is given before C, so the expected C, D, E shows sorted captions and not the table's
        // order. Two letters on disk 0 still make one disk, and E, which names no disk, adds a
        // partition but no disk.
        QTest::newRow("letters on a disk and on none")
            << QStringList({"disk 0 %1/a.img", "disk 1 %1/b.img", "letter D %1/d disk=0",
                            "letter C %1/c disk=0", "letter E %1/e"})
            << QStringList({"C:\\", "D:\\", "E:\\"}) << QStringList({"Disk 0", "Disk 1"});
        // The character 1 sorts before 2, hence Disk 10 ahead of Disk 2. Without any letter line
        // the partition list stays empty.
        QTest::newRow("captions sort as text; letterless disks only in disk mode")
            << QStringList({"disk 2 %1/a.img", "disk 10 %1/b.img"}) << QStringList()
            << QStringList({"Disk 10", "Disk 2"});
        QStringList many;
        QStringList manyCaptions;
        for (int n = 0; n < 25; ++n) {
            // The second arg() puts a "%1" back for captions() to fill in with its folder: n = 3
            // gives "disk 3 %1/a3.img".
            many << QStringLiteral("disk %1 %2/a%1.img").arg(n).arg("%1");
            manyCaptions << QStringLiteral("Disk %1").arg(n);
        }
        // Sorted as text, like the panel's captions: Disk 0, Disk 1, Disk 10, Disk 11 and so on.
        manyCaptions.sort();
        // The only letter sits on the last disk, so a listing that stopped early would lose the
        // partition as well.
        many << "letter H %1/h disk=24";
        QTest::newRow("more disks than twenty") << many << QStringList({"H:\\"}) << manyCaptions;
    }
    void captions()
    {
        QFETCH(QStringList, table);
        QFETCH(QStringList, partitions);
        QFETCH(QStringList, disks);
        QTemporaryDir dir;
        QStringList lines;
        for (const QString& line : table) {
            // The third word is what the line points to: "letter D <folder>/d disk=0" gives the
            // folder without the disk part. Splitting at spaces needs a temporary path that has
            // none.
            lines << line.arg(dir.path());
            const QString target = lines.last().section(' ', 2, 2);
            if (target.endsWith(".img")) {
                QFile image(target);
                // Opening for writing creates an empty file, which is enough here because this
                // test lists drives and never searches them.
                QVERIFY(image.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(QDir().mkpath(target));
            }
        }
        QVERIFY(useVolumeTable(dir.filePath("volumes.txt"), lines));
        SearchBarWidget panel;
        Parts parts(&panel);
        QVERIFY(parts.complete());
        QVERIFY(parts.radioPartition->isChecked());
        QCOMPARE(parts.captions(), partitions);
        // In partition mode the caption itself is what a tick searches; the disk mode below
        // differs.
        for (zemui::CheckBox* box : parts.boxes())
            QCOMPARE(box->property(SearchBarWidget::kDiskTextProperty).toString(), box->text());
        QTest::mouseClick(parts.radioDisk, Qt::LeftButton);
        QCOMPARE(parts.captions(), disks);
        // What a tick searches: the physical disk by its number.
        for (zemui::CheckBox* box : parts.boxes())
            QCOMPARE(box->property(SearchBarWidget::kDiskTextProperty).toString(),
                     "\\\\.\\PHYSICALDRIVE" + box->text().section(' ', 1));
        // A switch lists anew with every box unticked, also to the mode already chosen.
        for (QRadioButton* mode : {parts.radioDisk, parts.radioPartition}) {
            // Everything is ticked first, so that clear boxes after the click prove a new listing.
            // The loop begins with the disk mode, which is already on, and thus covers a click
            // that changes no mode.
            for (zemui::CheckBox* box : parts.boxes())
                box->setChecked(true);
            QTest::mouseClick(mode, Qt::LeftButton);
            for (zemui::CheckBox* box : parts.boxes())
                QVERIFY(!box->isChecked());
        }
        // The loop ended on the partition button, so the first list must be back.
        QCOMPARE(parts.captions(), partitions);
    }

    // Takes one panel through a whole session: the start page, a search over both kinds of drive,
    // the rows' roles, the filter range, the tasks, and at the end a search in disk mode. Later
    // steps read what earlier ones left, so their order matters.
    void realSearch()
    {
        auto panel = newPanel();
        Parts parts(panel.get());
        QVERIFY(parts.complete());
        QCOMPARE(parts.captions(), QStringList({"E:\\", "F:\\", "S:\\"}));
        // Pages as these tests use them: 0 holds the tree, 1 the tips, 2 the wait for a running
        // search.
        QCOMPARE(parts.pages->currentIndex(), 1);
        testsupport::saveScreen(panel.get(), "searchpanel-start");
        // Connected before the click, or the signal of this search would be missed.
        QSignalSpy finished(panel.get(), &SearchBarWidget::signalSearchFilesFinished);
        QVERIFY(parts.tick("F:\\") && parts.tick("E:\\"));
        QVERIFY(parts.search(kDay, kDay));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(parts.pages->currentIndex(), 0);
        QCOMPARE(outline(*parts.model()), fullTree());

        // Roles of a backup file row and a recorder file row.
        const QModelIndex backupFile =
            findRow(*parts.model(),
                    "F:\\/cam_7/channel3/" + rowTime("20240305091000") + '~' + rowTime("20240305091004"));
        QVERIFY(backupFile.isValid());
        // A backup file's name carries start, end and type; the final 1 is the type given to
        // kvgen.
        QVERIFY(backupFile.data(FileNameRole).toString().endsWith("20240305091000_20240305091004_1.mp4"));
        QCOMPARE(backupFile.data(ChannelNumberRole).toInt(), 3);
        QCOMPARE(backupFile.data(BackupFlagRole).toBool(), true);
        QCOMPARE(backupFile.data(DeviceTextRole).toString(), QStringLiteral("cam_7"));
        QCOMPARE(backupFile.data(DiskTextRole).toString(), QStringLiteral("F:\\"));
        // The role hands out the record as a bare pointer. It may be used only until the next
        // search, which lets go of the records, and it is not the caller's to delete.
        auto* file = static_cast<ZEM_KVN::CSingleFile*>(backupFile.data(RecordFileRole).value<void*>());
        QVERIFY(file);
        // m_startTime counts seconds since the epoch, and both sides of the comparison are in
        // local time.
        QCOMPARE(QDateTime::fromSecsSinceEpoch(file->m_startTime), QDateTime(kDay, QTime(9, 10, 0)));
        const QModelIndex channel = findRow(*parts.model(), "E:\\/DVR Video/channel1");
        // Recorder channels are held from 0 though their captions count from 1, so channel1 gives
        // 0. The backup row above gives 3 for channel3, its number being the caption's own.
        QCOMPARE(channel.data(ChannelNumberRole).toInt(), 0);
        QCOMPARE(channel.data(BackupFlagRole).toBool(), false);
        QCOMPARE(channel.data(RowKindRole).toString(), QStringLiteral("channel"));
        // Only a file row stands for one record; a channel row answers with an invalid value and
        // an empty name.
        QVERIFY(!channel.data(RecordFileRole).isValid());
        QVERIFY(channel.data(FileNameRole).toString().isEmpty());
        QCOMPARE(findRow(*parts.model(), "E:\\/DVR Video/channel1/" + rowTime("20240305100000") + '~' +
                                             rowTime("20240305100004"))
                     .data(FileNameRole)
                     .toString()
                     .section('\\', -1),
                 QStringLiteral("c1_20240305100000.kvr"));

        // Disk and device rows open, channel rows closed.
        for (const QModelIndex& row : allRows(*parts.model())) {
            const QString kind = row.data(RowKindRole).toString();
            QVERIFY2(parts.view->isExpanded(row) == (kind == "disk" || kind == "device"),
                     qPrintable(row.data().toString()));
        }
        // The filter range spans this search's files; the tasks carry its days.
        QDateTime from;
        QDateTime to;
        parts.filterRange->getDateTimeRange(from, to);
        // The earliest start and the latest end of the five files, both from the recorder disk
        // here; the backup files at 09:00 and 09:10 lie between them.
        QCOMPARE(from, QDateTime(kDay, QTime(8, 0, 0)));
        QCOMPARE(to, QDateTime(kDay, QTime(11, 0, 4)));
        const QVector<SearchCondition*> tasks = panel->tasksFromItem(channel);
        QCOMPARE(describe(tasks),
                 QStringList({"E:\\/DVR Video/0:c1_20240305080000.kvr,c1_20240305100000.kvr"}));
        // The comparison above has made sure that there is a task; without it, index 0 could be
        // out of range.
        QCOMPARE(tasks[0]->m_firstDay, kDay);
        QCOMPARE(tasks[0]->m_lastDay, kDay);
        testsupport::saveScreen(panel.get(), "searchpanel-results");
        parts.view->expand(channel);
        parts.view->setCurrentIndex(channel.model()->index(1, 0, channel));
        QTest::qWait(100); // the column takes its new width on the next layout
        testsupport::saveScreen(panel.get(), "searchpanel-file-rows");

        // Disk mode searches the physical disk by its number.
        QTest::mouseClick(parts.radioDisk, Qt::LeftButton);
        // The new listing has no entry for the backup tree, which has no disk number.
        QCOMPARE(parts.captions(), QStringList({"Disk 1", "Disk 2"}));
        QVERIFY(parts.tick("Disk 1"));
        QVERIFY(parts.search(kDay, kDay));
        // The same image as E:\, so the same manifest must come out under the other caption.
        QCOMPARE(outline(*parts.model()), predictTree({{"Disk 1", m_diskManifest, false}}));
        testsupport::saveScreen(panel.get(), "searchpanel-disk-mode");
    }

    // Both range fields show their whole text at the panel's width, with the program's look.
    void rangesReadWhole_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("search range") << "searchRangeDateTimeEdit";
        QTest::newRow("filter range") << "rangeDateTimeEdit";
    }
    void rangesReadWhole()
    {
        QFETCH(QString, field);
        auto panel = searchedPanel();
        QVERIFY(panel);
        // The measurement needs the width that the layout and the skin give the field, so the
        // window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        auto* edit = panel->findChild<zemui::RangeDateTimeEdit*>(field);
        QVERIFY(edit);
        // The widest range there is: eights are the widest digits of most fonts.
        edit->setDateTimeRange(QDateTime(QDate(2028, 8, 28), QTime(8, 8, 8)),
                               QDateTime(QDate(2028, 8, 28), QTime(18, 58, 58)));
        QCoreApplication::processEvents();
        // Both ends must read back as set; had the field changed one, the width measured below
        // would be that of another text.
        QVERIFY(edit->text().contains("2028-08-28 08:08:08") && edit->text().contains("2028-08-28 18:58:58"));
        // The cursor at the end lies as far from the start as the text is wide unless the text
        // had to scroll to show its end (a line edit scrolls when it paints).
        const auto cursorX = [&](int position) {
            edit->setCursorPosition(position);
            // repaint() paints at once, where update() would only ask for it, so the rectangle
            // read next already includes any scrolling.
            edit->repaint();
            return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        };
        const int end = cursorX(edit->text().size());
        const int start = cursorX(0);
        // For a text 300 pixels wide in a field that shows 250, both cursor positions lie within
        // those 250, so their difference falls short of 300 and the check fails.
        QCOMPARE(end - start, edit->fontMetrics().horizontalAdvance(edit->text()));
        testsupport::saveScreen(panel.get(), "searchpanel-ranges-" + field);
    }

    void nothingTicked()
    {
        // Starts from a finished search so that there is a result to lose: the panel must refuse
        // before it clears the old tree.
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        for (zemui::CheckBox* box : parts.boxes())
            box->setChecked(false);
        // Cleared again after the search that set the test up, so the count below is that of the
        // click alone.
        Seam::clearRecords();
        QTest::mouseClick(parts.searchButton, Qt::LeftButton);
        QCOMPARE(Seam::count(Seam::Kind::TimedWarning), 1);
        const Seam::Record message = Seam::last();
        QCOMPARE(message.text, QStringLiteral("Please select partition(s) or disk(s)."));
        QCOMPARE(message.durationMs, 2000);
        QCOMPARE(message.pictureType, 1);
        QCOMPARE(message.size, QSize(310, 120));
        // Checked before icons[1] is read, which a shorter list would not have.
        QCOMPARE(message.icons.size(), 3);
        QVERIFY(message.icons[1].endsWith("icon_alert_info_large.png"));
        QCOMPARE(message.parentAddress, static_cast<const QWidget*>(panel.get()));
        // Nothing else changed.
        QVERIFY(parts.searchButton->isEnabled());
        QCOMPARE(parts.pages->currentIndex(), 0);
        QCOMPARE(outline(*parts.model()), fullTree());
    }

    void nothingFound()
    {
        auto panel = newPanel();
        Parts parts(panel.get());
        QVERIFY(parts.tick("F:\\") && parts.tick("E:\\"));
        // 7 and 8 March hold no recording. The search really runs and ends empty, unlike
        // nothingTicked(), where none is started.
        QVERIFY(parts.search(kDay.addDays(2), kDay.addDays(3)));
        QCOMPARE(parts.pages->currentIndex(), 1);
        QCOMPARE(parts.model()->rowCount(), 0);
        QCOMPARE(Seam::count(Seam::Kind::TimedWarning), 1);
        QCOMPARE(Seam::last().text, QStringLiteral("No video found!"));
        QCOMPARE(Seam::last().pictureType, 2);
        QCOMPARE(Seam::last().durationMs, 2000);
        testsupport::saveScreen(panel.get(), "searchpanel-nothing-found");
    }

    void diskTextNotFromCaption()
    {
        // The number comes from the box's disk text, whatever the caption's translation.
        DiskCaptionTranslator translator;
        // Installed before the panel exists, because the captions are put together when it lists
        // its drives.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        auto panel = newPanel();
        Parts parts(panel.get());
        QTest::mouseClick(parts.radioDisk, Qt::LeftButton);
        // The number is now the third word. A panel that took the second word of its caption would
        // look for a disk called "n°".
        QCOMPARE(parts.captions(),
                 QStringList({QStringLiteral("Disque n° 1"), QStringLiteral("Disque n° 2")}));
        QVERIFY(parts.tick(QStringLiteral("Disque n° 1")));
        // Kept in a variable and checked after the translator is off again, because a failing
        // QVERIFY would leave the function before that.
        const bool searched = parts.search(kDay, kDay);
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(searched);
        QCOMPARE(parts.boxes()[0]->property(SearchBarWidget::kDiskTextProperty).toString(),
                 QStringLiteral("\\\\.\\PHYSICALDRIVE1"));
        QCOMPARE(outline(*parts.model()), predictTree({{"Disk 1", m_diskManifest, false}}));
    }

    void waitingPage()
    {
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        for (zemui::CheckBox* box : parts.boxes())
            box->setChecked(box->text() == "S:\\");
        // A bare click, since search() would wait for the end. The range is still the one
        // searchedPanel() set.
        QTest::mouseClick(parts.searchButton, Qt::LeftButton);
        // The listing takes a while: the window goes on, the button waits for the result.
        QVERIFY(!parts.searchButton->isEnabled());
        QCOMPARE(parts.pages->currentIndex(), 2);
        // The click itself has emptied the tree, before any result has come.
        QCOMPARE(parts.model()->rowCount(), 0);
        testsupport::saveScreen(panel.get(), "searchpanel-waiting");
        // The previous search's records went with its tree: nothing is left to show or play.
        panel->rebuildTree();
        // Building the tree again during the wait must not bring old rows back, as their records
        // are no longer there to point to.
        QCOMPARE(parts.model()->rowCount(), 0);
        QVERIFY(panel->tasksFromSelection().isEmpty());
        QVERIFY(parts.waitForEnd());
        QCOMPARE(parts.pages->currentIndex(), 0);
        QCOMPARE(outline(*parts.model()).first(), QStringLiteral("disk S:\\"));
    }

    void closeWhileSearching()
    {
        auto panel = newPanel();
        Parts parts(panel.get());
        QVERIFY(parts.tick("S:\\"));
        parts.searchRange->setDateTimeRange(QDateTime(kDay, QTime(0, 0)), QDateTime(kDay, QTime(23, 59)));
        QTest::mouseClick(parts.searchButton, Qt::LeftButton);
        // Proves that the search is still under way when the panel goes; otherwise the test could
        // pass on one that had already ended.
        QVERIFY(!parts.searchButton->isEnabled());
        panel.reset(); // stops the search and waits for it
        // Delivers whatever is still queued. There is nothing to compare: the test passes if
        // nothing touches the deleted panel and the reset above returns.
        QCoreApplication::processEvents();
    }

    void searchShowsItsResultAfterAFilter()
    {
        // The filters are narrowed on one result, and a new search must then show all its files,
        // so both the event type and the filter range have to be set anew for it.
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        auto* types = panel->findChild<zemui::ComboBox*>("combRecordEventType");
        QVERIFY(types);
        QCOMPARE(types->count(), 17);
        QCOMPARE(types->itemText(3), QStringLiteral("Alarm record"));
        // Position and stored type are different numbers: entry 3 carries type 2, and entry 0,
        // which lets every file through, carries 255.
        QCOMPARE(types->itemData(3, Qt::UserRole).toInt(), 2);
        QCOMPARE(types->itemData(0, Qt::UserRole).toInt(), 255);
        // The filter works within this call, as the tree is read right after it. A type means
        // different things on the two kinds of drive: the recorder's channel2 file has type 3 too,
        // yet it goes, while the backup file of type 3 stays. Channels left without files lose
        // their rows.
        types->setCurrentIndex(3);
        // Recorder type 2 and backup type 3 are alarm records.
        QCOMPARE(outline(*parts.model()),
                 QStringList({"disk E:\\", "  device DVR Video", "    channel channel1",
                              "      file " + rowTime("20240305080000") + '~' + rowTime("20240305080004"),
                              "disk F:\\", "  device cam_7", "    channel channel1",
                              "      file " + rowTime("20240305090000") + '~' + rowTime("20240305090004")}));
        testsupport::saveScreen(panel.get(), "searchpanel-filtered");
        // A narrower filter range, then a new search of only the recorder disk.
        parts.filterRange->setDateTimeRange(QDateTime(kDay, QTime(9, 0)), QDateTime(kDay, QTime(9, 30)));
        parts.boxes()[1]->setChecked(false); // the backup tree
        QTest::mouseClick(parts.searchButton, Qt::LeftButton);
        // The spies come after the click because the click already empties the tree, and that must
        // not count. The result arrives only once waitForEnd() runs the event loop, so nothing is
        // missed before it.
        QSignalSpy resets(parts.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(parts.model(), &QAbstractItemModel::rowsInserted);
        QVERIFY(parts.waitForEnd());
        // One build (a single reset, no row insertions after it), and exactly the result: no pass
        // with the old filter.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(types->currentIndex(), 0);
        const QStringList diskTree = predictTree({{"E:\\", m_diskManifest, false}});
        QCOMPARE(outline(*parts.model()), diskTree);
        // The tasks too must come from the unfiltered result: 10:00 and 11:00 both lie outside the
        // filter range set above.
        QCOMPARE(describe(panel->tasksFromItem(findRow(*parts.model(), "E:\\/DVR Video"))),
                 QStringList({"E:\\/DVR Video/0:c1_20240305080000.kvr,c1_20240305100000.kvr",
                              "E:\\/DVR Video/1:c2_20240305110000.kvr"}));
    }

    void tasksOfRows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("tasks");
        // A disk row has no tasks of its own, although there are devices with files below it.
        QTest::newRow("disk") << "E:\\" << QStringList();
        // A device gives one task for each of its channels, not one for all its files.
        QTest::newRow("device") << "F:\\/cam_7"
                                << QStringList({"F:\\/cam_7/1:20240305090000_20240305090004_3.mp4",
                                                "F:\\/cam_7/3:20240305091000_20240305091004_1.mp4"});
        QTest::newRow("channel") << "E:\\/DVR Video/channel2"
                                 << QStringList({"E:\\/DVR Video/1:c2_20240305110000.kvr"});
        // One file only, without the 08:00 recording of the same channel.
        QTest::newRow("file") << "E:\\/DVR Video/channel1/" + rowTime("20240305100000") + '~' +
                                     rowTime("20240305100004")
                              << QStringList({"E:\\/DVR Video/0:c1_20240305100000.kvr"});
    }
    void tasksOfRows()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, tasks);
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        const QModelIndex index = findRow(*parts.model(), row);
        QVERIFY(index.isValid());
        QCOMPARE(describe(panel->tasksFromItem(index)), tasks);
    }

    void tasksOfSelection()
    {
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        const QAbstractItemModel& model = *parts.model();
        const QString file08 = rowTime("20240305080000") + '~' + rowTime("20240305080004");
        const QString file10 = rowTime("20240305100000") + '~' + rowTime("20240305100004");
        const QString file11 = rowTime("20240305110000") + '~' + rowTime("20240305110004");
        QItemSelectionModel* selection = parts.view->selectionModel();
        // Selected out of order and overlapping on purpose: cam_7 comes with its own channel1, and
        // the 10:00 file before the 08:00 one. The tasks must still follow the tree, name each
        // file once and join the two files of a channel in one task.
        for (const QString& row : QStringList{
                 "F:\\/cam_7", "E:\\/DVR Video/channel1/" + file10, "E:\\/DVR Video/channel1/" + file08,
                 "E:\\/DVR Video/channel2/" + file11, QString("F:\\/cam_7/channel1")})
            selection->select(findRow(model, row), QItemSelectionModel::Select);
        QCOMPARE(describe(panel->tasksFromSelection()),
                 QStringList({"E:\\/DVR Video/0:c1_20240305080000.kvr,c1_20240305100000.kvr",
                              "E:\\/DVR Video/1:c2_20240305110000.kvr",
                              "F:\\/cam_7/1:20240305090000_20240305090004_3.mp4",
                              "F:\\/cam_7/3:20240305091000_20240305091004_1.mp4"}));
    }

    void doubleClick_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("emitted");
        // The disk row is the one that tasksFromItem() has nothing for, and a double click on it
        // stays silent.
        QTest::newRow("disk") << "E:\\" << false;
        QTest::newRow("device") << "E:\\/DVR Video" << true;
        QTest::newRow("channel") << "E:\\/DVR Video/channel1" << true;
        QTest::newRow("file") << "F:\\/cam_7/channel1/" + rowTime("20240305090000") + '~' +
                                     rowTime("20240305090004")
                              << true;
    }
    void doubleClick()
    {
        QFETCH(QString, row);
        QFETCH(bool, emitted);
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        // visualRect() gives usable places for the mouse only once the view is laid out in a shown
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        const QModelIndex index = findRow(*parts.model(), row);
        // This holds for channel rows as well, whose parent is a device that the search has
        // already opened, so expand() changes nothing there.
        if (index.parent().parent().isValid())
            parts.view->expand(index.parent()); // a file row is shown only under an open channel
        parts.view->scrollTo(index);
        // Read after the expand() above. A tree view by default opens or closes a row on a double
        // click, and here the state must stay as it was.
        const bool expanded = parts.view->isExpanded(index);
        QSignalSpy spy(panel.get(), &SearchBarWidget::signalItemDoubleClickedMessage);
        QTest::mouseDClick(parts.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                           parts.view->visualRect(index).center());
        QCOMPARE(spy.count(), emitted ? 1 : 0);
        if (emitted)
            QCOMPARE(spy[0][0].value<QModelIndex>(), index);
        QCOMPARE(parts.view->isExpanded(index), expanded);
    }

    void clickSelects()
    {
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        const QModelIndex disk = findRow(*parts.model(), "E:\\");
        const QModelIndex device = findRow(*parts.model(), "E:\\/DVR Video");
        // The disk goes first, while nothing else has been clicked: a click leaves it unselected,
        // whereas the device row below takes the selection.
        QTest::mouseClick(parts.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          parts.view->visualRect(disk).center());
        QVERIFY(!parts.tree->isSelected(disk));
        QTest::mouseClick(parts.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          parts.view->visualRect(device).center());
        QVERIFY(parts.tree->isSelected(device));
    }

    void dragStart_data()
    {
        QTest::addColumn<QStringList>("selected"); // the first is pressed
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("distance");    // in start-drag distances (0 = one pixel less)
        QTest::addColumn<QString>("picture"); // empty: no drag
        const QString file =
            "E:\\/DVR Video/channel1/" + rowTime("20240305100000") + '~' + rowTime("20240305100004");
        const QString device = ":/Korvane/Images/PlayBack/Search/device.png";
        const QString channel = ":/Korvane/Images/PlayBack/Search/tongdao.png";
        // The picture follows the row that is pressed, not the file row selected along with it.
        QTest::newRow("device and file") << QStringList({"E:\\/DVR Video", file}) << 0 << 1 << device;
        QTest::newRow("channel and file")
            << QStringList({"E:\\/DVR Video/channel1", file}) << 0 << 1 << channel;
        QTest::newRow("too short a move") << QStringList({"E:\\/DVR Video"}) << 0 << 0 << QString();
        QTest::newRow("with Ctrl") << QStringList({"E:\\/DVR Video"}) << int(Qt::ControlModifier) << 1
                                   << QString();
        QTest::newRow("with Shift") << QStringList({"E:\\/DVR Video"}) << int(Qt::ShiftModifier) << 1
                                    << QString();
    }
    void dragStart()
    {
        QFETCH(QStringList, selected);
        QFETCH(int, modifiers);
        QFETCH(int, distance);
        QFETCH(QString, picture);
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QStringList started;
        // The runner is called in place of the drag's own loop, which would hold the test until a
        // real button was released. A failed check inside it leaves only the lambda, but QtTest
        // still counts it as a failure.
        GroupTreeView::setDragRunner([&](QDrag& drag, const QString& shown) {
            started << shown;
            QVERIFY(drag.mimeData());
            QCOMPARE(drag.pixmap().toImage(), QPixmap(shown).toImage());
        });
        const QModelIndex pressed = findRow(*parts.model(), selected.first());
        // The channel is opened before any position is taken, because new rows move the ones below
        // them.
        parts.view->expand(findRow(*parts.model(), "E:\\/DVR Video/channel1"));
        for (const QString& row : selected)
            parts.view->selectionModel()->select(findRow(*parts.model(), row), QItemSelectionModel::Select);
        const QPoint at = parts.view->visualRect(pressed).center();
        QTest::mousePress(parts.view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // With a start distance of 10 pixels, a move of 10 must start the drag and a move of 9
        // must not.
        const int step = distance ? QApplication::startDragDistance() : QApplication::startDragDistance() - 1;
        const QPoint to = at + QPoint(step, 0);
        // Made by hand because QTest::mouseMove() takes no modifiers, and the Ctrl and Shift rows
        // need them on a move with the left button held.
        QMouseEvent move(QEvent::MouseMove, to, parts.view->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(parts.view->viewport(), &move);
        // The runner belongs to the class, not to one view, and refers to the local list; it has
        // to go before this function returns.
        GroupTreeView::setDragRunner({});
        // The list also shows the number of drags: one move may start a single drag at most.
        QCOMPARE(started, picture.isEmpty() ? QStringList() : QStringList({picture}));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("moves");
        // Shift with a key that moves must be left unaccepted and must not move the current row.
        // The two rows after the loop show that neither Down alone nor Shift with a letter is
        // refused.
        for (int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down,
                        Qt::Key_PageUp, Qt::Key_PageDown})
            QTest::addRow("Shift+%s", qPrintable(QKeySequence(key).toString()))
                << key << int(Qt::ShiftModifier) << QString() << false << false;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << QString() << true << true;
        // No row's text begins with A, so typing it is accepted but has no row to jump to.
        QTest::newRow("Shift+A") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "A" << true << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(bool, moves);
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        const QModelIndex start = findRow(*parts.model(), "E:\\/DVR Video");
        parts.view->setCurrentIndex(start);
        // Sent as an event of the test's own, so that its accepted flag can be read afterwards,
        // which QTest::keyClick() does not allow.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(parts.view, &press);
        QCOMPARE(press.isAccepted(), accepted);
        QCOMPARE(parts.view->currentIndex() != start, moves);
    }

    void colours()
    {
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        const QAbstractItemModel& model = *parts.model();
        // Rows not found carry no colour of their own: the view's text colour shows.
        const QColor plain;
        const QColor blue(21, 164, 250);
        // A row without a colour gives an invalid value, turned here into the default QColor so
        // that it equals plain.
        const auto colourOf = [](const QModelIndex& row) {
            const QVariant brush = row.data(Qt::ForegroundRole);
            return brush.isValid() ? brush.value<QBrush>().color() : QColor();
        };
        const QModelIndex device = findRow(model, "F:\\/cam_7");
        const QModelIndex file = findRow(model, "E:\\/DVR Video/channel2/" + rowTime("20240305110000") + '~' +
                                                    rowTime("20240305110004"));
        // Each call replaces the marks of the one before: these two rows and no others turn blue,
        // and the empty list below clears them.
        panel->onChangeColor({device, file});
        for (const QModelIndex& row : allRows(model))
            QCOMPARE(colourOf(row), (row == device || row == file) ? blue : plain);
        panel->onChangeColor({});
        for (const QModelIndex& row : allRows(model))
            QCOMPARE(colourOf(row), plain);
        // Typing into the search box marks the rows it matches.
        auto* box = panel->findChild<zemui::LocationViewWidget*>("locationViewWidget");
        QVERIFY(box);
        QCOMPARE(box->maxLength(), 32);
        QTest::keyClicks(box, "cam_");
        // The marks arrive through the event loop some time after the key, so the check is
        // repeated until they are there.
        QTRY_COMPARE(colourOf(device), blue);
        QCOMPARE(colourOf(findRow(model, "E:\\/DVR Video")), plain);
        // A file row under a channel never opened is matched and marked as well.
        box->clear();
        // 11:00:04 is the end of the channel2 recording and stands in no other row, so exactly one
        // row may be marked.
        QTest::keyClicks(box, "11:00:04");
        QVERIFY(!parts.view->isExpanded(file.parent()));
        QTRY_COMPARE(colourOf(file), blue);
        for (const QModelIndex& row : allRows(model))
            QCOMPARE(colourOf(row), row == file ? blue : plain);
    }

    // A key typed into the search box over a result of 100,000 files: the GUI thread does not read
    // every file row's text for it (its own CPU time stays far below what that takes: some 60 to
    // 180 ms on an ordinary machine), and the rows that match are marked all the same.
    void keyOverManyRecords()
    {
        constexpr int kRecords = 100000;
        constexpr int kChannels = 16;
        const QString image = path("many.img");
        QVERIFY(benchsupport::writeManyRecordsDisk(image, kRecords, QDateTime(kDay, QTime(0, 0)), kChannels));
        // Points the shared table at this disk before the panel is built; the next newPanel() puts
        // the standard one back.
        useVolumeTable(m_table, {"letter M " + image});
        SearchBarWidget panel;
        panel.resize(270, 720);
        panel.show();
        Parts parts(&panel);
        QVERIFY(parts.complete() && parts.tick("M:\\"));
        // 100,000 records over 16 channels make 6250 a channel; at one a minute that is a little
        // over four days, which the range up to kDay + 5 covers.
        QVERIFY(parts.search(kDay, kDay.addDays(5)));
        const QAbstractItemModel& model = *parts.model();
        const QModelIndex device = model.index(0, 0, model.index(0, 0));
        QCOMPARE(model.rowCount(device), kChannels);
        // Unmarked rows carry no colour at all, so asking whether there is one is enough.
        const auto found = [&](const QModelIndex& row) { return row.data(Qt::ForegroundRole).isValid(); };
        // CPU time of the calling thread alone: neither the work of other threads nor time spent
        // waiting counts.
        const auto threadCpuMs = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
        };
        auto* box = panel.findChild<zemui::LocationViewWidget*>("locationViewWidget");
        QVERIFY(box);
        // The first key: "c" matches the channel rows. What the GUI thread does for the key itself
        // (waiting for the marks would add the event loop's own work, many times over in a
        // sanitizer build).
        const double before = threadCpuMs();
        QTest::keyClick(box, Qt::Key_C);
        const double spent = threadCpuMs() - before;
        // The limit is half of the lowest cost given above for reading every row's text.
        QVERIFY2(spent < 30,
                 qPrintable(QStringLiteral("%1 ms of the GUI thread's CPU for a key").arg(spent)));
        // The last channel stands for them all: its mark shows that the matching has reached the
        // end of the channel rows.
        QTRY_VERIFY_WITH_TIMEOUT(found(model.index(kChannels - 1, 0, device)), 20000);
        // Each channel's file that starts at 23:59 on the first day, in channels never opened.
        box->setText(QStringLiteral("03-05  23:59:00~"));
        const QModelIndex last = model.index(kChannels - 1, 0, device);
        QVERIFY(!parts.view->isExpanded(last));
        // With one file a minute from midnight, row 23 * 60 + 59 = 1439 starts at 23:59:00.
        const QModelIndex file = model.index(23 * 60 + 59, 0, last);
        QCOMPARE(file.data().toString(), rowTime("20240305235900") + '~' + rowTime("20240305235959"));
        QTRY_VERIFY_WITH_TIMEOUT(found(file), 20000);
        // Counts the marks on the whole result. The search text holds the date and the "~" after
        // the start time, so it fits one file in each channel; without the date, the 23:59 files
        // of the following days would match too.
        int marked = 0;
        for (int c = 0; c < kChannels; ++c) {
            const QModelIndex channel = model.index(c, 0, device);
            QVERIFY(!found(channel));
            for (int f = 0; f < model.rowCount(channel); ++f)
                marked += found(model.index(f, 0, channel)) ? 1 : 0;
        }
        QCOMPARE(marked, kChannels);
    }

    // A new search lets go of the last one's records, the panel's own memory for a big result: they
    // are freed off the GUI thread, which spends a small part of what freeing them costs; and
    // search after search the heap holds no more than one result.
    void bigResultReplacedOffTheGuiThread()
    {
        constexpr int kRecords = 400000;
        constexpr int kChannels = 16;
        const QString image = path("big.img");
        QVERIFY(benchsupport::writeManyRecordsDisk(image, kRecords, QDateTime(kDay, QTime(0, 0)), kChannels));
        useVolumeTable(m_table, {"letter N " + image});
        SearchBarWidget panel;
        Parts parts(&panel);
        QVERIFY(parts.complete() && parts.tick("N:\\"));
        // 400,000 / 16 is 25,000 files a channel, and 25,000 / 1440 is 17 full days with 520
        // minutes left over. Adding 1 puts the end 18 days after kDay, past the last file.
        const QDate last = kDay.addDays(kRecords / kChannels / (24 * 60) + 1);
        QVERIFY(parts.search(kDay, last));
        QCOMPARE(parts.model()->rowCount(), 1);

        // What freeing as many records costs this thread.
        std::vector<ZEM_KVN::CSingleFile*> files;
        // As many records as the result has, made one by one. Measuring the cost on the spot gives
        // a limit that fits the machine and the build, where a fixed number of milliseconds would
        // not.
        for (int i = 0; i < kRecords; ++i)
            files.push_back(new ZEM_KVN::CSingleFile("r" + std::to_string(i) + ".kvr", "N:\\", 40, i, i + 59, 1, "", 1));
        // Only the deletion is timed, not the making of the records.
        const qint64 freeStart = testsupport::threadCpuNs();
        qDeleteAll(files);
        const qint64 freeing = testsupport::threadCpuNs() - freeStart;

        // Read once the records made for comparison are gone. The vector of their old pointers
        // still takes memory, but it does so in the later readings too and cancels out.
        const std::size_t oneResult = heapInUse();
        // The second round replaces a result that had itself replaced one, so keeping a result for
        // every search would show up twice over.
        for (int round = 0; round < 2; ++round) {
            // The click alone: the search itself runs on its thread.
            const qint64 clickStart = testsupport::threadCpuNs();
            QTest::mouseClick(parts.searchButton, Qt::LeftButton);
            const qint64 click = testsupport::threadCpuNs() - clickStart;
            QVERIFY(parts.waitForEnd());
            QCOMPARE(parts.model()->rowCount(), 1);
            // Freeing the old records within the click would cost about as much as the deletion
            // measured above, so half of that tells the two cases apart.
            QVERIFY2(click < freeing / 2,
                     qPrintable(QStringLiteral("round %1: the click took %2 ms of the GUI thread, freeing %3 records "
                                               "%4 ms")
                                    .arg(round)
                                    .arg(click / 1e6)
                                    .arg(kRecords)
                                    .arg(freeing / 1e6)));
        }
        // The last result's predecessors are freed by now or soon.
        QTRY_VERIFY2_WITH_TIMEOUT(qint64(heapInUse()) - qint64(oneResult) < 8 * 1024 * 1024,
                                  qPrintable(QStringLiteral("%1 MiB more than with one result")
                                                 .arg((qint64(heapInUse()) - qint64(oneResult)) / 1048576)),
                                  20000);
    }

    // What the screen shows of a search-box match: the panel's window as last flushed, not a fresh
    // rendering, so a row whose colour changed without a repaint still reads plain.
    void foundRowsRepainted()
    {
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        const QModelIndex device = findRow(*parts.model(), "F:\\/cam_7");
        const QModelIndex other = findRow(*parts.model(), "E:\\/DVR Video");
        QVERIFY(device.isValid() && other.isValid());
        // Rows are placed in the viewport's coordinates, but the picture taken below is of the
        // whole panel, so the corner is moved over to the panel's.
        const auto textArea = [&](const QModelIndex& row) {
            const QRect rect = parts.view->visualRect(row);
            return QRect(parts.view->viewport()->mapTo(panel.get(), rect.topLeft()), rect.size());
        };
        // Pixels of the row's text drawn in the found colour (also blended with the background).
        const auto bluePixels = [&](const QModelIndex& row) {
            // Lets repaints already asked for reach the window first; the picture itself must not
            // cause any painting.
            QCoreApplication::processEvents();
            const QRect area = textArea(row);
            // Read from the screen on purpose: QWidget::grab() would draw the panel afresh and
            // hide a missing repaint.
            const QImage shown = panel->windowHandle()->screen()->grabWindow(panel->winId()).toImage();
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c(shown.pixel(x, y));
                    // The found colour 21, 164, 250 differs by 229 between blue and red. Blended
                    // half and half with white it is about 138, 210, 253, a difference of 115,
                    // which still counts; greys have a difference of 0.
                    count += c.blue() - c.red() > 80 && c.green() > c.red() ? 1 : 0;
                }
            }
            return count;
        };
        QVERIFY(!parts.view->visualRect(device).isEmpty());
        // Counted beforehand because a row may have such pixels without a match; the checks
        // compare with these numbers and not with zero.
        const int deviceBefore = bluePixels(device);
        const int otherBefore = bluePixels(other);
        auto* box = panel->findChild<zemui::LocationViewWidget*>("locationViewWidget");
        QVERIFY(box);
        QTest::keyClicks(box, "cam_");
        QTRY_VERIFY2(
            bluePixels(device) > deviceBefore + 10,
            qPrintable(
                QStringLiteral("%1 blue pixels before, %2 after").arg(deviceBefore).arg(bluePixels(device))));
        // Exactly equal: a row that does not match must not change at all.
        QCOMPARE(bluePixels(other), otherBefore);
        testsupport::saveScreen(panel.get(), "searchpanel-found-rows");
        // Clearing the box draws the row in the text colour again.
        box->clear();
        QTRY_COMPARE(bluePixels(device), deviceBefore);
    }

    // With the program's skin the record tree is drawn as any other tree view of the program: the
    // same ground and the same text colour.
    void treeLooksAsOtherViews()
    {
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QWidget reference;
        // A plain tree view under the same application style serves as the pattern. The test
        // therefore names no colours and goes on working when the skin changes them.
        auto* referenceView = new zemui::TreeView(&reference);
        QStandardItemModel referenceModel;
        referenceModel.appendRow(new QStandardItem(QStringLiteral("channel1")));
        referenceView->setModel(&referenceModel);
        referenceView->setGeometry(0, 0, 200, 100);
        reference.resize(200, 100);
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        QCoreApplication::processEvents();
        const QImage expected = referenceView->viewport()->grab().toImage();
        const QImage shown = parts.view->viewport()->grab().toImage();
        // The ground: below the last row.
        QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() - 4)),
                 QColor(expected.pixel(expected.width() / 2, expected.height() - 4)));
        // The text: the reference row's lightest pixel is its text colour; the panel's device row
        // is drawn with it.
        const QRect referenceRow = referenceView->visualRect(referenceModel.index(0, 0));
        // Starts from a corner of the row and keeps the lightest pixel. The edges of letters are
        // blends of text and ground, so the lightest one is the pure text colour, provided that
        // the text is lighter than its ground.
        QColor text = QColor(expected.pixel(referenceRow.topLeft()));
        for (int y = referenceRow.top(); y <= referenceRow.bottom(); ++y) {
            for (int x = referenceRow.left(); x <= referenceRow.right(); ++x) {
                if (QColor(expected.pixel(x, y)).lightness() > text.lightness())
                    text = QColor(expected.pixel(x, y));
            }
        }
        const QRect row = parts.view->visualRect(findRow(*parts.model(), "E:\\/DVR Video"));
        // Blended edges are not counted, only pixels of exactly the text colour; more than ten of
        // them cannot be a chance match of one or two.
        int textPixels = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x)
                textPixels += QColor(shown.pixel(x, y)) == text ? 1 : 0;
        }
        QVERIFY2(textPixels > 10,
                 qPrintable(QStringLiteral("%1 pixels of %2").arg(textPixels).arg(text.name())));
        testsupport::saveScreen(panel.get(), "searchpanel-skin");
    }

    void branchPictures_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("picture"); // empty: none
        const QString expanded = ":/Korvane/Images/PlayBack/Search/tree_item_expand.png";
        const QString collapsed = ":/Korvane/Images/PlayBack/Search/tree_item.png";
        QTest::newRow("open disk") << "E:\\" << true << expanded;
        QTest::newRow("open device") << "E:\\/DVR Video" << true << expanded;
        QTest::newRow("closed device") << "E:\\/DVR Video" << false << collapsed;
        QTest::newRow("closed channel") << "E:\\/DVR Video/channel1" << false << collapsed;
        // Painted as open, yet without a picture: a file row has nothing to open.
        QTest::newRow("file") << "E:\\/DVR Video/channel1/" + rowTime("20240305100000") + '~' +
                                     rowTime("20240305100004")
                              << true << QString();
    }
    void branchPictures()
    {
        QFETCH(QString, row);
        QFETCH(bool, open);
        QFETCH(QString, picture);
        auto panel = searchedPanel();
        QVERIFY(panel);
        Parts parts(panel.get());
        const QModelIndex index = findRow(*parts.model(), row);
        QVERIFY(index.isValid());
        auto* delegate = qobject_cast<TreeviewDelegate*>(parts.view->itemDelegate());
        QVERIFY(delegate);
        // If the two pictures were the same, or both failed to load, the rows below could not tell
        // an open branch from a closed one.
        QVERIFY(QPixmap(":/Korvane/Images/PlayBack/Search/tree_item_expand.png").toImage() !=
                QPixmap(":/Korvane/Images/PlayBack/Search/tree_item.png").toImage());
        QStyleOptionViewItem option;
        option.initFrom(parts.view);
        // Starts at 60 so that there is room for the branch picture to the left of the row.
        option.rect = QRect(60, 10, 150, 26);
        // The state is given by hand and not taken from the view, so a device can be painted
        // closed although the search has left it open.
        option.state = QStyle::State_Enabled | (open ? QStyle::State_Open : QStyle::State_None);
        QImage painted(220, 50, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::white);
        {
            // The inner block ends the painter before the image is compared.
            QPainter painter(&painted);
            delegate->paint(&painter, option, index);
        }
        // Left of the row only the branch picture is drawn.
        QImage expected(220, 50, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        if (!picture.isEmpty()) {
            const QPixmap pixmap(picture);
            QVERIFY(!pixmap.isNull());
            QPainter painter(&expected);
            // The picture ends 4 pixels before the row and is centred on its height: one 10 pixels
            // high gets its top at 10 + (26 - 10) / 2 = 18.
            painter.drawPixmap(option.rect.left() - pixmap.width() - 4,
                               option.rect.top() + (option.rect.height() - pixmap.height()) / 2, pixmap);
        }
        // Only the 60 columns before the row are compared; the row's own text and icon play no
        // part.
        const QRect left(0, 0, option.rect.left(), painted.height());
        QCOMPARE(painted.copy(left), expected.copy(left));
    }

    void noGrowthFromSearchToSearch()
    {
        // Records, their files, filtered copies and tasks of one search are gone by the next.
        constexpr int kFiles = 1200;
        QStringList args{"disk", "--out", path("many.img")};
        const QDateTime start(kDay, QTime(0, 0, 0));
        // One file a minute for 1200 minutes is 20 hours, so all of them start on kDay and one
        // day's search finds them. They go round channels 1 to 4, 300 to each, with types 0 to 2.
        for (int i = 0; i < kFiles; ++i) {
            const QDateTime t = start.addSecs(i * 60);
            args << "--rec"
                 << QStringLiteral("%1,%2,%3,%4")
                        .arg(1 + i % 4)
                        .arg(t.toString("yyyyMMddHHmmss"), t.addSecs(1).toString("yyyyMMddHHmmss"))
                        .arg(i % 3);
        }
        QVERIFY(kvgen(args + smallRecordings()));
        QVERIFY(useVolumeTable(m_table, {"letter M " + path("many.img")}));
        SearchBarWidget panel;
        Parts parts(&panel);
        auto* types = panel.findChild<zemui::ComboBox*>("combRecordEventType");
        QVERIFY(parts.complete() && types && parts.tick("M:\\"));
        // One round of normal use: a search, a filter set and taken off, tasks for the whole
        // selection and for one file. It returns false unless there are four tasks, one for each
        // channel, so the heap is never measured on a search that found nothing.
        const auto cycle = [&] {
            if (!parts.search(kDay, kDay))
                return false;
            // Changing the type and going back builds the tree twice more, with the filtered
            // copies that must be freed as well.
            types->setCurrentIndex(2);
            types->setCurrentIndex(0);
            parts.view->selectAll();
            const int tasks = panel.tasksFromSelection().size();
            // From the inside out: the first disk, its first device, that device's first channel
            // and its first file.
            const QModelIndex file = parts.model()->index(
                0, 0, parts.model()->index(0, 0, parts.model()->index(0, 0, parts.model()->index(0, 0))));
            return tasks == 4 && panel.tasksFromItem(file).size() == 1;
        };
        // Two rounds before the first reading, so that caches and objects made on first use are
        // already there and do not count as growth.
        QVERIFY(cycle());
        QVERIFY(cycle());
        const std::size_t before = heapInUse();
        for (int i = 0; i < 12; ++i) {
            QVERIFY(cycle());
            // Printed for each round, so that a failure can be told apart: a steady climb or a
            // single step.
            qDebug() << "cycle" << i << qint64(heapInUse()) - qint64(before);
        }
        const std::size_t after = heapInUse();
        // Both readings are made signed first; with unsigned numbers a heap that had shrunk would
        // look like an enormous growth.
        const qint64 growth = qint64(after) - qint64(before);
        // Keeping each search's files would add some 200 KiB a search; the views' own caches
        // account for a few tens of KiB.
        QVERIFY2(growth < 256 * 1024,
                 qPrintable(QStringLiteral("heap grew by %1 bytes over four searches").arg(growth)));
    }
};

// Registers the class while the program starts, before main() walks the list. The moc file is
// included below because a class with Q_OBJECT defined in a .cpp file needs its generated code in
// the same file.
KV_ADD_TEST(TestPanel)
#include "tst_panel.moc"
