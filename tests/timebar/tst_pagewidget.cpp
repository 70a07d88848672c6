/*
 * Tests VideoTimeSliderWidget as a wrapper round a CMultiTimeSlider. Before each test function
 * init() builds a new widget and looks up the slider inside it, and cleanup() destroys both, so no
 * bars, range or zoom carry over. The tests mostly call the wrapper and then read the effect from
 * the inner slider: bar counts per row, origin, scale level and horizontal range. For the opposite
 * direction they emit the slider's own signals and watch the wrapper's. runPageWidgetTests() runs
 * the whole class.
 */
#include "PlayBackPage/VideoTimeSliderWidget.h"
#include "TestSupport.h"
#include "TimeSlider/ChartSeries.h"
#include "TimeSlider/MultiChartView.h"
#include "TimeSlider/MultiTimeSlider.h"

#include <QGridLayout>
#include <QtTest>

namespace {

const QDate day(2024, 5, 10);

// Half-hour bars, one starting on each hour from 00:00: items(2) gives 00:00-00:30 and
// 01:00-01:30. The count must not exceed 24, as QTime(24, 0) is invalid.
QVector<CDateTimePair> items(int count)
{
    QVector<CDateTimePair> list;
    for (int i = 0; i < count; ++i)
        list.append(CDateTimePair(QDateTime(day, QTime(i, 0)), QDateTime(day, QTime(i, 30))));
    return list;
}

// Sums over the groups in bars(), so the result does not depend on how the row's bars are grouped.
// The cast is unchecked: row must name a CTimeRectSeries.
int barCount(CMultiTimeSlider* slider, int row)
{
    const auto* series = static_cast<CTimeRectSeries*>(slider->chartView()->seriesAt(row));
    int count = 0;
    for (const auto& bars : series->bars())
        count += bars.size();
    return count;
}

QVector<int> barCounts(CMultiTimeSlider* slider)
{
    QVector<int> counts;
    for (int row = 0; row < 16; ++row)
        counts.append(barCount(slider, row));
    return counts;
}

} // namespace

class PageWidgetTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void freshWidget();
    void addAllRows();
    void clearRowLeavesOthers();
    void resetAll();
    void forwardsSignals();
    void playTimeAndCancelDrag();

private:
    std::unique_ptr<VideoTimeSliderWidget> m_widget;
    // Borrowed from m_widget, which owns it as a child; valid between init() and cleanup().
    CMultiTimeSlider* m_slider = nullptr;
};

void PageWidgetTest::init()
{
    m_widget = std::make_unique<VideoTimeSliderWidget>();
    m_slider = m_widget->findChild<CMultiTimeSlider*>(QStringLiteral("multiTimeSlider"));
    QVERIFY(m_slider);
}

void PageWidgetTest::cleanup()
{
    m_widget.reset();
    m_slider = nullptr;
}

void PageWidgetTest::freshWidget()
{
    QCOMPARE(m_widget->objectName(), QStringLiteral("VideoTimeSliderWidget"));
    QCOMPARE(m_widget->windowTitle(), QStringLiteral("VideoTimeSliderWidget"));
    auto* grid = m_widget->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 0);
    QCOMPARE(grid->contentsMargins(), QMargins());
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), m_slider);

    CMultiChartView* view = m_slider->chartView();
    QCOMPARE(view->rowCount(), 16);
    QStringList names;
    // Two digits padded with a zero: window01 to window16.
    for (int i = 1; i <= 16; ++i)
        names << QStringLiteral("window%1").arg(i, 2, 10, QLatin1Char('0'));
    auto* background =
        static_cast<CBackGroundSeries*>(view->firstSeriesOfType(CBackGroundSeries::SeriesType));
    QCOMPARE(background->rowNames(), names);

    QCOMPARE(m_slider->origin(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    QCOMPARE(m_slider->scaleLevel(), 9);
    QCOMPARE(barCounts(m_slider), QVector<int>(16, 0));
}

void PageWidgetTest::addAllRows()
{
    m_widget->setDateRange(day, day);
    // An empty map is valid input and leaves the sixteen rows empty.
    QMap<uint, QVector<CDateTimePair>> none;
    m_widget->addAllRows(none);
    QCOMPARE(barCounts(m_slider), QVector<int>(16, 0));

    QMap<uint, QVector<CDateTimePair>> times;
    times.insert(0, items(1));
    times.insert(3, items(2));
    times.insert(16, items(4)); // no such row
    m_widget->addAllRows(times);
    QVector<int> expected(16, 0);
    expected[0] = 1;
    expected[3] = 2;
    QCOMPARE(barCounts(m_slider), expected);

    // A row in the map is replaced; one not in it keeps its bars.
    QMap<uint, QVector<CDateTimePair>> again;
    again.insert(3, items(5));
    m_widget->addAllRows(again);
    expected[3] = 5;
    QCOMPARE(barCounts(m_slider), expected);
}

void PageWidgetTest::clearRowLeavesOthers()
{
    m_widget->setDateRange(day, day);
    QMap<uint, QVector<CDateTimePair>> times;
    // Two bars in every row, so that clearing a wrong or additional row would show in the counts.
    for (uint row = 0; row < 16; ++row)
        times.insert(row, items(2));
    m_widget->addAllRows(times);

    m_widget->clearRow(5);
    QVector<int> expected(16, 2);
    expected[5] = 0;
    QCOMPARE(barCounts(m_slider), expected);
}

void PageWidgetTest::resetAll()
{
    // A range other than today, bars in two rows and two zoom steps (level 9 to 11) give
    // resetAll() something to undo in each value checked below.
    m_widget->setDateRange(day, day.addDays(1));
    QMap<uint, QVector<CDateTimePair>> times;
    times.insert(2, items(3));
    times.insert(9, items(1));
    m_widget->addAllRows(times);
    m_slider->OnSlotZoomOut();
    m_slider->OnSlotZoomOut();

    m_widget->resetAll();
    QCOMPARE(barCounts(m_slider), QVector<int>(16, 0));
    QCOMPARE(m_slider->origin(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    QCOMPARE(m_slider->scaleLevel(), 9);
    double min = 0;
    double max = 0;
    // The axis is read as well as the level, since the two could disagree: level 9 has to show a
    // full day.
    m_slider->chartView()->horizontalAxis().getRange(&min, &max);
    QCOMPARE(max - min, 86400.0);
}

void PageWidgetTest::forwardsSignals()
{
    QSignalSpy clicks(m_widget.get(), &VideoTimeSliderWidget::signalMouseClick);
    QSignalSpy drags(m_widget.get(), &VideoTimeSliderWidget::signalDrag);
    const time_t when = time_t(QDateTime(day, QTime(10, 30)).toSecsSinceEpoch());

    // Emitted on the slider directly, so that the forwarding is tested without any mouse handling.
    emit m_slider->MouseClick(3, when);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.first().at(0).toInt(), 3);
    QCOMPARE(clicks.first().at(1).toLongLong(), qint64(when));

    emit m_slider->Mousedrag(when + 60);
    QCOMPARE(drags.count(), 1);
    QCOMPARE(drags.first().at(0).toLongLong(), qint64(when + 60));
    // The drag must not arrive as a second click.
    QCOMPARE(clicks.count(), 1);
}

void PageWidgetTest::playTimeAndCancelDrag()
{
    m_widget->setDateRange(day, day);
    const qint64 origin = QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
    double min = 0;
    double max = 0;
    // Reads the axis anew on each call; the middle of the visible range is where the played time
    // should stand.
    auto centre = [&] {
        m_slider->chartView()->horizontalAxis().getRange(&min, &max);
        return (min + max) / 2;
    };

    m_widget->onPlayTime(time_t(origin + 30000));
    QCOMPARE(centre(), 30000.0);

    // While this is set, played times are ignored: 40000 leaves the centre at 30000. After
    // cancelDrag(false) the same call moves it.
    m_widget->cancelDrag(true);
    m_widget->onPlayTime(time_t(origin + 40000));
    QCOMPARE(centre(), 30000.0);

    m_widget->cancelDrag(false);
    m_widget->onPlayTime(time_t(origin + 40000));
    QCOMPARE(centre(), 40000.0);
}

// Returns QTest's result, which is 0 when no test failed.
int runPageWidgetTests(int argc, char** argv)
{
    PageWidgetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagewidget.moc"
