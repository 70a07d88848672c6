/*
 * Lets the user choose the install folder and compares the space needed with the space free there
 * before it announces the install. The path field drives the figures: a text change recomputes
 * both and refreshes the labels, and the install button recomputes them once more before
 * comparing. The page copies nothing itself; it passes the chosen folder on by signal.
 */
#include "NoComponentPage.h"

#include "DiskSpacePage.h"
#include "SpaceFigures.h"
#include "ui_NoComponentPage.h"

#include <Logic/AppConfig.h>
#include <morwick/Controls.h>
#include <morwick/ModalTipDialog.h>
#include <morwick/ToolTip.h>
#include <tolvaro/Connect.h>

namespace pellinor {

namespace {
// Kept free beyond the summed package files.
constexpr quint64 kSpaceMarginMB = 200;
} // namespace

NoComponentPage::NoComponentPage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::NoComponentPageUI)
{
    ui->setupUi(this);
    init();
}

NoComponentPage::~NoComponentPage() = default;

void NoComponentPage::init()
{
    ui->m_pDirLineEdit->SetFileMode(QFileDialog::Directory);
    // The path cannot be typed into the edit, so it changes through the folder choice or
    // SetDirectory.
    ui->m_pDirLineEdit->GetPathSelEdit()->setReadOnly(true);
    // The page shows the folder the product goes into: a chosen folder gets the product's own
    // folder inside it, as the default does.
    const std::string name = AppConfig::GetInstance()->GetSoftwareNameEN();
    ui->m_pDirLineEdit->SetChosenFolderName(QString::fromLocal8Bit(name.c_str(), static_cast<int>(name.size())));
    ui->m_pDirLineEdit->SetDirectory(QString::fromStdString(AppConfig::GetInstance()->GetInstallPath()));
    KV_CONNECT(ui->m_pPreviousStepBtn, &QAbstractButton::clicked, this,
               &NoComponentPage::signalPreStepClicked);
    KV_CONNECT(ui->m_pInstallBtn, &QAbstractButton::clicked, this, &NoComponentPage::onInstallClicked);
    KV_CONNECT(ui->m_pDiskSpaceBtn, &QAbstractButton::clicked, this, &NoComponentPage::onDiskSpace);
    KV_CONNECT(ui->m_pUpperWidget, &UpperWidget::signalClose, this, &NoComponentPage::signalClose);
    KV_CONNECT(ui->m_pDirLineEdit, &Morwick::CPathFrame::SignalTextChanged, this,
               &NoComponentPage::onSetDiskSize);
    // The text-change connection is made after SetDirectory above, so the default folder's figures
    // have to be computed here.
    onSetDiskSize();
}

void NoComponentPage::onSetDiskSize()
{
    m_freeSpace = FreeSpaceMB(ui->m_pDirLineEdit->GetDirectory());
    // Package files of 350 MB give a requirement of 550 MB; with no package files found it is
    // still 200 MB.
    m_requiredSpace = PackageSizeMB() + kSpaceMarginMB;
    ui->m_pSpaceRequiredNumLabel->setText(QString::number(m_requiredSpace) + QStringLiteral("MB"));
    ui->m_pFreeSpaceNumLabel->setText(FormatSpaceMB(m_freeSpace));
}

void NoComponentPage::onInstallClicked()
{
    const QString folder = ui->m_pDirLineEdit->GetDirectory();
    // Without a folder no signal goes out: the field gets the focus and a tooltip asks for a
    // choice.
    if (folder.isEmpty()) {
        ui->m_pDirLineEdit->setFocus();
        Morwick::CToolTip::showText(ui->m_pDirLineEdit->mapToGlobal(QPoint(0, 0)),
                                    tr("PleaseSelectTheInstaEnmhwCOK"), nullptr);
        return;
    }
    // Space is freed and used while the page waits: the figures count as they are now.
    onSetDiskSize();
    // Equality is enough: with 550 MB required, 550 MB free passes and 549 MB brings the warning.
    // Unmeasurable space counts as 0, which is below the margin alone, so it brings the warning
    // too.
    if (m_requiredSpace <= m_freeSpace) {
        emit signalInstallClicked(folder);
        return;
    }
    Morwick::CModalTipDialog::ShowMessageWarn(tr("InsufficientDiskSpacebIygpxwC"), Morwick::ModalTipSmall,
                                              nullptr);
}

void NoComponentPage::onDiskSpace()
{
    if (!m_pDiskSpacePage)
        m_pDiskSpacePage = new DiskSpacePage(m_requiredSpace, this);
    // The dialog is reused, so it gets the current requirement and folder before each opening.
    m_pDiskSpacePage->setRequiredSpace(m_requiredSpace, ui->m_pDirLineEdit->GetDirectory());
    m_pDiskSpacePage->exec();
}

} // namespace pellinor
