/*
 * Makes a folder unwritable by removing its write bits; when the caller can still write there, as
 * root can, it also binds the folder read-only onto itself. The destructor undoes both.
 */
#include "support/ReadOnlyFolder.h"

#include <QFile>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs::test {

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : m_path(QFile::encodeName(folder))
{
    ::chmod(m_path.constData(), 0555);
    // access checks the calling user, so it fails here only where the chmod already stops that
    // user.
    if (::access(m_path.constData(), W_OK) != 0) {
        m_readOnly = true;
        return;
    }
    // A bind mount takes its flags only on a remount.
    m_bound = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
    m_readOnly = m_bound && ::mount(nullptr, m_path.constData(), nullptr,
                                    MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_bound)
        ::umount2(m_path.constData(), MNT_DETACH);
    ::chmod(m_path.constData(), 0755);
}

} // namespace qs::test
