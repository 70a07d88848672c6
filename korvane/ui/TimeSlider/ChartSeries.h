// The series of the chart library: each holds its data and draws itself through its panel's axes.
#pragma once

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

class CAxisPanel;
struct CChartAxis;
class QPainter;

class CChartSeries
{
public:
    CChartSeries() = default;
    virtual ~CChartSeries() = default;
    CChartSeries(const CChartSeries&) = delete;
    CChartSeries& operator=(const CChartSeries&) = delete;

    virtual void Clear();
    virtual void Draw(QPainter* painter) = 0;
    virtual int Type() const { return -1; }

    void addPoint(double x, double y);
    void setInterval(int interval);
    int interval() const { return m_interval; }
    const QVector<double>& xValues() const { return m_xValues; }
    const QVector<double>& yValues() const { return m_yValues; }

    CAxisPanel* panel() const { return m_panel; }
    // Counts content changes; public fields written after a draw need markChanged().
    quint64 revision() const { return m_revision; }
    void markChanged() { ++m_revision; }

protected:
    CAxisPanel* m_panel = nullptr;
    CChartAxis* m_horizontalAxis = nullptr;
    CChartAxis* m_verticalAxis = nullptr;
    int m_interval = -1;
    QVector<double> m_xValues;
    QVector<double> m_yValues;

private:
    friend class CAxisPanel;
    quint64 m_revision = 0;
};

// Row lines, row names and the header band.
class CBackGroundSeries : public CChartSeries
{
public:
    static constexpr int SeriesType = 0;
    int Type() const override { return SeriesType; }
    void Draw(QPainter* painter) override;

    void setRowNames(const QStringList& names);
    const QStringList& rowNames() const { return m_rowNames; }

private:
    QStringList m_rowNames;
};

// Time ticks and their clock labels along the top; the x values are seconds after a midnight.
class CAxisSeries : public CChartSeries
{
public:
    static constexpr int SeriesType = 1;
    int Type() const override { return SeriesType; }
    void Draw(QPainter* painter) override;

    // The smallest multiple of interval that is not below min (interval > 0).
    static qint64 firstTick(double min, int interval);
    // Clock label of a tick: the hour alone for intervals above six hours, else "hh:mm". With a
    // valid origin the label is the local clock time origin + tick, so that on a daylight-saving day
    // it reads as the bars and the centre caption do; without one, tick counts from a plain midnight.
    static QString tickLabel(qint64 tick, int interval, const QDateTime& origin = QDateTime());
    // Every how many ticks a label is printed, so that labels of width labelWidth never touch:
    // 1, 2, 4, 8 ...
    static int labelStride(double pixelsPerTick, int labelWidth);

    QColor textColor = QColor(114, 114, 114);
    int labelTop = 42;
    QColor tickColor = QColor(114, 114, 114);
    int tickBase = 42;
    int tickHeight = 7;
    int tickWidth = 2;
    QFont labelFont;
    // The local time of x = 0; see tickLabel.
    QDateTime origin;

    CAxisSeries();
};

// A caption at a horizontal value (the hover time).
class CMouseTextSeries : public CChartSeries
{
public:
    static constexpr int SeriesType = 2;
    int Type() const override { return SeriesType; }
    void Clear() override;
    void Draw(QPainter* painter) override;

    QColor textColor;
    QString text;
    double position = 0;
    // An area the caption never covers (the centre time text): a caption that would reach into it
    // is drawn beside it, on the side of its position. Empty: none.
    QRect keepClear;
};

struct TimeRectItem
{
    QPoint start;
    QPoint end;
    QBrush brush;
    int type = 0;
};

// Record bars of one row; x values are horizontal-axis values.
class CTimeRectSeries : public CChartSeries
{
public:
    static constexpr int SeriesType = 3;
    int Type() const override { return SeriesType; }
    void Clear() override;
    void Draw(QPainter* painter) override;

    // Bars are drawn in the order they were added, so overlapping bars of different record types
    // always stack the same way.
    void addBar(const QPoint& start, const QPoint& end, const QBrush& brush, int type);
    // True when the point's y lies in the pixel rows of the last bar drawn, whatever its x.
    bool hitTest(const QPoint& point) const;

    // The bars grouped by record type, each group in the order added.
    QHash<int, QVector<TimeRectItem>> bars() const;
    void setTypeFilter(const QList<int>& types);
    const QList<int>& typeFilter() const { return m_typeFilter; }
    int lastTop() const { return m_lastTop; }
    int lastBottom() const { return m_lastBottom; }

    // Set: bar y values are vertical-axis values; clear: pixels.
    bool yOnAxis = false;

private:
    QVector<TimeRectItem> m_bars;
    int m_lastTop = -1;
    int m_lastBottom = -1;
    QList<int> m_typeFilter{-1};
};
