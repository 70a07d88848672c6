/*
 * Builds the question dialog by laying the form out on a separate widget and placing that in the
 * base dialog; the question's text lives in the form's label alone.
 */
#include "TipDialog.h"

#include "ui_TipDialog.h"

#include <tolvaro/WarningDlg.h>

TipDialog::TipDialog(QWidget* parent)
    : zemui::BaseDialog(false, false, false, false, true, true, true, parent)
    , ui(std::make_unique<Ui::TipDialog>())
{
    m_centerWidget = new QWidget;
    ui->setupUi(m_centerWidget);
    // A question, so the picture of a question beside it.
    ui->m_labelPicture->setPixmap(
        zemui::WarningDlg::kindPicture(zemui::WarningDlg::Question, this, 36, &m_picturePath));
    setCenterWidget(m_centerWidget);
    setEnableDefaultConnections(true, true, true, true, true);
}

// Defined here, where the form class is complete, as unique_ptr needs that to delete it.
TipDialog::~TipDialog() = default;

void TipDialog::setText(const QString& text)
{
    ui->m_labelTip->setText(text);
}

QString TipDialog::text() const
{
    return ui->m_labelTip->text();
}
