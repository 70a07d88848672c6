/*
 * Shows a page with a picture and turns both ways of closing it, the upper widget's close signal
 * and the close button, into its own signalClose.
 */
#include "CancelPage.h"

#include "UiResources.h"
#include "ui_CancelPage.h"

#include <tolvaro/Connect.h>

namespace pellinor {

CancelPage::CancelPage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::CancelPageUI)
{
    // Must come before init, which uses the widgets made here.
    ui->setupUi(this);
    init();
}

CancelPage::~CancelPage() = default;

void CancelPage::init()
{
    ui->m_pIConCancelBtn->SetPixmap(
        QPixmap(imageFolder() + QStringLiteral("common_feedback_success_lg.svg")));
    KV_CONNECT(ui->m_pUpperWidget, &UpperWidget::signalClose, this, &CancelPage::signalClose);
    KV_CONNECT(ui->m_pCloseBtn, &QAbstractButton::clicked, this, &CancelPage::onCompletedBtnClicked);
}

void CancelPage::onCompletedBtnClicked()
{
    emit signalClose();
}

} // namespace pellinor
