// The last page of a removal; its button closes the program.
#pragma once

#include <Logic/InstallProcessMgr.h>

#include <QWidget>

#include <memory>

namespace Ui {
class UnInstallCompletedUI;
}

namespace pellinor {

class UnInstallCompletedPage : public QWidget
{
    Q_OBJECT
public:
    explicit UnInstallCompletedPage(QWidget* parent = nullptr);
    ~UnInstallCompletedPage() override;

    // What became of the install folder: only a folder that is gone lets the page say "uninstalled".
    void setOutcome(FolderOutcome outcome, const QString& folder);

signals:
    void signalClose();

private slots:
    void onCompletedBtnClicked();

private:
    void init();

    std::unique_ptr<Ui::UnInstallCompletedUI> ui;
};

} // namespace pellinor
