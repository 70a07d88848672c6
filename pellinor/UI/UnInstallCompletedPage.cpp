/*
 * Tells the user how the removal of the install folder ended. setOutcome shows either a short
 * success text with the icon or a wrapped notice that names the folder, without the icon. The
 * page's button and the close signal of the upper widget both end in signalClose.
 */
#include "UnInstallCompletedPage.h"

#include "ui_UnInstallCompletedPage.h"

#include <tolvaro/Connect.h>

#include <QCoreApplication>
#include <QLabel>
#include <QStyle>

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

void UnInstallCompletedPage::setOutcome(FolderOutcome outcome, const QString& folder)
{
    QLabel* label = ui->m_pInstallInfoLabel;
    switch (outcome) {
    case FolderOutcome::Removed:
        label->setText(QCoreApplication::translate("UnInstallCompletedUI", "Uninstalled"));
        label->setWordWrap(false);
        label->setMinimumWidth(0);
        label->setProperty("notice", false);
        // Qt does not restyle a widget when a dynamic property changes; polishing it again lets
        // style sheet rules that test "notice" take effect.
        label->style()->polish(label);
        ui->m_pIconToolBtn->setVisible(true);
        ui->m_pBottomWidget->layout()->setContentsMargins(36, 32, 36, 24);
        // Leaves here so that the notice layout below the switch applies only to the other three
        // outcomes.
        return;
    case FolderOutcome::NotFound:
        label->setText(QObject::tr("TheInstallFolderWasNotFoundZpKwRd").arg(folder));
        break;
    case FolderOutcome::KeptOtherFiles:
        label->setText(QObject::tr("TheInstallFolderWasKeptMbTqWs").arg(folder));
        break;
    case FolderOutcome::KeptEmptyFolder:
        label->setText(QObject::tr("TheEmptyInstallFolderWasKeptHnRzQp").arg(folder));
        break;
    }
    // A notice, not the success mark: in plain words, with the room of the mark and the margin.
    label->setWordWrap(true);
    // A wrapping label can shrink to a narrow column; these limits keep it between 600 and 648
    // wide.
    label->setMinimumWidth(600);
    label->setMaximumWidth(648);
    label->setProperty("notice", true);
    label->style()->polish(label);
    ui->m_pIconToolBtn->setVisible(false);
    // The form must give this widget a layout. The top margin is 16 here against 32 beside the
    // success icon.
    ui->m_pBottomWidget->layout()->setContentsMargins(36, 16, 36, 24);
}

void UnInstallCompletedPage::onCompletedBtnClicked()
{
    emit signalClose();
}

} // namespace pellinor
