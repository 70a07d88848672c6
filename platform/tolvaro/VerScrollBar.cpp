/*
 * A scroll bar that starts out vertical, needing only a parent.
 */
#include "tolvaro/VerScrollBar.h"

namespace zemui {

VerScrollBar::VerScrollBar(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
{
}

} // namespace zemui
