#include "UpperWidget.h"

#include "ui_UpperWidget.h"

#include <tolvaro/Connect.h>

namespace pellinor {

UpperWidget::UpperWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::UpperWidgeUI)
{
    ui->setupUi(this);
    KV_CONNECT(ui->m_pTopTitleWidget, &CustomTitleWidget::signalClose, this, &UpperWidget::signalClose);
}

UpperWidget::~UpperWidget() = default;

} // namespace pellinor
