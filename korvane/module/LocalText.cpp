/*
 * Turns local 8-bit text into a QString, reading it as UTF-8 when Qt has no locale codec.
 */
#include "LocalText.h"

#include <QTextCodec>

QString localToUnicode(const char* text, bool /*flag*/)
{
    if (!text)
        return QString();
    if (QTextCodec* codec = QTextCodec::codecForLocale())
        return codec->toUnicode(text);
    return QString::fromUtf8(text);
}
