#include "frame/ui/ProgramEntry.h"
#include "portal/ui/MainFrm.h"
#include "portal/PortalDemoCredentials.h"

int main(int argc, char** argv)
{
    // Only the local demo sets this up; see scripts/demo.
    qs::InstallDemoCredentials();
    return qs::ProgramEntry(argc, argv, [] { return std::make_unique<qs::TfrmQuillstackPortal>(); });
}
