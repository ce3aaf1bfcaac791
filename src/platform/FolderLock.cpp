#include "platform/FolderLock.h"

#include "platform/Clock.h"
#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// A held folder lock is a single add or rename: it is usually free again
// within a few milliseconds.
constexpr int kPollMs = 10;

} // namespace

const QString& FolderLock::fileName()
{
    static const QString name = QStringLiteral(".Names.lock");
    return name;
}

FolderLock::FolderLock(const ConfinedFolder& dir, int waitMs)
{
    if (!dir.isOpen()) {
        m_error = dir.openError() ? dir.openError() : EBADF;
        return;
    }
    // Read-only is enough for a flock, and all another user's file allows.
    // Made, it takes the folder's group rights (ConfinedFolder).
    bool made = false;
    const int fd = dir.openOrCreateRegular(fileName(), O_RDONLY, 0666, &made);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    // Everyone who may write the folder must be able to open the lock, or a
    // maker's tight umask would shut them out of every new name for good.
    // It holds nothing, so reading it gives nothing away.
    struct stat st {};
    if (made && ::fstat(fd, &st) == 0 && (st.st_mode & 0444) != 0444)
        (void)::fchmod(fd, (st.st_mode & 07777) | 0444);
    const qint64 bound = waitMs < 0 ? shortLockWaitMs() : waitMs;
    const qint64 start = clock().monotonicMs();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || clock().monotonicMs() - start >= bound) {
            m_error = errno;
            ::close(fd);
            return;
        }
        clock().sleep(kPollMs);
    }
}

FolderLock::~FolderLock()
{
    // Closing frees the lock; the file stays for the next holder.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace qs
