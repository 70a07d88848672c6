// A filter box: a line edit with a search picture whose text narrows what a view shows.
#pragma once

#include "tolvaro/FancyLineEdit.h"

namespace zemui {

class SearchLineEdit : public FancyLineEdit
{
    Q_OBJECT
public:
    explicit SearchLineEdit(QWidget* parent = nullptr);

    // Limits the edit to length characters (at least 1); a null edit does nothing.
    static void SetMaxLineEditLength(int length, QLineEdit* edit);
    // Empties the filter text; the change is announced like a typed one.
    void ClearFilterText();
    QString FilterText() const;

signals:
    void SignalFilterTextChanged(const QString& text);
};

} // namespace zemui
