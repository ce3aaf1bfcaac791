// The lock on a folder's names: a wait ends at its bound, on the program's
// clock, and a freed lock is had at once.
#include "platform/FolderLock.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include <cerrno>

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

} // namespace
} // namespace qs
