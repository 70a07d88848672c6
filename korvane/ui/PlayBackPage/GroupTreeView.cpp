#include "GroupTreeView.h"

#include "RecordTree.h"

#include <tolvaro/NoCheckDelegate.h>

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

GroupTreeView::DragRunner& dragRunner()
{
    static GroupTreeView::DragRunner runner;
    return runner;
}

bool hasThreeLevelsBelow(const QModelIndex& row)
{
    const QAbstractItemModel* model = row.model();
    if (!model || !model->hasChildren(row))
        return false;
    const QModelIndex child = model->index(0, 0, row);
    if (!model->hasChildren(child))
        return false;
    return model->hasChildren(model->index(0, 0, child));
}

} // namespace

GroupTreeView::GroupTreeView(QWidget* parent)
    : zemui::TreeView(parent)
{
    header()->hide();
    // File rows are wider than the panel: the column takes its rows' width and the view scrolls,
    // so a file's end time is never cut off.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setIndentation(20);
    ShowGridLine(false);
    setItemDelegate(new zemui::NoCheckDelegate(this));
}

void GroupTreeView::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

QString GroupTreeView::dragPicture(const QModelIndexList& rows)
{
    for (const QModelIndex& row : rows) {
        if (row.data(RowKindRole).toString() == QLatin1String("device"))
            return QStringLiteral(":/Korvane/Images/PlayBack/Search/device.png");
    }
    return QStringLiteral(":/Korvane/Images/PlayBack/Search/tongdao.png");
}

void GroupTreeView::mousePressEvent(QMouseEvent* event)
{
    m_pressPosition = event->pos();
    QTreeView::mousePressEvent(event);
    QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return;
    // Disk rows are not played: they never stay selected.
    for (const QModelIndex& row : selection->selectedRows(0)) {
        if (hasThreeLevelsBelow(row))
            selection->select(row, QItemSelectionModel::Deselect);
    }
}

void GroupTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class is left out on purpose: a double-click plays, it does not open or close.
    const QModelIndex row = indexAt(event->pos());
    if (row.isValid() && row.data(RowKindRole).toString() != QLatin1String("disk"))
        emit signalItemDoubleClicked(row);
}

void GroupTreeView::mouseMoveEvent(QMouseEvent* event)
{
    // Qt's own handling is left out: moving with a button held neither extends the selection nor
    // drags rows Qt's way.
    if (event->modifiers() != Qt::NoModifier)
        return;
    QItemSelectionModel* selection = selectionModel();
    if (!indexAt(m_pressPosition).isValid() || !dragEnabled() || !(event->buttons() & Qt::LeftButton) ||
        !selection || !selection->hasSelection())
        return;
    const QModelIndexList rows = selection->selectedRows(0);
    if (rows.isEmpty())
        return;
    if ((event->pos() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    const QString picture = dragPicture(rows);
    // The drop target learns nothing from the data: it asks the panel for the selection's tasks.
    auto* data = new QMimeData;
    data->setData(QString(), QByteArray());
    QDrag drag(this);
    drag.setMimeData(data);
    drag.setPixmap(QPixmap(picture));
    if (dragRunner())
        dragRunner()(drag, picture);
    else
        drag.exec(Qt::MoveAction);
}

void GroupTreeView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ShiftModifier) {
        switch (event->key()) {
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Shift never extends the selection by keys here; the parent gets the key.
            event->ignore();
            return;
        default:
            break;
        }
    }
    QTreeView::keyPressEvent(event);
}
