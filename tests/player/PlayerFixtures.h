// Fixtures of the player tests: recordings made by kvgen at test time.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace playertest {

// Generous: a loaded machine or a sanitizer build may be many times slower.
constexpr int kWaitMs = 20000;

// Writes a recording with kvgen; extra arguments follow the defaults (320 x 240, 25 fps).
inline bool makeRecording(const QString& path, const QStringList& extra)
{
#ifdef KVGEN_PATH
    QProcess kvgen;
    QStringList args{QStringLiteral("stream"),  QStringLiteral("--out"), path,
                     QStringLiteral("--width"), QStringLiteral("320"),   QStringLiteral("--height"),
                     QStringLiteral("240")};
    kvgen.start(QStringLiteral(KVGEN_PATH), args + extra);
    if (!kvgen.waitForFinished(60000) || kvgen.exitCode() != 0) {
        qWarning() << "kvgen failed:" << kvgen.readAllStandardError();
        return false;
    }
    return true;
#else
    Q_UNUSED(path);
    Q_UNUSED(extra);
    return false;
#endif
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
