/*
 * Push buttons that set their own cursor, flatness or focus policy, with CLinkButton also
 * publishing its mode and text alignment as dynamic properties that style sheet rules can select
 * on.
 */
#include "morwick/Buttons.h"

#include <QIcon>
#include <QStyle>
#include <QVariant>

namespace Morwick {

CCommandButton::CCommandButton(QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

CSecondCommandButton::CSecondCommandButton(QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

CLinkButton::CLinkButton(QWidget* parent)
    : QPushButton(parent)
{
    setProperty("textAlign", QStringLiteral("center"));
}

// Only mode 1 looks like a link, flat with a hand cursor; every other value gives a raised button
// with an arrow.
void CLinkButton::setMode(int mode)
{
    m_mode = mode;
    setFlat(mode == 1);
    setCursor(mode == 1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setProperty("linkMode", mode);
    style()->unpolish(this);
    style()->polish(this);
}

void CLinkButton::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    QString name = QStringLiteral("center");
    // Left is tested first and wins when both flags are set; AlignRight | AlignVCenter gives
    // "right", and a value with neither flag stays "center".
    if (alignment & Qt::AlignLeft)
        name = QStringLiteral("left");
    else if (alignment & Qt::AlignRight)
        name = QStringLiteral("right");
    setProperty("textAlign", name);
    // Property selectors are matched at polish time only.
    style()->unpolish(this);
    style()->polish(this);
}

CIconButton::CIconButton(QWidget* parent)
    : QPushButton(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
}

void CIconButton::SetPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    setIcon(QIcon(pixmap));
}

} // namespace Morwick
