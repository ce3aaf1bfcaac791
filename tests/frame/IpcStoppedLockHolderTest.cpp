// A process stopped (SIGSTOP, a debugger) while it holds the short advisory
// lock of a file must not block the other writers for good: they give up
// after their bound and report the failure.
#include "frame/AdvisoryFileLock.h"
#include "frame/IniFileEx.h"
#include "frame/MyFile.h"
#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qs;

namespace {

// A child that takes the locks, then stops itself while holding them.
class StoppedHolder {
public:
    // Each file is created (with its bytes) and flock'ed by the child.
    struct Held {
        QByteArray path;
        QByteArray bytes;
    };
    explicit StoppedHolder(const QList<Held>& files)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls from here on.
            for (const Held& h : files) {
                const int fd = ::open(h.path.constData(), O_RDWR | O_CREAT, 0600);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0 ||
                    ::write(fd, h.bytes.constData(), size_t(h.bytes.size())) != h.bytes.size())
                    ::_exit(1);
            }
            ::write(ready[1], "x", 1);
            ::raise(SIGSTOP);
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        const bool told = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        int status = 0;
        m_stopped = told && ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }
    ~StoppedHolder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool stopped() const { return m_stopped; }

private:
    pid_t m_pid = -1;
    bool m_stopped = false;
};

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// The holder never goes on, so any bound shows the writers giving up; a
// short one spares the full wait of each of them.
class ShortLockWait {
public:
    explicit ShortLockWait(int ms) { setShortLockWaitMs(ms); }
    ~ShortLockWait() { setShortLockWaitMs(0); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;
};

} // namespace

TEST(IpcStoppedLockHolder, OtherWritersFailAfterTheirBound)
{
    ManualClock clock; // the list file's own wait passes at once
    ScopedClock useClock(clock);
    ShortLockWait shortWait(100);
    const QString ini = test::writeFile(QStringLiteral("Settings.ini"), "[Main]\r\nName=old\r\n");
    const QString list = test::writeFile(QStringLiteral("Jobs.txt"), "a.pdf\r\n");
    const QString listLock = TMyFile::LockFileName(list);
    const QString hive = FileRegistry::hiveFile(RegHive::HKCU);
    const QString key = QStringLiteral("Software\\Quillstack");
    ASSERT_TRUE(FileRegistry().writeValue(RegHive::HKCU, key, QStringLiteral("Name"),
                                          RegValue::string(QStringLiteral("old"))));
    ASSERT_TRUE(QFileInfo::exists(hive));

    // Stopped while it holds the short lock under which a list file's lock
    // is saved to or taken over, but no list-file lock: a save under our
    // lock fails, and our lock goes all the same.
    const QByteArray listGuard = nativePath(AdvisoryFileLock::lockPathFor(listLock));
    {
        StoppedHolder holder({{listGuard, {}}});
        ASSERT_TRUE(holder.stopped());
        TMyFile f;
        f.Add(list, QStringLiteral("b.pdf"), false);
        EXPECT_FALSE(f.Sucess());
        EXPECT_EQ(f.Info(), QStringLiteral("Could Not Save"));
        EXPECT_FALSE(QFileInfo::exists(listLock));
    }

    // Stopped in the middle of a list-file save: its lock file is there too.
    // And it holds the locks of the INI file and the registry hive.
    StoppedHolder holder({{nativePath(AdvisoryFileLock::lockPathFor(ini)), {}},
                          {nativePath(listLock), TMyFile::LockFileContent()},
                          {listGuard, {}},
                          {nativePath(hive + QStringLiteral(".lock")), {}}});
    ASSERT_TRUE(holder.stopped());

    EXPECT_FALSE(TIniFileEx(ini).WriteString(QStringLiteral("Main"), QStringLiteral("Name"),
                                             QStringLiteral("new")));
    TMyFile f;
    f.Add(list, QStringLiteral("b.pdf"), false);
    EXPECT_FALSE(f.Sucess());
    EXPECT_EQ(f.Info(), QStringLiteral("Could Not Open"));
    EXPECT_FALSE(FileRegistry().writeValue(RegHive::HKCU, key, QStringLiteral("Name"),
                                           RegValue::string(QStringLiteral("new"))));

    // Nothing was written past the holder.
    EXPECT_EQ(test::readFile(ini), QByteArray("[Main]\r\nName=old\r\n"));
    EXPECT_EQ(test::readFile(list), QByteArray("a.pdf\r\n"));
    EXPECT_EQ(FileRegistry().readValue(RegHive::HKCU, key, QStringLiteral("Name")),
              RegValue::string(QStringLiteral("old")));
}
