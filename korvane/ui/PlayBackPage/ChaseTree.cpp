/*
 * Keeps the record tree on the first page of a stack, passes the panel's calls on to the view and
 * sends the view's double-clicks out as its own signal.
 */
#include "ChaseTree.h"

#include "GroupTreeView.h"
#include "TreeviewDelegate.h"

#include <tolvaro/Connect.h>

#include <QGridLayout>

ChaseTree::ChaseTree(QWidget* parent)
    : QStackedWidget(parent)
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new GroupTreeView(page);
    layout->addWidget(m_view, 0, 0);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_delegate = new TreeviewDelegate(m_view);
    // The view's constructor has already set a delegate with the view as parent. setItemDelegate
    // does not delete the one it replaces, so it is deleted here, after the new one is in place.
    QAbstractItemDelegate* replaced = m_view->itemDelegate();
    m_view->setItemDelegate(m_delegate);
    if (replaced && replaced->parent() == m_view)
        delete replaced;
    KV_CONNECT(m_view, &GroupTreeView::signalItemDoubleClicked, this,
               &ChaseTree::signalSendItemDoubleClicked);
    addWidget(page);
    setCurrentIndex(0);
}

void ChaseTree::setModel(QAbstractItemModel* model)
{
    m_view->setModel(model);
}

void ChaseTree::setSelectionMode(QAbstractItemView::SelectionMode mode)
{
    m_view->setSelectionMode(mode);
}

void ChaseTree::setDragEnabled(bool enabled)
{
    m_view->setDragEnabled(enabled);
}

bool ChaseTree::isSelected(const QModelIndex& index) const
{
    // Before a model is set the view has no selection model; nothing counts as selected then.
    return m_view->selectionModel() && m_view->selectionModel()->isSelected(index);
}

void ChaseTree::expandAll()
{
    m_view->expandAll();
}

void ChaseTree::collapse(const QModelIndex& index)
{
    m_view->collapse(index);
}

void ChaseTree::showBlankPage(bool blank)
{
    // setCurrentIndex ignores an index without a page, so the tree stays in front until a second
    // page is added.
    setCurrentIndex(blank ? 1 : 0);
}
