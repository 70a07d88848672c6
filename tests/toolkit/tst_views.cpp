// Item views, the IPv4 item and the table's header check box.
#include "ToolkitTests.h"
#include "tolvaro/IpStandardItem.h"
#include "tolvaro/LocationViewWidget.h"
#include "tolvaro/StandardItemModel.h"
#include "tolvaro/TableView.h"
#include "tolvaro/TreeView.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A file table as the download dialog builds it: checkable rows, a header check box.
struct CheckTable
{
    explicit CheckTable(int rows)
    {
        // The column must exist first, because QStandardItemModel refuses header data for a
        // section beyond its column count.
        model.setColumnCount(2);
        model.setHeaderData(0, Qt::Horizontal, Qt::Unchecked, Qt::CheckStateRole);
        for (int row = 0; row < rows; ++row) {
            auto* name = new QStandardItem(QStringLiteral("file %1").arg(row));
            name->setCheckable(true);
            name->setCheckState(Qt::Unchecked);
            model.appendRow({name, new QStandardItem(QStringLiteral("Wait"))});
        }
        view.setModel(&model);
        view.resize(400, 200);
        view.show();
    }
    Qt::CheckState header() const
    {
        // A header without a check state gives an invalid QVariant, which reads as 0, the same as
        // Qt::Unchecked. A test that must tell "no box" from "unchecked box" has to ask the model
        // itself, as tableWithoutHeaderBoxIsLeftAlone does.
        return static_cast<Qt::CheckState>(model.headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt());
    }
    int checkedRows() const
    {
        // Column 0 must hold an item in each row, since the pointer is used unchecked; partially
        // checked rows are not counted.
        int n = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            n += model.item(row, 0)->checkState() == Qt::Checked ? 1 : 0;
        return n;
    }
    void clickHeaderBox()
    {
        // The event goes to the viewport, since a scroll area takes its mouse input there. The
        // window has to be exposed before this is called, so that the box has its final place.
        QTest::mouseClick(view.HeaderView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view.HeaderView()->CheckBoxRect().center());
    }

    // Declared before the view so that it is destroyed after it: setModel() does not hand over
    // ownership.
    zemui::StandardItemModel model;
    zemui::TableView view;
};

} // namespace

class TstViews : public QObject
{
    Q_OBJECT
private slots:
    void ipOrdering_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("less");
        // As text the answer would be false, because "9" sorts after "1"; by octets 9 is below 10.
        QTest::newRow("numbers, not text") << "9.0.0.1"
                                           << "10.0.0.1" << true;
        // The opposite trap: as text "20" sorts before "3", but 20 is the larger octet.
        QTest::newRow("last octet") << "192.168.1.20"
                                    << "192.168.1.3" << false;
        // Equal items must not be less than one another, or the order would be no use for sorting.
        QTest::newRow("equal") << "10.1.1.1"
                               << "10.1.1.1" << false;
        // The top address must still count as valid. An order that used it as the mark for
        // "invalid" would put it first and fail here.
        QTest::newRow("highest") << "255.255.255.254"
                                 << "255.255.255.255" << true;
        QTest::newRow("invalid before valid") << "localhost"
                                              << "0.0.0.0" << true;
        QTest::newRow("valid after invalid") << "0.0.0.0"
                                             << "" << false;
        QTest::newRow("octet above 255 is invalid") << "1.2.3.256"
                                                    << "0.0.0.1" << true;
        QTest::newRow("three parts is invalid") << "1.2.3"
                                                << "0.0.0.1" << true;
        QTest::newRow("invalid among themselves by text") << "abc"
                                                          << "abd" << true;
        QTest::newRow("spaces around an address") << " 10.0.0.2 "
                                                  << "10.0.0.10" << true;
    }
    void ipOrdering()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, less);
        const zemui::IpStandardItem a(left);
        const zemui::IpStandardItem b(right);
        QCOMPARE(a < b, less);
    }

    void ipColumnSortsByAddress()
    {
        zemui::StandardItemModel model;
        // The model takes ownership of the items. The texts start out of order, with an empty one
        // in the middle.
        for (const char* text : {"10.0.0.1", "9.9.9.9", "", "192.168.0.1", "10.0.0.0"})
            model.appendRow(new zemui::IpStandardItem(QString::fromLatin1(text)));
        model.sort(0, Qt::AscendingOrder);
        QStringList order;
        for (int row = 0; row < model.rowCount(); ++row)
            order << model.item(row)->text();
        QCOMPARE(order, QStringList({"", "9.9.9.9", "10.0.0.0", "10.0.0.1", "192.168.0.1"}));
        // clone() hands the new item to the caller, hence the scoped pointer.
        QScopedPointer<QStandardItem> copy(model.item(1)->clone());
        // The plain QStandardItem clone would have another type and lose the ordering by address.
        QCOMPARE(copy->type(), int(zemui::IpStandardItem::Type));
    }

    void headerClickSetsAllRows()
    {
        CheckTable table(3);
        QVERIFY(QTest::qWaitForWindowExposed(&table.view));
        // An empty rectangle has no useful centre, so the clicks below would miss the box.
        QVERIFY(table.view.HeaderView()->CheckBoxRect().isValid());
        table.clickHeaderBox();
        QCOMPARE(table.header(), Qt::Checked);
        QCOMPARE(table.checkedRows(), 3);
        table.clickHeaderBox();
        QCOMPARE(table.header(), Qt::Unchecked);
        QCOMPARE(table.checkedRows(), 0);
    }

    void emptyTableKeepsBoxUnchecked()
    {
        CheckTable table(0);
        QVERIFY(QTest::qWaitForWindowExposed(&table.view));
        // There is no row to check, so the click must leave the box as the fixture set it.
        table.clickHeaderBox();
        QCOMPARE(table.header(), Qt::Unchecked);
    }

    void rowChangesSetHeader_data()
    {
        // Lists the row numbers to check; rows not listed are unchecked.
        QTest::addColumn<QVector<int>>("checked");
        QTest::addColumn<int>("header");
        QTest::newRow("none") << QVector<int>{} << int(Qt::Unchecked);
        QTest::newRow("one of three") << QVector<int>{1} << int(Qt::PartiallyChecked);
        QTest::newRow("all three") << QVector<int>{0, 1, 2} << int(Qt::Checked);
    }
    void rowChangesSetHeader()
    {
        QFETCH(QVector<int>, checked);
        CheckTable table(3);
        // Start from all checked, then set the rows of the case.
        table.view.SetAllChecked(true);
        // Starting from checked rows makes the "none" case a real change: the header must come
        // down from Checked as the rows are cleared one by one.
        for (int row = 0; row < 3; ++row)
            table.model.item(row, 0)->setCheckState(checked.contains(row) ? Qt::Checked : Qt::Unchecked);
        QFETCH(int, header);
        QCOMPARE(int(table.header()), header);
    }

    void headerFollowsRowsAddedAndRemoved()
    {
        CheckTable table(2);
        QSignalSpy spy(&table.view, &zemui::TableView::SignalHeaderCheckStateChanged);
        table.view.SetAllChecked(true);
        QCOMPARE(table.header(), Qt::Checked);
        // A new item is unchecked by default, so two checked rows and this one make the header
        // partial.
        auto* added = new QStandardItem(QStringLiteral("new"));
        added->setCheckable(true);
        table.model.appendRow(added);
        QCOMPARE(table.header(), Qt::PartiallyChecked);
        table.model.removeRow(2);
        QCOMPARE(table.header(), Qt::Checked);
        // One signal for each change of the header: Checked, PartiallyChecked, Checked. Setting
        // the two rows must not report a partial state on the way.
        QCOMPARE(spy.count(), 3);
        // The dialog empties the table and resets the box itself.
        table.model.removeRows(0, table.model.rowCount());
        table.model.setHeaderData(0, Qt::Horizontal, Qt::Unchecked, Qt::CheckStateRole);
        QCOMPARE(table.header(), Qt::Unchecked);
    }

    void tableWithoutHeaderBoxIsLeftAlone()
    {
        zemui::StandardItemModel model(0, 1);
        auto* item = new QStandardItem(QStringLiteral("a"));
        item->setCheckable(true);
        model.appendRow(item);
        zemui::TableView view;
        view.setModel(&model);
        // The change happens with the view attached, so a view that created a header state from
        // its rows would be caught below.
        item->setCheckState(Qt::Checked);
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::CheckStateRole).isValid());
        QVERIFY(view.HeaderView()->CheckBoxRect().isNull());
    }

    void locationBoxReportsMatches()
    {
        zemui::StandardItemModel model;
        auto* disk = new QStandardItem(QStringLiteral("Disk 1"));
        auto* device = new QStandardItem(QStringLiteral("Device A"));
        // The matches lie on the third level, so the search has to descend through parents that do
        // not match themselves.
        device->appendRow(new QStandardItem(QStringLiteral("Channel 01")));
        device->appendRow(new QStandardItem(QStringLiteral("channel 02")));
        disk->appendRow(device);
        model.appendRow(disk);
        model.appendRow(new QStandardItem(QStringLiteral("Other")));
        zemui::TreeView view;
        view.setModel(&model);
        zemui::LocationViewWidget box;
        box.SetView(&view);
        QSignalSpy spy(&box, &zemui::LocationViewWidget::SignalSendSatisfactoryModelIndexList);

        QTest::keyClicks(&box, QStringLiteral("CHANNEL"));
        QVERIFY(!spy.isEmpty());
        // Keys arrive one at a time, so the last signal is the one that belongs to the whole word.
        // Capitals were typed, yet both spellings must match.
        const QModelIndexList found = spy.last().at(0).value<QModelIndexList>();
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).data().toString(), QStringLiteral("Channel 01"));
        QCOMPARE(found.at(1).data().toString(), QStringLiteral("channel 02"));

        box.ClearFilterText();
        // An empty filter means no matches, not every item.
        QVERIFY(spy.last().at(0).value<QModelIndexList>().isEmpty());
        zemui::SearchLineEdit::SetMaxLineEditLength(4, &box);
        QTest::keyClicks(&box, QStringLiteral("Channel"));
        QCOMPARE(box.text(), QStringLiteral("Chan"));
        // Without a view nothing matches, and nothing breaks.
        box.SetView(nullptr);
        // The box still holds "Chan", which two items contain, so the empty result comes from the
        // missing view.
        QVERIFY(box.MatchingIndexes().isEmpty());
    }
};

int runViewTests(int argc, char** argv)
{
    TstViews test;
    // Returns the number of failed tests, so zero means success.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_views.moc"
