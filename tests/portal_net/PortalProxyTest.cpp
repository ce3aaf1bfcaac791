#include "portal/net/PortalProxy.h"

#include "support/ConnectProxy.h"

#include <gtest/gtest.h>

#include <QNetworkProxy>
#include <QUrl>

namespace qs {
namespace {

TEST(PortalProxy, QtsAnswerBecomesLibcurlsProxy)
{
    const QUrl https(QStringLiteral("https://api.example.net/v2/accounts"));
    const QUrl http(QStringLiteral("http://api.example.net/v2/accounts"));
    const QNetworkProxy direct(QNetworkProxy::NoProxy);
    const QNetworkProxy web(QNetworkProxy::HttpProxy, QStringLiteral("proxy.example.net"), 3128,
                            QStringLiteral("agent"), QStringLiteral("pa:ss word"));
    const QNetworkProxy socks(QNetworkProxy::Socks5Proxy, QStringLiteral("fd00::5"), 1080);
    const QNetworkProxy caching(QNetworkProxy::HttpCachingProxy, QStringLiteral("cache"), 8080);
    const QNetworkProxy ftp(QNetworkProxy::FtpCachingProxy, QStringLiteral("ftp"), 2121);
    const QNetworkProxy noPort(QNetworkProxy::HttpProxy, QStringLiteral("proxy"), 0);
    struct Case {
        const char* name;
        QList<QNetworkProxy> answer;
        QUrl url;
        QByteArray address;
    };
    const Case cases[] = {
        {"nothing", {}, https, ""},
        {"direct", {direct, web}, https, ""},
        {"http", {web, direct}, https, "http://proxy.example.net:3128"},
        // The proxy looks the name up; an IPv6 host in brackets.
        {"socks5", {socks}, https, "socks5h://[fd00::5]:1080"},
        // A caching proxy cannot tunnel TLS, nor does an FTP proxy serve.
        {"caching for https", {caching, ftp, web}, https, "http://proxy.example.net:3128"},
        {"caching for http", {caching}, http, "http://cache:8080"},
        {"no usable one", {ftp}, https, ""},
        {"no port", {noPort}, https, "http://proxy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CurlProxy p = curlProxyFrom(c.answer, c.url);
        EXPECT_EQ(p.address, c.address);
        EXPECT_EQ(p.isDirect(), c.address.isEmpty());
    }
    // Credentials decoded and apart from the address, which the log may show.
    const CurlProxy p = curlProxyFrom({web}, https);
    EXPECT_EQ(p.user, QByteArrayLiteral("agent"));
    EXPECT_EQ(p.password, QByteArrayLiteral("pa:ss word"));
    EXPECT_EQ(p.host, QStringLiteral("proxy.example.net"));
    EXPECT_FALSE(p.address.contains("agent"));
}

TEST(PortalProxy, LoopbackGoesDirectWhateverTheSystemSays)
{
    test::ProxyEnvironment environment;
    environment.set("https_proxy", QStringLiteral("http://proxy.example.net:3128"));
    EXPECT_TRUE(systemProxyFor(QUrl(QStringLiteral("https://127.0.0.1:8443/x"))).isDirect());
    EXPECT_TRUE(systemProxyFor(QUrl(QStringLiteral("https://localhost:8443/x"))).isDirect());
    EXPECT_EQ(systemProxyFor(QUrl(QStringLiteral("https://api.example.net/x"))).address,
              QByteArrayLiteral("http://proxy.example.net:3128"));
}

} // namespace
} // namespace qs
