#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace Morwick {

class CToolTip
{
public:
    // Shows `text` as a tool tip at the global point `pos`.
    static void showText(const QPoint& pos, const QString& text, QWidget* parent);
};

} // namespace Morwick
