// A proxy over the application's default style that changes three details: no focus frame, single-line
// item texts elided on the right when they do not fit, and pop-up menus with a 3-pixel frame.
#pragma once

#include <QProxyStyle>

namespace Brastel {

class Brastel : public QProxyStyle
{
    Q_OBJECT
public:
    Brastel();

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace Brastel
