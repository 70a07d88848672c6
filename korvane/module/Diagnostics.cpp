#include "Diagnostics.h"

// Debug lines off by default; warnings and above of the category still show.
Q_LOGGING_CATEGORY(lcDiagnostics, "korvane.diagnostics", QtInfoMsg)
