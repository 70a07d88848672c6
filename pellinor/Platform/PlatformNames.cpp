/*
 * Keeps the set of names in use and the chosen package folder, and answers where the user's
 * folders are. MakersFolder takes its name from the current set at each call, so SetNames changes
 * its result at once, while the desktop and applications folders come from Qt alone. The package
 * folder is guarded by a mutex; the names are not.
 */
#include "Platform/PlatformNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace pellinor {
namespace platform {
namespace {

QMutex g_packageMutex;
QString g_packageDir;

PlatformNames& current()
{
    // Made on first use, so the home folder is looked up then and not while globals are being set
    // up.
    static PlatformNames names = LinuxNames();
    return names;
}

} // namespace

const PlatformNames& Names()
{
    return current();
}

void SetNames(const PlatformNames& names)
{
    // Assigns in place: references handed out by Names() stay valid but show the new values.
    current() = names;
}

PlatformNames LinuxNames()
{
    // The values follow the field order of PlatformNames; four of them are strings, so a swap
    // would still compile.
    return PlatformNames{QLatin1Char('/'), QDir::homePath() + QStringLiteral("/Programs/"),
                         QStringLiteral("Uninstall"), QStringLiteral(".desktop"),
                         QStringLiteral(".Kestrowin")};
}

PlatformNames WindowsNames()
{
    return PlatformNames{QLatin1Char('\\'), QStringLiteral("C:\\Program Files\\"),
                         QStringLiteral("Uninstall.exe"), QStringLiteral(".lnk"),
                         QStringLiteral("Kestrowin")};
}

QString PackageDir()
{
    QMutexLocker lock(&g_packageMutex);
    if (!g_packageDir.isEmpty())
        return g_packageDir;
    return QCoreApplication::applicationDirPath();
}

void SetPackageDir(const QString& folder)
{
    QMutexLocker lock(&g_packageMutex);
    // Made absolute now, so a later change of the working folder does not move it. An empty folder
    // brings back the program's own folder.
    g_packageDir = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString MakersFolder()
{
    // Qt returns paths with '/', so '/' is used here whatever separator the names in use hold.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           Names().makersFolderName;
}

QString DesktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString ApplicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

} // namespace platform
} // namespace pellinor
