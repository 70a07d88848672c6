// The PC's physical disks and drive letters, for the disk choices of the search panel and the
// log page. No state: make one on the stack for each use.
#pragma once

#include <QUuid>
#include <QVector>

#include <string>
#include <vector>

// The interface class of disk devices.
extern const QUuid GUID_DEVINTERFACE_DISK;

class CDiskEnumerator
{
public:
    static constexpr int kMaxDiskPaths = 100;
    static constexpr int kMaxLetters = 26;

    // Number of disks (0 or more) and, in *numbers, a malloc'd array of their numbers in
    // enumeration order that the caller frees; -1 (no array) on failure. A disk that cannot be
    // opened is left out.
    int GetPhysicalDiskNumbers(int** numbers);
    // The letters of the drives on one disk, ascending, no terminating zero (at most 26): their
    // number; 0 when any of them fails the volume check; -1 for a null array or no drive at all.
    int GetDriveLettersOfDisk(int diskNumber, char* letters);
    // The letters of the drives on none of the given disks (CD-ROMs left out); -1 as above.
    int GetDriveLettersNotOnDisks(QVector<int> diskNumbers, char* letters);
    // The disk that holds a drive's volume, or -1.
    int GetDiskNumberOfDrive(char letter);
    // The device paths of an interface class, at most 100; -1 for an unknown class.
    int EnumDiskInterfaces(const QUuid& interfaceClass, std::vector<std::string>& devicePaths);
};
