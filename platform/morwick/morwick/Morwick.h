// The installer widget library: resource loading, the program folder and the window helpers.
#pragma once

#include <QString>
#include <QStringList>

class QColor;
class QWidget;

namespace Morwick {

// Registers the binary resource file `rccPath` and hands back, in `styleSheet`, the library's
// application style sheet (every file under ":/Morwick/Qss/", joined). `styleSheet` is replaced
// only when the file registered. Returns whether it registered. `reserved` is not used.
bool InitResource(const QString& rccPath, QString& styleSheet, bool reserved);

// The program's folder with a final separator ("/").
QString GetTargetPath();

// The top-level window that holds `widget`; with a `name`, the nearest ancestor (or the widget
// itself) of that object name, else the top-level window. Null for a null widget.
QWidget* GetIndependentWindow(QWidget* widget, const char* name);

// Makes `window` see-through around `card`, which casts a soft shadow (offset 0) of the colour and
// blur radius given: the look of the frameless windows and dialogs.
void SetShadowCard(QWidget* window, QWidget* card, const QColor& shadowColor, int blurRadius);

class CFile
{
public:
    // The texts of the named files in `folder`, joined by a line break, in the order given.
    // A file that does not open adds nothing.
    static QString ReadAll(const QStringList& fileNames, const QString& folder);
};

} // namespace Morwick
