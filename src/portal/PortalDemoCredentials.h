#pragma once

#include <QString>

namespace qs {

// True for a portal host on this machine ("127.0.0.1", "localhost" or
// "[::1]", with or without ":port").
bool IsLoopbackPortalHost(const QString& AHost);

// The demo's way in: with QS_PORTAL_DEMO_USER and QS_PORTAL_DEMO_PASSWORD
// set and the portal host on this machine (the local emulator), the password
// is put into an in-memory credential store for that user, so the program
// signs in without touching the desktop's keychain. Both variables are
// removed from the environment either way, so no child process sees them.
// False (nothing installed) for any other host.
bool InstallDemoCredentials();

} // namespace qs
