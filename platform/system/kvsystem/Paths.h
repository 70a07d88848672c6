// Translation of the Windows-form path texts that the engine builds ("E:\dir\file",
// "\\.\PHYSICALDRIVE1") into native paths, through the volume table.
#pragma once

#include <QString>

#include <string>

namespace kvsys {

// The native path for a Windows-form text. An absolute POSIX path passes through unchanged.
// A drive-letter text maps through the volume table ("E:\a\b" -> "<E's folder>/a/b"); a
// physical-drive text maps to its device or image file. A text that maps to nothing yields
// a path that does not exist, so that opening it fails cleanly.
std::string nativePath(const std::string& text);

// The same for Qt texts (local 8-bit on the way in and out), for QFile and QDir.
QString nativeFilePath(const QString& text);

// True when the text names a raw disk, partition or disk image ("\\.\PHYSICALDRIVE0", "\\.\E:",
// or a drive letter whose volume is an image or device). Such targets are only ever read.
bool isRawTarget(const std::string& text);

// A native path that can never exist, nor be created (even by root): the image of unknown texts.
std::string missingPath(const std::string& text);

} // namespace kvsys
