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

// The proxy variables as libcurl reads them. Each row: the variables set,
// the request's address, and what comes of them ("" direct, "desktop" when
// the environment leaves it to the desktop's settings, "unusable").
TEST(PortalProxy, EnvironmentIsReadAsLibcurlReadsIt)
{
    struct Case {
        const char* name;
        QList<std::pair<const char*, QByteArray>> variables;
        const char* url;
        QByteArray expected;
        const char* httpOnly = ""; // the variable that serves http alone, for a failure to name
    };
    const char* https = "https://api.example.net/v2";
    const char* http = "http://api.example.net/v2";
    const Case cases[] = {
        {"nothing set", {}, https, "desktop"},
        {"no scheme is an HTTP proxy",
         {{"https_proxy", "127.0.0.1:3128"}},
         https,
         "http://127.0.0.1:3128"},
        {"a name without scheme", {{"http_proxy", "proxy:3128"}}, http, "http://proxy:3128"},
        {"no port: libcurl's default", {{"https_proxy", "proxy"}}, https, "http://proxy"},
        {"https_proxy before HTTPS_PROXY",
         {{"https_proxy", "http://lower:1"}, {"HTTPS_PROXY", "http://upper:2"}},
         https,
         "http://lower:1"},
        {"HTTPS_PROXY alone", {{"HTTPS_PROXY", "http://upper:2"}}, https, "http://upper:2"},
        // HTTPS never takes the proxy of plain HTTP.
        {"http_proxy does not serve https",
         {{"http_proxy", "http://web:3"}},
         https,
         "",
         "http_proxy"},
        {"http_proxy serves http", {{"http_proxy", "http://web:3"}}, http, "http://web:3"},
        {"HTTP_PROXY is never read", {{"HTTP_PROXY", "http://web:3"}}, http, ""},
        {"HTTP_PROXY does not serve https",
         {{"HTTP_PROXY", "http://web:3"}},
         https,
         "",
         "HTTP_PROXY"},
        {"all_proxy serves https beside http_proxy",
         {{"http_proxy", "http://web:3"}, {"all_proxy", "http://all:4"}},
         https,
         "http://all:4"},
        {"no_proxy exempts beside http_proxy",
         {{"http_proxy", "http://web:3"}, {"no_proxy", "*"}},
         https,
         ""},
        {"all_proxy when no other",
         {{"all_proxy", "socks5h://all:4"}, {"ALL_PROXY", "http://every:5"}},
         https,
         "socks5h://all:4"},
        {"ALL_PROXY alone", {{"ALL_PROXY", "http://every:5"}}, http, "http://every:5"},
        {"https_proxy before all_proxy",
         {{"all_proxy", "http://all:4"}, {"https_proxy", "http://s:6"}},
         https,
         "http://s:6"},
        {"an empty value counts as unset",
         {{"https_proxy", ""}, {"HTTPS_PROXY", "http://upper:2"}},
         https,
         "http://upper:2"},
        {"an HTTPS proxy", {{"https_proxy", "HTTPS://secure:443"}}, https, "https://secure:443"},
        {"an IPv6 proxy", {{"https_proxy", "[fd00::5]:3128"}}, https, "http://[fd00::5]:3128"},
        {"an unknown scheme", {{"https_proxy", "ftp://proxy:21"}}, https, "unusable"},
        {"no host", {{"https_proxy", "http://:3128"}}, https, "unusable"},
        {"no_proxy=* alone", {{"https_proxy", "http://p:1"}, {"no_proxy", "*"}}, https, ""},
        {"no_proxy before NO_PROXY",
         {{"https_proxy", "http://p:1"}, {"no_proxy", "other.net"}, {"NO_PROXY", "*"}},
         https,
         "http://p:1"},
        {"NO_PROXY alone", {{"https_proxy", "http://p:1"}, {"NO_PROXY", "example.net"}}, https, ""},
        // Without a proxy variable the desktop decides, but the exemption holds.
        {"no_proxy without a proxy variable", {{"no_proxy", "other.net"}}, https, "desktop"},
        {"no_proxy exempts from the desktop's", {{"no_proxy", "*"}}, https, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = [&c](const char* name) {
            for (const auto& [variable, value] : c.variables)
                if (qstrcmp(variable, name) == 0)
                    return value;
            return QByteArray();
        };
        const std::optional<CurlProxy> p =
            environmentProxyFor(QUrl(QString::fromLatin1(c.url)), read);
        if (c.expected == "desktop") {
            EXPECT_FALSE(p.has_value());
            continue;
        }
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->httpOnlyVariable, QString::fromLatin1(c.httpOnly));
        if (c.expected == "unusable") {
            EXPECT_EQ(p->unusableVariable, QStringLiteral("https_proxy"));
            EXPECT_FALSE(p->isDirect());
            EXPECT_TRUE(p->address.isEmpty());
        } else {
            EXPECT_EQ(p->address, c.expected);
            EXPECT_EQ(p->isDirect(), c.expected.isEmpty());
        }
    }
}

// Credentials in a variable's address go to the proxy, decoded, and leave
// the address and host, which the log may show.
TEST(PortalProxy, CredentialsLeaveTheAddress)
{
    const CurlProxy p = curlProxyFromValue(
        "http://agent:pr0xy%3As3cret%40x@proxy.example.net:3128/", "https_proxy");
    EXPECT_EQ(p.address, QByteArrayLiteral("http://proxy.example.net:3128"));
    EXPECT_EQ(p.host, QStringLiteral("proxy.example.net"));
    EXPECT_EQ(p.user, QByteArrayLiteral("agent"));
    EXPECT_EQ(p.password, QByteArrayLiteral("pr0xy:s3cret@x"));
    // Without a scheme too.
    const CurlProxy bare = curlProxyFromValue("agent:pw@127.0.0.1:3128", "https_proxy");
    EXPECT_EQ(bare.address, QByteArrayLiteral("http://127.0.0.1:3128"));
    EXPECT_EQ(bare.user, QByteArrayLiteral("agent"));
    EXPECT_EQ(bare.password, QByteArrayLiteral("pw"));
}

// The credentials are bytes, decoded as libcurl decodes them: each "%XX" to
// its byte, any other "%" kept as it stands. A control character makes
// libcurl refuse the address, so the proxy is unusable rather than sent a
// user name cut short; so does a blank or DEL written as it stands, which
// libcurl takes only encoded.
TEST(PortalProxy, CredentialsAreDecodedToBytes)
{
    struct Case {
        QByteArray value;
        QByteArray user;
        QByteArray password;
    };
    const Case cases[] = {
        {"http://a%zz%41:p@proxy:1", "a%zzA", "p"},
        {"http://a%%41:p%@proxy:1", "a%A", "p%"},
        {"http://%:%@proxy:1", "%", "%"},
        {"http://a%4:p%2@proxy:1", "a%4", "p%2"},
        // Not UTF-8, and UTF-8: the bytes as they are.
        {"http://a%e9b:p%FF@proxy:1",
         "a\xe9"
         "b",
         "p\xff"},
        {"http://%c3%a9:x@proxy:1", "\xc3\xa9", "x"},
        {"http://a\xe9"
         "b:p@proxy:1",
         "a\xe9"
         "b",
         "p"},
        {"http://a%20b%7F:p%3a@proxy:1", "a b\x7f", "p:"},
        // A password without a user name, and the other way round.
        {"http://:secret@proxy:1", "", "secret"},
        {"http://agent@proxy:1", "agent", ""},
        {"http://agent:@proxy:1", "agent", ""},
        {"agent:pw%40x@proxy:1", "agent", "pw@x"},
        {"http://proxy:1", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const CurlProxy p = curlProxyFromValue(c.value, QStringLiteral("https_proxy"));
        EXPECT_EQ(p.address, QByteArrayLiteral("http://proxy:1"));
        EXPECT_EQ(p.user.toHex(' ').toStdString(), c.user.toHex(' ').toStdString());
        EXPECT_EQ(p.password.toHex(' ').toStdString(), c.password.toHex(' ').toStdString());
    }
    for (const char* value :
         {"http://a%00b:p@proxy:1", "http://a:p%0A@proxy:1", "http://a%1f:p@proxy:1",
          "http://a b:p@proxy:1", "http://a:p w@proxy:1", "a b:p@proxy:1", "http://a\x7f:p@proxy:1",
          "http://a:p@proxy:1/x y"}) {
        SCOPED_TRACE(value);
        const CurlProxy p = curlProxyFromValue(value, QStringLiteral("https_proxy"));
        EXPECT_EQ(p.unusableVariable, QStringLiteral("https_proxy"));
        EXPECT_TRUE(p.address.isEmpty());
        EXPECT_TRUE(p.user.isEmpty());
    }
}

// libcurl is handed the credentials in the address, each byte but the
// unreserved ones percent-encoded, so that its one decoding gives the bytes
// back whatever they hold ("%" included); its error text loses them
// wherever it quotes that address, also when it cuts the quote short.
TEST(PortalProxy, CredentialsGoToLibcurlEncodedInTheAddress)
{
    const struct {
        QByteArray value;
        QByteArray address;
    } cases[] = {
        {"http://agent:100%25Beer@proxy:1", "http://agent:100%25Beer@proxy:1"},
        {"http://ag%40ent:p%2541w@proxy:1", "http://ag%40ent:p%2541w@proxy:1"},
        {"http://a%zz:p%e9%3a%2F~-._@proxy:1", "http://a%25zz:p%E9%3A%2F~-._@proxy:1"},
        {"http://:s3cret@proxy:1", "http://:s3cret@proxy:1"},
        {"http://agent@proxy:1", "http://agent:@proxy:1"},
        {"http://proxy:1", "http://proxy:1"},
        {"socks5h://a:b@proxy:1", "socks5h://a:b@proxy:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const CurlProxy p = curlProxyFromValue(c.value, QStringLiteral("https_proxy"));
        EXPECT_EQ(curlProxyAddress(p), c.address);
        // Decoded once, the bytes the variable meant.
        const QUrl once = QUrl::fromEncoded(curlProxyAddress(p));
        EXPECT_EQ(QByteArray::fromPercentEncoding(once.userName(QUrl::FullyEncoded).toLatin1()),
                  p.user);
        EXPECT_EQ(QByteArray::fromPercentEncoding(once.password(QUrl::FullyEncoded).toLatin1()),
                  p.password);
    }
    EXPECT_EQ(curlProxyAddress(CurlProxy{}), QByteArray());

    const CurlProxy p = curlProxyFromValue("http://agent:s3%25cret@proxy:1", "https_proxy");
    const struct {
        QByteArray error;
        QByteArray shown;
    } errors[] = {
        {"Unsupported proxy syntax in 'http://agent:s3%25cret@proxy:1'",
         "Unsupported proxy syntax in 'http://proxy:1'"},
        {"'http://agent:s3%25cret@proxy:1' and 'http://agent:s3%25cret@proxy:1'",
         "'http://proxy:1' and 'http://proxy:1'"},
        {"Unsupported proxy syntax in 'http://agent:s3%2", "Unsupported proxy syntax in 'http://"},
        {"Failed to connect to proxy port 1", "Failed to connect to proxy port 1"},
        {"see http://other.example/", "see http://other.example/"},
    };
    for (const auto& e : errors)
        EXPECT_EQ(withoutProxyCredentials(e.error, p), e.shown) << e.error.toStdString();
}

TEST(PortalProxy, NoProxyEntries)
{
    struct Case {
        const char* host;
        const char* noProxy;
        bool exempt;
    };
    const Case cases[] = {
        {"api.example.net", "*", true},
        {"api.example.net", "", false},
        // "*" is a wildcard only alone.
        {"api.example.net", "*.example.net", false},
        {"api.example.net", "api.example.net", true},
        {"API.Example.NET", "api.example.net", true},
        {"api.example.net.", "api.example.net", true},
        {"api.example.net", "api.example.net.", true},
        // A domain and what lies below it, with or without the leading dot.
        {"api.example.net", "example.net", true},
        {"api.example.net", ".example.net", true},
        {"example.net", ".example.net", true},
        {"myexample.net", "example.net", false},
        {"example.net", "api.example.net", false},
        // Several entries, apart by commas and blanks.
        {"api.example.net", "localhost, other.org ,example.net", true},
        {"api.example.net", "localhost other.org\texample.net", true},
        {"api.example.net", ",,other.org,,", false},
        // The request's port plays no part; an entry with a port matches nothing.
        {"api.example.net", "api.example.net:8443", false},
        // Addresses: exactly, or by a range.
        {"10.1.2.3", "10.1.2.3", true},
        {"10.1.2.3", "10.1.2.4", false},
        {"10.1.2.3", "10.0.0.0/8", true},
        {"10.1.2.3", "10.1.0.0/16", true},
        {"10.1.2.3", "192.168.0.0/16", false},
        {"10.1.2.3", "10.1.2.0/33", false},
        {"10.1.2.3", "10/8", false},
        {"fd00::5", "fd00::5", true},
        {"fd00::5", "fd00::/16", true},
        {"fd00::5", "fe80::/10", false},
        // A name entry never matches an address, nor the other way round.
        {"10.1.2.3", "1.2.3", false},
        {"fd00::5", "10.0.0.0/8", false},
        {"api.example.net", "10.0.0.0/8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " / " + c.noProxy);
        EXPECT_EQ(noProxyMatches(QString::fromLatin1(c.host), c.noProxy), c.exempt);
    }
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
