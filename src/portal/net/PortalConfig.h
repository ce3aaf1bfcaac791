#pragma once

#include <QString>

namespace qs {

// Where the portal service lives and what the client calls itself there.
// Built-in defaults, overridden by environment variables (QS_PORTAL_HOST may
// carry ":port", which the emulator needs).
struct PortalConfig {
    QString apiHost;   // host name, optionally with ":port"; no scheme
    QString clientId;  // OAuth client identifier of the password grant
    QString webDomain; // domain behind an account's web address
    QString caFile;    // extra trusted CA certificates (PEM); empty for none
};

PortalConfig defaultPortalConfig();
// The defaults with the environment's overrides applied.
PortalConfig portalConfig();

} // namespace qs
