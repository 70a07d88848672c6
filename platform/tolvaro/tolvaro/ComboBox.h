// The toolkit's combo box; its pop-up list carries the toolkit's scroll bar.
#pragma once

#include <QComboBox>

namespace zemui {

class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);
};

} // namespace zemui
