// The search panel's record tree: a stack whose first page holds the view; the panel's form adds
// the blank pages.
#pragma once

#include <QAbstractItemView>
#include <QStackedWidget>

class GroupTreeView;
class TreeviewDelegate;

class ChaseTree : public QStackedWidget
{
    Q_OBJECT
public:
    explicit ChaseTree(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    void setSelectionMode(QAbstractItemView::SelectionMode mode);
    void setDragEnabled(bool enabled);
    bool isSelected(const QModelIndex& index) const;
    void expandAll();
    void collapse(const QModelIndex& index);
    // true: the blank page; false: the tree.
    void showBlankPage(bool blank);

    GroupTreeView* view() const { return m_view; }

signals:
    void signalSendItemDoubleClicked(QModelIndex miItem);

private:
    GroupTreeView* m_view = nullptr;
    TreeviewDelegate* m_delegate = nullptr;
};
