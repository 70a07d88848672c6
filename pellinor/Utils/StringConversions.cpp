/*
 * Converts text between UTF-8 and the local 8-bit encoding by way of a QString. The std::string
 * overloads call the pointer overloads and turn a refusal into an empty string.
 */
#include "Utils/StringConversions.h"

#include <QString>

namespace pellinor {

bool Utf8ToAnsi(const char* source, int length, std::string* output)
{
    // Qt would take a length of -1 to mean a zero-terminated source.
    if (!source || !output || length < 0)
        return false;
    const QByteArray bytes = QString::fromUtf8(source, length).toLocal8Bit();
    output->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

bool AnsiToUtf8(const char* source, int length, std::string* output)
{
    if (!source || !output || length < 0)
        return false;
    const QByteArray bytes = QString::fromLocal8Bit(source, length).toUtf8();
    // The explicit size keeps zero bytes inside the text.
    output->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

std::string Utf8ToAnsi(const std::string& source)
{
    std::string output;
    if (!Utf8ToAnsi(source.c_str(), static_cast<int>(source.size()), &output))
        return std::string();
    return output;
}

std::string AnsiToUtf8(const std::string& source)
{
    std::string output;
    if (!AnsiToUtf8(source.c_str(), static_cast<int>(source.size()), &output))
        return std::string();
    return output;
}

} // namespace pellinor
