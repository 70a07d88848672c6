/*
 * Reports a tool tip to the prompt handler while one is installed, then shows it through Qt either
 * way.
 */
#include "morwick/ToolTip.h"

#include "morwick/Prompts.h"

#include <QToolTip>

namespace Morwick {

void CToolTip::showText(const QPoint& pos, const QString& text, QWidget* parent)
{
    if (Prompts::scripted()) {
        Prompt prompt;
        prompt.kind = Prompt::ToolTip;
        prompt.text = text;
        Prompts::answer(prompt);
    }
    QToolTip::showText(pos, text, parent);
}

} // namespace Morwick
