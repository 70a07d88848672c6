// The toolkit's item delegate: flat rows, the selection as a filled bar.
#pragma once

#include <QStyledItemDelegate>

namespace zemui {

class TableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TableDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A little air after the text, so a column sized to its contents shows them whole.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace zemui
