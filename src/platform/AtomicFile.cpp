#include "platform/AtomicFile.h"

#include "platform/CacheReset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

struct SaveHooks {
    std::function<void()> pause;
    bool namedOnly = false;
};

SaveHooks& hooks()
{
    static SaveHooks h;
    return h;
}

QMutex& sharedMutex()
{
    static QMutex m;
    return m;
}

// A shared folder as registered (cleaned) and where its links led then.
struct SharedFolder {
    QString path;
    QString real;
};

QList<SharedFolder>& sharedFolders()
{
    static QList<SharedFolder> folders;
    return folders;
}

void forgetSharedFolders()
{
    QMutexLocker lock(&sharedMutex());
    sharedFolders().clear();
}

QS_REGISTER_CACHE_RESET(&forgetSharedFolders);

bool isSameOrBelow(const QString& path, const QString& folder)
{
    if (folder == u"/")
        return path.startsWith(u'/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}

// The real folders that a save to path must stay in: those of the shared
// folders that hold it by name (as registered or through their links).
QStringList confinementsOf(const QString& cleanPath)
{
    QList<SharedFolder> folders;
    {
        QMutexLocker lock(&sharedMutex());
        folders = sharedFolders();
    }
    QStringList out;
    for (const SharedFolder& folder : std::as_const(folders)) {
        if (!isSameOrBelow(cleanPath, folder.path) &&
            (folder.real.isEmpty() || !isSameOrBelow(cleanPath, folder.real)))
            continue;
        // Where it leads now: its own links are those of whoever set it up.
        const QString real = QFileInfo(folder.path).canonicalFilePath();
        out.append(real.isEmpty() ? folder.path : real);
    }
    return out;
}

// Where an open folder really is, whatever names led to it.
QString realPathOf(int fd)
{
    char buf[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), buf, sizeof buf);
    return n > 0 && size_t(n) < sizeof buf ? QFile::decodeName(QByteArray(buf, int(n))) : QString();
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

// Short whatever the target's name is, so that a name of the longest
// length still saves; hidden, and no extension that a listing looks for.
QByteArray tempName()
{
    return '.' +
           QByteArray::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36) +
           ".new";
}

constexpr int kNameAttempts = 100;

// A new, exclusive file in the folder, where no unnamed one can be made;
// mode 0666 goes through the umask as for any new file.
int createNamed(int dir, QByteArray& name)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = tempName();
        const int fd = ::openat(dir, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the unnamed file a temporary name in the folder; never replaces one.
bool linkUnnamed(int fd, int dir, QByteArray& name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = tempName();
        if (::linkat(AT_FDCWD, self.constData(), dir, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc the file itself is linked (older kernels allow that
        // only with extra rights).
        if (errno == ENOENT && ::linkat(fd, "", dir, name.constData(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

} // namespace

void addSharedFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return;
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QMutexLocker lock(&sharedMutex());
    for (const SharedFolder& known : std::as_const(sharedFolders()))
        if (known.path == clean)
            return;
    sharedFolders().append({clean, QFileInfo(clean).canonicalFilePath()});
}

void setSaveHooksForTests(std::function<void()> pause, bool namedOnly)
{
    hooks().pause = std::move(pause);
    hooks().namedOnly = namedOnly;
}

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
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString targetPath = absolute;
    const QFileInfo info(absolute);
    if (info.isSymLink() && info.exists())
        targetPath = info.canonicalFilePath();
    const qsizetype slash = targetPath.lastIndexOf(u'/');
    const QByteArray name = QFile::encodeName(targetPath.mid(slash + 1));
    const QString folder = slash <= 0 ? QStringLiteral("/") : targetPath.left(slash);
    if (name.isEmpty())
        return fail(error, QStringLiteral("No file name in \"%1\"").arg(path), EISDIR);

    // Everything below happens in the folder that was opened here, so a
    // folder that is swapped for a link meanwhile cannot move the save.
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return fail(error, QStringLiteral("Cannot create a file beside \"%1\"").arg(path), errno);
    const QStringList confinements = confinementsOf(QDir::cleanPath(absolute));
    if (!confinements.isEmpty()) {
        const QString real = realPathOf(dir);
        for (const QString& c : confinements) {
            if (real.isEmpty() || !isSameOrBelow(real, c)) {
                ::close(dir);
                return fail(
                    error,
                    QStringLiteral("\"%1\" leads out of its shared folder \"%2\"").arg(path, c),
                    EACCES);
            }
        }
    }

    QByteArray temp;
    int fd = hooks().namedOnly ? -1 : ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = createNamed(dir, temp);
    if (fd < 0) {
        const int err = errno;
        ::close(dir);
        return fail(error, QStringLiteral("Cannot create a file beside \"%1\"").arg(path), err);
    }

    bool ok = true;
    int err = 0;
    QString what;
    const auto failed = [&](const QString& text) {
        ok = false;
        err = errno;
        what = text.arg(path);
    };
    struct stat old {};
    if (options.permissions) {
        if (::fchmod(fd, toMode(*options.permissions)) != 0)
            failed(QStringLiteral("Cannot set the permissions of \"%1\""));
    } else if (::fstatat(dir, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(old.st_mode)) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            failed(QStringLiteral("Cannot set the permissions of \"%1\""));
    }
    if (ok && !writeAll(fd, bytes))
        failed(QStringLiteral("Cannot write \"%1\""));
    if (ok && options.sync && ::fsync(fd) != 0)
        failed(QStringLiteral("Cannot write \"%1\" to disk"));
    if (ok && hooks().pause)
        hooks().pause();
    if (ok && unnamed && !linkUnnamed(fd, dir, temp)) {
        failed(QStringLiteral("Cannot name the new file beside \"%1\""));
        temp.clear();
    }
    // A file server may report a failed write only here.
    if (::close(fd) != 0 && ok)
        failed(QStringLiteral("Cannot write \"%1\""));
    if (ok && ::renameat(dir, temp.constData(), dir, name.constData()) != 0)
        failed(QStringLiteral("Cannot replace \"%1\""));
    if (!ok) {
        if (!temp.isEmpty())
            ::unlinkat(dir, temp.constData(), 0);
        ::close(dir);
        return fail(error, what, err);
    }
    // The rename itself lasts only once the folder is on disk; the new file
    // is complete either way, so a failure here loses nothing.
    if (options.sync)
        ::fsync(dir);
    ::close(dir);
    return true;
}

} // namespace qs
