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
};

// Every process that can be seen, in process-id order.
QVector<ProcessEntry> ListProcesses();
qint64 CurrentProcessId();
qint64 CurrentParentProcessId();
// File name of the program this process runs.
QString CurrentExeName();

} // namespace platform
} // namespace pellinor
