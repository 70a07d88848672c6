/*
 * Lists the PC's disks and drive letters by combining what kvsys reports about device paths and
 * volumes. Disk numbers come from opening each device path in turn, while letters are sorted by
 * disk through a lookup of each letter's own disk number. No call relies on an earlier one, since
 * each asks kvsys afresh.
 */
#include "DiskEnumerator.h"

#include "kvsystem/DiskDevices.h"
#include "kvsystem/Volumes.h"

#include <cstdlib>

const QUuid GUID_DEVINTERFACE_DISK("{53F56307-B6BF-11D0-94F2-00A0C91EFB8B}");

namespace {

// The drives present, from A to Z; false for a null array or when there is no drive at all.
bool presentDrives(const char* letters, std::vector<kvsys::DriveLetter>* drives)
{
    if (!letters)
        return false;
    *drives = kvsys::driveLetters();
    return !drives->empty();
}

} // namespace

int CDiskEnumerator::EnumDiskInterfaces(const QUuid& interfaceClass, std::vector<std::string>& devicePaths)
{
    // An unknown class leaves devicePaths as it was.
    if (interfaceClass != GUID_DEVINTERFACE_DISK)
        return -1;
    devicePaths = kvsys::diskDevicePaths();
    if (devicePaths.size() > std::size_t(kMaxDiskPaths))
        devicePaths.resize(kMaxDiskPaths);
    return int(devicePaths.size());
}

int CDiskEnumerator::GetPhysicalDiskNumbers(int** numbers)
{
    if (!numbers)
        return -1;
    std::vector<std::string> paths;
    const int count = EnumDiskInterfaces(GUID_DEVINTERFACE_DISK, paths);
    if (count < 0)
        return -1;
    // Room for at least one number, because malloc(0) may return null and would look like a
    // failure; with no disks the caller still gets an array to free.
    int* result = static_cast<int*>(std::malloc(sizeof(int) * std::size_t(count > 0 ? count : 1)));
    if (!result)
        return -1;
    // Disks are opened for reading only, and one that does not open is skipped: a disk the
    // program may not open must not hide the others.
    int found = 0;
    for (const std::string& path : paths) {
        const int number = kvsys::openDiskNumber(path);
        if (number >= 0)
            result[found++] = number;
    }
    *numbers = result;
    return found;
}

int CDiskEnumerator::GetDiskNumberOfDrive(char letter)
{
    kvsys::DriveLetter drive;
    if (!kvsys::findDriveLetter(letter, &drive))
        return -1;
    return drive.diskNumber;
}

int CDiskEnumerator::GetDriveLettersOfDisk(int diskNumber, char* letters)
{
    std::vector<kvsys::DriveLetter> drives;
    if (!presentDrives(letters, &drives))
        return -1;
    int count = 0;
    for (const kvsys::DriveLetter& drive : drives) {
        if (drive.type == kvsys::DriveType::Unknown || drive.type == kvsys::DriveType::CdRom)
            continue;
        // A letter whose lookup fails gives -1, so it matches no disk number of 0 or more.
        if (count < kMaxLetters && GetDiskNumberOfDrive(drive.letter) == diskNumber)
            letters[count++] = drive.letter;
    }
    // One unreadable volume makes the whole answer 0 although letters is already filled, so
    // callers must go by the count.
    for (int i = 0; i < count; ++i) {
        if (!kvsys::isVolumeReadable(letters[i]))
            return 0;
    }
    return count;
}

int CDiskEnumerator::GetDriveLettersNotOnDisks(QVector<int> diskNumbers, char* letters)
{
    std::vector<kvsys::DriveLetter> drives;
    if (!presentDrives(letters, &drives))
        return -1;
    int count = 0;
    for (const kvsys::DriveLetter& drive : drives) {
        // A drive with no known disk looks up as -1 and is kept, unless the list itself holds -1.
        if (drive.type == kvsys::DriveType::CdRom || diskNumbers.contains(GetDiskNumberOfDrive(drive.letter)))
            continue;
        if (count < kMaxLetters)
            letters[count++] = drive.letter;
    }
    return count;
}
