#pragma once

#include <QtGlobal>

namespace qs::proc {

// Identity of a running process: its id plus the kernel's start time (clock
// ticks since boot, field 22 of /proc/<pid>/stat). The pair stays unique when
// the id is reused by a later process.
struct ProcessId {
    qint64 pid = 0;
    quint64 startTicks = 0;
    bool operator==(const ProcessId&) const = default;
};

// Start time of a live process; 0 when it does not exist or is a zombie.
quint64 startTicks(qint64 pid);
// This process.
ProcessId self();
// True while that very process runs (not a later one with the same id).
bool isAlive(const ProcessId& id);

} // namespace qs::proc
