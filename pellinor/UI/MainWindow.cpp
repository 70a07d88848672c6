/*
 * Builds all pages into one stack, checks whether the installer may start, and moves between pages
 * as their signals arrive. init() must succeed first: it takes the product lock and stores the
 * detected install type, which later decides the page and wording after a run. The run handlers
 * refuse a second run and show the progress page; an install or repair also checks its folder and
 * fills AppConfig before the worker starts. The end handlers then read the result and choose the
 * next page. Closing during a run only hides the window until that run has ended.
 */
#include "MainWindow.h"

#include "CancelPage.h"
#include "CompletedPage.h"
#include "ComponentPage.h"
#include "InstallingPage.h"
#include "LanguagePage.h"
#include "MaintainPage.h"
#include "NoComponentPage.h"
#include "StartPage.h"
#include "UiResources.h"
#include "UnInstallCompletedPage.h"
#include "UpdatePage.h"
#include "ui_MainWindow.h"

#include <Logic/AppConfig.h>
#include <Logic/InstallProcessMgr.h>
#include <Logic/InstallType.h>
#include <Logic/RegistryHelper.h>
#include <Logic/SettingFile.h>
#include <Platform/PlatformNames.h>
#include <Utils/StringConversions.h>
#include <morwick/ModalTipDialog.h>
#include <morwick/Morwick.h>
#include <tolvaro/Connect.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellinor {

namespace {

// The client program and links of an older release, which a repair or update clears away.
const char kOlderClientProgram[] = "Ferrolin.exe";
// Base name of the older release's desktop link; the platform's link suffix is added in
// removeOldClient().
const char kOlderClientName[] = "Ferrolin";
QString olderClientChineseName()
{
    // Written as escaped UTF-8 bytes, so the encoding a compiler assumes for the source cannot
    // change the name.
    return QString::fromUtf8("\xe5\xbd\x95\xe5\x83\x8f\xe5\x9b\x9e\xe6\x94\xbe");
}

bool endsWithSeparator(const QString& path)
{
    // Both kinds count, since a folder from the registry is used as recorded, without converting
    // its separators.
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

void warn(const QString& text, Morwick::ModalTipDialogSize size = Morwick::ModalTipSmall)
{
    Morwick::CModalTipDialog::ShowMessageWarn(text, size, nullptr);
}

} // namespace

// Why the folder page's folder was refused, with %1 for the folder.
static QString installRefusalText(FolderRefusal refusal)
{
    // Reasons without a text of their own, and any added to the enum later, fall to the general
    // text in the default branch.
    switch (refusal) {
    case FolderRefusal::Link:
        return MainWindow::tr("TheFolderIsALinkHsWqTe");
    case FolderRefusal::File:
        return MainWindow::tr("TheFolderIsAFileJdKmRv");
    case FolderRefusal::PercentSign:
        return MainWindow::tr("TheFolderHoldsAPercentSignLtVxGn");
    case FolderRefusal::OtherFiles:
        return MainWindow::tr("TheFolderHoldsOtherFilesXrTqLw");
    default:
        return MainWindow::tr("TheFolderCannotHoldTheInstallZbNcQy");
    }
}

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::MainWindowUI)
{
    // Comes before the pages because their title bars load images while being built, and
    // createPages() reads style sheets from the ":/" resource tree.
    initResources();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    createPages();
}

MainWindow::~MainWindow() = default;

void MainWindow::createPages()
{
    const std::string name = AppConfig::GetInstance()->GetSoftwareName();
    setWindowTitle(QString::fromLocal8Bit(name.c_str(), static_cast<int>(name.size())));

    QStackedWidget* stack = ui->m_pInstallStackedWidget;
    // A page is built only while its pointer is null, so it is never stacked twice. addWidget()
    // takes the page over, so the stack deletes it and no destructor code is needed here.
    if (!m_pStartPage)
        stack->addWidget(m_pStartPage = new StartPage(this));
    if (!m_pNoComponentPage)
        stack->addWidget(m_pNoComponentPage = new NoComponentPage(this));
    if (!m_pComponentPage)
        stack->addWidget(m_pComponentPage = new ComponentPage(this));
    if (!m_pInstallingPage)
        stack->addWidget(m_pInstallingPage = new InstallingPage(this));
    if (!m_pCompletedPage)
        stack->addWidget(m_pCompletedPage = new CompletedPage(this));
    if (!m_pCancelPage)
        stack->addWidget(m_pCancelPage = new CancelPage(this));
    if (!m_pMaintainPage)
        stack->addWidget(m_pMaintainPage = new MaintainPage(this));
    if (!m_pUnInstallCompletedPage)
        stack->addWidget(m_pUnInstallCompletedPage = new UnInstallCompletedPage(this));
    if (!m_pUpdatePage)
        stack->addWidget(m_pUpdatePage = new UpdatePage(this));
    if (!m_pLanguagePage)
        stack->addWidget(m_pLanguagePage = new LanguagePage(this));

    const QString qssFolder = QStringLiteral(":/Pellinor/Appearance/Qss/");
    // Every file in the folder is passed on, in name order, so a new style sheet needs no code
    // here.
    setStyleSheet(Morwick::CFile::ReadAll(QDir(qssFolder).entryList(QDir::Files), qssFolder));

    Morwick::SetShadowCard(this, stack, QColor(0, 0, 0, 114), 12);

    KV_CONNECT(m_pStartPage, &StartPage::signalNextStepClicked, this,
               &MainWindow::onStartPageNextStepClicked);
    KV_CONNECT(m_pNoComponentPage, &NoComponentPage::signalPreStepClicked, this,
               &MainWindow::onNoComponentPagePreClicked);
    KV_CONNECT(m_pNoComponentPage, &NoComponentPage::signalInstallClicked, this,
               &MainWindow::onInstallClicked);
    KV_CONNECT(m_pInstallingPage, &InstallingPage::signalInstallFinished, this,
               &MainWindow::onFinishedInstall);
    KV_CONNECT(m_pInstallingPage, &InstallingPage::signalCancelInstall, this, &MainWindow::onCancelInstall);
    KV_CONNECT(m_pInstallingPage, &InstallingPage::signalunInstallFinished, this,
               &MainWindow::onFinishedUnInstall);
    KV_CONNECT(m_pMaintainPage, &MaintainPage::signalRepair, this, &MainWindow::onRepairInstall);
    KV_CONNECT(m_pMaintainPage, &MaintainPage::signalUnInstall, this, &MainWindow::onUninstall);
    // An update is the same run as a repair: both install over the recorded folder and keep the
    // product's language.
    KV_CONNECT(m_pUpdatePage, &UpdatePage::signalUpdate, this, &MainWindow::onRepairInstall);
    KV_CONNECT(m_pLanguagePage, &LanguagePage::signalNextStepClicked, this, &MainWindow::onLanguageNextStep);
    // The close signals of the pages all end in QWidget::close(), so closeEvent() is the one place
    // that decides what closing does during a run.
    KV_CONNECT(m_pStartPage, &StartPage::signalClose, this, &QWidget::close);
    KV_CONNECT(m_pNoComponentPage, &NoComponentPage::signalClose, this, &QWidget::close);
    KV_CONNECT(m_pInstallingPage, &InstallingPage::signalClose, this, &QWidget::close);
    KV_CONNECT(m_pMaintainPage, &MaintainPage::signalClose, this, &QWidget::close);
    KV_CONNECT(m_pCancelPage, &CancelPage::signalClose, this, &QWidget::close);
    KV_CONNECT(m_pCompletedPage, &CompletedPage::signalClose, this, &QWidget::close);
    KV_CONNECT(m_pCompletedPage, &CompletedPage::signalInstallCompleted, this, &QWidget::close);
    KV_CONNECT(m_pUnInstallCompletedPage, &UnInstallCompletedPage::signalClose, this, &QWidget::close);
    KV_CONNECT(m_pUpdatePage, &UpdatePage::signalClose, this, &QWidget::close);
    KV_CONNECT(m_pLanguagePage, &LanguagePage::signalClose, this, &QWidget::close);
}

bool MainWindow::init()
{
    // Without a usable GUID nothing can be checked, recorded or removed: say so before any page.
    if (!IsValidGuid(AppConfig::GetInstance()->GetGuid())) {
        warn(tr("TheInstallerKnowsNoProductVdLsQe"));
        return false;
    }
    // Two runs at once would install where no entry knows it, or remove under an install.
    QString why;
    // The lock is a member and not a local, so it outlives init() and covers the runs started
    // later. Only the last case has a reason to show; a lock held elsewhere explains itself.
    switch (m_lock.take(QString::fromStdString(AppConfig::GetInstance()->GetGuid()), &why)) {
    case platform::ProductLock::Taken:
        break;
    case platform::ProductLock::HeldElsewhere:
        warn(tr("AnotherInstallerIsRunningHvNqTs"));
        return false;
    case platform::ProductLock::Unavailable:
        warn(tr("TheInstallerLockCannotBeTakenPwKzRd").arg(why));
        return false;
    }
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The process with this id is left out of the check below for a running client.
    const qint64 parentId = GetParentProcessId(self);
    // Only the installed copy's files are replaced: a client of that name running elsewhere is not.
    const QString client = InstalledProgramPath();
    // An empty path means no installed program is known, so there is nothing that could be
    // running.
    if (!client.isEmpty() && IsProcessRunningExcept(client, parentId)) {
        warn(tr("TheClientIsRunningPrnptTrdtT"));
        return false;
    }
    // Comes last, so a page is chosen only after every check has passed. False tells the caller
    // not to go on, as with the refusals above.
    return openFirstPage(InstallTypeDetector::GetInstance()->GetInstallType());
}

bool MainWindow::openFirstPage(int installType)
{
    // Kept for the end of the run: flowPage() and onFinishedInstall() choose their page and
    // messages by it.
    m_iInstallType = installType;
    switch (m_iInstallType) {
    case InstallTypeNew:
        ui->m_pInstallStackedWidget->setCurrentWidget(m_pStartPage);
        return true;
    case InstallTypeSameVersion:
        ui->m_pInstallStackedWidget->setCurrentWidget(m_pMaintainPage);
        return true;
    case InstallTypeOlderInstalled:
        // The installed version goes first, then the one this installer brings.
        m_pUpdatePage->setVersion(QString::fromStdString(RegistryHelper::GetInstance()->GetDisplayVersion()),
                                  QString::fromStdString(AppConfig::GetInstance()->GetVersion()));
        ui->m_pInstallStackedWidget->setCurrentWidget(m_pUpdatePage);
        return true;
    case InstallTypeUnfinished:
        // An unfinished install shares the update page but passes only the new version.
        m_pUpdatePage->setUnfinished(QString::fromStdString(AppConfig::GetInstance()->GetVersion()));
        ui->m_pInstallStackedWidget->setCurrentWidget(m_pUpdatePage);
        return true;
    case InstallTypeNewerInstalled:
        // A newer installed version is never replaced by this older one.
        warn(tr("TheCurrentSoftwareVeDmRBfFHV"));
        return false;
    default:
        return false;
    }
}

bool MainWindow::refuseWhileRunning()
{
    if (!m_pInstallingPage->isRunning())
        return false;
    // A cancelled run goes on to its end; a second one must not work on the same files meanwhile.
    warn(tr("AnotherRunIsStillGoingOnWtqPzKd"));
    return true;
}

void MainWindow::onInstallClicked(QString strInstallPath)
{
    // Checked before anything is changed, so the path in AppConfig is not replaced under a run
    // that is still going on.
    if (refuseWhileRunning())
        return;
    QString folder = QDir::fromNativeSeparators(strInstallPath);
    // "/opt/app//" becomes "/opt/app", while "/" alone stays, because the loop stops at one
    // character.
    while (folder.size() > 1 && endsWithSeparator(folder))
        folder.chop(1);
    // The folder shown is the folder used. One holding files of its own is not taken over: the
    // uninstall would have to tell them from the product's.
    FolderRefusal refusal = FolderRefusal::None;
    // The check runs before the page changes, so after a refusal the user is still on the folder
    // page and can pick another.
    if (!InstallProcessMgr::CanInstallInto(folder, nullptr, &refusal)) {
        warn(installRefusalText(refusal).arg(QDir::toNativeSeparators(folder)));
        return;
    }
    ui->m_pInstallStackedWidget->setCurrentWidget(m_pInstallingPage);
    // Set before the start, because the worker thread begins at once. The bytes are local 8-bit,
    // the form in which the completed page reads the path back.
    AppConfig::GetInstance()->SetInstallPath(folder.toLocal8Bit().toStdString());
    // The argument shows the cancel button. startInstall() makes its own check for a running
    // thread, and its refusal must not pass unseen.
    if (!m_pInstallingPage->startInstall(true))
        warn(tr("AnotherRunIsStillGoingOnWtqPzKd"));
}

void MainWindow::onRepairInstall()
{
    if (refuseWhileRunning())
        return;
    const std::string registryFolder = RegistryHelper::GetInstance()->GetInstallPath();
    // The registry text is UTF-8, unlike the local 8-bit strings in AppConfig; line by line below,
    // each use needs the matching conversion.
    const QString folder = QString::fromUtf8(registryFolder.c_str(), static_cast<int>(registryFolder.size()));
    // Installing into an empty or foreign folder from the registry would scatter the product into
    // the working folder or over someone else's files. A recorded folder that is gone or empty (its
    // contents deleted) is made anew.
    FolderRefusal refusal = FolderRefusal::None;
    if (!InstallProcessMgr::CanRemoveInstallDir(folder, nullptr, &refusal) &&
        refusal != FolderRefusal::Missing && refusal != FolderRefusal::Empty) {
        // A lost marker gets its own text, which names the marker file as well as the folder.
        if (refusal == FolderRefusal::MarkerMissing)
            warn(
                tr("TheInstallFolderLostItsMarkerPvRtYk").arg(folder, InstallProcessMgr::InstallMarkerName()),
                Morwick::ModalTipLarge);
        else
            warn(tr("TheInstalledFolderCannotBeUsedQmVrJx").arg(folder));
        return;
    }
    ui->m_pInstallStackedWidget->setCurrentWidget(m_pInstallingPage);

    const QString settingFile = QString::fromStdString(AppConfig::GetInstance()->GetSettingFile());
    // Adds a separator only where the folder lacks one: "/opt/app" and "/opt/app/" both lead to
    // the same setting file.
    m_strSettingFilePath =
        endsWithSeparator(folder) ? folder + settingFile : folder + platform::Names().separator + settingFile;
    // Stays English when the setting file has neither of the two known suffixes.
    int language = 0;
    const QString suffix = QFileInfo(m_strSettingFilePath).suffix();
    if (suffix == QLatin1String("xml"))
        language = XmlSettingFile::GetInstance()->ReadLanguage(m_strSettingFilePath);
    else if (suffix == QLatin1String("json"))
        language = JsonSettingFile::GetInstance()->Read(m_strSettingFilePath).appLanguage;
    // Only English (0) and Chinese (1) exist; anything else in an old setting file means English.
    if (language != 0 && language != 1)
        language = 0;
    // The language page is not part of a repair or update, so the choice is carried over from the
    // installed copy before the run starts.
    AppConfig::GetInstance()->SetTranslator(language);
    // Converts from the registry's UTF-8 to the encoding AppConfig uses; passing the text
    // unchanged would garble a folder name with non-ASCII letters.
    AppConfig::GetInstance()->SetInstallPath(Utf8ToAnsi(registryFolder));
    if (!m_pInstallingPage->startInstall(true))
        warn(tr("AnotherRunIsStillGoingOnWtqPzKd"));
}

void MainWindow::removeOldClient()
{
    const std::string registryFolder = RegistryHelper::GetInstance()->GetInstallPath();
    const QString folder = QString::fromUtf8(registryFolder.c_str(), static_cast<int>(registryFolder.size()));
    // If the product's program were itself named like the older one, removing it would delete the
    // client that this run has just written.
    const QString program = QString::fromStdString(AppConfig::GetInstance()->GetProgramName());
    // The older release's program may bear the product's own name: that file is the one just installed.
    if (!folder.isEmpty() && program != QLatin1String(kOlderClientProgram)) {
        QFile::remove(endsWithSeparator(folder)
                          ? folder + QLatin1String(kOlderClientProgram)
                          : folder + platform::Names().separator + QLatin1String(kOlderClientProgram));
    }
    const QString desktop = platform::DesktopFolder() + QLatin1Char('/');
    const QString suffix = platform::Names().linkSuffix;
    // The links go even when no folder is recorded. The result is ignored, because a link that
    // does not exist is the usual case.
    QFile::remove(desktop + QLatin1String(kOlderClientName) + suffix);
    QFile::remove(desktop + olderClientChineseName() + suffix);
}

QWidget* MainWindow::flowPage() const
{
    // Gives the page from which the user can start the same kind of run again. A new install
    // returns to the folder page, not to the start page.
    switch (m_iInstallType) {
    case InstallTypeSameVersion:
        return m_pMaintainPage;
    case InstallTypeOlderInstalled:
    case InstallTypeUnfinished:
        return m_pUpdatePage;
    default:
        return m_pNoComponentPage;
    }
}

void MainWindow::onFinishedInstall()
{
    // The page stores the result before it sends its end signal, so this is the result of the run
    // that has just ended.
    const SequenceStep result = m_pInstallingPage->lastResult();
    const bool overInstall =
        m_iInstallType == InstallTypeSameVersion || m_iInstallType == InstallTypeOlderInstalled;
    // Handled before the general failure test, since Cancelled also differs from None and would be
    // reported there as a failed step.
    if (result == SequenceStep::Cancelled) {
        ui->m_pInstallStackedWidget->setCurrentWidget(flowPage());
        // A cancelled repair or update reports that the version was kept, a cancelled completion
        // that it must be started again, and a new install that it was taken back.
        warn(overInstall                               ? tr("TheRunWasCancelledVersionKeptNwYhTs")
             : m_iInstallType == InstallTypeUnfinished ? tr("TheCompletionWasCancelledStartAgainJwRtNp")
                                                       : tr("TheInstallationWasCancelledTakenBackRvXkPd"));
        closeIfPending();
        return;
    }
    if (result != SequenceStep::None) {
        ui->m_pInstallStackedWidget->setCurrentWidget(flowPage());
        QString text = tr("TheInstallationFailedAtStepKdWqPz").arg(SequenceStepName(result));
        const QString why = InstallProcessMgr::GetInstance()->LastFailure();
        // The detail goes on a line of its own, and only when the run left one.
        if (!why.isEmpty())
            text += QLatin1Char('\n') + why;
        // A recorded folder that cannot be made again most likely lay on a disk that is not mounted.
        const QString folder =
            QString::fromLocal8Bit(InstallProcessMgr::GetInstance()->GetInstallDir().c_str());
        // All three must hold: the folder came from an earlier install, making it was the step
        // that failed, and it still does not exist. A new install has no recorded folder, so the
        // hint would mislead there.
        if (m_iInstallType != InstallTypeNew && result == SequenceStep::CreateInstallDir &&
            !QFileInfo::exists(folder))
            text += QLatin1Char('\n') + tr("TheFolderMayBeOnAnUnmountedDiskHsZqVc").arg(folder);
        // What a repair or update had replaced stays: the user must know Korvane now runs from
        // mixed files, and how to mend it.
        if (overInstall && InstallProcessMgr::GetInstance()->WroteFiles())
            text += QLatin1Char('\n') + tr("ReplacedFilesStayRunTheRepairPkWvLd");
        else if (m_iInstallType == InstallTypeUnfinished)
            text += QLatin1Char('\n') + tr("TheInstallIsStillUnfinishedStartAgainTgMxKa");
        warn(text, Morwick::ModalTipLarge);
        closeIfPending();
        return;
    }
    // Runs only after full success, so a failed run leaves the older client in place. It also
    // comes before the completed page, so a link made there is not deleted again.
    if (m_iInstallType == InstallTypeSameVersion || m_iInstallType == InstallTypeOlderInstalled)
        removeOldClient();
    ui->m_pInstallStackedWidget->setCurrentWidget(m_pCompletedPage);
    closeIfPending();
}

void MainWindow::onFinishedUnInstall()
{
    const SequenceStep result = m_pInstallingPage->lastResult();
    if (result != SequenceStep::None) {
        // An uninstall starts from the maintenance page, so a failed one goes back there whatever
        // the install type.
        ui->m_pInstallStackedWidget->setCurrentWidget(m_pMaintainPage);
        // A recorded folder without its marker is named as the cause; otherwise the message gives
        // the failed step.
        const QString lost = InstallProcessMgr::RecordedFolderThatLostItsMarker();
        if (!lost.isEmpty())
            warn(QObject::tr("TheUninstallFolderLostItsMarkerJmQwRs")
                     .arg(lost, InstallProcessMgr::InstallMarkerName()),
                 Morwick::ModalTipLarge);
        else
            warn(tr("TheUninstallFailedAtStepRwNcXe").arg(SequenceStepName(result)));
        closeIfPending();
        return;
    }
    // The outcome is filled in before the page is shown, so it never appears with the text of an
    // earlier state.
    m_pUnInstallCompletedPage->setOutcome(
        InstallProcessMgr::GetInstance()->LastFolderOutcome(),
        QDir::toNativeSeparators(InstallProcessMgr::GetInstance()->LastFolder()));
    ui->m_pInstallStackedWidget->setCurrentWidget(m_pUnInstallCompletedPage);
    closeIfPending();
}

void MainWindow::onStartPageNextStepClicked()
{
    ui->m_pInstallStackedWidget->setCurrentWidget(m_pLanguagePage);
}

void MainWindow::onNoComponentPagePreClicked()
{
    // The folder page steps back to the language page, not to the start page, in reverse of the
    // way forward.
    ui->m_pInstallStackedWidget->setCurrentWidget(m_pLanguagePage);
}

void MainWindow::onLanguageNextStep()
{
    ui->m_pInstallStackedWidget->setCurrentWidget(m_pNoComponentPage);
}

void MainWindow::onCancelInstall()
{
    // The page stays until the run has stopped and taken back what it made (onFinishedInstall).
}

void MainWindow::onUninstall()
{
    // Refused while a cancelled install is still taking back its files, since both would work on
    // the same folder.
    if (refuseWhileRunning())
        return;
    ui->m_pInstallStackedWidget->setCurrentWidget(m_pInstallingPage);
    if (!m_pInstallingPage->startUninstall())
        warn(tr("AnotherRunIsStillGoingOnWtqPzKd"));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Accepting the close here could end in the progress page's destructor, which waits for the
    // worker and would freeze the program. The window hides at once instead, and the ignored event
    // keeps it alive until the run ends.
    if (m_pInstallingPage->isRunning()) {
        m_bClosePending = true;
        hide();
        event->ignore();
        return;
    }
    // Reached with no run going on, either from a direct close or from closeIfPending().
    m_bClosePending = false;
    event->accept();
}

void MainWindow::closeIfPending()
{
    // Called at the end of each path in both end handlers. By then the progress page has let go of
    // its ended thread, so closeEvent() sees no run and accepts.
    if (m_bClosePending)
        close();
}

} // namespace pellinor
