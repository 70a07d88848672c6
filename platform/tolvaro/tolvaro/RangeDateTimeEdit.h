// A time range in one field ("yyyy-MM-dd HH:mm:ss - yyyy-MM-dd HH:mm:ss"); its button opens a pop-up
// with a begin and an end editor.
#pragma once

#include "tolvaro/FancyLineEdit.h"

#include <QDateTime>
#include <QPair>

namespace zemui {

class DateTimeEdit;

class RangeDateTimeEdit : public FancyLineEdit
{
    Q_OBJECT
public:
    explicit RangeDateTimeEdit(QWidget* parent = nullptr);
    ~RangeDateTimeEdit() override;

    void getDateTimeRange(QDateTime& begin, QDateTime& end) const;
    QPair<QDateTime, QDateTime> getDateTimeRange() const;
    // Sets the range (an end before the begin is taken as the begin); a change emits
    // signalDataTimeChanged, as Qt's own editors do.
    void setDateTimeRange(const QDateTime& begin, const QDateTime& end);

    // The pop-up editors; they exist from construction (hidden until the button is clicked).
    QWidget* Popup() const;
    DateTimeEdit* BeginEdit() const;
    DateTimeEdit* EndEdit() const;
    void ShowPopup();

signals:
    void signalDataTimeChanged(const QDateTime& begin, const QDateTime& end);

private:
    void applyPopup();
    void showRange();

    QDateTime m_begin;
    QDateTime m_end;
    QWidget* m_popup = nullptr;
    DateTimeEdit* m_beginEdit = nullptr;
    DateTimeEdit* m_endEdit = nullptr;
};

} // namespace zemui
