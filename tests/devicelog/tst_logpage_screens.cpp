// Pictures of the log page as a user sees it, with the program's skin and plug-ins: empty, with a
// search result, and its disk box open.
#include "Korvane/Korvane.h"
#include "Korvane/OperateSelWidget.h"
#include "LogFixture.h"
#include "LogPage/ComboBox.h"
#include "LogPage/LogWidget.h"
#include "Screens.h"
#include "Skin.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <tolvaro/RangeDateTimeEdit.h>
#include <tolvaro/TestSeam.h>

// Drives the log page, alone and inside the main window, over generated disk images and saves
// pictures of it, checking layout and progress on the way. The slots share one temporary directory
// and the volume table that initTestCase puts in force, in which disk 1 holds the log. Each slot
// builds its own page or window, so widget state does not pass between them, but the table does.
// QtTest runs the slots in the order of their declaration, which lets the last one replace that
// table without disturbing the others.
class TestLogPageScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A skip here skips every test of the class, since pictures without the skin would show
    // nothing of use.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!testsupport::applySkin())
            QSKIP("the skin's plug-ins are not part of this build");
        tolvaro::TestSeam::reset();
        const QString image = m_dir.filePath("log.img");
        // 120 records starting at 08:00:00 on 2022-06-16; pictures() searches that whole day and
        // expects the same 120 rows.
        QVERIFY(logfixture::writeLogDisk(image, {"--log-mix", "120,20220616080000"}));
        QDir(m_dir.path()).mkpath("c");
        // The position in the list is the disk number: empty.img becomes disk 0 and the log image
        // disk 1. The letter lines below are appended to this table and refer to those numbers, so
        // it has to be written first.
        QVERIFY(logfixture::useDisks(m_dir.filePath("volumes.txt"), {m_dir.filePath("empty.img"), image}));
        QFile table(m_dir.filePath("volumes.txt"));
        QVERIFY(table.open(QIODevice::Append));
        table.write(("letter C \"" + m_dir.filePath("c") + "\" disk=0\nletter D \"" + image + "\" disk=1\n")
                        .toLocal8Bit());
        QFile empty(m_dir.filePath("empty.img"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.write(QByteArray(4096, '\0'));
    }

    void cleanupTestCase() { qunsetenv("KORVANE_VOLUMES"); }

    void pictures()
    {
        LogWidget page;
        page.setObjectName("Korvane_LogWidget");
        page.resize(1320, 779);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!testsupport::saveScreen(&page, "logpage-empty").isEmpty());

        auto* box = page.findChild<CDiskTreeBox*>("diskTreeCombox");
        box->setCurrentIndex(1); // Physical Disk 1, the log disk
        page.findChild<zemui::RangeDateTimeEdit*>("rangeDateTimeEdit")
            ->setDateTimeRange(QDateTime(QDate(2022, 6, 16), QTime(0, 0, 0)),
                               QDateTime(QDate(2022, 6, 16), QTime(23, 59, 59)));
        QTest::mouseClick(page.findChild<QToolButton*>("checkBtn"), Qt::LeftButton);
        // The search runs on a thread of its own, so the rows arrive some time after the click;
        // this keeps the event loop turning until they are in the model.
        QTRY_COMPARE_WITH_TIMEOUT(page.logModel()->rowCount(), 120, 60000);
        page.findChild<QTreeView*>("tableView")->scrollToTop();
        QVERIFY(!testsupport::saveScreen(&page, "logpage-search-result").isEmpty());

        box->showPopup();
        // The popup is a window of its own, so it is waited for and pictured separately from the
        // page.
        QVERIFY(QTest::qWaitForWindowExposed(box->treeView()->window()));
        QVERIFY(!testsupport::saveScreen(box->treeView()->window(), "logpage-diskbox-popup").isEmpty());
        box->hidePopup();
    }

    // The filter bar in the main window: at the default size and at a large one, no control covers
    // another or its label, Check and Export keep apart, the texts show whole and everything lies
    // inside the page.
    void filterBar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default size") << QSize(1270, 760);
        QTest::newRow("large window") << QSize(1920, 1040);
    }
    void filterBar()
    {
        QFETCH(QSize, size);
        Korvane window;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.operateSelWidget()->button(1)->click();
        LogWidget* page = window.logWidget();
        // The click on the second selector button brings the log page forward; hidden controls
        // would fail the visibility checks below.
        QTRY_VERIFY(page->isVisible());
        auto* major = page->findChild<QComboBox*>("logTypeCombobox");
        major->setCurrentIndex(major->findText("Information"));
        // Layout changes are posted events. They are delivered here so that the rectangles read
        // below are the final ones for this size and selection.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        // Reading order of the bar, each label just before its control; the gap check compares
        // each name with the one after it.
        const QStringList order{"label",           "rangeDateTimeEdit", "label_2",         "diskTreeCombox",
                                "label_3",         "logTypeCombobox",   "label_4",         "minorTypeCombox",
                                "checkBtn",        "exportBtn"};
        QList<QRect> rects;
        for (const QString& name : order) {
            auto* widget = page->findChild<QWidget*>(name);
            QVERIFY2(widget && widget->isVisible(), qPrintable(name));
            // Page coordinates make the rectangles comparable even if the controls have different
            // parents.
            const QRect at(widget->mapTo(page, QPoint(0, 0)), widget->size());
            QVERIFY2(page->rect().contains(at), qPrintable(name));
            rects << at;
            if (auto* label = qobject_cast<QLabel*>(widget))
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                         qPrintable(name));
        }
        for (int i = 0; i + 1 < rects.size(); ++i) {
            // Two controls share a row when their vertical extents overlap. Extents 10 to 39 and
            // 12 to 35 do; 10 to 39 and 50 to 79 do not, so a pair split by a line break is not
            // measured.
            const bool sameRow = rects[i].top() <= rects[i + 1].bottom() && rects[i + 1].top() <= rects[i].bottom();
            if (!sameRow)
                continue;
            // QRect::right() is the last pixel inside, hence the extra 1: a control at 10 with
            // width 100 ends at 109, and a neighbour at 118 leaves a gap of 8. An overlap gives a
            // negative gap.
            const int gap = rects[i + 1].left() - rects[i].right() - 1;
            const int least = order[i] == QLatin1String("checkBtn") ? 8 : 0;
            QVERIFY2(gap >= least, qPrintable(order[i] + " and " + order[i + 1] + ": " + QString::number(gap)));
        }
        auto* range = page->findChild<zemui::RangeDateTimeEdit*>("rangeDateTimeEdit");
        QVERIFY(range->fontMetrics().horizontalAdvance(range->text()) < range->width());
        // The style is asked for the text area alone, because the full width of the box also
        // includes the arrow.
        QStyleOptionComboBox option;
        option.initFrom(major);
        option.editable = false;
        const QRect field =
            major->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, major);
        QVERIFY2(major->fontMetrics().horizontalAdvance("Information") <= field.width(),
                 qPrintable(QString::number(field.width())));
        // The width in the name keeps the pictures of the two data rows apart.
        QVERIFY(!testsupport::saveScreen(&window, "logpage-filterbar-" + QString::number(size.width())).isEmpty());
    }

    // The 171 rows of the minor types of "Operation" open as a list of bounded height with a
    // scroll bar, not as tall as the screen.
    void longMinorList()
    {
        Korvane window;
        window.resize(1270, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.operateSelWidget()->button(1)->click();
        LogWidget* page = window.logWidget();
        auto* major = page->findChild<QComboBox*>("logTypeCombobox");
        auto* minor = page->findChild<QComboBox*>("minorTypeCombox");
        major->setCurrentIndex(major->findText("Operation"));
        // Read straight after the major type changes, so the minor list must be refilled within
        // that call.
        QCOMPARE(minor->count(), 171);
        minor->showPopup();
        QAbstractItemView* list = minor->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const int rowHeight = list->sizeHintForRow(0);
        // A view without rows reports -1, which would make the height limit below meaningless.
        QVERIFY(rowHeight > 0);
        // One row is allowed on top of the visible ones. With 10 visible items of 20 pixels the
        // limit is 220, while all 171 rows would need 3420.
        QVERIFY2(list->viewport()->height() <= minor->maxVisibleItems() * rowHeight + rowHeight,
                 qPrintable(QString::number(list->viewport()->height())));
        QVERIFY(list->verticalScrollBar()->isVisible());
        QVERIFY(list->viewport()->width() >= list->sizeHintForColumn(0)); // the names show whole
        QVERIFY(!testsupport::saveScreenWithPopups(&window, "logpage-minor-list-open").isEmpty());
        minor->hidePopup();
    }

    // A search over a long log: the page says that it searches and how far it has come. Last: it
    // puts a volume table of its own in force.
    void searching()
    {
        const QString slow = m_dir.filePath("slow.img");
        // The slowed log reads keep the search running long enough to be caught halfway.
        QVERIFY(logfixture::writeLogDisk(
            slow, {"--logs", "81920,20220101000000,3,0x50", "--fault", "slow-log=300"}));
        // The slow image is the only disk of the new table, and the page is built after the
        // switch.
        QVERIFY(logfixture::useDisks(m_dir.filePath("slow-volumes.txt"), {slow}));
        LogWidget page;
        page.setObjectName("Korvane_LogWidget");
        page.resize(1320, 779);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.findChild<zemui::RangeDateTimeEdit*>("rangeDateTimeEdit")
            ->setDateTimeRange(QDateTime(QDate(2022, 6, 16), QTime(0, 0, 0)),
                               QDateTime(QDate(2022, 6, 16), QTime(23, 59, 59)));
        QTest::mouseClick(page.findChild<QToolButton*>("checkBtn"), Qt::LeftButton);
        auto* bar = page.findChild<QProgressBar*>("searchBusyBar");
        // Waiting for 10 rather than for the bar alone proves that progress is reported during the
        // search.
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= 10, 30000);
        QVERIFY(bar->isVisible());
        QVERIFY(!testsupport::saveScreen(&page, "logpage-searching").isEmpty());
    }
};

// Widgets need the QApplication that this macro creates. The include after it brings in the
// meta-object code, as the class is declared in a source file.
QTEST_MAIN(TestLogPageScreens)
#include "tst_logpage_screens.moc"
