/*
 * Wraps the multi-row time slider: the constructor gives it one named row per window, and after
 * that calls are handed down to it and its mouse signals are handed up. No times are kept here.
 */
#include "PlayBackPage/VideoTimeSliderWidget.h"

#include "TimeSlider/MultiTimeSlider.h"
#include "ui_VideoTimeSliderWidget.h"

#include <tolvaro/Connect.h>

namespace {
// The constructor lists one name per row, so a change here needs the same number of names there.
constexpr int windowCount = 16;
}

VideoTimeSliderWidget::VideoTimeSliderWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::VideoTimeSliderWidget)
{
    ui->setupUi(this);
    ui->multiTimeSlider->setRowCount(windowCount);
    const QStringList names{tr("window01"), tr("window02"), tr("window03"), tr("window04"),
                            tr("window05"), tr("window06"), tr("window07"), tr("window08"),
                            tr("window09"), tr("window10"), tr("window11"), tr("window12"),
                            tr("window13"), tr("window14"), tr("window15"), tr("window16")};
    ui->multiTimeSlider->setRowNames(names);

    KV_CONNECT(ui->multiTimeSlider, &CMultiTimeSlider::MouseClick, this,
               &VideoTimeSliderWidget::signalMouseClick);
    KV_CONNECT(ui->multiTimeSlider, &CMultiTimeSlider::Mousedrag, this, &VideoTimeSliderWidget::signalDrag);
}

// Defined here because the unique pointer needs the complete Ui class, which the header only
// declares.
VideoTimeSliderWidget::~VideoTimeSliderWidget() = default;

void VideoTimeSliderWidget::onPlayTime(time_t uTime)
{
    ui->multiTimeSlider->setPlayTime(uTime);
}

void VideoTimeSliderWidget::setDateRange(const QDate& first, const QDate& last)
{
    ui->multiTimeSlider->setDateRange(first, last);
}

void VideoTimeSliderWidget::addAllRows(QMap<uint, QVector<CDateTimePair>>& times)
{
    // The map key is used directly as the row number. Windows without an entry are not touched, so
    // rows to be emptied need clearRow() or resetAll().
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        ui->multiTimeSlider->addRowItems(it.value(), int(it.key()));
}

void VideoTimeSliderWidget::clearRow(int row)
{
    ui->multiTimeSlider->clearRowBars(row);
}

void VideoTimeSliderWidget::resetAll()
{
    ui->multiTimeSlider->Reset();
}

void VideoTimeSliderWidget::cancelDrag(bool dragging)
{
    ui->multiTimeSlider->setDragging(dragging);
}
