// The toolkit's page stack.
#pragma once

#include <QStackedWidget>

namespace zemui {

class StackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit StackedWidget(QWidget* parent = nullptr);
};

} // namespace zemui
