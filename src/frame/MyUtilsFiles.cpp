#include "frame/MyUtilsFiles.h"

#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsShell.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "platform/SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

QFileInfoList entries(const QString& folder, QDir::Filters filters)
{
    if (!FolderExists(folder))
        return {};
    return QDir(folder).entryInfoList(filters | QDir::NoDotAndDotDot,
                                      QDir::Name | QDir::IgnoreCase);
}

constexpr QDir::Filters kAllEntries = QDir::AllEntries | QDir::Hidden | QDir::System;

// Wildcards "*" and "?", without regard to case.
bool globMatch(QStringView name, QStringView pattern)
{
    qsizetype n = 0, p = 0, star = -1, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// "*" + AExt as the old directory search read it: "*.*" matches every name,
// a pattern ending in "." matches names without extension.
bool matchesExt(const QString& name, const QString& ext, bool blankMatchesAll)
{
    if (blankMatchesAll && ext.trimmed().isEmpty())
        return true;
    const QString pattern = u'*' + (ext.contains(u'.') ? ext : u'.' + ext);
    if (pattern == u"*.*")
        return true;
    if (pattern.endsWith(u'.'))
        return !name.contains(u'.') && globMatch(name, QStringView(pattern).chopped(1));
    return globMatch(name, pattern);
}

int clampToInt(qint64 v)
{
    return static_cast<int>(qBound(qint64(INT_MIN), v, qint64(INT_MAX)));
}

qint64 fileAgeMs(const QString& path)
{
    const QDateTime modified = GetFileModifiedTime(path);
    if (!modified.isValid())
        return -1;
    return qMax<qint64>(0, modified.msecsTo(clock().now()));
}

bool entryExists(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isSameOrAbove(const QString& path, const QString& root)
{
    if (path == root)
        return true;
    return root.startsWith(path == u"/" ? path : path + u'/');
}

QStringList& addedRoots()
{
    static QStringList roots;
    return roots;
}

bool walk(const QString& folder, const QStringList& skip, const FileCallback& callback)
{
    QStringList subFolders;
    const QFileInfoList list = entries(folder, kAllEntries);
    for (const QFileInfo& fi : list) {
        if (fi.isDir()) {
            subFolders.append(fi.filePath());
            continue;
        }
        bool stop = false;
        if (callback)
            callback(fi.filePath(), false, stop);
        if (stop)
            return false;
    }
    for (const QString& sub : std::as_const(subFolders)) {
        if (std::any_of(skip.begin(), skip.end(),
                        [&](const QString& s) { return SamePath(s, sub); }))
            continue;
        bool stop = false;
        if (callback)
            callback(sub, true, stop);
        if (stop)
            return false;
        // A symlinked folder is reported but never entered: it could lead
        // back up the tree.
        if (!QFileInfo(sub).isSymLink() && !walk(sub, skip, callback))
            return false;
    }
    return true;
}

} // namespace

// ---- facts --------------------------------------------------------------

bool FolderExists(const QString& APath)
{
    return !APath.isEmpty() && QFileInfo(APath).isDir();
}

bool ForceFolder(const QString& APath)
{
    if (APath.isEmpty())
        return false;
    // Through the folder door: the part that exists is opened and checked
    // (below a shared folder only where it really lies), and the missing
    // folders are made inside it, never through a link.
    return ConfinedFolder::openMaking(APath).isOpen();
}

QDateTime GetFolderDateTime(const QString& APath)
{
    const QFileInfo fi(APath);
    return !APath.isEmpty() && fi.isDir() ? fi.lastModified() : QDateTime();
}

QDateTime GetFileModifiedTime(const QString& APath)
{
    const QFileInfo fi(APath);
    return !APath.isEmpty() && fi.exists() ? fi.lastModified() : QDateTime();
}

QDateTime GetFileCreatedTime(const QString& APath)
{
    const QFileInfo fi(APath);
    if (APath.isEmpty() || !fi.exists())
        return {};
    const QDateTime born = fi.birthTime();
    return born.isValid() ? born : fi.lastModified();
}

int GetFileAgeSeconds(const QString& APath)
{
    const qint64 ms = fileAgeMs(APath);
    return ms < 0 ? -1 : clampToInt(ms / 1000);
}

int GetFileAgeMinutes(const QString& APath)
{
    const qint64 ms = fileAgeMs(APath);
    return ms < 0 ? -1 : clampToInt(ms / 60000);
}

int GetFileAgeDays(const QString& APath)
{
    const qint64 ms = fileAgeMs(APath);
    return ms < 0 ? -1 : clampToInt(ms / 86400000);
}

qint64 GetFileSizeBytes(const QString& APath)
{
    const QFileInfo fi(APath);
    return !APath.isEmpty() && fi.isFile() ? fi.size() : -1;
}

int GetFileSizeKB(const QString& APath)
{
    const qint64 size = GetFileSizeBytes(APath);
    if (size <= 0)
        return clampToInt(size);
    return clampToInt(qMax<qint64>(1, size / 1000));
}

bool IsFileInUse(const QString& APath)
{
    if (!entryExists(APath))
        return false;
    const QByteArray native = QFile::encodeName(APath);
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // A file we may not write (another user's, in a shared folder) is not
    // in use for that: whoever uses it holds a lock, which a descriptor for
    // reading sees as well.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno != EACCES && errno != EPERM && errno != ENOENT;
    // A file server may refuse an exclusive flock on a descriptor for
    // reading; then the byte-range locks alone tell.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    bool inUse = !locked && errno == EWOULDBLOCK;
    if (!inUse) {
        struct flock lk {};
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        inUse = ::fcntl(fd, F_GETLK, &lk) != 0 || lk.l_type != F_UNLCK;
    }
    if (locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return inUse;
}

QString ReadFileHeaderHex(const QString& APath, int ACount)
{
    if (ACount <= 0 || APath.isEmpty())
        return {};
    // Without blocking: a FIFO put under the name after a look would wait
    // for a writer.
    const int fd =
        ::open(QFile::encodeName(APath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(qsizetype(qMin<qint64>(ACount, st.st_size)));
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

bool CanWriteToFolder(const QString& AFolder)
{
    if (AFolder.isEmpty() || !FolderExists(AFolder))
        return false;
    // Reached through a link that another user may have planted, it is no
    // folder any save of ours goes to (see addSharedFolder).
    if (!foreignLinkOn(AFolder).isEmpty())
        return false;
    // In the folder as opened (a shared one only where it really lies), and
    // under a new name, so a user's own file is never overwritten by the probe.
    const ConfinedFolder dir(AFolder);
    if (!dir.isOpen())
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            QStringLiteral("CanAccess-%1.txt")
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const int fd = dir.createExclusive(name, O_WRONLY, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ConfinedFolder::writeAll(fd, "na");
        const bool closed = ::close(fd) == 0;
        return dir.remove(name) && written && closed;
    }
    return false;
}

bool CopyFileThroughDoor(const QString& AFrom, const QString& ATo, qint64 AMaxBytes, bool AReplace)
{
    QByteArray bytes;
    if (ATo.isEmpty() ||
        ConfinedFolder::readRegularPath(AFrom, AMaxBytes, &bytes) != ConfinedFolder::Read::Ok)
        return false;
    const QFileInfo to(ATo);
    const ConfinedFolder dir(to.absolutePath());
    if (!dir.isOpen())
        return false;
    return AReplace ? dir.replaceFile(to.fileName(), bytes)
                    : dir.createFile(to.fileName(), bytes) == ConfinedFolder::Create::Created;
}

// ---- enumeration --------------------------------------------------------

void ListSubFolders(QStringList& AList, const QString& AFolder, const ListCallback& ACallback)
{
    for (const QFileInfo& fi : entries(AFolder, kAllEntries)) {
        if (fi.isDir())
            AList.append(fi.fileName());
        bool stop = false;
        if (ACallback)
            ACallback(stop);
        if (stop)
            return;
    }
}

void ListSubFoldersMatching(QStringList& AList, const QString& AFolder, const QString& APrefix)
{
    const QString prefix = APrefix.trimmed().isEmpty() ? QString() : APrefix;
    for (const QFileInfo& fi : entries(AFolder, QDir::Dirs | QDir::Hidden | QDir::System)) {
        if (fi.fileName().startsWith(prefix, Qt::CaseInsensitive))
            AList.append(fi.fileName());
    }
}

void ListFiles(QStringList& AList, const QString& AFolder, const QString& AExt,
               const ListCallback& ACallback)
{
    for (const QFileInfo& fi : entries(AFolder, QDir::Files)) {
        if (!matchesExt(fi.fileName(), AExt, true))
            continue;
        AList.append(fi.filePath());
        bool stop = false;
        if (ACallback)
            ACallback(stop);
        if (stop)
            return;
    }
}

void ListFileNamesMatching(QStringList& AList, const QString& AFolder, const QString& APrefix,
                           const QString& AExt)
{
    for (const QFileInfo& fi : entries(AFolder, QDir::Files)) {
        const QString name = fi.fileName();
        if (name.startsWith(APrefix, Qt::CaseInsensitive) &&
            matchesExt(name.mid(APrefix.size()), AExt, false))
            AList.append(name);
    }
}

bool ForEachFile(const QString& AFolder, const QString& AExt, const FileCallback& ACallback)
{
    if (!FolderExists(AFolder))
        return false;
    QStringList files;
    ListFiles(files, AFolder, AExt);
    for (const QString& f : std::as_const(files)) {
        bool stop = false;
        if (ACallback)
            ACallback(f, false, stop);
        if (stop)
            return false;
    }
    return true;
}

bool ForEachFileRecursive(const QString& AFolder, const QStringList& ASkipFolders,
                          const FileCallback& ACallback)
{
    if (!FolderExists(AFolder))
        return false;
    return walk(ExcludePathDelimiter(AFolder).isEmpty() ? AFolder : ExcludePathDelimiter(AFolder),
                ASkipFolders, ACallback);
}

// ---- deletion -----------------------------------------------------------

namespace {

// The home folder as the environment and as the user database name it.
QStringList homeFolders()
{
    QStringList homes{QDir::homePath()};
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir)
        homes.append(QFile::decodeName(pw->pw_dir));
    return homes;
}

// Whether one of the path's forms is one of the roots' forms or lies above
// it; a root counts by name and where it leads.
bool holdsAnyOf(const QStringList& forms, const QStringList& roots)
{
    for (const QString& root : roots) {
        if (root.trimmed().isEmpty())
            continue;
        QStringList rootForms{cleanAbsolute(root)};
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (!canonical.isEmpty())
            rootForms.append(canonical);
        for (const QString& p : forms)
            for (const QString& r : rootForms)
                if (isSameOrAbove(p, r))
                    return true;
    }
    return false;
}

} // namespace

QStringList protectedRoots()
{
    QStringList roots{QStringLiteral("/")};
    roots += homeFolders();
    roots << sysfolders::commonAppData() << sysfolders::userAppData() << sysfolders::appDataParent()
          << sysfolders::configHome() << sysfolders::documents();
    roots += qEnvironmentVariable("QS_PROTECTED_ROOTS").split(u':', Qt::SkipEmptyParts);
    roots += addedRoots();
    roots.removeAll(QString());
    roots.removeDuplicates();
    return roots;
}

void addProtectedRoot(const QString& path)
{
    if (!path.trimmed().isEmpty() && !addedRoots().contains(path))
        addedRoots().append(path);
}

bool isProtectedPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return true;
    QStringList forms{cleanAbsolute(trimmed)};
    // Through the real folders too, unless the path is itself a link (then
    // only the link goes).
    const QFileInfo fi(trimmed);
    if (!fi.isSymLink() && fi.exists())
        forms.append(fi.canonicalFilePath());
    return holdsAnyOf(forms, protectedRoots());
}

bool holdsUserFolders(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    QStringList forms{cleanAbsolute(path)};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        forms.append(canonical);
    QStringList own = homeFolders();
    own << sysfolders::configHome() << sysfolders::userAppData() << sysfolders::runtimeDir()
        << QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return holdsAnyOf(forms, own);
}

bool DeleteFileOrFolder(const QString& APath, bool APermanent)
{
    // Acted on exactly as given: a name listed from disk may begin or end
    // with a blank, and its trimmed form is another entry (" " in a folder
    // trims to the folder itself).
    const QString& path = APath;
    if (path.trimmed().isEmpty() || isProtectedPath(path))
        return false;
    const QFileInfo fi(path);
    if (fi.isSymLink() || fi.exists()) {
        if (fi.isDir() && !fi.isSymLink() && QDir(path).isEmpty(kAllEntries | QDir::NoDotAndDotDot))
            QDir().rmdir(path);
        else
            ShellDelete(path, false, false, APermanent, false);
    }
    return !entryExists(path);
}

bool DeleteFileOrFolderRetry(const QString& APath, int ATries, bool APermanent)
{
    if (DeleteFileOrFolder(APath, APermanent))
        return true;
    for (int i = 0; i < qMax(ATries, 0) + 1; ++i) {
        clock().sleep(250);
        if (DeleteFileOrFolder(APath, APermanent))
            return true;
    }
    return false;
}

int DeleteOldFiles(const QString& AFolder, const QString& AExt, int AMaxDays)
{
    const int maxDays = qMax(AMaxDays, 1);
    QStringList files;
    ListFiles(files, AFolder, AExt);
    int requests = 0;
    for (const QString& f : std::as_const(files)) {
        if (GetFileAgeDays(f) > maxDays) {
            ShellDelete(f, false, false, true, false);
            ++requests;
        }
    }
    return requests;
}

} // namespace qs
