#include "platform/SharedFolders.h"

#include "platform/CacheReset.h"
#include "platform/PlatformLog.h"
#include "platform/PrivateGroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <utility>

#include <cerrno>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qs {

namespace {

// As many links as the system follows on one path.
constexpr int kMaxLinks = 40;

QMutex& sharedMutex()
{
    static QMutex m;
    return m;
}

// A shared folder as registered (cleaned), where it led then, and, when it
// led through a link another user may have planted, that link.
struct SharedFolder {
    QString path;
    QString real;
    QString foreignLink;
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

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

struct Walked {
    // Where the path leads; for a part that is not there (yet), the rest
    // of the names appended to where the part before it is.
    QString real;
    QString foreignLink;
};

// Resolves path one name at a time, as the system does, on descriptors, so
// what is looked at is what is followed: each link's owner and the folder it
// lies in are checked before its target is read.
Walked walk(const QString& cleanAbsolute)
{
    Walked out;
    QStringList todo = cleanAbsolute.split(u'/', Qt::SkipEmptyParts);
    Fd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        out.real = cleanAbsolute;
        return out;
    }
    const auto hereWith = [&](const QStringList& rest) {
        return QDir::cleanPath(realPathOf(dir.get()) + u'/' + rest.join(u'/'));
    };
    int links = 0;
    while (!todo.isEmpty()) {
        const QString name = todo.takeFirst();
        if (name.isEmpty() || name == u".")
            continue;
        Fd next(::openat(dir.get(), QFile::encodeName(name).constData(),
                         O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (next.get() < 0 || ::fstatat(next.get(), "", &st, AT_EMPTY_PATH) != 0) {
            todo.prepend(name);
            out.real = hereWith(todo);
            return out;
        }
        if (!S_ISLNK(st.st_mode)) {
            dir.reset(next.release());
            continue;
        }
        struct stat parent {};
        if (st.st_uid != ::geteuid() && st.st_uid != 0 && ::fstat(dir.get(), &parent) == 0 &&
            othersMayWrite(parent, dir.get())) {
            out.foreignLink = hereWith({name});
            return out;
        }
        char target[PATH_MAX];
        const ssize_t n =
            ++links > kMaxLinks ? -1 : ::readlinkat(next.get(), "", target, sizeof target);
        if (n <= 0 || size_t(n) >= sizeof target) {
            todo.prepend(name);
            out.real = hereWith(todo);
            return out;
        }
        const QString to = QFile::decodeName(QByteArray(target, int(n)));
        todo = to.split(u'/', Qt::SkipEmptyParts) + todo;
        if (to.startsWith(u'/'))
            dir.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    out.real = realPathOf(dir.get());
    return out;
}

} // namespace

bool othersMayWrite(const struct stat& st, int fd)
{
    if ((st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & S_IWOTH) != 0)
        return true;
    if ((st.st_mode & S_IWGRP) == 0)
        return false;
    // With an access list the group bits are its mask: a user the list
    // names may write too.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const bool noAccessList =
        ::getxattr(self.constData(), "system.posix_acl_access", nullptr, 0) < 0 &&
        (errno == ENODATA || errno == ENOTSUP);
    return !noAccessList || !isUsersPrivateGroup(st.st_gid);
}

QString foreignLinkOn(const QString& path)
{
    if (path.trimmed().isEmpty())
        return {};
    return walk(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).foreignLink;
}

QString realPathOf(int fd)
{
    char buf[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), buf, sizeof buf);
    return n > 0 && size_t(n) < sizeof buf ? QFile::decodeName(QByteArray(buf, int(n))) : QString();
}

void addSharedFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return;
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    {
        QMutexLocker lock(&sharedMutex());
        for (const SharedFolder& known : std::as_const(sharedFolders()))
            if (known.path == clean && known.foreignLink.isEmpty())
                return;
    }
    // Where it leads now is where it stays: a rename or a link later, by
    // whoever may write a folder on the way, moves nothing of ours.
    const Walked w = walk(clean);
    QMutexLocker lock(&sharedMutex());
    QList<SharedFolder>& folders = sharedFolders();
    const SharedFolder now{clean, w.real, w.foreignLink};
    const auto known = std::find_if(folders.begin(), folders.end(),
                                    [&](const SharedFolder& f) { return f.path == clean; });
    const bool refusedBefore = known != folders.end() && known->foreignLink == w.foreignLink;
    if (known != folders.end()) {
        // A plant since removed frees the folder.
        *known = now;
    } else {
        folders.append(now);
    }
    if (!w.foreignLink.isEmpty() && !refusedBefore)
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("nothing is written in the shared folder %1: it is reached through "
                              "%2, a link of another user in a folder others may write")
                   .arg(clean, w.foreignLink);
}

bool inSharedFolder(const QString& cleanPath, int fd)
{
    QList<SharedFolder> folders;
    {
        QMutexLocker lock(&sharedMutex());
        folders = sharedFolders();
    }
    QString real;
    bool realKnown = false;
    for (const SharedFolder& folder : std::as_const(folders)) {
        if (isSameOrBelow(cleanPath, folder.path))
            return true;
        if (folder.real.isEmpty())
            continue;
        if (!realKnown) {
            real = realPathOf(fd);
            realKnown = true;
        }
        // Where it is cannot be told: it may well be inside.
        if (real.isEmpty() || isSameOrBelow(real, folder.real))
            return true;
    }
    return false;
}

QString sharedFolderRefusal(const QString& cleanPath, const QString& shown, int fd)
{
    QList<SharedFolder> folders;
    {
        QMutexLocker lock(&sharedMutex());
        folders = sharedFolders();
    }
    QString real;
    bool realKnown = false;
    for (const SharedFolder& folder : std::as_const(folders)) {
        const bool byName = isSameOrBelow(cleanPath, folder.path);
        if (!folder.foreignLink.isEmpty()) {
            // By name only: where the planted link leads is no shared folder.
            if (byName)
                return QStringLiteral("\"%1\" is reached through \"%2\", a link of another user")
                    .arg(shown, folder.foreignLink);
            continue;
        }
        if (!byName && !isSameOrBelow(cleanPath, folder.real))
            continue;
        if (!realKnown) {
            real = realPathOf(fd);
            realKnown = true;
        }
        if (real.isEmpty() || !isSameOrBelow(real, folder.real))
            return QStringLiteral("\"%1\" leads out of its shared folder \"%2\"")
                .arg(shown, folder.real);
    }
    return {};
}

} // namespace qs
