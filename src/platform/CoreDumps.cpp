#include "platform/CoreDumps.h"

#include "platform/PlatformLog.h"

#include <QString>

#include <sys/prctl.h>

namespace qs {

bool refuseCoreDumps()
{
    if (qEnvironmentVariable("QS_ALLOW_CORE_DUMPS") == QLatin1String("1"))
        return false;
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        qCWarning(lcPlatform, "core dumps could not be turned off");
        return false;
    }
    return true;
}

} // namespace qs
