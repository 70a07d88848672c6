// The installer's window: the page stack, the start check and the page flow.
#pragma once

#include <Platform/ProductLock.h>

#include <QWidget>

#include <memory>

namespace Ui {
class MainWindowUI;
}

namespace pellinor {

class StartPage;
class NoComponentPage;
class ComponentPage;
class InstallingPage;
class CompletedPage;
class CancelPage;
class MaintainPage;
class UpdatePage;
class LanguagePage;
class UnInstallCompletedPage;

class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start check: false when the installer must end (another installer or uninstaller of the
    // product runs, a running client, a newer version installed, an unexpected install type);
    // otherwise the first page is current and the product's lock is held while the window lives.
    [[nodiscard]] bool init();
    // The part of the start check that follows the running-client check: opens the page for
    // the install type and answers whether the installer may run.
    [[nodiscard]] bool openFirstPage(int installType);

    // The window was closed during a run: it is hidden and closes when the run ends.
    bool closePending() const { return m_bClosePending; }

protected:
    // A close during a run hides the window and waits for the run's end, so no worker thread
    // is destroyed while it runs.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onStartPageNextStepClicked();
    void onNoComponentPagePreClicked();
    void onInstallClicked(QString strInstallPath);
    void onRepairInstall();
    void onFinishedInstall();
    void onFinishedUnInstall();
    void onCancelInstall();
    void onUninstall();
    void onLanguageNextStep();

private:
    void createPages();
    bool refuseWhileRunning();
    void removeOldClient();
    // The page a failed run returns to: where that kind of run is started.
    QWidget* flowPage() const;
    void closeIfPending();

    std::unique_ptr<Ui::MainWindowUI> ui;
    StartPage* m_pStartPage = nullptr;
    NoComponentPage* m_pNoComponentPage = nullptr;
    ComponentPage* m_pComponentPage = nullptr;
    InstallingPage* m_pInstallingPage = nullptr;
    CompletedPage* m_pCompletedPage = nullptr;
    CancelPage* m_pCancelPage = nullptr;
    MaintainPage* m_pMaintainPage = nullptr;
    UpdatePage* m_pUpdatePage = nullptr;
    LanguagePage* m_pLanguagePage = nullptr;
    UnInstallCompletedPage* m_pUnInstallCompletedPage = nullptr;
    int m_iInstallType = 0;
    QString m_strSettingFilePath;
    bool m_bClosePending = false;
    platform::ProductLock m_lock;
};

} // namespace pellinor
