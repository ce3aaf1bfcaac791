#include "portal/net/PortalUploadNotes.h"

#include "platform/ConfinedFolder.h"
#include "platform/SystemFolders.h"
#include "portal/net/PortalTransportDetail.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qs {

namespace {

const QString kNotesFolder = QStringLiteral("PortalUploads");
// More names than any number of uploads leaves: the listing stays bounded
// whatever the folder holds.
constexpr int kMaxListed = 100000;

// The suite's folder in this user's data folder.
QString userDataFolder()
{
    return sysfolders::userAppData() + QStringLiteral("/Quillstack");
}

QString noteName(qint32 AFileID)
{
    return QStringLiteral("%1.note").arg(AFileID);
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Why dir is not a folder to keep notes in; empty when it is one: this
// user's, and written by nobody else.
QString unfitFolder(const ConfinedFolder& dir)
{
    struct stat st {};
    if (::fstat(dir.fd(), &st) != 0)
        return errnoText(errno);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    if (othersMayWrite(st, dir.fd()))
        return QStringLiteral("other users may write in it");
    return {};
}

// The folder name in parent, made (private) when missing and ACreate is
// set, opened without following a link and checked; none when it is
// missing or unfit (why says what, empty for a folder that is simply not
// there).
std::unique_ptr<ConfinedFolder> openPrivateFolder(const ConfinedFolder& parent, const QString& name,
                                                  bool ACreate, QString* why)
{
    if (ACreate && ::mkdirat(parent.fd(), QFile::encodeName(name).constData(), 0700) != 0 &&
        errno != EEXIST) {
        *why = errnoText(errno);
        return {};
    }
    auto dir = std::make_unique<ConfinedFolder>(parent.openSubFolder(name));
    if (!dir->isOpen()) {
        if (dir->openError() == ELOOP)
            *why = QStringLiteral("it is a link");
        else if (dir->openError() != ENOENT)
            *why = dir->openErrorString();
        return {};
    }
    *why = unfitFolder(*dir);
    if (!why->isEmpty())
        return {};
    return dir;
}

bool writeTries(int fd, int tries)
{
    return ::lseek(fd, 0, SEEK_SET) == 0 && ::ftruncate(fd, 0) == 0 &&
           ConfinedFolder::writeAll(fd, QByteArray::number(tries) + '\n');
}

int readTries(int fd)
{
    char buf[16] = {};
    const ssize_t got = ::pread(fd, buf, sizeof buf - 1, 0);
    bool ok = false;
    const int tries = got > 0 ? QByteArray(buf, int(got)).trimmed().toInt(&ok) : 0;
    return ok && tries >= 0 ? tries : 0;
}

// Written and locked before it has its name: as an unnamed file, or where
// the file system has none (or it cannot be linked, without /proc), under a
// temporary name that no taker reads.
int createLockedNote(const ConfinedFolder& dir, const QString& name)
{
    int fd = dir.createUnnamed(O_RDWR, 0600);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && writeTries(fd, 0) && dir.linkUnnamed(fd, name))
            return fd;
        const int err = errno;
        ::close(fd);
        errno = err;
        if (err != ENOENT)
            return -1;
    }
    const QString temp = QStringLiteral(".%1.%2.tmp")
                             .arg(name)
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    fd = dir.createExclusive(temp, O_RDWR, 0600);
    if (fd < 0)
        return -1;
    const bool ok =
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && writeTries(fd, 0) && dir.link(temp, name);
    dir.remove(temp);
    if (ok)
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

UploadNotes::UploadNotes(const QString& AHost, const QString& AAccount)
{
    // Host and account in a file name of fixed form, whatever they hold.
    const QByteArray key =
        (AHost.trimmed().toLower() + u'\n' + AAccount.trimmed().toLower()).toUtf8();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    m_folder = userDataFolder() + u'/' + kNotesFolder + u'/' + hash;
}

UploadNotes::~UploadNotes() = default;
UploadNotes::UploadNotes(UploadNotes&&) noexcept = default;
UploadNotes& UploadNotes::operator=(UploadNotes&&) noexcept = default;

std::shared_ptr<const ConfinedFolder> UploadNotes::open(bool ACreate)
{
    // The user's own data folder may well lie behind the user's own links;
    // only the two folders below it are the notes' own.
    const QString data = userDataFolder();
    if (ACreate)
        QDir().mkpath(data);
    const ConfinedFolder base(data);
    if (!base.isOpen()) {
        if (base.openError() != ENOENT)
            qCWarning(lcTransport).noquote()
                << "no notes of uploads:" << data << base.openErrorString();
        return {};
    }
    QString why;
    std::unique_ptr<ConfinedFolder> notes = openPrivateFolder(base, kNotesFolder, ACreate, &why);
    std::unique_ptr<ConfinedFolder> dir;
    if (notes)
        dir = openPrivateFolder(*notes, QDir(m_folder).dirName(), ACreate, &why);
    if (!why.isEmpty())
        qCWarning(lcTransport).noquote()
            << "no notes of uploads in" << (notes ? m_folder : data + u'/' + kNotesFolder) << "-"
            << why;
    return dir;
}

UploadNotes::Note UploadNotes::add(qint32 AFileID)
{
    if (AFileID <= 0)
        return {};
    std::shared_ptr<const ConfinedFolder> dir = open(true);
    if (!dir)
        return {};
    const int fd = createLockedNote(*dir, noteName(AFileID));
    if (fd < 0) {
        qCWarning(lcTransport) << "the upload of entry" << AFileID
                               << "goes unnoted:" << errnoText(errno);
        return {};
    }
    return Note(std::move(dir), AFileID, fd, 0);
}

std::vector<UploadNotes::Note> UploadNotes::takeAbandoned(int AMax)
{
    std::vector<Note> out;
    std::shared_ptr<const ConfinedFolder> dir = AMax > 0 ? open(false) : nullptr;
    if (!dir)
        return out;
    std::vector<qint32> ids;
    {
        const int listFd = ::openat(dir->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!list) {
            if (listFd >= 0)
                ::close(listFd);
            return out;
        }
        static const QRegularExpression noteForm(QStringLiteral("^([1-9][0-9]{0,9})\\.note$"));
        int listed = 0;
        while (const dirent* e = ::readdir(list)) {
            if (++listed > kMaxListed)
                break;
            const QRegularExpressionMatch m = noteForm.match(QFile::decodeName(e->d_name));
            const qint64 id = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            if (id > 0 && id <= INT32_MAX)
                ids.push_back(static_cast<qint32>(id));
        }
        ::closedir(list);
    }
    std::sort(ids.begin(), ids.end());
    for (const qint32 id : ids) {
        if (out.size() >= static_cast<std::size_t>(AMax))
            break;
        const QString name = noteName(id);
        const int fd = dir->openRegular(name, O_RDWR);
        if (fd < 0)
            continue;
        // Locked: an upload of a running program holds it. Then it must
        // still be the note under that name (not one settled meanwhile).
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
            !dir->stamp(name).sameFile(ConfinedFolder::stampOf(st))) {
            ::close(fd);
            continue;
        }
        out.emplace_back(dir, id, fd, readTries(fd));
    }
    return out;
}

UploadNotes::Note::Note(std::shared_ptr<const ConfinedFolder> AFolder, qint32 AFileID, int AFd,
                        int ATries)
    : m_folder(std::move(AFolder)), m_fileID(AFileID), m_fd(AFd), m_tries(ATries)
{
}

UploadNotes::Note::~Note()
{
    release();
}

UploadNotes::Note::Note(Note&& other) noexcept
    : m_folder(std::move(other.m_folder)), m_fileID(other.m_fileID),
      m_fd(std::exchange(other.m_fd, -1)), m_tries(other.m_tries)
{
}

UploadNotes::Note& UploadNotes::Note::operator=(Note&& other) noexcept
{
    if (this != &other) {
        release();
        m_folder = std::move(other.m_folder);
        m_fileID = other.m_fileID;
        m_fd = std::exchange(other.m_fd, -1);
        m_tries = other.m_tries;
    }
    return *this;
}

void UploadNotes::Note::settle()
{
    if (m_fd < 0)
        return;
    // Removed while still held, and only the very file that was held.
    struct stat st {};
    if (::fstat(m_fd, &st) == 0)
        m_folder->removeIfStill(noteName(m_fileID), ConfinedFolder::stampOf(st), true);
    release();
}

bool UploadNotes::Note::countTry()
{
    if (m_fd < 0)
        return false;
    ++m_tries;
    // A count that cannot be kept would let the note cost a request at
    // every sign-in for good.
    if (m_tries >= kMaxTries || !writeTries(m_fd, m_tries)) {
        settle();
        return false;
    }
    release();
    return true;
}

void UploadNotes::Note::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_folder.reset();
}

} // namespace qs
