/*
 * Offers repair or removal through check boxes that behave like radio buttons, and turns the Next
 * button into a signal for the chosen action. When a box becomes checked, its slot unchecks the
 * other two, so at most one stays on, though none may be. Next reads the boxes directly: repair is
 * announced at once, removal only after the user confirms a question. The page carries out neither
 * action itself; that is left to whatever is connected to its signals.
 */
#include "MaintainPage.h"

#include "ui_MaintainPage.h"

#include <morwick/ModalTipDialog.h>
#include <tolvaro/Connect.h>

namespace pellinor {

MaintainPage::MaintainPage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::MaintainPageUI)
{
    // setupUi creates the child widgets that init() fills and connects, so it must come first.
    ui->setupUi(this);
    init();
}

MaintainPage::~MaintainPage() = default;

void MaintainPage::init()
{
    ui->m_pWelcomeLabel->setText(tr("WelcomeTowJzvsjAe").arg(QStringLiteral(" ") + tr("FerrolinuZxkRHANyR")) +
                                 QStringLiteral(" ") + tr("InstallationAndMaintSYspPZRc"));
    ui->m_pTipLabel->setText(tr("UseThisProgramToModiRnvpzHgm"));

    // Pairs a box with the wording that becomes both its label and its tooltip, so a clipped label
    // can still be read in full by hovering.
    const struct
    {
        QCheckBox* box;
        QString text;
    } choices[] = {
        {ui->m_pModifyCheckBox,
         tr("ModifyThe") + QStringLiteral("(") + tr("ReselectTheProgramFuMzxEifHF") + QStringLiteral(")")},
        {ui->m_pRepairCheckBox,
         tr("Repair") + QStringLiteral("(") + tr("RestoreInstalledSystDuwWimKx") + QStringLiteral(")")},
        {ui->m_pUninstallCheckBox, tr("UninstallMxlOleEEx") + QStringLiteral("(") +
                                       tr("RemoveAllInstalledFugiViMDdg") + QStringLiteral(")")},
    };
    for (const auto& choice : choices) {
        choice.box->setText(choice.text);
        choice.box->setToolTip(choice.text);
    }

    KV_CONNECT(ui->m_pUpperWidget, &UpperWidget::signalClose, this, &MaintainPage::signalClose);
    KV_CONNECT(ui->m_pModifyCheckBox, &QCheckBox::stateChanged, this, &MaintainPage::onModifyCheckedBox);
    KV_CONNECT(ui->m_pRepairCheckBox, &QCheckBox::stateChanged, this, &MaintainPage::onRepairCheckedBox);
    KV_CONNECT(ui->m_pUninstallCheckBox, &QCheckBox::stateChanged, this,
               &MaintainPage::onUninstallCheckedBox);
    KV_CONNECT(ui->m_pNextStepBtn, &QAbstractButton::clicked, this, &MaintainPage::onNextStepBtnClicked);
    ui->m_pModifyCheckBox->setVisible(false);
}

void MaintainPage::onModifyCheckedBox(int iState)
{
    if (iState != Qt::Checked)
        return;
    ui->m_pRepairCheckBox->setCheckState(Qt::Unchecked);
    ui->m_pUninstallCheckBox->setCheckState(Qt::Unchecked);
}

// With removal ticked, ticking repair calls this with Qt::Checked. Clearing the removal box then
// calls onUninstallCheckedBox with Qt::Unchecked, which returns at once, so the slots do not chase
// each other.
void MaintainPage::onRepairCheckedBox(int iState)
{
    if (iState != Qt::Checked)
        return;
    ui->m_pModifyCheckBox->setCheckState(Qt::Unchecked);
    ui->m_pUninstallCheckBox->setCheckState(Qt::Unchecked);
}

void MaintainPage::onUninstallCheckedBox(int iState)
{
    if (iState != Qt::Checked)
        return;
    ui->m_pModifyCheckBox->setCheckState(Qt::Unchecked);
    ui->m_pRepairCheckBox->setCheckState(Qt::Unchecked);
}

void MaintainPage::onNextStepBtnClicked()
{
    if (ui->m_pModifyCheckBox->isChecked())
        return;
    if (ui->m_pRepairCheckBox->isChecked())
        emit signalRepair();
    // With no box ticked, Next ends here and the page stays as it is.
    if (!ui->m_pUninstallCheckBox->isChecked())
        return;
    // Built on the first request and reused afterwards; the QPointer turns null if the dialog is
    // destroyed, and the next request then builds a new one.
    if (!m_pUninstallTipDialog)
        m_pUninstallTipDialog = new Morwick::CModalTipDialog(this);
    m_pUninstallTipDialog->setWindowModality(Qt::WindowModal);
    m_pUninstallTipDialog->setModal(false);
    m_pUninstallTipDialog->setDialogModel(Morwick::ModalTipConfirmCancel);
    m_pUninstallTipDialog->setContentTitle(tr("DetermineTheUninstalfYANYiIa"));
    m_pUninstallTipDialog->GetConfirmBtn()->setText(QObject::tr("DetermineYTtNUlSLQD"));
    m_pUninstallTipDialog->GetCancelBtn()->setText(QObject::tr("UndoMerge"));
    // exec() blocks until the question is answered. A zero result leaves the page and its ticks
    // unchanged.
    if (m_pUninstallTipDialog->exec() != 0)
        emit signalUnInstall();
}

} // namespace pellinor
