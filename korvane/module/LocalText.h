// Local 8-bit texts (paths from the engine, the disk library) to QString.
#pragma once

#include <QString>

// Decodes with the locale's codec (both values of flag do the same); never fails. A null text
// gives an empty string.
QString localToUnicode(const char* text, bool flag);
