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
    bool created = false;
    // Read-only is enough for a flock, and all another user's file allows.
    const int fd = dir.openOrCreateRegular(fileName(), O_RDONLY, 0666, &created);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    struct stat folder {};
    if (created && ::fstat(dir.fd(), &folder) == 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0)
            (void)::fchmod(fd, withFolderGroupRights(st.st_mode & 07777, folder.st_mode, false));
    }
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

mode_t withFolderGroupRights(mode_t AMode, mode_t AFolder, bool ADir)
{
    const mode_t groupBits = ADir ? S_IRWXG : S_IRGRP | S_IWGRP;
    mode_t mode = AMode | (AFolder & groupBits);
    if (ADir)
        mode |= AFolder & S_ISGID;
    return mode;
}

} // namespace qs
