// The toolkit's vertical scroll bar; its look comes from the style sheets by object name.
#pragma once

#include <QScrollBar>

namespace zemui {

class VerScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit VerScrollBar(QWidget* parent = nullptr);
};

} // namespace zemui
