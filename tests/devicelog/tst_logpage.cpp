// The log page and its disk box, offscreen through their real widgets, over kvgen disks mapped
// by a volume table. Messages and file dialogs go through the toolkit's test seam.
#include "LogFixture.h"
#include "LogPage/ComboBox.h"
#include "LogPage/LogWidget.h"
#include "dalvern/dalvern.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QXmlStreamReader>
#include <QtTest>
#include <tolvaro/RangeDateTimeEdit.h>
#include <tolvaro/TestSeam.h>

using tolvaro::TestSeam;

namespace {

// The rows of a disk box as "text>child,child".
QStringList boxRows(const QComboBox& box)
{
    QStringList rows;
    const QAbstractItemModel* model = box.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex parent = model->index(row, 0);
        QStringList children;
        for (int child = 0; child < model->rowCount(parent); ++child)
            children << model->index(child, 0, parent).data().toString();
        rows << parent.data().toString() + '>' + children.join(',');
    }
    return rows;
}

// Picks a row of the box's tree pop-up with the mouse, as a user does.
bool pick(TreeBox& box, const QModelIndex& index)
{
    box.showPopup();
    QTreeView* view = box.treeView();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return false;
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return QTest::qWaitFor([&] { return !view->isVisible(); }, 5000);
}

QStringList warnings()
{
    QStringList texts;
    for (const TestSeam::Record& r : TestSeam::records()) {
        if (r.kind == TestSeam::Kind::TimedWarning)
            texts << r.text;
    }
    return texts;
}

} // namespace

class TestLogPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_logDisk; // the image with a mixed log, disk 1 in the page tests' table

    QString image(const QString& name, const QStringList& logOptions = {})
    {
        const QString path = m_dir.filePath(name);
        if (logOptions.isEmpty()) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(4096, '\0'));
        } else if (!logfixture::writeLogDisk(path, logOptions)) {
            return QString();
        }
        return path;
    }

    QString folder(const QString& name)
    {
        QDir(m_dir.path()).mkpath(name);
        return m_dir.filePath(name);
    }

    bool useTable(const QStringList& lines)
    {
        const QString path = m_dir.filePath("volumes.txt");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write((lines.join('\n') + '\n').toLocal8Bit());
        file.close();
        qputenv("KORVANE_VOLUMES", QFile::encodeName(path));
        return true;
    }

    // The page tests' table: disk 0 empty with drive C, disk 1 the log disk with its partition as
    // drive D, a network drive Z.
    bool usePageTable()
    {
        return useTable({"disk 0 " + image("empty.img"), "disk 1 " + m_logDisk,
                         "letter C " + folder("c") + " disk=0", "letter D " + m_logDisk + " disk=1",
                         "letter Z " + folder("z") + " type=remote"});
    }

    static void setRange(LogWidget& page, const QDateTime& from, const QDateTime& to)
    {
        page.findChild<zemui::RangeDateTimeEdit*>("rangeDateTimeEdit")->setDateTimeRange(from, to);
    }

    static bool selectDisk(LogWidget& page, const QString& rowText)
    {
        auto* box = page.findChild<CDiskTreeBox*>("diskTreeCombox");
        const QModelIndexList found = box->model()->match(box->model()->index(0, 0), Qt::DisplayRole, rowText,
                                                          1, Qt::MatchExactly | Qt::MatchRecursive);
        return !found.isEmpty() && pick(*box, found.first());
    }

    // Clicks "Check" and waits for the search to answer: rows in the table or a message.
    static bool check(LogWidget& page)
    {
        const int before = TestSeam::records().size();
        QTest::mouseClick(page.findChild<QToolButton*>("checkBtn"), Qt::LeftButton);
        return QTest::qWaitFor(
            [&] {
                return !page.logSearch().isRunning() &&
                       (page.logModel()->rowCount() > 0 || TestSeam::records().size() > before);
            },
            60000);
    }

    // Searches the whole log day of the log disk through its disk row.
    static bool searchLogDisk(LogWidget& page)
    {
        if (!selectDisk(page, "Physical Disk 1 "))
            return false;
        setRange(page, QDateTime(QDate(2022, 6, 16), QTime(0, 0, 0)),
                 QDateTime(QDate(2022, 6, 16), QTime(23, 59, 59)));
        return check(page);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_logDisk = image("log.img", {"--log-mix", "60,20220616080000", "--log",
                                      "20220616120000,3,0x50,admin,remote,10.0.0.10,0,255", "--log",
                                      "20220616120001,3,0x50,admin,remote,9.0.0.200,0,3"});
        QVERIFY(!m_logDisk.isEmpty());
    }

    void init() { TestSeam::reset(); }

    void cleanupTestCase() { qunsetenv("KORVANE_VOLUMES"); }

    // Disks with their drives, no children for a disk without drives, the others row last.
    void diskBoxRows()
    {
        QVERIFY(
            useTable({"disk 0 " + image("d0.img"), "disk 1 " + image("d1.img"), "disk 12 " + image("d12.img"),
                      "letter C " + folder("c") + " disk=0", "letter D " + folder("d") + " disk=0",
                      "letter Z " + folder("z") + " type=remote"}));
        CDiskTreeBox box;
        QCOMPARE(boxRows(box), QStringList({"Physical Disk 0 >(C:\\),(D:\\)", "Physical Disk 1 >",
                                            "Physical Disk 12 >", "Others >(Z:\\)"}));
        const QAbstractItemModel* model = box.model();
        QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Physical Disk 0 "));
        QCOMPARE(model->index(2, 0).data(CDiskTreeBox::DiskNameRole).toString(),
                 QStringLiteral("\\\\.\\PHYSICALDRIVE12"));
        QCOMPARE(model->index(1, 0, model->index(0, 0)).data(CDiskTreeBox::DiskNameRole).toString(),
                 QStringLiteral("D:\\"));
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));

        // Picking a drive: the box's text, tool tip and disk name follow.
        QVERIFY(pick(box, model->index(1, 0, model->index(0, 0))));
        QCOMPARE(box.currentText(), QStringLiteral("(D:\\)"));
        QCOMPARE(box.toolTip(), QStringLiteral("(D:\\)"));
        QCOMPARE(box.currentDiskName(), QStringLiteral("D:\\"));

        // Without drives off the listed disks there is no others row.
        QVERIFY(useTable({"disk 0 " + image("d0.img"), "letter C " + folder("c") + " disk=0"}));
        CDiskTreeBox single;
        QCOMPARE(boxRows(single), QStringList({"Physical Disk 0 >(C:\\)"}));
    }

    // More disks than rows: 19 disks, then the others row, which takes the drives of the rest.
    void diskBoxCap()
    {
        QStringList lines;
        for (int n = 0; n < 25; ++n)
            lines << QStringLiteral("disk %1 %2").arg(n).arg(image(QStringLiteral("cap%1.img").arg(n)));
        lines << "letter C " + folder("c") + " disk=0"
              << "letter X " + folder("x") + " disk=24";
        QVERIFY(useTable(lines));
        CDiskTreeBox box;
        const QStringList rows = boxRows(box);
        QCOMPARE(rows.size(), CDiskTreeBox::kMaxEntries);
        QCOMPARE(rows.first(), QStringLiteral("Physical Disk 0 >(C:\\)"));
        QCOMPARE(rows.at(18), QStringLiteral("Physical Disk 18 >"));
        QCOMPARE(rows.last(), QStringLiteral("Others >(X:\\)"));
    }

    // An empty box: "Check" refuses with its message and starts nothing.
    void noDisk()
    {
        QVERIFY(useTable({"# nothing"}));
        LogWidget page;
        QTest::mouseClick(page.findChild<QToolButton*>("checkBtn"), Qt::LeftButton);
        QCOMPARE(warnings(), QStringList({"Please select the search partion"}));
        QVERIFY(!page.logSearch().isRunning());
        const TestSeam::Record r = TestSeam::last();
        QCOMPARE(r.durationMs, 2000);
        QCOMPARE(r.pictureType, 2);
        QCOMPARE(r.size, QSize(310, 120));
        QCOMPARE(r.icons.size(), 3);
        QVERIFY(r.parent == &page);
    }

    void minorCombo_data()
    {
        QTest::addColumn<int>("majorIndex");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("second");
        QTest::newRow("All") << 0 << 1 << QString();
        QTest::newRow("Alarm") << 1 << 63 << "Alarm Input";
        QTest::newRow("Exception") << 2 << 30 << "Video Lost";
        QTest::newRow("Operation") << 3 << 171 << "Voice Talking Starts";
        QTest::newRow("Information") << 4 << 33 << "HDD Information";
    }

    void minorCombo()
    {
        QFETCH(int, majorIndex);
        QFETCH(int, entries);
        QFETCH(QString, second);
        QVERIFY(usePageTable());
        LogWidget page;
        auto* major = page.findChild<QComboBox*>("logTypeCombobox");
        auto* minor = page.findChild<QComboBox*>("minorTypeCombox");
        QCOMPARE(major->count(), 5);
        major->setCurrentIndex(majorIndex == 0 ? 3 : 0); // a change first, so the slot runs
        major->setCurrentIndex(majorIndex);
        QCOMPARE(minor->count(), entries);
        QCOMPARE(minor->itemText(0), QStringLiteral("All"));
        QCOMPARE(minor->itemData(0).toInt(), 0);
        if (entries > 1)
            QCOMPARE(minor->itemText(1), second);
    }

    // The range checks: 30 days exactly and start equal to end are searched, a second more is refused.
    void rangeBound_data()
    {
        QTest::addColumn<int>("extraSeconds");
        QTest::addColumn<QString>("message");
        const QDateTime from(QDate(2022, 6, 16), QTime(8, 0, 0));
        QTest::newRow("30 days") << 30 * 86400 << "No log found!";
        QTest::newRow("30 days and a second") << 30 * 86400 + 1 << "You can only search log within 30 days";
        QTest::newRow("start equals end") << 0 << "No log found!";
    }

    void rangeBound()
    {
        QFETCH(int, extraSeconds);
        QFETCH(QString, message);
        QVERIFY(usePageTable());
        LogWidget page;
        QVERIFY(selectDisk(page, "(C:\\)")); // no recorder disk there: a search ends without rows
        const QDateTime from(QDate(2022, 6, 16), QTime(8, 0, 0));
        setRange(page, from, from.addSecs(extraSeconds));
        QVERIFY(check(page));
        QCOMPARE(warnings(), QStringList({message}));
        QCOMPARE(page.logModel()->rowCount(), 0);
    }

    // A search of the log disk by its disk row: twelve columns in order, rows numbered from 0001,
    // the parameter column hidden, addresses sorted as addresses.
    void searchShowsRows()
    {
        QVERIFY(usePageTable());
        LogWidget page;
        page.resize(1320, 779);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(searchLogDisk(page));
        QVERIFY(warnings().isEmpty());
        QStandardItemModel* model = page.logModel();
        QCOMPARE(model->rowCount(), 62);
        QCOMPARE(model->columnCount(), 12);
        QCOMPARE(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Remote Host Address"));
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        auto* view = page.findChild<QTreeView*>("tableView");
        QVERIFY(view->isColumnHidden(7));
        // Widths as given, widened so that neither a time nor the range is cut off.
        QVERIFY(view->columnWidth(1) >= 130);
        QVERIFY(view->columnWidth(1) >
                view->fontMetrics().horizontalAdvance(model->index(0, 1).data().toString()));
        QCOMPARE(view->columnWidth(0), 70);
        auto* range = page.findChild<zemui::RangeDateTimeEdit*>("rangeDateTimeEdit");
        QVERIFY(range->width() >= 235);
        QVERIFY(range->width() > range->fontMetrics().horizontalAdvance(range->text()));
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("0001"));
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("2022-06-16 08:00:00"));
        QCOMPARE(model->index(61, 0).data().toString(), QStringLiteral("0062"));
        QCOMPARE(model->index(60, 8).data().toString(), QStringLiteral("255"));

        view->sortByColumn(6, Qt::AscendingOrder);
        QStringList addresses;
        for (int row = 0; row < model->rowCount(); ++row)
            addresses << model->index(row, 6).data().toString();
        QVERIFY(addresses.indexOf("9.0.0.200") < addresses.indexOf("10.0.0.10"));
        QCOMPARE(addresses.first(), QStringLiteral("9.0.0.200"));
        QCOMPARE(addresses.last(), QStringLiteral("69.0.0.59"));
    }

    // The disk row's name survives a translation of its text that the old text rule misread.
    void translatedDiskRow()
    {
        logfixture::MapTranslator translator;
        translator.texts.insert("CDiskTreeBox|Physical Disk ", QStringLiteral("Disque (physique) "));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QVERIFY(usePageTable());
        LogWidget page;
        const bool selected = selectDisk(page, "Disque (physique) 1 ");
        setRange(page, QDateTime(QDate(2022, 6, 16), QTime(0, 0, 0)),
                 QDateTime(QDate(2022, 6, 16), QTime(23, 59, 59)));
        const bool checked = selected && check(page);
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(checked);
        QCOMPARE(page.logModel()->rowCount(), 62);
    }

    // Exactly 2000 records: the rows, then the hint for 4000 ms.
    void limitMessage()
    {
        const QString big = image("big.img", {"--log-mix", "2600,20220616000000"});
        QVERIFY(!big.isEmpty());
        QVERIFY(useTable({"letter E " + big}));
        LogWidget page;
        QVERIFY(selectDisk(page, "(E:\\)"));
        setRange(page, QDateTime(QDate(2022, 6, 16), QTime(0, 0, 0)),
                 QDateTime(QDate(2022, 6, 16), QTime(23, 59, 59)));
        QVERIFY(check(page));
        QCOMPARE(page.logModel()->rowCount(), 2000);
        QCOMPARE(warnings(), QStringList({"The log should less than 2000, Please constrain the Parameter!"}));
        QCOMPARE(TestSeam::last().durationMs, 4000);
        QCOMPARE(TestSeam::last().pictureType, 1);
    }

    void exportPath_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "/logs/day1"
                                   << "/logs/day1.xml";
        QTest::newRow("xml") << "/logs/day1.xml"
                             << "/logs/day1.xml";
        QTest::newRow("upper case") << "/logs/day1.XML"
                                    << "/logs/day1.XML";
        QTest::newRow("folder named .xml") << "/a.xml.dir/day1"
                                           << "/a.xml.dir/day1.xml";
        QTest::newRow("other suffix") << "/logs/day1.txt"
                                      << "/logs/day1.txt.xml";
        QTest::newRow("xml inside the name") << "/logs/day1.xml.bak"
                                             << "/logs/day1.xml.bak.xml";
    }

    void exportPath()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(LogWidget::exportPath(chosen), written);
    }

    // Export refuses before rows arrived; afterwards the dialog (opened on the home folder) names
    // the file, the suffix is added and the rows are written in the order shown.
    void exportRoundTrip()
    {
        QVERIFY(usePageTable());
        LogWidget page;
        auto* exportBtn = page.findChild<QToolButton*>("exportBtn");
        QTest::mouseClick(exportBtn, Qt::LeftButton);
        QCOMPARE(warnings(), QStringList({"No log had been searched"}));
        QCOMPARE(TestSeam::count(TestSeam::Kind::FileDialog), 0);

        QVERIFY(searchLogDisk(page));
        QCOMPARE(page.logModel()->rowCount(), 62);
        page.findChild<QTreeView*>("tableView")->sortByColumn(1, Qt::DescendingOrder);

        // Where the dialog opens.
        QString startFolder;
        struct Spy : QObject
        {
            QString* folder;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Show)
                    if (auto* d = qobject_cast<QFileDialog*>(o))
                        *folder = d->directory().absolutePath();
                return false;
            }
        } spy;
        spy.folder = &startFolder;
        qApp->installEventFilter(&spy);
        TestSeam::clearRecords();
        TestSeam::queueFileDialogAnswer(m_dir.filePath("day1"));
        QTest::mouseClick(exportBtn, Qt::LeftButton);
        qApp->removeEventFilter(&spy);
        QTRY_VERIFY_WITH_TIMEOUT(warnings().contains("Backup successful."), 10000);
        QCOMPARE(TestSeam::last().pictureType, 0);
        QCOMPARE(startFolder, QDir::homePath());
        const QVector<TestSeam::Record> records = TestSeam::records();
        QCOMPARE(records.first().kind, TestSeam::Kind::FileDialog);
        QCOMPARE(records.first().title, QStringLiteral("Select backup path"));

        QFile file(m_dir.filePath("day1.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList ids;
        QStringList times;
        int children = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("LogTypes") || xml.name() == QLatin1String("Logs"))
                continue;
            QCOMPARE(xml.name().toString(), QStringLiteral("Log"));
            while (xml.readNextStartElement()) {
                ++children;
                if (xml.name() == QLatin1String("ID"))
                    ids << xml.readElementText();
                else if (xml.name() == QLatin1String("OperationTime"))
                    times << xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(ids.size(), 62);
        QCOMPARE(children, 62 * 11);
        QCOMPARE(ids.first(), QStringLiteral("0062")); // newest first, as sorted
        QCOMPARE(ids.last(), QStringLiteral("0001"));
        QCOMPARE(times.first(), QStringLiteral("2022-06-16 12:00:01"));
    }

    // A chosen name that gets ".xml" behind the dialog's back never replaces a file unasked.
    void exportAsksBeforeReplacing()
    {
        QVERIFY(usePageTable());
        LogWidget page;
        QVERIFY(searchLogDisk(page));
        QFile existing(m_dir.filePath("keep.txt.xml"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("precious");
        existing.close();

        TestSeam::clearRecords();
        TestSeam::queueFileDialogAnswer(m_dir.filePath("keep.txt"));
        TestSeam::queueAnswer(0);
        QTest::mouseClick(page.findChild<QToolButton*>("exportBtn"), Qt::LeftButton);
        QCOMPARE(TestSeam::count(TestSeam::Kind::Question), 1);
        QVERIFY(TestSeam::last().text.contains("keep.txt.xml"));
        QTest::qWait(50);
        QVERIFY(warnings().isEmpty());
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("precious"));
    }

    // The save dialog itself adds ".xml" before it asks about replacing: typing "day2" where
    // day2.xml exists brings its question, and declining it writes nothing. Driven through the
    // real dialog, without the seam's answers.
    void saveDialogConfirmsFinalName()
    {
        QVERIFY(usePageTable());
        LogWidget page;
        QVERIFY(searchLogDisk(page));
        QFile existing(m_dir.filePath("day2.xml"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("precious");
        existing.close();

        TestSeam::setScripted(false);
        bool asked = false;
        bool typed = false;
        QTimer driver;
        driver.setInterval(20);
        connect(&driver, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    asked = box->text().contains("day2.xml");
                    QTimer::singleShot(0, box, [box] { box->button(QMessageBox::No)->click(); });
                    return;
                }
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog)
                    continue;
                if (!typed) {
                    dialog->setDirectory(m_dir.path());
                    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("day2");
                    typed = true;
                    // As the Save button does; later, because the question runs its own loop
                    // and this timer does not fire again inside its own slot.
                    QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
                } else if (asked) {
                    QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
                }
            }
        });
        driver.start();
        QTest::mouseClick(page.findChild<QToolButton*>("exportBtn"), Qt::LeftButton);
        driver.stop();
        TestSeam::setScripted(true);
        QVERIFY(typed);
        QVERIFY(asked);
        QVERIFY(warnings().isEmpty());
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("precious"));
    }

    // A search over a long log shows that it runs, with its progress; a Check while it runs stops
    // it and starts the new search, whose rows alone fill the table. The slow disk's log holds one
    // matching record at its very end, which the stopped search never reaches.
    void checkWhileSearching()
    {
        const QString slow = image("slow.img", {"--logs", "81920,20220101000000,3,0x50", "--log",
                                                "20220616120000,1,0x3", "--fault", "slow-log=400"});
        QVERIFY(!slow.isEmpty());
        QVERIFY(useTable({"disk 0 " + slow, "disk 1 " + m_logDisk}));
        LogWidget page;
        auto* busy = page.findChild<QWidget*>("searchBusy");
        auto* bar = page.findChild<QProgressBar*>("searchBusyBar");
        QVERIFY(busy && bar);
        QVERIFY(busy->isHidden());
        QVERIFY(selectDisk(page, "Physical Disk 0 "));
        setRange(page, QDateTime(QDate(2022, 6, 16), QTime(0, 0, 0)),
                 QDateTime(QDate(2022, 6, 16), QTime(23, 59, 59)));
        auto* checkBtn = page.findChild<QToolButton*>("checkBtn");
        QTest::mouseClick(checkBtn, Qt::LeftButton);
        QVERIFY(page.isSearching());
        QVERIFY(!busy->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 30000);
        QVERIFY(bar->value() < 100);

        QVERIFY(selectDisk(page, "Physical Disk 1 "));
        QTest::mouseClick(checkBtn, Qt::LeftButton);
        QCOMPARE(page.logModel()->rowCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isSearching(), 60000);
        QVERIFY(busy->isHidden());
        QCOMPARE(page.logModel()->rowCount(), 62);
        QCOMPARE(page.logModel()->index(0, 1).data().toString(), QStringLiteral("2022-06-16 08:00:00"));
        QVERIFY(warnings().isEmpty());
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    // A search that has ended but whose rows still wait in the event queue when the next Check
    // comes: those rows are dropped, and the table holds the new filter's rows only, numbered once.
    void checkAfterSearchEndedBeforeItsRows()
    {
        QVERIFY(usePageTable());
        LogWidget page;
        QVERIFY(selectDisk(page, "Physical Disk 1 "));
        setRange(page, QDateTime(QDate(2022, 6, 16), QTime(0, 0, 0)),
                 QDateTime(QDate(2022, 6, 16), QTime(23, 59, 59)));
        auto* checkBtn = page.findChild<QToolButton*>("checkBtn");
        QTest::mouseClick(checkBtn, Qt::LeftButton);
        // No event is handled here: the finished search's rows stay queued.
        while (page.logSearch().isRunning())
            QThread::msleep(5);
        auto* major = page.findChild<QComboBox*>("logTypeCombobox");
        major->setCurrentIndex(major->findText("Alarm"));
        QTest::mouseClick(checkBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isSearching(), 60000);
        QStandardItemModel* model = page.logModel();
        QVERIFY(model->rowCount() > 0);
        QVERIFY(model->rowCount() < 62);
        for (int row = 0; row < model->rowCount(); ++row) {
            QCOMPARE(model->index(row, 2).data().toString(), QStringLiteral("Alarm"));
            QCOMPARE(model->index(row, 0).data().toString(),
                     QStringLiteral("%1").arg(row + 1, 4, 10, QChar('0')));
        }
    }

    // Closing the page while its search runs stops the search and waits for it; nothing of the
    // library stays open.
    void closeDuringSearch()
    {
        const QString big = image("close.img", {"--log-mix", "2600,20220616000000"});
        QVERIFY(!big.isEmpty());
        QVERIFY(useTable({"letter E " + big}));
        auto* page = new LogWidget;
        QVERIFY(selectDisk(*page, "(E:\\)"));
        setRange(*page, QDateTime(QDate(2022, 6, 16), QTime(0, 0, 0)),
                 QDateTime(QDate(2022, 6, 16), QTime(23, 59, 59)));
        QTest::mouseClick(page->findChild<QToolButton*>("checkBtn"), Qt::LeftButton);
        delete page;
        QCOMPARE(DALV_Debug_OpenHandles(), 0);
    }

    void writeResults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("picture");
        QTest::newRow("0") << 0 << "Open file failed!" << 2;
        QTest::newRow("1") << 1 << "Backup successful." << 0;
        QTest::newRow("2") << 2 << "Backup Failed." << 2;
        QTest::newRow("other") << 7 << "Unknown error." << 2;
    }

    void writeResults()
    {
        QFETCH(int, result);
        QFETCH(QString, text);
        QFETCH(int, picture);
        QVERIFY(useTable({"# nothing"}));
        LogWidget page;
        page.onWriteOver(result);
        QCOMPARE(warnings(), QStringList({text}));
        QCOMPARE(TestSeam::last().pictureType, picture);
        QCOMPARE(TestSeam::last().durationMs, 2000);
    }

    // A path that cannot be opened: "Open file failed!" with the reason, and nothing written.
    void unwritablePath()
    {
        QVERIFY(useTable({"# nothing"}));
        LogWidget page;
        page.onBackUp(m_dir.filePath("missing/day1"));
        QTRY_COMPARE_WITH_TIMEOUT(warnings().size(), 1, 10000);
        QVERIFY2(warnings().first().startsWith("Open file failed!\n"), qPrintable(warnings().first()));
        QVERIFY(!QFile::exists(m_dir.filePath("missing/day1.xml")));
    }
};

QTEST_MAIN(TestLogPage)
#include "tst_logpage.moc"
