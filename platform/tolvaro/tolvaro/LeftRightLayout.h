// A box that places its widgets left to right, a given number per row, then row by row.
#pragma once

#include <QVector>
#include <QWidget>

#include <vector>

class QGridLayout;

namespace zemui {

class LeftRightLayout : public QWidget
{
    Q_OBJECT
public:
    explicit LeftRightLayout(QWidget* parent = nullptr);

    // Widgets per row (at least 1); widgets already placed are laid out again.
    void setItemCount(int count);
    int itemCount() const { return m_itemCount; }
    // Appends the widgets after those already placed; the box becomes their parent.
    void addWidget(const QVector<QWidget*>& widgets);
    template<typename T> void addWidget(const QVector<T*>& widgets)
    {
        addWidget(QVector<QWidget*>(widgets.begin(), widgets.end()));
    }
    template<typename T> void addWidget(const std::vector<T*>& widgets)
    {
        addWidget(QVector<QWidget*>(widgets.begin(), widgets.end()));
    }
    void addWidget(QWidget* widget);
    // Removes and deletes every placed widget.
    void clear();
    QVector<QWidget*> widgets() const;

private:
    void relayout();

    QGridLayout* m_grid = nullptr;
    QVector<QWidget*> m_widgets;
    int m_itemCount = 1;
};

} // namespace zemui
