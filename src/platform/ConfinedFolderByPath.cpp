#include "platform/ConfinedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>

#include <unistd.h>

namespace qs {

namespace {

// As many links as the system follows on one path.
constexpr int kMaxLinksFollowed = 40;

} // namespace

ConfinedFolder::ByPath ConfinedFolder::openByPath(const QString& path)
{
    ByPath at;
    QString next = QFileInfo(path.isEmpty() ? QStringLiteral(".") : path).absoluteFilePath();
    for (;;) {
        const qsizetype slash = next.lastIndexOf(u'/');
        at.name = next.mid(slash + 1);
        at.folder = ConfinedFolder(slash <= 0 ? QStringLiteral("/") : next.left(slash));
        struct stat st {};
        if (!at.folder.isOpen() || !at.folder.stat(at.name, &st) || !S_ISLNK(st.st_mode))
            return at;
        // A link that another user, or anyone writing a shared folder, may
        // have planted leads nowhere; one of the user's own, in a folder
        // of the user's own, leads where the user meant it to.
        struct stat folder {};
        const bool own = st.st_uid == ::geteuid() || st.st_uid == 0;
        char target[PATH_MAX];
        const ssize_t n = own && at.linksFollowed < kMaxLinksFollowed &&
                                  ::fstat(at.folder.fd(), &folder) == 0 &&
                                  !othersMayWrite(folder, at.folder.fd()) &&
                                  !inSharedFolder(QDir::cleanPath(at.folder.path()), at.folder.fd())
                              ? ::readlinkat(at.folder.fd(), QFile::encodeName(at.name).constData(),
                                             target, sizeof target)
                              : -1;
        const QString base = n > 0 ? at.folder.realPath() : QString();
        if (n <= 0 || size_t(n) >= sizeof target || base.isEmpty()) {
            at.refusedLink = next;
            return at;
        }
        const QString to = QFile::decodeName(QByteArray(target, int(n)));
        next = to.startsWith(u'/') ? to : base + u'/' + to;
        ++at.linksFollowed;
    }
}

ConfinedFolder::Read ConfinedFolder::readRegularPath(const QString& path, qint64 maxBytes,
                                                     QByteArray* out)
{
    out->resize(0);
    if (path.isEmpty())
        return Read::Missing;
    const ByPath at = openByPath(path);
    if (!at.refusedLink.isEmpty()) {
        errno = ELOOP;
        return Read::NotRegular;
    }
    if (!at.folder.isOpen())
        return at.folder.openError() == ENOENT ? Read::Missing : Read::Failed;
    return at.folder.readRegular(at.name, maxBytes, out);
}

} // namespace qs
