// The toolkit's item model.
#pragma once

#include <QStandardItemModel>

namespace zemui {

class StandardItemModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit StandardItemModel(QObject* parent = nullptr);
    StandardItemModel(int rows, int columns, QObject* parent = nullptr);
};

} // namespace zemui
