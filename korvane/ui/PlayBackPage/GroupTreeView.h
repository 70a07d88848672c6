// The record tree's view: a double-click plays a row instead of opening it, a drag carries the
// selection to a playback pane, and disk rows never stay selected.
#pragma once

#include <tolvaro/TreeView.h>

#include <QModelIndex>
#include <QPoint>

#include <functional>

class QDrag;

class GroupTreeView : public zemui::TreeView
{
    Q_OBJECT
public:
    explicit GroupTreeView(QWidget* parent = nullptr);

    // Runs a drag the view has made; picture names the picture it carries. By default the drag
    // runs modally with the move action. Tests put their own runner here (an empty one restores
    // the default), since a drag cannot run on the offscreen platform.
    using DragRunner = std::function<void(QDrag& drag, const QString& picture)>;
    static void setDragRunner(DragRunner runner);

    // The picture a drag of these rows carries: the device picture when a device row is among
    // them, the channel picture otherwise.
    static QString dragPicture(const QModelIndexList& rows);

signals:
    void signalItemDoubleClicked(QModelIndex miItem);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPoint m_pressPosition; // viewport coordinates of the last press
};
