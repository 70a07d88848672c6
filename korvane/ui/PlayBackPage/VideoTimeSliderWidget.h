// The strip of the playback page that holds the time bar, one row per playback window.
#pragma once

#include "TimeSlider/DateTimePair.h"

#include <QList>
#include <QMap>
#include <QWidget>
#include <ctime>
#include <memory>

namespace Ui {
class VideoTimeSliderWidget;
}

class VideoTimeSliderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoTimeSliderWidget(QWidget* parent = nullptr);
    ~VideoTimeSliderWidget() override;

    void setDateRange(const QDate& first, const QDate& last);
    // Puts each window's items on its row (the key); call setDateRange first.
    void addAllRows(QMap<uint, QVector<CDateTimePair>>& times);
    void clearRow(int row);
    void resetAll();
    // false: the bar follows the playback again at once.
    void cancelDrag(bool dragging);

signals:
    void signalMouseClick(int index, time_t clickTime);
    void signalDrag(time_t clickTime);

public slots:
    void onPlayTime(time_t uTime);

private:
    std::unique_ptr<Ui::VideoTimeSliderWidget> ui;
};
