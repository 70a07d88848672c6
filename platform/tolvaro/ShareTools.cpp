#include "tolvaro/ShareTools.h"

#include <QDebug>
#include <QLayout>

namespace ShareTools {

void debugMessage(const QString& text)
{
    qDebug().noquote() << text;
}

QString functionName(const char* prettyFunction)
{
    QString text = QString::fromLatin1(prettyFunction ? prettyFunction : "");
    // Clang spells an unnamed namespace with parentheses, which would look like a parameter list.
    text.replace(QLatin1String("(anonymous namespace)"), QLatin1String("{anonymous}"));
    const int with = text.indexOf(QLatin1String(" [with "));
    if (with >= 0)
        text.truncate(with);

    // The name ends at the first '(' outside template brackets. An operator's symbols
    // ("operator<<", "operator()") are stepped over so that they count as part of the name.
    static const QString operatorWord = QStringLiteral("operator");
    int angle = 0;
    int nameEnd = text.size();
    for (int i = 0; i < text.size(); ++i) {
        if (text.midRef(i).startsWith(operatorWord) &&
            (i == 0 || text.at(i - 1) == QLatin1Char(':') || text.at(i - 1) == QLatin1Char(' '))) {
            i += operatorWord.size();
            if (text.midRef(i).startsWith(QLatin1String("()")))
                i += 2;
            while (i < text.size() && text.at(i) != QLatin1Char('('))
                ++i;
            nameEnd = i;
            break;
        }
        const QChar c = text.at(i);
        if (c == QLatin1Char('<')) {
            ++angle;
        } else if (c == QLatin1Char('>')) {
            if (angle > 0)
                --angle;
        } else if (c == QLatin1Char('(') && angle == 0) {
            nameEnd = i;
            break;
        }
    }
    text.truncate(nameEnd);

    // Drop the return type: everything up to the last space outside template brackets.
    angle = 0;
    int nameStart = 0;
    const int operatorAt = text.lastIndexOf(operatorWord);
    for (int i = (operatorAt >= 0 ? operatorAt : text.size()) - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>'))
            ++angle;
        else if (c == QLatin1Char('<') && angle > 0)
            --angle;
        else if (c == QLatin1Char(' ') && angle == 0) {
            nameStart = i + 1;
            break;
        }
    }
    text = text.mid(nameStart);
    while (text.startsWith(QLatin1Char('*')) || text.startsWith(QLatin1Char('&')))
        text.remove(0, 1);
    return text;
}

void clearLayout(QLayout* layout)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* child = item->layout()) {
            clearLayout(child);
            delete child;
            continue;
        }
        delete item;
    }
}

} // namespace ShareTools
