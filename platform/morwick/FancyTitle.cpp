/*
 * A title bar that offers mouse presses and moves to m_drag first and falls back to the frame's
 * handling when the drag does not take them.
 */
#include "morwick/FancyTitle.h"

#include <QMouseEvent>
#include <QResizeEvent>

namespace Morwick {

CFrame::CFrame(QWidget* parent)
    : QFrame(parent)
{
}

// True only when the size differs from the last one noted.
bool CWidgetSizeFactory::noteSize(const QSize& size)
{
    if (size == m_lastSize)
        return false;
    m_lastSize = size;
    return true;
}

CFancyTitle::CFancyTitle(QWidget* parent)
    : CFrame(parent)
{
}

void CFancyTitle::mousePressEvent(QMouseEvent* event)
{
    if (!m_drag.press(this, event))
        CFrame::mousePressEvent(event);
}

void CFancyTitle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_drag.move(this, event))
        CFrame::mouseMoveEvent(event);
}

void CFancyTitle::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.release();
    CFrame::mouseReleaseEvent(event);
}

void CFancyTitle::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Accepted here so that a double click does not travel on to the parent widget.
    event->accept();
}

void CFancyTitle::resizeEvent(QResizeEvent* event)
{
    noteSize(event->size());
    CFrame::resizeEvent(event);
}

} // namespace Morwick
