// The update notice: tells the user that a newer version exists, offers "Upgrade" and a
// "No Prompt" box, and wraps the update client. Its settings live in Upgrade.xml.
#pragma once

#include <tolvaro/BaseDialog.h>
#include <upgrade/Upgrade.h>

#include <memory>

class QTimer;

namespace Ui {
class UpgradeToolClass;
}

class UpgradeTool : public zemui::BaseDialog
{
    Q_OBJECT

public:
    UpgradeTool(upgrade::tagAppProperty property, QWidget* parent = nullptr);
    ~UpgradeTool() override;

    // Asks the client on a thread of its own and reports the answer with signalUpdateCheckOver
    // once it is known: a server address that hangs (a stalled mount) never holds the GUI thread,
    // and after the client's time limit the check counts as failed. While a check runs, another
    // call starts nothing: the running one answers.
    void checkUpdate();
    bool isChecking() const { return m_checking; }
    // True from onUpgrade until its download has ended, also one the user stopped.
    bool isDownloading() const { return m_downloading; }
    // What the last finished check found; checkFailureText says it to the user.
    upgrade::CheckResult checkResult() const { return m_checkResult; }
    // The words for a check that failed (empty for a found or no newer version).
    static QString checkFailureText(upgrade::CheckResult result);
    // The words for the last finished check when it failed. An Upgrade.xml that cannot be read is
    // said as that: the client only knows that it was given no server.
    QString checkFailure() const;
    // The words for a download that did not start the package (empty for a started one and for
    // one the user stopped).
    static QString downloadFailureText(upgrade::DownloadResult result);
    // Records the choice in memory and in Upgrade.xml ("1" show the notice, "0" don't).
    void setPrompt(bool prompt);
    QString newVersion() const;
    bool isNoPrompt() const { return m_noPrompt; }
    QString serverAddress() const { return m_serverAddress; }
    QString settingsPath() const;

signals:
    void signalUpdateCheckOver(bool isNeedUpdate);
    // A download run by onUpgrade has ended, the package started or not.
    void signalUpgradeOver(upgrade::DownloadResult result);

public slots:
    // Fetches the package on a thread of its own under a progress dialog, then starts it or says
    // why not. The dialog's Cancel button, its close and Escape stop the download; while a
    // stopped one still winds down, a new one is refused in words.
    void onUpgrade();

private slots:
    void onCheckBoxStateChange(int state);

private:
    void initDialog();
    void setNewVersion(const QString& version);
    void finishCheck(int serial, upgrade::CheckResult result, const std::string& version,
                     const std::shared_ptr<upgrade::Upgrade>& client);

    std::unique_ptr<Ui::UpgradeToolClass> ui;
    std::shared_ptr<upgrade::Upgrade> m_upgrade;
    upgrade::tagAppProperty m_property;
    bool m_noPrompt = false;
    QString m_serverAddress;
    QString m_settingsError;
    QString m_newVersion;
    bool m_checking = false;
    bool m_downloading = false;
    int m_checkSerial = 0;
    upgrade::CheckResult m_checkResult = upgrade::CheckResult::Latest;
    QTimer* m_checkLimit = nullptr;
};

// The results travel in signals and test tables.
Q_DECLARE_METATYPE(upgrade::CheckResult)
Q_DECLARE_METATYPE(upgrade::DownloadResult)
