// The calling thread's own CPU time: what a growth check measures, since other processes on a busy
// machine stretch wall time but not the time this thread ran.
#pragma once

#include <QtGlobal>

#include <time.h>

namespace testsupport {

inline qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace testsupport
