#pragma once
// Goal checks after a benchmark program's runs: the best of a few passes of
// this thread's CPU time (noise only adds time, and the goals are for one
// core, whatever else the machine runs).
#include <QtGlobal>

#include <algorithm>
#include <ctime>
#include <limits>

namespace qs::bench {

inline qint64 cpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

template <typename Pass> qint64 bestCpuNs(int passes, Pass pass)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < passes; ++i) {
        const qint64 start = cpuNs();
        pass();
        best = std::min(best, cpuNs() - start);
    }
    return best;
}

} // namespace qs::bench
