// The drawing surface of the multi-row time bar: a cached chart with the centre marker and time over it.
#pragma once

#include "TimeSlider/ChartPanel.h"

#include <QFrame>
#include <QPixmap>

class QToolButton;
namespace zemui {
class VerScrollBar;
}

class CMultiChartView : public QFrame, public CAxisPanel
{
    Q_OBJECT
public:
    explicit CMultiChartView(QWidget* parent = nullptr);
    ~CMultiChartView() override;

    void setRowCount(int rows);
    int rowCount() const { return m_rowCount; }
    // Shown under the centre marker from the next paint on.
    void setTimeText(const QString& text);
    const QString& timeText() const { return m_timeText; }
    // The chart as last rendered, without the centre marker, time text and hover caption.
    const QPixmap& cachedChart() const { return m_cache; }

    // Draws the chart without the moving overlays (hover caption), which paintEvent adds.
    void DrawAll(QPainter* painter) override;

signals:
    void SignalZoomIn();
    void SignalZoomOut();
    // A move button was let go.
    void SignalDelayRelease();
    void SignalMoveRight();
    void SignalMoveLeft();

public slots:
    void OnSlotValueChanged(int value);

protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the cached picture depends on; an equal key means it is still right.
    struct CacheKey
    {
        QSize size;
        double horizontalMin = 0;
        double horizontalMax = 0;
        double verticalMin = 0;
        double verticalMax = 0;
        quint64 revision = 0;
        bool operator==(const CacheKey& other) const;
    };

    CacheKey currentKey() const;
    void redraw();
    // The hover caption, kept clear of the time text's rectangle.
    void drawOverlays(QPainter* painter, const QRect& timeText);
    QToolButton* makeButton(const char* objectName);

    QPixmap m_cache;
    CacheKey m_cacheKey;
    QRect m_timeTextRect;
    QToolButton* m_moveLeftButton = nullptr;
    QToolButton* m_moveRightButton = nullptr;
    QToolButton* m_zoomInButton = nullptr;
    QToolButton* m_zoomOutButton = nullptr;
    zemui::VerScrollBar* m_scrollBar = nullptr;
    QString m_timeText;
    int m_rowCount = 0;
};
