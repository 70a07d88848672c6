// Helpers of the disk tests: volume tables and kvgen runs.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include "RunKvgen.h"

namespace support {

// Writes a volume table and makes it the one in force.
inline bool useVolumeTable(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write((lines.join('\n') + '\n').toLocal8Bit());
    file.close();
    qputenv("KORVANE_VOLUMES", path.toLocal8Bit());
    return true;
}

#ifdef KVGEN_PATH
// Runs kvgen; its manifest lines, split at tabs, go to *manifest. False when it failed.
inline bool kvgen(const QStringList& args, QList<QStringList>* manifest = nullptr)
{
    QByteArray printed;
    if (!testsupport::runKvgen(args, &printed))
        return false;
    const QString out = QString::fromLocal8Bit(printed);
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        if (manifest)
            *manifest << line.split('\t');
    }
    return true;
}
#endif

} // namespace support
