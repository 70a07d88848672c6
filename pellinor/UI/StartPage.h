// The first page of a new install: accept the licence terms, then go on.
#pragma once

#include "LisencePage.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class StartPageUI;
}

namespace pellinor {

class StartPage : public QWidget
{
    Q_OBJECT
public:
    explicit StartPage(QWidget* parent = nullptr);
    ~StartPage() override;

    // The licence dialog once it has been opened; null before.
    LisencePage* licenceDialog() const { return m_pLisencePage; }

signals:
    void signalNextStepClicked();
    void signalClose();

public slots:
    void onLicenseCheckedBox(int iState);
    void onShowLicenseDetails();
    void onTermCheckedBox(int iState);

private:
    void init();

    std::unique_ptr<Ui::StartPageUI> ui;
    QPointer<LisencePage> m_pLisencePage;
};

} // namespace pellinor
