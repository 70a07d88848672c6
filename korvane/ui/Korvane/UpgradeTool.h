// The update notice: tells the user that a newer version exists, offers "Upgrade" and a
// "No Prompt" box, and wraps the update client. Its settings live in Upgrade.xml.
#pragma once

#include <tolvaro/BaseDialog.h>
#include <upgrade/Upgrade.h>

#include <memory>

namespace Ui {
class UpgradeToolClass;
}

class UpgradeTool : public zemui::BaseDialog
{
    Q_OBJECT

public:
    UpgradeTool(upgrade::tagAppProperty property, QWidget* parent = nullptr);
    ~UpgradeTool() override;

    // Asks the client and reports the answer with signalUpdateCheckOver.
    void checkUpdate();
    // Records the choice in memory and in Upgrade.xml ("1" show the notice, "0" don't).
    void setPrompt(bool prompt);
    QString newVersion() const;
    bool isNoPrompt() const { return m_noPrompt; }
    QString serverAddress() const { return m_serverAddress; }
    QString settingsPath() const;

signals:
    void signalUpdateCheckOver(bool isNeedUpdate);

public slots:
    void onUpgrade();

private slots:
    void onCheckBoxStateChange(int state);

private:
    void initDialog();
    void setNewVersion(const QString& version);

    std::unique_ptr<Ui::UpgradeToolClass> ui;
    std::shared_ptr<upgrade::Upgrade> m_upgrade;
    upgrade::tagAppProperty m_property;
    bool m_noPrompt = false;
    QString m_serverAddress;
    QString m_newVersion;
};
