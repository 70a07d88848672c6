// The runtime installers carried in RunTimeExe/ beside the installer.
#pragma once

#include <map>
#include <string>
#include <utility>

namespace pellinor {

enum EnumRunTimeDll
{
    VC2008 = 0,
    VC2013 = 1,
    VC2015 = 2
};
enum EnumRunTimeDllType
{
    X86 = 0,
    X64 = 1
};

using RunTimeKey = std::pair<EnumRunTimeDll, EnumRunTimeDllType>;
extern const std::map<RunTimeKey, std::string> RunTimeProductCodes;
extern const std::map<RunTimeKey, std::string> RunTimeInstallers;

class RunTimeDll
{
public:
    RunTimeDll(EnumRunTimeDll generation, EnumRunTimeDllType type);

    // Empty when the pair is not in the table.
    std::string GetProductCode() const;
    std::string GetInstallerName() const;
    // The key below the registry root that the runtime's own setup leaves.
    std::string GetRegistryPath() const;
    // The full registry path including its root.
    std::string GetRegistryKey() const;
    bool IsInstalled() const;
    // Path of the runtime's installer under the package's RunTimeExe folder.
    std::string GetInstallerPath() const;
    // Runs the runtime's installer (directly, with the quiet switch, no shell) when the runtime is
    // missing and its installer ships, and waits for it. True when nothing was needed or the installer
    // ran and ended with exit code 0.
    [[nodiscard]] bool Install() const;

private:
    EnumRunTimeDll m_generation;
    EnumRunTimeDllType m_type;
};

} // namespace pellinor
