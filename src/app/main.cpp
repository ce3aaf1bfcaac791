#include "data/core/DataCore.h"
#include "frame/ui/ProgramEntry.h"
#include "platform/CoreDumps.h"
#include "portal/PortalDemoCredentials.h"
#include "portal/ui/MainFrm.h"

int main(int argc, char** argv)
{
    // Before the password or a token is in memory.
    qs::refuseCoreDumps();
    // Before libcurl is loaded: it reads the variable then.
    qs::dropTlsKeyLog();
    // Only the local demo sets this up; see scripts/demo.
    qs::InstallDemoCredentials();
    qs::ProgramHooks hooks;
    // The suite's data model loads once the window is up; the older-database
    // check runs with it, as at every suite start.
    hooks.afterMainWindowShown = [] { qs::InitializeData(true); };
    hooks.dataModelCleanUp = [] { qs::FinalizeDataCore(); };
    return qs::ProgramEntry(
        argc, argv, [] { return std::make_unique<qs::TfrmQuillstackPortal>(); }, hooks);
}
