/*
 * Thin subclasses of Qt's input and display widgets that set a few defaults in their constructors.
 */
#include "morwick/Controls.h"

namespace Morwick {

CCheckBox::CCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
}

CBaseComboBox::CBaseComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

CTextBrowser::CTextBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    // A clicked link only emits anchorClicked; the browser does not load the target itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

CLineEdit::CLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

CProgressBar::CProgressBar(QWidget* parent)
    : QProgressBar(parent)
{
    setTextVisible(false);
}

} // namespace Morwick
