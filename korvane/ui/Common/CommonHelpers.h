// Free functions shared by the pages and dialogs.
#pragma once

#include "LocalText.h" // localToUnicode

#include <QRect>
#include <QString>
#include <QtGlobal>

class QWidget;

// The rectangle moved left and up so that it does not pass the right or bottom edge of the screen
// holding the widget (the primary screen without a widget). Only the left and top edges move;
// callers take the top-left corner of the result as the new position.
QRect keepRectOnScreen(const QRect& rect, const QWidget* widget);
// The largest box of aspect a:b inside w by h (w by h itself when a or b is not positive).
void fitAspect(int a, int b, int w, int h, int* width, int* height);
// A byte count for people: "1023", "1 KB", "1.0 MB", "1.50 GB", "1.000 TB" in the default locale.
QString formatByteSize(quint64 bytes);
// The program's folder followed by "/".
QString appDirWithSlash();
// A relative path made absolute where the program keeps its own files: the program's folder while
// it is writable, else the per-user folder that the toolkit's GetTargetPathFile uses, so that a file
// saved here is the one read through GetTargetPathFile. Absolute paths come back unchanged.
QString absolutePathInAppDir(const QString& path);
// Bytes free to the user on the file system of a folder: a drive-letter text ("D:/Video") on its
// drive, any other path on its nearest existing ancestor. 0 when it cannot be measured.
qint64 freeBytesOfFolder(const QString& folder);
// Where save folders start before the user picks one: the user's home folder, with a final "/".
QString defaultSaveFolder();
