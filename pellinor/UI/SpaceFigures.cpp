/*
 * Measures free space and package size in whole megabytes and formats such figures for display.
 */
#include "SpaceFigures.h"

#include <Logic/AppConfig.h>
#include <Platform/PlatformNames.h>
#include <Utils/DiskSpace.h>

#include <QFileInfo>

namespace pellinor {

QString FormatSpaceMB(quint64 megabytes)
{
    // 1024 itself stays "1024MB", while 1536 becomes "1.50GB".
    if (megabytes > 1024)
        return QString::number(static_cast<double>(megabytes) / 1024.0, 'f', 2) + QStringLiteral("GB");
    return QString::number(megabytes) + QStringLiteral("MB");
}

quint64 FreeSpaceMB(const QString& folder)
{
    ULARGE_INTEGER total{};
    ULARGE_INTEGER available{};
    const QByteArray bytes = folder.toUtf8();
    if (GetDiskFreeSpaceMB(bytes.constData(), &total, &available) != 0)
        return 0;
    // The result is treated as bytes and divided here, whatever the call's name suggests.
    return available.QuadPart / 1024 / 1024;
}

quint64 PackageSizeMB()
{
    // Bytes are summed before the division: two files of 0.6 MB count as 1 MB, not 0.
    quint64 bytes = 0;
    for (const ComponentStruct& component : AppConfig::GetInstance()->GetComponents()) {
        const QFileInfo info(platform::PackageDir() + QLatin1Char('/') + component.FilePath);
        if (info.isFile())
            bytes += static_cast<quint64>(info.size());
    }
    return bytes / 1024 / 1024;
}

} // namespace pellinor
