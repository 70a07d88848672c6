/*
 * Maps axis values to pixels of the plot rectangle and owns the series that draw through that
 * mapping. A series gets pointers to the panel and both axes when it is added, so it can draw only
 * after that and while the panel lives. setPlotRect() and setRange() merely store their values;
 * recomputeAxes() must run afterwards, as DrawAll() does, before toPixel() gives matching pixels.
 */
#include "TimeSlider/ChartPanel.h"

#include "TimeSlider/ChartSeries.h"

#include <QtGlobal>

CChartAxis::CChartAxis(CAxisPanel* ownerPanel, bool isHorizontal, bool isInverted)
    : owner(ownerPanel)
    , horizontal(isHorizontal)
    , inverted(isInverted)
{
}

void CChartAxis::setRange(double minimum, double maximum)
{
    min = minimum;
    max = maximum;
}

void CChartAxis::getRange(double* minimum, double* maximum) const
{
    if (minimum)
        *minimum = min;
    if (maximum)
        *maximum = max;
}

void CChartAxis::recompute()
{
    const QRect& plot = owner->plotRect();
    start = horizontal ? plot.left() : plot.top();
    // One past the last plot pixel: left 112 and width 800 give an end of 912.
    end = start + (horizontal ? owner->plotWidth() : owner->plotHeight());
    length = end - start;
    range = max - min;
    // An empty range gets scale 0, which avoids a division by zero and puts each value at one
    // edge.
    scale = range != 0 ? length / range : 0;
}

// With start 112, length 800 and range 0 to 100 the scale is 8, so 25 maps to 312, or to 712 when
// inverted. Values outside the range are not clamped.
int CChartAxis::toPixel(double value) const
{
    const int offset = qRound((value - min) * scale);
    // Inverted axes put the maximum at the axis start.
    return inverted ? end - offset : start + offset;
}

CAxisPanel::CAxisPanel()
    : m_verticalAxis(this, false, true)
    , m_horizontalAxis(this, true, false)
{
}

CAxisPanel::~CAxisPanel()
{
    qDeleteAll(m_series);
}

void CAxisPanel::DrawAll(QPainter* painter)
{
    recomputeAxes();
    for (CChartSeries* series : qAsConst(m_series))
        series->Draw(painter);
}

void CAxisPanel::recomputeAxes()
{
    m_verticalAxis.recompute();
    m_horizontalAxis.recompute();
}

void CAxisPanel::addSeries(CChartSeries* series)
{
    // A null series is ignored. Add a series once and to one panel only, because the destructor
    // deletes each list entry.
    if (!series)
        return;
    series->m_panel = this;
    series->m_horizontalAxis = &m_horizontalAxis;
    series->m_verticalAxis = &m_verticalAxis;
    m_series.append(series);
}

CChartSeries* CAxisPanel::seriesAt(int index) const
{
    return index >= 0 && index < m_series.size() ? m_series.at(index) : nullptr;
}

CChartSeries* CAxisPanel::firstSeriesOfType(int type) const
{
    for (CChartSeries* series : m_series) {
        if (series->Type() == type)
            return series;
    }
    return nullptr;
}

void CAxisPanel::seriesOfType(int type, QVector<CChartSeries*>& out) const
{
    for (CChartSeries* series : m_series) {
        if (series->Type() == type)
            out.append(series);
    }
}

void CAxisPanel::setPlotRect(const QRect& rect)
{
    m_plotRect = rect;
    m_plotWidth = rect.width();
    m_plotHeight = rect.height();
}
