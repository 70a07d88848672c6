#include "Brastel.h"

#include <QFontMetrics>
#include <QPainter>

namespace Brastel {

// No base style: the proxy wraps whatever style the application has by default.
Brastel::Brastel()
    : QProxyStyle()
{
}

void Brastel::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                           const QString& text, QPalette::ColorRole textRole) const
{
    if (text.isEmpty())
        return;
    const bool multiLine = text.contains(QLatin1Char('\n')) || (flags & Qt::TextWrapAnywhere);
    QString shown = text;
    if (!multiLine && !(flags & Qt::TextWordWrap)) {
        // With the mnemonic flag the '&' marker takes no width, so the text is measured as it is seen.
        shown = QFontMetrics(painter->font())
                    .elidedText(text, Qt::ElideRight, rect.width(), flags | Qt::TextShowMnemonic);
    }
    QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, shown, textRole);
}

void Brastel::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    if (element == PE_FrameFocusRect)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int Brastel::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_MenuPanelWidth)
        return 3;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

} // namespace Brastel
