// The toolkit's radio button.
#pragma once

#include <QRadioButton>

namespace zemui {

class RadioButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit RadioButton(QWidget* parent = nullptr);
    explicit RadioButton(const QString& text, QWidget* parent = nullptr);
};

} // namespace zemui
