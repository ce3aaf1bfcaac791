#pragma once

namespace qs {

// The longest wait for a short advisory lock, one that is held only around
// a single read-change-write of a small file. A holder that takes longer has
// stopped (SIGSTOP, a debugger) or hangs on a dead file server; its waiters
// fail their call rather than hang with it.
constexpr int kShortLockWaitMs = 5000;

// flock(fd, operation) that waits at most timeoutMs (real time, whatever
// clock the program runs on). False with errno EWOULDBLOCK when the time ran
// out, or with the errno of another failure.
bool flockWithin(int fd, int operation, int timeoutMs = kShortLockWaitMs);

} // namespace qs
