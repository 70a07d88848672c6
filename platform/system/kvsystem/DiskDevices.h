// The physical disks as devices: what the disk enumeration opens and asks for its number.
#pragma once

#include <string>
#include <vector>

namespace kvsys {

// The device or image path of every physical disk of the volume table, in disk-number order.
std::vector<std::string> diskDevicePaths();

// Opens a disk device read-only (disks are never opened for writing) and answers the number of
// the physical disk it is; -1 when it cannot be opened or is no disk of the volume table.
int openDiskNumber(const std::string& devicePath);

} // namespace kvsys
