// Developer helpers of the toolkit.
#pragma once

#include <QString>

class QLayout;

namespace ShareTools {

// Writes one developer diagnostic line to the debug log (qDebug, without quoting).
void debugMessage(const QString& text);

// "Class::method" from a compiler's pretty function name such as
// "void Korvane::initConnect()" or "Foo<T>::bar(int) const [with T = int]".
QString functionName(const char* prettyFunction);

// Takes every item out of the layout. Child layouts are deleted; widgets stay alive with their
// parent, so a page can be put into another layout afterwards.
void clearLayout(QLayout* layout);

} // namespace ShareTools
