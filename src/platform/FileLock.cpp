/*
 * Keeps the process-wide bound for short advisory locks in a relaxed atomic, and takes a flock by
 * retrying a non-blocking attempt until a QDeadlineTimer runs out. flockWithin reads the bound
 * once, at its start, and only when given a negative timeout.
 */
#include "platform/FileLock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/file.h>

namespace qs {

namespace {
std::atomic<int> g_shortLockWaitMs{kShortLockWaitMs};
} // namespace

int shortLockWaitMs()
{
    return g_shortLockWaitMs.load(std::memory_order_relaxed);
}

void setShortLockWaitMs(int ms)
{
    g_shortLockWaitMs.store(ms > 0 ? ms : kShortLockWaitMs, std::memory_order_relaxed);
}

bool flockWithin(int fd, int operation, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs < 0 ? shortLockWaitMs() : timeoutMs);
    // Short pauses first: the lock is usually free again within a moment.
    int pauseMs = 1;
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            errno = EWOULDBLOCK;
            return false;
        }
        QThread::msleep(std::min<qint64>(pauseMs, left));
        // Pauses double from 1 ms to a cap of 50 ms (1, 2, 4, 8, 16, 32, 50, 50…), each cut to the
        // time left.
        pauseMs = std::min(pauseMs * 2, 50);
    }
}

} // namespace qs
