#pragma once

#include "platform/ConfinedFolder.h"

#include <QString>

namespace qs {

// The lock of a folder's names: held by whoever gives a file of the folder
// a name it did not hold (checks the name against the files, then writes),
// so that two programs never both find a name free. It lives in the folder
// itself, where the write happens: a folder that can take no lock takes no
// such write either, and the lock is never skipped.
//
// The lock is a flock on a kept file of a hidden name that no item, list or
// load ever takes (kFileName, no ".ini"). The kernel frees it when its
// holder ends, however it ends, so no lock outlives a killed program. The
// file is never removed: in a sticky shared folder whoever made it first
// owns it and everyone else opens it for reading, which is all a flock
// needs: it is made readable by all, and with the folder's group rights,
// whatever the umask (FolderGroupRights.h, as the folder door makes every
// file).
// Only a regular file is taken for it (opened without following a link and
// without blocking): a link, FIFO or folder under its name makes the lock
// fail, and the caller's write with it.
//
// The wait is bounded (shortLockWaitMs(), FileLock.h) and sleeps on
// qs::clock(), so tests run it on a manual clock.
class FolderLock {
public:
    static const QString& fileName();

    // Takes the lock of the open folder dir. waitMs: the bound (negative:
    // the short-lock bound in force).
    explicit FolderLock(const ConfinedFolder& dir, int waitMs = -1);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // Why it is not held: EWOULDBLOCK when the wait ran out, ENXIO, ELOOP
    // or EISDIR for something not a regular file under its name, else the
    // errno of the open.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace qs
