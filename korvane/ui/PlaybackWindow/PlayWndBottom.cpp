#include "PlayWndBottom.h"

#include "ui_PlayWndBottom.h"

#include "Common/CommonHelpers.h"
#include "tolvaro/Connect.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QResizeEvent>
#include <QSpacerItem>

namespace {

constexpr int kBarMinHeight = 28;
constexpr int kRowInset = 18; // left and right insets that the row and overflow rows keep
constexpr int kRowSpacing = 10;
constexpr int kRowHeightOne = 31; // overflow window with one row
constexpr int kRowHeightTwo = 57; // with two
constexpr int kUnlimitedWidth = 100000;

} // namespace

CPlayWndBottom::CPlayWndBottom(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::CUiPlayerWndBottom)
{
    // The bar fills no background of its own (its tool frame paints all of it): lying over the
    // video, whose surface is a window of its own, it has to be painted again with every picture,
    // and a bar that filled its background would count as opaque and be left out of the surface's
    // repaint (a black strip on screen).
    ui->setupUi(this);
    m_pExtendWnd = new QFrame(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    ui->gridLayout->removeWidget(ui->m_pFrameExtend);
    ui->m_pFrameExtend->setParent(m_pExtendWnd);
    ui->m_pFrameExtend->move(0, 0);
    ui->m_pFrameExtend->show();
    m_pExtendWnd->installEventFilter(this);
    m_pExtendWnd->setMouseTracking(true);
    ui->m_pFrameToolBtns->setMouseTracking(true);
    ui->m_pSliderPlay->hide();
    ui->m_pBtnExtend->setFixedWidth(10);
    ui->m_pBtnExtend->hide();
    KV_CONNECT(ui->m_pBtnExtend, &QToolButton::clicked, this, &CPlayWndBottom::ShowExtendWnd);
}

CPlayWndBottom::~CPlayWndBottom()
{
    delete m_pExtendWnd;
}

QWidget* CPlayWndBottom::extendButton() const
{
    return ui->m_pBtnExtend;
}

void CPlayWndBottom::setButtons(const QList<QWidget*>& left, const QList<QWidget*>& right)
{
    for (QWidget* w : m_leftBtns)
        if (w)
            w->hide();
    for (QWidget* w : m_rightBtns)
        if (w)
            w->hide();
    m_leftBtns.fill(nullptr);
    m_rightBtns.fill(nullptr);
    for (int i = 0; i < left.size() && i < kGroupSlots; ++i) {
        m_leftBtns[std::size_t(i)] = left[i];
        if (left[i])
            left[i]->show();
    }
    for (int i = 0; i < right.size() && i < kGroupSlots; ++i) {
        m_rightBtns[std::size_t(i)] = right[i];
        if (right[i])
            right[i]->show();
    }
}

int CPlayWndBottom::countUsed(const std::array<QWidget*, kGroupSlots>& group) const
{
    int n = 0;
    for (int i = 0; i < kGroupSlots; ++i)
        if (group[std::size_t(i)])
            n = i + 1;
    return n;
}

void CPlayWndBottom::moveToRow(QBoxLayout* target, QWidget* w, int index)
{
    for (QBoxLayout* row :
         {static_cast<QBoxLayout*>(ui->hlayoutToolBtns), static_cast<QBoxLayout*>(ui->hlayoutExtendTop),
          static_cast<QBoxLayout*>(ui->hlayoutExtendBottom)})
        row->removeWidget(w);
    const bool wasHidden = w->isHidden();
    target->insertWidget(index, w);
    // A new parent hides a widget; the groups' buttons stay shown wherever they go.
    w->setVisible(!wasHidden);
}

int CPlayWndBottom::layoutToolButtons(int nLeft, int nRight)
{
    QHBoxLayout* row = ui->hlayoutToolBtns;
    row->setSpacing(kRowSpacing);
    const int available = width() - kRowInset;
    const int extendWidth = ui->m_pBtnExtend->width();

    // Which buttons stay in the row; the test per group is the one the bar has always used.
    int overflow = -1;
    int used = 0;
    int leftPlaced = nLeft;
    for (int i = 0; i < nLeft; ++i) {
        QWidget* w = m_leftBtns[std::size_t(i)];
        const int next = used + (w ? w->width() : 0) + 1;
        if (next >= available) {
            if (i > 0 && used + extendWidth > available)
                --i;
            overflow = i;
            leftPlaced = i;
            break;
        }
        used = next;
    }
    int rightPlaced = 0;
    if (overflow < 0) {
        rightPlaced = nRight;
        for (int i = 0; i < nRight; ++i) {
            QWidget* w = m_rightBtns[std::size_t(i)];
            const int next = used + (w ? w->width() : 0) + 1;
            if (next > available) {
                if (i > 0 && used + extendWidth + 1 > available)
                    --i;
                overflow = kRightGroupBase + i;
                rightPlaced = i;
                break;
            }
            used = next;
        }
    }

    // Row order: placed left buttons, the extend button after the left overflow, the stretch,
    // placed right buttons, the extend button after the right overflow.
    QSpacerItem* stretch = nullptr;
    for (int i = 0; i < row->count(); ++i) {
        if ((stretch = row->itemAt(i)->spacerItem())) {
            row->takeAt(i);
            break;
        }
    }
    int pos = 0;
    for (int i = 0; i < leftPlaced; ++i)
        if (QWidget* w = m_leftBtns[std::size_t(i)])
            moveToRow(row, w, pos++);
    if (overflow >= 0 && overflow < kRightGroupBase)
        moveToRow(row, ui->m_pBtnExtend, pos++);
    if (stretch)
        row->insertItem(pos++, stretch);
    for (int i = 0; i < rightPlaced; ++i)
        if (QWidget* w = m_rightBtns[std::size_t(i)])
            moveToRow(row, w, pos++);
    if (overflow >= kRightGroupBase)
        moveToRow(row, ui->m_pBtnExtend, pos++);
    ui->m_pBtnExtend->setVisible(overflow >= 0);
    return overflow;
}

void CPlayWndBottom::relayout()
{
    ui->m_pBtnExtend->hide();
    ui->m_pFrameExtendTop->setMaximumWidth(kUnlimitedWidth);
    const int nLeft = countUsed(m_leftBtns);
    const int nRight = countUsed(m_rightBtns);
    const int r = layoutToolButtons(nLeft, nRight);
    setMinimumHeight(kBarMinHeight);
    if (r == -1)
        return;

    int bottomWidth = kRowInset;
    int topStart = 0;
    if (r < kRightGroupBase) {
        ui->m_pFrameExtendBottom->show();
        QHBoxLayout* bottom = ui->hlayoutExtendBottom;
        for (int i = r; i < nLeft; ++i) {
            if (QWidget* w = m_leftBtns[std::size_t(i)]) {
                moveToRow(bottom, w, bottom->count() - 1);
                bottomWidth += w->minimumWidth() + 1;
            }
        }
    } else {
        ui->m_pFrameExtendBottom->hide();
        topStart = r - kRightGroupBase;
    }
    int topWidth = kRowInset;
    QHBoxLayout* top = ui->hlayoutExtendTop;
    for (int i = topStart; i < nRight; ++i) {
        if (QWidget* w = m_rightBtns[std::size_t(i)]) {
            moveToRow(top, w, top->count() - 1);
            topWidth += w->minimumWidth() + 1;
        }
    }

    const int overflowWidth = qMax(topWidth, bottomWidth);
    int height = kRowHeightOne;
    top->setContentsMargins(9, 1, 9, 1);
    if (bottomWidth > kRowInset) {
        ui->hlayoutExtendBottom->setContentsMargins(9, 1, 9, 1);
        height = kRowHeightTwo;
    }
    ui->m_pFrameExtend->resize(overflowWidth, height);
    m_pExtendWnd->resize(ui->m_pFrameExtend->size());
}

void CPlayWndBottom::ShowExtendWnd()
{
    m_pExtendWnd->setFocus();
    const QRect button = ui->m_pBtnExtend->geometry();
    QPoint p = ui->m_pBtnExtend->parentWidget()->mapToGlobal(
        QPoint(button.right() - m_pExtendWnd->width(), button.bottom()));
    const QRect wanted(p, m_pExtendWnd->size());
    const QRect kept = keepRectOnScreen(wanted, this);
    // Near the screen's bottom the window opens above the bar instead of below it.
    if (kept != wanted)
        p = kept.topLeft() - QPoint(0, height());
    m_pExtendWnd->move(p);
    m_pExtendWnd->show();
    m_pExtendWnd->activateWindow();
}

bool CPlayWndBottom::isMouseOverExtend() const
{
    return m_pExtendWnd->isVisible() && QApplication::activeWindow() == m_pExtendWnd &&
           m_pExtendWnd->geometry().contains(QCursor::pos());
}

bool CPlayWndBottom::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pExtendWnd) {
        if (event->type() == QEvent::FocusOut) {
            m_pExtendWnd->hide();
            return true;
        }
        if (event->type() == QEvent::Leave) {
            m_pExtendWnd->hide();
            if (!rect().contains(mapFromGlobal(QCursor::pos())))
                hide();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CPlayWndBottom::resizeEvent(QResizeEvent* e)
{
    if (e->size().width() != e->oldSize().width())
        relayout();
    QFrame::resizeEvent(e);
}

void CPlayWndBottom::hideEvent(QHideEvent* e)
{
    m_pExtendWnd->hide();
    QFrame::hideEvent(e);
}
