// Modal questions and messages in the toolkit's dialog: a title, the picture of the message's
// kind (question, information, error) and a text, with "Yes"/"No" or one "OK" button.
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
        Error = 3, // a message that reports a failure
    };

    WarningDlg(Mode mode, const QString& title, const QString& text, QWidget* parent = nullptr);

    // Yes/no question: 1 for yes, 0 for no or a close.
    static int CheckMessageInfo(const QString& title, const QString& text, QWidget* parent);
    // A message with one button; gives 1 once it is closed.
    static int ShowMessageInfo(const QString& title, const QString& text, QWidget* parent);
    // The same with the error picture, for a message that reports a failure.
    static int ShowMessageError(const QString& title, const QString& text, QWidget* parent);

    // The skin's picture of a kind of message (a resource path).
    static QString picturePathFor(Mode mode);
    // That picture at side logical pixels for a widget, or the widget's style's own picture of the
    // kind where the skin's resources are not loaded (*skinPath then empty).
    static QPixmap kindPicture(Mode mode, const QWidget* widget, int side, QString* skinPath = nullptr);

    QString text() const;
    // The skin's picture shown, or empty where the skin's resources are not loaded and the
    // style's own picture of the kind stands in.
    QString picturePath() const { return m_picturePath; }

private:
    QString m_picturePath;
    QLabel* m_text = nullptr;
};

} // namespace zemui
