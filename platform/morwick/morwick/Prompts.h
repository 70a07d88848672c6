// The one place where the library's messages, questions, tool tips and folder choices meet the
// user. Tests install a handler: every prompt is then recorded and answered by the handler at
// once, and no modal window opens.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace Morwick {

struct Prompt
{
    enum Kind
    {
        Message = 1, // a modal tip dialog (warning, or a question with confirm and cancel)
        ToolTip,     // CToolTip::showText
        Folder       // a folder chooser; the answer is the chosen folder
    };
    Kind kind = Message;
    int model = 0; // dialog model of a message
    QString title; // content title of a message
    QString text;  // content text (message, tool tip) or the start folder (chooser)
};

namespace Prompts {

// The handler's answer: for a message its exec() result (int), for a folder the chosen path
// (empty: cancelled); ignored for tool tips. An empty handler restores the real windows.
using Handler = std::function<QVariant(const Prompt&)>;
void setHandler(Handler handler);
bool scripted();
// Records the prompt and returns the handler's answer; only while scripted().
QVariant answer(const Prompt& prompt);
QList<Prompt> recorded();
void clearRecorded();

} // namespace Prompts
} // namespace Morwick
