/*
 * Runs kvgen through the shared test helper, parses the key-frame lines it prints and reads files
 * back whole.
 */
#include "KvgenRun.h"

#include "RunKvgen.h"

#include <QFile>
#include <QtTest>

bool runKvgenStream(const QString& path, const QStringList& args, std::vector<KvgenKeyFrame>* keyFrames)
{
    QByteArray out;
    if (!testsupport::runKvgen(QStringList{"stream", "--out", path, "--keyframes"} + args, &out))
        return false;
    if (keyFrames) {
        keyFrames->clear();
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            // The time itself holds a space, so "key 4096 25 2023-03-26 01:59:59.000" splits into
            // five fields and the last two are joined again.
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
