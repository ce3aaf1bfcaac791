#pragma once

namespace qs {

// A core file of the signed-in program would hold the access token and the
// password. The program therefore marks itself non-dumpable at start (no
// core file, and no debugger of the same user may attach), unless the
// environment variable QS_ALLOW_CORE_DUMPS is "1": a developer's way to get
// a dump or attach a debugger. True when dumps are refused now.
bool refuseCoreDumps();

// With SSLKEYLOGFILE in the environment, the TLS library writes every
// connection's secrets to that file, and with them anyone holding a capture
// reads the token and the password. The variable is dropped at start under
// the same rule as core dumps. True when it is gone (or never was there).
bool dropTlsKeyLog();

} // namespace qs
