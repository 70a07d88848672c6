// The volume table: which physical disks and drive letters exist, and what stands behind them.
//
// By default it is discovered from /sys/block and /proc/self/mountinfo. A table file named by the
// environment variable KORVANE_VOLUMES replaces discovery (format in this folder's README.md); it
// is read again whenever the variable's value or the file's modification time changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvsys {

enum class DriveType : int
{
    Unknown = 1,
    Removable,
    Fixed,
    Remote,
    CdRom,
    RamDisk,
};

struct PhysicalDisk
{
    int number = -1;
    std::string path; // device or image file
};

struct DriveLetter
{
    char letter = 0; // 'C'..'Z' (upper case)
    DriveType type = DriveType::Unknown;
    int diskNumber = -1; // the physical disk that holds the volume, -1 for none
    bool raw = false;    // target is an image or device, not a folder
    std::string target;  // the folder, image or device
    std::string label;
    std::int64_t freeBytes = -1; // a table's fixed free-space figure; -1 = measure
};

// Physical disk numbers in ascending order.
std::vector<int> physicalDiskNumbers();
// The device or image of a physical disk; empty when there is no such disk.
std::string physicalDiskPath(int number);
// Every drive letter, in ascending order.
std::vector<DriveLetter> driveLetters();
// One letter (case-insensitive); false when it does not exist.
bool findDriveLetter(char letter, DriveLetter* out);
// The volume check: the letter exists and its folder can be listed, or its image or device can be
// opened read-only.
bool isVolumeReadable(char letter);

// Where the table came from, for diagnostics: the table file's path, or empty for discovery.
std::string volumeTableSource();

} // namespace kvsys
