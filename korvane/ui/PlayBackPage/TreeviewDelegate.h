// Draws the record tree's rows with their own branch pictures (expanded or not) left of the row.
#pragma once

#include <tolvaro/TableDelegate.h>

#include <QPixmap>

class TreeviewDelegate : public zemui::TableDelegate
{
    Q_OBJECT
public:
    explicit TreeviewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Where the branch picture of a row goes: left of the row's rectangle, centred in its height.
    // A null point for rows that carry no branch picture (file rows).
    static QPoint branchPictureAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                  const QSize& picture);

private:
    QPixmap m_expanded;
    QPixmap m_collapsed;
};
