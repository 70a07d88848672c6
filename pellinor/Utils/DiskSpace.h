// Free space of the file system that holds a folder.
#pragma once

#include <QString>

#include <cstdint>

namespace pellinor {

// A 64-bit byte count, laid out as the Windows union that the pages pass in.
union ULARGE_INTEGER {
    struct
    {
        std::uint32_t LowPart;
        std::uint32_t HighPart;
    } u;
    std::uint64_t QuadPart;
};

// 0 on success with the volume's total size in *totalBytes and the bytes available to this user in
// *freeBytes; -1 when an argument is null, the folder is empty or relative, or nothing can be
// measured. A folder that does not exist yet is measured on its nearest existing ancestor.
[[nodiscard]] int GetDiskFreeSpaceMB(const char* folder, ULARGE_INTEGER* totalBytes,
                                     ULARGE_INTEGER* freeBytes);

// The root folder of the file system that holds folder (or, when it does not exist yet, its nearest
// existing ancestor); empty when folder is empty or relative or nothing can be told.
QString FileSystemRoot(const QString& folder);

} // namespace pellinor
