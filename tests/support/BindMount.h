#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace qs::test {

// Shows folder source also at target (created when missing) for the
// lifetime of the object, as "mount --bind" does: a second mount of the same
// file system. Mounting needs root; where it is refused mounted() is false
// and the test skips.
class BindMount {
public:
    BindMount(const QString& source, const QString& target);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool mounted() const { return m_mounted; }

private:
    QString m_target;
    bool m_mounted = false;
};

// True when the test process has a mount namespace of its own (the test
// main makes one where it may): only then may a test mount over a path of
// the system, which every other process goes on seeing unchanged.
bool ownMountNamespace();
void setOwnMountNamespace(bool own);

// Makes name a host of address (127.0.0.1 unless given) for this process
// alone: a copy of /etc/hosts with the name added, mounted over it in the
// process's own namespace. active() is false where that cannot be.
class PrivateHostsEntry {
public:
    explicit PrivateHostsEntry(const QString& name,
                               const QByteArray& address = QByteArrayLiteral("127.0.0.1"));
    ~PrivateHostsEntry();
    PrivateHostsEntry(const PrivateHostsEntry&) = delete;
    PrivateHostsEntry& operator=(const PrivateHostsEntry&) = delete;

    bool active() const { return m_mount && m_mount->mounted(); }

private:
    std::unique_ptr<BindMount> m_mount;
};

} // namespace qs::test
