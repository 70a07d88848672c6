// A timed message: a picture and a text in a small frameless box centred on its parent's window,
// closing itself after the given time. It never blocks the caller.
#pragma once

#include <QSize>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace zemui {

class WarningDialog : public QWidget
{
    Q_OBJECT
public:
    // Picture types as callers pass them; the picture is icons[pictureType].
    enum PictureType
    {
        Success = 0,
        Hint = 1,
        Warning = 2,
    };

    // Shows text for milliseconds with the picture icons[pictureType] (none when the type lies
    // outside the list). With a line edit it stands just below that edit and gives it the focus;
    // with a label the label also shows the text until the box closes. Returns the box, which
    // deletes itself when it closes.
    static WarningDialog* showWarningDialog(int milliseconds, int pictureType, const QString& text,
                                            QWidget* parent, QLineEdit* lineEdit, QLabel* label,
                                            const QStringList& icons, const QSize& size);

    // The icon of a picture type, or an empty text when the type lies outside the list.
    static QString pictureFor(int pictureType, const QStringList& icons);

    QString text() const;
    QString picturePath() const { return m_picturePath; }

private:
    WarningDialog(const QString& text, const QString& picture, QWidget* parent);

    QLabel* m_picture = nullptr;
    QLabel* m_text = nullptr;
    QString m_picturePath;
};

} // namespace zemui
