// Folder making with the system's reason, and where the crash tests stop a run.
#pragma once

#include <QString>

namespace pellinor {
namespace platform {

// Makes folder and every missing parent. On failure, *failedFolder is the folder that could not be
// made and *error the system's errno (ENOTDIR when a file stands in the way).
[[nodiscard]] bool MakePath(const QString& folder, QString* failedFolder = nullptr, int* error = nullptr);

// Stops this process for good at the named point when PELLINOR_STOP_AT names it, after saying so on
// standard error ("stopped at <name>"): the crash tests kill it there.
void StopPoint(const QString& name);

} // namespace platform
} // namespace pellinor
