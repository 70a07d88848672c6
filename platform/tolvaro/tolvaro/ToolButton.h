// The toolkit's button: every push and tool button of the pages.
#pragma once

#include <QToolButton>

namespace zemui {

class ToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ToolButton(QWidget* parent = nullptr);
};

} // namespace zemui
