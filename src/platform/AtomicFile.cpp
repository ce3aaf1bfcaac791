#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace qs {

void setSaveHooksForTests(std::function<void()> pause, bool namedOnly)
{
    setFileWriteHooksForTests(std::move(pause), namedOnly);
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
    const auto fail = [&](const QString& what, int err) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err)));
        errno = err;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name"), ENOENT);
    // Everything below happens in the folder opened here, so a folder that
    // is swapped for a link meanwhile cannot move the save. A link under the
    // name leads the save only where a read follows it too.
    const ConfinedFolder::ByPath at = ConfinedFolder::openByPath(path);
    if (!at.refusedLink.isEmpty())
        return fail(QStringLiteral("\"%1\" is a link that may not be followed: another user's, "
                                   "or in a folder that others write")
                        .arg(at.refusedLink),
                    EACCES);
    const ConfinedFolder& dir = at.folder;
    if (!dir.isOpen())
        return fail(dir.openErrorString(), dir.openError());
    const QString& name = at.name;
    if (name.isEmpty())
        return fail(QStringLiteral("No file name in \"%1\"").arg(path), EISDIR);
    // What a link leads to is replaced only when it is a file, as a read
    // would take it; a device or FIFO there stays as it is.
    struct stat st {};
    if (at.linksFollowed > 0 && dir.stat(name, &st) && !S_ISREG(st.st_mode))
        return fail(QStringLiteral("\"%1\" leads to something other than a file").arg(path),
                    S_ISDIR(st.st_mode) ? EISDIR : ENXIO);
    return dir.replaceFile(name, bytes, options, error);
}

} // namespace qs
