// The space figures of the folder page and the disk-space dialog, in megabytes of 1,048,576 bytes.
#pragma once

#include <QString>

namespace pellinor {

// "<n>MB", or above 1024 MB "<n / 1024 with two decimals>GB".
QString FormatSpaceMB(quint64 megabytes);
// Free megabytes for this user on the file system that holds `folder` (its nearest existing
// ancestor); 0 when it cannot be measured.
quint64 FreeSpaceMB(const QString& folder);
// The summed size of the configuration's component files in the package folder, in megabytes
// (truncated). Missing files add nothing.
quint64 PackageSizeMB();

} // namespace pellinor
