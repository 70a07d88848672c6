// The toolkit's horizontal scroll bar; its look comes from the style sheets.
#pragma once

#include <QScrollBar>

namespace zemui {

class HorScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit HorScrollBar(QWidget* parent = nullptr);
};

} // namespace zemui
