#pragma once

namespace qs {

// The program block: hands over to a running first copy, or creates the main
// window and runs the event loop. Returns the process exit code.
int ProgramEntry(int argc, char** argv);

} // namespace qs
