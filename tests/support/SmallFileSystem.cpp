/*
 * Mounts a size-limited tmpfs over a folder for a test and lazily unmounts it on destruction. fill
 * then writes pages until the tmpfs is full and trims the filler so that a chosen amount stays
 * free.
 */
#include "support/SmallFileSystem.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qs::test {

SmallFileSystem::SmallFileSystem(const QString& folder, int sizeKb) : m_path(folder)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(sizeKb) + "k,mode=0755";
    m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                        MS_NOSUID | MS_NODEV, options.constData()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

void SmallFileSystem::fill(qint64 leaveBytes)
{
    const QByteArray name = QFile::encodeName(m_path + QStringLiteral("/filler"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const QByteArray page(4096, 'f');
    // Loops until write fails or writes nothing, as it does once the tmpfs has no space left.
    while (::write(fd, page.constData(), size_t(page.size())) > 0) {
    }
    // Shrinks the filler by leaveBytes, or to zero if it is smaller; for example a 61440-byte
    // filler with leaveBytes 1000 is cut to 60440.
    if (leaveBytes > 0) {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ::ftruncate(fd, size > leaveBytes ? size - leaveBytes : 0);
    }
    ::close(fd);
}

} // namespace qs::test
