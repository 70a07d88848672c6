// The toolkit's check box.
#pragma once

#include <QCheckBox>

namespace zemui {

class CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    explicit CheckBox(const QString& text, QWidget* parent = nullptr);
};

} // namespace zemui
