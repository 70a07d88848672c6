// What the player benchmarks share: a kvgen recording to play (made at run time unless one is
// given) and its video access units cut with our demuxer, for the libavcodec reference.
#pragma once

#include "kvsc/StreamCoding.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace benchsupport {

struct VideoUnit
{
    std::vector<std::uint8_t> bytes;
    std::int64_t ms = 0; // time of day of the frame
};

inline std::vector<VideoUnit> videoAccessUnits(const QByteArray& recording)
{
    std::vector<VideoUnit> units;
    if (recording.size() < int(kvsc::kStreamHeaderBytes))
        return units;
    kvsc::Demuxer demuxer;
    demuxer.feed(reinterpret_cast<const std::uint8_t*>(recording.constData()) + kvsc::kStreamHeaderBytes,
                 std::size_t(recording.size()) - kvsc::kStreamHeaderBytes);
    demuxer.finish();
    kvsc::Unit unit;
    VideoUnit current;
    while (demuxer.pull(unit) == kvsc::PullStatus::Unit) {
        if (unit.kind != kvsc::UnitKind::VideoPack)
            continue;
        if (unit.frameStart) {
            current.bytes.clear();
            current.ms =
                ((std::int64_t(unit.time.hour) * 60 + unit.time.minute) * 60 + unit.time.second) * 1000 +
                unit.time.millisecond;
        }
        current.bytes.insert(current.bytes.end(), unit.video, unit.video + unit.videoSize);
        if (unit.frameEnd)
            units.push_back(current);
    }
    return units;
}

// Reads the recording at path, or, with an empty path, has kvgen write one into dir first
// ("stream" with kvgenArgs after --out and --start). False, with the reason on stderr, when there
// is no recording of ours to play.
inline bool loadRecording(const char* program, QString path, const QStringList& kvgenArgs,
                          const QTemporaryDir& dir, QByteArray* recording, kvsc::StreamHeader* header)
{
    if (path.isEmpty()) {
#ifdef KVGEN_PATH
        path = dir.filePath(QStringLiteral("bench.kvr"));
        QProcess kvgen;
        kvgen.start(QStringLiteral(KVGEN_PATH),
                    QStringList{QStringLiteral("stream"), QStringLiteral("--out"), path,
                                QStringLiteral("--start"), QStringLiteral("2022-08-22 09:00:00")} +
                        kvgenArgs);
        if (!kvgen.waitForFinished(300000) || kvgen.exitCode() != 0) {
            std::fprintf(stderr, "%s: kvgen failed\n", program);
            return false;
        }
#else
        (void)dir;
        (void)kvgenArgs;
        std::fprintf(stderr, "%s: give --recording FILE (kvgen is not part of the build)\n", program);
        return false;
#endif
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", program, qPrintable(path));
        return false;
    }
    *recording = file.readAll();
    if (kvsc::decodeHeader(reinterpret_cast<const std::uint8_t*>(recording->constData()),
                           std::size_t(recording->size()), header) != kvsc::HeaderStatus::Ok) {
        std::fprintf(stderr, "%s: not a recording of ours\n", program);
        return false;
    }
    return true;
}

} // namespace benchsupport
