// The toolkit's date-time editor: "yyyy-MM-dd HH:mm:ss" with a calendar pop-up.
#pragma once

#include <QDateTimeEdit>

namespace zemui {

class DateTimeEdit : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit DateTimeEdit(QWidget* parent = nullptr);
    explicit DateTimeEdit(const QDateTime& dateTime, QWidget* parent = nullptr);
};

} // namespace zemui
