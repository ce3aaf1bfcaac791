#include "support/BindMount.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>

namespace qs::test {

BindMount::BindMount(const QString& source, const QString& target) : m_target(target)
{
    QDir().mkpath(target);
    m_mounted = ::mount(QFile::encodeName(source).constData(),
                        QFile::encodeName(target).constData(), nullptr, MS_BIND, nullptr) == 0;
}

BindMount::~BindMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_target).constData(), MNT_DETACH);
}

} // namespace qs::test
