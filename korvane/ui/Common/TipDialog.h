// The yes/no question of the application on the toolkit's dialog: a centred one-line question with
// the question picture, confirm and cancel. exec() gives 1 for yes.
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
    // The skin's question picture shown, or empty where the style's own stands in.
    QString picturePath() const { return m_picturePath; }

private:
    std::unique_ptr<Ui::TipDialog> ui;
    QWidget* m_centerWidget = nullptr;
    QString m_picturePath;
};
