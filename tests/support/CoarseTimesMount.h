#pragma once

#include <QString>

#include <memory>

class QProcess;

namespace qs::test {

// Shows folder backing at target (created when missing) for the lifetime of
// the object through a small FUSE file system of the tests' own
// (support/fuse/coarsefs.cpp): every file time in whole seconds, as network
// and many FUSE mounts give them, and with refuseModes no mode ever set, as
// on FAT and many network mounts. Attributes are never cached, so each look
// sees what is there.
class CoarseTimesMount {
public:
    struct Options {
        bool refuseModes = false;
    };
    CoarseTimesMount(const QString& backing, const QString& target, Options options);
    CoarseTimesMount(const QString& backing, const QString& target)
        : CoarseTimesMount(backing, target, Options{})
    {
    }
    ~CoarseTimesMount();
    CoarseTimesMount(const CoarseTimesMount&) = delete;
    CoarseTimesMount& operator=(const CoarseTimesMount&) = delete;

    // Empty where such a mount can be made here; else why not (no
    // /dev/fuse, or the file system not built for want of libfuse3).
    static QString unavailable();

    bool mounted() const { return m_mounted; }
    // What went wrong when mounted() is false.
    const QString& error() const { return m_error; }

private:
    QString m_target;
    std::unique_ptr<QProcess> m_process;
    bool m_mounted = false;
    QString m_error;
};

} // namespace qs::test
