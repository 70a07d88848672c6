/*
 * Tests CMultiTimeSlider and its chart view as a user meets them: window limits, zoom levels,
 * played time, painted bars, clicks, drags, the hover caption and enter/leave timing. init() shows
 * a slider of fixed size with 16 rows and one day, so pixel positions can be worked out by hand.
 * Tests then send mouse or wheel events or call slots, and check the axis range, the signals or
 * the pixels of a grabbed image. Painting lags behind changes, so helpers such as grabbed()
 * deliver queued events before anything is read. Functions ending in _data supply the rows for the
 * test of the same name.
 */
#include "Screens.h"
#include "TestSupport.h"
#include "TimeSlider/ChartSeries.h"
#include "TimeSlider/MultiChartView.h"
#include "TimeSlider/MultiTimeSlider.h"

#include <QToolButton>
#include <QtTest>
#include <memory>
#include <tolvaro/VerScrollBar.h>

namespace {

const QDate day(2024, 5, 10);
// The colour expected for a bar whose item carries no brush.
const QColor defaultBar(113, 160, 250);
const QColor centreLine("#F0DE68");

// What one scale level must show. In each row of the table the span is twelve ticks long, for
// example 7200 / 600 at level 12.
struct LevelRow
{
    int level;
    double span;
    int interval;
};
// Visible span and tick step of each scale level.
const LevelRow levels[] = {
    {9, 86400, 7200}, {10, 43200, 3600}, {11, 21600, 1800}, {12, 7200, 600}, {13, 3600, 300}};

// The caption in local time. It is built from absolute seconds, so it also holds on days when the
// clocks change.
QString captionOf(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The type is set in any case, but the brush role is left unset when no brush is given, which is
// how a test asks for the default bar colour.
CDateTimePair item(const QDateTime& begin, const QDateTime& end, const QBrush& brush = QBrush(), int type = 0)
{
    CDateTimePair pair(begin, end);
    pair.setData(type, TimeBarTypeRole);
    if (brush.style() != Qt::NoBrush)
        pair.setData(brush, TimeBarBrushRole);
    return pair;
}

// A time relative to the test day: at(-1, 22) is 22:00 on 9 May.
QDateTime at(int dayOffset, int hour, int minute = 0)
{
    return QDateTime(day.addDays(dayOffset), QTime(hour, minute));
}

// Looks for any clearly red pixel. The limits are loose because the edges of text blend with the
// background. The area is clipped to the image first; if nothing remains, the loops do not run and
// the result is false.
bool hasReddish(const QImage& image, const QRect& area)
{
    const QRect box = area.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                return true;
        }
    }
    return false;
}

} // namespace

// The time bar at 1077 by 160 pixels: a plot of 864 pixels from x = 112, so a day at level 9 is
// 100 seconds a pixel, and one vertical unit a pixel, so row r's bars fill y = 26r + 40 to 26r + 51.
class TimeSliderTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void initialState();
    void windowLimits_data();
    void windowLimits();
    void scaleLevels_data();
    void scaleLevels();
    void zoomKeepsCentreInsideLimits_data();
    void zoomKeepsCentreInsideLimits();
    void playTimeCentres_data();
    void playTimeCentres();
    void playTimeIgnoredWhileUserMoves_data();
    void playTimeIgnoredWhileUserMoves();
    void barsPaintedAtExpectedPixels();
    void badRowChangesNothing();
    void clickGivesRowAndTime_data();
    void clickGivesRowAndTime();
    void clickHitsDrawnBar_data();
    void clickHitsDrawnBar();
    void dragGivesCentreTime_data();
    void dragGivesCentreTime();
    void hoverCaption();
    void hoverCaptionFollowsWheelZoom_data();
    void hoverCaptionFollowsWheelZoom();
    void hoverCaptionClearOfCentreTime_data();
    void hoverCaptionClearOfCentreTime();
    void overlappingBarsKeepTheirOrder();
    void daylightSavingDayReadsAsTheClock();
    void headerBandHitsNoRow();
    void pressOutsidePlotIsNoDrag();
    void narrowBarThinsLabels();
    void enterLeaveTiming();

private:
    // Shows the time bar at this size and waits until the chart has been rendered for it; false on
    // a timeout.
    bool showAt(const QSize& size);
    QPair<double, double> range() const;
    // Added to an offset in seconds on the axis, this gives an absolute time.
    qint64 originSecs() const { return m_slider->origin().toSecsSinceEpoch(); }
    QImage grabbed();
    void press(const QPoint& pos);
    void release(const QPoint& pos);
    void wheel(const QPoint& pos, int delta);
    // Finds one of the view's buttons by object name; null if there is none.
    QToolButton* button(const char* name) const
    {
        return m_view->findChild<QToolButton*>(QLatin1String(name));
    }

    std::unique_ptr<CMultiTimeSlider> m_slider;
    // Borrowed from m_slider and reset along with it.
    CMultiChartView* m_view = nullptr;
};

// Each test starts at level 9 with 0 to 86400 visible, noon in the middle and no bars.
void TimeSliderTest::init()
{
    m_slider = std::make_unique<CMultiTimeSlider>();
    m_view = m_slider->chartView();
    m_slider->setRowCount(16);
    m_slider->setDateRange(day, day);
    QVERIFY(showAt(QSize(1077, 160)));
    // The window system's enter, which QTest's mouse functions do not send.
    const QPointF inside(500, 150);
    QEnterEvent enter(inside, inside, QPointF(m_slider->mapToGlobal(inside.toPoint())));
    // Sent to the window and not to the widget, so that Qt itself works out which child lies under
    // the point and marks it. The check below confirms that the view was chosen.
    QCoreApplication::sendEvent(m_slider->windowHandle(), &enter);
    QVERIFY(m_view->underMouse());
}

void TimeSliderTest::cleanup()
{
    m_slider.reset();
    m_view = nullptr;
}

// An exposed window is not enough: the chart is rendered into a cached pixmap, which can still
// have the old size. The second wait ends when the pixmap matches, so tests do not measure pixels
// of an outdated chart.
bool TimeSliderTest::showAt(const QSize& size)
{
    m_slider->resize(size);
    m_slider->show();
    if (!QTest::qWaitForWindowExposed(m_slider.get()))
        return false;
    return QTest::qWaitFor([&] { return m_view->cachedChart().size() == size; }, 10000);
}

QPair<double, double> TimeSliderTest::range() const
{
    double min = 0;
    double max = 0;
    m_view->horizontalAxis().getRange(&min, &max);
    return {min, max};
}

// Queued events go first, so that a pending redraw is included in the picture. RGB32 has no alpha,
// so colours can be compared exactly.
QImage TimeSliderTest::grabbed()
{
    QCoreApplication::sendPostedEvents();
    return m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Moves the mouse to the point first, so the view has seen the position before the button goes
// down.
void TimeSliderTest::press(const QPoint& pos)
{
    QTest::mouseMove(m_view, pos);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, pos);
}

// Does not move the mouse: a press and release at one point make a click, while a drag needs its
// own move in between.
void TimeSliderTest::release(const QPoint& pos)
{
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, pos);
}

// A wheel turn at pos (the view lies at the time bar's origin). Qt passes only spontaneous wheel
// events from the view on to the time bar, so this one goes to the time bar itself.
void TimeSliderTest::wheel(const QPoint& pos, int delta)
{
    // The turn is in the vertical angle delta; the pixel delta stays empty.
    QWheelEvent event(QPointF(pos), QPointF(m_slider->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_slider.get(), &event);
}

// Uses a slider of its own, because init() has already given m_slider a row count and a date
// range.
void TimeSliderTest::initialState()
{
    CMultiTimeSlider fresh;
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    double min = 0;
    double max = 0;
    fresh.chartView()->horizontalAxis().getRange(&min, &max);
    QCOMPARE(fresh.origin(), midnight);
    QCOMPARE(min, 0.0);
    QCOMPARE(max, 86400.0);
    QCOMPARE(fresh.scaleLevel(), 9);
    QVERIFY(!fresh.isDragging());
    QCOMPARE(fresh.chartView()->firstSeriesOfType(CAxisSeries::SeriesType)->interval(), 7200);
    // The centre caption stands 43200 seconds after the origin, the middle of the visible day.
    QCOMPARE(fresh.chartView()->timeText(), captionOf(midnight.toSecsSinceEpoch() + 43200));
}

void TimeSliderTest::windowLimits_data()
{
    // The window may run half a day past the end of the range, so upper is the real length of the
    // range plus 43200. One day gives 86400 + 43200 = 129600; the 23-hour day gives 82800 + 43200
    // = 126000. The two clock-change rows need a local time zone that changes on those dates.
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<double>("upper");

    QTest::newRow("one day") << day << day << 129600.0;
    QTest::newRow("23-hour day") << QDate(2024, 3, 31) << QDate(2024, 3, 31) << 126000.0;
    QTest::newRow("25-hour day") << QDate(2024, 10, 27) << QDate(2024, 10, 27) << 133200.0;
    QTest::newRow("three days") << day << day.addDays(2) << 302400.0;
}

void TimeSliderTest::windowLimits()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(double, upper);

    m_slider->setDateRange(first, last);
    QCOMPARE(m_slider->origin(), QDateTime(first, QTime(0, 0)));
    QCOMPARE(range(), qMakePair(0.0, 86400.0)); // noon of the first day in the middle

    // Sixty moves are enough to reach the limit; further moves there change nothing. At the lower
    // limit the window's centre is the first midnight of the range.
    for (int i = 0; i < 60; ++i)
        m_slider->MoveLeft();
    // A move also sets the dragging state, although no mouse button was pressed.
    QVERIFY(m_slider->isDragging());
    QCOMPARE(range(), qMakePair(-43200.0, 43200.0));
    for (int i = 0; i < 60; ++i)
        m_slider->MoveRight();
    // The span stays one day at the limit: for a single day the window ends up at 43200 to 129600,
    // with the closing midnight in the middle.
    QCOMPARE(range(), qMakePair(upper - 86400, upper));
    QCOMPARE(m_view->timeText(), captionOf(originSecs() + qint64(upper) - 43200));
}

void TimeSliderTest::scaleLevels_data()
{
    QTest::addColumn<int>("startLevel");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("level");

    // The names run against expectation: OnSlotZoomOut raises the level and narrows the window,
    // OnSlotZoomIn lowers it and widens the window. Levels stay within 9 to 13.
    QTest::newRow("zoom out narrows") << 9 << "out" << 10;
    QTest::newRow("zoom in widens") << 12 << "in" << 11;
    QTest::newRow("zoom in stops at 9") << 9 << "in" << 9;
    QTest::newRow("zoom out stops at 13") << 13 << "out" << 13;
    QTest::newRow("wheel up widens") << 10 << "wheel up" << 9;
    QTest::newRow("wheel up stops at 9") << 9 << "wheel up" << 9;
    QTest::newRow("wheel down narrows") << 12 << "wheel down" << 13;
    QTest::newRow("wheel down stops at 13") << 13 << "wheel down" << 13;
    // An event without a vertical turn has a delta of 0 and is handled like a negative one, so 11
    // becomes 12.
    QTest::newRow("sideways wheel counts as down") << 11 << "wheel none" << 12;
}

void TimeSliderTest::scaleLevels()
{
    QFETCH(int, startLevel);
    QFETCH(QString, action);
    QFETCH(int, level);

    // Starts at level 9 and goes up one level a call. A start level above 13 would never be
    // reached, and the loop would not end.
    while (m_slider->scaleLevel() < startLevel)
        m_slider->OnSlotZoomOut();
    QCOMPARE(m_slider->scaleLevel(), startLevel);

    if (action == QLatin1String("in")) {
        m_slider->OnSlotZoomIn();
    } else if (action == QLatin1String("out")) {
        m_slider->OnSlotZoomOut();
    } else {
        // 120 is the angle delta of one ordinary wheel notch; "wheel none" falls through to 0.
        const int delta = action == QLatin1String("wheel up")     ? 120
                          : action == QLatin1String("wheel down") ? -120
                                                                  : 0;
        const QPointF pos(500, 80);
        QWheelEvent wheel(pos, QPointF(m_slider->mapToGlobal(pos.toPoint())), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_slider.get(), &wheel);
    }

    QCOMPARE(m_slider->scaleLevel(), level);
    // The table begins at level 9, so level 12 is entry 3.
    const LevelRow& expected = levels[level - 9];
    QCOMPARE(range().second - range().first, expected.span);
    QCOMPARE(m_view->firstSeriesOfType(CAxisSeries::SeriesType)->interval(), expected.interval);
}

void TimeSliderTest::zoomKeepsCentreInsideLimits_data()
{
    QTest::addColumn<int>("move"); // 0: centred on 10:00 by the played time; -1/+1: moved to a limit
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");

    // Widening from level 13 to 12 doubles the span from 3600 to 7200 around the centre: 36000
    // gives 32400 to 39600.
    QTest::newRow("centre kept") << 0 << 32400.0 << 39600.0;
    // The hour at the limit is -43200 to -39600 with its centre at -41400. Widened evenly it would
    // begin at -45000, so it is shifted back to begin at -43200.
    QTest::newRow("pushed back at the lower limit") << -1 << -43200.0 << -36000.0;
    // The mirror case: around 127800 the window would end at 131400, past the limit of 129600.
    QTest::newRow("pushed back at the upper limit") << 1 << 122400.0 << 129600.0;
}

void TimeSliderTest::zoomKeepsCentreInsideLimits()
{
    QFETCH(int, move);
    QFETCH(double, min);
    QFETCH(double, max);

    while (m_slider->scaleLevel() < 13)
        m_slider->OnSlotZoomOut();
    if (move == 0) {
        m_slider->setPlayTime(time_t(originSecs() + 36000));
        QCOMPARE(range(), qMakePair(34200.0, 37800.0));
    }
    // At level 13 the noon window begins at 41400, which is 84600 seconds from the lower limit,
    // hence the large count. With move at 0 the loop is skipped.
    for (int i = 0; move != 0 && i < 400; ++i) {
        if (move < 0)
            m_slider->MoveLeft();
        else
            m_slider->MoveRight();
    }
    m_slider->OnSlotZoomIn();
    QCOMPARE(range(), qMakePair(min, max));
}

void TimeSliderTest::playTimeCentres_data()
{
    QTest::addColumn<qint64>("played");
    QTest::addColumn<qint64>("centre");

    QTest::newRow("inside the range") << qint64(36000) << qint64(36000);
    // Played times outside the range are held at its ends: -7200 centres on 0, and 91400 on 86400.
    QTest::newRow("before the range") << qint64(-7200) << qint64(0);
    QTest::newRow("after the range") << qint64(86400 + 5000) << qint64(86400);
}

void TimeSliderTest::playTimeCentres()
{
    QFETCH(qint64, played);
    QFETCH(qint64, centre);

    // At level 10 half the span is 21600, so the three rows give windows of 14400 to 57600, -21600
    // to 21600 and 64800 to 108000.
    m_slider->OnSlotZoomOut(); // 12 hours
    m_slider->setPlayTime(time_t(originSecs() + played));
    QCOMPARE(range(), qMakePair(double(centre) - 21600, double(centre) + 21600));
    QCOMPARE(m_view->timeText(), captionOf(originSecs() + centre));
}

void TimeSliderTest::playTimeIgnoredWhileUserMoves_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("mouse held in the plot") << "mouse";
    QTest::newRow("move button held") << "button";
    QTest::newRow("move button, drag cancelled by the page") << "cancel";
}

void TimeSliderTest::playTimeIgnoredWhileUserMoves()
{
    QFETCH(QString, gesture);

    // Centres on 10:00 first: 36000 minus and plus 43200.
    m_slider->setPlayTime(time_t(originSecs() + 36000));
    QCOMPARE(range(), qMakePair(-7200.0, 79200.0));

    const QPoint inPlot(500, 150);
    QToolButton* moveLeft = button("TimeSlider_MoveLeft");
    if (gesture == QLatin1String("mouse"))
        press(inPlot);
    else
        QTest::mousePress(moveLeft, Qt::LeftButton);
    QVERIFY(m_slider->isDragging());
    // Read after the press, because pressing a move button may itself have shifted the window. The
    // played time that follows must leave this range alone.
    const auto held = range();

    m_slider->setPlayTime(time_t(originSecs() + 50000));
    QCOMPARE(range(), held);

    // Each gesture ends in its own way. In the "cancel" row the button stays down and
    // setDragging(false) alone ends the dragging state.
    if (gesture == QLatin1String("mouse"))
        release(inPlot);
    else if (gesture == QLatin1String("button"))
        QTest::mouseRelease(moveLeft, Qt::LeftButton);
    else
        m_slider->setDragging(false);
    QVERIFY(!m_slider->isDragging());

    // The same time that was ignored during the gesture now moves the window, to 6800 to 93200.
    m_slider->setPlayTime(time_t(originSecs() + 50000));
    QCOMPARE(range(), qMakePair(50000.0 - 43200, 50000.0 + 43200));
    // The button is still down in this row; letting it go keeps the press from outlasting the
    // test.
    if (gesture == QLatin1String("cancel"))
        QTest::mouseRelease(moveLeft, Qt::LeftButton);
}

void TimeSliderTest::barsPaintedAtExpectedPixels()
{
    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    const QColor blue(0, 0, 255);
    // 01:00 is 3600 seconds, 36 pixels into the plot, so x = 148. 03:00 lies 108 pixels in, at x =
    // 220, and the last pixel painted is the one before, 219.
    m_slider->addRowItems({item(at(0, 1), at(0, 3), red, 3)}, 0);
    // Clipped at the left edge of the plot: the two hours that fall on the day fill x = 112 to
    // 183.
    m_slider->addRowItems({item(at(-1, 22), at(0, 2))}, 1);         // begins the day before
    m_slider->addRowItems({item(at(-1, 12), at(1, 12), green)}, 2); // spans the whole range
    m_slider->addRowItems({item(at(-1, 10), at(-1, 11))}, 3);       // wholly before
    // Clipped at the right edge: 23:00 is 828 pixels in, so x = 940 to 975.
    m_slider->addRowItems({item(at(0, 23), at(1, 1), blue)}, 4);    // ends the day after

    const QImage image = grabbed();
    QCOMPARE(spanOfColour(image, 45, red), qMakePair(148, 219));
    QCOMPARE(bandOfColour(image, 150, red), qMakePair(40, 51));
    QCOMPARE(spanOfColour(image, 70, defaultBar), qMakePair(112, 183));
    QCOMPARE(bandOfColour(image, 150, defaultBar), qMakePair(66, 77));
    QCOMPARE(spanOfColour(image, 97, green), qMakePair(112, 975));
    // Row 3 fills y = 118 to 129, so 123 would cross its bar if one were painted; -1, -1 means
    // that the colour was not found.
    QCOMPARE(spanOfColour(image, 123, defaultBar), qMakePair(-1, -1));
    QCOMPARE(spanOfColour(image, 150, blue), qMakePair(940, 975));
    // bars() is keyed by record type, and this row's item was given type 3.
    QVERIFY(static_cast<CTimeRectSeries*>(m_view->seriesAt(0))->bars().contains(3));

    // The centre marker is drawn over the cached chart, not into it.
    QCOMPARE(QColor(image.pixel(543, 120)), centreLine);
    QVERIFY(QColor(m_view->cachedChart().toImage().pixel(543, 120)) != centreLine);
}

void TimeSliderTest::badRowChangesNothing()
{
    // Lets any pending rendering finish, so that it cannot change the key after it has been read.
    QCoreApplication::sendPostedEvents();
    // A pixmap's cache key changes when its content does, so an equal key later shows that the
    // chart was not rendered again.
    const qint64 key = m_view->cachedChart().cacheKey();
    const QVector<CDateTimePair> items{item(at(0, 1), at(0, 3))};
    // The rows are 0 to 15; -1 and 16 are the nearest values outside at either end.
    m_slider->addRowItems(items, -1);
    m_slider->addRowItems(items, 16);
    m_slider->clearRowBars(16);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_view->cachedChart().cacheKey(), key);
    for (int row = 0; row < 16; ++row)
        QVERIFY(static_cast<CTimeRectSeries*>(m_view->seriesAt(row))->bars().isEmpty());
}

void TimeSliderTest::clickGivesRowAndTime_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("row"); // -1: no click reported
    QTest::addColumn<qint64>("offset");

    // The time comes from the pixel: (184 - 112) * 100 = 7200.
    QTest::newRow("on row 0's bar") << QPoint(184, 45) << 0 << qint64(7200);
    // A row that has bars answers along its whole width, also between and beyond them: (700 - 112)
    // * 100 = 58800.
    QTest::newRow("row 0 away from its bar") << QPoint(700, 45) << 0 << qint64(58800);
    QTest::newRow("row 1") << QPoint(501, 70) << 1 << qint64(38900);
    // y = 97 is inside row 2's band of 92 to 103, but the row holds no bars and reports nothing.
    QTest::newRow("row without bars") << QPoint(300, 97) << -1 << qint64(0);
    // Row 0 ends at y = 51 and row 1 begins at 66.
    QTest::newRow("between two rows") << QPoint(300, 60) << -1 << qint64(0);
    QTest::newRow("left of the plot") << QPoint(60, 45) << -1 << qint64(0);
}

void TimeSliderTest::clickGivesRowAndTime()
{
    QFETCH(QPoint, pos);
    QFETCH(int, row);
    QFETCH(qint64, offset);

    m_slider->addRowItems({item(at(0, 1), at(0, 3)), item(at(0, 5), at(0, 6))}, 0);
    m_slider->addRowItems({item(at(0, 5), at(0, 6))}, 1);
    // Queued events are delivered first, so that the click meets the rows with their new bars.
    QCoreApplication::sendPostedEvents();

    QSignalSpy clicks(m_slider.get(), &CMultiTimeSlider::MouseClick);
    QSignalSpy drags(m_slider.get(), &CMultiTimeSlider::Mousedrag);
    press(pos);
    release(pos);
    // Without a move between press and release this is a click and must not be reported as a drag
    // as well.
    QCOMPARE(drags.count(), 0);
    QCOMPARE(clicks.count(), row < 0 ? 0 : 1);
    if (row >= 0) {
        QCOMPARE(clicks.first().at(0).toInt(), row);
        QCOMPARE(clicks.first().at(1).toLongLong(), originSecs() + offset);
    }
}

void TimeSliderTest::clickHitsDrawnBar_data()
{
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("row");

    QTest::newRow("first row") << 0 << 0;
    QTest::newRow("last row in view") << 0 << 4;
    QTest::newRow("scrolled one step") << 24 << 1;
    QTest::newRow("scrolled far") << 120 << 7;
}

// At the application's height of 157 pixels a row unit is less than a pixel; a click on any
// pixel row of a visible bar must hit that row, and one just outside must not.
void TimeSliderTest::clickHitsDrawnBar()
{
    QFETCH(int, scroll);
    QFETCH(int, row);

    QVERIFY(showAt(QSize(1077, 157)));
    m_view->findChild<zemui::VerScrollBar*>()->setValue(scroll);
    m_slider->addRowItems({item(at(0, 1), at(0, 20))}, row);
    const QImage image = grabbed();
    // The edges are read from the picture rather than computed, so the test compares clicks with
    // what was really drawn. x = 300 is 18800 seconds, well inside the bar.
    const auto band = bandOfColour(image, 300, defaultBar);
    // Also fails when no bar was found, as that gives -1. The bar must begin below the header
    // band, so that the probe just above it lands between the rows and not on the header.
    QVERIFY(band.first > 32);

    const QList<QPair<int, bool>> probes{
        {band.first, true}, {band.second, true}, {band.first - 1, false}, {band.second + 1, false}};
    for (const auto& probe : probes) {
        // A new spy for each probe, so that every count starts at zero.
        QSignalSpy clicks(m_slider.get(), &CMultiTimeSlider::MouseClick);
        const QPoint pos(300, probe.first);
        press(pos);
        release(pos);
        QVERIFY2(clicks.count() == (probe.second ? 1 : 0),
                 qPrintable(QStringLiteral("y = %1").arg(probe.first)));
        if (probe.second)
            QCOMPARE(clicks.first().at(0).toInt(), row);
    }
}

void TimeSliderTest::dragGivesCentreTime_data()
{
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("releaseX");
    QTest::addColumn<double>("min");
    QTest::addColumn<bool>("signalled");

    // 36 pixels to the left are 3600 seconds, and the window follows the hand: its start goes from
    // 0 to 3600.
    QTest::newRow("drag left shows later times") << 500 << 464 << 3600.0 << true;
    QTest::newRow("one pixel right") << 500 << 501 << -100.0 << true;
    // 700 pixels to the right would be -70000; the window is held at -43200.
    QTest::newRow("stops at the lower limit") << 200 << 900 << -43200.0 << true;
    // x = 1000 is past the plot's last pixel, 975. The window has still moved, but the release
    // there sends no Mousedrag.
    QTest::newRow("let go outside the plot") << 500 << 1000 << -43200.0 << false;
}

void TimeSliderTest::dragGivesCentreTime()
{
    QFETCH(int, pressX);
    QFETCH(int, releaseX);
    QFETCH(double, min);
    QFETCH(bool, signalled);

    QSignalSpy clicks(m_slider.get(), &CMultiTimeSlider::MouseClick);
    QSignalSpy drags(m_slider.get(), &CMultiTimeSlider::Mousedrag);
    press(QPoint(pressX, 150));
    // The open hand appears on the press, before the mouse has moved.
    QCOMPARE(m_view->cursor().shape(), Qt::OpenHandCursor);
    QTest::mouseMove(m_view, QPoint(releaseX, 150));
    // Checked before the release: the window and the centre caption follow the mouse while the
    // button is held.
    QCOMPARE(range(), qMakePair(min, min + 86400));
    const qint64 centre = originSecs() + qint64(min) + 43200;
    QCOMPARE(m_view->timeText(), captionOf(centre));
    release(QPoint(releaseX, 150));

    QCOMPARE(clicks.count(), 0);
    QCOMPARE(drags.count(), signalled ? 1 : 0);
    if (signalled)
        QCOMPARE(drags.first().at(0).toLongLong(), centre);
    // The drag ends even when the release was outside the plot and no signal was sent.
    QVERIFY(!m_slider->isDragging());
    QVERIFY(m_view->cursor().shape() != Qt::OpenHandCursor);
}

void TimeSliderTest::hoverCaption()
{
    CChartSeries* series = m_view->firstSeriesOfType(CMouseTextSeries::SeriesType);
    // The cast relies on the series type asked for in the line above.
    auto* caption = static_cast<CMouseTextSeries*>(series);
    QCoreApplication::sendPostedEvents();
    const qint64 key = m_view->cachedChart().cacheKey();

    // x = 148 is 36 pixels into the plot, so 3600 seconds.
    QTest::mouseMove(m_view, QPoint(148, 150));
    QCOMPARE(caption->text, QStringLiteral("01:00:00"));
    QCOMPARE(caption->position, 3600.0);
    const QImage image = grabbed();
    QVERIFY(hasReddish(image, QRect(145, 6, 60, 20)));
    QCOMPARE(m_view->cachedChart().cacheKey(), key); // the caption alone costs no new rendering

    QTest::mouseMove(m_view, QPoint(60, 150));
    // Outside the plot the caption is a single space, not an empty string.
    QCOMPARE(caption->text, QStringLiteral(" "));

    // An hour before the origin, after the window was moved to its lower limit.
    for (int i = 0; i < 10; ++i)
        m_slider->MoveLeft();
    // MoveLeft has set the dragging state; the move is ended before the mouse hovers again.
    m_slider->OnSlotReleaseMove();
    // (508 - 112) * 100 = 39600 seconds from the window's start at -43200 gives -3600, which reads
    // as 23:00 of the day before.
    QTest::mouseMove(m_view, QPoint(508, 150));
    QCOMPARE(caption->text, QStringLiteral("23:00:00"));
    QCOMPARE(caption->position, -3600.0);
}

// A wheel turn under a resting mouse: the caption reads the time under the mouse at the new scale at
// once, and is drawn there.
void TimeSliderTest::hoverCaptionFollowsWheelZoom_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    // Level 9 shows 00:00 to 24:00 at 100 s a pixel; level 10 06:00 to 18:00 at 50 s a pixel.
    QTest::newRow("narrower, left") << 148 << -120 << 10 << "06:30:00";
    // 588 pixels at 50 seconds are 29400, so 8 hours 10 minutes after 06:00.
    QTest::newRow("narrower, right") << 700 << -120 << 10 << "14:10:00";
    QTest::newRow("at the widest already") << 148 << 120 << 9 << "01:00:00";
}

void TimeSliderTest::hoverCaptionFollowsWheelZoom()
{
    QFETCH(int, x);
    QFETCH(int, delta);
    QFETCH(int, level);
    QFETCH(QString, text);
    auto* caption = static_cast<CMouseTextSeries*>(m_view->firstSeriesOfType(CMouseTextSeries::SeriesType));
    // This local name hides the helper at() for the rest of the function.
    const QPoint at(x, 150);
    QTest::mouseMove(m_view, at);
    wheel(at, delta);
    QCOMPARE(m_slider->scaleLevel(), level);
    QCOMPARE(caption->text, text);
    // The position is in seconds from the origin, which is midnight, so it equals the time of day
    // in the text: 06:30:00 is 23400.
    QCOMPARE(caption->position, QTime(0, 0).secsTo(QTime::fromString(text, "hh:mm:ss")) * 1.0);
    QVERIFY(hasReddish(grabbed(), QRect(x - 3, 6, 60, 20)));
}

// Near the centre the hover caption moves aside: nothing of it is drawn over the centre time text.
void TimeSliderTest::hoverCaptionClearOfCentreTime_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("delta"); // a wheel turn there first; 0: none
    QTest::newRow("at the centre") << 544 << 0;
    QTest::newRow("left of the centre") << 500 << 0;
    QTest::newRow("right of the centre") << 580 << 0;
    QTest::newRow("after a wheel turn") << 560 << -120;
}

void TimeSliderTest::hoverCaptionClearOfCentreTime()
{
    QFETCH(int, x);
    QFETCH(int, delta);
    const QPoint at(x, 150);
    QTest::mouseMove(m_view, at);
    if (delta != 0)
        wheel(at, delta);
    // The centre text as the view places it; the hover caption is pure red, the centre text a
    // darker red whose green part no blend with the background brings below 33.
    QRect centre =
        m_view->fontMetrics().boundingRect(QRect(), Qt::AlignLeft, QStringLiteral("2010-07-29 00:00:00"));
    // Centred on the plot horizontally and on y = 5, then lowered by 3 pixels.
    centre.moveCenter(QPoint(m_view->plotRect().center().x(), 5));
    centre.translate(0, 3);
    const QImage image = grabbed();
    // Counts pixels of the hover caption alone: a green part below 25 leaves out the centre text,
    // and the red minimum leaves out the background and faint edges.
    const auto hoverPixels = [&](const QRect& area) {
        int count = 0;
        const QRect box = area.intersected(image.rect());
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int px = box.left(); px <= box.right(); ++px) {
                const QColor c(image.pixel(px, y));
                count += c.red() > 140 && c.green() < 25 && c.blue() < 30 ? 1 : 0;
            }
        }
        return count;
    };
    QCOMPARE(hoverPixels(centre), 0);
    QVERIFY(hoverPixels(QRect(0, 0, image.width(), 32)) > 0); // still shown, beside it
    if (delta != 0)
        testsupport::saveScreen(m_view, QStringLiteral("timebar-hover-after-zoom"));
}

// Two overlapping bars of different record types: the one added last is on top, whatever types.
void TimeSliderTest::overlappingBarsKeepTheirOrder()
{
    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    // Each pair occurs both ways round, as {0, 1} and {1, 0}. Painting in order of type number,
    // rising or falling, would therefore put the wrong bar on top in half of the cases.
    const QList<QPair<int, int>> typePairs{{0, 1}, {1, 0}, {5, 9}, {9, 5}, {14, 2}, {2, 14}, {7, 3}, {3, 7}};
    for (const auto& types : typePairs) {
        m_slider->addRowItems(
            {item(at(0, 1), at(0, 5), red, types.first), item(at(0, 3), at(0, 8), green, types.second)}, 0);
        // 04:00 is 14400 seconds, 144 pixels into the plot; y = 45 is inside row 0's band of 40 to
        // 51.
        const QImage image = grabbed();
        // 04:00 lies in both bars.
        QCOMPARE(QColor(image.pixel(112 + 144, 45)), green);
    }
}

// 31 March 2024 in Berlin has 23 hours: the hover caption and the tick labels read as the centre
// caption does.
void TimeSliderTest::daylightSavingDayReadsAsTheClock()
{
    const QDate spring(2024, 3, 31);
    m_slider->setDateRange(spring, spring);
    const QDateTime midnight(spring, QTime(0, 0));
    // Twelve hours after midnight the clock shows 13:00, because it jumped from 02:00 to 03:00.
    // This expects the local time zone to make that change.
    QCOMPARE(m_view->timeText(), captionOf(midnight.toSecsSinceEpoch() + 43200));
    QVERIFY(m_view->timeText().endsWith(QLatin1String("13:00:00")));

    auto* caption = static_cast<CMouseTextSeries*>(m_view->firstSeriesOfType(CMouseTextSeries::SeriesType));
    // 108 pixels are 10800 seconds; with the skipped hour the clock reads 04:00.
    QTest::mouseMove(m_view, QPoint(112 + 108, 150)); // 3 hours after midnight
    QCOMPARE(caption->text, QStringLiteral("04:00:00"));
    QTest::mouseMove(m_view, QPoint(112 + 432, 150)); // the centre
    QCOMPARE(caption->text, QStringLiteral("13:00:00"));

    auto* axis = static_cast<CAxisSeries*>(m_view->firstSeriesOfType(CAxisSeries::SeriesType));
    QCOMPARE(axis->origin, midnight);
    // The label has to be worked out from the origin's date: 43200 seconds taken alone would read
    // 12:00.
    QCOMPARE(CAxisSeries::tickLabel(43200, axis->interval(), axis->origin), QStringLiteral("13:00"));
}

// Scrolled one step, row 0's bar lies under the header band; a click there is on the header.
void TimeSliderTest::headerBandHitsNoRow()
{
    QVERIFY(showAt(QSize(1077, 157)));
    m_view->findChild<zemui::VerScrollBar*>()->setValue(24);
    m_slider->addRowItems({item(at(0, 1), at(0, 20))}, 0);
    m_slider->addRowItems({item(at(0, 1), at(0, 20))}, 2);
    // Called for the painting and not for the picture: lastTop() and lastBottom() are read below
    // and have to match the scrolled position.
    grabbed();
    auto* row0 = static_cast<CTimeRectSeries*>(m_view->seriesAt(0));
    QVERIFY2(row0->lastTop() < 32, qPrintable(QString::number(row0->lastTop())));
    // The bar's top may lie above the view, so y is held at 0. The next check makes sure that the
    // point is both on the header (above 32) and on the bar.
    const int y = qMax(row0->lastTop(), 0);
    QVERIFY(y < 32 && y <= row0->lastBottom());

    QSignalSpy clicks(m_slider.get(), &CMultiTimeSlider::MouseClick);
    press(QPoint(300, y));
    release(QPoint(300, y));
    QCOMPARE(clicks.count(), 0);

    // Below the header, row 2 still answers.
    auto* row2 = static_cast<CTimeRectSeries*>(m_view->seriesAt(2));
    // Confirms that this click is clear of the header; otherwise the result would say nothing
    // about the row.
    QVERIFY(row2->lastTop() >= 32);
    press(QPoint(300, row2->lastTop()));
    release(QPoint(300, row2->lastTop()));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.first().at(0).toInt(), 2);
}

void TimeSliderTest::pressOutsidePlotIsNoDrag()
{
    // Row 0 has a bar where the mouse is let go: x = 500 is 38800 seconds, between 01:00 and
    // 20:00. A handler that looked only at the release would report a click here.
    m_slider->addRowItems({item(at(0, 1), at(0, 20))}, 0);
    QCoreApplication::sendPostedEvents();
    const auto before = range();
    QSignalSpy clicks(m_slider.get(), &CMultiTimeSlider::MouseClick);
    QSignalSpy drags(m_slider.get(), &CMultiTimeSlider::Mousedrag);
    press(QPoint(60, 45)); // on the row names
    // Moving into the plot with the button held must not start a drag, since the press was
    // outside.
    QTest::mouseMove(m_view, QPoint(500, 45));
    release(QPoint(500, 45));
    QCOMPARE(drags.count(), 0);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(range(), before);
    QVERIFY(!m_slider->isDragging());
}

// At 400 pixels a day has twelve ticks 15 pixels apart: the labels are printed every second or
// fourth tick, so no two touch. Columns of label ink in the label band form separate runs.
void TimeSliderTest::narrowBarThinsLabels()
{
    QVERIFY(showAt(QSize(400, 160)));
    const QImage image = grabbed();
    auto* axis = static_cast<CAxisSeries*>(m_view->firstSeriesOfType(CAxisSeries::SeriesType));
    const QFontMetrics metrics(axis->labelFont);
    // The width of one label, used as the limit for a single run of ink: labels that touched would
    // form a wider one.
    const int widest = metrics.horizontalAdvance(QStringLiteral("00:00"));
    const QColor ground("#21262b");
    const int plotLeft = m_view->plotRect().left();
    const int plotRight = m_view->plotRect().right();
    QList<int> runs;
    int run = 0;
    for (int x = plotLeft; x <= plotRight; ++x) {
        bool ink = false;
        // A column counts as ink as soon as one pixel in the label band differs from the
        // background; the inner loop then stops.
        for (int y = 14; y <= 26 && !ink; ++y) {
            const QColor c(image.pixel(x, y));
            // The differences of the three colour channels are added up, and the threshold of 60
            // keeps faint blended edges from joining neighbouring labels.
            ink = qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) +
                      qAbs(c.blue() - ground.blue()) >
                  60;
        }
        if (ink) {
            ++run;
        } else if (run > 0) {
            runs.append(run);
            run = 0;
        }
    }
    // Closes a run that reaches the right edge of the plot, which no blank column has ended.
    if (run > 0)
        runs.append(run);
    // Without this an empty label band would pass, as there would be no run to measure.
    QVERIFY2(runs.size() >= 2, qPrintable(QString::number(runs.size())));
    for (int width : runs)
        QVERIFY2(width <= widest + 2, qPrintable(QStringLiteral("%1 > %2").arg(width).arg(widest)));
}

void TimeSliderTest::enterLeaveTiming()
{
    QCoreApplication::sendPostedEvents();
    // The spies are created after the enter event that init() sends, so that one is not counted.
    QSignalSpy entered(m_slider.get(), &CMultiTimeSlider::MouseEnter);
    QSignalSpy left(m_slider.get(), &CMultiTimeSlider::MouseLeave);
    const QPointF inside(500, 80);
    // sendEvent() returns after the event has been handled, so an event on the stack lives long
    // enough.
    auto sendEnter = [&] {
        QEnterEvent enter(inside, inside, QPointF(m_slider->mapToGlobal(inside.toPoint())));
        QApplication::sendEvent(m_slider.get(), &enter);
    };
    auto sendLeave = [&] {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(m_slider.get(), &leave);
    };

    sendLeave();
    QCOMPARE(left.count(), 0); // only after half a second
    // The delayed signal comes from a timer; the generous limit allows for a slow machine and ends
    // as soon as the count is right.
    QTRY_COMPARE_WITH_TIMEOUT(left.count(), 1, 10000);
    // The leave has been reported by now, so coming back is reported too, and at once.
    sendEnter();
    QCOMPARE(entered.count(), 1);

    // Back within half a second: neither signal.
    sendLeave();
    sendEnter();
    // Longer than the half second of delay, so a leave that was still pending would have been sent
    // by now.
    QTest::qWait(800);
    QCOMPARE(left.count(), 1);
    QCOMPARE(entered.count(), 1);
}

int runTimeSliderTests(int argc, char** argv)
{
    TimeSliderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timeslider.moc"
