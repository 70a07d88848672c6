/*
 * Shows either which version replaces which or that an unfinished install will be completed. The
 * caller picks the wording after construction with setVersion or setUnfinished, and the one button
 * emits signalUpdate in both cases, so the receiver must know which kind of run it starts.
 */
#include "UpdatePage.h"

#include "ui_UpdatePage.h"

#include <tolvaro/Connect.h>

namespace pellinor {

UpdatePage::UpdatePage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::UpdatePageUI)
{
    ui->setupUi(this);
    init();
}

UpdatePage::~UpdatePage() = default;

void UpdatePage::init()
{
    ui->m_pWelcomeLabel->setText(tr("WelcomeToUse") + tr("InstallationAndMaintDIsyVTOu"));
    // Stands until setVersion or setUnfinished replaces it. Each arg() fills the lowest-numbered
    // marker left, so the first value becomes %1 and the second %2.
    ui->m_pTipLabel->setText(tr("The software will be upgraded from V%1 to V%2.")
                                 .arg(QStringLiteral("1.0.0.3"))
                                 .arg(QStringLiteral("1.0.0.4")));
    KV_CONNECT(ui->m_pUpperWidget, &UpperWidget::signalClose, this, &UpdatePage::signalClose);
    KV_CONNECT(ui->m_pNextStepBtn, &QAbstractButton::clicked, this, &UpdatePage::onNextStepBtnClicked);
}

void UpdatePage::setVersion(const QString& installedVersion, const QString& packageVersion)
{
    m_strInstalledVersion = installedVersion;
    m_strPackageVersion = packageVersion;
    ui->m_pTipLabel->setText(
        QObject::tr("TheSoftwareWillBeUpgfNYDaZlS").arg(m_strInstalledVersion).arg(m_strPackageVersion));
}

void UpdatePage::setUnfinished(const QString& packageVersion)
{
    m_strInstalledVersion.clear();
    m_strPackageVersion = packageVersion;
    ui->m_pTipLabel->setText(QObject::tr("AnUnfinishedInstallWillBeCompletedRkVwQz").arg(packageVersion));
    // setVersion leaves the wrapping, the width limit and the button text as they are set here.
    ui->m_pTipLabel->setWordWrap(true);
    ui->m_pTipLabel->setMaximumWidth(560);
    ui->m_pNextStepBtn->setText(QObject::tr("CompleteTheInstallationBtnPqRz"));
}

void UpdatePage::onNextStepBtnClicked()
{
    emit signalUpdate();
}

} // namespace pellinor
