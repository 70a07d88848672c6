// A delegate that draws rows without their check box (tree views whose items carry a check state
// for other reasons).
#pragma once

#include "tolvaro/TableDelegate.h"

namespace zemui {

class NoCheckDelegate : public TableDelegate
{
    Q_OBJECT
public:
    explicit NoCheckDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace zemui
