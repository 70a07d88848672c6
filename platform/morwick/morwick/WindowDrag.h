// Moving a frameless window with the left mouse button, shared by the title bar and the dialogs.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace Morwick {

class CWindowDrag
{
public:
    // A left-button press starts a drag of the window that holds `owner`; other buttons do nothing.
    // True when the event was taken.
    bool press(QWidget* owner, QMouseEvent* event);
    // While dragging with the left button held, moves that window. True when the event was taken.
    bool move(QWidget* owner, QMouseEvent* event);
    // Any release ends the drag.
    void release() { m_bDragging = false; }
    bool dragging() const { return m_bDragging; }

private:
    QPoint m_dragPosition; // cursor minus window position at the press
    bool m_bDragging = false;
};

} // namespace Morwick
