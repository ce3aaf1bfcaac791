#include "platform/FolderGroupRights.h"

#include "platform/PrivateGroup.h"

#include <QByteArray>

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qs {

namespace {

QByteArray procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Whether this user may give a file the group gid: root, or a member.
bool belongsTo(gid_t gid)
{
    if (::geteuid() == 0 || ::getegid() == gid)
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == gid)
            return true;
    return false;
}

// Where a default access list gives what is made its rights, the umask
// plays no part and the list is the folder's word.
bool hasDefaultAccessList(int folderFd)
{
    return ::getxattr(procPath(folderFd).constData(), "system.posix_acl_default", nullptr, 0) >= 0;
}

// A folder opened only as a path takes no fchmod or fchown: the same
// inode is reached through its descriptor's name in /proc.
int chmodFd(int fd, mode_t mode)
{
    if (::fchmod(fd, mode) == 0)
        return 0;
    return errno == EBADF ? ::chmod(procPath(fd).constData(), mode) : -1;
}

int chgrpFd(int fd, gid_t gid)
{
    if (::fchown(fd, uid_t(-1), gid) == 0)
        return 0;
    return errno == EBADF ? ::chown(procPath(fd).constData(), uid_t(-1), gid) : -1;
}

} // namespace

bool takeFolderGroupRights(int fd, int folderFd, mode_t requested)
{
    struct stat folder {};
    struct stat made {};
    if (::fstat(folderFd, &folder) != 0 || ::fstat(fd, &made) != 0)
        return false;
    const mode_t wanted = requested & folder.st_mode & S_IRWXG;
    if ((folder.st_mode & S_IWGRP) == 0 || wanted == 0)
        return true;
    if (made.st_gid == folder.st_gid && (made.st_mode & wanted) == wanted)
        return true;
    // Only what we made is ours to change, and only a group we belong to
    // ours to give it (setting the rights of a folder outside the group
    // would drop the setgid bit it inherited).
    if (made.st_uid != ::geteuid() || !belongsTo(folder.st_gid) || hasDefaultAccessList(folderFd) ||
        isUsersPrivateGroup(folder.st_gid))
        return true;
    if (made.st_gid != folder.st_gid) {
        if (chgrpFd(fd, folder.st_gid) != 0)
            return false;
        // A new group may have cleared set-id bits: the rights as they are now.
        if (::fstat(fd, &made) != 0)
            return false;
    }
    if ((made.st_mode & wanted) == wanted)
        return true;
    return chmodFd(fd, (made.st_mode & 07777) | wanted) == 0;
}

} // namespace qs
