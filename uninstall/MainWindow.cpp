/*
 * Builds a frameless window with two stacked pages and moves between them according to how the
 * uninstall run ends. onUninstall asks the progress page to start, and that page's finished signal
 * leads to onFinishedUnInstall, which reads the result from the page and the InstallProcessMgr
 * singleton. Success brings up the completed page; failure keeps the progress page and warns.
 * closeEvent and onFinishedUnInstall share m_bClosePending, which carries a close request over to
 * the end of the run.
 */
#include "MainWindow.h"

#include "InstallingPage.h"
#include "UiResources.h"
#include "UnInstallCompletedPage.h"
#include "ui_MainWindow.h"

#include <Logic/InstallProcessMgr.h>
#include <morwick/ModalTipDialog.h>
#include <morwick/Morwick.h>
#include <tolvaro/Connect.h>

#include <QCloseEvent>
#include <QDir>
#include <QLabel>

namespace pellinor {

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::MainWindowUI)
{
    // Must precede the style sheet read below, which takes its files from :/Uninstall/. Calling it
    // again after main is harmless, since a function-local static registers once.
    initResources();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);

    QStackedWidget* stack = ui->m_pInstallStackedWidget;
    if (!m_pInstallingPage)
        stack->addWidget(m_pInstallingPage = new InstallingPage(this));
    if (!m_pUnInstallCompletedPage)
        stack->addWidget(m_pUnInstallCompletedPage = new UnInstallCompletedPage(this));

    const QString qssFolder = QStringLiteral(":/Uninstall/Qss/");
    setStyleSheet(Morwick::CFile::ReadAll(QDir(qssFolder).entryList(QDir::Files), qssFolder));

    KV_CONNECT(m_pInstallingPage, &InstallingPage::signalunInstallFinished, this,
               &MainWindow::onFinishedUnInstall);
    // Both pages close through QWidget::close, so closeEvent can still postpone it.
    KV_CONNECT(m_pInstallingPage, &InstallingPage::signalClose, this, &QWidget::close);
    KV_CONNECT(m_pUnInstallCompletedPage, &UnInstallCompletedPage::signalClose, this, &QWidget::close);

    stack->setCurrentWidget(m_pInstallingPage);
    Morwick::SetShadowCard(this, stack, QColor(0, 0, 0, 114), 12);
}

MainWindow::~MainWindow() = default;

void MainWindow::onUninstall()
{
    ui->m_pInstallStackedWidget->setCurrentWidget(m_pInstallingPage);
    // The window starts one run in its life; a second start would find the first still going.
    if (!m_pInstallingPage->startUninstall())
        Morwick::CModalTipDialog::ShowMessageWarn(QObject::tr("AnotherRunIsStillGoingOnWtqPzKd"),
                                                  Morwick::ModalTipSmall, this);
}

void MainWindow::onFinishedUnInstall()
{
    if (m_pInstallingPage->lastResult() == SequenceStep::None) {
        // The outcome is filled in before the page becomes current, so it never appears without
        // its result.
        m_pUnInstallCompletedPage->setOutcome(
            InstallProcessMgr::GetInstance()->LastFolderOutcome(),
            QDir::toNativeSeparators(InstallProcessMgr::GetInstance()->LastFolder()));
        ui->m_pInstallStackedWidget->setCurrentWidget(m_pUnInstallCompletedPage);
    } else {
        // Stay on the progress page and say what was left behind: a removal that failed is no success.
        QStringList steps;
        for (SequenceStep step : InstallProcessMgr::GetInstance()->FailedSteps())
            steps << SequenceStepName(step);
        // With no recorded failed steps, the page's last result stands in, so the warning always
        // names at least one step.
        if (steps.isEmpty())
            steps << SequenceStepName(m_pInstallingPage->lastResult());
        // The sequence's last step text says "Uninstalled" whatever happened; the page must not.
        if (auto* step = m_pInstallingPage->findChild<QLabel*>(QStringLiteral("m_pInstallingLabel")))
            step->setText(QObject::tr("TheUninstallDidNotFinishWqPzLm"));
        // A folder that lost its marker says which file and what to do (its text is the installer's).
        const QString lost = InstallProcessMgr::RecordedFolderThatLostItsMarker();
        // A lost marker takes precedence: its warning replaces the list of failed steps.
        if (!lost.isEmpty())
            Morwick::CModalTipDialog::ShowMessageWarn(QObject::tr("TheUninstallFolderLostItsMarkerJmQwRs")
                                                          .arg(lost, InstallProcessMgr::InstallMarkerName()),
                                                      Morwick::ModalTipLarge, this);
        else
            Morwick::CModalTipDialog::ShowMessageWarn(
                QObject::tr("TheUninstallCouldNotRemoveEverythingJqVbKs")
                    .arg(steps.join(QStringLiteral(", "))),
                Morwick::ModalTipSmall, this);
    }
    // Runs last, after either outcome is handled. close() passes through closeEvent again, which
    // accepts only if isRunning() is then false.
    if (m_bClosePending)
        close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_pInstallingPage->isRunning()) {
        m_bClosePending = true;
        hide();
        // Hiding alone is not enough: an accepted event would complete the close mid-run.
        event->ignore();
        return;
    }
    m_bClosePending = false;
    event->accept();
}

} // namespace pellinor
