// The first page when the same version is installed: repair or remove it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <morwick/ModalTipDialog.h>

#include <memory>

namespace Ui {
class MaintainPageUI;
}

namespace pellinor {

class MaintainPage : public QWidget
{
    Q_OBJECT
public:
    explicit MaintainPage(QWidget* parent = nullptr);
    ~MaintainPage() override;

    // The removal question once it has been asked; null before.
    Morwick::CModalTipDialog* uninstallDialog() const { return m_pUninstallTipDialog; }

signals:
    void signalClose();
    void signalModify();
    void signalRepair();
    void signalUnInstall();

public slots:
    void onModifyCheckedBox(int iState);
    void onRepairCheckedBox(int iState);
    void onUninstallCheckedBox(int iState);
    void onNextStepBtnClicked();

private:
    void init();

    std::unique_ptr<Ui::MaintainPageUI> ui;
    QPointer<Morwick::CModalTipDialog> m_pUninstallTipDialog;
};

} // namespace pellinor
