// A line edit with a picture button inside its left or right end (a calendar, a search glass).
#pragma once

#include "tolvaro/LineEdit.h"

#include <QPixmap>

class QToolButton;

namespace zemui {

class FancyLineEdit : public LineEdit
{
    Q_OBJECT
public:
    enum Side
    {
        Left = 0,
        Right = 1,
    };

    explicit FancyLineEdit(QWidget* parent = nullptr);

    // Shows the picture on the button of that side (0 left, 1 right); a null picture hides it.
    void SetButtonPixmap(int side, const QPixmap& pixmap);
    void SetButtonPixmap(const QPixmap& pixmap, int side) { SetButtonPixmap(side, pixmap); }
    QPixmap ButtonPixmap(int side) const;
    void SetButtonVisible(int side, bool visible);
    bool IsButtonVisible(int side) const;
    QToolButton* Button(int side) const;

signals:
    void SignalButtonClicked(int side);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();

    QToolButton* m_buttons[2] = {nullptr, nullptr};
    QPixmap m_pixmaps[2];
};

} // namespace zemui
