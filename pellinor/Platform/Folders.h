// Folder making with the system's reason, and the writer's leftovers after a kill or power cut.
#pragma once

#include <QString>

namespace pellinor {
namespace platform {

// Makes folder and every missing parent. On failure, *failedFolder is the folder that could not be
// made and *error the system's errno (ENOTDIR when a file stands in the way).
[[nodiscard]] bool MakePath(const QString& folder, QString* failedFolder = nullptr, int* error = nullptr);

// Removes the hidden temporaries that the atomic writer left beside path when its process was killed
// mid-write. Only this product's installers write where it is called, and one runs at a time (the
// product lock), so a temporary found there has no writer left.
[[nodiscard]] bool RemoveLeftoverTemporaries(const QString& path, QString* failure = nullptr);
// Whether fileName is such a temporary; *targetName is the name of the file it was written for.
bool IsLeftoverTemporaryName(const QString& fileName, QString* targetName = nullptr);

// Stops this process for good at the named point when PELLINOR_STOP_AT names it, after saying so on
// standard error ("stopped at <name>"): the crash tests kill it there.
void StopPoint(const QString& name);

} // namespace platform
} // namespace pellinor
