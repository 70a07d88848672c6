/*
 * Stores the chart's data and paints it: row lines with a header band, time ticks, hover captions
 * and record bars. A series converts its values through the axes its panel gave it, so it must be
 * added to a panel, and the axes recomputed, before Draw() runs. Methods that change content raise
 * the revision, by which a view can tell whether an earlier rendering still holds. Drawing record
 * bars also leaves behind the pixel band that hitTest() uses.
 */
#include "TimeSlider/ChartSeries.h"

#include "TimeSlider/ChartPanel.h"

#include <QPainter>
#include <QTextOption>
#include <QTime>
#include <cmath>

namespace {
constexpr qint64 secondsPerDay = 86400;
// Above this tick step the labels show the hour alone.
constexpr int hourOnlyLabelStep = 21600;
} // namespace

void CChartSeries::Clear()
{
    m_xValues.clear();
    m_yValues.clear();
    markChanged();
}

void CChartSeries::addPoint(double x, double y)
{
    m_xValues.append(x);
    m_yValues.append(y);
    markChanged();
}

void CChartSeries::setInterval(int interval)
{
    m_interval = interval;
    markChanged();
}

// ---- background -------------------------------------------------------------------------------

void CBackGroundSeries::setRowNames(const QStringList& names)
{
    m_rowNames = names;
    markChanged();
}

// Draws the rows first and the header band last, so the band covers the part of a row name that
// reaches above y = 32. A name needs a y value at the same index; surplus names or values are
// ignored.
void CBackGroundSeries::Draw(QPainter* painter)
{
    const int plotWidth = m_panel->plotWidth();
    const int plotHeight = m_panel->plotHeight();
    const QPen linePen(QBrush(QColor("#383C41")), 1, Qt::SolidLine);
    painter->setPen(linePen);

    for (int i = 0; i < m_yValues.size(); ++i) {
        const int y = m_verticalAxis->toPixel(m_yValues.at(i));
        // Lines that would cut through the header band are left out; their names are not.
        if (y >= 32)
            painter->drawLine(1, y, plotWidth + 300, y);
        painter->save();
        painter->setPen(QPen(QBrush(QColor("#949697")), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        if (i < m_rowNames.size())
            painter->drawText(QRect(5, y, 112, 24), Qt::AlignVCenter, m_rowNames.at(i));
        // Brings the line pen back, which the next row's line and the header's outline rely on.
        painter->restore();
    }

    painter->setBrush(QBrush(QColor("#21262b")));
    painter->drawRect(0, 0, plotWidth + 300, 32);

    painter->setPen(QPen(QBrush(QColor("#383C41")), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(87, 0, 87, plotHeight);
    painter->drawLine(0, 0, 0, plotHeight);
}

// ---- axis ticks -------------------------------------------------------------------------------

CAxisSeries::CAxisSeries()
{
    labelFont.setPointSize(7);
}

// Works for either sign of min. With an interval of 3600, min 5000 leaves remainder 1400 and tick
// 3600, which is below min, so one step more gives 7200; min -5000 leaves -1400 and gives -3600 at
// once.
qint64 CAxisSeries::firstTick(double min, int interval)
{
    const qint64 remainder = qint64(min) % interval; // truncating: takes the sign of min
    double tick = min - double(remainder);
    if (min > tick)
        tick += interval;
    // Drops the fraction that tick still carries from min: 5000.5 gives 7200.5, then 7200.
    return qint64(std::trunc(tick));
}

// A midnight that closes a day reads "24" in the hour-only form, while the one at tick 0 reads
// "0". With an interval of 43200 and an origin at midnight, ticks 0, 43200 and 86400 read "0",
// "12" and "24" on a day of 24 hours.
QString CAxisSeries::tickLabel(qint64 tick, int interval, const QDateTime& origin)
{
    const bool hourOnly = interval > hourOnlyLabelStep;
    if (origin.isValid()) {
        // Adding to epoch seconds counts elapsed time, so the clock reading shifts by itself where
        // daylight saving changes.
        const QDateTime clock = QDateTime::fromSecsSinceEpoch(origin.toSecsSinceEpoch() + tick);
        if (clock.time() == QTime(0, 0) && clock.date() > origin.date())
            return hourOnly ? QStringLiteral("24") : QStringLiteral("00:00");
        return hourOnly ? QString::number(clock.time().hour())
                        : clock.time().toString(QStringLiteral("hh:mm"));
    }
    if (tick % secondsPerDay == 0 && tick / secondsPerDay != 0)
        return hourOnly ? QStringLiteral("24") : QStringLiteral("00:00");
    // addSecs wraps at 24 hours, so ticks before the first midnight read as the evening before.
    const QTime time = QTime(0, 0, 0, 0).addSecs(int(tick % secondsPerDay));
    return hourOnly ? QString::number(time.hour()) : time.toString(QStringLiteral("hh:mm"));
}

// Doubles the stride until the labels fit with the gap. At 10 pixels per tick and a width of 30,
// 34 pixels are needed: strides 1 and 2 give 10 and 20, and 4 gives 40, so 4 is returned.
int CAxisSeries::labelStride(double pixelsPerTick, int labelWidth)
{
    constexpr int gap = 4;
    // Ends the loop when pixelsPerTick is zero or negative, where doubling would never reach the
    // needed width.
    constexpr int maxStride = 1 << 20;
    int stride = 1;
    while (stride < maxStride && stride * pixelsPerTick < labelWidth + gap)
        stride *= 2;
    return stride;
}

void CAxisSeries::Draw(QPainter* painter)
{
    // A step of zero or less would never reach the end of the axis.
    if (m_interval <= 0)
        return;
    painter->setPen(QPen(QBrush(textColor), 1, Qt::SolidLine));

    double min = 0;
    double max = 0;
    m_horizontalAxis->getRange(&min, &max);
    const QBrush tickBrush(tickColor);
    const QPen labelPen(QColor(81, 81, 81));
    painter->setFont(labelFont);
    // Labels are thinned by the tick's number, not its place on screen, so they stay put while
    // the window moves.
    const int widest = painter->fontMetrics().horizontalAdvance(
        m_interval > hourOnlyLabelStep ? QStringLiteral("24") : QStringLiteral("00:00"));
    // An empty range has no pixel distance between ticks, so one label width stands in and the
    // division is avoided.
    const double pixelsPerTick =
        max > min ? double(m_interval) * m_panel->plotWidth() / (max - min) : double(widest);
    const int stride = labelStride(pixelsPerTick, widest);
    for (qint64 tick = firstTick(min, m_interval); double(tick) <= max; tick += m_interval) {
        int px = m_horizontalAxis->toPixel(double(tick));
        // Keep the end ticks inside the plot.
        if (double(tick) == max)
            px -= 1;
        else if (double(tick) == min)
            px += 1;
        painter->fillRect(QRect(px - 1, tickBase - 18, tickWidth, tickHeight), tickBrush);

        // Exact, because firstTick() starts on a multiple of the interval and the loop adds whole
        // intervals.
        const qint64 number = tick / m_interval;
        // The second modulo brings negative tick numbers into 0 to stride - 1. With stride 4, tick
        // -6 gives 2 and is skipped, while -8 gives 0 and gets a label.
        if (((number % stride) + stride) % stride != 0)
            continue;
        const QString label = tickLabel(tick, m_interval, origin);
        painter->setFont(labelFont);
        painter->setPen(labelPen);
        // The small rectangle only anchors the measurement; the result grows to the label's size
        // and is then centred on the tick.
        QRect rect = painter->boundingRect(QRect(px, labelTop, 15, 8), Qt::AlignLeft, label);
        rect.moveCenter(QPoint(px, rect.center().y()));
        rect.translate(0, 6);
        if (rect.isValid())
            painter->drawText(QRectF(rect), label, QTextOption());
    }
}

// ---- hover caption ----------------------------------------------------------------------------

void CMouseTextSeries::Clear()
{
    // A space is not empty, so Draw() still passes its text test and paints a blank. The position
    // is kept.
    text = QStringLiteral(" ");
    CChartSeries::Clear();
}

void CMouseTextSeries::Draw(QPainter* painter)
{
    double min = 0;
    double max = 0;
    m_horizontalAxis->getRange(&min, &max);
    if (text.isEmpty() || position < min || position > max)
        return;
    painter->setPen(textColor);
    const int px = m_horizontalAxis->toPixel(position);
    QRect rect = painter->boundingRect(QRect(px, 10, 15, 8), Qt::AlignLeft, text);
    constexpr int gap = 4;
    // Moves the caption sideways only if it comes within the gap of the area. With keepClear from
    // x = 500 to 620, a position of 510 puts the caption's right edge at 495, and one of 600 puts
    // its left edge at 625, leaving four free pixels either way.
    if (!keepClear.isEmpty() && rect.intersects(keepClear.adjusted(-gap, 0, gap, 0))) {
        if (px < keepClear.center().x())
            rect.moveRight(keepClear.left() - gap - 1);
        else
            rect.moveLeft(keepClear.right() + gap + 1);
    }
    if (rect.isValid())
        painter->drawText(QRectF(rect), text, QTextOption());
}

// ---- record bars ------------------------------------------------------------------------------

void CTimeRectSeries::Clear()
{
    // Also lifts the type filter, as -1 stands for all types. The band of the last drawing stays
    // until the next Draw().
    m_bars.clear();
    m_typeFilter = QList<int>{-1};
    markChanged();
}

void CTimeRectSeries::addBar(const QPoint& start, const QPoint& end, const QBrush& brush, int type)
{
    m_bars.append(TimeRectItem{start, end, brush, type});
    markChanged();
}

QHash<int, QVector<TimeRectItem>> CTimeRectSeries::bars() const
{
    QHash<int, QVector<TimeRectItem>> byType;
    for (const TimeRectItem& bar : m_bars)
        byType[bar.type].append(bar);
    return byType;
}

void CTimeRectSeries::setTypeFilter(const QList<int>& types)
{
    m_typeFilter = types;
    markChanged();
}

void CTimeRectSeries::Draw(QPainter* painter)
{
    // Reset first, so that hitTest() answers false when the filter or the range leaves no bar to
    // draw.
    m_lastTop = -1;
    m_lastBottom = -1;
    double min = 0;
    double max = 0;
    m_horizontalAxis->getRange(&min, &max);
    const bool allTypes = m_typeFilter.contains(-1);

    for (const TimeRectItem& bar : qAsConst(m_bars)) {
        if (!allTypes && !m_typeFilter.contains(bar.type))
            continue;
        const double x1 = bar.start.x();
        const double x2 = bar.end.x();
        // A bar counts as visible if its end or its start lies in the range, or if it spans the
        // whole range. Touching a limit is enough.
        const bool visible = (x2 >= min && x2 <= max) || (x1 >= min && x1 <= max) || (x1 <= min && x2 >= max);
        if (!visible)
            continue;
        // Clips to the range, since toPixel() does not: a bar from -20 to 30 on an axis from 0 to
        // 100 is filled from 0 to 30.
        const int left = m_horizontalAxis->toPixel(x1 > min ? x1 : min);
        const int right = m_horizontalAxis->toPixel(x2 <= max ? x2 : max);
        const int top = yOnAxis ? m_verticalAxis->toPixel(bar.start.y()) : bar.start.y();
        // Keeps a recording shorter than a pixel visible when the axis covers a long time.
        const int width = right - left <= 1 ? 1 : right - left;
        // The height is the plain difference of the y values in pixels, even with yOnAxis set,
        // where only the top goes through the axis.
        const int height = bar.end.y() - bar.start.y();
        painter->fillRect(QRect(left, top, width, height), bar.brush);
        // The band a click is compared with is the one filled, not the axis pixel of the end value.
        m_lastTop = top;
        // The last filled row, inclusive: top 50 and height 20 give 69.
        m_lastBottom = top + height - 1;
    }
}

bool CTimeRectSeries::hitTest(const QPoint& point) const
{
    if (m_lastBottom < 0 || m_lastBottom < m_lastTop)
        return false;
    return point.y() >= m_lastTop && point.y() <= m_lastBottom;
}
