// Helpers shared across the engine and the pages: the free-space and write tests of a save
// folder, folder creation along a file path, and the 14-digit local date text to seconds.
#pragma once

#include <QString>

#include <cstdint>

// True when the drive of a folder is short of `gigabytes` or cannot be judged. The folder is the
// value of settings item `settingIndex` (0..5), or `path` when the index is -1; a missing setting
// counts as short. A text with a drive letter ("E:/Clips") is judged on its drive's root; any
// other path on the file system of its nearest existing folder.
bool IsDiskSpaceLow(float gigabytes, int settingIndex, const QString& path = QString());

// True when files can be saved under the folder (Windows form or native): a file can be made in
// it, or, for a folder not made yet, in the nearest one that exists. An empty text, or a path
// that runs into a file, cannot be written.
bool IsFolderWritable(const QString& folder);

// Creates every folder along a file path ("E:\a\b\c.mp4" makes "E:\a" and "E:\a\b"), ignoring
// failures; the last part is the file's name and is not created.
void MakeDirs(const char* path);

// "YYYYMMDDhhmmss" as local time (daylight saving decided by the conversion) in seconds since
// 1970. Characters after the fourteenth are not read; a field that is not digits reads as 0.
std::int64_t ParseDateDigits(const char* digits);
