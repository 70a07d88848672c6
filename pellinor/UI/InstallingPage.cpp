#include "InstallingPage.h"

#include "ui_InstallingPage.h"

#include <morwick/ModalTipDialog.h>
#include <tolvaro/Connect.h>

namespace pellinor {

InstallingPage::InstallingPage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::InstallingUI)
{
    ui->setupUi(this);
    init();
}

InstallingPage::~InstallingPage()
{
    // Every run's thread is a child of this page; none may be destroyed while it runs.
    for (QThread* thread : findChildren<QThread*>(QString(), Qt::FindDirectChildrenOnly))
        thread->wait();
}

void InstallingPage::init()
{
    setProgress(0);
    ui->m_pWidgetProcessBar->setStyleSheet(
        QStringLiteral("border:1px solid rgba(0,0,0,0.2);border-radius:8px"));
    ui->frame->setStyleSheet(QStringLiteral("background:red; border-radius:5px; border:none;"));
    KV_CONNECT(ui->m_pCancelBtn, &QAbstractButton::clicked, this, &InstallingPage::onCancelInstall);
    KV_CONNECT(ui->m_pUpperWidget, &UpperWidget::signalClose, this, &InstallingPage::signalClose);
    KV_CONNECT(InstallProcessMgr::GetInstance(), &InstallProcessMgr::signalProcess, this,
               &InstallingPage::onProcessInfo);
}

bool InstallingPage::isRunning() const
{
    return m_pRunThread && !m_pRunThread->isFinished();
}

void InstallingPage::waitForRun()
{
    if (m_pRunThread)
        m_pRunThread->wait();
}

bool InstallingPage::startInstall(bool showCancel)
{
    if (isRunning())
        return false;
    ui->m_pCancelBtn->setVisible(showCancel);
    m_bCancelling = false;
    auto* thread = new InstallThread(this);
    m_pRunThread = thread;
    KV_CONNECT(thread, &QThread::finished, this, [this, thread] {
        m_lastResult = thread->Result();
        onRunEnded();
        emit signalInstallFinished();
    });
    thread->start(QThread::InheritPriority);
    return true;
}

bool InstallingPage::startUninstall()
{
    if (isRunning())
        return false;
    ui->m_pCancelBtn->setVisible(false);
    auto* thread = new UnInstallThread(this);
    m_pRunThread = thread;
    KV_CONNECT(thread, &QThread::finished, this, [this, thread] {
        m_lastResult = thread->Result();
        onRunEnded();
        emit signalunInstallFinished();
    });
    thread->start(QThread::InheritPriority);
    return true;
}

void InstallingPage::onRunEnded()
{
    // The ended thread object stays a child of the page; forget it so isRunning() is false.
    if (m_pRunThread && m_pRunThread->isFinished())
        m_pRunThread.clear();
}

void InstallingPage::onCancelInstall()
{
    const int answer = Morwick::CModalTipDialog::ShowModalTipDialog(
        tr("ConfirmUninstallOemAjtmnj"), Morwick::ModalTipConfirmCancel, Morwick::ModalTipSmall, this);
    // A run that ended while the question was open has nothing left to cancel.
    if (answer == 0 || !isRunning())
        return;
    // The running step goes on to its end; then the run stops and takes back what it made.
    InstallProcessMgr::GetInstance()->RequestCancel();
    ui->m_pCancelBtn->setVisible(false);
    m_bCancelling = true;
    ui->m_pInstallingLabel->setText(tr("CancellingAfterTheRunningStepQzTwMb"));
    emit signalCancelInstall();
}

void InstallingPage::onProcessInfo(int iProcess, QString strProcessName)
{
    // Steps reported before the run stopped must not hide that it is being cancelled.
    if (!m_bCancelling)
        ui->m_pInstallingLabel->setText(strProcessName);
    ui->m_pInstallProgressLabel->setText(QString::number(iProcess) + QStringLiteral("%"));
    setProgress(iProcess);
}

void InstallingPage::setProgress(int percent)
{
    const int trackWidth = ui->m_pWidgetProcessBar->width();
    ui->frame->setFixedWidth(percent * (trackWidth - 6) / 100);
    update();
}

} // namespace pellinor
