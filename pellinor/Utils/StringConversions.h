// Conversions between UTF-8 and the system's local 8-bit encoding (QString::fromLocal8Bit).
#pragma once

#include <string>

namespace pellinor {

// False when source or output is null; an empty source gives an empty output.
[[nodiscard]] bool Utf8ToAnsi(const char* source, int length, std::string* output);
[[nodiscard]] bool AnsiToUtf8(const char* source, int length, std::string* output);

// The whole string converted; empty when the conversion fails.
std::string Utf8ToAnsi(const std::string& source);
std::string AnsiToUtf8(const std::string& source);

} // namespace pellinor
