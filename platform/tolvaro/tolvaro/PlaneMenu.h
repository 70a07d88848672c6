// The toolkit's flat pop-up menu.
#pragma once

#include <QMenu>

namespace zemui {

class PlaneMenu : public QMenu
{
    Q_OBJECT
public:
    explicit PlaneMenu(QWidget* parent = nullptr);
    explicit PlaneMenu(const QString& title, QWidget* parent = nullptr);
};

} // namespace zemui
