// What stands under a lock guard's name when the lock is taken: a guard of
// another holder, or something planted there that no flock can wait for.
#include "frame/AdvisoryFileLock.h"

#include "frame/IniFileEx.h"
#include "platform/FileLock.h"
#include "support/OtherUser.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qs;

TEST(AdvisoryFileLock, PlantedGuardsAreTakenOverAfterTheWaitNeverFollowed)
{
    // Whatever the bound, the outcome is the same; a short one spares time.
    setShortLockWaitMs(200);
    const auto restore = qScopeGuard([] { setShortLockWaitMs(0); });
    const QString folder = test::tempPath(QStringLiteral("shared"));
    const QString elsewhere = test::tempPath(QStringLiteral("home")) + QStringLiteral("/made");
    const struct {
        const char* what;
        std::function<int(const char*)> plant;
        bool locked;
    } cases[] = {
        {"link to nothing",
         [&](const char* at) { return ::symlink(QFile::encodeName(elsewhere).constData(), at); },
         true},
        {"FIFO", [](const char* at) { return ::mkfifo(at, 0666); }, true},
        // Not ours to empty or remove: the wait runs out.
        {"folder", [](const char* at) { return ::mkdir(at, 0777); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString guard = AdvisoryFileLock::lockPathFor(folder + QStringLiteral("/List.txt"));
        const QByteArray native = QFile::encodeName(guard);
        ASSERT_EQ(c.plant(native.constData()), 0);
        {
            const AdvisoryFileLock lock(guard);
            EXPECT_EQ(lock.isLocked(), c.locked);
            EXPECT_EQ(lock.timedOut(), !c.locked);
            struct stat st {};
            if (c.locked)
                EXPECT_TRUE(::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode));
        }
        EXPECT_FALSE(QFileInfo::exists(elsewhere));
        EXPECT_EQ(QFileInfo(guard).isDir(), !c.locked);
        if (!c.locked)
            ASSERT_TRUE(QDir().rmdir(guard));
        // Released: the guard's name is free for the next one.
        EXPECT_FALSE(QFileInfo(guard).exists() || QFileInfo(guard).isSymLink());
    }
}

// A guard another user left that this one may only read (made under umask
// 022): it is locked through a descriptor for reading, so writes of the
// file it guards go on, and a holder still keeps this user waiting.
TEST(AdvisoryFileLock, AnotherUsersGuardWeMayOnlyReadStillLocks)
{
    setShortLockWaitMs(200);
    const auto restore = qScopeGuard([] { setShortLockWaitMs(0); });
    const QString folder = test::tempPath(QStringLiteral("office"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    test::letOtherUserReach(folder);
    const QString ini = folder + QStringLiteral("/QSKey.ini");
    const QString guard = AdvisoryFileLock::lockPathFor(ini);
    const QByteArray native = QFile::encodeName(guard);
    const int made = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(made, 0);
    ::close(made);
    ASSERT_EQ(::chmod(native.constData(), 0644), 0);

    enum Fault { kNotLocked = 1, kNotWritten = 2 };
    EXPECT_EQ(test::runAsOtherUser([&] {
                  int f = AdvisoryFileLock(guard).isLocked() ? 0 : kNotLocked;
                  if (!TIniFileEx(ini).WriteString(QStringLiteral("General"),
                                                   QStringLiteral("SharedDir"),
                                                   QStringLiteral("/srv/office")))
                      f |= kNotWritten;
                  return f;
              }),
              0);
    EXPECT_EQ(
        TIniFileEx(ini).ReadString(QStringLiteral("General"), QStringLiteral("SharedDir"), {}),
        QStringLiteral("/srv/office"));

    ASSERT_EQ(::close(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644)), 0);
    ASSERT_EQ(::chmod(native.constData(), 0644), 0);
    const AdvisoryFileLock held(guard);
    ASSERT_TRUE(held.isLocked());
    EXPECT_EQ(test::runAsOtherUser([&] { return AdvisoryFileLock(guard).timedOut() ? 1 : 0; }), 1);
}
