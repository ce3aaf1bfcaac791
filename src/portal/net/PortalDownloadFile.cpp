#include "portal/net/PortalDownloadFile.h"

#include "frame/MyUtilsPaths.h"
#include "portal/net/PortalTransportDetail.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qs {

namespace {

// Enough numbered names for any real folder; a bound keeps a hostile or
// broken folder from looping for ever.
constexpr int kMaxNumberedNames = 10000;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Every part file carries this attribute from its creation on; a file by the
// same name without it is someone else's and never touched.
constexpr char kPartMark[] = "user.quillstack.download-part";

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool xattrUnsupported(int err)
{
    return err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS;
}

// Creates path exclusively, locks and marks it; -1 when the name is taken
// (errno EEXIST) or cannot be made. 0666 leaves the mode to the umask, as
// for any new file: the part file becomes the download.
int createLocked(const QByteArray& path)
{
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return -1;
    // Another download that found the new file before the lock took it
    // for a killed one's and removed it: the name is free again.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !pathNamesFile(path, fd)) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    // Without the mark a leftover of this download would only stay behind;
    // file systems without attributes have only the name to go by.
    if (::fsetxattr(fd, kPartMark, "1", 1, 0) != 0 && !xattrUnsupported(errno))
        qCWarning(lcTransport, "a part file could not be marked as ours (errno %d)", errno);
    return fd;
}

// The open file was made as a part file by a download of this program.
bool bearsPartMark(int fd)
{
    char value[4] = {};
    const ssize_t n = ::fgetxattr(fd, kPartMark, value, sizeof value);
    if (n < 0)
        return xattrUnsupported(errno);
    return n == 1 && value[0] == '1';
}

// Removes a part file that a download of this program left when it was
// killed: a regular file of this user with our mark, which no running
// download holds. Anything else is never touched. True when the name is
// free now.
bool removeAbandonedPart(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        bearsPartMark(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && pathNamesFile(path, fd))
        removed = ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

bool pathNamesFile(const QByteArray& path, int fd)
{
    struct stat byPath {
    }, byFd{};
    return ::lstat(path.constData(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 &&
           sameFile(byPath, byFd);
}

int renameNoReplace(const QString& AFrom, const QString& ATo)
{
    const QByteArray from = native(AFrom);
    const QByteArray to = native(ATo);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;
    // File systems without the flag: a hard link is just as exclusive.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    err = errno;
    if (err == EEXIST)
        return err;
    // No hard links either: claim the name exclusively, then move over our own claim.
    const int fd =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(from.constData(), to.constData()) == 0)
        return 0;
    err = errno;
    ::unlink(to.constData());
    return err;
}

QString DownloadPartFile::partFileName(const QString& AName, int AIndex)
{
    return AIndex <= 1 ? AName + QStringLiteral(".qsportal.part")
                       : AName + QStringLiteral(".%1.qsportal.part").arg(AIndex);
}

DownloadPartFile::DownloadPartFile(const QString& AFolder, const QString& AName)
    : m_folder(IncludePathDelimiter(QDir::cleanPath(AFolder))), m_name(AName)
{
}

DownloadPartFile::~DownloadPartFile()
{
    discard();
}

bool DownloadPartFile::open()
{
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        m_path = m_folder + partFileName(m_name, n);
        const QByteArray path = native(m_path);
        int fd = createLocked(path);
        // A killed download's leftover gives its name back.
        if (fd < 0 && errno == EEXIST && removeAbandonedPart(path))
            fd = createLocked(path);
        const int err = fd < 0 ? errno : 0;
        if (fd >= 0) {
            if (!m_part.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
                ::unlink(path.constData());
                ::close(fd);
                return false;
            }
            m_created = true;
            return true;
        }
        // Only a taken name is worth another try.
        if (err != EAGAIN && !QFileInfo(m_path).isSymLink() && !QFileInfo::exists(m_path))
            return false;
    }
    return false;
}

QString DownloadPartFile::commit()
{
    if (!m_created)
        return {};
    const bool written =
        m_part.flush() && ::fsync(m_part.handle()) == 0 && m_part.error() == QFileDevice::NoError;
    if (!written) {
        discard();
        return {};
    }
    // The finished file is the user's, no part file any more.
    ::fremovexattr(m_part.handle(), kPartMark);
    // Renamed while still open and locked, so no other download takes it
    // for a killed one's in between.
    const QString target = m_folder + m_name;
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const QString candidate =
            n == 1 ? target : AddFileNameSuffix(target, QStringLiteral("_%1").arg(n));
        const int err = renameNoReplace(m_path, candidate);
        if (err == 0) {
            m_created = false;
            m_part.close();
            return candidate;
        }
        if (err != EEXIST)
            break;
    }
    discard();
    return {};
}

void DownloadPartFile::discard()
{
    if (!m_created)
        return;
    // Removed before the lock goes with the close: the name may then be
    // another download's already.
    QFile::remove(m_path);
    m_part.close();
    m_created = false;
}

} // namespace qs
