#include "portal/net/PortalDownloadFile.h"

#include "frame/MyUtilsPaths.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qs {

namespace {

// Enough numbered names for any real folder; a bound keeps a hostile or
// broken folder from looping for ever.
constexpr int kMaxNumberedNames = 10000;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

int renameNoReplace(const QString& AFrom, const QString& ATo)
{
    const QByteArray from = native(AFrom);
    const QByteArray to = native(ATo);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;
    // File systems without the flag: a hard link is just as exclusive.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    err = errno;
    if (err == EEXIST)
        return err;
    // No hard links either: claim the name exclusively, then move over our own claim.
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(from.constData(), to.constData()) == 0)
        return 0;
    err = errno;
    ::unlink(to.constData());
    return err;
}

DownloadPartFile::DownloadPartFile(const QString& AFolder, const QString& AName)
    : m_folder(IncludePathDelimiter(QDir::cleanPath(AFolder)))
    , m_name(AName)
{
}

DownloadPartFile::~DownloadPartFile()
{
    discard();
}

bool DownloadPartFile::open()
{
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const QString part = n == 1 ? m_folder + m_name + QStringLiteral(".part")
                                    : m_folder + m_name + QStringLiteral(".%1.part").arg(n);
        m_part.setFileName(part);
        if (m_part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_created = true;
            return true;
        }
        // Only a taken name is worth another try.
        if (!QFileInfo(part).isSymLink() && !QFileInfo::exists(part))
            return false;
    }
    return false;
}

QString DownloadPartFile::commit()
{
    if (!m_created)
        return {};
    const bool written = m_part.flush() && ::fsync(m_part.handle()) == 0;
    m_part.close();
    if (!written || m_part.error() != QFileDevice::NoError) {
        discard();
        return {};
    }
    const QString target = m_folder + m_name;
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const QString candidate = n == 1 ? target : AddFileNameSuffix(target, QStringLiteral("_%1").arg(n));
        const int err = renameNoReplace(m_part.fileName(), candidate);
        if (err == 0) {
            m_created = false;
            return candidate;
        }
        if (err != EEXIST)
            break;
    }
    discard();
    return {};
}

void DownloadPartFile::discard()
{
    if (!m_created)
        return;
    m_part.close();
    QFile::remove(m_part.fileName());
    m_created = false;
}

} // namespace qs
