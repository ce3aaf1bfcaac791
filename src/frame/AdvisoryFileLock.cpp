#include "frame/AdvisoryFileLock.h"

#include "platform/FileLock.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

AdvisoryFileLock::AdvisoryFileLock(QString lockPath) : m_path(std::move(lockPath))
{
    const QByteArray p = QFile::encodeName(m_path);
    // One bound for the whole wait, however often the file is replaced.
    const QDeadlineTimer deadline(shortLockWaitMs());
    for (;;) {
        const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return;
        if (!flockWithin(fd, LOCK_EX, int(std::max<qint64>(0, deadline.remainingTime())))) {
            m_timedOut = errno == EWOULDBLOCK;
            ::close(fd);
            return;
        }
        // The previous holder removes the file on release; a lock on a file
        // that is no longer at the path guards nothing.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(p.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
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
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

QString AdvisoryFileLock::lockPathFor(const QString& target)
{
    return target + QStringLiteral(".lock");
}

} // namespace qs
