#include "UnInstallCompletedPage.h"

#include "ui_UnInstallCompletedPage.h"

#include <tolvaro/Connect.h>

#include <QCoreApplication>
#include <QLabel>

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
    label->setWordWrap(true);
    label->setMaximumWidth(520);
}

void UnInstallCompletedPage::onCompletedBtnClicked()
{
    emit signalClose();
}

} // namespace pellinor
