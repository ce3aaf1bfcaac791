// The lock on a folder's names: a wait ends at its bound, on the program's
// clock, and a freed lock is had at once.
#include "platform/FolderLock.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "support/OtherUser.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

TEST(FolderLock, AWaitForAHeldLockEndsAtItsBound)
{
    const ConfinedFolder folder(test::tempPath(QStringLiteral("names")));
    ManualClock manual;
    const ScopedClock useManual(manual);
    std::optional<FolderLock> first(std::in_place, folder);
    ASSERT_TRUE(first->held());

    const FolderLock second(folder, 200);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.error(), EWOULDBLOCK);
    const int slept = std::accumulate(manual.sleeps().begin(), manual.sleeps().end(), 0);
    EXPECT_GE(slept, 200);
    EXPECT_LT(slept, 250);

    first.reset();
    const int before = int(manual.sleeps().size());
    const FolderLock third(folder, 200);
    EXPECT_TRUE(third.held());
    EXPECT_EQ(manual.sleeps().size(), before);
}

// A sticky folder every account writes: the first account to give a name
// there makes the lock under its own umask, and the next one must still be
// able to take it.
TEST(FolderLock, ALockMadeUnderATightUmaskIsTakenByTheNextAccount)
{
    const QString path = test::tempPath(QStringLiteral("everyone"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 01777), 0);
    test::letOtherUserReach(path);
    const auto takeAs = [&](unsigned uid) {
        return test::runAsUser(uid, uid, [&] {
            ::umask(077);
            const ConfinedFolder folder(path);
            return FolderLock(folder, 0).held() ? 1 : 0;
        });
    };
    EXPECT_EQ(takeAs(test::kOtherUserId), 1) << "the first account makes it";
    EXPECT_EQ(takeAs(4302), 1) << "the next account opens and takes it";
}

} // namespace
} // namespace qs
