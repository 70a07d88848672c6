/*
 * Builds three independent widgets: a grid that refills itself when its list changes, a tool
 * button with a pop-up volume slider, and a modal progress dialog. The grid places its widgets
 * through relayout(), and the volume button's pictures follow its on/off state through
 * updatePictures(). What the user does on the volume panel leaves as signals, while a value set
 * through setStateValue() does not. The progress dialog starts as a busy indicator and becomes a
 * real bar once a total is known.
 */
#include "tolvaro/Connect.h"
#include "tolvaro/LeftRightLayout.h"
#include "tolvaro/Progress.h"
#include "tolvaro/VolumeButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace zemui {

// ---- LeftRightLayout

LeftRightLayout::LeftRightLayout(QWidget* parent)
    : QWidget(parent)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(6);
}

void LeftRightLayout::setItemCount(int count)
{
    // At least 1, because relayout() divides by this number.
    m_itemCount = qMax(1, count);
    relayout();
}

void LeftRightLayout::addWidget(const QVector<QWidget*>& widgets)
{
    for (QWidget* widget : widgets) {
        // Null and already listed widgets are skipped, so no widget takes up two cells.
        if (widget && !m_widgets.contains(widget))
            m_widgets.append(widget);
    }
    relayout();
}

void LeftRightLayout::addWidget(QWidget* widget)
{
    addWidget(QVector<QWidget*>{widget});
}

void LeftRightLayout::clear()
{
    for (QWidget* widget : qAsConst(m_widgets)) {
        m_grid->removeWidget(widget);
        // The widgets are destroyed, not just taken out of the grid, so callers must not use their
        // pointers afterwards.
        delete widget;
    }
    m_widgets.clear();
    relayout();
}

QVector<QWidget*> LeftRightLayout::widgets() const
{
    return m_widgets;
}

void LeftRightLayout::relayout()
{
    for (QWidget* widget : qAsConst(m_widgets))
        m_grid->removeWidget(widget);
    // QGridLayout does not lower columnCount() again, so after going from three columns to two the
    // third would keep its stretch and hold an empty strip open.
    for (int column = 0; column < m_grid->columnCount(); ++column)
        m_grid->setColumnStretch(column, 0);
    // Cells fill row by row: with m_itemCount 2, the widget at index 3 goes to row 1, column 1.
    for (int i = 0; i < m_widgets.size(); ++i)
        m_grid->addWidget(m_widgets[i], i / m_itemCount, i % m_itemCount, Qt::AlignLeft | Qt::AlignVCenter);
    // Equal columns, so the boxes of each row line up.
    for (int column = 0; column < m_itemCount; ++column)
        m_grid->setColumnStretch(column, 1);
}

// ---- VolumeButton

VolumeButton::VolumeButton(QWidget* parent)
    : QToolButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // As a pop-up the panel is a window of its own that closes on a click outside it, yet as a
    // child it is destroyed with the button.
    m_panel = new QWidget(this, Qt::Popup);
    m_panel->setObjectName(QStringLiteral("VolumeButton_Panel"));
    m_switch = new QToolButton(m_panel);
    m_switch->setObjectName(QStringLiteral("VolumeButton_Switch"));
    m_switch->setIconSize(QSize(20, 20));
    m_switch->setToolTip(tr("Sound"));
    m_slider = new QSlider(Qt::Vertical, m_panel);
    m_slider->setObjectName(QStringLiteral("VolumeButton_Slider"));
    m_slider->setRange(0, 0xFFFF);
    m_slider->setPageStep(0x1000);
    m_slider->setMinimumHeight(100);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(6, 6, 6, 6);
    column->addWidget(m_slider, 1, Qt::AlignHCenter);
    column->addWidget(m_switch, 0, Qt::AlignHCenter);
    KV_CONNECT(this, &QToolButton::clicked, this, &VolumeButton::showPanel);
    KV_CONNECT(m_switch, &QToolButton::clicked, this, &VolumeButton::onSwitchClicked);
    KV_CONNECT(m_slider, &QSlider::valueChanged, this, &VolumeButton::onSliderMoved);
    // Comes last because it uses the slider and the switch created above.
    setStateValue(false, m_value);
}

void VolumeButton::setOpenSoundIcon(const QString& path)
{
    m_openIcon = path;
    updatePictures();
}

void VolumeButton::setCloseSoundIcon(const QString& path)
{
    m_closeIcon = path;
    updatePictures();
}

void VolumeButton::setWidgetOpenSoundIcon(const QString& path)
{
    m_widgetOpenIcon = path;
    updatePictures();
}

void VolumeButton::setWidgetCloseSoundIcon(const QString& path)
{
    m_widgetCloseIcon = path;
    updatePictures();
}

void VolumeButton::setStateValue(bool soundOn, int value)
{
    m_soundOn = soundOn;
    m_value = qBound(0, value, 0xFFFF);
    // Blocked so that a value set from code does not come back as SignalVolumeValueChanged.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(m_value);
    updatePictures();
}

void VolumeButton::showPanel()
{
    // The position depends on the panel's size, so that is settled first. With a button 30 wide
    // and a panel 50 wide, x is -10, which centres the panel, and its lower edge meets the
    // button's top.
    m_panel->adjustSize();
    const QPoint above = mapToGlobal(QPoint((width() - m_panel->width()) / 2, -m_panel->height()));
    m_panel->move(above);
    m_panel->show();
}

void VolumeButton::onSwitchClicked()
{
    m_soundOn = !m_soundOn;
    updatePictures();
    emit SignalSoundOpened(m_soundOn);
}

void VolumeButton::onSliderMoved(int value)
{
    m_value = value;
    emit SignalVolumeValueChanged(value);
}

void VolumeButton::updatePictures()
{
    setIcon(QIcon(m_soundOn ? m_openIcon : m_closeIcon));
    m_switch->setIcon(QIcon(m_soundOn ? m_widgetOpenIcon : m_widgetCloseIcon));
    // With the sound off the slider is locked but keeps its value for when the sound returns.
    m_slider->setEnabled(m_soundOn);
    setToolTip(m_soundOn ? tr("Volume") : tr("Sound off"));
}

// ---- Progress

Progress::Progress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Progress"));
    setModal(true);
    m_label = new QLabel(tr("Loading..."), this);
    m_label->setObjectName(QStringLiteral("Progress_Label"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("Progress_Bar"));
    // Equal bounds make QProgressBar show a busy indicator; maximum() is 0 in this state.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->addWidget(m_label);
    column->addWidget(m_bar);
    setMinimumWidth(320);
}

Progress::~Progress() = default;

void Progress::setText(const QString& text)
{
    m_label->setText(text);
}

QPushButton* Progress::addCancelButton(const QString& text)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("Progress_CancelBtn"));
    button->setAutoDefault(false);
    button->setMinimumSize(90, 30);
    layout()->addWidget(button);
    // QLayout::addWidget() takes no alignment, so it is set in a second step.
    layout()->setAlignment(button, Qt::AlignRight);
    KV_CONNECT(button, &QPushButton::clicked, this, &QDialog::reject);
    return button;
}

int Progress::value() const
{
    return m_bar->value();
}

int Progress::maximum() const
{
    return m_bar->maximum();
}

void Progress::OnProgressChanged(int value, int total)
{
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    // The range goes first, because QProgressBar ignores a value outside its current range. A
    // value of 120 with a total of 100 is shown as 100.
    m_bar->setRange(0, total);
    m_bar->setValue(qBound(0, value, total));
}

void Progress::onConfirmButtonClicked()
{
    done(QDialog::Accepted);
}

} // namespace zemui
