// Modal questions and messages in the toolkit's dialog: a title, a picture and a text, with
// "Yes"/"No" or one "OK" button.
#pragma once

#include "tolvaro/BaseDialog.h"

namespace zemui {

class WarningDlg : public BaseDialog
{
    Q_OBJECT
public:
    enum Mode
    {
        Question = 1,
        Message = 2,
    };

    WarningDlg(Mode mode, const QString& title, const QString& text, QWidget* parent = nullptr);

    // Yes/no question: 1 for yes, 0 for no or a close.
    static int CheckMessageInfo(const QString& title, const QString& text, QWidget* parent);
    // A message with one button; gives 1 once it is closed.
    static int ShowMessageInfo(const QString& title, const QString& text, QWidget* parent);

    QString text() const;

private:
    QLabel* m_text = nullptr;
};

} // namespace zemui
