// The toolkit's line edit.
#pragma once

#include <QLineEdit>

namespace zemui {

class LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEdit(QWidget* parent = nullptr);
};

} // namespace zemui
