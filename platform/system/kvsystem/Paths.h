// Translation of the Windows-form path texts that the engine builds ("E:\dir\file",
// "\\.\PHYSICALDRIVE1") into native paths, through the volume table.
#pragma once

#include <string>

namespace kvsys {

// The native path for a Windows-form text. An absolute POSIX path passes through unchanged.
// A drive-letter text maps through the volume table ("E:\a\b" -> "<E's folder>/a/b"); a
// physical-drive text maps to its device or image file. A text that maps to nothing yields
// a path that does not exist, so that opening it fails cleanly.
std::string nativePath(const std::string& text);

} // namespace kvsys
