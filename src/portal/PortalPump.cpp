/*
 * Routes every portal wait through a process-wide hook, which a registered cache reset clears.
 * Without a hook, the wait runs a nested event loop until a single-shot timer quits it.
 */
#include "portal/PortalPump.h"

#include "platform/CacheReset.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace qs {

namespace {

PortalWaitHook& waitHook()
{
    static PortalWaitHook hook;
    return hook;
}

void resetWaitHook()
{
    waitHook() = nullptr;
}

QS_REGISTER_CACHE_RESET(&resetWaitHook);

} // namespace

void ProcessPendingMessages()
{
    QCoreApplication::processEvents();
}

void WaitProcessingMessages(int ms)
{
    if (ms <= 0)
        return;
    if (waitHook()) {
        waitHook()(ms);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void setPortalWaitHook(PortalWaitHook hook)
{
    waitHook() = std::move(hook);
}

} // namespace qs
