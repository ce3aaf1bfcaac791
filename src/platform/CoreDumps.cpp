/*
 * Turns off core dumps and drops the TLS key log, each unless the developer variable is exactly
 * "1".
 */
#include "platform/CoreDumps.h"

#include "platform/PlatformLog.h"

#include <QString>

#include <sys/prctl.h>

namespace qs {

namespace {

// A developer's way to look inside the running program.
bool developerAllowsDumps()
{
    return qEnvironmentVariable("QS_ALLOW_CORE_DUMPS") == QLatin1String("1");
}

} // namespace

bool refuseCoreDumps()
{
    if (developerAllowsDumps())
        return false;
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        qCWarning(lcPlatform, "core dumps could not be turned off");
        return false;
    }
    return true;
}

bool dropTlsKeyLog()
{
    // With dumps allowed, the key log is left in place; true only when it was never set.
    if (developerAllowsDumps())
        return !qEnvironmentVariableIsSet("SSLKEYLOGFILE");
    return qunsetenv("SSLKEYLOGFILE");
}

} // namespace qs
