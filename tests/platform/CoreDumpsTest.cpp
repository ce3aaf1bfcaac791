/*
 * Checks that refuseCoreDumps and dropTlsKeyLog act on this process unless QS_ALLOW_CORE_DUMPS
 * allows dumps; of the values tried, only "1" does. Each test holds a DumpableAgain, so later
 * tests start dumpable with the variable unset.
 */
#include "platform/CoreDumps.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <sys/prctl.h>

namespace qs {
namespace {

// Puts this test process back as it was: dumpable, variable unset.
struct DumpableAgain {
    // Runs on scope exit, even when an ASSERT returns from the test early.
    ~DumpableAgain()
    {
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        qunsetenv("QS_ALLOW_CORE_DUMPS");
    }
};

TEST(CoreDumps, RefusedAtStartUnlessADeveloperAllowsThem)
{
    DumpableAgain restore;
    // The process must start dumpable, or a refusal could not be told from the start state.
    ASSERT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    const struct {
        const char* variable; // nullptr: unset
        bool refused;
    } cases[] = {{nullptr, true}, {"1", false}, {"0", true}, {"", true}, {"yes", true}};
    for (const auto& c : cases) {
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        if (c.variable)
            qputenv("QS_ALLOW_CORE_DUMPS", QByteArray(c.variable));
        else
            qunsetenv("QS_ALLOW_CORE_DUMPS");
        EXPECT_EQ(refuseCoreDumps(), c.refused) << (c.variable ? c.variable : "(unset)");
        EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), c.refused ? 0 : 1)
            << (c.variable ? c.variable : "(unset)");
    }
}

TEST(CoreDumps, TlsKeyLogIsDroppedUnlessADeveloperAllowsDumps)
{
    DumpableAgain restore;
    const struct {
        const char* allow; // nullptr: unset
        bool dropped;
    } cases[] = {{nullptr, true}, {"1", false}, {"0", true}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allow ? c.allow : "(unset)");
        if (c.allow)
            qputenv("QS_ALLOW_CORE_DUMPS", QByteArray(c.allow));
        else
            qunsetenv("QS_ALLOW_CORE_DUMPS");
        // Set again each round, since a call that drops it unsets it.
        qputenv("SSLKEYLOGFILE", "/tmp/keys.log");
        EXPECT_EQ(dropTlsKeyLog(), c.dropped);
        EXPECT_EQ(qEnvironmentVariableIsSet("SSLKEYLOGFILE"), !c.dropped);
    }
    // DumpableAgain does not clear this variable, so it is removed here.
    qunsetenv("SSLKEYLOGFILE");
}

} // namespace
} // namespace qs
