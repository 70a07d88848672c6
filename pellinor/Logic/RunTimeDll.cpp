/*
 * Looks up a product code and an installer name by generation and type, checks the registry for
 * the code and, when nothing is found there, runs the installer from the package folder. Two
 * constant tables feed the rest: the code ends the registry path, the name ends the installer
 * path. An object holds only its pair, so each call asks the registry and the disk afresh.
 */
#include "Logic/RunTimeDll.h"

#include "Logic/RegistryHelper.h"
#include "Platform/PlatformNames.h"
#include "Platform/Registry.h"

#include <QFileInfo>
#include <QProcess>

namespace pellinor {

// The codes go into the registry path exactly as written. The VC2008 X64 one has no braces or
// dashes because on a 64-bit system it is looked up under Installer\Features, not under Uninstall.
const std::map<RunTimeKey, std::string> RunTimeProductCodes = {
    {{VC2008, X86}, "{9BE518E6-ECC6-35A9-88E4-87755C07200F}"},
    {{VC2008, X64}, "09672F65AE6F653389A020AB735960EE"},
    {{VC2013, X86}, "{f65db027-aff3-4070-886a-0d87064aabb1}"},
    {{VC2013, X64}, "{1b103cea-f037-4504-81de-956057b442c3}"},
    {{VC2015, X86}, "{e2803110-78b3-4664-a479-3611a381656a}"},
    {{VC2015, X64}, "{d992c12e-cab2-426f-bde3-fb8c53950b0d}"},
};

const std::map<RunTimeKey, std::string> RunTimeInstallers = {
    {{VC2008, X86}, "vcredist2008.exe"},  {{VC2008, X64}, "vcredist_x64_2008.exe"},
    {{VC2013, X86}, "vcredist_x86.exe"},  {{VC2013, X64}, "vcredist_x64_2013.exe"},
    {{VC2015, X86}, "vc_redist.x86.exe"}, {{VC2015, X64}, "vc_redist.x64.exe"},
};

namespace {

// A pair missing from the table gives an empty string, which IsInstalled and Install test for
// before they use the result.
std::string lookUp(const std::map<RunTimeKey, std::string>& table, const RunTimeKey& key)
{
    const auto it = table.find(key);
    return it == table.end() ? std::string() : it->second;
}

} // namespace

RunTimeDll::RunTimeDll(EnumRunTimeDll generation, EnumRunTimeDllType type)
    : m_generation(generation)
    , m_type(type)
{
}

std::string RunTimeDll::GetProductCode() const
{
    return lookUp(RunTimeProductCodes, {m_generation, m_type});
}

std::string RunTimeDll::GetInstallerName() const
{
    return lookUp(RunTimeInstallers, {m_generation, m_type});
}

std::string RunTimeDll::GetRegistryPath() const
{
    const bool vc2008x64 = m_generation == VC2008 && m_type == X64;
    if (Is64BitSystem()) {
        if (vc2008x64)
            return "Installer\\Features\\" + GetProductCode();
        return "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + GetProductCode();
    }
    return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + GetProductCode();
}

std::string RunTimeDll::GetRegistryKey() const
{
    const bool vc2008x64 = m_generation == VC2008 && m_type == X64;
    // Installer\Features is found below HKEY_CLASSES_ROOT and the Uninstall keys below
    // HKEY_LOCAL_MACHINE, so a change to the path's cases needs the matching change here.
    return std::string(vc2008x64 ? "HKEY_CLASSES_ROOT\\" : "HKEY_LOCAL_MACHINE\\") + GetRegistryPath();
}

bool RunTimeDll::IsInstalled() const
{
    // With an empty code the path would name the parent key of all uninstall entries, and other
    // programs' entries could count as this runtime.
    if (GetProductCode().empty())
        return false;
    return !platform::RegistryKey(QString::fromStdString(GetRegistryKey())).allKeys().isEmpty();
}

std::string RunTimeDll::GetInstallerPath() const
{
    const QChar sep = platform::Names().separator;
    return (platform::PackageDir() + sep + QStringLiteral("RunTimeExe") + sep +
            QString::fromStdString(GetInstallerName()))
        .toStdString();
}

bool RunTimeDll::Install() const
{
    // A pair in neither table also ends here with true: it never counts as installed, but it has
    // no installer to run.
    if (IsInstalled() || GetInstallerName().empty())
        return true;
    const QString installer = QString::fromStdString(GetInstallerPath());
    // This system ships no runtime installers: nothing to do when there is none.
    if (!QFileInfo(installer).isFile())
        return true;
    // Started directly: the path is no command text that a shell could read otherwise.
    QProcess process;
    process.setProgram(installer);
    process.setArguments({QStringLiteral("/q")});
    // The installer's output goes straight to this process's own output, so no pipe has to be read
    // while waiting.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    // -1 means no time limit, here and below: the calling thread blocks until the installer ends.
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);
    // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace pellinor
