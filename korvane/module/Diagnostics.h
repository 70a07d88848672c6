// The developer diagnostics of the engine and the pages ("--vorm-- ...", "DragStart...",
// "kex this: ...", "No file to read..."): debug lines of their own category, off unless asked for
// with QT_LOGGING_RULES="korvane.diagnostics.debug=true", so normal use leaves the terminal quiet.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDiagnostics)
