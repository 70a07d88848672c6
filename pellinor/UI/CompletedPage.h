// The last page of an install: desktop link, start the client, finish.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class CompletedPageUI;
}

namespace pellinor {

class CompletedPage : public QWidget
{
    Q_OBJECT
public:
    explicit CompletedPage(QWidget* parent = nullptr);
    ~CompletedPage() override;

    // The installed client program: install folder + separator + program name.
    static QString clientProgramPath();
    // The current user's desktop link to the client, named after the display name.
    static QString desktopLinkPath();

signals:
    void signalClose();
    void signalInstallCompleted();

private slots:
    void onCompletedBtnClicked();

private:
    void init();

    std::unique_ptr<Ui::CompletedPageUI> ui;
};

} // namespace pellinor
