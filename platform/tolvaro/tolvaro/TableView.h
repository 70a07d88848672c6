// The toolkit's table: a tree view without branches whose first header section carries a check box.
// The header check box is the model's horizontal header data of section 0 under Qt::CheckStateRole:
// clicking it checks or unchecks column 0 of every row, and any change of a row's check state sets
// it to Unchecked, PartiallyChecked or Checked to match the rows. Rows are checkable when their
// column-0 item carries a check state.
#pragma once

#include "tolvaro/AbstractItemView.h"

#include <QHeaderView>
#include <QMetaObject>

namespace zemui {

class TableHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit TableHeaderView(QWidget* parent = nullptr);

    // The check box's rectangle in section 0, in header coordinates.
    QRect CheckBoxRect() const;

signals:
    void SignalCheckBoxClicked();

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QRect checkBoxRect(const QRect& sectionRect) const;
    bool hasCheckBox() const;
};

class TableView : public AbstractItemView
{
    Q_OBJECT
public:
    explicit TableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    TableHeaderView* HeaderView() const { return m_header; }

    Qt::CheckState HeaderCheckState() const;
    // Sets every row's column-0 check state and the header check box to the same state (the box
    // stays unchecked while no row can be checked).
    void SetAllChecked(bool checked);

signals:
    void SignalHeaderCheckStateChanged(Qt::CheckState state);

private:
    void onHeaderClicked();
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void syncHeader();

    TableHeaderView* m_header = nullptr;
    QMetaObject::Connection m_dataConnection;
    QMetaObject::Connection m_rowsInserted;
    QMetaObject::Connection m_rowsRemoved;
    bool m_updating = false;
};

} // namespace zemui
