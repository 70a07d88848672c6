// Free functions of the toolkit.
#pragma once

#include <QString>

class QTextCodec;
class QWidget;

namespace zemui {

// Where a configuration file of the program lives: the program's folder while that folder is
// writable, else the user's own configuration folder for the program (made when missing). Reading
// and writing a file through this one path keeps them on the same file.
QString GetTargetPathFile(const QString& fileName);
// The folder GetTargetPathFile uses, with a final "/".
QString GetTargetFolder();
// True when a file can really be made in the existing folder (a probe file is made and removed):
// permission bits say nothing for root, nor for read-only mounts.
bool CanWriteInto(const QString& folder);
// 8-bit text in the codec (the locale's when null) as a QString; a null text gives an empty one.
QString ConvertToUnicode(const char* text, QTextCodec* codec = nullptr);
// The top-level window of a widget; when stopAt is given, the climb also ends at that widget.
QWidget* GetIndependentWindow(QWidget* widget, QWidget* stopAt = nullptr);

} // namespace zemui
