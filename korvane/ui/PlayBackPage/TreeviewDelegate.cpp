/*
 * Paints a branch picture in the space left of a row and then has the base delegate paint the row
 * itself. A null point from the position function means that the row gets no picture.
 */
#include "TreeviewDelegate.h"

#include <QPainter>

TreeviewDelegate::TreeviewDelegate(QObject* parent)
    : zemui::TableDelegate(parent)
    , m_expanded(QStringLiteral(":/Korvane/Images/PlayBack/Search/tree_item_expand.png"))
    , m_collapsed(QStringLiteral(":/Korvane/Images/PlayBack/Search/tree_item.png"))
{
}

QPoint TreeviewDelegate::branchPictureAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                         const QSize& picture)
{
    // File rows sit three levels down and have nothing to open.
    if (index.parent().parent().parent().isValid())
        return {};
    // A 16 by 16 picture for a row at left 60, top 20 and height 30 goes to x = 60 - 16 - 4 = 40
    // and y = 20 + 14 / 2 = 27.
    return {option.rect.left() - picture.width() - 4,
            option.rect.top() + (option.rect.height() - picture.height()) / 2};
}

void TreeviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const QPixmap& picture = (option.state & QStyle::State_Open) ? m_expanded : m_collapsed;
    const QPoint at = branchPictureAt(option, index, picture.size());
    if (!at.isNull() && !picture.isNull())
        painter->drawPixmap(at, picture);
    zemui::TableDelegate::paint(painter, option, index);
}
