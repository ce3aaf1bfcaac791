// A folder's ".hidden" list, which the Linux file managers honour.
#include "frame/MyUtilsFiles.h"

#include "platform/ConfinedFolder.h"

#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// Far more names than a folder's ".hidden" list ever holds.
constexpr qint64 kHiddenListMax = 1 << 20;
const QString kHiddenList = QStringLiteral(".hidden");

// The list's rights: its own, and reading and writing for the group and
// others where the folder lets them write.
mode_t hiddenListMode(mode_t list, mode_t folder)
{
    const mode_t group = folder & S_IWGRP ? S_IRGRP | S_IWGRP : 0;
    const mode_t others = folder & S_IWOTH ? S_IROTH | S_IWOTH : 0;
    return (list & 0666) | group | others;
}

// A list that this user may not add to in place (another user made it
// with only the owner writing) is read and replaced whole, only while it is
// still the list that was read; another program's line added meanwhile
// makes it read again.
bool replaceHiddenList(const ConfinedFolder& dir, mode_t folder, const QByteArray& name)
{
    for (int round = 0; round < 8; ++round) {
        QByteArray listed;
        FileStamp read;
        struct stat st {};
        if (dir.readRegular(kHiddenList, kHiddenListMax, &listed, &read) !=
                ConfinedFolder::Read::Ok ||
            !dir.stat(kHiddenList, &st) || listed.split('\n').contains(name))
            return false;
        if (!listed.isEmpty() && !listed.endsWith('\n'))
            listed += '\n';
        listed += name + '\n';
        // Qt keeps owner, group and others in the hex digits 4, 2 and 1.
        const mode_t m = hiddenListMode(st.st_mode, folder);
        FileWriteOptions options;
        options.permissions =
            QFileDevice::Permissions::fromInt(int((m >> 6) << 12 | ((m >> 3) & 7) << 4 | (m & 7)));
        if (dir.replaceFile(kHiddenList, listed, options, nullptr, &read))
            return true;
        if (errno != ESTALE)
            return false;
    }
    return false;
}

} // namespace

bool SetFileHidden(const QString& APath)
{
    const QFileInfo fi(APath);
    const QString name = fi.fileName();
    if (APath.isEmpty() || (!fi.exists() && !fi.isSymLink()) || name.startsWith(u'.') ||
        name.contains(u'\n'))
        return false;
    // Others may write the folder and plant anything under the list's name:
    // only a regular file of a sane size, opened inside the folder as opened
    // and never through a link, is read and added to. Anything else there
    // is left as it is.
    const ConfinedFolder dir(fi.absolutePath());
    struct stat folder {};
    if (!dir.isOpen() || ::fstat(dir.fd(), &folder) != 0)
        return false;
    const QByteArray encoded = name.toUtf8();
    bool created = false;
    const int fd = dir.openOrCreateRegular(kHiddenList, O_RDWR | O_APPEND, 0666, &created);
    if (fd < 0)
        return errno == EACCES && replaceHiddenList(dir, folder.st_mode, encoded);
    const auto done = [fd](bool result) {
        ::close(fd);
        return result;
    };
    struct stat st {};
    QByteArray listed;
    // A second name of the list could be any file of this user's.
    if (::fstat(fd, &st) != 0 || st.st_nlink != 1 ||
        ConfinedFolder::readOpen(fd, kHiddenListMax, &listed) != ConfinedFolder::Read::Ok)
        return done(false);
    // Whoever else may write the folder adds to the list as well: it gets
    // the rights the folder gives them, which the umask took away.
    if (created)
        (void)::fchmod(fd, hiddenListMode(st.st_mode, folder.st_mode));
    if (listed.split('\n').contains(encoded))
        return done(false);
    // Other programs add their names at the same moment: the line is
    // appended in one write, never the list replaced, so none is lost.
    QByteArray line = encoded + '\n';
    if (!listed.isEmpty() && !listed.endsWith('\n'))
        line.prepend('\n');
    ssize_t n = -1;
    do {
        n = ::write(fd, line.constData(), size_t(line.size()));
    } while (n < 0 && errno == EINTR);
    if (n == line.size())
        return done(true);
    // Part of a line (a full disk) would join the next one added: taken
    // back while nothing came after it.
    struct stat now {};
    const off_t end = n > 0 ? ::lseek(fd, 0, SEEK_CUR) : -1;
    if (end >= n && n > 0 && ::fstat(fd, &now) == 0 && now.st_size == end)
        (void)::ftruncate(fd, end - n);
    return done(false);
}

} // namespace qs
