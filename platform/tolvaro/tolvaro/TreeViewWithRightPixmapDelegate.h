// A delegate that draws an item's picture (Qt::DecorationRole) at the right end of the row instead
// of before the text.
#pragma once

#include "tolvaro/TableDelegate.h"

namespace zemui {

class TreeViewWithRightPixmapDelegate : public TableDelegate
{
    Q_OBJECT
public:
    explicit TreeViewWithRightPixmapDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace zemui
