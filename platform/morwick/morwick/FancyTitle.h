// The title bar base of a frameless window: dragging it moves the window it belongs to.
#pragma once

#include "morwick/WindowDrag.h"

#include <QFrame>
#include <QSize>

namespace Morwick {

class CFrame : public QFrame
{
    Q_OBJECT
public:
    explicit CFrame(QWidget* parent = nullptr);
};

// Remembers the size a widget was laid out for, so a subclass can react to real changes only.
class CWidgetSizeFactory
{
public:
    virtual ~CWidgetSizeFactory() = default;
    QSize lastSize() const { return m_lastSize; }

protected:
    bool noteSize(const QSize& size);

private:
    QSize m_lastSize;
};

// Left-button drag moves the top-level window; a double-click does nothing (the installer's
// windows have a fixed size).
class CFancyTitle : public CFrame, public CWidgetSizeFactory
{
    Q_OBJECT
public:
    explicit CFancyTitle(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CWindowDrag m_drag;
};

} // namespace Morwick
