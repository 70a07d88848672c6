/*
 * Keeps the three page buttons exclusive and hands them out by index. A click runs the button's
 * slot, which goes through checkOnly and so leaves one button checked; code can call the same
 * public slots to move the mark.
 */
#include "OperateSelWidget.h"
#include "ui_OperateSelWidget.h"

#include <tolvaro/Connect.h>

OperateSelWidget::OperateSelWidget(QWidget* parent)
    : zemui::Widget(parent)
    , ui(std::make_unique<Ui::OperateSelWidget>())
{
    ui->setupUi(this);
    setFixedWidth(70);
    ui->playbackBtn->setProperty("s", 0);
    ui->logBtn->setProperty("s", 1);
    ui->settingBtn->setProperty("s", 2);
    ui->playbackBtn->setChecked(true);
    // Made before the main window's own connections, so a click first settles the buttons here.
    KV_CONNECT(ui->playbackBtn, &QToolButton::clicked, this, &OperateSelWidget::onPlayback);
    KV_CONNECT(ui->logBtn, &QToolButton::clicked, this, &OperateSelWidget::onLog);
    KV_CONNECT(ui->settingBtn, &QToolButton::clicked, this, &OperateSelWidget::onSetting);
    for (QToolButton* b : {ui->playbackBtn, ui->logBtn, ui->settingBtn})
        b->setToolTip(b->text());
}

OperateSelWidget::~OperateSelWidget() = default;

QToolButton* OperateSelWidget::button(int index)
{
    // Filled on the first call and reused afterwards, so the map stays empty until a button is
    // asked for.
    if (m_buttons.isEmpty()) {
        m_buttons.insert(0, ui->playbackBtn);
        m_buttons.insert(1, ui->logBtn);
        m_buttons.insert(2, ui->settingBtn);
    }
    return m_buttons.value(index, nullptr);
}

// A checkable button toggles itself before clicked is emitted, so a click on the checked button
// can uncheck it; setting all three states puts it back.
void OperateSelWidget::checkOnly(int index)
{
    ui->playbackBtn->setChecked(index == 0);
    ui->logBtn->setChecked(index == 1);
    ui->settingBtn->setChecked(index == 2);
}

void OperateSelWidget::onPlayback()
{
    checkOnly(0);
}

void OperateSelWidget::onLog()
{
    checkOnly(1);
}

void OperateSelWidget::onSetting()
{
    checkOnly(2);
}
