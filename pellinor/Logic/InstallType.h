// What the installer is there for: new install, maintenance, update or refusal.
#pragma once

#include "Logic/Singleton.h"

#include <string>
#include <vector>

namespace pellinor {

enum InstallType : int
{
    InstallTypeNew = 1,            // not installed
    InstallTypeSameVersion = 2,    // installed version equals the package's
    InstallTypeOlderInstalled = 3, // installed version is older
    InstallTypeNewerInstalled = 5, // installed version is newer
    InstallTypeUnfinished = 6,     // an entry without a version: an install that never finished
};

class InstallTypeDetector : public Base::CSingleton<InstallTypeDetector>
{
public:
    // Detects once, from the registry entry and the package version.
    InstallTypeDetector();

    int GetInstallType() const { return m_installType; }
    // The detection itself (the constructor's).
    static int Detect();

private:
    int m_installType = InstallTypeNew;
};

// 0 when equal, 1 when second is older than first, 2 when second is newer. Parts compare as numbers
// (atoi); a part missing from second counts as 0, parts of second beyond first's count are not looked at.
int CompareVersion(const std::string& first, const std::string& second);

// The parts of text between occurrences of delimiter; an empty text gives one empty part.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter);

} // namespace pellinor
