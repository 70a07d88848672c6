#include "Platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unistd.h>

namespace pellinor {
namespace platform {
namespace {

// The program file's path, empty when the link cannot be read.
QString exePathOf(const QString& procDir)
{
    QString target = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return target;
}

QString exeNameOf(const QString& procDir)
{
    // The program file's name; a replaced or deleted program file reads with a " (deleted)" tail.
    QString target = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    if (!target.isEmpty()) {
        if (target.endsWith(QLatin1String(" (deleted)")))
            target.chop(10);
        return QFileInfo(target).fileName();
    }
    // Another user's process: its first argument names the program.
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray args = cmdline.read(4096);
        const QByteArray first = args.left(args.indexOf('\0'));
        if (!first.isEmpty())
            return QFileInfo(QString::fromLocal8Bit(first)).fileName();
    }
    return QString();
}

qint64 parentOf(const QString& procDir)
{
    QFile stat(procDir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.read(4096);
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so read after the last ')'.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}

} // namespace

QVector<ProcessEntry> ListProcesses()
{
    QVector<ProcessEntry> processes;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        if (!isNumber || pid <= 0)
            continue;
        const QString dir = QStringLiteral("/proc/") + name;
        ProcessEntry entry;
        entry.pid = pid;
        entry.parentPid = parentOf(dir);
        entry.exeName = exeNameOf(dir);
        entry.exePath = exePathOf(dir);
        entry.ownerId = QFileInfo(dir).ownerId();
        if (!entry.exeName.isEmpty())
            processes.push_back(entry);
    }
    std::sort(processes.begin(), processes.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return processes;
}

qint64 CurrentProcessId()
{
    return static_cast<qint64>(::getpid());
}

uint CurrentUserId()
{
    return static_cast<uint>(::getuid());
}

qint64 CurrentParentProcessId()
{
    return static_cast<qint64>(::getppid());
}

QString CurrentExeName()
{
    return exeNameOf(QStringLiteral("/proc/self"));
}

} // namespace platform
} // namespace pellinor
