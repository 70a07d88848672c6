// The progress page: runs the install or uninstall sequence on a worker thread and shows its steps.
#pragma once

#include <Logic/InstallProcessMgr.h>

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class InstallingUI;
}

namespace pellinor {

class InstallingPage : public QWidget
{
    Q_OBJECT
public:
    explicit InstallingPage(QWidget* parent = nullptr);
    // Waits for a run that still goes on: its thread object belongs to this page.
    ~InstallingPage() override;

    // Starts an install run. Refused (false) while a run goes on: two sequences must never
    // work on one installation at once.
    [[nodiscard]] bool startInstall(bool showCancel);
    // Starts an uninstall run; refused (false) while a run goes on.
    [[nodiscard]] bool startUninstall();
    // A started run has not ended yet.
    bool isRunning() const;
    // The first failed step of the last ended run; SequenceStep::None when every step worked.
    SequenceStep lastResult() const { return m_lastResult; }
    // Waits until the current run's thread has ended (not for its queued end signal).
    void waitForRun();

signals:
    void signalInstallFinished();
    void signalCancelInstall();
    void signalClose();
    void signalunInstallFinished();

public slots:
    void onCancelInstall();
    void onProcessInfo(int iProcess, QString strProcessName);

private:
    void init();
    void setProgress(int percent);
    void onRunEnded();

    std::unique_ptr<Ui::InstallingUI> ui;
    QPointer<QThread> m_pRunThread;
    SequenceStep m_lastResult = SequenceStep::None;
    bool m_bCancelling = false; // a cancel was confirmed during the current run
};

} // namespace pellinor
