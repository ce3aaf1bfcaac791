// What stands under a lock guard's name when the lock is taken: a guard of
// another holder, or something planted there that no flock can wait for.
#include "frame/AdvisoryFileLock.h"

#include "platform/FileLock.h"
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
