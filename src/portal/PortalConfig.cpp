/*
 * Builds the portal's connection settings: fixed defaults for host, client id and web domain, each
 * of which, and the CA file, an environment variable may replace.
 */
#include "portal/PortalConfig.h"

namespace qs {

namespace {

void overrideFromEnv(QString& value, const char* name)
{
    const QString v = qEnvironmentVariable(name).trimmed();
    // An unset or blank variable keeps the current value; a set one is used trimmed.
    if (!v.isEmpty())
        value = v;
}

} // namespace

PortalConfig defaultPortalConfig()
{
    PortalConfig c;
    c.apiHost = QStringLiteral("api.quillstack-portal.net");
    c.clientId = QStringLiteral("qstack-desktop");
    c.webDomain = QStringLiteral("quillstack-portal.net");
    return c;
}

PortalConfig portalConfig()
{
    PortalConfig c = defaultPortalConfig();
    overrideFromEnv(c.apiHost, "QS_PORTAL_HOST");
    overrideFromEnv(c.clientId, "QS_PORTAL_CLIENT_ID");
    overrideFromEnv(c.webDomain, "QS_PORTAL_WEB_DOMAIN");
    // No default is set here for the CA file.
    overrideFromEnv(c.caFile, "QS_PORTAL_CA_FILE");
    return c;
}

} // namespace qs
