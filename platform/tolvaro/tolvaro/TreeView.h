// The toolkit's tree view.
#pragma once

#include "tolvaro/AbstractItemView.h"

namespace zemui {

class TreeView : public AbstractItemView
{
    Q_OBJECT
public:
    explicit TreeView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
};

} // namespace zemui
