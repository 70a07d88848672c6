/*
 * Keeps the Next button disabled until the terms box is checked. The box holds the acceptance
 * state: the licence dialog is loaded from it before opening and writes back to it by signal, and
 * the box's own change then sets the button.
 */
#include "StartPage.h"

#include "LisencePage.h"
#include "ui_StartPage.h"

#include <tolvaro/Connect.h>

namespace pellinor {

StartPage::StartPage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::StartPageUI)
{
    ui->setupUi(this);
    init();
}

StartPage::~StartPage() = default;

void StartPage::init()
{
    ui->m_pLicenseBtn->setMode(1);
    ui->m_pLicenseBtn->setTextAlignment(Qt::AlignLeft);
    ui->m_pNextStepBtn->setEnabled(false);
    KV_CONNECT(ui->m_pTermCheckBox, &QCheckBox::stateChanged, this, &StartPage::onTermCheckedBox);
    KV_CONNECT(ui->m_pLicenseBtn, &QAbstractButton::clicked, this, &StartPage::onShowLicenseDetails);
    KV_CONNECT(ui->m_pNextStepBtn, &QAbstractButton::clicked, this, &StartPage::signalNextStepClicked);
    KV_CONNECT(ui->m_pUpperWidget, &UpperWidget::signalClose, this, &StartPage::signalClose);
}

void StartPage::onTermCheckedBox(int iState)
{
    // Compared with Qt::Checked, so a partly checked box does not count as acceptance.
    ui->m_pNextStepBtn->setEnabled(iState == Qt::Checked);
}

void StartPage::onLicenseCheckedBox(int iState)
{
    // A changed state fires onTermCheckedBox, which updates the button.
    ui->m_pTermCheckBox->setCheckState(static_cast<Qt::CheckState>(iState));
}

void StartPage::onShowLicenseDetails()
{
    if (!m_pLisencePage) {
        m_pLisencePage = new LisencePage(this);
        // Connected only on creation; connecting at each opening would deliver the signal several
        // times.
        KV_CONNECT(m_pLisencePage.data(), &LisencePage::signalCheckedState, this,
                   &StartPage::onLicenseCheckedBox);
    }
    m_pLisencePage->setCheckState(ui->m_pTermCheckBox->checkState());
    m_pLisencePage->exec();
}

} // namespace pellinor
