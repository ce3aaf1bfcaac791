#include "support/OtherUser.h"

#include "support/PeerProcess.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qs::test {

namespace {

int runForked(const std::function<int()>& body, bool asOtherUser)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (asOtherUser && (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUserId) != 0 ||
                            ::setuid(kOtherUserId) != 0 || ::getuid() != kOtherUserId))
            ::_exit(255);
        ::_exit(body() & 0xff);
    }
    QDeadlineTimer deadline(processWaitMs());
    int status = 0;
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

int runInChild(const std::function<int()>& body)
{
    return runForked(body, false);
}

void letOtherUserReach(const QString& path)
{
    const QString root = QDir::cleanPath(tempRoot());
    QString dir = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(dir).isDir())
        dir = QFileInfo(dir).path();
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
