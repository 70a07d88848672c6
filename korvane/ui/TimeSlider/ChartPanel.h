// A small retained-mode chart: a plot rectangle, two axes and an ordered list of series.
#pragma once

#include <QRect>
#include <QVector>

class CAxisPanel;
class CChartSeries;
class QPainter;

// Maps axis values to pixels of the owner's plot rectangle.
struct CChartAxis
{
    CChartAxis(CAxisPanel* ownerPanel, bool isHorizontal, bool isInverted);

    void setRange(double minimum, double maximum);
    void getRange(double* minimum, double* maximum) const;
    void setInverted(bool isInverted) { inverted = isInverted; }
    // Derives start, end, length, range and scale from the owner's plot rectangle.
    void recompute();
    int toPixel(double value) const;

    CAxisPanel* owner = nullptr;
    double min = 0;
    double max = 100;
    bool horizontal = true;
    bool inverted = false;
    int start = 0;
    int end = 0;
    int length = 0;
    double scale = 0;
    double range = 100;
};

class CAxisPanel
{
public:
    CAxisPanel();
    virtual ~CAxisPanel();
    CAxisPanel(const CAxisPanel&) = delete;
    CAxisPanel& operator=(const CAxisPanel&) = delete;

    // Recomputes both axes, then draws every series in list order on the same painter.
    virtual void DrawAll(QPainter* painter);

    // Takes ownership of the series.
    void addSeries(CChartSeries* series);
    CChartSeries* seriesAt(int index) const;
    int seriesCount() const { return m_series.size(); }
    CChartSeries* firstSeriesOfType(int type) const;
    // Appends every match to out, which is not emptied first.
    void seriesOfType(int type, QVector<CChartSeries*>& out) const;

    void setPlotRect(const QRect& rect);
    const QRect& plotRect() const { return m_plotRect; }
    int plotWidth() const { return m_plotWidth; }
    int plotHeight() const { return m_plotHeight; }

    CChartAxis& verticalAxis() { return m_verticalAxis; }
    const CChartAxis& verticalAxis() const { return m_verticalAxis; }
    CChartAxis& horizontalAxis() { return m_horizontalAxis; }
    const CChartAxis& horizontalAxis() const { return m_horizontalAxis; }

protected:
    void recomputeAxes();

private:
    QRect m_plotRect;
    int m_plotWidth = 0;
    int m_plotHeight = 0;
    CChartAxis m_verticalAxis;
    CChartAxis m_horizontalAxis;
    QVector<CChartSeries*> m_series;
};
