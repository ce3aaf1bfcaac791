#pragma once

#include "platform/ConfinedFolder.h"

#include <QString>

namespace qs {

// An exclusive advisory lock (flock) on a lock file, held for the guard's
// lifetime. Serialises writers between processes and between threads (each
// guard opens the file itself). The lock file is removed on release; a
// waiter that finds its file removed or replaced starts over, so two guards
// never both hold the lock. The wait is bounded (shortLockWaitMs()): a
// holder that stopped leaves its waiters with timedOut(), not hanging.
// The lock file is made and opened inside its folder as opened (checked
// when shared), never through a link; a link or FIFO planted under its
// name is waited out like a held lock and then taken over (a folder there
// times the wait out). A guard that another user made and we may only
// read is locked through a descriptor for reading; a new one takes the
// group rights of a shared folder (ConfinedFolder::createExclusive).
class AdvisoryFileLock {
public:
    explicit AdvisoryFileLock(QString lockPath);
    ~AdvisoryFileLock();
    AdvisoryFileLock(const AdvisoryFileLock&) = delete;
    AdvisoryFileLock& operator=(const AdvisoryFileLock&) = delete;

    // False when the lock file cannot be created (a read-only folder) or
    // the wait ran out.
    bool isLocked() const { return m_fd >= 0; }
    bool timedOut() const { return m_timedOut; }
    const QString& path() const { return m_path; }

    // The lock file that guards target.
    static QString lockPathFor(const QString& target);

private:
    QString m_path;
    QString m_name;
    ConfinedFolder m_dir;
    FileStamp m_held;
    int m_fd = -1;
    bool m_timedOut = false;
};

} // namespace qs
