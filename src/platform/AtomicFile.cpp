#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// Qt keeps owner, group and others in the hex digits 4, 2 and 1 of the
// flags, each as read 4, write 2, execute 1.
mode_t toMode(QFileDevice::Permissions p)
{
    const uint bits = uint(p.toInt());
    return mode_t(((bits >> 12) & 7) << 6 | ((bits >> 4) & 7) << 3 | (bits & 7));
}

bool fail(QString* error, const QString& what, int err)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err)));
    errno = err;
    return false;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A new, exclusive file beside target; mode 0666 goes through the umask as
// for any new file.
int createBeside(const QByteArray& target, QByteArray& tempName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName =
            target + '.' +
            QByteArray::number(QRandomGenerator::global()->generate64() & 0xffffffffffULL, 36) +
            ".new";
        const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

bool mayPassOnRetry(int err)
{
    switch (err) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EBUSY:
    case ETXTBSY:
    case EINTR:
    case EDEADLK:
    case ENOLCK:
        return true;
    default:
        return false;
    }
}

bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                        const AtomicSaveOptions& options)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("No file name"), ENOENT);
    QString targetPath = path;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        targetPath = info.canonicalFilePath();
    const QByteArray target = QFile::encodeName(targetPath);

    QByteArray tempName;
    const int fd = createBeside(target, tempName);
    if (fd < 0)
        return fail(error, QStringLiteral("Cannot create a file beside \"%1\"").arg(path), errno);

    bool ok = true;
    int err = 0;
    QString what;
    struct stat old {};
    if (options.permissions) {
        ok = ::fchmod(fd, toMode(*options.permissions)) == 0;
    } else if (::stat(target.constData(), &old) == 0) {
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    if (!ok) {
        err = errno;
        what = QStringLiteral("Cannot set the permissions of \"%1\"").arg(path);
    }
    if (ok && !writeAll(fd, bytes)) {
        ok = false;
        err = errno;
        what = QStringLiteral("Cannot write \"%1\"").arg(path);
    }
    if (ok && options.sync && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
        what = QStringLiteral("Cannot write \"%1\" to disk").arg(path);
    }
    // A file server may report a failed write only here.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
        what = QStringLiteral("Cannot write \"%1\"").arg(path);
    }
    if (ok && ::rename(tempName.constData(), target.constData()) != 0) {
        ok = false;
        err = errno;
        what = QStringLiteral("Cannot replace \"%1\"").arg(path);
    }
    if (!ok) {
        ::unlink(tempName.constData());
        return fail(error, what, err);
    }
    if (options.sync) {
        // The rename itself lasts only once the folder is on disk; the new
        // file is complete either way, so a failure here loses nothing.
        const int dir = ::open(QFile::encodeName(QFileInfo(targetPath).absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

} // namespace qs
