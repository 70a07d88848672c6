/*
 * Shows the chart from a cached picture and paints the moving parts over it. Scrolling, resizing
 * and custom events lead to redraw(), which renders the series again only if the cache key changed
 * and then schedules a paint. paintEvent() copies the picture and adds the centre marker, the time
 * text and the hover captions. The buttons change nothing here; they only emit signals.
 */
#include "TimeSlider/MultiChartView.h"

#include "TimeSlider/ChartSeries.h"

#include <QPainter>
#include <QTextOption>
#include <QToolButton>
#include <tolvaro/Connect.h>
#include <tolvaro/VerScrollBar.h>

namespace {
// Left of the plot: row names and the move-left button; right of it: the other buttons and the scroll bar.
constexpr int plotLeft = 112;
// Together with plotLeft this takes 213 pixels from the widget's width, so a width of 1013 leaves
// a plot of 800.
constexpr int plotRightMargin = 101;
// Vertical-axis units shown at once, and the scroll bar's step in those units.
constexpr int visibleUnits = 160;
constexpr int scrollStep = 24;
constexpr int headerHeight = 32;
} // namespace

// The doubles are compared exactly on purpose: the smallest change of range must count as a new
// picture.
bool CMultiChartView::CacheKey::operator==(const CacheKey& other) const
{
    return size == other.size && horizontalMin == other.horizontalMin &&
           horizontalMax == other.horizontalMax && verticalMin == other.verticalMin &&
           verticalMax == other.verticalMax && revision == other.revision;
}

CMultiChartView::CMultiChartView(QWidget* parent)
    : QFrame(parent)
{
    setMouseTracking(true);

    m_moveLeftButton = makeButton("TimeSlider_MoveLeft");
    m_moveRightButton = makeButton("TimeSlider_MoveRight");
    m_zoomInButton = makeButton("TimeSlider_ZoomIn");
    m_zoomOutButton = makeButton("TimeSlider_ZoomOut");
    m_moveLeftButton->move(70, 8);

    // makeButton() turns on auto-repeat, so pressed() comes again and again while a button is
    // held, and the signals with it.
    KV_CONNECT(m_zoomInButton, &QToolButton::pressed, this, &CMultiChartView::SignalZoomIn);
    KV_CONNECT(m_zoomOutButton, &QToolButton::pressed, this, &CMultiChartView::SignalZoomOut);
    KV_CONNECT(m_moveRightButton, &QToolButton::pressed, this, &CMultiChartView::SignalMoveRight);
    KV_CONNECT(m_moveLeftButton, &QToolButton::pressed, this, &CMultiChartView::SignalMoveLeft);
    // An auto-repeating button reports released() on every repeat while it is still down;
    // only the real let-go tells the time bar to follow the playback again.
    for (QToolButton* button : {m_moveLeftButton, m_moveRightButton}) {
        KV_CONNECT(button, &QToolButton::released, this, [this, button] {
            if (!button->isDown())
                emit SignalDelayRelease();
        });
    }

    m_scrollBar = new zemui::VerScrollBar(this);
    m_scrollBar->setObjectName(QStringLiteral("TimeSlider_ScrollBar"));
    m_scrollBar->setSingleStep(scrollStep);
    KV_CONNECT(m_scrollBar, &zemui::VerScrollBar::valueChanged, this, &CMultiChartView::OnSlotValueChanged);
    m_scrollBar->hide();

    // Measured once from a sample text, so the box that paintEvent() centres keeps its size while
    // the digits change.
    m_timeTextRect =
        fontMetrics().boundingRect(QRect(), Qt::AlignLeft, QStringLiteral("2010-07-29 00:00:00"));
}

CMultiChartView::~CMultiChartView() = default;

QToolButton* CMultiChartView::makeButton(const char* objectName)
{
    auto* button = new QToolButton(this);
    button->setAutoRepeat(true);
    button->setFixedSize(19, 19);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

// Goes back to the top, then sets how far the rows can scroll. Six rows give a scroll range of 0
// to 48, and at 48 the vertical axis shows 48 to 208.
void CMultiChartView::setRowCount(int rows)
{
    m_rowCount = rows;
    m_scrollBar->setValue(0);
    if (rows <= 4) {
        m_scrollBar->hide();
    } else {
        m_scrollBar->setRange(0, (rows - 4) * scrollStep);
        m_scrollBar->show();
    }
}

// Only stores the text; it appears with the next paint, so the caller has to bring one about, for
// example through redraw().
void CMultiChartView::setTimeText(const QString& text)
{
    m_timeText = text;
}

void CMultiChartView::OnSlotValueChanged(int value)
{
    verticalAxis().setRange(value, value + visibleUnits);
    redraw();
}

// Replaces the base drawing to leave the hover captions out of the cached picture; drawOverlays()
// paints them instead. The axes are recomputed first because redraw() has just set the plot
// rectangle.
void CMultiChartView::DrawAll(QPainter* painter)
{
    recomputeAxes();
    for (int i = 0; i < seriesCount(); ++i) {
        CChartSeries* series = seriesAt(i);
        if (series->Type() != CMouseTextSeries::SeriesType)
            series->Draw(painter);
    }
}

CMultiChartView::CacheKey CMultiChartView::currentKey() const
{
    CacheKey key;
    key.size = size();
    horizontalAxis().getRange(&key.horizontalMin, &key.horizontalMax);
    verticalAxis().getRange(&key.verticalMin, &key.verticalMax);
    // Starting from the series count makes a newly added series change the key even while its own
    // revision is 0. Revisions only grow and the panel offers no removal, so the sum does not fall
    // back to an earlier value. Three series with revisions 5, 2 and 0 give 10, and one more bar
    // gives 11.
    key.revision = quint64(seriesCount());
    for (int i = 0; i < seriesCount(); ++i) {
        const CChartSeries* series = seriesAt(i);
        // Captions are left out, so moving the mouse does not force a full rendering.
        if (series->Type() != CMouseTextSeries::SeriesType)
            key.revision += series->revision();
    }
    return key;
}

void CMultiChartView::redraw()
{
    // A picture without area cannot be painted on; the old cache stays until resizeEvent() brings
    // a usable size.
    if (size().isEmpty())
        return;
    // The hover caption, centre marker and time text are painted over the picture, so only a new
    // range, scale, row content or size costs a full rendering.
    const CacheKey key = currentKey();
    if (m_cache.isNull() || !(key == m_cacheKey)) {
        QPixmap cache(size());
        // Must come before DrawAll(), which derives the axes' pixels from this rectangle.
        setPlotRect(QRect(plotLeft, 0, width() - plotLeft - plotRightMargin, height()));
        QPainter painter(&cache);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.setBackground(palette().brush(backgroundRole()));
        // A new pixmap has undefined contents, so the whole area is filled before any series
        // draws. Without a pen the rectangle covers exactly the widget's size.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(38, 33, 43));
        painter.drawRect(rect());
        DrawAll(&painter);
        // Painting has to end before the pixmap is shared with m_cache.
        painter.end();
        m_cache = cache;
        m_cacheKey = key;
    }
    // Runs on a cache hit too, because the overlays may have changed although the picture did not.
    update();
}

// Captions place themselves with the scale of the last full rendering, as the axes are not
// recomputed here. keepClear is set before each Draw() so that the caption gives way to the time
// text. The casts rely on the series type being checked first.
void CMultiChartView::drawOverlays(QPainter* painter, const QRect& timeText)
{
    // The caption keeps the small font the tick labels leave on the painter.
    if (auto* axis = static_cast<CAxisSeries*>(firstSeriesOfType(CAxisSeries::SeriesType)))
        painter->setFont(axis->labelFont);
    QVector<CChartSeries*> overlays;
    seriesOfType(CMouseTextSeries::SeriesType, overlays);
    for (CChartSeries* series : qAsConst(overlays)) {
        static_cast<CMouseTextSeries*>(series)->keepClear = timeText;
        series->Draw(painter);
    }
}

// Any custom event asks for a redraw, whatever its type.
void CMultiChartView::customEvent(QEvent* event)
{
    Q_UNUSED(event);
    redraw();
}

void CMultiChartView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_cache);

    painter.setPen(QPen(QBrush(QColor("#F0DE68")), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The marker is in the middle of the plot, not of the widget, as the two margins differ.
    const int centerX = plotRect().center().x();
    painter.drawLine(centerX, headerHeight, centerX, plotHeight());

    painter.setPen(QColor(213, 59, 57));
    QRect textRect = m_timeTextRect;
    textRect.moveCenter(QPoint(centerX, 5));
    textRect.translate(0, 3);
    painter.drawText(QRectF(textRect), m_timeText, QTextOption());

    // Needs the final position of the time text, so it comes after the box has been moved.
    drawOverlays(&painter, textRect);
}

void CMultiChartView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The three buttons stay inside the right margin, ending 67, 42 and 17 pixels from the
    // widget's edge, clear of the scroll bar's 7.
    m_moveRightButton->move(w - 86, 8);
    m_zoomOutButton->move(w - 61, 8);
    m_zoomInButton->move(w - 36, 8);
    m_scrollBar->setGeometry(w - 7, 28, 7, h - 28);
    // Decides by height, whereas setRowCount() goes by the number of rows: with six rows the bar
    // shows below a height of 170.
    m_scrollBar->setVisible(h < m_rowCount * scrollStep + 26);
    // The size is part of the cache key, so a changed size renders the picture anew.
    redraw();
}
