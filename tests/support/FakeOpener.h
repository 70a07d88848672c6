// Stands in for the desktop's file opener while it lives: a script named xdg-open, alone on PATH,
// that records each argument on a line of its own and exits with a given status, after a given
// time (as an opener that runs a viewer in its foreground does) and leaving a mark that it ended.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class FakeOpener
{
public:
    // status < 0: no opener at all on PATH.
    explicit FakeOpener(int status, int runMs = 0)
        : m_savedPath(qgetenv("PATH"))
    {
        if (status >= 0) {
            QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
            if (script.open(QIODevice::WriteOnly)) {
                const QByteArray wait =
                    runMs > 0 ? "/bin/sleep " + QByteArray::number(runMs / 1000.0, 'f', 3) + "\n"
                              : QByteArray();
                script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                             QFile::encodeName(m_dir.filePath(QStringLiteral("opened"))) + "'; done\n" +
                             wait + "printf 'ended\\n' >> '" +
                             QFile::encodeName(m_dir.filePath(QStringLiteral("ended"))) + "'\nexit " +
                             QByteArray::number(status) + "\n");
                script.close();
                script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            }
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~FakeOpener() { qputenv("PATH", m_savedPath); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The arguments the opener was started with so far.
    QStringList opened() const
    {
        QFile file(m_dir.filePath(QStringLiteral("opened")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // True once the opener ran to its end (it was not killed).
    bool ended() const { return QFile::exists(m_dir.filePath(QStringLiteral("ended"))); }

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};

} // namespace testsupport
