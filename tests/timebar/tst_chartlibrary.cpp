/*
 * Checks the chart library below the level of a widget: axis arithmetic, tick and label choice,
 * series ownership and clearing, and what the series draw. The drawing tests set a plot rectangle
 * and axis ranges on a bare panel, add series, render into an image and read pixels back by
 * colour. Expected pixels are worked out from the plot size and range, so each table row is a
 * small sum that can be redone by hand. The daylight saving tests also depend on the process's
 * local time zone.
 */
#include "TestSupport.h"
#include "TimeSlider/ChartPanel.h"
#include "TimeSlider/ChartSeries.h"

#include <QPainter>
#include <QtTest>

namespace {

// Both the fill colour and the colour expected wherever nothing may be drawn, so no series under
// test should paint in it.
const QColor blank(Qt::black);
const QColor barColour(Qt::red);
const QColor tickColour(Qt::green);

// A panel of its own, as the chart view would be, with a plot rectangle set by hand.
struct TestPanel : CAxisPanel
{
    // Each call draws on a fresh image, so nothing of an earlier draw can show through. The image
    // may be larger than the plot rectangle, which lets a test see paint that spills out of the
    // plot.
    QImage render(const QSize& size = QSize(1000, 200))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(blank);
        QPainter painter(&image);
        DrawAll(&painter);
        return image;
    }
};

// Makes its own destruction visible to a test. The counter belongs to the test and must outlive
// the series, because the destructor writes through the pointer.
struct CountedSeries : CBackGroundSeries
{
    explicit CountedSeries(int* deaths)
        : m_deaths(deaths)
    {
    }
    ~CountedSeries() override { ++*m_deaths; }
    int* m_deaths;
};

// Runs of a colour in one pixel row: the first x of each run.
QList<int> runStarts(const QImage& image, int y, const QColor& colour)
{
    QList<int> starts;
    bool inRun = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool match = QColor(image.pixel(x, y)) == colour;
        // Only the change from no match to match counts, so a tick two pixels wide gives one
        // entry. Two ticks that touch would merge into one run.
        if (match && !inRun)
            starts.append(x);
        inRun = match;
    }
    return starts;
}

} // namespace

// Qt Test runs each private slot as a test, and first calls the slot of the same name ending in
// _data to fill its table. A new test therefore needs only its slots declared here. The moc
// include at the end of the file is needed because this Q_OBJECT class is declared in a source
// file.
class ChartLibraryTest : public QObject
{
    Q_OBJECT
private slots:
    void axisToPixel_data();
    void axisToPixel();
    void firstTick_data();
    void firstTick();
    void tickLabel_data();
    void tickLabel();
    void tickLabelOnDaylightSavingDays_data();
    void tickLabelOnDaylightSavingDays();
    void labelStride_data();
    void labelStride();
    void tickPixels_data();
    void tickPixels();
    void nonPositiveIntervalDrawsNothing_data();
    void nonPositiveIntervalDrawsNothing();
    void panelLookups();
    void clearKeepsWhatEachSeriesKeeps();
    void barGeometry_data();
    void barGeometry();
    void barTypes();
    void hitTestFollowsDrawnBand_data();
    void hitTestFollowsDrawnBand();
    void captionOnlyInsideRange_data();
    void captionOnlyInsideRange();
};

void ChartLibraryTest::axisToPixel_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<QRect>("plot");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("pixel");

    const QRect timeBar(112, 0, 864, 160);
    // 864 pixels for 86400 s is 100 s a pixel, so 3600 s is 36 pixels past the left edge: 112 + 36
    // = 148.
    QTest::newRow("one hour on a day") << true << timeBar << 0.0 << 86400.0 << 3600.0 << 148;
    QTest::newRow("window start") << true << timeBar << -43200.0 << 43200.0 << -43200.0 << 112;
    QTest::newRow("window end") << true << timeBar << -43200.0 << 43200.0 << 43200.0 << 976;
    // The value falls on pixel 1.5, and a half goes up to 2.
    QTest::newRow("half rounds up") << true << QRect(0, 0, 3, 10) << 0.0 << 2.0 << 1.0 << 2;
    // Here the value falls on -0.5 and must give 0. Rounding halves away from zero would give -1,
    // and a value would then shift by a pixel on crossing the plot's start.
    QTest::newRow("negative half rounds up") << true << QRect(0, 0, 2, 10) << 0.0 << 4.0 << -1.0 << 0;
    QTest::newRow("negative rounds to nearest") << true << QRect(0, 0, 2, 10) << 0.0 << 4.0 << -3.0 << -1;
    // Minimum and maximum are equal, so there is no scale to divide by; whatever the value, the
    // result is the plot's left edge.
    QTest::newRow("zero range maps to start") << true << timeBar << 500.0 << 500.0 << 9000.0 << 112;
    // 40 of 160 units over 157 pixels is 39.25, and the top of 5 makes 44.25, which rounds to 44.
    // The plot's left and width play no part.
    QTest::newRow("vertical uses top and height")
        << false << QRect(112, 5, 864, 157) << 0.0 << 160.0 << 40.0 << 44;
    // The window starts at 24, so 66 lies 42 units down, at one unit a pixel.
    QTest::newRow("vertical scrolled") << false << QRect(0, 0, 10, 160) << 24.0 << 184.0 << 66.0 << 42;
}

void ChartLibraryTest::axisToPixel()
{
    QFETCH(bool, horizontal);
    QFETCH(QRect, plot);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, value);
    QFETCH(int, pixel);

    TestPanel panel;
    panel.setPlotRect(plot);
    CChartAxis& axis = horizontal ? panel.horizontalAxis() : panel.verticalAxis();
    // Not inverted means that values grow away from the plot's left or top edge, as the table
    // assumes for both directions.
    axis.setInverted(false);
    axis.setRange(min, max);
    // The plot, direction and range are all set before this, so that the pixel read next reflects
    // the three together.
    axis.recompute();
    QCOMPARE(axis.toPixel(value), pixel);
}

void ChartLibraryTest::firstTick_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<int>("interval");
    QTest::addColumn<qint64>("tick");

    // The first tick is the smallest multiple of the interval that is not below the minimum. The
    // negative rows matter because integer division rounds towards zero: -7200.5 must still give
    // -7200, while -7199.5 has already passed that tick and gives 0.
    QTest::newRow("a little below -7200") << -7200.5 << 7200 << qint64(-7200);
    QTest::newRow("below -7200 by 100") << -7300.0 << 7200 << qint64(-7200);
    QTest::newRow("just above -7200") << -7199.5 << 7200 << qint64(0);
    QTest::newRow("1000") << 1000.0 << 7200 << qint64(7200);
    QTest::newRow("1000.5") << 1000.5 << 7200 << qint64(7200);
    QTest::newRow("zero") << 0.0 << 7200 << qint64(0);
    QTest::newRow("on a tick") << 14400.0 << 7200 << qint64(14400);
    // 43250 / 300 is 144.17, so the tick is number 145, at 43500.
    QTest::newRow("hour level") << 43250.0 << 300 << qint64(43500);
}

void ChartLibraryTest::firstTick()
{
    QFETCH(double, min);
    QFETCH(int, interval);
    QFETCH(qint64, tick);
    QCOMPARE(CAxisSeries::firstTick(min, interval), tick);
}

void ChartLibraryTest::tickLabel_data()
{
    QTest::addColumn<qint64>("tick");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("label");

    QTest::newRow("midnight after a day, 2 h") << qint64(86400) << 7200 << "00:00";
    // At a 12 h step the label is the bare hour, and a midnight that ends a day reads 24 rather
    // than 0. At the shorter steps in this table the same tick reads 00:00.
    QTest::newRow("midnight after a day, 12 h") << qint64(86400) << 43200 << "24";
    QTest::newRow("origin, 2 h") << qint64(0) << 7200 << "00:00";
    QTest::newRow("origin, 12 h") << qint64(0) << 43200 << "0";
    // Ticks before the origin belong to the previous day, so -3600 wraps to 23:00 instead of
    // giving a negative hour.
    QTest::newRow("hour before, 2 h") << qint64(-3600) << 7200 << "23:00";
    QTest::newRow("hour before, 12 h") << qint64(-3600) << 43200 << "23";
    QTest::newRow("half past ten") << qint64(37800) << 1800 << "10:30";
    QTest::newRow("second day's morning") << qint64(86400 + 7200) << 7200 << "02:00";
    QTest::newRow("six-hour step shows minutes") << qint64(21600) << 21600 << "06:00";
}

void ChartLibraryTest::tickLabel()
{
    QFETCH(qint64, tick);
    QFETCH(int, interval);
    QFETCH(QString, label);
    QCOMPARE(CAxisSeries::tickLabel(tick, interval), label);
}

// Europe/Berlin (the program's zone): 31 March 2024 has 23 hours, 27 October 2024 has 25. The
// label is the clock time that the bars and the centre caption show at that tick.
void ChartLibraryTest::tickLabelOnDaylightSavingDays_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<qint64>("tick");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("label");

    QTest::newRow("spring, before the change") << QDate(2024, 3, 31) << qint64(3600) << 3600 << "01:00";
    // Ticks count elapsed seconds from local midnight, not clock time. The clock skips from 02:00
    // to 03:00 on this day, so two hours after midnight it shows 03:00.
    QTest::newRow("spring, after the change") << QDate(2024, 3, 31) << qint64(7200) << 7200 << "03:00";
    QTest::newRow("spring, evening") << QDate(2024, 3, 31) << qint64(79200) << 7200 << "23:00";
    QTest::newRow("spring, next midnight") << QDate(2024, 3, 31) << qint64(82800) << 3600 << "00:00";
    QTest::newRow("spring, 12 h step") << QDate(2024, 3, 31) << qint64(43200) << 43200 << "13";
    // Three hours have passed, but the clock went back once, so it shows 02:00 for the second
    // time.
    QTest::newRow("autumn, repeated hour") << QDate(2024, 10, 27) << qint64(10800) << 3600 << "02:00";
    QTest::newRow("autumn, evening") << QDate(2024, 10, 27) << qint64(86400) << 7200 << "23:00";
    // The day is 25 hours long, so its closing midnight is at 90000 s and not at 86400.
    QTest::newRow("autumn, next midnight") << QDate(2024, 10, 27) << qint64(90000) << 43200 << "24";
    QTest::newRow("plain day, hour before") << QDate(2024, 5, 10) << qint64(-3600) << 7200 << "23:00";
}

void ChartLibraryTest::tickLabelOnDaylightSavingDays()
{
    QFETCH(QDate, day);
    QFETCH(qint64, tick);
    QFETCH(int, interval);
    QFETCH(QString, label);
    // The origin is midnight in local time, so the expected labels hold only when the process runs
    // in the zone named above the table.
    QCOMPARE(CAxisSeries::tickLabel(tick, interval, QDateTime(day, QTime(0, 0))), label);
}

void ChartLibraryTest::labelStride_data()
{
    QTest::addColumn<double>("pixelsPerTick");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("stride");

    QTest::newRow("room for every label") << 72.0 << 25 << 1;
    // A label needs its width and 4 pixels more: 25 + 4 = 29 fits at every tick, while 28.9 does
    // not and drops every second label.
    QTest::newRow("just room") << 29.0 << 25 << 1;
    QTest::newRow("one short") << 28.9 << 25 << 2;
    QTest::newRow("a quarter") << 8.0 << 25 << 4;
    // 29 ticks would give room enough, but the stride goes up by doubling, so the answer is 32. In
    // the row above, 2 * 8 = 16 is too little and 4 * 8 = 32 is enough.
    QTest::newRow("very narrow") << 1.0 << 25 << 32;
    // No stride gives room when ticks have no spacing, so the doubling has to stop at a fixed
    // limit.
    QTest::newRow("no width at all") << 0.0 << 25 << (1 << 20);
}

void ChartLibraryTest::labelStride()
{
    QFETCH(double, pixelsPerTick);
    QFETCH(int, labelWidth);
    QFETCH(int, stride);
    QCOMPARE(CAxisSeries::labelStride(pixelsPerTick, labelWidth), stride);
}

void ChartLibraryTest::tickPixels_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QList<int>>("tickLefts");

    // 864 pixels for a day: 72 pixels per two hours; a tick fills the pixel before its own and itself.
    QList<int> day{0}; // the tick on the minimum moves one pixel right
    // Tick k has pixel 72 * k and also fills the one before it, so its left column is 72 * k - 1,
    // for example 71 for the first inner tick.
    for (int k = 1; k < 12; ++k)
        day << 72 * k - 1;
    // Drawn unmoved, this tick would fill 863 and 864, and 864 is already outside the plot. Moved,
    // it fills 862 and 863.
    day << 862; // the tick on the maximum moves one pixel left
    QTest::newRow("whole day") << 0.0 << 86400.0 << day;

    QList<int> shifted;
    // 1000 s is 10 pixels, so the ticks slide left by 10: the first starts at 61 and the twelfth
    // at 853. None lies on an edge, so none is moved.
    for (int k = 1; k <= 12; ++k)
        shifted << 72 * k - 10 - 1;
    QTest::newRow("starting at 1000 s") << 1000.0 << 87400.0 << shifted;
}

void ChartLibraryTest::tickPixels()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QList<int>, tickLefts);

    TestPanel panel;
    panel.setPlotRect(QRect(0, 0, 864, 60));
    panel.horizontalAxis().setRange(min, max);
    // The panel takes ownership of an added series and deletes it, so the series is made with new
    // and never deleted here. The pointer stays good while the panel lives.
    auto* axis = new CAxisSeries;
    axis->tickColor = tickColour;
    axis->setInterval(7200);
    panel.addSeries(axis);

    const QImage image = panel.render(QSize(864, 60));
    // A tick's top row is 18 above tickBase; half its height further down is a row that crosses
    // every tick.
    const int tickRow = axis->tickBase - 18 + axis->tickHeight / 2;
    QCOMPARE(runStarts(image, tickRow, tickColour), tickLefts);
    // Each tick is two pixels wide and seven high.
    const int firstInner = tickLefts.at(1);
    QCOMPARE(spanOfColour(image, tickRow, tickColour).first, tickLefts.first());
    QCOMPARE(QColor(image.pixel(firstInner + 1, tickRow)), tickColour);
    QCOMPARE(QColor(image.pixel(firstInner + 2, tickRow)), blank);
    QCOMPARE(bandOfColour(image, firstInner, tickColour),
             qMakePair(axis->tickBase - 18, axis->tickBase - 12));
}

void ChartLibraryTest::nonPositiveIntervalDrawsNothing_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("none") << -1;
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -7200;
}

void ChartLibraryTest::nonPositiveIntervalDrawsNothing()
{
    QFETCH(int, interval);
    TestPanel panel;
    panel.setPlotRect(QRect(0, 0, 864, 60));
    panel.horizontalAxis().setRange(0, 86400);
    auto* axis = new CAxisSeries;
    axis->setInterval(interval);
    panel.addSeries(axis);

    QImage empty(864, 60, QImage::Format_RGB32);
    empty.fill(blank);
    // The whole picture is compared, so lines and labels are ruled out as well as ticks.
    QCOMPARE(panel.render(QSize(864, 60)), empty);
}

void ChartLibraryTest::panelLookups()
{
    int deaths = 0;
    {
        // The inner block ends the panel's life before the last check, which can then see that the
        // panel deleted its series, and did so once.
        TestPanel panel;
        QCOMPARE(panel.seriesCount(), 0);
        QVERIFY(!panel.seriesAt(0));
        QVERIFY(!panel.firstSeriesOfType(CTimeRectSeries::SeriesType));

        auto* bars1 = new CTimeRectSeries;
        auto* counted = new CountedSeries(&deaths);
        auto* bars2 = new CTimeRectSeries;
        panel.addSeries(bars1);
        panel.addSeries(counted);
        panel.addSeries(bars2);

        QCOMPARE(bars1->panel(), &panel);
        QCOMPARE(panel.seriesAt(1), counted);
        QVERIFY(!panel.seriesAt(-1));
        QVERIFY(!panel.seriesAt(3));
        QCOMPARE(panel.firstSeriesOfType(CTimeRectSeries::SeriesType), bars1);
        QVERIFY(!panel.firstSeriesOfType(CAxisSeries::SeriesType));

        QVector<CChartSeries*> found;
        panel.seriesOfType(CTimeRectSeries::SeriesType, found);
        // The second call shows that results are appended to the list and that earlier entries
        // stay. A caller that reuses a list has to empty it first.
        panel.seriesOfType(CTimeRectSeries::SeriesType, found);
        QCOMPARE(found, (QVector<CChartSeries*>{bars1, bars2, bars1, bars2}));
        QCOMPARE(deaths, 0);
    }
    QCOMPARE(deaths, 1);
}

// What survives Clear differs by series: the bar series keeps its points, the caption loses its
// points and text, and the background keeps its row names. Code that refills a chart has to know
// which parts it must set again.
void ChartLibraryTest::clearKeepsWhatEachSeriesKeeps()
{
    CTimeRectSeries bars;
    bars.addPoint(1, 2);
    bars.addBar(QPoint(0, 0), QPoint(10, 10), QBrush(Qt::red), 1);
    bars.addBar(QPoint(0, 0), QPoint(10, 10), QBrush(Qt::red), 2);
    bars.setTypeFilter({2});
    bars.Clear();
    QVERIFY(bars.bars().isEmpty());
    QCOMPARE(bars.typeFilter(), QList<int>{-1});
    QCOMPARE(bars.xValues().size(), 1); // bars only: the points stay

    CMouseTextSeries caption;
    caption.text = QStringLiteral("12:00:00");
    caption.addPoint(1, 2);
    caption.Clear();
    // The cleared text is one space, not an empty string, so isEmpty would not detect it.
    QCOMPARE(caption.text, QStringLiteral(" "));
    QVERIFY(caption.xValues().isEmpty());

    CBackGroundSeries background;
    background.setRowNames({QStringLiteral("a"), QStringLiteral("b")});
    background.addPoint(0, 32);
    background.Clear();
    QVERIFY(background.yValues().isEmpty());
    QCOMPARE(background.rowNames(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void ChartLibraryTest::barGeometry_data()
{
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("x2");
    QTest::addColumn<int>("left");  // -1: not drawn
    QTest::addColumn<int>("right"); // last pixel drawn

    // 100 pixels for 1000 s: ten seconds a pixel.
    QTest::newRow("inside") << 100 << 300 << 10 << 29;
    QTest::newRow("wholly before") << -500 << -100 << -1 << -1;
    QTest::newRow("wholly after") << 1100 << 1200 << -1 << -1;
    QTest::newRow("covers the range") << -100 << 2000 << 0 << 99;
    QTest::newRow("starts before") << -100 << 300 << 0 << 29;
    QTest::newRow("ends after") << 900 << 1500 << 90 << 99;
    // 5 s is half a pixel wide, yet a very short bar must still leave one column visible.
    QTest::newRow("narrower than two pixels") << 500 << 505 << 50 << 50;
    // A bar that merely touches the minimum counts as in range and shows as one column at the
    // edge.
    QTest::newRow("ends on the minimum") << -100 << 0 << 0 << 0;
}

void ChartLibraryTest::barGeometry()
{
    QFETCH(int, x1);
    QFETCH(int, x2);
    QFETCH(int, left);
    QFETCH(int, right);

    TestPanel panel;
    panel.setPlotRect(QRect(0, 0, 100, 50));
    panel.horizontalAxis().setRange(0, 1000);
    auto* bars = new CTimeRectSeries;
    bars->addBar(QPoint(x1, 10), QPoint(x2, 20), QBrush(barColour), 0);
    panel.addSeries(bars);

    // The image is twice as wide as the plot, so a bar not cut off at the plot's right edge would
    // show beyond column 99.
    const QImage image = panel.render(QSize(200, 50));
    QCOMPARE(spanOfColour(image, 15, barColour), qMakePair(left, right));
    // The y values are used as pixels here, with the lower edge exclusive, so 10 to 20 fills rows
    // 10 to 19.
    if (left >= 0)
        QCOMPARE(bandOfColour(image, left, barColour), qMakePair(10, 19));
}

void ChartLibraryTest::barTypes()
{
    TestPanel panel;
    panel.setPlotRect(QRect(0, 0, 100, 50));
    panel.horizontalAxis().setRange(0, 1000);
    auto* bars = new CTimeRectSeries;
    bars->addBar(QPoint(0, 10), QPoint(200, 20), QBrush(Qt::red), 1);
    bars->addBar(QPoint(500, 10), QPoint(700, 20), QBrush(Qt::blue), 2);
    panel.addSeries(bars);

    QImage image = panel.render(QSize(100, 50));
    // At ten seconds a pixel the red bar covers columns 0 to 19 and the blue one 50 to 69, so
    // columns 10 and 60 are well inside them.
    QCOMPARE(QColor(image.pixel(10, 15)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(60, 15)), QColor(Qt::blue));

    bars->setTypeFilter({2});
    image = panel.render(QSize(100, 50));
    QCOMPARE(QColor(image.pixel(10, 15)), blank);
    QCOMPARE(QColor(image.pixel(60, 15)), QColor(Qt::blue));

    bars->Clear();
    image = panel.render(QSize(100, 50));
    QCOMPARE(QColor(image.pixel(10, 15)), blank);
    QCOMPARE(QColor(image.pixel(60, 15)), blank);
}

void ChartLibraryTest::hitTestFollowsDrawnBand_data()
{
    QTest::addColumn<int>("plotHeight");
    QTest::addColumn<double>("scroll");

    QTest::newRow("one unit a pixel") << 160 << 0.0;
    QTest::newRow("application height") << 157 << 0.0;
    // 157 pixels for 160 units makes a unit slightly less than a pixel: the bar's edges fall at
    // 41.2 and 53.0. Hit testing has to agree with the rounded rows that were painted, not with
    // the unrounded values.
    QTest::newRow("application height, scrolled") << 157 << 24.0;
    QTest::newRow("short view, scrolled") << 120 << 10.0;
}

void ChartLibraryTest::hitTestFollowsDrawnBand()
{
    QFETCH(int, plotHeight);
    QFETCH(double, scroll);

    TestPanel panel;
    panel.setPlotRect(QRect(0, 0, 100, plotHeight));
    panel.horizontalAxis().setRange(0, 1000);
    panel.verticalAxis().setInverted(false);
    panel.verticalAxis().setRange(scroll, scroll + 160);
    auto* bars = new CTimeRectSeries;
    // Sends the bar's y values through the vertical axis, so scrolling and plot height move the
    // band.
    bars->yOnAxis = true;
    bars->addBar(QPoint(100, 66), QPoint(200, 78), QBrush(barColour), 0);
    panel.addSeries(bars);

    QVERIFY(!bars->hitTest(QPoint(0, -1))); // nothing drawn yet
    const QImage image = panel.render(QSize(100, plotHeight));
    // The band is read from the picture and not calculated, so the test holds whatever way the
    // edges are rounded. Column 15 is the middle of the bar, which spans 10 to 20.
    const auto band = bandOfColour(image, 15, barColour);
    // Without a painted bar the band would be -1 and the row checks below would say nothing.
    QVERIFY(band.first >= 0);

    // Any x: the test answers for the row.
    QVERIFY(bars->hitTest(QPoint(90, band.first)));
    QVERIFY(bars->hitTest(QPoint(15, band.second)));
    QVERIFY(!bars->hitTest(QPoint(15, band.first - 1)));
    QVERIFY(!bars->hitTest(QPoint(15, band.second + 1)));

    // A draw with the bar out of view leaves nothing to hit.
    panel.horizontalAxis().setRange(5000, 6000);
    // The picture is not needed; it is the draw itself that renews the rows hitTest answers for.
    // Changing the range alone is not relied on.
    panel.render(QSize(100, plotHeight));
    QVERIFY(!bars->hitTest(QPoint(15, band.first)));
}

void ChartLibraryTest::captionOnlyInsideRange_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("drawn");

    // Both ends of the range are inclusive, so a caption exactly on either limit is drawn.
    QTest::newRow("at the minimum") << 1000.0 << true;
    QTest::newRow("at the maximum") << 2000.0 << true;
    QTest::newRow("just below") << 999.0 << false;
    QTest::newRow("just above") << 2001.0 << false;
}

void ChartLibraryTest::captionOnlyInsideRange()
{
    QFETCH(double, position);
    QFETCH(bool, drawn);

    TestPanel panel;
    panel.setPlotRect(QRect(0, 0, 100, 50));
    panel.horizontalAxis().setRange(1000, 2000);
    auto* caption = new CMouseTextSeries;
    caption->textColor = Qt::white;
    caption->text = QStringLiteral("12:00:00");
    caption->position = position;
    panel.addSeries(caption);

    const QImage image = panel.render(QSize(200, 50));
    QImage empty(200, 50, QImage::Format_RGB32);
    empty.fill(blank);
    // Only whether something was painted is asked, not where, so the result does not hang on the
    // font's metrics.
    QCOMPARE(image != empty, drawn);
}

int runChartLibraryTests(int argc, char** argv)
{
    ChartLibraryTest test;
    // qExec returns the number of failed tests, which main adds to those of the other classes.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chartlibrary.moc"
