// A title bar for frameless windows: dragging it moves its window, and a double click (when enabled)
// maximises or restores it.
#pragma once

#include "tolvaro/WidgetSizeFactory.h"

#include <QFrame>
#include <QPoint>

namespace zemui {

class FancyTitle : public QFrame, public WidgetSizeFactory
{
    Q_OBJECT
public:
    explicit FancyTitle(QWidget* parent = nullptr);

    void SetOpenDoubleClickEnable(bool enable);
    bool IsOpenDoubleClickEnabled() const { return m_doubleClick; }

public slots:
    // What a double click does: SignalDoubleClicked, then maximise or restore the window.
    void OnImitateDoubleClick();

signals:
    // Emitted before the window's state changes.
    void SignalDoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_doubleClick = false;
    bool m_dragging = false;
    QPoint m_grabOffset;
};

} // namespace zemui
