/*
 * Starts the program through qs::ProgramEntry, handing it a factory for the portal main window.
 */
#include "frame/ui/ProgramEntry.h"
#include "portal/MainFrm.h"

int main(int argc, char** argv)
{
    return qs::ProgramEntry(argc, argv, [] { return std::make_unique<qs::TfrmQuillstackPortal>(); });
}
