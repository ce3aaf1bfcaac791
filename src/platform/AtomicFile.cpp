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
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString targetPath = absolute;
    const QFileInfo info(absolute);
    if (info.isSymLink() && info.exists())
        targetPath = info.canonicalFilePath();
    const qsizetype slash = targetPath.lastIndexOf(u'/');
    const QString name = targetPath.mid(slash + 1);
    const QString folder = slash <= 0 ? QStringLiteral("/") : targetPath.left(slash);
    if (name.isEmpty())
        return fail(QStringLiteral("No file name in \"%1\"").arg(path), EISDIR);

    // Everything below happens in the folder opened here, so a folder that
    // is swapped for a link meanwhile cannot move the save; the shared
    // folders of the path asked for are those it must stay in.
    const ConfinedFolder dir(folder, ConfinedFolder::LastStep::Follow, absolute);
    if (!dir.isOpen())
        return fail(dir.openErrorString(), dir.openError());
    return dir.replaceFile(name, bytes, options, error);
}

} // namespace qs
