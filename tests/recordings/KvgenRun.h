// Runs `kvgen stream` for the recording tests and reads its key-frame list.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct KvgenKeyFrame
{
    std::uint64_t offset = 0;
    std::uint64_t frameIndex = 0;
    QString time; // "YYYY-MM-DD hh:mm:ss.zzz", local
};

// Writes path with `kvgen stream --out path --keyframes <args>`; false (with a test warning) on failure.
bool runKvgenStream(const QString& path, const QStringList& args, std::vector<KvgenKeyFrame>* keyFrames = nullptr);
QByteArray readAll(const QString& path);
