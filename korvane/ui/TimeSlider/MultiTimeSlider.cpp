/*
 * Turns mouse, wheel, button and playback input into a visible time window and keeps the bars,
 * axis and captions in line with it. Positions are seconds from m_origin, 00:00 of the first day.
 * The window itself lives in the chart view's horizontal axis, reached through getRange and
 * setRange. Most handlers read it, compute a new one inside m_lowerLimit and m_upperLimit, and
 * post an update event to the view. While m_dragging is set, setPlayTime and centerOn leave the
 * window alone. The date range has to be set before bars are added, as it fixes their offsets.
 */
#include "TimeSlider/MultiTimeSlider.h"

#include "Diagnostics.h"
#include "TimeSlider/ChartSeries.h"
#include "TimeSlider/MultiChartView.h"
#include "TimeSlider/UpdateEvent.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QMetaType>
#include <QMouseEvent>

#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <tolvaro/Connect.h>

namespace {

// One zoom step. A higher level shows less time: level 9 spans 86400 s with a tick every 7200 s,
// level 13 spans 3600 s with a tick every 300 s.
struct ScaleLevel
{
    int level;
    int spanSeconds;
    int stepSeconds; // tick step, and how far a move button shifts the window
};

constexpr ScaleLevel scaleLevels[] = {
    {9, 86400, 7200}, {10, 43200, 3600}, {11, 21600, 1800}, {12, 7200, 600}, {13, 3600, 300},
};

// A level that is not in the table gets the first entry, the 24-hour one, so callers have a usable
// span and step without checking.
const ScaleLevel& levelEntry(int level)
{
    for (const ScaleLevel& entry : scaleLevels) {
        if (entry.level == level)
            return entry;
    }
    return scaleLevels[0];
}

// The window may start half a day before the first day and end half a day after the last one.
constexpr qint64 limitMargin = 43200;
// One series is created per possible row up front, so valid row indexes are 0 to 15 whatever
// setRowCount was given.
constexpr int rowCountMax = 16;
constexpr int rowPitch = 26;
// Together with rowPitch this places the bars: row 0 runs from 40 to 52, row 1 from 66 to 78. The
// background points at 32, 58, 84 and so on lie between them, so changing one of these numbers
// means changing the others.
constexpr int barTopOffset = 40;
constexpr int barHeight = 12;
// The band of tick labels and the caption over the rows; rows scrolled beneath it are hidden.
constexpr int headerBand = 32;
const QColor defaultBarColor(113, 160, 250);

qint64 seconds(const QDateTime& t)
{
    return t.toSecsSinceEpoch();
}

} // namespace

CMultiTimeSlider::CMultiTimeSlider(QWidget* parent)
    : QFrame(parent)
{
    // Times cross threads as time_t; Qt knows it as its 64-bit integer.
    QMetaType::registerNormalizedTypedef("time_t", QMetaType::LongLong);

    // Without tracking, moves would arrive only while a button is held and the hover caption could
    // not follow the mouse.
    setMouseTracking(true);
    auto* layout = new QGridLayout(this);
    // With no margins the view fills the slider, so a mouse position in slider coordinates can be
    // compared with the view's plotRect() as it is.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_chartView = new CMultiChartView(this);
    layout->addWidget(m_chartView, 0, 0, 1, 1);

    m_hoverTimer = new QTimer(this);

    KV_CONNECT(m_chartView, &CMultiChartView::SignalMoveLeft, this, &CMultiTimeSlider::MoveLeft);
    KV_CONNECT(m_chartView, &CMultiChartView::SignalMoveRight, this, &CMultiTimeSlider::MoveRight);
    KV_CONNECT(m_chartView, &CMultiChartView::SignalDelayRelease, this, &CMultiTimeSlider::OnSlotReleaseMove);
    KV_CONNECT(m_chartView, &CMultiChartView::SignalZoomOut, this, &CMultiTimeSlider::OnSlotZoomOut);
    KV_CONNECT(m_chartView, &CMultiChartView::SignalZoomIn, this, &CMultiTimeSlider::OnSlotZoomIn);
    KV_CONNECT(m_hoverTimer, &QTimer::timeout, this, &CMultiTimeSlider::OnUpdateTimeSlider);

    m_chartView->horizontalAxis().setRange(0, 28800);
    m_chartView->verticalAxis().setInverted(false);
    m_chartView->verticalAxis().setRange(0, 160);

    for (int row = 0; row < rowCountMax; ++row) {
        auto* series = new CTimeRectSeries;
        series->yOnAxis = true;
        m_chartView->addSeries(series);
        m_rowSeries.append(series);
    }
    m_backgroundSeries = new CBackGroundSeries;
    m_backgroundSeries->addPoint(0, 32);
    for (int k = 0; k < rowCountMax; ++k)
        m_backgroundSeries->addPoint(0, 58 + rowPitch * k);
    m_chartView->addSeries(m_backgroundSeries);

    m_axisSeries = new CAxisSeries;
    m_axisSeries->textColor = QColor("#cfcfcf");
    m_axisSeries->labelTop = 10;
    m_axisSeries->tickBase = 44;
    m_chartView->addSeries(m_axisSeries);

    m_mouseTextSeries = new CMouseTextSeries;
    m_mouseTextSeries->textColor = QColor(Qt::red);
    m_chartView->addSeries(m_mouseTextSeries);

    // The order matters: setDateRange centres the window on noon and sets the limits, then
    // setScaleLevel widens it about that centre. On an ordinary day the provisional 28800 s become
    // 28800..57600 and finally 0..86400.
    const QDate today = QDate::currentDate();
    setDateRange(today, today);
    setScaleLevel(MinScaleLevel);
}

CMultiTimeSlider::~CMultiTimeSlider() = default;

void CMultiTimeSlider::setRowCount(int rows)
{
    m_chartView->setRowCount(rows);
}

void CMultiTimeSlider::setRowNames(const QStringList& names)
{
    m_backgroundSeries->setRowNames(names);
}

// The end is 00:00 of the day after last, found by calendar and not by adding 86400, so a day with
// a clock change keeps its true length. One ordinary day gives limits of -43200 and 129600.
// Passing the current range again returns early and leaves the window where it is. During a drag
// the range and limits change, but centerOn does not move the window.
void CMultiTimeSlider::setDateRange(const QDate& first, const QDate& last)
{
    const QDateTime start(first, QTime(0, 0));
    const QDateTime end(last.addDays(1), QTime(0, 0));
    if (m_rangeStart == start && m_rangeEnd == end)
        return;
    m_origin = start;
    m_rangeStart = start;
    m_rangeEnd = end;
    m_lowerLimit = -limitMargin - m_rangeStart.secsTo(m_origin);
    m_upperLimit = m_origin.secsTo(m_rangeEnd) + limitMargin;
    m_axisSeries->origin = m_origin;
    m_axisSeries->markChanged();
    centerOn(QDateTime::fromSecsSinceEpoch(seconds(m_origin) + limitMargin));
}

void CMultiTimeSlider::centerOn(const QDateTime& t)
{
    if (m_dragging || !t.isValid())
        return;
    centreWindowOn(seconds(t));
}

// Ignored, not queued, during a drag: the window follows playback again with the first call after
// the drag ends.
void CMultiTimeSlider::setPlayTime(time_t t)
{
    if (m_dragging)
        return;
    centreWindowOn(qint64(t));
}

// Keeps the span and moves only the centre. No check against the limits is needed at the table's
// spans: the centre stays inside the date range and the widest half span, 43200 s, equals
// limitMargin. At the range start with 24 hours visible the window is exactly -43200..43200.
void CMultiTimeSlider::centreWindowOn(qint64 secondsSinceEpoch)
{
    // Times outside the date range show its nearer end.
    const qint64 u = qBound(seconds(m_rangeStart), secondsSinceEpoch, seconds(m_rangeEnd));
    double min = 0;
    double max = 0;
    getRange(&min, &max);
    const double w = max - min;
    const double c = double(u - seconds(m_origin));
    setRange(c - w / 2, c + w / 2);
    setCaption(u);
    postUpdate(ZEM_KVN::CUpdateEvent::ChartType);
}

void CMultiTimeSlider::setDragging(bool dragging)
{
    m_dragging = dragging;
}

// Changes the span about the current centre, then slides the window back if it passes a limit,
// without shortening it. From -43200..-39600 to a span of 86400, the centre -41400 would put the
// left edge at -84600; it is held at -43200 and the window becomes -43200..43200.
void CMultiTimeSlider::setVisibleSpan(double span)
{
    double min = 0;
    double max = 0;
    getRange(&min, &max);
    const double c = (min + max) / 2;
    double lo = c - span / 2;
    if (lo < m_lowerLimit)
        lo = double(m_lowerLimit);
    else if (c + span / 2 > m_upperLimit)
        lo = double(m_upperLimit) - span;
    setRange(lo, lo + span);
}

// The new span is set first because OnUpdateTimeSlider reads the window to work out the time under
// the mouse.
void CMultiTimeSlider::setScaleLevel(int level)
{
    m_scaleLevel = level;
    setVisibleSpan(levelEntry(level).spanSeconds);
    m_axisSeries->setInterval(stepForLevel(level));
    // A hover caption shows the time under the mouse at the new scale, not where the old one was.
    if (m_hoverTimer->isActive() && !m_dragging)
        OnUpdateTimeSlider();
    postUpdate(ZEM_KVN::CUpdateEvent::ChartType);
}

int CMultiTimeSlider::stepForLevel(int level)
{
    return levelEntry(level).stepSeconds;
}

void CMultiTimeSlider::OnSlotZoomIn()
{
    if (m_scaleLevel > MinScaleLevel)
        setScaleLevel(m_scaleLevel - 1);
}

void CMultiTimeSlider::OnSlotZoomOut()
{
    if (m_scaleLevel != MaxScaleLevel)
        setScaleLevel(m_scaleLevel + 1);
}

void CMultiTimeSlider::wheelEvent(QWheelEvent* event)
{
    // Stored before zooming, since setScaleLevel may refresh the hover caption from m_mousePos.
    m_mousePos = event->position().toPoint();
    const QPoint angle = event->angleDelta();
    // The axis with the larger turn decides, so a sideways wheel also zooms; on a tie the vertical
    // one counts.
    const int delta = qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
    if (delta > 0)
        OnSlotZoomIn();
    else
        OnSlotZoomOut();
}

void CMultiTimeSlider::MoveLeft()
{
    shiftWindow(-1);
}

void CMultiTimeSlider::MoveRight()
{
    shiftWindow(1);
}

// Stops at a limit with the span unchanged. At level 9 a step is 7200 s, so 0..86400 reaches the
// lower limit after six steps left and stays there. OnSlotReleaseMove clears the dragging flag set
// here.
void CMultiTimeSlider::shiftWindow(int direction)
{
    // The user now places the window; the playback stops moving it until the button is let go.
    m_dragging = true;
    double min = 0;
    double max = 0;
    getRange(&min, &max);
    const double w = max - min;
    double lo = min + direction * stepForLevel(m_scaleLevel);
    if (direction < 0 && lo < m_lowerLimit)
        lo = double(m_lowerLimit);
    else if (direction > 0 && lo + w > m_upperLimit)
        lo = double(m_upperLimit) - w;
    setRange(lo, lo + w);
    setCaption(seconds(m_origin) + qint64(std::trunc((lo + lo + w) / 2)));
    postUpdate(ZEM_KVN::CUpdateEvent::ChartType);
}

void CMultiTimeSlider::OnSlotReleaseMove()
{
    m_dragging = false;
}

void CMultiTimeSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPos = event->pos();
    m_pressInPlot = plotContains(m_pressPos);
    if (!m_pressInPlot)
        return;
    // Set only for a press inside the plot, where plotContains has also ruled out a zero plot
    // width for the division below.
    m_dragging = true;
    if (m_chartView->underMouse())
        m_chartView->setCursor(Qt::OpenHandCursor);
    // The window and the mouse offset at the press are kept so that each move is computed from the
    // start of the drag and rounding does not add up.
    getRange(&m_pressMin, &m_pressMax);
    const int plotLeft = m_chartView->plotRect().left();
    m_pressOffset =
        int(std::trunc((m_pressPos.x() - plotLeft) * (m_pressMax - m_pressMin) / m_chartView->plotWidth()));
}

void CMultiTimeSlider::mouseMoveEvent(QMouseEvent* event)
{
    m_mousePos = event->pos();
    if (!m_dragging) {
        OnUpdateTimeSlider();
        return;
    }
    // The open hand marks a mouse drag. m_dragging alone is not enough, because a held move button
    // sets it too.
    if (viewHasOpenHand() && m_chartView->plotWidth() > 0) {
        // Seconds the mouse has moved right since the press; dragging right shows earlier times.
        const double d = std::trunc(secondsAt(m_mousePos.x()) - m_pressOffset);
        // With 86400 s over 864 pixels, a pixel is 100 s. A press 100 pixels into the plot stores
        // 10000; moving to 150 gives 15000, so d is 5000 and 0..86400 becomes -5000..81400. At a
        // limit the window is pinned there with its span p intact.
        const double p = m_pressMax - m_pressMin;
        if (d >= 0) {
            const double lo = m_pressMin - d;
            if (lo >= m_lowerLimit)
                setRange(lo, m_pressMax - d);
            else
                setRange(double(m_lowerLimit), double(m_lowerLimit) + p);
        } else {
            const double hi = m_pressMax - d;
            if (hi <= m_upperLimit)
                setRange(m_pressMin - d, hi);
            else
                setRange(double(m_upperLimit) - p, double(m_upperLimit));
        }
        double min = 0;
        double max = 0;
        getRange(&min, &max);
        setCaption(seconds(m_origin) + qint64(std::trunc((min + max) / 2)));
    }
    postUpdate(ZEM_KVN::CUpdateEvent::ChartType);
}

void CMultiTimeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the signals below, so a slot that calls setPlayTime can move the window. The
    // press state is copied first because it is reset for every button, ahead of the early
    // returns.
    m_dragging = false;
    const int pressX = m_pressPos.x();
    const bool pressInPlot = m_pressInPlot;
    m_pressPos = QPoint(0, 0);
    m_pressInPlot = false;
    if (event->button() != Qt::LeftButton)
        return;
    // The hand goes wherever the button is let go, so it never stays behind after a drag.
    if (viewHasOpenHand())
        m_chartView->unsetCursor();
    // A press elsewhere moved nothing: neither a drag nor a click.
    if (!pressInPlot || !plotContains(event->pos()))
        return;

    double min = 0;
    double max = 0;
    getRange(&min, &max);
    // Only the column tells a drag from a click: a purely vertical move, or a return to the
    // starting column, counts as a click. A drag reports the time at the window's centre, a click
    // the time under the mouse.
    if (event->pos().x() != pressX) {
        const time_t t = time_t(seconds(m_origin) + qint64(std::trunc((min + max) / 2)));
        qCDebug(lcDiagnostics) << "DragSiganlSend" << QDateTime::currentDateTime();
        emit Mousedrag(t);
        qCDebug(lcDiagnostics) << "DragSiganlEnd" << QDateTime::currentDateTime();
        m_mouseTextSeries->Clear();
        return;
    }

    m_mouseTextSeries->Clear();
    if (event->pos().y() < headerBand)
        return;
    const time_t t = time_t(seconds(m_origin) + qint64(std::trunc(secondsAt(event->pos().x()) + min)));
    for (int row = 0; row < m_rowSeries.size(); ++row) {
        if (m_rowSeries.at(row)->hitTest(event->pos()))
            emit MouseClick(row, t);
    }
}

// Runs on mouse moves, on scale changes and from the hover timer. It works from the last stored
// mouse position, so the caption stays right when playback moves the window under a resting mouse.
void CMultiTimeSlider::OnUpdateTimeSlider()
{
    if (plotContains(m_mousePos)) {
        double min = 0;
        double max = 0;
        getRange(&min, &max);
        const double x = secondsAt(m_mousePos.x()) + min;
        m_mouseTextSeries->position = x;
        // The clock time at that point, as the centre caption reads it (also on a daylight-saving day).
        const qint64 at = seconds(m_origin) + qint64(std::trunc(x));
        m_mouseTextSeries->text = QDateTime::fromSecsSinceEpoch(at).toString(QStringLiteral("hh:mm:ss"));
    } else {
        m_mouseTextSeries->Clear();
    }
    postUpdate(ZEM_KVN::CUpdateEvent::HoverType);
}

void CMultiTimeSlider::addRowItems(const QVector<CDateTimePair>& items, int row)
{
    if (row < 0 || row >= m_rowSeries.size())
        return;
    CTimeRectSeries* series = m_rowSeries.at(row);
    series->Clear();
    // In seconds: a row may hold a day of one-minute recordings.
    const qint64 rangeStart = seconds(m_rangeStart);
    const qint64 rangeEnd = seconds(m_rangeEnd);
    const qint64 origin = seconds(m_origin);
    const QBrush defaultBrush(defaultBarColor);
    const int top = rowPitch * row + barTopOffset;
    for (const CDateTimePair& item : items) {
        // Every item that overlaps the date range shows, including one that spans all of it.
        const qint64 begin = std::max(item.beginSeconds(), rangeStart);
        // An item from 23:00 the day before to 01:00 on the first day is cut to offsets 0 and
        // 3600. One that only touches an edge passes the test below and becomes a bar of no
        // length.
        const qint64 end = std::min(item.endSeconds(), rangeEnd);
        if (item.endSeconds() < rangeStart || item.beginSeconds() > rangeEnd)
            continue;
        const QVariant brushValue = item.data(TimeBarBrushRole);
        const QBrush brush = brushValue.isValid() ? brushValue.value<QBrush>() : defaultBrush;
        series->addBar(QPoint(int(begin - origin), top), QPoint(int(end - origin), top + barHeight), brush,
                       item.data(TimeBarTypeRole).toInt());
    }
    postUpdate(ZEM_KVN::CUpdateEvent::ChartType);
}

void CMultiTimeSlider::clearRowBars(int row)
{
    if (row < 0 || row >= m_rowSeries.size())
        return;
    m_rowSeries.at(row)->Clear();
    postUpdate(ZEM_KVN::CUpdateEvent::ChartType);
}

// Posts no update itself; Reset does so once its other changes are made.
void CMultiTimeSlider::clearAllBars()
{
    for (CTimeRectSeries* series : qAsConst(m_rowSeries))
        series->Clear();
}

void CMultiTimeSlider::enterEvent(QEvent* event)
{
    Q_UNUSED(event);
    // Coming back within the leave wait counts as never having left.
    if (m_leaveTimer.isActive())
        m_leaveTimer.stop();
    else
        emit MouseEnter();
    m_hoverTimer->start(5000);
}

void CMultiTimeSlider::leaveEvent(QEvent* event)
{
    Q_UNUSED(event);
    m_mouseTextSeries->Clear();
    m_hoverTimer->stop();
    // MouseLeave waits 500 ms, and enterEvent cancels it, so a brief exit sends neither signal.
    m_leaveTimer.start(500, this);
    if (viewHasOpenHand())
        m_chartView->unsetCursor();
    postUpdate(ZEM_KVN::CUpdateEvent::ChartType);
}

void CMultiTimeSlider::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_leaveTimer.timerId()) {
        // A basic timer repeats until stopped; this makes it fire once.
        m_leaveTimer.stop();
        emit MouseLeave();
        return;
    }
    QFrame::timerEvent(event);
}

void CMultiTimeSlider::Reset()
{
    clearAllBars();
    const QDate today = QDate::currentDate();
    setDateRange(today, today);
    setScaleLevel(MinScaleLevel);
    postUpdate(ZEM_KVN::CUpdateEvent::ChartType);
}

void CMultiTimeSlider::setCaption(qint64 secondsSinceEpoch)
{
    m_chartView->setTimeText(
        QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// The event must be on the heap, as the queue takes ownership. It is delivered after the caller
// returns to the event loop, when the range and captions are all in place.
void CMultiTimeSlider::postUpdate(int type)
{
    QCoreApplication::postEvent(m_chartView, new ZEM_KVN::CUpdateEvent(type));
}

void CMultiTimeSlider::setRange(double minimum, double maximum)
{
    m_chartView->horizontalAxis().setRange(minimum, maximum);
}

void CMultiTimeSlider::getRange(double* minimum, double* maximum) const
{
    m_chartView->horizontalAxis().getRange(minimum, maximum);
}

bool CMultiTimeSlider::plotContains(const QPoint& pos) const
{
    // A view narrower than its margins has no plot to map positions into.
    return m_chartView->plotWidth() > 0 && m_chartView->plotRect().contains(pos);
}

// The result is relative to the window's left edge: callers wanting a position from m_origin add
// the window minimum. It is 0 when the plot has no width.
double CMultiTimeSlider::secondsAt(int x) const
{
    if (m_chartView->plotWidth() <= 0)
        return 0;
    double min = 0;
    double max = 0;
    getRange(&min, &max);
    return (x - m_chartView->plotRect().left()) * (max - min) / m_chartView->plotWidth();
}

// Both tests are needed, since cursor() returns the parent's cursor when the view has none of its
// own.
bool CMultiTimeSlider::viewHasOpenHand() const
{
    return m_chartView->testAttribute(Qt::WA_SetCursor) &&
           m_chartView->cursor().shape() == Qt::OpenHandCursor;
}
