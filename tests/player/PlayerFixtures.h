// Fixtures of the player tests: recordings made by kvgen at test time.
#pragma once

#include <QByteArray>
#include <QFile>
#include "RunKvgen.h"
#include <QString>
#include <QStringList>
#include <QtTest>

namespace playertest {

// Generous: a loaded machine or a sanitizer build may be many times slower.
constexpr int kWaitMs = 20000;

// Writes a recording with kvgen; extra arguments follow the defaults (320 x 240, 25 fps).
inline bool makeRecording(const QString& path, const QStringList& extra)
{
    const QStringList args{QStringLiteral("stream"),  QStringLiteral("--out"), path,
                           QStringLiteral("--width"), QStringLiteral("320"),   QStringLiteral("--height"),
                           QStringLiteral("240")};
    return testsupport::runKvgen(args + extra);
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The packed player time of a local date and time.
constexpr unsigned packedTime(int year, int month, int day, int hour, int minute, int second)
{
    return unsigned(second) | unsigned(minute) << 6 | unsigned(hour) << 12 | unsigned(day) << 17 |
           unsigned(month) << 22 | unsigned(year - 2000) << 26;
}

} // namespace playertest
