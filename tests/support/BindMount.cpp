/*
 * Wraps the bind mount and lazy unmount system calls behind an object whose life bounds the mount,
 * and keeps one process-wide flag telling whether the process runs in a mount namespace of its
 * own. PrivateHostsEntry builds on both: when the flag is set, it writes a copy of /etc/hosts with
 * one line added and binds that copy over the original.
 */
#include "support/BindMount.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/mount.h>

namespace qs::test {

namespace {

// A function-local static gives the getter and the setter the same flag.
bool& ownNamespace()
{
    static bool own = false;
    return own;
}

} // namespace

BindMount::BindMount(const QString& source, const QString& target) : m_target(target)
{
    QDir().mkpath(target);
    // Only a zero return counts as mounted; on failure m_mounted stays false, so the destructor
    // does not unmount.
    m_mounted = ::mount(QFile::encodeName(source).constData(),
                        QFile::encodeName(target).constData(), nullptr, MS_BIND, nullptr) == 0;
}

BindMount::~BindMount()
{
    // MNT_DETACH unmounts even while files under the target are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_target).constData(), MNT_DETACH);
}

bool ownMountNamespace()
{
    return ownNamespace();
}

void setOwnMountNamespace(bool own)
{
    ownNamespace() = own;
}

PrivateHostsEntry::PrivateHostsEntry(const QString& name, const QByteArray& address)
{
    const QString system = QStringLiteral("/etc/hosts");
    if (!ownMountNamespace() || !QFileInfo(system).isFile())
        return;
    QFile hosts(system);
    if (!hosts.open(QIODevice::ReadOnly))
        return;
    // The system file's contents come first, then the "address name" line, each line ending in a
    // newline.
    const QString copy = writeFile(QStringLiteral("private-hosts"),
                                   hosts.readAll() + '\n' + address + ' ' + name.toLatin1() + '\n');
    m_mount = std::make_unique<BindMount>(copy, system);
}

PrivateHostsEntry::~PrivateHostsEntry() = default;

} // namespace qs::test
