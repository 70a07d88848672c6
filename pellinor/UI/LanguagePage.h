// Chooses the language of the product to install (not of the installer itself).
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class LanguagePageUI;
}

namespace pellinor {

class LanguagePage : public QWidget
{
    Q_OBJECT
public:
    explicit LanguagePage(QWidget* parent = nullptr);
    ~LanguagePage() override;

signals:
    void signalClose();
    void signalNextStepClicked();

public slots:
    void onChineseCheckedBox(int iState);
    void onEnglishCheckedBox(int iState);
    void onNextStepBtnClicked();

private:
    void init();

    std::unique_ptr<Ui::LanguagePageUI> ui;
};

} // namespace pellinor
