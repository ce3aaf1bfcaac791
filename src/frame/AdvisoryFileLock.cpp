#include "frame/AdvisoryFileLock.h"

#include "platform/FileLock.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// How often a waiter looks again at a guard that no flock can wait for.
constexpr int kPlantedPollMs = 20;

} // namespace

AdvisoryFileLock::AdvisoryFileLock(QString lockPath) : m_path(std::move(lockPath))
{
    const QFileInfo info(m_path);
    m_name = info.fileName();
    // Guards lie beside files that others may write too: made and opened
    // only inside the folder as opened and checked, never through a link.
    m_dir = ConfinedFolder(info.absolutePath());
    if (!m_dir.isOpen())
        return;
    // One bound for the whole wait, however often the file is replaced.
    const QDeadlineTimer deadline(shortLockWaitMs());
    bool tookOver = false;
    for (;;) {
        int fd = m_dir.openOrCreateRegular(m_name, O_RDWR);
        if (fd < 0 && errno == EACCES) {
            // Another user's guard that we may only read: flock needs no
            // right to write.
            fd = m_dir.openRegular(m_name, O_RDONLY);
            if (fd < 0 && errno == ENOENT)
                errno = EACCES;
        }
        if (fd < 0) {
            if (errno != ELOOP && errno != ENXIO && errno != EISDIR)
                return;
            // A link, FIFO or folder under the guard's name: no program of
            // the suite makes one, and no flock can wait for it. It is
            // waited out like a held guard and then taken over (once).
            const FileStamp planted = m_dir.stamp(m_name);
            if (!deadline.hasExpired()) {
                QThread::msleep(kPlantedPollMs);
                continue;
            }
            if (!tookOver && (!planted.valid() || m_dir.removeIfStill(m_name, planted, true))) {
                tookOver = true;
                continue;
            }
            m_timedOut = true;
            errno = EWOULDBLOCK;
            return;
        }
        if (!flockWithin(fd, LOCK_EX, int(std::max<qint64>(0, deadline.remainingTime())))) {
            m_timedOut = errno == EWOULDBLOCK;
            ::close(fd);
            return;
        }
        // The previous holder removes the file on release; a lock on a file
        // that is no longer at the path guards nothing.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && m_dir.stat(m_name, &named) && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            m_fd = fd;
            m_held = ConfinedFolder::stampOf(held);
            return;
        }
        ::close(fd);
    }
}

AdvisoryFileLock::~AdvisoryFileLock()
{
    if (m_fd < 0)
        return;
    // Only the holder removes the file, and only while it still holds it.
    m_dir.removeIfStill(m_name, m_held, true);
    ::close(m_fd);
}

QString AdvisoryFileLock::lockPathFor(const QString& target)
{
    return target + QStringLiteral(".lock");
}

} // namespace qs
