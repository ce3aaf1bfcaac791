#include "platform/ConfinedFolder.h"
#include "platform/ConfinedFolderParts.h"

#include "platform/FolderGroupRights.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <utility>

#include <unistd.h>

namespace qs {

namespace confined {

WriteHooks& hooks()
{
    static WriteHooks h;
    return h;
}

// ---- small pieces ----------------------------------------------------------

// One name inside the folder; a path or a name that leaves it is refused.
bool encodeName(const QString& name, QByteArray& out)
{
    out = QFile::encodeName(name);
    if (out.isEmpty() || out.contains('/') || out == "." || out == "..") {
        errno = EINVAL;
        return false;
    }
    return true;
}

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

// Short whatever the target's name is, so that a name of the longest
// length still saves; hidden, and no extension that a listing looks for.
QByteArray tempName()
{
    return '.' +
           QByteArray::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36) +
           ".new";
}

// A file system without hard links says so with one of these.
bool noLinks(int err)
{
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

void closeKeepingErrno(int fd)
{
    const int err = errno;
    ::close(fd);
    errno = err;
}

// Gives the new file fd the mode of the file it replaces. A file system
// that keeps no modes (FAT, many network and FUSE mounts) refuses to set
// one: there the mode the new file has stays, as long as it gives no one a
// right the old file did not.
bool takeMode(int fd, mode_t wanted)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    const mode_t has = st.st_mode & 07777;
    if (has == wanted || ::fchmod(fd, wanted) == 0)
        return true;
    const int err = errno;
    // EOPNOTSUPP is ENOTSUP here. The file is our own, so EPERM too can only
    // be the file system's refusal.
    const bool notKept = err == EOPNOTSUPP || err == ENOSYS || err == EPERM;
    if (notKept && (has & ~wanted) == 0)
        return true;
    errno = err;
    return false;
}

// The stamp of a file just written with bytes.
FileStamp madeStamp(const struct stat& st, QByteArrayView bytes)
{
    FileStamp made = ConfinedFolder::stampOf(st);
    made.digest = FileStamp::digestOf(bytes);
    return made;
}

} // namespace confined

using namespace confined;

qint64 FileStamp::lookTime()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QByteArray FileStamp::digestOf(QByteArrayView bytes)
{
    // Cryptographic, and several times faster here than SHA-256: a load
    // takes the digest of every item file it reads.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
}

void setFileWriteHooksForTests(std::function<void()> pause, bool namedOnly, bool noLinks)
{
    hooks().pause = std::move(pause);
    hooks().namedOnly = namedOnly;
    hooks().noLinks = noLinks;
}

void setCheckedActHookForTests(std::function<void(const QString& name)> hook)
{
    hooks().checked = std::move(hook);
}

// ---- the folder --------------------------------------------------------------

ConfinedFolder::ConfinedFolder(const QString& folder, LastStep last, const QString& reachedAs)
{
    m_path = QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath();
    const QByteArray native = QFile::encodeName(m_path);
    const int nofollow = last == LastStep::NoFollow ? O_NOFOLLOW : 0;
    m_fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | nofollow);
    if (m_fd < 0 && errno == EACCES) {
        // A folder we may search and write but not list is still one to act in.
        m_fd = ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | nofollow);
        m_pathOnly = m_fd >= 0;
    }
    if (m_fd < 0) {
        // A link at the last step reads as "not a folder" to O_DIRECTORY.
        m_openError = errno == ENOTDIR && nofollow ? ELOOP : errno;
        return;
    }
    const QString key =
        QDir::cleanPath(reachedAs.isEmpty() ? m_path : QFileInfo(reachedAs).absoluteFilePath());
    const QString refusal =
        sharedFolderRefusal(key, reachedAs.isEmpty() ? m_path : reachedAs, m_fd);
    if (!refusal.isEmpty()) {
        m_openErrorText = refusal;
        close();
        m_openError = EACCES;
        errno = EACCES;
    }
}

ConfinedFolder::~ConfinedFolder()
{
    close();
}

ConfinedFolder::ConfinedFolder(ConfinedFolder&& other) noexcept
    : m_path(std::move(other.m_path)), m_openErrorText(std::move(other.m_openErrorText)),
      m_fd(std::exchange(other.m_fd, -1)), m_openError(other.m_openError),
      m_pathOnly(other.m_pathOnly)
{
}

ConfinedFolder& ConfinedFolder::operator=(ConfinedFolder&& other) noexcept
{
    if (this != &other) {
        close();
        m_path = std::move(other.m_path);
        m_openErrorText = std::move(other.m_openErrorText);
        m_fd = std::exchange(other.m_fd, -1);
        m_openError = other.m_openError;
        m_pathOnly = other.m_pathOnly;
    }
    return *this;
}

void ConfinedFolder::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

ConfinedFolder ConfinedFolder::openSubFolder(const QString& name, bool create) const
{
    ConfinedFolder sub;
    sub.m_path = m_path + u'/' + name;
    QByteArray n;
    if (!isOpen() || !encodeName(name, n)) {
        sub.m_openError = isOpen() ? EINVAL : m_openError;
        return sub;
    }
    bool made = false;
    if (create) {
        made = ::mkdirat(m_fd, n.constData(), 0777) == 0;
        if (!made && errno != EEXIST) {
            sub.m_openError = errno;
            return sub;
        }
    }
    sub.m_fd = ::openat(m_fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub.m_fd < 0 && errno == EACCES) {
        sub.m_fd = ::openat(m_fd, n.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        sub.m_pathOnly = sub.m_fd >= 0;
    }
    if (sub.m_fd < 0)
        sub.m_openError = errno == ENOTDIR ? ELOOP : errno;
    else if (made)
        (void)takeFolderGroupRights(sub.m_fd, m_fd, 0777);
    return sub;
}

ConfinedFolder ConfinedFolder::openMaking(const QString& folder)
{
    const QString absolute = QDir::cleanPath(
        QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath());
    // The names below the nearest folder that exists, outermost first.
    QStringList missing;
    QString existing = absolute;
    while (!QFileInfo(existing).isDir() && existing != u"/") {
        const qsizetype slash = existing.lastIndexOf(u'/');
        missing.prepend(existing.mid(slash + 1));
        existing = slash <= 0 ? QStringLiteral("/") : existing.left(slash);
    }
    ConfinedFolder dir(existing);
    for (const QString& name : std::as_const(missing)) {
        if (!dir.isOpen())
            break;
        dir = dir.openSubFolder(name, true);
    }
    return dir;
}

QString ConfinedFolder::openErrorString() const
{
    if (!m_openErrorText.isEmpty())
        return m_openErrorText;
    if (isOpen())
        return {};
    return QStringLiteral("Cannot open the folder \"%1\"").arg(m_path);
}

QString ConfinedFolder::realPath() const
{
    return isOpen() ? realPathOf(m_fd) : QString();
}

FileStamp ConfinedFolder::stampOf(const struct stat& st, qint64 lookedNs)
{
    return {quint64(st.st_dev),
            quint64(st.st_ino),
            qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            {},
            lookedNs};
}

bool ConfinedFolder::stat(const QString& name, struct stat* st) const
{
    QByteArray n;
    if (!encodeName(name, n))
        return false;
    return ::fstatat(m_fd, n.constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

FileStamp ConfinedFolder::stamp(const QString& name) const
{
    const qint64 looked = FileStamp::lookTime();
    struct stat st {};
    return stat(name, &st) ? stampOf(st, looked) : FileStamp{};
}

int ConfinedFolder::openRegular(const QString& name, int flags) const
{
    QByteArray n;
    if (!encodeName(name, n))
        return -1;
    // Without blocking: opening a FIFO for reading waits for a writer.
    const int fd = ::openat(m_fd, n.constData(),
                            (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        closeKeepingErrno(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    return fd;
}

int ConfinedFolder::createExclusive(const QString& name, int flags, mode_t mode) const
{
    QByteArray n;
    if (!encodeName(name, n))
        return -1;
    const int fd =
        ::openat(m_fd, n.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0)
        (void)takeFolderGroupRights(fd, m_fd, mode);
    return fd;
}

int ConfinedFolder::openOrCreateRegular(const QString& name, int flags, mode_t mode,
                                        bool* created) const
{
    if (created)
        *created = false;
    // A few rounds: the name may come and go between the two tries.
    for (int round = 0; round < 8; ++round) {
        const int fd = openRegular(name, flags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const int made = createExclusive(name, flags, mode);
        if (made >= 0 && created)
            *created = true;
        if (made >= 0 || errno != EEXIST)
            return made;
    }
    errno = EAGAIN;
    return -1;
}

namespace {

ConfinedFolder::Read readFailure(int err)
{
    switch (err) {
    case ENOENT:
        return ConfinedFolder::Read::Missing;
    case ELOOP:
    case ENXIO:
    case EISDIR:
        return ConfinedFolder::Read::NotRegular;
    default:
        return ConfinedFolder::Read::Failed;
    }
}

// The whole of the regular file fd, at most maxBytes; closes fd.
ConfinedFolder::Read readBounded(int fd, qint64 maxBytes, QByteArray* out)
{
    const ConfinedFolder::Read r = ConfinedFolder::readOpen(fd, maxBytes, out);
    closeKeepingErrno(fd);
    return r;
}

} // namespace

ConfinedFolder::Read ConfinedFolder::readOpen(int fd, qint64 maxBytes, QByteArray* out)
{
    out->resize(0);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Read::Failed;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return Read::NotRegular;
    }
    if (st.st_size > maxBytes) {
        errno = EFBIG;
        return Read::TooLarge;
    }
    // The file may grow while read: one byte past the bound tells. The
    // caller's buffer is filled in place, so one it reuses keeps its memory.
    QByteArray& bytes = *out;
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes)
                break;
            bytes.resize(qMin<qsizetype>(qsizetype(maxBytes) + 1, got * 2 + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            bytes.resize(0);
            errno = err;
            return Read::Failed;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > maxBytes) {
        bytes.resize(0);
        errno = EFBIG;
        return Read::TooLarge;
    }
    bytes.truncate(got);
    return Read::Ok;
}

ConfinedFolder::Read ConfinedFolder::readRegular(const QString& name, qint64 maxBytes,
                                                 QByteArray* out, FileStamp* read) const
{
    out->resize(0);
    if (read)
        *read = {};
    const qint64 looked = FileStamp::lookTime();
    const int fd = openRegular(name, O_RDONLY);
    if (fd < 0)
        return readFailure(errno);
    struct stat st {};
    if (read && ::fstat(fd, &st) != 0) {
        closeKeepingErrno(fd);
        return Read::Failed;
    }
    const Read r = readBounded(fd, maxBytes, out);
    if (read && r == Read::Ok) {
        *read = stampOf(st, looked);
        read->digest = FileStamp::digestOf(*out);
    }
    return r;
}

bool ConfinedFolder::stillHolds(const QString& name, const FileStamp& expected) const
{
    struct stat look {};
    const qint64 looked = FileStamp::lookTime();
    if (!stat(name, &look))
        return false;
    const FileStamp now = stampOf(look, looked);
    // Only a regular file changes in place.
    if (expected.valid() && now == expected && (!expected.racy() || !S_ISREG(look.st_mode)))
        return true;
    // The number alone changed, or the look cannot tell: only the bytes can.
    const bool byBytes = now == expected || (!now.sameFile(expected) && now.size == expected.size &&
                                             now.mtimeNs == expected.mtimeNs);
    if (!expected.valid() || !byBytes || expected.digest.isEmpty()) {
        errno = ESTALE;
        return false;
    }
    const int fd = openRegular(name, O_RDONLY);
    struct stat st {};
    QByteArray bytes;
    // What is read must be the file that was looked at.
    const bool same = fd >= 0 && ::fstat(fd, &st) == 0 && stampOf(st) == now;
    if (fd >= 0 && !same)
        ::close(fd);
    if (!same || readBounded(fd, expected.size, &bytes) != Read::Ok ||
        FileStamp::digestOf(bytes) != expected.digest) {
        errno = ESTALE;
        return false;
    }
    return true;
}

int ConfinedFolder::createUnnamed(int flags, mode_t mode) const
{
    if (hooks().namedOnly) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::openat(m_fd, ".", O_TMPFILE | flags | O_CLOEXEC, mode);
}

bool ConfinedFolder::linkUnnamed(int fd, const QString& name) const
{
    QByteArray n;
    if (!encodeName(name, n))
        return false;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), m_fd, n.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc the file itself is linked (older kernels allow that only
    // with extra rights).
    return errno == ENOENT && ::linkat(fd, "", m_fd, n.constData(), AT_EMPTY_PATH) == 0;
}

bool ConfinedFolder::link(const QString& from, const QString& to) const
{
    QByteArray f;
    QByteArray t;
    if (!encodeName(from, f) || !encodeName(to, t))
        return false;
    return ::linkat(m_fd, f.constData(), m_fd, t.constData(), 0) == 0;
}

bool ConfinedFolder::rename(const QString& from, const QString& to) const
{
    QByteArray f;
    QByteArray t;
    if (!encodeName(from, f) || !encodeName(to, t))
        return false;
    return ::renameat(m_fd, f.constData(), m_fd, t.constData()) == 0;
}

bool ConfinedFolder::remove(const QString& name) const
{
    QByteArray n;
    if (!encodeName(name, n))
        return false;
    return ::unlinkat(m_fd, n.constData(), 0) == 0;
}

bool ConfinedFolder::removeIfStill(const QString& name, const FileStamp& expected,
                                   bool sameFileOnly) const
{
    if (!sameFileOnly) {
        if (!stillHolds(name, expected))
            return false;
        if (hooks().checked)
            hooks().checked(name);
        return remove(name);
    }
    const FileStamp now = stamp(name);
    if (!now.valid())
        return false;
    // A number alone is no proof: a file system hands a freed inode number
    // to the next file made.
    if (now != expected) {
        errno = ESTALE;
        return false;
    }
    return remove(name);
}

void ConfinedFolder::sync() const
{
    // The rename or link itself lasts only once the folder is on disk.
    if (isOpen() && !m_pathOnly)
        ::fsync(m_fd);
}

bool ConfinedFolder::writeAll(int fd, QByteArrayView bytes)
{
    const char* p = bytes.data();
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

} // namespace qs
