/*
 * Ends a successful install: one button makes the desktop link and starts the client, each only if
 * its box is ticked. Both paths are built from AppConfig, so the install path must be set before
 * the button works. A failed link or start only warns, and the page reports completion either way.
 */
#include "CompletedPage.h"

#include "ClientLauncher.h"
#include "ui_CompletedPage.h"

#include <Logic/AppConfig.h>
#include <Platform/DesktopLink.h>
#include <Platform/PlatformNames.h>
#include <morwick/ModalTipDialog.h>
#include <tolvaro/Connect.h>

#include <QDir>

namespace pellinor {

namespace {
QString local(const std::string& text)
{
    // The config strings hold local 8-bit bytes, not UTF-8, so paths with other letters survive
    // only this conversion.
    return QString::fromLocal8Bit(text.c_str(), static_cast<int>(text.size()));
}
} // namespace

CompletedPage::CompletedPage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::CompletedPageUI)
{
    ui->setupUi(this);
    init();
}

CompletedPage::~CompletedPage() = default;

void CompletedPage::init()
{
    KV_CONNECT(ui->m_pUpperWidget, &UpperWidget::signalClose, this, &CompletedPage::signalClose);
    KV_CONNECT(ui->m_pCompletedBtn, &QAbstractButton::clicked, this, &CompletedPage::onCompletedBtnClicked);
    // Both actions are chosen from the start; the user opts out by clearing a box.
    ui->m_pShortcutsCheckBox->setCheckState(Qt::Checked);
    ui->m_pRunClientCheckBox->setCheckState(Qt::Checked);
}

QString CompletedPage::clientProgramPath()
{
    const AppConfig* config = AppConfig::GetInstance();
    // For example, folder "/opt/app" and program "client" give "/opt/app/client" where the
    // separator is "/".
    return local(config->GetInstallPath() + std::string(1, platform::Names().separator.toLatin1()) +
                 config->GetProgramName());
}

QString CompletedPage::desktopLinkPath()
{
    return platform::DesktopFolder() + QLatin1Char('/') + local(AppConfig::GetInstance()->GetSoftwareName()) +
           platform::Names().linkSuffix;
}

void CompletedPage::onCompletedBtnClicked()
{
    if (ui->m_pShortcutsCheckBox->checkState() == Qt::Checked) {
        // Linux has no all-users desktop that a user installer may write, so only the current
        // user's link is made (it replaces one of the same name).
        QString why;
        if (!platform::CreateLink(clientProgramPath(), desktopLinkPath(),
                                  local(AppConfig::GetInstance()->GetSoftwareName()), &why))
            Morwick::CModalTipDialog::ShowMessageWarn(tr("TheDesktopLinkCannotBeMadeKvRwPq").arg(why),
                                                      Morwick::ModalTipSmall, this);
    }
    // The && keeps StartClient() from running at all when the box is clear.
    if (ui->m_pRunClientCheckBox->checkState() == Qt::Checked && !StartClient(clientProgramPath()))
        Morwick::CModalTipDialog::ShowMessageWarn(
            tr("TheProgramCannotBeStartedMzQxLt").arg(QDir::toNativeSeparators(clientProgramPath())),
            Morwick::ModalTipSmall, this);
    // Comes last because the main window closes on this signal.
    emit signalInstallCompleted();
}

} // namespace pellinor
