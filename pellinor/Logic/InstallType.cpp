/*
 * Decides what the installer is there to do by comparing the registry entry with the package
 * version. The constructor runs Detect once and keeps the answer, so a change to the entry made
 * later is not seen through GetInstallType. CompareVersion does the ranking on the parts that
 * SplitString cuts.
 */
#include "Logic/InstallType.h"

#include "Logic/AppConfig.h"
#include "Logic/InstallProcessMgr.h"
#include "Logic/RegistryHelper.h"

#include <cstdlib>

namespace pellinor {

InstallTypeDetector::InstallTypeDetector()
    : m_installType(Detect())
{
}

int InstallTypeDetector::Detect()
{
    if (!Base::CSingleton<RegistryHelper>::GetInstance()->IsInstalled())
        return InstallTypeNew;
    // No version is no older version: that install is to be completed, not updated.
    if (InstallProcessMgr::IsUnfinishedInstall())
        return InstallTypeUnfinished;
    const int order = CompareVersion(Base::CSingleton<AppConfig>::GetInstance()->GetVersion(),
                                     Base::CSingleton<RegistryHelper>::GetInstance()->GetDisplayVersion());
    // The package version is the first argument, so 1 means the installed one is older: package
    // 2.10 against installed 2.9 compares 10 with 9 and gives an update.
    switch (order) {
    case 0:
        return InstallTypeSameVersion;
    case 1:
        return InstallTypeOlderInstalled;
    default:
        return InstallTypeNewerInstalled;
    }
}

int CompareVersion(const std::string& first, const std::string& second)
{
    const std::vector<std::string> a = SplitString(first, ".");
    const std::vector<std::string> b = SplitString(second, ".");
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int x = std::atoi(a[i].c_str());
        // A shorter second version counts its missing parts as 0.
        const int y = i < b.size() ? std::atoi(b[i].c_str()) : 0;
        if (y < x)
            return 1;
        if (x < y)
            return 2;
    }
    return 0;
}

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> parts;
    // An empty delimiter is found at every position without moving start on, so the loop below
    // would never end.
    if (delimiter.empty()) {
        parts.push_back(text);
        return parts;
    }
    std::size_t start = 0;
    for (std::size_t found = text.find(delimiter); found != std::string::npos;
         found = text.find(delimiter, start)) {
        parts.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace pellinor
