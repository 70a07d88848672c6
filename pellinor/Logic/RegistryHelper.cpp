/*
 * Reads and writes the product's uninstall entry under the current user's registry root, and
 * answers questions about running processes. The entry's key is named by the GUID from AppConfig,
 * so that has to be set before any of the setters, which all go through WriteValue.
 * InstalledProgramPath links the two halves: it builds a full path from the recorded folder that
 * the process checks can match exactly.
 */
#include "Logic/RegistryHelper.h"

#include "Logic/AppConfig.h"
#include "Platform/Processes.h"
#include "Platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace pellinor {
namespace {

const char* const kUserRoot = "HKEY_CURRENT_USER\\";

// Does not check subKey; each caller runs IsValidGuid first.
platform::RegistryKey productKey(const std::string& subKey)
{
    return platform::RegistryKey(QString::fromLatin1(kUserRoot) +
                                 QString::fromStdString(RegistryHelper::GetUninstallRoot() + subKey));
}

std::string guid()
{
    return Base::CSingleton<AppConfig>::GetInstance()->GetGuid();
}

// With no '/' the index is -1 and the whole text is kept; a path ending in '/' gives an empty
// name, which the callers turn away.
QString programName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// Accepts only names that stay a single key below the Uninstall root: neither kind of slash is
// among the allowed characters.
bool IsValidGuid(const std::string& guid)
{
    if (guid.empty())
        return false;
    // Dots are allowed inside a name, but "." and ".." would pass the character test and still
    // mean a place in a path, so a name of dots alone is refused.
    bool onlyDots = true;
    for (const char c : guid) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '{' && c != '}' && c != '.' && c != '_' && c != '-')
            return false;
        onlyDots = onlyDots && c == '.';
    }
    return !onlyDots;
}

std::string RegistryHelper::GetUninstallRoot()
{
    return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
}

// An invalid sub-key would name the Uninstall root or a key outside it, whose values belong to others.
bool RegistryHelper::KeyExists(const std::string& subKey) const
{
    if (!IsValidGuid(subKey))
        return false;
    // A key without any values counts as not there, so IsInstalled needs at least one value to
    // have been written.
    return !productKey(subKey).allKeys().isEmpty();
}

bool RegistryHelper::IsInstalled() const
{
    return KeyExists(guid());
}

std::string RegistryHelper::ReadValue(const std::string& name, const std::string& subKey) const
{
    if (!IsValidGuid(subKey))
        return std::string();
    return productKey(subKey).value(QString::fromStdString(name)).toString().toStdString();
}

std::string RegistryHelper::GetDisplayVersion() const
{
    const std::string id = guid();
    // Empty stands both for no entry and for an entry without a version; IsUnfinishedInstall tells
    // them apart by asking IsInstalled as well.
    return KeyExists(id) ? ReadValue("DisplayVersion", id) : std::string();
}

std::string RegistryHelper::GetInstallPath() const
{
    const std::string id = guid();
    return KeyExists(id) ? ReadValue("installpath", id) : std::string();
}

bool RegistryHelper::WriteValue(const std::string& name, const std::string& value)
{
    const std::string id = guid();
    if (!IsValidGuid(id))
        return false;
    return productKey(id).setValue(QString::fromStdString(name), QString::fromStdString(value));
}

bool RegistryHelper::SetDisplayVersion(const std::string& value)
{
    return WriteValue("DisplayVersion", value);
}

bool RegistryHelper::SetInstallPath(const std::string& value)
{
    return WriteValue("installpath", value);
}

bool RegistryHelper::SetLanguageType(const std::string& value)
{
    return WriteValue("LanguageType", value);
}

bool RegistryHelper::SetProductGuid()
{
    return WriteValue("ProductGuid", guid());
}

bool RegistryHelper::SetDisplayName(const std::string& value)
{
    return WriteValue("DisplayName", value);
}

bool RegistryHelper::SetPublisher(const std::string& value)
{
    return WriteValue("Publisher", value);
}

bool RegistryHelper::SetUninstallString(const std::string& value)
{
    return WriteValue("UninstallString", value);
}

bool RegistryHelper::ClearKey()
{
    const std::string id = guid();
    // With an empty GUID the key would be the Uninstall root itself, and clearing it would take
    // the entries of other programs along.
    if (!IsValidGuid(id))
        return false;
    return productKey(id).clear();
}

namespace {

// Whether process runs the program that path names: a full path names that very file, anything else
// a program's file name. Only this user's processes count: another user's copy, or one started from
// another folder, works on files of its own.
bool runsProgram(const platform::ProcessEntry& process, const QString& path, const QString& name)
{
    if (process.ownerId != platform::CurrentUserId())
        return false;
    if (!path.startsWith(QLatin1Char('/')))
        return process.exeName == name;
    // A process whose program file is not known cannot be matched to a full path, and its name
    // alone is not enough.
    if (process.exePath.isEmpty())
        return false;
    // Two spellings are compared: /opt/./app/run is cleaned to /opt/app/run, and a path that goes
    // through a link is resolved to the real file.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return process.exePath == QDir::cleanPath(path) || (!canonical.isEmpty() && process.exePath == canonical);
}

} // namespace

// Gives an empty path unless the recorded folder is absolute and the program is a plain file name.
// IsProcessRunning answers false for an empty path.
QString InstalledProgramPath()
{
    const std::string folder = Base::CSingleton<RegistryHelper>::GetInstance()->GetInstallPath();
    const QString program = QString::fromStdString(Base::CSingleton<AppConfig>::GetInstance()->GetProgramName());
    if (folder.empty() || program.isEmpty() || program.contains(QLatin1Char('/')))
        return QString();
    const QString path = QString::fromUtf8(folder.c_str(), static_cast<int>(folder.size()));
    if (!path.startsWith(QLatin1Char('/')))
        return QString();
    return QDir::cleanPath(path) + QLatin1Char('/') + program;
}

bool IsProcessRunning(const QString& path)
{
    // Leaves out the calling process, so a program asking about its own name does not find itself.
    return IsProcessRunningExcept(path, platform::CurrentProcessId());
}

bool IsProcessRunningExcept(const QString& path, qint64 exceptPid)
{
    const QString name = programName(path);
    if (name.isEmpty())
        return false;
    for (const platform::ProcessEntry& process : platform::ListProcesses()) {
        if (process.pid != exceptPid && runsProgram(process, path, name))
            return true;
    }
    return false;
}

// Returns 0 when path has no file name or no process matches; otherwise the parent of the first
// match in the list.
qint64 GetParentProcessId(const QString& path)
{
    const QString name = programName(path);
    if (name.isEmpty())
        return 0;
    // The start check asks for the installer's own parent: another instance may come first in the list.
    if (platform::CurrentExeName() == name)
        return platform::CurrentParentProcessId();
    for (const platform::ProcessEntry& process : platform::ListProcesses()) {
        if (runsProgram(process, path, name))
            return process.parentPid;
    }
    return 0;
}

bool Is64BitSystem()
{
    // This is the architecture of the running system, not of the build: "x86_64" and "arm64"
    // contain "64", "i386" does not.
    const QString arch = QSysInfo::currentCpuArchitecture();
    return arch.contains(QLatin1String("64"));
}

} // namespace pellinor
