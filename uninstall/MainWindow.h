// The uninstaller's window: the progress page and the uninstall-completed page.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class MainWindowUI;
}

namespace pellinor {

class InstallingPage;
class UnInstallCompletedPage;

class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Makes the progress page current and starts the uninstall run on its worker thread.
    void startUninstall() { onUninstall(); }

protected:
    // A close during the run hides the window and closes it when the run ends, so the run's
    // thread is never destroyed while it works.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onFinishedUnInstall();
    void onUninstall();

private:
    std::unique_ptr<Ui::MainWindowUI> ui;
    InstallingPage* m_pInstallingPage = nullptr;
    UnInstallCompletedPage* m_pUnInstallCompletedPage = nullptr;
    bool m_bClosePending = false;
};

} // namespace pellinor
