// The yes/no question of the application on the toolkit's dialog: a centred one-line question with
// confirm and cancel. exec() gives 1 for yes.
#pragma once

#include "tolvaro/BaseDialog.h"

#include <memory>

namespace Ui {
class TipDialog;
}

class TipDialog : public zemui::BaseDialog
{
public:
    explicit TipDialog(QWidget* parent = nullptr);
    ~TipDialog() override;

    void setText(const QString& text);
    QString text() const;

private:
    std::unique_ptr<Ui::TipDialog> ui;
    QWidget* m_centerWidget = nullptr;
};
