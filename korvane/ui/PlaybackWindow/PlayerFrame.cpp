/*
 * Draws a pane's border and keeps a tool bar along its bottom edge. The base class insets the
 * video area by the margins and recolours the border; the derived class shows or hides the bar on
 * Enter and Leave, then calls hooks that a pane can override.
 */
#include "PlayerFrame.h"

#include "PlayWndBottom.h"

#include <QEvent>
#include <QResizeEvent>

CBasePlayFrame::CBasePlayFrame(QWidget* parent)
    : QFrame(parent)
{
    m_pVideoArea = new QFrame(this);
    m_pVideoArea->setFocusPolicy(Qt::StrongFocus);
    m_pVideoArea->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pVideoArea->move(m_iMarginX, m_iMarginY);
}

CBasePlayFrame::~CBasePlayFrame() = default;

// The selector is built from the object name at the time of the call, so the name must be set
// first.
void CBasePlayFrame::setSelected(bool selected)
{
    m_bSelected = selected;
    // The blank in "82 ,86" belongs to the style text that the skin files match.
    const QString border = selected ? QStringLiteral("red") : QStringLiteral("black");
    setStyleSheet(QStringLiteral("QFrame#") + objectName() + QStringLiteral("{border: 1px solid ") + border +
                  QStringLiteral("; background-color: rgb(77,82 ,86);}"));
}

CPlayerFrame::CPlayerFrame(QWidget* parent)
    : CBasePlayFrame(parent)
{
    m_pBottomBar = new CPlayWndBottom(this);
    m_pBottomBar->setMouseTracking(true);
    m_pBottomBar->hide();
}

bool CPlayerFrame::event(QEvent* e)
{
    if (e->type() == QEvent::Enter) {
        if (m_bHoverEnabled) {
            m_pBottomBar->show();
            emit SignalShow();
            OnMouseEnter();
        }
    } else if (e->type() == QEvent::Leave) {
        // Moving into the open overflow window is not leaving the pane.
        if (!m_pBottomBar->isMouseOverExtend()) {
            m_pBottomBar->hide();
            emit SignalHide();
            OnMouseLeave();
        }
    }
    return QFrame::event(e);
}

void CPlayerFrame::resizeEvent(QResizeEvent* e)
{
    const QSize size = e->size();
    // In a frame 200 high the bar starts at 200 - 1 - 28 = 171 and stops just above the border.
    m_pBottomBar->setGeometry(m_iMarginX, size.height() - m_iMarginY - m_iBarHeight,
                              size.width() - 2 * m_iMarginX, m_iBarHeight);
    QFrame::resizeEvent(e);
}
