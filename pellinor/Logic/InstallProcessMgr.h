// The install and uninstall sequences, each run on a worker thread of its own.
#pragma once

#include "Logic/Singleton.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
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
    Cancelled,        // install: the user cancelled; the run stopped after the step that was running
    WriteInstallList, // install: the install folder's list or marker cannot be written
};

// Why a folder guard refused a folder.
enum class FolderRefusal : int
{
    None = 0,
    NotUsable,     // not absolute, the root folder, or is or holds the home folder or a kept place
    Link,          // a link, not a folder
    File,          // a file, not a folder
    OtherFiles,    // holds files that are not this product's (removal: not marked as this product's)
    PercentSign,   // a '%' in the path, which desktop launchers cannot start a program from
    Missing,       // removal: no such folder
    MarkerMissing, // removal: the marker file is gone, the list is there and names not all the folder holds
    Empty,         // removal: the folder holds nothing (its disk is not mounted, or it was emptied)
};

// What the last uninstall did with the install folder.
enum class FolderOutcome : int
{
    Removed = 1,     // its files and the folder are gone
    NotFound,        // missing or empty: no files of the install were there to remove
    KeptOtherFiles,  // the install's files are gone; the folder stays with files the install did not write
    KeptEmptyFolder, // the install's files are gone; the folder was there before the install and stays
};

// Name of a step in the user's language, for logs and messages.
QString SequenceStepName(SequenceStep step);

class InstallProcessMgr : public QObject, public Base::CSingleton<InstallProcessMgr>
{
    Q_OBJECT

public:
    InstallProcessMgr();

    // The install (also repair and update) into AppConfig's InstallPath. Stops at the first step that
    // fails and returns it (SequenceStep::None when all worked). A failed or cancelled first install
    // takes back what it made; a failed or cancelled repair or update keeps the entry, so an uninstall
    // can still clean up, and puts back the version and language it had.
    [[nodiscard]] SequenceStep Install();
    // Asks the running install to stop once its running step has ended (any thread). The run then
    // ends with SequenceStep::Cancelled, taken back as a failed run is.
    void RequestCancel();
    // Removes what the install wrote, then the links and the registry entry; returns the first failed
    // step. While the install folder cannot be removed the links and the entry stay, so the uninstall
    // can be run again.
    [[nodiscard]] SequenceStep UnInstall();

    // The result of the last Install or UnInstall and every step that failed in it, in order.
    // Read after the sequence's thread has finished.
    SequenceStep LastResult() const { return m_lastResult; }
    std::vector<SequenceStep> FailedSteps() const { return m_failedSteps; }
    // Why the first failed step failed, in words (a path and the system's reason); empty when unknown.
    QString LastFailure() const { return m_failure; }
    // Whether the last install got as far as writing program files (over what was there).
    bool WroteFiles() const { return m_wroteFiles; }

    // After an uninstall that worked: whether the install folder is gone.
    FolderOutcome LastFolderOutcome() const { return m_folderOutcome; }
    QString LastFolder() const { return m_outcomeFolder; }
    // The entry has no version: an install was killed (or lost its power) before it finished.
    static bool IsUnfinishedInstall();

    std::string GetInstallDir() const { return m_installDir; }
    std::string GetUninstallerPath() const { return m_uninstallerPath; }

    // The steps, each true when it worked.
    [[nodiscard]] bool DoInstall();
    [[nodiscard]] bool WriteRegistry();
    [[nodiscard]] bool ExtractComponents();
    [[nodiscard]] bool InstallRunTimes();
    [[nodiscard]] bool DeployUninstaller();
    [[nodiscard]] bool WriteLanguageSetting();
    [[nodiscard]] bool CreateShortcuts();
    [[nodiscard]] bool RemoveInstallDir(const std::string& folder);
    [[nodiscard]] bool RemoveShortcuts();
    [[nodiscard]] bool ClearRegistry();

    // Whether folder is this product's install folder (it carries the marker with our GUID, or has
    // lost only the marker and holds nothing its list does not name) and no place that must never
    // be removed: only then are the files its list names removed from it. Every folder that
    // CanInstallInto accepts passes here once an install has marked it.
    [[nodiscard]] static bool CanRemoveInstallDir(const QString& folder, QString* reason = nullptr,
                                                  FolderRefusal* refusal = nullptr);
    // Whether an install may go into folder: it does not exist yet, is empty, or is already this
    // product's install folder. A folder holding anything else is someone else's. A new folder
    // must hold no '%' in its path.
    [[nodiscard]] static bool CanInstallInto(const QString& folder, QString* reason = nullptr,
                                             FolderRefusal* refusal = nullptr);
    // The recorded install folder when it is refused only because its marker file was lost (it
    // holds files its list does not name); empty otherwise. For saying which file is missing.
    static QString RecordedFolderThatLostItsMarker();
    // File name of the marker that an install leaves in its folder, holding the GUID.
    static QString InstallMarkerName();
    // File name of the list, beside the marker, of what the installs wrote (see RemoveInstallDir).
    static QString InstallListName();
    // The client's own saved files (its settings and update settings): where one already lies in the
    // install folder and reads as a document of the package copy's kind, a repair or update keeps it.
    static QStringList KeptUserFiles();

signals:
    void signalProcess(int iProcess, QString strProcessName);

private:
    // What an installed product had recorded before a run: put back when a repair or update fails.
    struct Recorded
    {
        std::string version;      // DisplayVersion
        std::string languageType; // LanguageType
        QString settingFile;      // the client's setting file
        int language = -1;        // its language, -1 when it holds none
    };

    void Fail(SequenceStep step);
    void Begin();
    // Notes why a step fails (logged; the first one is LastFailure).
    void Explain(const QString& why);
    // The install folder checked, made and marked; the step that failed, SequenceStep::None when all worked.
    [[nodiscard]] SequenceStep PrepareInstallDir();
    [[nodiscard]] bool SaveInstallList();
    [[nodiscard]] bool RecordVersion();
    // The folders the installs made on the way to the install folder, kept in the entry as well.
    [[nodiscard]] bool RecordMadeFolders();
    static QStringList RecordedMadeFolders();
    void Record(const QString& relativeFile);
    void RollBack();
    Recorded ReadRecorded() const;
    void PutBack(const Recorded& before);
    QString SettingFilePath() const;
    QStringList UserFilesToKeep(const QString& zip, const QStringList& names) const;

    std::string m_installDir;      // local 8-bit
    std::string m_uninstallerPath; // local 8-bit
    SequenceStep m_lastResult = SequenceStep::None;
    std::vector<SequenceStep> m_failedSteps;
    QString m_failure;
    std::atomic<bool> m_cancel{false};
    FolderOutcome m_folderOutcome = FolderOutcome::Removed;
    bool m_wroteFiles = false;
    QString m_outcomeFolder; // the install folder the last uninstall was about

    // The install folder's list: files written there (relative) and folders the installs made.
    QStringList m_listedFiles;
    QStringList m_madeFolders;
    // What this run made outside the install folder, taken back when a first install fails.
    QStringList m_runLinks;
    QStringList m_runLinkFolders;
    QStringList m_runUninstallerFiles;
    QStringList m_runUninstallerFolders;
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
