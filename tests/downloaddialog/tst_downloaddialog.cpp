/*
 * Drives the download dialog against a PlaybackSession filled once from two generated disks and a
 * few made-up records. Each pane number stands for one situation, and a test opens the dialog on a
 * pane, works its widgets by object name and reads the messages it raised from the test seam. Some
 * tests feed download events by hand to check the state changes, while others run real downloads
 * and decode the packages. The drive letters and their free space come from a table named in the
 * environment, which must be set before the disks are searched.
 */
#include "Common/CommonHelpers.h"
#include "DecodePackage.h"
#include "DialogTests.h"
#include "Korvane/Download/DataDistributionThread.h"
#include "Korvane/Download/PlaybackDownLoad.h"
#include "PlayBackInteraction.h"
#include "PlaybackWindow/PlaybackSession.h"
#include "RunKvgen.h"
#include "Screens.h"
#include "SearchThread.h"
#include "kvsystem/Paths.h"
#include "tolvaro/TestSeam.h"
#include "tolvaro/WarningDialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDirIterator>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

using Seam = tolvaro::TestSeam;

namespace {

// An upper limit for the QTRY macros, which go on as soon as their condition holds.
constexpr int kDownloadWaitMs = 120000;
// The day of the generated recordings and of the made-up ones; it has to agree with the dates
// passed to kvgen in initTestCase.
const QDate kDay(2019, 1, 2);
// Pieces of the widgets' object names, indexed by period from 0. The last is "Four", not "Fourth":
// findChild matches the name exactly and gives null otherwise. There must be a name for each of
// the dialog's kPeriods periods.
const char* const kPeriodNames[] = {"First", "Second", "Third", "Four"};

// Panes of the session: recordings of a kvgen disk, big filler recordings for stops, records that
// do not exist (starts fail, for driving the events by hand), and records of 3.75 GiB each.
enum Pane : int
{
    PaneRecordings = 3,
    PaneLong = 4,
    PaneMissing = 5,
    PaneHuge = 6,
    // Has a playback object whose record list is empty, unlike PaneEmpty.
    PaneNoRecords = 7,
    // Not passed to addPane, so the session knows nothing of this pane.
    PaneEmpty = 9,
};

// Makes the threaded search look synchronous by spinning a local event loop until the search
// reports its end. The caller owns the returned conditions and the files in them; cleanupTestCase
// deletes both.
QVector<SearchCondition*> searchDisk(const QString& disk)
{
    SearchThread search;
    QEventLoop loop;
    // The queued connection posts the quit to this thread. If the search ends before exec is
    // entered, the quit still waits in the queue; a direct call at that moment would be lost and
    // exec would not return.
    QObject::connect(&search, &SearchThread::signalSendWriteOver, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    search.StartSearch({disk}, {time_t(QDateTime(kDay, QTime(0, 0)).toSecsSinceEpoch()),
                                time_t(QDateTime(kDay, QTime(23, 59, 59)).toSecsSinceEpoch())});
    loop.exec();
    // The thread has to be over before its results are taken and before the local object is
    // destroyed.
    search.wait();
    QVector<SearchCondition*> results;
    search.GetResults(results);
    return results;
}

// Takes a native path, not one with a drive letter, and looks through the sub-folders too. A
// folder that does not exist gives an empty list.
QStringList packagesUnder(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, {"*.mp4"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    // QDirIterator promises no order, so sorting makes the list repeatable.
    found.sort();
    return found;
}

} // namespace

// QtTest runs the slots in the order of their declaration, with init and cleanup around each data
// row. That order matters: startRefused expects drive F to hold no package yet, so it has to stay
// ahead of the tests that really download.
class DownloadDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void tableFilledFromSession();
    void paneWithoutPlayback();
    void reopenVersusReset();
    void checkPeriods_data();
    void checkPeriods();
    void sizeSums();
    void freeSpace_data();
    void freeSpace();
    void startRefused_data();
    void startRefused();
    void savePathIsTheCheckedFolder();
    void folderChooser();
    void eventsByFile();
    void eventsByTime();
    void downloadByFile();
    void downloadByTime();
    void stopAndStartAgain();
    void closeBoxAndEscapeHide();

private:
    QCheckBox* periodCheck(int i) const;
    QDateTimeEdit* periodEdit(int i, bool begin) const;
    void setPeriod(int i, const QTime& begin, const QTime& end);
    QStandardItemModel* model() const;
    QString status(int row) const;
    bool rowChecked(int row) const;
    void checkRows(const QList<int>& rows);
    QToolButton* button(const char* name) const;
    QString folder(const QString& letter, const QString& sub) const;
    // The dialog of a pane, filled, with a save folder under letter F.
    void openDialog(int pane, const QString& saveSub = QStringLiteral("save"));
    void addPane(int pane, const std::vector<ZEM_KVN::CSingleFile*>& files, const ZEM_KVN::CChannel& channel);

    QTemporaryDir m_dir;
    PlaybackSession m_session;
    // Owned here: one condition per disk, in disk order, so index 0 belongs to PaneRecordings and
    // index 1 to PaneLong.
    QVector<SearchCondition*> m_results;
    // Owns the made-up records; the session holds plain pointers to them, so they must outlive its
    // panes.
    std::vector<std::unique_ptr<ZEM_KVN::CSingleFile>> m_fakeRecords;
    // Works on m_session through a pointer. It is declared last and therefore destroyed first, and
    // cleanup drops it after each test anyway.
    std::unique_ptr<CPlaybackDownLoad> m_dialog;
};

// Builds the disks, the volume table and the panes once for the class. A failed check here keeps
// the tests from running, so they can rely on the record counts verified below.
void DownloadDialogTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString disk0 = m_dir.filePath("disk0.img");
    const QString disk1 = m_dir.filePath("disk1.img");
    // Three short records that start ten seconds apart, at 10:00:00, 10:00:10 and 10:00:20;
    // tableFilledFromSession computes the expected times from that step.
    QVERIFY(
        testsupport::runKvgen({"disk", "--out", disk0, "--payload", "h264", "--size", "160x120", "--rec",
                               "1,20190102100000,20190102100004", "--rec", "1,20190102100010,20190102100014",
                               "--rec", "1,20190102100020,20190102100024"}));
    // Two longer records with frames of 100000 bytes each, which give a stop time to arrive while
    // a download is still running.
    QVERIFY(testsupport::runKvgen({"disk", "--out", disk1, "--frame-bytes", "100000", "--rec",
                                   "1,20190102110000,20190102110029", "--rec",
                                   "1,20190102110100,20190102110129"}));
    for (const char* sub : {"F", "G", "H", "I"})
        QVERIFY(QDir(m_dir.path()).mkpath(sub));
    // A plain file where a folder would have to be: no folder can be created below it, which
    // startRefused uses.
    QFile plain(m_dir.filePath("F/plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QFile table(m_dir.filePath("volumes.txt"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write(QString("disk 0 %1\ndisk 1 %2\n"
                        "letter F F free=100G\n"
                        "letter G G free=1G\n"
                        "letter H H free=2147483648\n"
                        "letter I I free=2147483647\n")
                    .arg(disk0, disk1)
                    .toUtf8());
    table.close();
    // Must come before searchDisk, since the physical drive names used there are resolved through
    // this table.
    qputenv("KORVANE_VOLUMES", QFile::encodeName(table.fileName()));

    for (const QString& disk :
         {QStringLiteral("\\\\.\\PHYSICALDRIVE0"), QStringLiteral("\\\\.\\PHYSICALDRIVE1")}) {
        const QVector<SearchCondition*> found = searchDisk(disk);
        QCOMPARE(found.size(), 1);
        m_results += found;
    }
    QCOMPARE(m_results[0]->m_files.size(), std::size_t(3));
    QCOMPARE(m_results[1]->m_files.size(), std::size_t(2));
    addPane(PaneRecordings, m_results[0]->m_files, m_results[0]->m_channel);
    addPane(PaneLong, m_results[1]->m_files, m_results[1]->m_channel);

    const qint64 at = QDateTime(kDay, QTime(12, 0)).toSecsSinceEpoch();
    // Three records of 1000 bytes on a drive the table does not list. They begin at 12:00:00,
    // 12:01:40 and 12:03:20 and last 59 seconds each, so a period from 12:00:00 to 12:00:30 meets
    // the first one.
    for (int i = 0; i < 3; ++i)
        m_fakeRecords.emplace_back(new ZEM_KVN::CSingleFile(
            "\\\\.\\PHYSICALDRIVE7\\missing" + std::to_string(i), "\\\\.\\PHYSICALDRIVE7", 1000, at + 100 * i,
            at + 100 * i + 59, 1, std::string(), 0));
    // 0xF0000000 bytes still fits an unsigned 32-bit size, but the sum of two such records does
    // not.
    for (int i = 0; i < 2; ++i)
        m_fakeRecords.emplace_back(new ZEM_KVN::CSingleFile(
            "\\\\.\\PHYSICALDRIVE7\\huge" + std::to_string(i), "\\\\.\\PHYSICALDRIVE7", 0xF0000000u,
            at + 100 * i, at + 100 * i + 59, 1, std::string(), 0));
    ZEM_KVN::CChannel channel;
    channel.SetNumber(0);
    // Indexes 0 to 2 are the small missing records and 3 and 4 the huge ones, in the order they
    // were added above.
    addPane(PaneMissing, {m_fakeRecords[0].get(), m_fakeRecords[1].get(), m_fakeRecords[2].get()}, channel);
    addPane(PaneHuge, {m_fakeRecords[3].get(), m_fakeRecords[4].get()}, channel);
    addPane(PaneNoRecords, {}, channel);
}

// Registers a pane the way the dialog looks it up: the playback object and the file list go into
// two maps of the session under the same pane number. The files stay owned by the caller.
void DownloadDialogTest::addPane(int pane, const std::vector<ZEM_KVN::CSingleFile*>& files,
                                 const ZEM_KVN::CChannel& channel)
{
    auto* interaction = new ZEM_KVN::CPlayBackInteraction;
    interaction->SetChannel(channel);
    interaction->SetFileList(files);
    m_session.m_interactions.insert(pane, interaction);
    m_session.m_windowFiles.insert(pane, files);
}

void DownloadDialogTest::init()
{
    // Tests count messages from zero, so what an earlier test or data row recorded must be gone.
    Seam::reset();
}

void DownloadDialogTest::cleanup()
{
    // Runs after a failed test as well, so no dialog is left over for the next one or for the
    // release of the session's panes.
    m_dialog.reset();
}

// The panes are released before the files are deleted, because the session still points to those
// files until then.
void DownloadDialogTest::cleanupTestCase()
{
    // keys() returns a copy, so the map may change while the loop runs.
    for (int pane : m_session.m_interactions.keys())
        m_session.releaseWindow(pane);
    for (SearchCondition* condition : m_results) {
        qDeleteAll(condition->m_files);
        delete condition;
    }
}

// For i = 0 this looks for "m_pFirstPeriodCheckBox". The result is null if the dialog has no such
// child, and callers use it unchecked.
QCheckBox* DownloadDialogTest::periodCheck(int i) const
{
    return m_dialog->findChild<QCheckBox*>(QString("m_p%1PeriodCheckBox").arg(kPeriodNames[i]));
}

// For i = 2 and begin this looks for "m_pThirdBeginTime".
QDateTimeEdit* DownloadDialogTest::periodEdit(int i, bool begin) const
{
    return m_dialog->findChild<QDateTimeEdit*>(
        QString("m_p%1%2Time").arg(kPeriodNames[i], begin ? QStringLiteral("Begin") : QStringLiteral("End")));
}

// Checks the box and then sets both ends on the day of the recordings. The order of the ends is
// not verified, which lets checkPeriods enter a begin after its end.
void DownloadDialogTest::setPeriod(int i, const QTime& begin, const QTime& end)
{
    periodCheck(i)->setChecked(true);
    periodEdit(i, true)->setDateTime(QDateTime(kDay, begin));
    periodEdit(i, false)->setDateTime(QDateTime(kDay, end));
}

QStandardItemModel* DownloadDialogTest::model() const
{
    // The view has to show the item model directly; with a proxy in between the cast would give
    // null.
    return qobject_cast<QStandardItemModel*>(m_dialog->findChild<QTreeView*>("m_pFileView")->model());
}

QString DownloadDialogTest::status(int row) const
{
    // Column 4 is the Status column.
    return model()->item(row, 4)->text();
}

bool DownloadDialogTest::rowChecked(int row) const
{
    return model()->item(row, 0)->checkState() == Qt::Checked;
}

// Changing the item's check state goes through the model, so the dialog hears of it and updates
// its total, as sizeSums verifies. Rows not listed keep their state.
void DownloadDialogTest::checkRows(const QList<int>& rows)
{
    for (int row : rows)
        model()->item(row, 0)->setCheckState(Qt::Checked);
}

QToolButton* DownloadDialogTest::button(const char* name) const
{
    return m_dialog->findChild<QToolButton*>(name);
}

// Builds a Windows-style path: "F" and "save" give F:\save, which the volume table leads to a
// folder inside m_dir.
QString DownloadDialogTest::folder(const QString& letter, const QString& sub) const
{
    return letter + QStringLiteral(":\\") + sub;
}

// Brings a dialog up in the order set path, set name, fill, show. A second call within one test
// replaces the dialog, so pointers to the old one's widgets or model must not be used afterwards.
void DownloadDialogTest::openDialog(int pane, const QString& saveSub)
{
    // Without a parent the dialog belongs to m_dialog alone. On a repeated call the new dialog is
    // built before the old one is destroyed.
    m_dialog = std::make_unique<CPlaybackDownLoad>(&m_session, pane, nullptr);
    m_dialog->setSavePath(folder("F", saveSub));
    m_dialog->setWindowName(QStringLiteral("Camera 01"));
    m_dialog->InitDownloadFiles();
    m_dialog->show();
    // The views lay out late; the pictures show them settled.
    if (QTest::qWaitForWindowExposed(m_dialog.get()))
        QCoreApplication::processEvents();
}

// Checks a fresh table against the session's records: rows follow the order of the file list, and
// the file name and exact size sit in item roles behind the displayed text.
void DownloadDialogTest::tableFilledFromSession()
{
    openDialog(PaneRecordings);
    QCOMPARE(m_dialog->title(), QStringLiteral("Files download(Camera 01)"));
    QStandardItemModel* rows = model();
    QCOMPARE(rows->rowCount(), 3);
    QCOMPARE(rows->columnCount(), 5);
    const QStringList headers{"", "Start Time", "End Time", "Size", "Status"};
    for (int column = 0; column < 5; ++column)
        QCOMPARE(rows->headerData(column, Qt::Horizontal).toString(), headers[column]);
    QCOMPARE(rows->headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    const std::vector<ZEM_KVN::CSingleFile*>& files = m_results[0]->m_files;
    for (int row = 0; row < 3; ++row) {
        const ZEM_KVN::CSingleFile& file = *files[std::size_t(row)];
        QCOMPARE(rows->item(row, 0)->text(), QString::number(row + 1));
        QCOMPARE(rows->item(row, 0)->data(CDataDistributionThread::FileNameRole).toString(),
                 QString::fromStdString(file.m_fileName));
        QCOMPARE(rows->item(row, 0)->data(CDataDistributionThread::FileSizeRole).toUInt(), file.m_size);
        // Row 2 gives 10:00:20 here and 10:00:24 for the end; the padding turns row 0 into 00.
        QCOMPARE(rows->item(row, 1)->text(), QString("2019-01-02 10:00:%1").arg(row * 10, 2, 10, QChar('0')));
        QCOMPARE(rows->item(row, 2)->text(),
                 QString("2019-01-02 10:00:%1").arg(row * 10 + 4, 2, 10, QChar('0')));
        QCOMPARE(rows->item(row, 3)->text(), formatByteSize(file.m_size));
        QCOMPARE(status(row), QStringLiteral("Wait"));
    }
    QVERIFY(button("m_pDownloadBtn")->isEnabled());
    QVERIFY(!button("m_pStopBtn")->isEnabled());
    // The figure the table gives for F, the drive of the save folder set by openDialog.
    QCOMPARE(m_dialog->findChild<QLabel*>("m_pHardSpaceLabel")->text(), QStringLiteral("100.00 GB"));
    QCOMPARE(m_dialog->findChild<QLabel*>("m_pAllFileLabel")->text(), QStringLiteral("0"));
    testsupport::saveScreen(m_dialog.get(), "download-dialog-filled");
    m_dialog->onTabTwo();
    setPeriod(0, QTime(10, 0, 2), QTime(10, 0, 11));
    testsupport::saveScreen(m_dialog.get(), "download-dialog-periods");
}

void DownloadDialogTest::paneWithoutPlayback()
{
    openDialog(PaneEmpty);
    QCOMPARE(model()->rowCount(), 0);
    QVERIFY(!button("m_pDownloadBtn")->isEnabled());
    // Calls the slot directly, past the disabled button: even then nothing may be shown for a pane
    // without playback.
    m_dialog->OnDownLoad();
    QVERIFY(Seam::records().isEmpty());

    // A pane that plays but lists no record: an empty table, and the filling ends at once.
    openDialog(PaneNoRecords);
    QCOMPARE(model()->rowCount(), 0);
    // The button is usable here because the pane has a playback object; the empty selection is
    // refused with a message on the click.
    QVERIFY(button("m_pDownloadBtn")->isEnabled());
    button("m_pDownloadBtn")->click();
    QCOMPARE(Seam::last().text, QStringLiteral("No file to download."));
}

// InitDownloadFiles fills the table on the first request and leaves a filled one alone. After
// reset it fills again, with no marks left from before.
void DownloadDialogTest::reopenVersusReset()
{
    openDialog(PaneRecordings);
    checkRows({1});
    setPeriod(1, QTime(8, 0), QTime(9, 0));
    // A second request keeps the table, its marks and the periods.
    m_dialog->InitDownloadFiles();
    QCOMPARE(model()->rowCount(), 3);
    QVERIFY(rowChecked(1));
    QVERIFY(periodCheck(1)->isChecked());
    QCOMPARE(periodEdit(1, true)->dateTime(), QDateTime(kDay, QTime(8, 0)));

    // After the pane was closed, everything starts afresh.
    m_dialog->reset();
    m_dialog->InitDownloadFiles();
    QCOMPARE(model()->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QVERIFY(!rowChecked(row));
    QCOMPARE(model()->headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    const QDate today = QDate::currentDate();
    // A period that was reset is unchecked, has its edit disabled and spans the whole of today,
    // from 00:00:00 to 23:59:59.
    for (int i = 0; i < CPlaybackDownLoad::kPeriods; ++i) {
        QVERIFY(!periodCheck(i)->isChecked());
        QVERIFY(!periodEdit(i, true)->isEnabled());
        QCOMPARE(periodEdit(i, true)->dateTime(), QDateTime(today, QTime(0, 0, 0)));
        QCOMPARE(periodEdit(i, false)->dateTime(), QDateTime(today, QTime(23, 59, 59)));
    }
}

void DownloadDialogTest::checkPeriods_data()
{
    QTest::addColumn<QStringList>("periods"); // "hh:mm:ss-hh:mm:ss" checked, "" unchecked
    QTest::addColumn<QString>("message");     // empty: accepted

    const QString cross = QStringLiteral("The time cross.");
    QTest::newRow("none checked") << QStringList{"", "", "", ""} << QString();
    // One second between the periods is enough to be accepted.
    QTest::newRow("apart") << QStringList{"08:00:00-09:00:00", "", "09:00:01-10:00:00", ""} << QString();
    // Both end seconds belong to a period, so sharing 09:00:00 already counts as crossing.
    QTest::newRow("touching") << QStringList{"08:00:00-09:00:00", "09:00:00-10:00:00", "", ""} << cross;
    // The crossing periods are the second and the fourth, so comparing neighbours alone would miss
    // them.
    QTest::newRow("overlapping") << QStringList{"", "08:00:00-09:30:00", "", "09:00:00-10:00:00"} << cross;
    QTest::newRow("contained") << QStringList{"09:10:00-09:20:00", "08:00:00-12:00:00", "", ""} << cross;
    // Equal ends are refused as well. The message counts from 1, so the entry at index 2 is
    // reported as segment 3.
    QTest::newRow("begin equals end")
        << QStringList{"08:00:00-09:00:00", "", "10:00:00-10:00:00", ""}
        << QStringLiteral("The segment 3, the start time should be earlier than end time.");
    QTest::newRow("begin after end") << QStringList{"09:00:00-08:00:00", "", "", ""}
                                     << QStringLiteral(
                                            "The segment 1, the start time should be earlier than end time.");
}

void DownloadDialogTest::checkPeriods()
{
    QFETCH(QStringList, periods);
    QFETCH(QString, message);
    openDialog(PaneRecordings);
    for (int i = 0; i < periods.size(); ++i) {
        if (periods[i].isEmpty())
            continue;
        // The times use colons, so the hyphen splits an entry into exactly two parts.
        const QStringList ends = periods[i].split('-');
        setPeriod(i, QTime::fromString(ends[0], "hh:mm:ss"), QTime::fromString(ends[1], "hh:mm:ss"));
    }
    // Starts from the first page, so a move to the periods page can be seen as the effect of a
    // failed check.
    m_dialog->onTabOne();
    // The return value is true when something is wrong, the reverse of what the name may suggest.
    QCOMPARE(m_dialog->checkPeriods(), !message.isEmpty());
    auto* pages = m_dialog->findChild<QTabWidget*>("m_pDownloadTabWidget");
    if (message.isEmpty()) {
        QVERIFY(Seam::records().isEmpty());
        QCOMPARE(pages->currentIndex(), 0);
        return;
    }
    // One problem brings one warning, and the dialog turns to the page with the periods and moves
    // the tab buttons along with it.
    QCOMPARE(Seam::count(Seam::Kind::TimedWarning), 1);
    const Seam::Record shown = Seam::last();
    QCOMPARE(shown.text, message);
    QCOMPARE(shown.durationMs, 2000);
    QCOMPARE(shown.pictureType, 2);
    QCOMPARE(shown.size, QSize(310, 120));
    QCOMPARE(shown.icons.size(), 3);
    QCOMPARE(pages->currentIndex(), 1);
    QVERIFY(button("tab2Btn")->isChecked());
    QVERIFY(!button("tab1Btn")->isChecked());
}

void DownloadDialogTest::sizeSums()
{
    openDialog(PaneRecordings);
    const std::vector<ZEM_KVN::CSingleFile*>& files = m_results[0]->m_files;
    auto* label = m_dialog->findChild<QLabel*>("m_pAllFileLabel");
    checkRows({0, 2});
    // The cast makes the addition 64 bits wide; the sizes themselves are 32-bit.
    quint64 expected = quint64(files[0]->m_size) + files[2]->m_size;
    QCOMPARE(m_dialog->selectedTotal(), expected);
    QCOMPARE(label->text(), formatByteSize(expected));

    // A checked period counts whichever page is shown.
    ZEM_KVN::CPlayBackInteraction* playback = m_session.m_interactions.value(PaneRecordings);
    const qint64 begin = QDateTime(kDay, QTime(10, 0, 10)).toSecsSinceEpoch();
    const qint64 end = QDateTime(kDay, QTime(10, 0, 12)).toSecsSinceEpoch();
    // Asks the playback object for the bytes between the two times, which lie in the second
    // record, whose row is not checked.
    const quint64 period = playback->GetRangeByteSize(begin, end);
    // With zero bytes the next comparison would hold even if the dialog ignored the period.
    QVERIFY(period > 0);
    setPeriod(3, QTime(10, 0, 10), QTime(10, 0, 12));
    QCOMPARE(m_dialog->selectedTotal(), expected + period);
    periodCheck(3)->setChecked(false);
    QCOMPARE(m_dialog->selectedTotal(), expected);

    // Sums past 32 bits stay exact.
    openDialog(PaneHuge);
    checkRows({0, 1});
    // Twice 0xF0000000 is 8053063680 bytes, or 7.50 GB. In 32 bits the sum would wrap to
    // 0xE0000000 and show as 3.50 GB.
    QCOMPARE(m_dialog->selectedTotal(), quint64(0x1E0000000ull));
    QCOMPARE(m_dialog->findChild<QLabel*>("m_pAllFileLabel")->text(), QStringLiteral("7.50 GB"));
    // The header check box follows the rows.
    QCOMPARE(model()->headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // One of two rows still checked leaves the header between its two states.
    model()->item(0, 0)->setCheckState(Qt::Unchecked);
    QCOMPARE(model()->headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
}

void DownloadDialogTest::freeSpace_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("shown");

    // Exactly 2147483648 bytes is accepted with result 0, so the limit itself counts as enough.
    QTest::newRow("exactly 2^31 free") << "H:\\video" << 0 << "2.00 GB";
    // The label rounds to 2.00 GB as in the row above, but the result is 2: the decision rests on
    // the byte count, not on the text.
    QTest::newRow("one byte less") << "I:\\video" << 2 << "2.00 GB";
    QTest::newRow("full drive") << "G:\\" << 2 << "1.00 GB";
    // The folders need not exist, because the figure belongs to the drive letter.
    QTest::newRow("missing sub-folders") << "F:\\a\\b\\c" << 0 << "100.00 GB";
    // An empty path is treated as having no room.
    QTest::newRow("no folder") << "" << 2 << "0";
    // A folder that does not exist yet is measured on its nearest existing ancestor (here the
    // machine's temporary folder, which has room); the figure is the machine's, so only "not 0".
    QTest::newRow("missing native folder") << "TEMP/not/made/yet" << -1 << "";
}

void DownloadDialogTest::freeSpace()
{
    QFETCH(QString, folder);
    QFETCH(int, result);
    QFETCH(QString, shown);
    openDialog(PaneRecordings);
    // The temporary folder is put in here because its path differs from run to run; the data row
    // carries a placeholder.
    folder.replace("TEMP", m_dir.path());
    // One call both returns the verdict and updates the label, and the two are checked separately.
    const int measured = m_dialog->updateFreeSpace(folder);
    const QString label = m_dialog->findChild<QLabel*>("m_pHardSpaceLabel")->text();
    // A result of -1 in the data row means the verdict is not compared, just that some space is
    // shown.
    if (result >= 0) {
        QCOMPARE(measured, result);
        QCOMPARE(label, shown);
    } else {
        QVERIFY2(label != QStringLiteral("0"), qPrintable(label));
    }
}

void DownloadDialogTest::startRefused_data()
{
    QTest::addColumn<QString>("saveFolder");
    QTest::addColumn<bool>("select");
    QTest::addColumn<QString>("message");

    QTest::newRow("nothing selected") << "F:\\save" << false << "No file to download.";
    QTest::newRow("no save folder") << "" << true << "Please choose a folder to save the files in.";
    QTest::newRow("drive short of 2 GB") << "G:\\save" << true << "At least 2G disk space is need.";
    // A folder below a plain file can never be made, for root too.
    QTest::newRow("folder cannot be written") << "F:\\plain\\save" << true << "The download folder cannot be written.";
}

// Each row breaks one condition of a start and expects its own message, an idle dialog and no
// package on the drive.
void DownloadDialogTest::startRefused()
{
    QFETCH(QString, saveFolder);
    QFETCH(bool, select);
    QFETCH(QString, message);
    openDialog(PaneRecordings);
    // Replaces the usable folder that openDialog has set.
    m_dialog->setSavePath(saveFolder);
    if (select)
        checkRows({0});
    QSignalSpy begun(m_dialog.get(), &CPlaybackDownLoad::SignalBeginDownLoad);
    button("m_pDownloadBtn")->click();
    // The signal goes out once even when the start is refused, so it does not prove that a
    // download runs.
    QCOMPARE(begun.count(), 1);
    QCOMPARE(Seam::count(Seam::Kind::TimedWarning), 1);
    QCOMPARE(Seam::last().text, message);
    QCOMPARE(Seam::last().durationMs, 2500);
    QVERIFY(!button("m_pStopBtn")->isEnabled());
    QCOMPARE(status(0), QStringLiteral("Wait"));
    // Without a save folder the whole of drive F is searched. That works because the tests that
    // write packages to F are declared later.
    QVERIFY(packagesUnder(kvsys::nativeFilePath(saveFolder.isEmpty() ? "F:\\" : saveFolder)).isEmpty());
    if (message == QStringLiteral("The download folder cannot be written.")) {
        const QList<zemui::WarningDialog*> shown = m_dialog->window()->findChildren<zemui::WarningDialog*>();
        QVERIFY(!shown.isEmpty());
        QVERIFY(!testsupport::saveScreen(shown.last(), "download-dialog-unwritable").isEmpty());
    }
}

void DownloadDialogTest::savePathIsTheCheckedFolder()
{
    openDialog(PaneRecordings);
    // A folder picked in the dialog, then the pane hands over the configured (full) drive.
    Seam::queueFileDialogAnswer(kvsys::nativeFilePath("F:\\picked"));
    // The folder really exists on F, so the picked path is a usable one before it gets replaced.
    QDir().mkpath(kvsys::nativeFilePath("F:\\picked"));
    button("savePathBtn")->click();
    // The later path has to win everywhere: in saveFolder, in the line edit and in the space check
    // of the start.
    m_dialog->setSavePath("G:\\configured");
    QCOMPARE(m_dialog->saveFolder(), QStringLiteral("G:\\configured"));
    QCOMPARE(m_dialog->findChild<QLineEdit*>("lineEdit")->text(), QStringLiteral("G:\\configured"));
    checkRows({0});
    // Removes the record of the folder chooser, so the message read below can come from the start
    // alone.
    Seam::clearRecords();
    m_dialog->OnDownLoad();
    // Had the check still measured the picked folder on F, with its 100G, this refusal would not
    // appear.
    QCOMPARE(Seam::last().text, QStringLiteral("At least 2G disk space is need."));
    QVERIFY(!button("m_pStopBtn")->isEnabled());
}

void DownloadDialogTest::folderChooser()
{
    openDialog(PaneRecordings);
    const QString picked = kvsys::nativeFilePath("G:\\");
    // The answer must be queued before the click, which opens the chooser and takes it.
    Seam::queueFileDialogAnswer(picked);
    button("savePathBtn")->click();
    QCOMPARE(Seam::count(Seam::Kind::FileDialog), 1);
    QCOMPARE(m_dialog->saveFolder(), picked);
    QCOMPARE(m_dialog->findChild<QLineEdit*>("lineEdit")->text(), picked);
    // The native path of the folder behind G is measured as drive G, so the table's 1G shows
    // instead of the machine's space.
    QCOMPARE(m_dialog->findChild<QLabel*>("m_pHardSpaceLabel")->text(), QStringLiteral("1.00 GB"));
    // A cancelled chooser keeps the folder.
    Seam::queueFileDialogAnswer(QString());
    button("savePathBtn")->click();
    QCOMPARE(m_dialog->saveFolder(), picked);
}

// Feeds events by hand in by-file mode. The failed start still fixes the selection, and event
// indexes refer to that list: index 1 goes on meaning row 1 after row 0 has lost its mark.
void DownloadDialogTest::eventsByFile()
{
    openDialog(PaneMissing);
    checkRows({0, 1, 2});
    m_dialog->OnDownLoad(); // the records do not exist: the start fails and the dialog stays idle
    QCOMPARE(m_dialog->downloadMode(), int(CPlaybackDownLoad::ModeByFile));
    QVERIFY(!button("m_pStopBtn")->isEnabled());
    Seam::clearRecords();
    // Supplies the package name that the next completion notice shows.
    m_dialog->OnGetFiles("F:\\save\\first.mp4");

    // Event 4 carries the index of the item before the one that starts, so -1 marks row 0 and the
    // later index 0 marks row 1.
    m_dialog->OnPlaybackRemoteEvent(4, -1, 3);
    QCOMPARE(status(0), QStringLiteral("Downloading"));
    // Event 0 locks the inputs and swaps the two buttons; the table, the periods and the folder
    // button are disabled until the end.
    m_dialog->OnPlaybackRemoteEvent(0, -1, 3);
    QVERIFY(!m_dialog->findChild<QTreeView*>("m_pFileView")->isEnabled());
    QVERIFY(!periodCheck(0)->isEnabled());
    QVERIFY(button("m_pStopBtn")->isEnabled());
    QVERIFY(!button("m_pDownloadBtn")->isEnabled());
    QVERIFY(!button("savePathBtn")->isEnabled());

    // Event 5 completes the row at its index and takes its mark away, so a new start would not
    // fetch it again.
    m_dialog->OnPlaybackRemoteEvent(5, 0, 3);
    QCOMPARE(status(0), QStringLiteral("Download Completed"));
    QVERIFY(!rowChecked(0));
    QCOMPARE(model()->item(0, 4)->data(CDataDistributionThread::ResumeMarkRole).toInt(), -1);
    QCOMPARE(Seam::last().kind, Seam::Kind::Notice);
    QCOMPARE(Seam::last().text, QStringLiteral("F:\\save\\first.mp4"));
    QVERIFY(Seam::last().flags[0]);
    // Three records of 1000 bytes less the finished one.
    QCOMPARE(m_dialog->selectedTotal(), quint64(2000));

    m_dialog->OnPlaybackRemoteEvent(4, 0, 3);
    QCOMPARE(status(1), QStringLiteral("Downloading"));
    QCOMPARE(status(2), QStringLiteral("Wait"));
    // Event 1 is a stop: the row keeps its mark, so the next start includes it, and the inputs are
    // unlocked again.
    m_dialog->OnPlaybackRemoteEvent(1, 1, 0);
    QCOMPARE(status(1), QStringLiteral("Manual Stop"));
    QCOMPARE(model()->item(1, 4)->data(CDataDistributionThread::ResumeMarkRole).toInt(), -1);
    QVERIFY(rowChecked(1));
    QVERIFY(m_dialog->findChild<QTreeView*>("m_pFileView")->isEnabled());
    QVERIFY(!button("m_pStopBtn")->isEnabled());
    QVERIFY(button("m_pDownloadBtn")->isEnabled());
    // One notice for the finished file and one for the stop, counted since the records were
    // cleared.
    QCOMPARE(Seam::count(Seam::Kind::Notice), 2);

    // Event 3 reports a failure through a notice whose first flag is false, where the completed
    // file had it true.
    m_dialog->OnPlaybackRemoteEvent(3, 2, 0);
    QCOMPARE(status(2), QStringLiteral("Download Exception"));
    QCOMPARE(Seam::last().text, QStringLiteral("DownLoad Exception."));
    QVERIFY(!Seam::last().flags[0]);

    // Event 6, the lack of space, marks the row like a failure but raises a message box instead of
    // a notice.
    m_dialog->OnPlaybackRemoteEvent(6, 1, 0);
    QCOMPARE(status(1), QStringLiteral("Download Exception"));
    QCOMPARE(Seam::last().kind, Seam::Kind::Message);
    QCOMPARE(Seam::last().title, QStringLiteral("Error"));
    QCOMPARE(Seam::last().text, QStringLiteral("Disk space is not enough. At least 2G disk space is need."));
    QCOMPARE(Seam::last().picture,
             QStringLiteral(":/Quorind/Dialog/Images/Public/Control/Dialog/icon_alert_error_large.png"));

    // An index outside the selection ends the handling early: no notice.
    const int notices = Seam::count(Seam::Kind::Notice);
    m_dialog->OnPlaybackRemoteEvent(1, 7, 0);
    // The selection holds indexes 0 to 2, so 3 is the first one outside it.
    m_dialog->OnPlaybackRemoteEvent(5, 3, 0);
    QCOMPARE(Seam::count(Seam::Kind::Notice), notices);
    m_dialog->OnPlaybackRemoteEvent(42, 0, 0); // unknown events are ignored
}

// Feeds events by hand in by-time mode, where an index counts the periods left after those without
// a record are dropped. Here index 0 is therefore the third period.
void DownloadDialogTest::eventsByTime()
{
    openDialog(PaneMissing);
    m_dialog->onTabTwo();
    setPeriod(0, QTime(11, 0), QTime(11, 30));    // meets no record
    setPeriod(2, QTime(12, 0), QTime(12, 0, 30)); // meets the first record
    // The records are missing, so the start fails and leaves the dialog idle, but the mode and the
    // reduced set of periods remain for the events below.
    button("m_pDownloadBtn")->click();
    QCOMPARE(m_dialog->downloadMode(), int(CPlaybackDownLoad::ModeByTime));
    QVERIFY(!periodCheck(0)->isChecked()); // unchecked on the way
    QVERIFY(periodCheck(2)->isChecked());
    Seam::clearRecords();

    m_dialog->OnPlaybackRemoteEvent(0, -1, 1);
    QVERIFY(!periodCheck(2)->isEnabled());
    QVERIFY(!periodEdit(2, true)->isEnabled());
    m_dialog->OnPlaybackRemoteEvent(4, 0, 1);
    QVERIFY(!button("m_pDownloadBtn")->isEnabled());
    // In this mode a finished record brings a notice and leaves the table's rows as they were.
    m_dialog->OnPlaybackRemoteEvent(5, 0, 1);
    QCOMPARE(Seam::count(Seam::Kind::Notice), 1);
    QCOMPARE(status(0), QStringLiteral("Wait"));

    // The third value of a stop is the progress, shown in the bar of the period that index 0
    // stands for.
    m_dialog->OnPlaybackRemoteEvent(1, 0, 40);
    QCOMPARE(m_dialog->findChild<QProgressBar*>("m_pThirdProgressBar")->value(), 40);
    QVERIFY(periodCheck(2)->isEnabled());
    QVERIFY(periodEdit(2, true)->isEnabled());
    // Unlocking restores the edits of checked periods; the first period was unchecked by the
    // start, so its edit stays disabled.
    QVERIFY(!periodEdit(0, true)->isEnabled());
    QCOMPARE(Seam::count(Seam::Kind::Notice), 2);

    // The last period done: unchecked, nothing pending, so the completion notice.
    m_dialog->OnPlaybackRemoteEvent(2, 0, 0);
    QVERIFY(!periodCheck(2)->isChecked());
    QCOMPARE(Seam::count(Seam::Kind::Notice), 3);
    QVERIFY(button("m_pDownloadBtn")->isEnabled());
}

// Runs a real download of rows 0 and 2 and leaves row 1 out, so the unselected row in between must
// stay untouched.
void DownloadDialogTest::downloadByFile()
{
    openDialog(PaneRecordings, "byfile");
    checkRows({0, 2});
    button("m_pDownloadBtn")->click();
    // The start reports at once: the first selected row is on its way and the inputs are locked.
    QCOMPARE(status(0), QStringLiteral("Downloading"));
    QVERIFY(button("m_pStopBtn")->isEnabled());
    QVERIFY(!button("m_pDownloadBtn")->isEnabled());
    auto* progress = m_dialog->findChild<QProgressBar*>("m_pTotalProgressBar");
    QVERIFY(progress->isVisible());
    testsupport::saveScreen(m_dialog.get(), "download-dialog-running");
    QTRY_COMPARE_WITH_TIMEOUT(status(2), QStringLiteral("Download Completed"), kDownloadWaitMs);
    // The last row turns to completed before the dialog is idle again, so both are waited for
    // before the final state is checked.
    QTRY_VERIFY_WITH_TIMEOUT(button("m_pDownloadBtn")->isEnabled(), kDownloadWaitMs);
    QCOMPARE(status(0), QStringLiteral("Download Completed"));
    QCOMPARE(status(1), QStringLiteral("Wait"));
    for (int row = 0; row < 3; ++row)
        QVERIFY(!rowChecked(row));
    QCOMPARE(model()->headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!button("m_pStopBtn")->isEnabled());
    QVERIFY(!progress->isVisible());
    QCOMPARE(m_dialog->selectedTotal(), quint64(0));
    // Each finished file and the end are announced with the newest package.
    QTRY_COMPARE_WITH_TIMEOUT(Seam::count(Seam::Kind::Notice), 3, kDownloadWaitMs);
    const QString last = Seam::last().text;
    QVERIFY2(last.endsWith(".mp4"), qPrintable(last));
    // The announced path is translated to a native one before its existence is checked, since the
    // save folder was given with a drive letter.
    QVERIFY(QFileInfo::exists(kvsys::nativeFilePath(last)));
    testsupport::saveScreen(m_dialog.get(), "download-dialog-done");

    const QStringList packages = packagesUnder(kvsys::nativeFilePath("F:\\byfile"));
    QCOMPARE(packages.size(), 2);
    for (const QString& package : packages) {
        const testsupport::Decoded decoded = testsupport::decodePackage(package);
        QVERIFY2(decoded.opened, qPrintable(package));
        // The record's five seconds, 10:00:00 to 10:00:04 with both ends counted, at 10 frames
        // each.
        QCOMPARE(decoded.frames, 50);
        QCOMPARE(decoded.width, 160);
    }
}

// Runs a real download of three periods: one that spans two records, one that meets none and one
// inside the third record.
void DownloadDialogTest::downloadByTime()
{
    openDialog(PaneRecordings, "bytime");
    m_dialog->onTabTwo();
    setPeriod(0, QTime(10, 0, 2), QTime(10, 0, 11));  // the end of record 1 and the start of record 2
    setPeriod(1, QTime(10, 0, 30), QTime(10, 0, 40)); // no record there
    setPeriod(3, QTime(10, 0, 21), QTime(10, 0, 22));
    button("m_pDownloadBtn")->click();
    // The fourth period is the last in line, so its mark disappears when the work is nearly over.
    QTRY_VERIFY_WITH_TIMEOUT(!periodCheck(3)->isChecked(), kDownloadWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(button("m_pDownloadBtn")->isEnabled(), kDownloadWaitMs);
    // Includes the second period, which met no record and produced no package.
    for (int i = 0; i < CPlaybackDownLoad::kPeriods; ++i)
        QVERIFY(!periodCheck(i)->isChecked());
    QCOMPARE(Seam::last().kind, Seam::Kind::Notice);
    const QString last = Seam::last().text;
    QVERIFY2(last.endsWith(".mp4"), qPrintable(last));
    QVERIFY(QFileInfo::exists(kvsys::nativeFilePath(last)));

    const QStringList packages = packagesUnder(kvsys::nativeFilePath("F:\\bytime"));
    // Two packages come from the first period, one for each record it touches, and one from the
    // fourth.
    QCOMPARE(packages.size(), 3);
    // Frames are added up because the check does not depend on which package holds which stretch.
    int frames = 0;
    for (const QString& package : packages) {
        const testsupport::Decoded decoded = testsupport::decodePackage(package);
        QVERIFY2(decoded.opened, qPrintable(package));
        frames += decoded.frames;
    }
    // 10:00:02 to 10:00:04 and 10:00:10 to 10:00:11 of the first period, 10:00:21 to 10:00:22.
    QCOMPARE(frames, 30 + 20 + 20);
}

// Stops a running download and starts again. Which row the stop hits is left open, since the first
// record may already be complete when the click arrives.
void DownloadDialogTest::stopAndStartAgain()
{
    openDialog(PaneLong, "stop");
    checkRows({0, 1});
    button("m_pDownloadBtn")->click();
    QVERIFY(button("m_pStopBtn")->isEnabled());
    button("m_pStopBtn")->click();
    // The stop takes effect within the click, without waiting for an event from the worker.
    QVERIFY(!button("m_pStopBtn")->isEnabled());
    QVERIFY(button("m_pDownloadBtn")->isEnabled());
    // Waiting keeps the event loop running, so late events are delivered now and the states below
    // are read after them.
    QTest::qWait(200); // events the worker sent before the stop
    int stopped = -1;
    for (int row = 0; row < 2; ++row)
        if (status(row) == QStringLiteral("Manual Stop"))
            stopped = row;
    QVERIFY(stopped >= 0);
    QVERIFY(rowChecked(stopped));
    // Rows behind the stopped one were not begun: they still wait and keep their marks for the
    // next start.
    for (int row = stopped + 1; row < 2; ++row) {
        QCOMPARE(status(row), QStringLiteral("Wait"));
        QVERIFY(rowChecked(row));
    }

    // A new start takes the rows still checked from the first one.
    button("m_pDownloadBtn")->click();
    // Rows lose their marks as they complete, so two unmarked rows mean that both were fetched,
    // whichever one was stopped before.
    QTRY_VERIFY_WITH_TIMEOUT(!rowChecked(0) && !rowChecked(1), kDownloadWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(button("m_pDownloadBtn")->isEnabled(), kDownloadWaitMs);
    QCOMPARE(status(0), QStringLiteral("Download Completed"));
    QCOMPARE(status(1), QStringLiteral("Download Completed"));
}

// Needs the QApplication that main creates first. qExec returns the number of failed tests, which
// main adds to the other class's. The test object, with its session and temporary folder, is gone
// when this returns.
int runDownloadDialogTests(int argc, char** argv)
{
    DownloadDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

// The close box and Escape hide the dialog as its "Cannel" button does, and the next request shows
// it again with its state.
void DownloadDialogTest::closeBoxAndEscapeHide()
{
    openDialog(PaneRecordings);
    checkRows({1});
    testsupport::saveScreen(m_dialog.get(), "download-dialog-before-close");
    // Clicks the real close button; the dialog is hidden but not destroyed, so m_dialog stays
    // valid.
    QTest::mouseClick(m_dialog->getCloseButton(), Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());

    // The same calls a new request makes; the filled table is kept and row 1 is still marked.
    m_dialog->InitDownloadFiles();
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QVERIFY(rowChecked(1));
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    QVERIFY(!m_dialog->isVisible());
}

#include "tst_downloaddialog.moc"
