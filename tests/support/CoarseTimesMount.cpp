/*
 * Mounts a folder through an external FUSE helper program and waits until the mount shows up,
 * reading this process's /proc/self/mountinfo. The constructor starts the helper, then polls the
 * mount table. Each step that fails leaves mounted() false and a reason in error(). The destructor
 * unmounts and waits for the helper to end, killing it only if it hangs.
 */
#include "support/CoarseTimesMount.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <sys/mount.h>

namespace qs::test {

namespace {

QString program()
{
    // Built beside the test executables.
    const QString binaryDir = qEnvironmentVariable("QS_TEST_BINARY_DIR");
    // When QS_TEST_BINARY_DIR is set, its "tests" subfolder is used; otherwise the folder of the
    // running test executable.
    const QString dir = binaryDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                            : binaryDir + QStringLiteral("/tests");
    return dir + QStringLiteral("/qs_test_coarsefs");
}

// A FUSE mount lies at path in this process's mount table.
bool fuseMountedAt(const QString& path)
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Fields: id, parent id, device, root, mount point, options, ... " - " type.
    const QByteArray point = QFile::encodeName(path);
    // Field 4 (counted from 0) is the mount point, and the type after " - " may be "fuse" or
    // "fuse.<name>", so a prefix test covers both.
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype dash = line.indexOf(" - ");
        if (line.split(' ').value(4) == point && dash >= 0 && line.mid(dash + 3).startsWith("fuse"))
            return true;
    }
    return false;
}

// One bound for starting the helper, for waiting on the mount and for waiting on its end.
constexpr int kWaitMs = 10000;

} // namespace

QString CoarseTimesMount::unavailable()
{
    // The cheap checks come first; an empty result means a mount may be tried.
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        return QStringLiteral("no /dev/fuse here");
    if (!QFileInfo(program()).isExecutable())
        return QStringLiteral("%1 not built (no libfuse3)").arg(program());
    return {};
}

// The target is made absolute and cleaned so it compares equal to the mount point text in
// mountinfo.
CoarseTimesMount::CoarseTimesMount(const QString& backing, const QString& target, Options options)
    : m_target(QDir::cleanPath(QFileInfo(target).absoluteFilePath()))
{
    m_error = unavailable();
    if (!m_error.isEmpty())
        return;
    QDir().mkpath(backing);
    QDir().mkpath(m_target);
    QStringList args;
    if (options.refuseModes)
        args << QStringLiteral("--no-modes");
    args << backing << m_target;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(program(), args);
    if (!m_process->waitForStarted(kWaitMs)) {
        m_error = QStringLiteral("cannot start %1").arg(program());
        return;
    }
    const QDeadlineTimer deadline(kWaitMs);
    // A started helper has not mounted yet, so mountinfo is polled every 5 ms until the mount
    // appears, the helper exits or 10 s pass.
    while (!fuseMountedAt(m_target)) {
        if (m_process->state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_error = QStringLiteral("%1 did not mount %2").arg(program(), m_target);
            return;
        }
        QThread::msleep(5);
    }
    m_mounted = true;
}

CoarseTimesMount::~CoarseTimesMount()
{
    // m_process is null only when unavailable() refused; a mount that failed after start still has
    // a helper to end.
    if (!m_process)
        return;
    if (fuseMountedAt(m_target))
        ::umount2(QFile::encodeName(m_target).constData(), MNT_DETACH);
    // Unmounted, the file system ends by itself.
    if (!m_process->waitForFinished(kWaitMs)) {
        m_process->kill();
        m_process->waitForFinished(kWaitMs);
    }
}

} // namespace qs::test
