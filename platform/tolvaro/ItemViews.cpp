/*
 * Supplies a tree-based view with optional grid lines, a flat table and a tree built on it, a
 * header that can carry a check box, row delegates, and an item that sorts dotted addresses by
 * number. The check box state lives in the model's horizontal header data for column 0: the header
 * paints from it and the table writes to it. A click on the box travels as a signal to the table,
 * which ticks the rows; a row edit comes back through dataChanged and recomputes the header state.
 * The m_updating flag stops the first path from setting off the second.
 */
#include "tolvaro/AbstractItemView.h"
#include "tolvaro/Connect.h"
#include "tolvaro/IpStandardItem.h"
#include "tolvaro/NoCheckDelegate.h"
#include "tolvaro/StandardItemModel.h"
#include "tolvaro/TableDelegate.h"
#include "tolvaro/TableView.h"
#include "tolvaro/TreeView.h"
#include "tolvaro/TreeViewWithRightPixmapDelegate.h"
#include "tolvaro/VerScrollBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace zemui {

// ---- views

AbstractItemView::AbstractItemView(QWidget* parent)
    : QTreeView(parent)
{
    setVerticalScrollBar(new VerScrollBar(this));
    // The tree measures one row and takes that height for the rest, which keeps long lists fast
    // but would clip a row that needs more height.
    setUniformRowHeights(true);
    // setItemDelegate does not take ownership, so the view is made the delegate's parent and frees
    // it.
    setItemDelegate(new TableDelegate(this));
}

void AbstractItemView::ShowGridLine(bool show)
{
    if (m_gridLine == show)
        return;
    m_gridLine = show;
    viewport()->update();
}

void AbstractItemView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // The base class paints first; drawn earlier, the lines would be covered by the cell
    // backgrounds and the selection.
    QTreeView::drawRow(painter, option, index);
    if (!m_gridLine)
        return;
    painter->save();
    QColor line = palette().color(QPalette::Mid);
    line.setAlpha(90);
    painter->setPen(line);
    const QRect row = option.rect;
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    const QHeaderView* head = header();
    for (int visual = 0; visual < head->count(); ++visual) {
        // The loop runs in visual order, but position, size and hidden state are asked for by
        // logical index, so the lines still fit after columns are moved.
        const int logical = head->logicalIndex(visual);
        if (head->isSectionHidden(logical))
            continue;
        // The line goes on the section's own last pixel: a section at 100 that is 50 wide gets it
        // at 149. The viewport position already includes horizontal scrolling.
        const int x = head->sectionViewportPosition(logical) + head->sectionSize(logical) - 1;
        painter->drawLine(x, row.top(), x, row.bottom());
    }
    painter->restore();
}

TreeView::TreeView(QWidget* parent)
    : AbstractItemView(parent)
{
}

void TreeView::setModel(QAbstractItemModel* model)
{
    AbstractItemView::setModel(model);
}

TableHeaderView::TableHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // A header created by hand starts with clicking off, unlike the one a tree view makes for
    // itself, so clicks to sort would go unreported.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// A model opts in by storing any check state for header column 0. Unchecked counts too, because
// the test is whether the value is valid, not whether it is set.
bool TableHeaderView::hasCheckBox() const
{
    return model() && model()->columnCount() > 0 &&
           model()->headerData(0, Qt::Horizontal, Qt::CheckStateRole).isValid();
}

QRect TableHeaderView::checkBoxRect(const QRect& sectionRect) const
{
    QStyleOptionButton option;
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    // Indented by 4 and centred vertically: a 14 pixel indicator in a section 30 high starts 8
    // below its top.
    return QRect(sectionRect.left() + 4, sectionRect.top() + (sectionRect.height() - box.height()) / 2,
                 box.width(), box.height());
}

// Gives the box in viewport coordinates, so it follows horizontal scrolling, or a null rectangle
// when the model has no header check state.
QRect TableHeaderView::CheckBoxRect() const
{
    if (!hasCheckBox())
        return QRect();
    const QRect section(sectionViewportPosition(0), 0, sectionSize(0), height());
    return checkBoxRect(section);
}

void TableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (logicalIndex != 0 || !hasCheckBox()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // Section 0: the usual section with its text moved right of the check box.
    const QRect box = checkBoxRect(rect);
    painter->save();
    // With an indicator 14 wide and the section at 0, the box covers 4 to 17 and the shifted
    // section starts at 20. The same sum is used in sectionSizeFromContents, so change both
    // together.
    QHeaderView::paintSection(painter, rect.adjusted(box.width() + 6, 0, 0, 0), logicalIndex);
    painter->restore();

    QStyleOptionButton option;
    option.rect = box;
    option.state = QStyle::State_Enabled;
    switch (model()->headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt()) {
    case Qt::Checked:
        option.state |= QStyle::State_On;
        break;
    case Qt::PartiallyChecked:
        // State_NoChange is the flag by which Qt styles draw the partly checked mark.
        option.state |= QStyle::State_NoChange;
        break;
    default:
        option.state |= QStyle::State_Off;
        break;
    }
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, this);
}

// Adds the width that paintSection takes away for the box, so a column fitted to its contents
// still shows its whole title.
QSize TableHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (logicalIndex == 0 && hasCheckBox())
        size.rwidth() += checkBoxRect(QRect(0, 0, 0, size.height())).width() + 6;
    return size;
}

void TableHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && hasCheckBox() && logicalIndexAt(event->pos()) == 0) {
        const QRect section(sectionViewportPosition(0), 0, sectionSize(0), height());
        // The whole section up to the text toggles the box, not only the indicator's pixels.
        QRect target = checkBoxRect(section);
        target.setLeft(section.left());
        target.setTop(section.top());
        target.setBottom(section.bottom());
        // For a section at 0 and an indicator 14 wide, the box's right edge is 17, so a press from
        // 0 to 20 toggles it and a press further right acts on the section as usual.
        target.setRight(target.right() + 3);
        if (target.contains(event->pos())) {
            // The header changes no state itself; the receiver of the signal does. Returning here
            // keeps the press from QHeaderView, so it starts no sort or resize.
            emit SignalCheckBoxClicked();
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

TableView::TableView(QWidget* parent)
    : AbstractItemView(parent)
{
    // The header state travels in signals, queued ones too.
    qRegisterMetaType<Qt::CheckState>("Qt::CheckState");
    m_header = new TableHeaderView(this);
    setHeader(m_header);
    // Without branch marks and expanding, the tree shows its top-level rows as a flat table.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setAlternatingRowColors(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    KV_CONNECT(m_header, &TableHeaderView::SignalCheckBoxClicked, this, &TableView::onHeaderClicked);
}

void TableView::setModel(QAbstractItemModel* newModel)
{
    // The old model may live on after the switch, and its changes would still drive this header if
    // these connections stayed. On the first call the handles are empty and disconnecting them
    // does nothing.
    disconnect(m_dataConnection);
    disconnect(m_rowsInserted);
    disconnect(m_rowsRemoved);
    AbstractItemView::setModel(newModel);
    if (!newModel)
        return;
    m_dataConnection =
        KV_CONNECT(newModel, &QAbstractItemModel::dataChanged, this, &TableView::onDataChanged);
    m_rowsInserted = KV_CONNECT(newModel, &QAbstractItemModel::rowsInserted, this, &TableView::syncHeader);
    m_rowsRemoved = KV_CONNECT(newModel, &QAbstractItemModel::rowsRemoved, this, &TableView::syncHeader);
}

// A missing header value converts to 0, which is Unchecked, so this can't tell a header without a
// box from an unticked one; syncHeader checks validity itself for that reason.
Qt::CheckState TableView::HeaderCheckState() const
{
    if (!model())
        return Qt::Unchecked;
    return static_cast<Qt::CheckState>(model()->headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt());
}

void TableView::SetAllChecked(bool checked)
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    // Each setData below emits dataChanged. The flag makes onDataChanged ignore these, otherwise
    // the whole table would be recounted for each row and the header would pass through partial
    // states.
    m_updating = true;
    int checkable = 0;
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex index = m->index(row, 0);
        // Rows without a check state and disabled rows are left as they are and don't count as
        // checkable.
        if (index.data(Qt::CheckStateRole).isValid() && (m->flags(index) & Qt::ItemIsEnabled)) {
            m->setData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            ++checkable;
        }
    }
    m_updating = false;
    // An empty table has nothing to select: its box stays unchecked.
    const Qt::CheckState state = checked && checkable > 0 ? Qt::Checked : Qt::Unchecked;
    // The signal goes out only on a real change, after the model holds the new state, so a
    // receiver that asks HeaderCheckState gets the same answer.
    if (HeaderCheckState() != state) {
        m->setHeaderData(0, Qt::Horizontal, state, Qt::CheckStateRole);
        emit SignalHeaderCheckStateChanged(state);
    }
    m_header->viewport()->update();
}

void TableView::onHeaderClicked()
{
    // An unticked or partly ticked header ticks the rows; only a fully ticked one clears them.
    SetAllChecked(HeaderCheckState() != Qt::Checked);
}

void TableView::onDataChanged(const QModelIndex& topLeft, const QModelIndex& /*bottomRight*/,
                              const QVector<int>& roles)
{
    // The header reflects top-level rows of column 0 alone, so changes that start in another
    // column or below a parent are skipped.
    if (m_updating || topLeft.column() != 0 || topLeft.parent().isValid())
        return;
    // By Qt's convention an empty role list means that any role may have changed, so it must not
    // be filtered out.
    if (!roles.isEmpty() && !roles.contains(Qt::CheckStateRole))
        return;
    syncHeader();
}

void TableView::syncHeader()
{
    QAbstractItemModel* m = model();
    if (m_updating || !m || m->columnCount() == 0)
        return;
    // Only a table whose header carries the box is kept in step.
    if (!m->headerData(0, Qt::Horizontal, Qt::CheckStateRole).isValid())
        return;
    int checkable = 0;
    int checked = 0;
    for (int row = 0; row < m->rowCount(); ++row) {
        const QVariant state = m->index(row, 0).data(Qt::CheckStateRole);
        if (!state.isValid())
            continue;
        ++checkable;
        // A partly ticked row counts as ticked here.
        if (state.toInt() != Qt::Unchecked)
            ++checked;
    }
    Qt::CheckState state = Qt::PartiallyChecked;
    // Of three checkable rows, none ticked gives Unchecked, two give PartiallyChecked and three
    // give Checked. Zero is tested first because with no checkable rows both counts are 0, which
    // would otherwise read as Checked.
    if (checked == 0)
        state = Qt::Unchecked;
    else if (checked == checkable)
        state = Qt::Checked;
    if (HeaderCheckState() != state) {
        // This emits headerDataChanged, not dataChanged, so it does not lead back into this
        // method.
        m->setHeaderData(0, Qt::Horizontal, state, Qt::CheckStateRole);
        emit SignalHeaderCheckStateChanged(state);
    }
    m_header->viewport()->update();
}

// ---- delegates

TableDelegate::TableDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void TableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    QStyleOptionViewItem flat(option);
    // No focus rectangle inside the row: the selection bar already marks it.
    flat.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, flat, index);
}

QSize TableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The extra 12 pixels go to the width alone; the row height stays as the style computes it.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(12, 0);
}

NoCheckDelegate::NoCheckDelegate(QObject* parent)
    : TableDelegate(parent)
{
}

void NoCheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    TableDelegate::paint(painter, option, index);
}

// QStyledItemDelegate::paint calls this virtual method before drawing, so dropping the flag here
// is enough to leave out the box. The check state in the model is not touched.
void NoCheckDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    TableDelegate::initStyleOption(option, index);
    option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
}

TreeViewWithRightPixmapDelegate::TreeViewWithRightPixmapDelegate(QObject* parent)
    : TableDelegate(parent)
{
}

void TreeViewWithRightPixmapDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    QStyleOptionViewItem textOption(option);
    initStyleOption(&textOption, index);
    // The icon is copied out before the option loses it; left in the option, the style would draw
    // it at its usual place as well.
    const QIcon icon = textOption.icon;
    textOption.features &= ~QStyleOptionViewItem::HasDecoration;
    textOption.icon = QIcon();
    // At most 16 pixels, less in a low row: a height of 14 gives 10, and a height of 4 or below
    // gives no picture.
    const int side = qMin(option.rect.height() - 4, 16);
    if (!icon.isNull())
        textOption.rect.setRight(textOption.rect.right() - side - 6);
    textOption.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The background spans the whole row, the text stops before the picture.
    QStyleOptionViewItem background(option);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    style->drawControl(QStyle::CE_ItemViewItem, &textOption, painter, widget);
    if (!icon.isNull() && side > 0) {
        const QRect target(option.rect.right() - side - 3,
                           option.rect.top() + (option.rect.height() - side) / 2, side, side);
        icon.paint(painter, target);
    }
}

// ---- model and items

StandardItemModel::StandardItemModel(QObject* parent)
    : QStandardItemModel(parent)
{
}

StandardItemModel::StandardItemModel(int rows, int columns, QObject* parent)
    : QStandardItemModel(rows, columns, parent)
{
}

IpStandardItem::IpStandardItem() = default;

IpStandardItem::IpStandardItem(const QString& text)
    : QStandardItem(text)
{
}

// A model that has this item as its prototype makes new items through clone, so returning this
// type keeps the numeric order for them. The caller owns the copy.
QStandardItem* IpStandardItem::clone() const
{
    return new IpStandardItem(*this);
}

qint64 IpStandardItem::AddressValue(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return -1;
    qint64 value = 0;
    for (const QString& part : parts) {
        // At most three digits per part, so toInt cannot overflow. Leading zeros pass and are read
        // as decimal: 010 is 10.
        if (part.isEmpty() || part.size() > 3)
            return -1;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
        }
        const int number = part.toInt();
        if (number > 255)
            return -1;
        value = value * 256 + number;
    }
    return value;
}

bool IpStandardItem::operator<(const QStandardItem& other) const
{
    const int role = model() ? model()->sortRole() : Qt::DisplayRole;
    const QString mine = data(role).toString();
    const QString theirs = other.data(role).toString();
    const qint64 a = AddressValue(mine);
    const qint64 b = AddressValue(theirs);
    // Two texts that are not addresses compare as text. If only one is, the other's -1 puts it
    // before every address.
    if (a < 0 && b < 0)
        return mine < theirs;
    return a < b;
}

} // namespace zemui
