#pragma once

namespace qs {

// The longest wait for a short advisory lock, one that is held only around
// a single read-change-write of a small file. A holder that takes longer has
// stopped (SIGSTOP, a debugger) or hangs on a dead file server; its waiters
// fail their call rather than hang with it.
constexpr int kShortLockWaitMs = 5000;

// The bound in force for every short lock of the process: kShortLockWaitMs
// unless set otherwise. Tests that stop a holder on purpose shorten it, so
// their writers reach the failure in moments instead of seconds each.
int shortLockWaitMs();
// 0 or less restores kShortLockWaitMs.
void setShortLockWaitMs(int ms);

// flock(fd, operation) that waits at most timeoutMs (real time, whatever
// clock the program runs on; negative: the bound in force). False with
// errno EWOULDBLOCK when the time ran out, or with the errno of another
// failure.
bool flockWithin(int fd, int operation, int timeoutMs = -1);

} // namespace qs
