#include "portal/net/PortalConfig.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// Where the client finds the service: built-in values, then
// "Settings-Custom.ini", then the environment.
TEST(PortalConfig, SettingsFileThenEnvironmentOverrideTheDefaults)
{
    const PortalConfig defaults = defaultPortalConfig();
    EXPECT_EQ(portalConfig().apiHost, defaults.apiHost);
    EXPECT_EQ(defaults.clientId.size(), 14);
    EXPECT_EQ(defaults.clientId.count(u'-'), 1);

    ASSERT_TRUE(TrySaveTextFile(
        GetDataRootPath() + QStringLiteral("/Settings-Custom.ini"),
        QStringLiteral("[Custom]\r\nFontName=Arial\r\nportalhost= portal.example.org:8443 \r\n"
                       "PortalCAFile=/etc/ssl/extra.pem\r\nPortalWebDomain=\r\n")));
    PortalConfig c = portalConfig();
    EXPECT_EQ(c.apiHost, QStringLiteral("portal.example.org:8443"));
    EXPECT_EQ(c.caFile, QStringLiteral("/etc/ssl/extra.pem"));
    EXPECT_EQ(c.webDomain, defaults.webDomain) << "an empty value keeps the default";
    EXPECT_EQ(c.clientId, defaults.clientId);

    qputenv("QS_PORTAL_HOST", "127.0.0.1:4443");
    c = portalConfig();
    qunsetenv("QS_PORTAL_HOST");
    EXPECT_EQ(c.apiHost, QStringLiteral("127.0.0.1:4443"));
    EXPECT_EQ(c.caFile, QStringLiteral("/etc/ssl/extra.pem"));
}

} // namespace
} // namespace qs
