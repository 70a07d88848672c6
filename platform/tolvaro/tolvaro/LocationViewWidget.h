// A search box over an item view: while the user types, it reports every item of the view's model
// whose text contains the typed text (case-insensitive), so the owner can mark them.
#pragma once

#include "tolvaro/SearchLineEdit.h"

#include <QModelIndexList>
#include <QPointer>

class QAbstractItemView;

namespace zemui {

class LocationViewWidget : public SearchLineEdit
{
    Q_OBJECT
public:
    explicit LocationViewWidget(QWidget* parent = nullptr);

    // The view whose model is searched (column 0, every level). Not owned.
    void SetView(QAbstractItemView* view);
    QAbstractItemView* View() const;
    // The items matching the current text, depth first; empty for an empty text.
    QModelIndexList MatchingIndexes() const;

signals:
    void SignalSendSatisfactoryModelIndexList(QModelIndexList indexes);

private:
    void onTextChanged(const QString& text);

    QPointer<QAbstractItemView> m_view;
};

} // namespace zemui
