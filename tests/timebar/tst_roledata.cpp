/*
 * Tests the values that a CDateTimePair stores by role through setData() and data(). store() is
 * driven by a table: each row of store_data() gives a list of operations, which are applied in
 * order to one new item, and the value that a single role must then read. copiesAreIndependent()
 * checks that changing a copy leaves the original as it was.
 */
#include "TestSupport.h"
#include "TimeSlider/DateTimePair.h"

#include <QBrush>
#include <QtTest>

class RoleDataTest : public QObject
{
    Q_OBJECT
private slots:
    void store_data();
    void store();
    void copiesAreIndependent();
};

// Each operation is [role, value]; an invalid value removes the role.
void RoleDataTest::store_data()
{
    QTest::addColumn<QVariantList>("operations");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const QBrush brush(QColor(10, 20, 30));
    // The pair is wrapped in a QVariant so that it stays a single element of the operations list.
    auto op = [](int role, const QVariant& value) { return QVariant(QVariantList{role, value}); };

    QTest::newRow("never set reads invalid") << QVariantList{} << 356 << QVariant();
    QTest::newRow("stored") << QVariantList{op(356, 3)} << 356 << QVariant(3);
    QTest::newRow("replaced") << QVariantList{op(356, 3), op(356, 7)} << 356 << QVariant(7);
    QTest::newRow("invalid removes") << QVariantList{op(356, 3), op(356, QVariant())} << 356 << QVariant();
    // Role 357 is still stored when 356 is removed and set again, so the item is not empty in
    // between.
    QTest::newRow("set again after removal")
        << QVariantList{op(356, 3), op(357, brush), op(356, QVariant()), op(356, 9)} << 356 << QVariant(9);
    QTest::newRow("removal keeps other roles")
        << QVariantList{op(356, 3), op(357, brush), op(356, QVariant())} << 357 << QVariant(brush);
    QTest::newRow("invalid for an unknown role") << QVariantList{op(356, QVariant())} << 356 << QVariant();
    // 5.0 and 5 compare equal as numbers, so a setter that skipped equal values would wrongly keep
    // the double.
    QTest::newRow("equal number of another type replaces")
        << QVariantList{op(356, 5.0), op(356, 5)} << 356 << QVariant(5);
    QTest::newRow("brush round trip") << QVariantList{op(357, brush)} << 357 << QVariant(brush);
}

void RoleDataTest::store()
{
    QFETCH(QVariantList, operations);
    QFETCH(int, role);
    QFETCH(QVariant, expected);

    CDateTimePair item(QDateTime(QDate(2024, 5, 10), QTime(1, 0)),
                       QDateTime(QDate(2024, 5, 10), QTime(2, 0)));
    for (const QVariant& operation : operations) {
        const QVariantList pair = operation.toList();
        // setData() takes the value first and the role second, the reverse of the order in the
        // pair.
        item.setData(pair.at(1), pair.at(0).toInt());
    }
    const QVariant result = item.data(role);
    QCOMPARE(result.isValid(), expected.isValid());
    // QVariant's comparison converts between number types, so 5.0 would pass as 5; the type has to
    // be compared separately.
    QCOMPARE(result.type(), expected.type());
    QCOMPARE(result, expected);
    // A missing record type reads as type 0.
    if (!expected.isValid())
        QCOMPARE(result.toInt(), 0);
}

void RoleDataTest::copiesAreIndependent()
{
    const QDateTime begin(QDate(2024, 5, 10), QTime(1, 0));
    const QDateTime end(QDate(2024, 5, 10), QTime(2, 30));
    CDateTimePair original(begin, end);
    original.setData(4, TimeBarTypeRole);

    CDateTimePair copy = original;
    QCOMPARE(copy.begin(), begin);
    QCOMPARE(copy.end(), end);
    QCOMPARE(copy.data(TimeBarTypeRole), QVariant(4));

    // One role is replaced and another added, so both kinds of change are tried on the copy.
    copy.setData(8, TimeBarTypeRole);
    copy.setData(QBrush(Qt::red), TimeBarBrushRole);
    QCOMPARE(original.data(TimeBarTypeRole), QVariant(4));
    QVERIFY(!original.data(TimeBarBrushRole).isValid());

    // The list holds its own copy of the item; removing a role there must not reach the original.
    QVector<CDateTimePair> list{original};
    list.first().setData(QVariant(), TimeBarTypeRole);
    QCOMPARE(original.data(TimeBarTypeRole), QVariant(4));
}

int runRoleDataTests(int argc, char** argv)
{
    RoleDataTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_roledata.moc"
