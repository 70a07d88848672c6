/*
 * Swallows mouse presses that reach the menu and hides it when one falls outside.
 */
#include "PlaybackWindow/LayoutMenu.h"

#include <QMouseEvent>

LayoutMenu::LayoutMenu(QWidget* parent)
    : zemui::PlaneMenu(parent)
{
}

bool LayoutMenu::event(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (!geometry().contains(static_cast<QMouseEvent*>(event)->globalPos())) {
            // Without this, Qt may replay the closing press to the widget underneath.
            setAttribute(Qt::WA_NoMouseReplay);
            hide();
        }
        return true;
    }
    return zemui::PlaneMenu::event(event);
}
