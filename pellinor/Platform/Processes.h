// The process list from /proc.
#pragma once

#include <QString>
#include <QVector>

namespace pellinor {
namespace platform {

struct ProcessEntry
{
    qint64 pid = 0;
    qint64 parentPid = 0;
    QString exeName; // file name of the program the process runs
    QString exePath; // the program's full path; empty when it cannot be read (another user's process)
    uint ownerId = uint(-2); // the user the process runs as
};

// Every process that can be seen, in process-id order.
QVector<ProcessEntry> ListProcesses();
qint64 CurrentProcessId();
uint CurrentUserId();
qint64 CurrentParentProcessId();
// File name of the program this process runs.
QString CurrentExeName();

} // namespace platform
} // namespace pellinor
