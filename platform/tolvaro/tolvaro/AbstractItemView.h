// The toolkit's item views are tree views; this base adds grid lines between cells.
#pragma once

#include <QTreeView>

namespace zemui {

class AbstractItemView : public QTreeView
{
    Q_OBJECT
public:
    explicit AbstractItemView(QWidget* parent = nullptr);

    // Thin lines under every row and between columns (on by default).
    void ShowGridLine(bool show);
    bool IsGridLineShown() const { return m_gridLine; }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    bool m_gridLine = true;
};

} // namespace zemui
