// Developer helpers of the toolkit.
#pragma once

#include <QString>

namespace ShareTools {

// Writes one developer diagnostic line to the debug log (qDebug, without quoting).
void debugMessage(const QString& text);

// "Class::method" from a compiler's pretty function name such as
// "void Korvane::initConnect()" or "Foo<T>::bar(int) const [with T = int]".
QString functionName(const char* prettyFunction);

} // namespace ShareTools
