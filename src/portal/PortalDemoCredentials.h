#pragma once

#include <QString>

namespace qs {

// True for a portal host on this machine ("127.0.0.1", "localhost" or
// "[::1]", with or without ":port").
bool IsLoopbackPortalHost(const QString& AHost);

// The demo's way in: with QS_PORTAL_DEMO_USER set, the password readable on
// the descriptor named by QS_PORTAL_DEMO_PASSWORD_FD (a pipe or a private
// file, never the environment, which stays readable for the life of the
// process) and the portal host on this machine (the local emulator), the
// password is put into an in-memory credential store for that user, so the
// program signs in without touching the desktop's keychain. Both variables
// are removed from the environment and the descriptor is closed either way,
// so no child process sees them. False (nothing installed) for any other host.
bool InstallDemoCredentials();

} // namespace qs
