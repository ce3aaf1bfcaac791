#pragma once

#include <functional>

namespace qs {

// Every "let the window catch up" step of the portal client goes through
// here, so one place decides how events are pumped and tests can see it.
void ProcessPendingMessages();

// Waits ms milliseconds while the event loop keeps running (the window
// repaints; no blocking sleep). Tests install a hook that records the wait
// instead of spending it.
void WaitProcessingMessages(int ms);
using PortalWaitHook = std::function<void(int ms)>;
// nullptr (an empty function) restores the real wait.
void setPortalWaitHook(PortalWaitHook hook);

} // namespace qs
