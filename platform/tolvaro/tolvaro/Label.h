// The toolkit's label.
#pragma once

#include <QLabel>

namespace zemui {

class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);
};

} // namespace zemui
