// Inside the system layer: one snapshot of the volume table, shared by paths and free space.
#pragma once

#include "kvsystem/Volumes.h"

#include <istream>
#include <memory>

namespace kvsys {

struct VolumeTable
{
    std::vector<PhysicalDisk> disks;  // ascending numbers
    std::vector<DriveLetter> letters; // ascending letters
    std::string source;               // table file, or empty for discovery

    const DriveLetter* letter(char name) const;
    const PhysicalDisk* disk(int number) const;
};

// The table in force: the KORVANE_VOLUMES file when the variable is set, else discovery.
std::shared_ptr<const VolumeTable> currentVolumeTable();

VolumeTable parseVolumeTable(const std::string& tablePath, std::istream& in);
bool parseByteCount(const std::string& text, std::int64_t* out);
bool parseDriveType(const std::string& text, DriveType* out);

} // namespace kvsys
