#include "portal/PortalDemoCredentials.h"

#include "platform/CredentialStore.h"
#include "portal/PortalCore.h"
#include "portal/net/PortalConfig.h"

#include <QUrl>

#include <cerrno>

#include <unistd.h>

namespace qs {

namespace {

// The password as the demo hands it over: all a descriptor gives, at most a
// few hundred bytes; the descriptor is closed either way. Standard input and
// output are never taken for it.
QString readPasswordFrom(const QString& AFd)
{
    bool ok = false;
    const int fd = AFd.trimmed().toInt(&ok);
    if (!ok || fd < 3)
        return {};
    QByteArray bytes;
    char buffer[256];
    while (bytes.size() <= 512) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    if (bytes.size() > 512)
        return {};
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

} // namespace

bool IsLoopbackPortalHost(const QString& AHost)
{
    const QUrl url(QStringLiteral("https://") + AHost.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !url.userInfo().isEmpty() || !url.path().isEmpty())
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

bool InstallDemoCredentials()
{
    const QString user = qEnvironmentVariable("QS_PORTAL_DEMO_USER").trimmed();
    const QString fd = qEnvironmentVariable("QS_PORTAL_DEMO_PASSWORD_FD");
    qunsetenv("QS_PORTAL_DEMO_USER");
    qunsetenv("QS_PORTAL_DEMO_PASSWORD_FD");
    const QString password = fd.isEmpty() ? QString() : readPasswordFrom(fd);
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
