#include "portal/net/PortalUploadNotes.h"

#include "portal/net/PortalDownloadFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qs {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// A regular file of this user, open as fd.
bool isOwnRegularFile(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace

UploadNotes::UploadNotes(const QString& ADataDir, const QString& AHost, const QString& AAccount)
{
    // Host and account in a file name of fixed form, whatever they hold.
    const QByteArray key =
        (AHost.trimmed().toLower() + u'\n' + AAccount.trimmed().toLower()).toUtf8();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    m_folder = QDir::cleanPath(ADataDir) + QStringLiteral("/PortalUploads/") + hash;
}

bool UploadNotes::ensureFolder() const
{
    const QString parent = QFileInfo(m_folder).path();
    for (const QString& dir : {parent, m_folder}) {
        const QByteArray path = native(dir);
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        // A link or another user's folder in its place is not ours to write in.
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            return false;
    }
    return true;
}

UploadNotes::Note UploadNotes::add(qint32 AFileID)
{
    if (AFileID <= 0 || !ensureFolder())
        return {};
    const QString path = m_folder + QStringLiteral("/%1.note").arg(AFileID);
    const QByteArray raw = native(path);
    const int fd =
        ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !pathNamesFile(raw, fd)) {
        ::close(fd);
        return {};
    }
    return Note(AFileID, path, fd);
}

std::vector<UploadNotes::Note> UploadNotes::takeAbandoned()
{
    std::vector<Note> out;
    static const QRegularExpression noteName(QStringLiteral("^([1-9][0-9]{0,9})\\.note$"));
    QDir dir(m_folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (out.size() >= static_cast<std::size_t>(kMaxTaken))
            break;
        const QRegularExpressionMatch m = noteName.match(name);
        bool ok = false;
        const qint64 id = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
        if (!ok || id > INT32_MAX)
            continue;
        const QString path = m_folder + u'/' + name;
        const QByteArray raw = native(path);
        const int fd = ::open(raw.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // Locked: an upload of a running program holds it.
        if (!isOwnRegularFile(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
            !pathNamesFile(raw, fd)) {
            ::close(fd);
            continue;
        }
        out.emplace_back(static_cast<qint32>(id), path, fd);
    }
    return out;
}

UploadNotes::Note::~Note()
{
    release();
}

UploadNotes::Note::Note(Note&& other) noexcept
    : m_fileID(other.m_fileID), m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1))
{
}

UploadNotes::Note& UploadNotes::Note::operator=(Note&& other) noexcept
{
    if (this != &other) {
        release();
        m_fileID = other.m_fileID;
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void UploadNotes::Note::settle()
{
    if (m_fd < 0)
        return;
    // Removed while still held, and only the very file that was held.
    const QByteArray path = native(m_path);
    if (pathNamesFile(path, m_fd))
        ::unlink(path.constData());
    release();
}

void UploadNotes::Note::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace qs
