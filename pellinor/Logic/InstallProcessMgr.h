// The install and uninstall sequences, each run on a worker thread of its own.
#pragma once

#include "Logic/Singleton.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <string>
#include <vector>

namespace pellinor {

// A step of a sequence. SequenceStep::None: no step failed.
enum class SequenceStep : int
{
    None = 0,
    CheckGuid, // the GUID is unusable: nothing was done
    CreateInstallDir,
    WriteRegistry,
    ExtractComponents,
    InstallRunTimes,
    DeployUninstaller,
    WriteLanguageSetting,
    CreateShortcuts,
    ReadInstallPath, // uninstall: no install folder recorded
    RemoveInstallDir,
    RemoveShortcuts,
    ClearRegistry,
};

// Readable name of a step, for logs and messages.
QString SequenceStepName(SequenceStep step);

class InstallProcessMgr : public QObject, public Base::CSingleton<InstallProcessMgr>
{
    Q_OBJECT

public:
    InstallProcessMgr();

    // The install (also repair and update) into AppConfig's InstallPath. Every step runs whatever the
    // earlier ones did; returns the first step that failed, SequenceStep::None when all worked.
    SequenceStep Install();
    // Removes the install folder, the links and the registry entry; returns the first failed step.
    SequenceStep UnInstall();

    // The result of the last Install or UnInstall and every step that failed in it, in order.
    // Read after the sequence's thread has finished.
    SequenceStep LastResult() const { return m_lastResult; }
    std::vector<SequenceStep> FailedSteps() const { return m_failedSteps; }

    std::string GetInstallDir() const { return m_installDir; }
    std::string GetUninstallerPath() const { return m_uninstallerPath; }

    // The steps, each true when it worked.
    bool DoInstall();
    bool WriteRegistry();
    bool ExtractComponents();
    bool InstallRunTimes();
    bool DeployUninstaller();
    bool WriteLanguageSetting();
    bool CreateShortcuts();
    bool RemoveInstallDir(const std::string& folder);
    bool RemoveShortcuts();
    bool ClearRegistry();

    // Whether folder may be removed as this product's install folder (see RemoveInstallDir).
    static bool CanRemoveInstallDir(const QString& folder, QString* reason = nullptr);
    // File name of the marker that an install leaves in its folder, holding the GUID.
    static QString InstallMarkerName();

signals:
    void signalProcess(int iProcess, QString strProcessName);

private:
    void Fail(SequenceStep step);
    void Begin();

    std::string m_installDir;      // local 8-bit
    std::string m_uninstallerPath; // local 8-bit
    SequenceStep m_lastResult = SequenceStep::None;
    std::vector<SequenceStep> m_failedSteps;
};

class InstallThread : public QThread
{
    Q_OBJECT
public:
    explicit InstallThread(QObject* parent = nullptr);
    SequenceStep Result() const { return m_result; }

protected:
    void run() override;

private:
    SequenceStep m_result = SequenceStep::None;
};

class UnInstallThread : public QThread
{
    Q_OBJECT
public:
    explicit UnInstallThread(QObject* parent = nullptr);
    SequenceStep Result() const { return m_result; }

protected:
    void run() override;

private:
    SequenceStep m_result = SequenceStep::None;
};

} // namespace pellinor
