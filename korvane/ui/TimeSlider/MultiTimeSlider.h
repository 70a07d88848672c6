// The playback page's time bar: one row of record bars per playback window on a zoomable day scale.
#pragma once

#include "TimeSlider/DateTimePair.h"

#include <QBasicTimer>
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QPoint>
#include <ctime>

class CMultiChartView;
class CTimeRectSeries;
class CBackGroundSeries;
class CAxisSeries;
class CMouseTextSeries;
class QTimer;

class CMultiTimeSlider : public QFrame
{
    Q_OBJECT
public:
    static constexpr int MinScaleLevel = 9;  // 24 hours
    static constexpr int MaxScaleLevel = 13; // 1 hour

    explicit CMultiTimeSlider(QWidget* parent = nullptr);
    ~CMultiTimeSlider() override;

    void setRowCount(int rows);
    void setRowNames(const QStringList& names);
    // Shows first 00:00 to the day after last 00:00 (local time), centred on noon of the first day.
    // Bars already on the rows keep positions of the previous range: add them again afterwards.
    void setDateRange(const QDate& first, const QDate& last);
    // Replaces the row's bars; items outside the date range are left out, the others clipped to it.
    void addRowItems(const QVector<CDateTimePair>& items, int row);
    void clearRowBars(int row);
    void clearAllBars();
    // Centres the visible window on the played time unless the user is moving the window.
    void setPlayTime(time_t t);
    void setDragging(bool dragging);
    virtual void Reset();

    bool isDragging() const { return m_dragging; }
    int scaleLevel() const { return m_scaleLevel; }
    QDateTime origin() const { return m_origin; }
    CMultiChartView* chartView() const { return m_chartView; }

signals:
    void MouseClick(int, time_t tmClick);
    void Mousedrag(time_t tmClick);
    void MouseEnter();
    void MouseLeave();

public slots:
    void MoveLeft();
    void MoveRight();
    void OnSlotReleaseMove();
    void OnSlotZoomOut();
    void OnSlotZoomIn();
    void OnUpdateTimeSlider();

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void centerOn(const QDateTime& t);
    void centreWindowOn(qint64 secondsSinceEpoch);
    // Moves the window one tick step left (-1) or right (1), within the limits.
    void shiftWindow(int direction);
    void setVisibleSpan(double seconds);
    void setScaleLevel(int level);
    static int stepForLevel(int level);
    void setCaption(qint64 seconds);
    void postUpdate(int type);
    void setRange(double minimum, double maximum);
    void getRange(double* minimum, double* maximum) const;
    bool plotContains(const QPoint& pos) const;
    // Seconds from the visible window's left edge to a pixel x, at the current span.
    double secondsAt(int x) const;
    bool viewHasOpenHand() const;

    CMultiChartView* m_chartView = nullptr;
    int m_scaleLevel = MinScaleLevel;
    int m_pressOffset = 0;
    QPoint m_mousePos;
    double m_pressMin = 0;
    double m_pressMax = 0;
    bool m_dragging = false;
    QDateTime m_origin;
    qint64 m_lowerLimit = -43200;
    qint64 m_upperLimit = 129600;
    QDateTime m_rangeStart;
    QDateTime m_rangeEnd;
    QPoint m_pressPos;
    bool m_pressInPlot = false;
    QTimer* m_hoverTimer = nullptr;
    QBasicTimer m_leaveTimer;

    QList<CTimeRectSeries*> m_rowSeries;
    CBackGroundSeries* m_backgroundSeries = nullptr;
    CAxisSeries* m_axisSeries = nullptr;
    CMouseTextSeries* m_mouseTextSeries = nullptr;
};
