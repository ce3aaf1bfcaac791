/*
 * Runs test code in forked children and waits for them against a deadline. A child either drops to
 * an unprivileged user or stays the same user under a memory cap. OtherUserLoop keeps such a child
 * looping beside the test until it is killed. letOtherUserReach opens search rights on the test's
 * folders.
 */
#include "support/OtherUser.h"

#include "support/PeerProcess.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qs::test {

namespace {

// Caps the data memory of this process at what it has now plus extra, so
// that a read without end fails in it instead of taking the machine's
// memory. What it has counts the sanitizers' reserved shadow too.
bool capDataMemory(unsigned long long extra)
{
    // VmData is read in kB. For example, 300000 kB with 2 GiB extra gives a cap of 307200000 +
    // 2147483648 bytes. Without that line the child gives up.
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    unsigned long long kb = 0;
    bool found = false;
    char line[256];
    while (!found && std::fgets(line, sizeof line, status))
        found = std::sscanf(line, "VmData: %llu kB", &kb) == 1;
    std::fclose(status);
    if (!found)
        return false;
    const rlim_t cap = rlim_t(kb * 1024 + extra);
    const rlimit limit{cap, cap};
    return ::setrlimit(RLIMIT_DATA, &limit) == 0;
}

bool becomeUser(unsigned uid, unsigned gid, int extraGroup = -1)
{
    const gid_t extra = gid_t(extraGroup);
    // Groups are set first, while still root, because after setuid the right to change them is
    // gone. The getuid and nonzero-uid checks confirm that the drop took effect.
    const int groups = extraGroup >= 0 ? ::setgroups(1, &extra) : ::setgroups(0, nullptr);
    return groups == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::getuid() == uid && uid != 0;
}

bool becomeOtherUser()
{
    return becomeUser(kOtherUserId, kOtherUserId);
}

int runForked(const std::function<int()>& body, bool asOtherUser, unsigned uid = kOtherUserId,
              unsigned gid = kOtherUserId, int extraGroup = -1)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    // Exit code 255 marks a setup failure. Because body's result is masked to 0..255, a body that
    // returns 255 also reads as -1.
    if (pid == 0) {
        if (asOtherUser && !becomeUser(uid, gid, extraGroup))
            ::_exit(255);
        if (!asOtherUser && !capDataMemory(2ULL << 30))
            ::_exit(255);
        ::_exit(body() & 0xff);
    }
    QDeadlineTimer deadline(processWaitMs());
    int status = 0;
    // Polls every 5 ms so that a child still running at the deadline is killed and reaped, and -1
    // is returned.
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 || deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        QThread::msleep(5);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

int runAsOtherUser(const std::function<int()>& body)
{
    return runForked(body, true);
}

int runAsUser(unsigned uid, unsigned gid, const std::function<int()>& body)
{
    return runForked(body, true, uid, gid);
}

int runAsMember(unsigned uid, unsigned gid, unsigned group, const std::function<int()>& body)
{
    return runForked(body, true, uid, gid, int(group));
}

int runInChild(const std::function<int()>& body)
{
    return runForked(body, false);
}

OtherUserLoop::OtherUserLoop(const std::function<void()>& step)
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) {
        m_pid = pid;
        return;
    }
    // The death signal ends the child along with the test process. The getppid check catches a
    // parent that died before prctl took effect.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent || !becomeOtherUser())
        ::_exit(255);
    for (;;)
        step();
}

OtherUserLoop::~OtherUserLoop()
{
    stop();
}

bool OtherUserLoop::running()
{
    int status = 0;
    // Once reaped, m_pid becomes -1, so a later stop() does nothing.
    if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_pid = -1;
    return m_pid > 0;
}

void OtherUserLoop::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

void letOtherUserReach(const QString& path)
{
    const QString root = QDir::cleanPath(tempRoot());
    QString dir = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(dir).isDir())
        dir = QFileInfo(dir).path();
    // Walks upward from the path's folder to tempRoot, adding 0111 while keeping the other mode
    // bits. For example, root/a/b/file touches b, then a, then root.
    while (dir.startsWith(root)) {
        struct stat st {};
        const QByteArray native = QFile::encodeName(dir);
        if (::stat(native.constData(), &st) == 0)
            ::chmod(native.constData(), (st.st_mode & 07777) | 0111);
        if (dir == root)
            break;
        dir = QFileInfo(dir).path();
    }
}

} // namespace qs::test
