// The control bar's pop-up with the four layout buttons: a choice keeps it open, a press outside
// closes it without reaching the widget under the pointer.
#pragma once

#include <tolvaro/PlaneMenu.h>

class LayoutMenu : public zemui::PlaneMenu
{
    Q_OBJECT

public:
    explicit LayoutMenu(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};
