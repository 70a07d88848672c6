/*
 * Checks a feeder thread that turns file records into rows of items and holds back each further
 * row until the receiver acknowledges the last one. Every test builds records, hands raw pointers
 * to a feeder, attaches a sink before starting it, and then spins the event loop until the
 * expected rows or the finish signal arrive. The sink either acknowledges at once or leaves that
 * to the test, which makes the handshake visible step by step.
 */
#include "DialogTests.h"
#include "EngineRecords.h"
#include "Korvane/Download/DataDistributionThread.h"

#include <QSignalSpy>
#include <QStandardItem>
#include <QtTest>

#include <memory>

namespace {

// Collects the rows a feeder sends, acknowledging each one unless told to hold back.
class RowSink : public QObject
{
    Q_OBJECT
public:
    explicit RowSink(CDataDistributionThread* feeder, bool acknowledge)
        : m_feeder(feeder)
        , m_acknowledge(acknowledge)
    {
        connect(feeder, &CDataDistributionThread::SignalSendItems, this, &RowSink::onRow);
        // The queued connection copies both integers and runs the lambda in the sink's thread, so
        // the list needs no lock.
        connect(
            feeder, &CDataDistributionThread::SignalProgressChanged, this,
            [this](int index, int count) {
                progress.append({index, count});
            },
            Qt::QueuedConnection);
        connect(feeder, &CDataDistributionThread::SendFinished, this, [this] { finished = true; });
    }
    ~RowSink() override
    {
        // The sink owns the items of every row it has received.
        for (const QList<QStandardItem*>& row : rows)
            qDeleteAll(row);
    }
    void acknowledge() { m_feeder->OnStartNow(); }

    QList<QList<QStandardItem*>> rows;
    QList<QPair<int, int>> progress;
    bool finished = false;

private:
    void onRow(const QList<QStandardItem*>& row)
    {
        // Store the row before acknowledging, since the acknowledgement releases the feeder to go
        // on.
        rows.append(row);
        if (m_acknowledge)
            m_feeder->OnStartNow();
    }

    // Borrowed; it must still be alive whenever a row is acknowledged.
    CDataDistributionThread* m_feeder;
    bool m_acknowledge;
};

// Record i has 1024 << 10*i bytes and lasts 299 seconds from 600*i seconds after 10:00 local time.
// Record 1 is 1048576 bytes, 10:10:00 to 10:14:59. Keep count at 3 or below: for i = 3 the 32-bit
// shift drops the set bit and the size becomes 0.
std::vector<std::unique_ptr<ZEM_KVN::CSingleFile>> makeRecords(int count)
{
    std::vector<std::unique_ptr<ZEM_KVN::CSingleFile>> records;
    const qint64 start = QDateTime(QDate(2019, 1, 2), QTime(10, 0)).toSecsSinceEpoch();
    for (int i = 0; i < count; ++i)
        records.emplace_back(new ZEM_KVN::CSingleFile("E:\\c1_" + std::to_string(i) + ".kvr", "E:\\",
                                                      std::uint32_t(1024u << (10 * i)), start + 600 * i,
                                                      start + 600 * i + 299, 1, std::string(), 0));
    return records;
}

// The result only borrows the records, so the owning vector has to outlive the feeder; the tests
// declare it first for that reason.
std::vector<ZEM_KVN::CSingleFile*> pointers(const std::vector<std::unique_ptr<ZEM_KVN::CSingleFile>>& owned)
{
    std::vector<ZEM_KVN::CSingleFile*> list;
    for (const auto& record : owned)
        list.push_back(record.get());
    return list;
}

// Upper limit only: the QTRY macros return as soon as their condition holds.
constexpr int kWaitMs = 20000;

} // namespace

// QTest runs the private slots as test cases in the order of declaration.
class FeederTest : public QObject
{
    Q_OBJECT

private slots:
    void threeRecords();
    void waitsForEachAcknowledgement();
    void destroyedWhileWaiting();
    void emptyListAndSecondStart();
};

void FeederTest::threeRecords()
{
    const auto records = makeRecords(3);
    CDataDistributionThread feeder(pointers(records));
    RowSink sink(&feeder, true);
    feeder.startSending();
    QTRY_VERIFY_WITH_TIMEOUT(sink.finished, kWaitMs);
    // The outer parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(sink.progress, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
    QCOMPARE(sink.rows.size(), 3);

    const QStringList sizes{"1 KB", "1.0 MB", "1.00 GB"};
    for (int i = 0; i < 3; ++i) {
        const QList<QStandardItem*>& row = sink.rows[i];
        QCOMPARE(row.size(), 5);
        QCOMPARE(row[0]->text(), QString::number(i + 1));
        QVERIFY(row[0]->isCheckable());
        QCOMPARE(row[0]->checkState(), Qt::Unchecked);
        QCOMPARE(row[0]->data(CDataDistributionThread::FileSizeRole),
                 QVariant::fromValue<uint>(1024u << (10 * i)));
        QCOMPARE(row[0]->data(CDataDistributionThread::FileNameRole).toString(),
                 QString("E:\\c1_%1.kvr").arg(i));
        // The minutes are padded to two digits: i = 0 gives 10:00:00, i = 2 gives 10:20:00.
        QCOMPARE(row[1]->text(), QString("2019-01-02 10:%1:00").arg(i * 10, 2, 10, QChar('0')));
        QCOMPARE(row[2]->text(), QString("2019-01-02 10:%1:59").arg(i * 10 + 4, 2, 10, QChar('0')));
        QCOMPARE(row[3]->text(), sizes[i]);
        QCOMPARE(row[4]->text(), QStringLiteral("Wait"));
        for (QStandardItem* item : row)
            QVERIFY(!item->isEditable());
    }
}

void FeederTest::waitsForEachAcknowledgement()
{
    const auto records = makeRecords(3);
    CDataDistributionThread feeder(pointers(records));
    RowSink sink(&feeder, false);
    feeder.startSending();
    QTRY_COMPARE_WITH_TIMEOUT(sink.rows.size(), 1, kWaitMs);
    // Nothing more comes until the row is acknowledged.
    QTest::qWait(300);
    QCOMPARE(sink.rows.size(), 1);
    QVERIFY(!sink.finished);
    sink.acknowledge();
    QTRY_COMPARE_WITH_TIMEOUT(sink.rows.size(), 2, kWaitMs);
    sink.acknowledge();
    QTRY_COMPARE_WITH_TIMEOUT(sink.rows.size(), 3, kWaitMs);
    // The last row needs its acknowledgement too before the feeder reports the end.
    QVERIFY(!sink.finished);
    sink.acknowledge();
    QTRY_VERIFY_WITH_TIMEOUT(sink.finished, kWaitMs);
}

void FeederTest::destroyedWhileWaiting()
{
    const auto records = makeRecords(3);
    auto feeder = std::make_unique<CDataDistributionThread>(pointers(records));
    // This sink outlives its feeder, so it must not acknowledge: rows delivered after the reset
    // would call through a dangling pointer.
    RowSink sink(feeder.get(), false);
    QSignalSpy finished(feeder.get(), &CDataDistributionThread::SendFinished);
    QSignalSpy rows(feeder.get(), &CDataDistributionThread::SignalSendItems);
    feeder->startSending();
    QTRY_COMPARE_WITH_TIMEOUT(sink.rows.size(), 1, kWaitMs);
    // The destructor lets the thread run out without waiting and returns once it has ended.
    feeder.reset();
    // The spies record directly in the emitting thread, so their counts are complete here although
    // the sink has yet to receive its queued rows.
    QCOMPARE(rows.count(), 3);
    QCOMPARE(finished.count(), 1);
    // The rows still queued reach the receiver.
    QTRY_COMPARE_WITH_TIMEOUT(sink.rows.size(), 3, kWaitMs);
}

void FeederTest::emptyListAndSecondStart()
{
    {
        // With no records the feeder still finishes, without sending a row or any progress.
        CDataDistributionThread feeder({});
        RowSink sink(&feeder, true);
        feeder.startSending();
        QTRY_VERIFY_WITH_TIMEOUT(sink.finished, kWaitMs);
        QVERIFY(sink.rows.isEmpty());
        QVERIFY(sink.progress.isEmpty());
    }
    const auto records = makeRecords(2);
    CDataDistributionThread feeder(pointers(records));
    RowSink sink(&feeder, false);
    QSignalSpy finished(&feeder, &CDataDistributionThread::SendFinished);
    feeder.startSending();
    QTRY_COMPARE_WITH_TIMEOUT(sink.rows.size(), 1, kWaitMs);
    feeder.startSending(); // runs already: nothing changes
    sink.acknowledge();
    QTRY_COMPARE_WITH_TIMEOUT(sink.rows.size(), 2, kWaitMs);
    sink.acknowledge();
    QTRY_VERIFY_WITH_TIMEOUT(sink.finished, kWaitMs);
    QVERIFY(feeder.wait(kWaitMs));
    // Once the thread has ended, this handles leftover events, so an extra row or second finish
    // caused by the repeated start would show up in the counts below.
    QTest::qWait(100);
    QCOMPARE(sink.rows.size(), 2);
    QCOMPARE(finished.count(), 1);
}

// Returns the result of qExec, which is zero when all tests pass.
int runFeederTests(int argc, char** argv)
{
    FeederTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_feeder.moc"
