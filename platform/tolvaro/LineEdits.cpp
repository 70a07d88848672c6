/*
 * Builds line edits with a button at either end, and on top of them a search field, a field that
 * finds matching entries in an item view, and a read-only date range field with a popup. The
 * buttons are children laid over the field, and their hidden state decides both their placement
 * and the text margins. Button clicks leave as one signal carrying the side, which the range field
 * uses to open its popup. New ranges, from code or from the popup, pass through setDateTimeRange,
 * which keeps the text, tooltip and signal in step.
 */
#include "tolvaro/Connect.h"
#include "tolvaro/DateTimeEdit.h"
#include "tolvaro/FancyLineEdit.h"
#include "tolvaro/LocationViewWidget.h"
#include "tolvaro/RangeDateTimeEdit.h"
#include "tolvaro/SearchLineEdit.h"
#include "tolvaro/ToolButton.h"

#include <QAbstractItemView>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zemui {

namespace {

// Any value other than Left becomes 1, so callers cannot index outside the two-element arrays.
int clampSide(int side)
{
    return side == FancyLineEdit::Left ? 0 : 1;
}

} // namespace

FancyLineEdit::FancyLineEdit(QWidget* parent)
    : LineEdit(parent)
{
    static const char* const names[2] = {"FancyLineEdit_LeftButton", "FancyLineEdit_RightButton"};
    for (int side = 0; side < 2; ++side) {
        auto* button = new ToolButton(this);
        button->setObjectName(QLatin1String(names[side]));
        // A click on the button leaves the keyboard focus where it is, so the user can go on
        // typing.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        button->hide();
        KV_CONNECT(button, &QToolButton::clicked, this, [this, side] { emit SignalButtonClicked(side); });
        m_buttons[side] = button;
    }
}

void FancyLineEdit::SetButtonPixmap(int side, const QPixmap& pixmap)
{
    side = clampSide(side);
    m_pixmaps[side] = pixmap;
    m_buttons[side]->setIcon(QIcon(pixmap));
    // A null pixmap hides the button. Visibility must be set before placeButtons, which reads it
    // to work out the margins.
    m_buttons[side]->setVisible(!pixmap.isNull());
    placeButtons();
}

QPixmap FancyLineEdit::ButtonPixmap(int side) const
{
    return m_pixmaps[clampSide(side)];
}

void FancyLineEdit::SetButtonVisible(int side, bool visible)
{
    m_buttons[clampSide(side)]->setVisible(visible);
    placeButtons();
}

bool FancyLineEdit::IsButtonVisible(int side) const
{
    // isVisible would be false until the window is shown; isHidden tells whether the button itself
    // was hidden. placeButtons relies on the same test to lay out an unshown field.
    return !m_buttons[clampSide(side)]->isHidden();
}

QToolButton* FancyLineEdit::Button(int side) const
{
    return m_buttons[clampSide(side)];
}

void FancyLineEdit::resizeEvent(QResizeEvent* event)
{
    LineEdit::resizeEvent(event);
    placeButtons();
}

void FancyLineEdit::placeButtons()
{
    // The buttons are square, as high as the field; the text keeps clear of them.
    const int side = qMax(0, height() - 4);
    int margins[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        QToolButton* button = m_buttons[i];
        if (button->isHidden())
            continue;
        button->setIconSize(QSize(qMax(8, side - 6), qMax(8, side - 6)));
        // In a field 200 wide and 28 high the side is 24, so the right button starts at 174 and
        // leaves 2 pixels free; its margin is 26.
        const int x = i == Left ? 2 : width() - side - 2;
        button->setGeometry(x, 2, side, side);
        margins[i] = side + 2;
    }
    // Both margins are written each time, so the space of a button that was hidden goes back to
    // the text.
    setTextMargins(margins[0], 0, margins[1], 0);
}

SearchLineEdit::SearchLineEdit(QWidget* parent)
    : FancyLineEdit(parent)
{
    setClearButtonEnabled(true);
    KV_CONNECT(this, &QLineEdit::textChanged, this, &SearchLineEdit::SignalFilterTextChanged);
}

void SearchLineEdit::SetMaxLineEditLength(int length, QLineEdit* edit)
{
    // Works on the edit passed in, not on this field. A length of zero or less becomes 1, and a
    // null edit is ignored.
    if (edit)
        edit->setMaxLength(qMax(1, length));
}

void SearchLineEdit::ClearFilterText()
{
    clear();
}

QString SearchLineEdit::FilterText() const
{
    return text();
}

LocationViewWidget::LocationViewWidget(QWidget* parent)
    : SearchLineEdit(parent)
{
    KV_CONNECT(this, &QLineEdit::textChanged, this, &LocationViewWidget::onTextChanged);
}

void LocationViewWidget::SetView(QAbstractItemView* view)
{
    m_view = view;
}

QAbstractItemView* LocationViewWidget::View() const
{
    return m_view;
}

// Finds entries whose display text contains the typed text, ignoring case. Empty text gives an
// empty list, not every entry.
QModelIndexList LocationViewWidget::MatchingIndexes() const
{
    QModelIndexList found;
    const QString wanted = text();
    if (wanted.isEmpty() || !m_view || !m_view->model())
        return found;
    const QAbstractItemModel* model = m_view->model();
    // Depth first over every level of column 0.
    QVector<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        const int rows = model->rowCount(parent);
        // Children are pushed last row first because takeLast pops from the end. An entry is
        // tested when popped, so A with children A1 and A2, followed by B, comes out as A, A1, A2,
        // B.
        for (int row = rows - 1; row >= 0; --row) {
            const QModelIndex index = model->index(row, 0, parent);
            pending.append(index);
        }
        // The first index popped is the invalid root, which stands for no entry.
        if (parent.isValid() && parent.data(Qt::DisplayRole).toString().contains(wanted, Qt::CaseInsensitive))
            found.append(parent);
    }
    return found;
}

void LocationViewWidget::onTextChanged(const QString& /*text*/)
{
    // Sent on each text change, also with an empty list, so a receiver can drop its earlier
    // matches.
    emit SignalSendSatisfactoryModelIndexList(MatchingIndexes());
}

RangeDateTimeEdit::RangeDateTimeEdit(QWidget* parent)
    : FancyLineEdit(parent)
{
    // Typing is off; the range changes through the popup or setDateTimeRange.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    const QDate today = QDate::currentDate();
    m_begin = QDateTime(today, QTime(0, 0, 0));
    m_end = QDateTime(today, QTime(23, 59, 59));

    // A popup window closes on a click outside it, and that path does not run applyPopup, so the
    // edits are dropped. As a child of the field it is deleted with it.
    m_popup = new QWidget(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("RangeDateTimeEdit_Popup"));
    auto* form = new QFormLayout;
    m_beginEdit = new DateTimeEdit(m_popup);
    m_beginEdit->setObjectName(QStringLiteral("RangeDateTimeEdit_Begin"));
    m_endEdit = new DateTimeEdit(m_popup);
    m_endEdit->setObjectName(QStringLiteral("RangeDateTimeEdit_End"));
    form->addRow(tr("Start"), m_beginEdit);
    form->addRow(tr("End"), m_endEdit);
    auto* ok = new QPushButton(tr("OK"), m_popup);
    ok->setObjectName(QStringLiteral("RangeDateTimeEdit_Ok"));
    auto* column = new QVBoxLayout(m_popup);
    column->addLayout(form);
    column->addWidget(ok, 0, Qt::AlignRight);
    KV_CONNECT(ok, &QPushButton::clicked, this, &RangeDateTimeEdit::applyPopup);
    // ShowPopup takes no side, so either button opens it.
    KV_CONNECT(this, &FancyLineEdit::SignalButtonClicked, this, &RangeDateTimeEdit::ShowPopup);
    showRange();
}

RangeDateTimeEdit::~RangeDateTimeEdit() = default;

void RangeDateTimeEdit::getDateTimeRange(QDateTime& begin, QDateTime& end) const
{
    begin = m_begin;
    end = m_end;
}

QPair<QDateTime, QDateTime> RangeDateTimeEdit::getDateTimeRange() const
{
    return qMakePair(m_begin, m_end);
}

void RangeDateTimeEdit::setDateTimeRange(const QDateTime& begin, const QDateTime& end)
{
    // An end before the begin is pulled up to it: 10:00 to 09:00 becomes 10:00 to 10:00.
    const QDateTime newEnd = end < begin ? begin : end;
    // Setting the same range again emits nothing. Otherwise the members change before the signal,
    // so a receiver that asks for the range gets the new one.
    if (begin == m_begin && newEnd == m_end)
        return;
    m_begin = begin;
    m_end = newEnd;
    showRange();
    emit signalDataTimeChanged(m_begin, m_end);
}

QWidget* RangeDateTimeEdit::Popup() const
{
    return m_popup;
}

DateTimeEdit* RangeDateTimeEdit::BeginEdit() const
{
    return m_beginEdit;
}

DateTimeEdit* RangeDateTimeEdit::EndEdit() const
{
    return m_endEdit;
}

void RangeDateTimeEdit::ShowPopup()
{
    // Both editors are reloaded at each opening, so values left from a dismissed popup don't come
    // back.
    m_beginEdit->setDateTime(m_begin);
    m_endEdit->setDateTime(m_end);
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

void RangeDateTimeEdit::applyPopup()
{
    m_popup->hide();
    setDateTimeRange(m_beginEdit->dateTime(), m_endEdit->dateTime());
}

void RangeDateTimeEdit::showRange()
{
    static const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    setText(m_begin.toString(format) + QStringLiteral(" - ") + m_end.toString(format));
    setToolTip(text());
    // setText leaves the cursor at the end, which would scroll a narrow field to the end time;
    // this brings the start back into view.
    setCursorPosition(0);
}

} // namespace zemui
