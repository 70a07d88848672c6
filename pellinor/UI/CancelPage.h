// Reports a cancelled installation; built and stacked, never made current.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class CancelPageUI;
}

namespace pellinor {

class CancelPage : public QWidget
{
    Q_OBJECT
public:
    explicit CancelPage(QWidget* parent = nullptr);
    ~CancelPage() override;

signals:
    void signalClose();

private slots:
    void onCompletedBtnClicked();

private:
    void init();

    std::unique_ptr<Ui::CancelPageUI> ui;
};

} // namespace pellinor
