/*
 * Lets the user pick one of two languages with check boxes that behave as an exclusive pair, and
 * stores the choice in AppConfig on Next. Ticking one box clears the other through its state
 * handler; clearing a box changes nothing else, so both can end up clear. That case is caught when
 * Next is clicked.
 */
#include "LanguagePage.h"

#include "ui_LanguagePage.h"

#include <Logic/AppConfig.h>
#include <morwick/ModalTipDialog.h>
#include <tolvaro/Connect.h>

#include <QLocale>

namespace pellinor {

LanguagePage::LanguagePage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::LanguagePageUI)
{
    ui->setupUi(this);
    init();
}

LanguagePage::~LanguagePage() = default;

void LanguagePage::init()
{
    ui->m_pWelcomeLabel->setText(tr("PleaseSelectALanguaghBVHWiai"));
    KV_CONNECT(ui->m_pChineseCheckBox, &QCheckBox::stateChanged, this, &LanguagePage::onChineseCheckedBox);
    KV_CONNECT(ui->m_pEnglishCheckBox, &QCheckBox::stateChanged, this, &LanguagePage::onEnglishCheckedBox);
    KV_CONNECT(ui->m_pNextStepBtn, &QAbstractButton::clicked, this, &LanguagePage::onNextStepBtnClicked);
    KV_CONNECT(ui->m_pUpperWidget, &UpperWidget::signalClose, this, &LanguagePage::signalClose);
    ui->m_pNextStepBtn->setEnabled(true);
    // The fallback: a system language that is neither English nor Chinese, such as French, keeps
    // this tick.
    ui->m_pChineseCheckBox->setCheckState(Qt::Checked);
    const QLocale::Language language = QLocale().language();
    if (language == QLocale::English) {
        ui->m_pEnglishCheckBox->setCheckState(Qt::Checked);
        ui->m_pChineseCheckBox->setCheckState(Qt::Unchecked);
    } else if (language == QLocale::Chinese) {
        ui->m_pEnglishCheckBox->setCheckState(Qt::Unchecked);
        ui->m_pChineseCheckBox->setCheckState(Qt::Checked);
    }
}

void LanguagePage::onChineseCheckedBox(int iState)
{
    // Clearing the other box calls that box's handler with Unchecked; this early return stops the
    // two handlers from calling each other further.
    if (iState != Qt::Checked)
        return;
    ui->m_pEnglishCheckBox->setCheckState(Qt::Unchecked);
    ui->m_pNextStepBtn->setEnabled(true);
}

void LanguagePage::onEnglishCheckedBox(int iState)
{
    if (iState != Qt::Checked)
        return;
    ui->m_pChineseCheckBox->setCheckState(Qt::Unchecked);
    ui->m_pNextStepBtn->setEnabled(true);
}

void LanguagePage::onNextStepBtnClicked()
{
    const bool chinese = ui->m_pChineseCheckBox->isChecked();
    const bool english = ui->m_pEnglishCheckBox->isChecked();
    // Reached when the user clears the ticked box, since Next stays enabled then.
    if (!chinese && !english) {
        Morwick::CModalTipDialog::ShowMessageWarn(tr("PleaseSelectALanguaghBVHWiai"), Morwick::ModalTipSmall,
                                                  nullptr);
        return;
    }
    // The codes are 1 for Chinese and 0 for English, the same ones a repair reads back from the
    // setting file.
    if (chinese)
        AppConfig::GetInstance()->SetTranslator(1);
    if (english)
        AppConfig::GetInstance()->SetTranslator(0);
    emit signalNextStepClicked();
}

} // namespace pellinor
