// Recorder disks the search benchmarks share, written straight through the disk library (kvgen
// would take an option per record).
#pragma once

#include "dalvern/DiskImageWriter.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace benchsupport {

// A disk image of `records` one-minute records of 40 bytes: channels 1..channels in turn, each
// round of channels a minute after the one before, from `first`; record types 0..2 in turn.
inline bool writeManyRecordsDisk(const QString& path, int records, const QDateTime& first, int channels)
{
    dalvern::DiskImageWriter writer;
    if (!writer.open(path.toStdString()))
        return false;
    const std::vector<std::uint8_t> bytes(40, 0);
    for (int i = 0; i < records; ++i) {
        const QDateTime start = first.addSecs(qint64(i / channels) * 60);
        dalvern::FileEntry entry;
        entry.channel = 1 + i % channels;
        entry.start = start.toString("yyyyMMddHHmmss").toStdString();
        entry.end = start.addSecs(59).toString("yyyyMMddHHmmss").toStdString();
        entry.recordType = i % 3;
        entry.name = QStringLiteral("r%1.kvr").arg(i).toStdString();
        if (writer.beginRecording(dalvern::FolderKind::Root, entry) < 0 ||
            !writer.appendData(bytes.data(), bytes.size()) || !writer.endRecording())
            return false;
    }
    return writer.finish();
}

} // namespace benchsupport
