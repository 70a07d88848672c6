/*
 * Thin subclasses of the Qt widgets, whose constructors pass text and parent to the Qt base and
 * set what should be the same everywhere. Behaviour is added for plain widgets, tool buttons,
 * combo boxes and date fields; the rest stay as Qt makes them. The combo box builds on the
 * vertical scroll bar defined at the end.
 */
#include "tolvaro/CheckBox.h"
#include "tolvaro/ComboBox.h"
#include "tolvaro/DateTimeEdit.h"
#include "tolvaro/HorScrollBar.h"
#include "tolvaro/Label.h"
#include "tolvaro/LineEdit.h"
#include "tolvaro/PlaneMenu.h"
#include "tolvaro/RadioButton.h"
#include "tolvaro/StackedWidget.h"
#include "tolvaro/TestSeam.h"
#include "tolvaro/ToolButton.h"
#include "tolvaro/VerScrollBar.h"
#include "tolvaro/Widget.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOption>

namespace zemui {

Widget::Widget(QWidget* parent)
    : QWidget(parent)
{
    // Pages are built on Widget; this keeps the seam's file-dialog watch linked into every program.
    tolvaro::TestSeam::watchFileDialogs();
}

void Widget::paintEvent(QPaintEvent* event)
{
    // A QWidget subclass gets no style sheet background or border by itself, so the style is asked
    // to draw them here, from this widget's current state and rectangle.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}

StackedWidget::StackedWidget(QWidget* parent)
    : QStackedWidget(parent)
{
}

Label::Label(QWidget* parent)
    : QLabel(parent)
{
}

Label::Label(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
}

ToolButton::ToolButton(QWidget* parent)
    : QToolButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab only: a click leaves the focus, and so any text being edited, where it was.
    setFocusPolicy(Qt::TabFocus);
}

CheckBox::CheckBox(QWidget* parent)
    : QCheckBox(parent)
{
}

CheckBox::CheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
}

RadioButton::RadioButton(QWidget* parent)
    : QRadioButton(parent)
{
}

RadioButton::RadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent)
{
}

ComboBox::ComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // The view takes ownership and deletes its former bar. A view set later with setView() brings
    // its own bar.
    view()->setVerticalScrollBar(new VerScrollBar(view()));
}

LineEdit::LineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

HorScrollBar::HorScrollBar(QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent)
{
}

PlaneMenu::PlaneMenu(QWidget* parent)
    : QMenu(parent)
{
}

PlaneMenu::PlaneMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent)
{
}

DateTimeEdit::DateTimeEdit(QWidget* parent)
    : QDateTimeEdit(parent)
{
    // MM is the month, mm the minutes, HH the 24-hour clock: 2:07:09 pm on 5 March 2024 shows as
    // 2024-03-05 14:07:09.
    setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    setCalendarPopup(true);
}

DateTimeEdit::DateTimeEdit(const QDateTime& dateTime, QWidget* parent)
    : DateTimeEdit(parent)
{
    // The format and popup are already set by the delegated constructor; an invalid dateTime is
    // ignored and the default value stays.
    setDateTime(dateTime);
}

} // namespace zemui

namespace zemui {

VerScrollBar::VerScrollBar(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
{
}

} // namespace zemui
