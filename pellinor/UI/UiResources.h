// Where the installer's own pictures are; the uninstaller, which builds the same pages, points it at
// its own resource folder before it builds a window.
#pragma once

#include <QString>

namespace pellinor {

// ":/Pellinor/Appearance/Images/" unless setImageFolder chose another; ends with "/".
QString imageFolder();
void setImageFolder(const QString& folder);

// Registers the installer's compiled-in pictures and style sheet (safe to call more than once).
void initResources();

} // namespace pellinor
