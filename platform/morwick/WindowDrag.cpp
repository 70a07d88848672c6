/*
 * Drags a window by keeping the cursor at a constant offset from its corner.
 */
#include "morwick/WindowDrag.h"

#include "morwick/Morwick.h"

#include <QMouseEvent>
#include <QWidget>

namespace Morwick {

bool CWindowDrag::press(QWidget* owner, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // Pressing at (500, 300) on a window at (400, 250) stores (100, 50); moving to (520, 310) puts
    // the window at (420, 260).
    m_dragPosition = event->globalPos() - GetIndependentWindow(owner, nullptr)->pos();
    m_bDragging = true;
    event->accept();
    return true;
}

bool CWindowDrag::move(QWidget* owner, QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_bDragging)
        return false;
    GetIndependentWindow(owner, nullptr)->move(event->globalPos() - m_dragPosition);
    event->accept();
    return true;
}

} // namespace Morwick
