// Helpers of the disk tests: volume tables and kvgen runs.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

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
    QProcess process;
    process.start(QStringLiteral(KVGEN_PATH), args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("kvgen failed: %s", process.readAllStandardError().constData());
        return false;
    }
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        if (manifest)
            *manifest << line.split('\t');
    }
    return true;
}
#endif

} // namespace support
