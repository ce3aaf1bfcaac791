#include "frame/MyUtilsShell.h"

#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/ConfinedFolder.h"
#include "platform/FolderGroupRights.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qs {

namespace {

bool entryExists(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool copyLink(const QString& from, const QString& to)
{
    // Keep the link as it is (relative targets stay relative).
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(from).constData(), target.data(), target.size());
    if (n < 0 || n >= target.size())
        return false;
    target.truncate(n);
    return ::symlink(target.constData(), QFile::encodeName(to).constData()) == 0;
}

// A copy is a new file in the folder of to as opened, never through a link
// at its last step (the name was freed before). It keeps the source's
// rights, and in a shared folder takes the group's as far as those ask
// (takeFolderGroupRights), set on the descriptor. The source is read only
// when it is a regular file, without blocking.
bool copyFile(const QString& from, const QString& to)
{
    const int in =
        ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return false;
    const QFileInfo target(to);
    const ConfinedFolder dir(target.absolutePath());
    struct stat st {};
    const int out = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && dir.isOpen()
                        ? dir.createExclusive(target.fileName(), O_WRONLY, 0600)
                        : -1;
    const mode_t mode = st.st_mode & 0777;
    if (out >= 0 && ::fchmod(out, mode) == 0)
        (void)takeFolderGroupRights(out, dir.fd(), mode);
    bool ok = out >= 0;
    char buf[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = ConfinedFolder::writeAll(out, QByteArrayView(buf, n));
    }
    ::close(in);
    // A file server may report a failed write only at the close.
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    return ok;
}

// Copies a file, a link or a whole folder; special files are left out.
bool copyRecursive(const QString& from, const QString& to)
{
    const QFileInfo fi(from);
    if (fi.isSymLink())
        return copyLink(from, to);
    if (fi.isDir()) {
        if (!ForceFolder(to))
            return false;
        const QFileInfoList list = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& e : list) {
            if (!copyRecursive(e.filePath(), to + u'/' + e.fileName()))
                return false;
        }
        return true;
    }
    if (!fi.isFile())
        return true;
    return copyFile(from, to);
}

// Where an entry lies: its file system and the mount it was reached through
// (a bind mount of the same file system shares the device, not the mount).
struct Place {
    quint64 dev = 0;
    quint64 mount = 0;
    bool hasMount = false;
};

bool placeOf(int dirFd, const char* name, Place& place, mode_t* mode = nullptr)
{
    struct statx sx {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_TYPE | STATX_MNT_ID, &sx) != 0)
        return false;
    place.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    place.hasMount = sx.stx_mask & STATX_MNT_ID;
    place.mount = place.hasMount ? sx.stx_mnt_id : 0;
    if (mode)
        *mode = sx.stx_mode;
    return true;
}

bool samePlace(const Place& a, const Place& b)
{
    return a.dev == b.dev && (!a.hasMount || !b.hasMount || a.mount == b.mount);
}

bool removeAt(int parentFd, const QByteArray& name, const Place& home);

// Removes everything inside the open folder dirFd; false when anything stayed.
bool clearFolderAt(int dirFd, const Place& home)
{
    const int listFd = ::dup(dirFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    QList<QByteArray> names;
    while (const dirent* e = ::readdir(dir)) {
        if (::strcmp(e->d_name, ".") != 0 && ::strcmp(e->d_name, "..") != 0)
            names.append(QByteArray(e->d_name));
    }
    ::closedir(dir);
    bool all = true;
    for (const QByteArray& name : std::as_const(names))
        all = removeAt(dirFd, name, home) && all;
    return all;
}

// Removes the entry name of the folder parentFd: a link as a link, a folder
// with its content, but only while it lies on home. A folder of another file
// system or mount is left as it is, and so is everything above it.
bool removeAt(int parentFd, const QByteArray& name, const Place& home)
{
    Place place;
    mode_t mode = 0;
    if (!placeOf(parentFd, name.constData(), place, &mode))
        return errno == ENOENT;
    if (!S_ISDIR(mode))
        return ::unlinkat(parentFd, name.constData(), 0) == 0 || errno == ENOENT;
    if (!samePlace(place, home))
        return false;
    const int fd =
        ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    // The folder opened must be the one judged, not one swapped in since.
    Place opened;
    const bool cleared =
        placeOf(fd, "", opened) && samePlace(opened, home) && clearFolderAt(fd, home);
    ::close(fd);
    return cleared &&
           (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// Deletes a file, a link or a folder with its content for good. Like
// "rm --one-file-system", it stays on the file system (and mount) of the
// folder that holds path, so a mount inside, or path being a mount point
// itself, keeps what it shows; links are removed, never followed.
bool removePermanently(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QFileInfo fi(clean);
    const QByteArray parent = QFile::encodeName(fi.absolutePath());
    const QByteArray name = QFile::encodeName(fi.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    // Through the folder door: in a shared folder, a folder on the way
    // swapped for a link leads nowhere else.
    const ConfinedFolder dir(QFile::decodeName(parent));
    if (!dir.isOpen())
        return !entryExists(path);
    Place home;
    const bool removed = placeOf(dir.fd(), "", home) && removeAt(dir.fd(), name, home);
    return removed && !entryExists(path);
}

bool renamePath(const QString& from, const QString& to, bool& crossDevice)
{
    crossDevice = false;
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    crossDevice = errno == EXDEV;
    return false;
}

bool confirm(const QString& text, const QString& caption)
{
    return showMessage(text, caption, MessageButtons::YesNo, MessageIcon::Question) == IDYES;
}

bool isProgram(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isExecutable())
        return false;
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path);
    for (const char* name :
         {"application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
          "application/x-shellscript", "application/vnd.appimage"}) {
        if (type.inherits(QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

bool ShellFileOperation(const QString& AFrom, const QString& ATo, int AFlags, int AOperation)
{
    const bool showErrors = !(AFlags & FOF_NOERRORUI);
    const bool askFirst = !(AFlags & FOF_NOCONFIRMATION);
    const auto fail = [&](const QString& text) {
        if (showErrors)
            showMessage(text, QStringLiteral("Error"), MessageButtons::OK, MessageIcon::Error);
        return false;
    };

    // A delete takes the name exactly as given (see DeleteFileOrFolder); the
    // others trim, as users type them.
    QString from = AOperation == FO_DELETE ? AFrom : AFrom.trimmed();
    if ((AOperation == FO_MOVE || AOperation == FO_DELETE || AOperation == FO_RENAME) &&
        from.size() > 1)
        from = ExcludePathDelimiter(from);
    const QString to = ATo.trimmed();
    if (from.trimmed().isEmpty())
        return fail(QStringLiteral("No file was given."));
    if (!entryExists(from))
        return fail(QStringLiteral("Cannot find '%1'.").arg(from));
    const bool fromIsDir = QFileInfo(from).isDir() && !QFileInfo(from).isSymLink();

    if (AOperation == FO_DELETE) {
        if (isProtectedPath(from))
            return fail(QStringLiteral("'%1' cannot be deleted.").arg(from));
        const bool toTrash = AFlags & FOF_ALLOWUNDO;
        if (askFirst &&
            !confirm(
                toTrash
                    ? QStringLiteral("Are you sure you want to move '%1' to the trash?").arg(from)
                    : QStringLiteral("Are you sure you want to permanently delete '%1'?").arg(from),
                fromIsDir ? QStringLiteral("Delete Folder") : QStringLiteral("Delete File")))
            return false;
        const bool ok = toTrash ? shell().moveToTrash(from) : removePermanently(from);
        return ok || fail(QStringLiteral("Cannot delete '%1'.").arg(from));
    }

    if (AOperation != FO_MOVE && AOperation != FO_COPY && AOperation != FO_RENAME)
        return fail(QStringLiteral("Unknown file operation."));
    if (to.isEmpty())
        return fail(QStringLiteral("No destination was given for '%1'.").arg(from));

    QString target = to;
    if (AOperation == FO_RENAME && !to.contains(u'/'))
        target = ExtractFilePath(from) + to;
    else if (AOperation != FO_RENAME && QFileInfo(to).isDir())
        target = IncludePathDelimiter(to) + QFileInfo(from).fileName();
    target = ExcludePathDelimiter(target);

    const QString absFrom = cleanAbsolute(from);
    const QString absTarget = cleanAbsolute(target);
    if (absFrom == absTarget)
        return fail(QStringLiteral("'%1' and its destination are the same.").arg(from));
    if (fromIsDir && absTarget.startsWith(absFrom + u'/'))
        return fail(QStringLiteral("Cannot put '%1' into itself.").arg(from));
    if (AOperation != FO_COPY && isProtectedPath(from))
        return fail(QStringLiteral("'%1' cannot be moved.").arg(from));

    if (entryExists(target)) {
        const QFileInfo t(target);
        // Files replace files; folders are never merged or replaced.
        if (fromIsDir || (t.isDir() && !t.isSymLink()))
            return fail(QStringLiteral("Cannot replace '%1'.").arg(target));
        if (askFirst &&
            !confirm(
                QStringLiteral("'%1' already exists.\n\nDo you want to replace it?").arg(target),
                QStringLiteral("Confirm Replace")))
            return false;
    }
    ForceFolder(QFileInfo(target).absolutePath());

    if (AOperation == FO_COPY) {
        if (entryExists(target) && !QFile::remove(target))
            return fail(QStringLiteral("Cannot replace '%1'.").arg(target));
        if (!copyRecursive(from, target)) {
            removePermanently(target);
            return fail(QStringLiteral("Cannot copy '%1' to '%2'.").arg(from, target));
        }
        return true;
    }

    bool crossDevice = false;
    if (renamePath(from, target, crossDevice))
        return true;
    if (!crossDevice)
        return fail(QStringLiteral("Cannot move '%1' to '%2'.").arg(from, target));
    // Another file system: copy everything first, and remove the source only
    // when the copy is complete.
    if (entryExists(target) && !QFile::remove(target))
        return fail(QStringLiteral("Cannot replace '%1'.").arg(target));
    if (!copyRecursive(from, target)) {
        removePermanently(target);
        return fail(QStringLiteral("Cannot move '%1' to '%2'.").arg(from, target));
    }
    return removePermanently(from) ||
           fail(QStringLiteral("Cannot remove '%1' after copying it.").arg(from));
}

namespace {

int commonFlags(bool showErrors, bool showProgress, bool askFirst)
{
    int flags = FOF_NOCONFIRMMKDIR;
    if (!showErrors)
        flags |= FOF_NOERRORUI;
    if (!askFirst)
        flags |= FOF_NOCONFIRMATION;
    if (!showProgress)
        flags |= FOF_SILENT;
    return flags;
}

} // namespace

bool ShellMove(const QString& AFrom, const QString& ATo, bool AShowErrors, bool AShowProgress,
               bool AConfirm)
{
    return ShellFileOperation(AFrom, ATo,
                              commonFlags(AShowErrors, AShowProgress, AConfirm) | FOF_ALLOWUNDO |
                                  FOF_NOCOPYSECURITYATTRIBS,
                              FO_MOVE);
}

bool ShellMoveQuiet(const QString& AFrom, const QString& ATo, bool AShowErrors)
{
    return ShellMove(AFrom, ATo, AShowErrors, false, false);
}

bool ShellCopy(const QString& AFrom, const QString& ATo, bool AShowErrors, bool AShowProgress,
               bool AConfirm)
{
    return ShellFileOperation(
        AFrom, ATo, commonFlags(AShowErrors, AShowProgress, AConfirm) | FOF_ALLOWUNDO, FO_COPY);
}

bool ShellDelete(const QString& APath, bool AShowErrors, bool AShowProgress, bool APermanent,
                 bool AConfirm)
{
    int flags = commonFlags(AShowErrors, AShowProgress, AConfirm);
    if (!APermanent)
        flags |= FOF_ALLOWUNDO;
    return ShellFileOperation(APath, QString(), flags, FO_DELETE);
}

bool OpenFileWithShell(const QString& AFile, const QString& AFolder, const QString& AParams)
{
    const QString file = AFile.trimmed();
    const bool isWeb = file.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
                       file.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    bool ok = false;
    bool known = true;
    if (isWeb) {
        ok = shell().openDocument(file);
    } else if (!file.isEmpty()) {
        const QString path = (!IsFullPath(file) && !AFolder.isEmpty())
                                 ? IncludePathDelimiter(AFolder) + file
                                 : cleanAbsolute(file);
        if (entryExists(path)) {
            if (isProgram(path))
                ok = shell().runProgram(path, QProcess::splitCommand(AParams), AFolder);
            else
                ok = shell().openDocument(path);
            if (!ok)
                known = shell().hasApplicationFor(path);
        }
    }
    if (ok)
        return true;
    if (!known)
        showMessage(QStringLiteral("No application is specified to open this file."),
                    QStringLiteral("Unknown File Extension"));
    else
        showMessage(QStringLiteral("Unable to open '%1'.").arg(AFile),
                    QStringLiteral("Cannot Open"));
    return false;
}

bool RunElevated(QObject*, const QString& AFile, const QString& AParams)
{
    return shell().runProgram(AFile, QProcess::splitCommand(AParams), QString());
}

void ShowIndexingOptions(QObject*) {}

QString ResolveShortcut(const QString& ALinkFile)
{
    const QFileInfo fi(ALinkFile);
    if (!fi.isFile() || fi.suffix().compare(QStringLiteral("lnk"), Qt::CaseInsensitive) != 0)
        return {};
    return shell().resolveShortcut(ALinkFile);
}

void CreateShortcut(const QString& ALinkFile, const QString& ATarget)
{
    if (QFileInfo(ALinkFile).suffix().compare(QStringLiteral("lnk"), Qt::CaseInsensitive) == 0)
        shell().createShortcut(ALinkFile, ATarget);
}

} // namespace qs
