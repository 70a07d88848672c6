// Free space on the file system that holds a folder.
#pragma once

#include <cstdint>
#include <string>

namespace kvsys {

// Bytes available to the caller on the file system holding `text` (a Windows-form or native path),
// measured on its nearest existing ancestor. A drive letter's volume-table figure (free=) stands in
// for its folder and everything below it. -1 when it cannot be judged: an unknown drive letter, a
// letter whose folder is missing, a raw volume, or a failing statvfs.
std::int64_t freeBytes(const std::string& text);

} // namespace kvsys
