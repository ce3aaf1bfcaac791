#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QNetworkProxy;
class QUrl;

namespace qs {

// The proxy one request goes through, as libcurl takes it.
struct CurlProxy {
    QByteArray address;  // "http://host:port" or "socks5h://host:port"; empty: straight to the host
    QByteArray user;     // the proxy's credentials; never logged
    QByteArray password; // (every other field may be)
    QString host;        // for the log

    bool isDirect() const { return address.isEmpty(); }
};

// The system's proxy for url, as Qt finds it: the desktop's settings, a
// PAC file, http_proxy, https_proxy and no_proxy. A loopback host goes
// direct. Called on the thread that starts the request, never on the
// transfer's worker (Qt's lookup may run the desktop's PAC script).
CurlProxy systemProxyFor(const QUrl& url);

// The first of Qt's answers that serves url (a tunnel for HTTPS); direct
// when it is "no proxy" or none serves.
CurlProxy curlProxyFrom(const QList<QNetworkProxy>& proxies, const QUrl& url);

} // namespace qs
