#include "portal/PortalDemoCredentials.h"

#include "platform/CredentialStore.h"
#include "portal/net/PortalConfig.h"
#include "portal/PortalCore.h"

#include <QUrl>

namespace qs {

bool IsLoopbackPortalHost(const QString& AHost)
{
    const QUrl url(QStringLiteral("https://") + AHost.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !url.userInfo().isEmpty() || !url.path().isEmpty())
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

bool InstallDemoCredentials()
{
    const QString user = qEnvironmentVariable("QS_PORTAL_DEMO_USER").trimmed();
    const QString password = qEnvironmentVariable("QS_PORTAL_DEMO_PASSWORD");
    qunsetenv("QS_PORTAL_DEMO_USER");
    qunsetenv("QS_PORTAL_DEMO_PASSWORD");
    if (user.isEmpty() || password.isEmpty() || !IsLoopbackPortalHost(portalConfig().apiHost))
        return false;
    // Lives as long as the process; the store is never written to disk.
    static MemoryCredentialStore demoStore;
    demoStore.clear();
    demoStore.write(portalCredentialKey(user), password);
    setCredentialStore(&demoStore);
    return true;
}

} // namespace qs
