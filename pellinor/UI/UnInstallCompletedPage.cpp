#include "UnInstallCompletedPage.h"

#include "ui_UnInstallCompletedPage.h"

#include <tolvaro/Connect.h>

namespace pellinor {

UnInstallCompletedPage::UnInstallCompletedPage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::UnInstallCompletedUI)
{
    ui->setupUi(this);
    init();
}

UnInstallCompletedPage::~UnInstallCompletedPage() = default;

void UnInstallCompletedPage::init()
{
    KV_CONNECT(ui->m_pUpperWidget, &UpperWidget::signalClose, this, &UnInstallCompletedPage::signalClose);
    KV_CONNECT(ui->m_pCompletedBtn, &QAbstractButton::clicked, this,
               &UnInstallCompletedPage::onCompletedBtnClicked);
}

void UnInstallCompletedPage::onCompletedBtnClicked()
{
    emit signalClose();
}

} // namespace pellinor
