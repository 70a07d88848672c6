// Recorder disks for the download tests, written in process: filler recordings (10 frames a second,
// a key frame each second) on one image, with optional slow stretches that hold a stream up.
#pragma once

#include "EngineRecords.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dlfix {

struct RecordingPlan
{
    QDateTime start;
    int seconds = 10;
    int channel = 1;              // as the disk library counts it in the disk root
    std::uint64_t bytes = 0;      // > 0: the recording's exact size (seconds then follow from it)
    int frameBytes = 2000;        // filler P-frame payload; key frames four times as much
    std::uint64_t slowOffset = 0; // a stretch of the recording whose every read waits slowMs
    std::uint64_t slowBytes = 0;
    std::uint32_t slowMs = 0;
    std::uint64_t unreadableOffset = 0; // > 0: a 4 KiB stretch there cannot be read
};

struct Disk
{
    QString image;
    std::vector<std::unique_ptr<ZEM_KVN::CSingleFile>> owned;
    std::vector<ZEM_KVN::CSingleFile*> records;        // as the record search lists them, by start
    std::vector<std::vector<std::uint8_t>> recordings; // each recording's bytes, header included
};

// Writes the image; false (with a test failure message in *error) when it cannot.
bool writeDisk(const QString& image, const std::vector<RecordingPlan>& plans, Disk* out, QString* error);

// Times of the frames that start in a package (local seconds since 1970, one per frame start).
std::vector<std::int64_t> frameSeconds(const std::vector<std::uint8_t>& package);

std::vector<std::uint8_t> readAll(const QString& path);

} // namespace dlfix
