// The toolkit's plain widget: the base of pages and panels, styled by object name.
#pragma once

#include <QWidget>

namespace zemui {

class Widget : public QWidget
{
    Q_OBJECT
public:
    explicit Widget(QWidget* parent = nullptr);

protected:
    // Draws the style sheet's background and border, which a plain QWidget subclass skips.
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zemui
