#pragma once

#include <QString>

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

} // namespace qs::test
