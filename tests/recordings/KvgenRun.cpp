#include "KvgenRun.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

bool runKvgenStream(const QString& path, const QStringList& args, std::vector<KvgenKeyFrame>* keyFrames)
{
    QProcess kvgen;
    kvgen.start(QStringLiteral(KVGEN_PATH), QStringList{"stream", "--out", path, "--keyframes"} + args);
    if (!kvgen.waitForFinished(60000) || kvgen.exitStatus() != QProcess::NormalExit || kvgen.exitCode() != 0) {
        qWarning("kvgen stream failed: %s", kvgen.readAllStandardError().constData());
        return false;
    }
    if (keyFrames) {
        keyFrames->clear();
        for (const QByteArray& line : kvgen.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 5 && f[0] == "key")
                keyFrames->push_back({f[1].toULongLong(), f[2].toULongLong(), QString::fromLatin1(f[3] + ' ' + f[4])});
        }
    }
    return true;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
