// Runs the kvgen fixture tool from a test. Every test area makes its fixtures this way.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Runs kvgen with args to its end; its standard output goes to *out. False, with kvgen's error
// output as a warning, when it could not run, crashed, timed out or exited non-zero (and always
// when kvgen is not part of the build).
inline bool runKvgen(const QStringList& args, QByteArray* out = nullptr)
{
#ifdef KVGEN_PATH
    QProcess process;
    process.start(QStringLiteral(KVGEN_PATH), args);
    // Generous: a loaded machine or a sanitizer build may be many times slower.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("kvgen %s failed: %s", qPrintable(args.join(' ')), process.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = process.readAllStandardOutput();
    return true;
#else
    Q_UNUSED(args);
    Q_UNUSED(out);
    return false;
#endif
}

} // namespace testsupport
