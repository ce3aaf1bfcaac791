// A pass-through file system for tests: shows a backing folder at a mount
// point, as network and many FUSE mounts show files, with every file time in
// whole seconds. With --no-modes it refuses to set a file's mode (EPERM), as
// FAT and many network mounts do.
//
//   qs_test_coarsefs [--no-modes] <backing folder> <mount point>
//
// It runs in the foreground until unmounted, or until the process that
// started it ends. Attributes are never cached, so every look asks here.
#define FUSE_USE_VERSION 35
#include <fuse3/fuse.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Descriptor of the backing folder, opened in main; every path-based handler resolves its path
// relative to it with the *at calls.
int g_base = -1;
bool g_noModes = false;

// The path below the backing folder: "." for the root.
const char* rel(const char* path)
{
    // FUSE paths start with '/'; stripping it gives "/a/b" → "a/b", and "/" becomes "" and so ".".
    while (*path == '/')
        ++path;
    return *path ? path : ".";
}

int result(int r)
{
    // Converts a libc return into the FUSE convention of 0 or a negative errno. It suits only
    // calls that return 0 on success; read and write return their byte counts themselves.
    return r < 0 ? -errno : 0;
}

void wholeSeconds(struct stat* st)
{
    // Truncates toward the whole second: 12.75 s shows as 12 s. Only reported times change;
    // utimens passes full precision on to the backing files.
    st->st_atim.tv_nsec = 0;
    st->st_mtim.tv_nsec = 0;
    st->st_ctim.tv_nsec = 0;
}

void* fsInit(struct fuse_conn_info*, struct fuse_config* cfg)
{
    // use_ino shows the backing inode numbers. hard_remove deletes at once instead of hiding
    // still-open files. Zero timeouts make the kernel ask again on every lookup, so changes made
    // straight in the backing folder show at once.
    cfg->use_ino = 1;
    cfg->hard_remove = 1;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    return nullptr;
}

int fsGetattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    // With an open handle, it stats that descriptor; otherwise it uses fstatat without following
    // symlinks, so a link reports itself.
    const int r =
        fi ? ::fstat(int(fi->fh), st) : ::fstatat(g_base, rel(path), st, AT_SYMLINK_NOFOLLOW);
    if (r == 0)
        wholeSeconds(st);
    return result(r);
}

int fsReadlink(const char* path, char* buf, size_t size)
{
    // size - 1 leaves room for the terminator, which readlinkat does not write; a longer target is
    // cut short.
    const ssize_t n = ::readlinkat(g_base, rel(path), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

int fsMknod(const char* path, mode_t mode, dev_t dev)
{
    return result(::mknodat(g_base, rel(path), mode, dev));
}

int fsMkdir(const char* path, mode_t mode)
{
    return result(::mkdirat(g_base, rel(path), mode));
}

int fsUnlink(const char* path)
{
    return result(::unlinkat(g_base, rel(path), 0));
}

int fsRmdir(const char* path)
{
    return result(::unlinkat(g_base, rel(path), AT_REMOVEDIR));
}

int fsSymlink(const char* target, const char* path)
{
    return result(::symlinkat(target, g_base, rel(path)));
}

int fsRename(const char* from, const char* to, unsigned int flags)
{
    // The flags go straight through, so RENAME_NOREPLACE and RENAME_EXCHANGE act as they do on the
    // backing file system.
    return result(::renameat2(g_base, rel(from), g_base, rel(to), flags));
}

int fsLink(const char* from, const char* to)
{
    return result(::linkat(g_base, rel(from), g_base, rel(to), 0));
}

int fsChmod(const char* path, mode_t mode, struct fuse_file_info* fi)
{
    // Refuses by path and by handle alike, before the backing file is touched.
    if (g_noModes)
        return -EPERM;
    return result(fi ? ::fchmod(int(fi->fh), mode) : ::fchmodat(g_base, rel(path), mode, 0));
}

int fsChown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi)
{
    return result(fi ? ::fchown(int(fi->fh), uid, gid)
                     : ::fchownat(g_base, rel(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int fsTruncate(const char* path, off_t size, struct fuse_file_info* fi)
{
    if (fi)
        return result(::ftruncate(int(fi->fh), size));
    // Without a handle it opens the file write-only; O_NOFOLLOW makes a symlink fail instead of
    // truncating its target.
    const int fd = ::openat(g_base, rel(path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int r = result(::ftruncate(fd, size));
    ::close(fd);
    return r;
}

int fsUtimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi)
{
    return result(fi ? ::futimens(int(fi->fh), tv)
                     : ::utimensat(g_base, rel(path), tv, AT_SYMLINK_NOFOLLOW));
}

int fsOpen(const char* path, struct fuse_file_info* fi)
{
    // Opens with the kernel's flags; the descriptor is kept in fh until fsRelease closes it.
    const int fd = ::openat(g_base, rel(path), fi->flags | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int fsCreate(const char* path, mode_t mode, struct fuse_file_info* fi)
{
    // The mode takes effect as given, because main set umask to 0.
    const int fd = ::openat(g_base, rel(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int fsRead(const char*, char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    const ssize_t n = ::pread(int(fi->fh), buf, size, offset);
    // pread may return fewer bytes than asked for, for example at the end of the file.
    return n < 0 ? -errno : int(n);
}

int fsWrite(const char*, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    const ssize_t n = ::pwrite(int(fi->fh), buf, size, offset);
    return n < 0 ? -errno : int(n);
}

int fsStatfs(const char*, struct statvfs* st)
{
    // Reports the backing folder's file system, whatever path is asked about.
    return result(::fstatvfs(g_base, st));
}

int fsRelease(const char*, struct fuse_file_info* fi)
{
    ::close(int(fi->fh));
    return 0;
}

int fsFsync(const char*, int dataOnly, struct fuse_file_info* fi)
{
    // A nonzero dataOnly selects fdatasync.
    return result(dataOnly ? ::fdatasync(int(fi->fh)) : ::fsync(int(fi->fh)));
}

int fsReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
              enum fuse_readdir_flags)
{
    // Opens a fresh descriptor on each call and ignores the offset, passing 0 to fill, so the
    // whole listing is produced in one call. It stops early when fill reports a full buffer.
    const int fd = ::openat(g_base, rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* d = ::fdopendir(fd);
    // errno is saved before close can change it; on success the DIR owns fd, and closedir closes
    // it.
    if (!d) {
        const int err = errno;
        ::close(fd);
        return -err;
    }
    while (const dirent* e = ::readdir(d)) {
        struct stat st {};
        st.st_ino = e->d_ino;
        // Only the inode and the type bits from d_type are filled in; DT_UNKNOWN gives mode 0.
        st.st_mode = mode_t(DTTOIF(e->d_type));
        if (fill(buf, e->d_name, &st, 0, fuse_fill_dir_flags(0)))
            break;
    }
    ::closedir(d);
    return 0;
}

int fsAccess(const char* path, int mask)
{
    // AT_SYMLINK_NOFOLLOW checks the link itself, matching getattr.
    return result(::faccessat(g_base, rel(path), mask, AT_SYMLINK_NOFOLLOW));
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> plain;
    // --no-modes is accepted in any position; every other argument is positional.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-modes") == 0)
            g_noModes = true;
        else
            plain.emplace_back(argv[i]);
    }
    if (plain.size() != 2) {
        std::fprintf(stderr, "usage: %s [--no-modes] <backing folder> <mount point>\n", argv[0]);
        return 2;
    }
    // Ends with the test that started it, which then unmounts nothing.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent of 1 means the starter was already gone before the death signal was armed, so no
    // signal would come.
    if (::getppid() == 1)
        return 1;
    // O_DIRECTORY makes a backing path that is not a folder fail here.
    g_base = ::open(plain[0].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_base < 0) {
        std::perror(plain[0].c_str());
        return 1;
    }
    ::umask(0);

    // Zero-initialised, so any operation not set below stays null, and FUSE answers it as
    // unsupported.
    struct fuse_operations ops {};
    ops.init = fsInit;
    ops.getattr = fsGetattr;
    ops.readlink = fsReadlink;
    ops.mknod = fsMknod;
    ops.mkdir = fsMkdir;
    ops.unlink = fsUnlink;
    ops.rmdir = fsRmdir;
    ops.symlink = fsSymlink;
    ops.rename = fsRename;
    ops.link = fsLink;
    ops.chmod = fsChmod;
    ops.chown = fsChown;
    ops.truncate = fsTruncate;
    ops.utimens = fsUtimens;
    ops.open = fsOpen;
    ops.create = fsCreate;
    ops.read = fsRead;
    ops.write = fsWrite;
    ops.statfs = fsStatfs;
    ops.release = fsRelease;
    ops.fsync = fsFsync;
    ops.readdir = fsReaddir;
    ops.access = fsAccess;

    // fuse_main takes mutable char pointers, so the arguments live in local strings. They are the
    // program, the mount point, -f for foreground, -s for a single thread (the handlers share the
    // globals without locks) and -o with the file system names.
    std::string self = argv[0];
    std::string target = plain[1];
    std::string foreground = "-f";
    std::string single = "-s";
    std::string options = "-o";
    std::string names = "fsname=qs-coarsefs,subtype=coarsefs";
    char* args[] = {self.data(),   target.data(),  foreground.data(),
                    single.data(), options.data(), names.data()};
    // The count comes from the array's size, six entries.
    return fuse_main(int(sizeof args / sizeof *args), args, &ops, nullptr);
}
