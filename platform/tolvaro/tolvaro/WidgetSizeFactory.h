// Maximise and restore for frameless windows: the largest size, and the size to restore to when the
// window's own geometry before maximising is not known.
#pragma once

#include <QSize>

class QWidget;

namespace zemui {

class WidgetSizeFactory
{
public:
    WidgetSizeFactory() = default;
    virtual ~WidgetSizeFactory() = default;

    // The size a window gets back when it leaves the maximised state without a known normal
    // geometry, and its maximum size.
    void setRestoreSize(const QSize& size, const QSize& maximum);
    QSize restoreSize() const { return m_restoreSize; }
    QSize maximumRestoreSize() const { return m_maximumSize; }
    // True when the window (a top-level widget) is maximised or full screen.
    bool IsMaximized(const QWidget* window) const;
    // Maximises a normal window; restores a maximised one to the geometry it had, kept inside the
    // available area of its screen.
    void ToggleMaximized(QWidget* window);

private:
    QSize m_restoreSize;
    QSize m_maximumSize = QSize(16777215, 16777215);
};

} // namespace zemui
