// Where the installer's Windows-form names and folders land on this system. The string rules of the
// configuration and the sequences take their separator and file names from here, so they can be
// checked with both separators.
#pragma once

#include <QChar>
#include <QString>

namespace pellinor {
namespace platform {

struct PlatformNames
{
    QChar separator;            // between a folder and a name in built paths
    QString defaultProgramsDir; // default parent of the install folder, ends with separator
    QString uninstallerFile;    // the deployed uninstaller's file name
    QString linkSuffix;         // suffix of start-menu and desktop links
    QString makersFolderName;   // name of the hidden makers' folder
};

// The names in use: those of this build ('/', "Uninstall", ".desktop", ".Kestrowin", programs under the
// home folder) unless SetNames chose others.
const PlatformNames& Names();
PlatformNames LinuxNames();
// Replaces the names in use (tests check the Windows string rules this way); not thread-safe.
void SetNames(const PlatformNames& names);
// The Windows names ('\\', "C:\\Program Files\\", "Uninstall.exe", ".lnk", "Kestrowin").
PlatformNames WindowsNames();

// The folder the installer reads its package from (AppConfig.xml, component zips, Uninstall/,
// RunTimeExe/, licence files): the program's folder unless SetPackageDir chose another.
QString PackageDir();
void SetPackageDir(const QString& folder);

// The hidden makers' folder: a dot-folder under the user's data folder.
QString MakersFolder();

// The user's desktop and start-menu programs folders (no trailing separator).
QString DesktopFolder();
QString ApplicationsFolder();

} // namespace platform
} // namespace pellinor
