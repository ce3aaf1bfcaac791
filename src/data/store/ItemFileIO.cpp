#include "data/store/ItemFileIO.h"

#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs::itemio {

namespace {

qint64 msecsOf(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Writes, syncs and closes fd; its id in *id. Closes fd either way.
bool fillAndClose(int fd, const QByteArray& bytes, FileId* id)
{
    struct stat st {};
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    // A file server may report a failed write only here.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        *id = {quint64(st.st_dev), quint64(st.st_ino)};
    return ok;
}

void syncFolder(const QByteArray& dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A file system without hard links says so with one of these.
bool noLinks(int err)
{
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

// The complete file is made without a name and linked to the target; no
// name is left behind when the program stops midway. Nothing when the file
// system has no unnamed files (nullopt: try the next way).
std::optional<NewFile> createUnnamed(const QByteArray& dir, const QByteArray& target,
                                     const QByteArray& bytes, FileId* id)
{
    const int fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::nullopt;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    struct stat st {};
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0 || ::fstat(fd, &st) != 0) {
        ::close(fd);
        return NewFile::Failed;
    }
    // linkat never replaces a name.
    const bool linked =
        ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
    const int err = errno;
    ::close(fd);
    if (linked) {
        *id = {quint64(st.st_dev), quint64(st.st_ino)};
        return NewFile::Created;
    }
    if (err == EEXIST)
        return NewFile::NameTaken;
    return std::nullopt;
}

// The complete file is written under a temporary name beside the target
// and linked to it; the temporary name goes either way.
std::optional<NewFile> createBesideAndLink(const QByteArray& target, const QByteArray& bytes,
                                           FileId* id)
{
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + '.' +
               QByteArray::number(QRandomGenerator::global()->generate() & 0xffffff, 36) + ".new";
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return NewFile::Failed;
    }
    if (fd < 0)
        return NewFile::Failed;
    FileId made;
    if (!fillAndClose(fd, bytes, &made)) {
        ::unlink(temp.constData());
        return NewFile::Failed;
    }
    const bool linked = ::link(temp.constData(), target.constData()) == 0;
    const int err = errno;
    ::unlink(temp.constData());
    if (linked) {
        *id = made;
        return NewFile::Created;
    }
    if (err == EEXIST)
        return NewFile::NameTaken;
    return noLinks(err) ? std::nullopt : std::optional(NewFile::Failed);
}

// No links: the name itself is created exclusively, then written. A reader
// may meet it half-written and skips it as a file without an item.
NewFile createInPlace(const QByteArray& target, const QByteArray& bytes, FileId* id)
{
    const int fd =
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? NewFile::NameTaken : NewFile::Failed;
    FileId made;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (fillAndClose(fd, bytes, &made)) {
        *id = made;
        return NewFile::Created;
    }
    // Only the file we made goes, never one that took the name since.
    if (known &&
        fileIdOf(QFile::decodeName(target)) == FileId{quint64(st.st_dev), quint64(st.st_ino)})
        ::unlink(target.constData());
    return NewFile::Failed;
}

FileStamp stampFrom(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The folder of a file, opened once: the checks and acts on the file are
// relative to it, so a folder swapped for a link meanwhile cannot move them.
class FolderOf {
public:
    explicit FolderOf(const QString& path)
    {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0)
            return;
        m_name = QFile::encodeName(path.mid(slash + 1));
        const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
        if (!m_name.isEmpty())
            m_fd =
                ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~FolderOf()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderOf(const FolderOf&) = delete;
    FolderOf& operator=(const FolderOf&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The file's own name in the folder.
    const QByteArray& name() const { return m_name; }

    // The stamp of the entry AName of the folder (a link is not followed).
    FileStamp stamp(const QByteArray& AName) const
    {
        struct stat st {};
        return ::fstatat(m_fd, AName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? stampFrom(st)
                                                                                 : FileStamp{};
    }
    bool leadsTo(const QByteArray& AName, const FileStamp& AWas) const
    {
        return AWas.valid() && stamp(AName) == AWas;
    }

private:
    int m_fd = -1;
    QByteArray m_name;
};

} // namespace

FileStamp stampOf(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return stampFrom(st);
}

Checked replaceTextFileIf(const QString& path, const QString& text, const FileStamp& AWas,
                          FileStamp* ANow)
{
    const FolderOf folder(path);
    if (!folder.isOpen())
        return errno == ENOENT ? Checked::NotOurs : Checked::Failed;
    if (!folder.leadsTo(folder.name(), AWas))
        return Checked::NotOurs;
    // The new text complete under a name of its own beside the file; no
    // ".ini", so no load takes it for an item.
    QString temp;
    FileId made;
    NewFile written = NewFile::NameTaken;
    for (int attempt = 0; attempt < 100 && written == NewFile::NameTaken; ++attempt) {
        temp = path + u'.' +
               QString::number(QRandomGenerator::global()->generate() & 0xffffff, 36) +
               QStringLiteral(".new");
        written = createTextFile(temp, text, &made);
    }
    if (written != NewFile::Created)
        return Checked::Failed;
    const QByteArray tempName = QFile::encodeName(temp.mid(path.lastIndexOf(u'/') + 1));
    const FileStamp now = folder.stamp(tempName);
    if (now.dev != made.dev || now.ino != made.ino)
        // Not in the folder we opened, or no longer ours.
        return Checked::Failed;
    Checked result = Checked::NotOurs;
    if (folder.leadsTo(folder.name(), AWas))
        result = ::renameat(folder.fd(), tempName.constData(), folder.fd(),
                            folder.name().constData()) == 0
                     ? Checked::Done
                     : Checked::Failed;
    if (result != Checked::Done) {
        if (folder.leadsTo(tempName, now))
            ::unlinkat(folder.fd(), tempName.constData(), 0);
        return result;
    }
    ::fsync(folder.fd());
    if (ANow)
        *ANow = now;
    return result;
}

Checked removeFileIf(const QString& path, const FileStamp& AWas)
{
    const FolderOf folder(path);
    if (!folder.isOpen())
        return errno == ENOENT ? Checked::NotOurs : Checked::Failed;
    if (!folder.leadsTo(folder.name(), AWas))
        return Checked::NotOurs;
    if (::unlinkat(folder.fd(), folder.name().constData(), 0) == 0)
        return Checked::Done;
    return errno == ENOENT ? Checked::NotOurs : Checked::Failed;
}

FileId fileIdOf(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

NewFile createTextFile(const QString& path, const QString& text, FileId* ACreated)
{
    const QString folder = ExtractFilePath(path);
    if (path.isEmpty() || !ForceFolder(folder))
        return NewFile::Failed;
    const QByteArray bytes = text::encode(text::withCrLf(text), text::Encoding::Utf16LE);
    const QByteArray target = QFile::encodeName(path);
    const QByteArray dir = QFile::encodeName(ExcludePathDelimiter(folder));
    FileId id;
    std::optional<NewFile> made = createUnnamed(dir, target, bytes, &id);
    if (!made)
        made = createBesideAndLink(target, bytes, &id);
    if (!made)
        made = createInPlace(target, bytes, &id);
    if (*made == NewFile::Created) {
        syncFolder(dir);
        if (ACreated)
            *ACreated = id;
    }
    return *made;
}

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QDateTime fromMSecs(qint64 ms)
{
    // UTC: a local time per file would cost more than its stat.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QDateTime modifiedTime(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return QDateTime();
    return fromMSecs(msecsOf(st));
}

void forEachIniFile(const QString& dir, const std::function<void(const IniFile&)>& AOnFile,
                    bool ATimes)
{
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return;
    const int fd = ::dirfd(d);
    QString name;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
            continue;
        const size_t len = std::strlen(e->d_name);
        if (len < 4 || ::strcasecmp(e->d_name + len - 4, ".ini") != 0)
            continue;
        struct stat st {};
        if ((ATimes || e->d_type != DT_REG) &&
            (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)))
            continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(e->d_name);
        if (std::all_of(bytes, bytes + len, [](unsigned char c) { return c < 0x80; })) {
            // ASCII decodes to itself: widened into the buffer it already has.
            name.resize(qsizetype(len));
            std::copy(bytes, bytes + len, reinterpret_cast<char16_t*>(name.data()));
        } else {
            name = QFile::decodeName(QByteArray::fromRawData(e->d_name, qsizetype(len)));
        }
        AOnFile(IniFile{QStringView(name), msecsOf(st), qint64(st.st_size)});
    }
    ::closedir(d);
}

bool writeTextFile(const QString& path, const QString& text)
{
    if (!ForceFolder(ExtractFilePath(path)))
        return false;
    TMyFile& file = GetMyFile();
    file.SaveText(path, text);
    return file.Sucess();
}

} // namespace qs::itemio
