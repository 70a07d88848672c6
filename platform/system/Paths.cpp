#include "kvsystem/Paths.h"

#include <algorithm>

namespace kvsys {

std::string nativePath(const std::string& text)
{
    if (text.empty() || text[0] == '/')
        return text;
    std::string out = text;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

} // namespace kvsys
