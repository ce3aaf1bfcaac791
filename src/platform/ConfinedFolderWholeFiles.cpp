#include "platform/ConfinedFolder.h"
#include "platform/ConfinedFolderParts.h"
#include "platform/FolderGroupRights.h"

#include <QString>

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace qs {

using namespace confined;

// ---- whole files ---------------------------------------------------------------

// A new file being written: unnamed, or under a temporary name beside.
struct ConfinedFolder::Pending {
    int fd = -1;
    bool unnamed = false;
    QByteArray temp;
    struct stat st {};
    QString what; // the failure, with %1 for the file
    int err = 0;

    bool failed(const QString& text)
    {
        err = errno;
        what = text;
        return false;
    }
};

bool ConfinedFolder::writePending(Pending& p, const QString& name, QByteArrayView bytes,
                                  const FileWriteOptions& options, bool keepMode, bool named) const
{
    QByteArray n;
    if (!encodeName(name, n))
        return p.failed(QStringLiteral("No file name in \"%1\""));
    if (!named && !hooks().namedOnly)
        p.fd = createUnnamed(O_WRONLY);
    p.unnamed = p.fd >= 0;
    for (int attempt = 0; p.fd < 0 && attempt < kNameAttempts; ++attempt) {
        // A new, exclusive file in the folder, where no unnamed one can be
        // made; mode 0666 goes through the umask as for any new file.
        p.temp = tempName();
        p.fd = ::openat(m_fd, p.temp.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (p.fd < 0 && errno != EEXIST)
            break;
    }
    if (p.fd < 0) {
        p.temp.clear();
        return p.failed(QStringLiteral("Cannot create a file beside \"%1\""));
    }
    struct stat old {};
    if (options.permissions) {
        if (::fchmod(p.fd, toMode(*options.permissions)) != 0)
            return p.failed(QStringLiteral("Cannot set the permissions of \"%1\""));
    } else if (keepMode && ::fstatat(m_fd, n.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(old.st_mode)) {
        if (!takeMode(p.fd, old.st_mode & 07777))
            return p.failed(QStringLiteral("Cannot set the permissions of \"%1\""));
    }
    // In a folder others write through its group, the new file is theirs too.
    if (!options.permissions)
        (void)takeFolderGroupRights(p.fd, m_fd, 0666);
    if (!writeAll(p.fd, bytes))
        return p.failed(QStringLiteral("Cannot write \"%1\""));
    if (options.sync && ::fsync(p.fd) != 0)
        return p.failed(QStringLiteral("Cannot write \"%1\" to disk"));
    if (::fstat(p.fd, &p.st) != 0)
        return p.failed(QStringLiteral("Cannot write \"%1\""));
    if (hooks().pause)
        hooks().pause();
    return true;
}

// Closes the new file (once) and removes its temporary name.
void ConfinedFolder::closePending(Pending& p) const
{
    if (p.fd >= 0)
        ::close(p.fd);
    p.fd = -1;
    if (!p.temp.isEmpty())
        ::unlinkat(m_fd, p.temp.constData(), 0);
    p.temp.clear();
}

bool ConfinedFolder::replaceFile(const QString& name, QByteArrayView bytes,
                                 const FileWriteOptions& options, QString* error,
                                 const FileStamp* onlyIfStill, FileStamp* made) const
{
    const QString shown = m_path + u'/' + name;
    if (!isOpen())
        return fail(error, QStringLiteral("Cannot create a file beside \"%1\"").arg(shown),
                    m_openError ? m_openError : EBADF);
    Pending p;
    bool ok = writePending(p, name, bytes, options, true);
    if (ok && p.unnamed) {
        // The unnamed file gets a short temporary name for the rename.
        ok = false;
        for (int attempt = 0; !ok && attempt < kNameAttempts; ++attempt) {
            p.temp = tempName();
            ok = linkUnnamed(p.fd, QString::fromLatin1(p.temp));
            if (!ok && errno != EEXIST)
                break;
        }
        if (!ok) {
            p.temp.clear();
            p.failed(QStringLiteral("Cannot name the new file beside \"%1\""));
        }
    }
    // A file server may report a failed write only at the close.
    if (p.fd >= 0 && ::close(p.fd) != 0 && ok)
        ok = p.failed(QStringLiteral("Cannot write \"%1\""));
    p.fd = -1;
    // The window between this look and the rename is all that is left.
    if (ok && onlyIfStill && !stillHolds(name, *onlyIfStill)) {
        errno = ESTALE;
        ok = p.failed(QStringLiteral("\"%1\" is no longer the file that was read"));
    }
    if (ok && onlyIfStill && hooks().checked)
        hooks().checked(name);
    if (ok && !rename(QString::fromLatin1(p.temp), name))
        ok = p.failed(QStringLiteral("Cannot replace \"%1\""));
    if (!ok) {
        closePending(p);
        return fail(error, p.what.arg(shown), p.err);
    }
    if (options.sync)
        sync();
    if (made)
        *made = madeStamp(p.st, bytes);
    return true;
}

// Written complete beside the name, then linked to it; nullopt where that
// way is closed here (no unnamed files or no links): try the next.
std::optional<ConfinedFolder::Create> ConfinedFolder::createLinked(const QString& name,
                                                                   QByteArrayView bytes,
                                                                   const FileWriteOptions& options,
                                                                   bool named, FileStamp* made,
                                                                   QString* error) const
{
    const QString shown = m_path + u'/' + name;
    Pending p;
    if (!writePending(p, name, bytes, options, false, named)) {
        closePending(p);
        fail(error, p.what.arg(shown), p.err);
        return Create::Failed;
    }
    // linkat never replaces a name.
    const bool linked =
        p.unnamed ? linkUnnamed(p.fd, name) : link(QString::fromLatin1(p.temp), name);
    int err = errno;
    // A file server may report a failed write only at the close; the name,
    // if given, then leads to a file that may be short.
    const bool closed = ::close(p.fd) == 0;
    if (!closed && linked) {
        err = errno;
        removeIfStill(name, stampOf(p.st), true);
    }
    p.fd = -1;
    closePending(p);
    if (linked && closed) {
        if (options.sync)
            sync();
        if (made)
            *made = madeStamp(p.st, bytes);
        return Create::Created;
    }
    if (linked) {
        fail(error, QStringLiteral("Cannot write \"%1\"").arg(shown), err);
        return Create::Failed;
    }
    errno = err;
    if (err == EEXIST)
        return Create::NameTaken;
    // No /proc and no right to link by descriptor: a temporary name does.
    if ((p.unnamed && err == ENOENT) || noLinks(err))
        return std::nullopt;
    fail(error, QStringLiteral("Cannot create \"%1\"").arg(shown), err);
    return Create::Failed;
}

ConfinedFolder::Create ConfinedFolder::createFile(const QString& name, QByteArrayView bytes,
                                                  const FileWriteOptions& options, FileStamp* made,
                                                  QString* error) const
{
    const QString shown = m_path + u'/' + name;
    const auto failed = [&](const QString& what, int err) {
        fail(error, what.arg(shown), err);
        return Create::Failed;
    };
    if (!isOpen())
        return failed(QStringLiteral("Cannot create \"%1\""), m_openError ? m_openError : EBADF);
    if (!hooks().noLinks) {
        std::optional<Create> result = createLinked(name, bytes, options, false, made, error);
        if (!result && errno == ENOENT)
            result = createLinked(name, bytes, options, true, made, error);
        if (result)
            return *result;
        if (!noLinks(errno))
            return failed(QStringLiteral("Cannot create \"%1\""), errno);
    }
    // No links here: the name itself is created exclusively, then written.
    // A reader may meet it half-written and must take it for a file it
    // cannot use yet.
    const int fd = createExclusive(name, O_WRONLY);
    if (fd < 0) {
        if (errno == EEXIST)
            return Create::NameTaken;
        return failed(QStringLiteral("Cannot create \"%1\""), errno);
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && options.permissions)
        ok = ::fchmod(fd, toMode(*options.permissions)) == 0;
    ok = ok && writeAll(fd, bytes) && (!options.sync || ::fsync(fd) == 0) && ::fstat(fd, &st) == 0;
    int err = errno;
    if (!ok) {
        // Only the file we made goes, never one that took the name since:
        // removed while still open, as it is now.
        struct stat now {};
        if (::fstat(fd, &now) == 0)
            removeIfStill(name, stampOf(now), true);
        ::close(fd);
        return failed(QStringLiteral("Cannot write \"%1\""), err);
    }
    if (::close(fd) != 0) {
        // As it was after the write, which was our last change.
        err = errno;
        removeIfStill(name, stampOf(st), true);
        return failed(QStringLiteral("Cannot write \"%1\""), err);
    }
    if (options.sync)
        sync();
    if (made)
        *made = madeStamp(st, bytes);
    return Create::Created;
}

} // namespace qs
