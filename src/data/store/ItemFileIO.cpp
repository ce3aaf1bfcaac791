#include "data/store/ItemFileIO.h"

#include "data/DataLog.h"
#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/ConfinedFolder.h"
#include "platform/FolderLock.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// The folder of path opened once (checked where it is a shared one), and
// the file's name in it: what is checked and what is acted on are the same.
struct InFolder {
    explicit InFolder(const QString& path)
        : folder(ExtractFilePath(path)), name(QFileInfo(path).fileName())
    {
    }
    // A folder that is not there holds no file of ours either.
    Checked failure() const
    {
        return folder.openError() == ENOENT ? Checked::NotOurs : Checked::Failed;
    }
    ConfinedFolder folder;
    QString name;
};

// AText begins with APrefix, compared code unit by code unit: a reload
// matches every file by its name, and the library's general compare costs
// more than the rest of the match.
bool beginsWith(QStringView AText, QStringView APrefix)
{
    return AText.size() >= APrefix.size() &&
           std::equal(APrefix.utf16(), APrefix.utf16() + APrefix.size(), AText.utf16());
}

} // namespace

int dataFileNumber(QStringView AName, QStringView ATypePrefix)
{
    const qsizetype digits = ATypePrefix.size();
    if (AName.size() != digits + 9 || !beginsWith(AName, ATypePrefix) ||
        !beginsWith(AName.sliced(digits + 5), u".ini"))
        return -1;
    int n = 0;
    for (const char16_t* c = AName.utf16() + digits; c != AName.utf16() + digits + 5; ++c) {
        if (*c < u'0' || *c > u'9')
            return -1;
        n = n * 10 + (*c - u'0');
    }
    return n;
}

FileStamp stampOf(const QString& path)
{
    const qint64 looked = FileStamp::lookTime();
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return ConfinedFolder::stampOf(st, looked);
}

QDateTime stampTime(const FileStamp& AStamp)
{
    return fromMSecs(AStamp.mtimeNs / 1000000);
}

bool readTextFile(const QString& path, QString& text, FileStamp* AStamp,
                  ConfinedFolder::Read* AOutcome)
{
    text.clear();
    // Taken before the read: a file replaced meanwhile is not the one read,
    // unless it holds the very bytes read.
    FileStamp stamp = stampOf(path);
    // Item files are saved and removed under their own names, never through
    // a link: a link there holds no item, wherever it leads.
    struct stat st {};
    if (!path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
        S_ISLNK(st.st_mode)) {
        if (AOutcome)
            *AOutcome = ConfinedFolder::Read::NotRegular;
        return false;
    }
    QByteArray bytes;
    if (!TryLoadFileBytes(path, bytes, kItemFileMax, AOutcome))
        return false;
    stamp.digest = FileStamp::digestOf(bytes);
    text = text::withCrLf(text::decode(bytes));
    if (AStamp)
        *AStamp = stamp;
    return true;
}

bool stillHolds(const QString& path, const FileStamp& AWas)
{
    const InFolder in(path);
    return in.folder.isOpen() && AWas.valid() && in.folder.stillHolds(in.name, AWas);
}

Checked replaceTextFileIf(const QString& path, const QString& text, const FileStamp& AWas,
                          FileStamp* ANow)
{
    const InFolder in(path);
    if (!in.folder.isOpen())
        return in.failure();
    if (!AWas.valid() || !in.folder.stillHolds(in.name, AWas))
        return Checked::NotOurs;
    const QByteArray bytes = text::encode(text::withCrLf(text), text::Encoding::Utf16LE);
    if (in.folder.replaceFile(in.name, bytes, {}, nullptr, &AWas, ANow))
        return Checked::Done;
    return errno == ESTALE ? Checked::NotOurs : Checked::Failed;
}

Checked removeFileIf(const QString& path, const FileStamp& AWas)
{
    const InFolder in(path);
    if (!in.folder.isOpen())
        return in.failure();
    if (!AWas.valid())
        return Checked::NotOurs;
    // Under the lock that saves of the file take: a save and a removal of
    // it never meet between the look and the act. The look runs only once
    // the lock is ours, again under a new one should another program take
    // it over from us first.
    Checked removed = Checked::Failed;
    GetMyFile().WriteLocked(path, [&] {
        if (in.folder.removeIfStill(in.name, AWas))
            removed = Checked::Done;
        else
            removed = errno == ESTALE || errno == ENOENT ? Checked::NotOurs : Checked::Failed;
        return removed != Checked::Failed;
    });
    return removed;
}

NewFile createTextFile(const QString& path, const QString& text, FileStamp* ACreated)
{
    if (path.isEmpty())
        return NewFile::Failed;
    // In the folder as checked, however its name is swapped meanwhile.
    const ConfinedFolder dir = ConfinedFolder::openMaking(ExtractFilePath(path));
    const QByteArray bytes = text::encode(text::withCrLf(text), text::Encoding::Utf16LE);
    switch (dir.createFile(QFileInfo(path).fileName(), bytes, {}, ACreated)) {
    case ConfinedFolder::Create::Created:
        return NewFile::Created;
    case ConfinedFolder::Create::NameTaken:
        return NewFile::NameTaken;
    case ConfinedFolder::Create::Failed:
        break;
    }
    return NewFile::Failed;
}

bool underNamesLock(const QString& dir, const std::function<void()>& AAct)
{
    if (dir.isEmpty())
        return false;
    const ConfinedFolder folder = ConfinedFolder::openMaking(ExcludePathDelimiter(dir));
    const FolderLock lock(folder);
    if (!lock.held()) {
        qCWarning(lcData).noquote()
            << QStringLiteral("no lock on the names of %1 (%2): nothing "
                              "written")
                   .arg(dir, QString::fromLocal8Bit(std::strerror(lock.error())));
        return false;
    }
    AAct();
    return true;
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

bool forEachIniFile(const QString& dir, const std::function<void(const IniFile&)>& AOnFile,
                    bool ATimes)
{
    // Before every look of the listing: a file's time is compared with it.
    const qint64 looked = FileStamp::lookTime();
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return false;
    const int fd = ::dirfd(d);
    QString name;
    for (;;) {
        // Only errno tells the end of the listing from a failed read.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            const bool whole = errno == 0;
            ::closedir(d);
            return whole;
        }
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
        const FileStamp seen = ConfinedFolder::stampOf(st, looked);
        AOnFile(IniFile{QStringView(name), msecsOf(st), seen.size, seen.dev, seen.ino, seen.mtimeNs,
                        looked});
    }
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
