#include "portal/net/PortalProxy.h"

#include "portal/net/PortalTransportDetail.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QUrl>

namespace qs {

namespace {

// libcurl's name for the kind of proxy; empty when it cannot carry url.
QByteArray curlScheme(const QNetworkProxy& proxy, const QUrl& url)
{
    switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
        return QByteArrayLiteral("http");
    // The proxy looks the host name up, as it did for Qt.
    case QNetworkProxy::Socks5Proxy:
        return QByteArrayLiteral("socks5h");
    // A caching proxy cannot tunnel TLS.
    case QNetworkProxy::HttpCachingProxy:
        return url.scheme() == QLatin1String("https") ? QByteArray() : QByteArrayLiteral("http");
    default:
        return {};
    }
}

} // namespace

CurlProxy curlProxyFrom(const QList<QNetworkProxy>& proxies, const QUrl& url)
{
    for (const QNetworkProxy& proxy : proxies) {
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy)
            return {};
        const QByteArray scheme = curlScheme(proxy, url);
        if (scheme.isEmpty() || proxy.hostName().isEmpty())
            continue;
        QUrl address;
        address.setScheme(QString::fromLatin1(scheme));
        address.setHost(proxy.hostName());
        // Without a port libcurl takes its default.
        if (proxy.port() > 0)
            address.setPort(proxy.port());
        CurlProxy out;
        out.address = address.toEncoded();
        out.user = proxy.user().toUtf8();
        out.password = proxy.password().toUtf8();
        out.host = address.host();
        return out;
    }
    return {};
}

CurlProxy systemProxyFor(const QUrl& url)
{
    if (transport_detail::isLoopbackHost(url.host()))
        return {};
    return curlProxyFrom(QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url)), url);
}

} // namespace qs
