/*
 * Builds the portal connection settings from built-in defaults, then a Settings-Custom.ini under
 * the data root, then environment variables. Each later source replaces a value only when its
 * trimmed text is non-empty.
 */
#include "portal/net/PortalConfig.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "platform/StringList.h"

namespace qs {

namespace {

// A key that is missing or holds only spaces leaves the value as it was, so a blank line in the
// file cannot erase a default.
void overrideFromFile(QString& value, const StringList& file, const QString& key)
{
    const QString v = file.value(key).trimmed();
    if (!v.isEmpty())
        value = v;
}

// The same rule for the environment: an unset or blank variable keeps the earlier value.
void overrideFromEnv(QString& value, const char* name)
{
    const QString v = qEnvironmentVariable(name).trimmed();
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
    // "Settings-Custom.ini" first, then the environment, which wins.
    QString text;
    // A missing or unreadable file skips this step, and the environment still applies.
    if (TryLoadTextFile(GetDataRootPath() + QStringLiteral("/Settings-Custom.ini"), text)) {
        const StringList file = StringList::fromText(text);
        overrideFromFile(c.apiHost, file, QStringLiteral("PortalHost"));
        overrideFromFile(c.clientId, file, QStringLiteral("PortalClientID"));
        overrideFromFile(c.webDomain, file, QStringLiteral("PortalWebDomain"));
        overrideFromFile(c.caFile, file, QStringLiteral("PortalCAFile"));
    }
    overrideFromEnv(c.apiHost, "QS_PORTAL_HOST");
    overrideFromEnv(c.clientId, "QS_PORTAL_CLIENT_ID");
    overrideFromEnv(c.webDomain, "QS_PORTAL_WEB_DOMAIN");
    overrideFromEnv(c.caFile, "QS_PORTAL_CA_FILE");
    return c;
}

} // namespace qs
