#include "portal/net/PortalProxy.h"

#include "portal/net/PortalTransportDetail.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QUrl>

#include <arpa/inet.h>

#include <algorithm>
#include <initializer_list>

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

// "scheme://host[:port]", an IPv6 host in brackets; without a port libcurl
// takes its default.
CurlProxy proxyAt(const QString& scheme, const QString& host, int port)
{
    QUrl address;
    address.setScheme(scheme);
    address.setHost(host);
    if (port > 0)
        address.setPort(port);
    CurlProxy out;
    out.address = address.toEncoded();
    out.host = address.host();
    return out;
}

// An address in the strict forms libcurl reads (a dotted quad, IPv6
// text); a null address for anything else, "127.1" included.
QHostAddress strictAddress(const QByteArray& text)
{
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return QHostAddress(ntohl(v4.s_addr));
    if (::inet_pton(AF_INET6, text.constData(), &v6) == 1)
        return QHostAddress(v6.s6_addr);
    return {};
}

bool addressEntryMatches(const QHostAddress& host, const QByteArray& entry)
{
    const qsizetype slash = entry.indexOf('/');
    const QHostAddress network = strictAddress(slash < 0 ? entry : entry.left(slash));
    if (network.isNull() || network.protocol() != host.protocol())
        return false;
    bool ok = true;
    const uint bits = slash < 0 ? 0 : entry.mid(slash + 1).toUInt(&ok);
    const uint width = host.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
    if (!ok || bits > width)
        return false;
    // As in libcurl, no width (or 0) means the one address.
    if (bits == 0 || bits == width)
        return host.isEqual(network);
    return host.isInSubnet(network, int(bits));
}

bool nameEntryMatches(const QByteArray& name, QByteArray entry)
{
    if (entry.endsWith('.'))
        entry.chop(1);
    if (entry.startsWith('.'))
        entry.remove(0, 1);
    if (entry.isEmpty() || entry.size() > name.size())
        return false;
    if (entry.size() < name.size() && name.at(name.size() - entry.size() - 1) != '.')
        return false;
    return name.right(entry.size()).compare(entry, Qt::CaseInsensitive) == 0;
}

// The credentials of a proxy variable's value as written: before the last
// "@" of the part between "://" (if any) and the path, where the address
// reader takes the host to start.
QByteArray userInfoOf(const QByteArray& text)
{
    const qsizetype scheme = text.indexOf("://");
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = start;
    while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#')
        ++end;
    const qsizetype at = end > start ? text.lastIndexOf('@', end - 1) : -1;
    return at < start ? QByteArray() : text.mid(start, at - start);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// As libcurl decodes a proxy's credentials: each "%XX" to its byte (text or
// not), any other "%" kept. nullopt for a control character, which makes
// libcurl refuse the whole address.
std::optional<QByteArray> decodedCredential(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            c = char(QByteArray::fromHex(text.mid(i + 1, 2)).at(0));
            i += 2;
        }
        if (uchar(c) < 0x20)
            return std::nullopt;
        out.append(c);
    }
    return out;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A blank or a control character as it stands (not "%XX") anywhere in a
// proxy's address: libcurl refuses such an address whole.
bool hasRawBlankOrControl(const QByteArray& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](char c) { return uchar(c) <= 0x20 || uchar(c) == 0x7f; });
}

QByteArray firstSet(const EnvironmentReader& read, std::initializer_list<const char*> names,
                    QString* which)
{
    for (const char* name : names) {
        const QByteArray value = read(name);
        if (!value.isEmpty()) {
            *which = QString::fromLatin1(name);
            return value;
        }
    }
    return {};
}

} // namespace

bool noProxyMatches(const QString& host, const QByteArray& noProxy)
{
    if (host.isEmpty() || noProxy.isEmpty())
        return false;
    if (noProxy == "*")
        return true;
    const QHostAddress address = strictAddress(host.toLatin1());
    QByteArray name = host.toUtf8();
    if (name.endsWith('.'))
        name.chop(1);
    qsizetype i = 0;
    while (i < noProxy.size()) {
        while (i < noProxy.size() && (isBlank(noProxy[i]) || noProxy[i] == ','))
            ++i;
        const qsizetype start = i;
        while (i < noProxy.size() && !isBlank(noProxy[i]) && noProxy[i] != ',')
            ++i;
        const QByteArray entry = noProxy.mid(start, i - start);
        if (entry.isEmpty())
            continue;
        if (address.isNull() ? nameEntryMatches(name, entry) : addressEntryMatches(address, entry))
            return true;
    }
    return false;
}

CurlProxy curlProxyFromValue(const QByteArray& value, const QString& variable)
{
    const QByteArray text = value.trimmed();
    const QUrl url = QUrl::fromEncoded(text.contains("://") ? text : "http://" + text);
    const QString scheme = url.scheme().toLower();
    static const QStringList kSchemes{"http",   "https",   "socks4", "socks4a",
                                      "socks5", "socks5h", "socks"};
    CurlProxy unusable;
    unusable.unusableVariable = variable;
    if (!url.isValid() || url.host().isEmpty() || !kSchemes.contains(scheme) ||
        hasRawBlankOrControl(text))
        return unusable;
    const QByteArray userInfo = userInfoOf(text);
    const qsizetype colon = userInfo.indexOf(':');
    const std::optional<QByteArray> user =
        decodedCredential(colon < 0 ? userInfo : userInfo.left(colon));
    const std::optional<QByteArray> password =
        decodedCredential(colon < 0 ? QByteArray() : userInfo.mid(colon + 1));
    if (!user || !password)
        return unusable;
    CurlProxy out = proxyAt(scheme, url.host(), url.port());
    out.user = *user;
    out.password = *password;
    return out;
}

std::optional<CurlProxy> environmentProxyFor(const QUrl& url, const EnvironmentReader& read)
{
    QString which;
    if (noProxyMatches(url.host(), firstSet(read, {"no_proxy", "NO_PROXY"}, &which)))
        return CurlProxy{};
    // HTTP_PROXY counts although it is never used: the desktop's lookup
    // would read it as a proxy.
    if (firstSet(
            read,
            {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"},
            &which)
            .isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Never the upper-case HTTP_PROXY, as in libcurl: a web request's
    // "Proxy:" header may set it (in a CGI program).
    QByteArray value = scheme == QLatin1String("https")
                           ? firstSet(read, {"https_proxy", "HTTPS_PROXY"}, &which)
                       : scheme == QLatin1String("http") ? firstSet(read, {"http_proxy"}, &which)
                                                         : QByteArray();
    if (value.isEmpty())
        value = firstSet(read, {"all_proxy", "ALL_PROXY"}, &which);
    if (value.isEmpty()) {
        CurlProxy direct;
        if (scheme == QLatin1String("https"))
            firstSet(read, {"http_proxy", "HTTP_PROXY"}, &direct.httpOnlyVariable);
        return direct;
    }
    return curlProxyFromValue(value, which);
}

QByteArray curlProxyUserInfo(const CurlProxy& proxy)
{
    if (proxy.user.isEmpty() && proxy.password.isEmpty())
        return {};
    return proxy.user.toPercentEncoding() + ':' + proxy.password.toPercentEncoding() + '@';
}

QByteArray curlProxyAddress(const CurlProxy& proxy)
{
    const qsizetype host = proxy.address.indexOf("://");
    if (host < 0)
        return proxy.address;
    QByteArray out = proxy.address;
    return out.insert(host + 3, curlProxyUserInfo(proxy));
}

QByteArray withoutProxyCredentials(QByteArray text, const CurlProxy& proxy)
{
    const QByteArray userInfo = curlProxyUserInfo(proxy);
    const qsizetype host = proxy.address.indexOf("://");
    if (userInfo.isEmpty() || host < 0)
        return text;
    const QByteArray before = proxy.address.left(host + 3);
    for (qsizetype at = text.indexOf(before); at >= 0; at = text.indexOf(before, at + 1)) {
        const qsizetype start = at + before.size();
        if (text.mid(start).startsWith(userInfo))
            text.remove(start, userInfo.size());
        else if (start < text.size() && userInfo.startsWith(text.mid(start)))
            text.truncate(start);
    }
    return text;
}

CurlProxy curlProxyFrom(const QList<QNetworkProxy>& proxies, const QUrl& url)
{
    for (const QNetworkProxy& proxy : proxies) {
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy)
            return {};
        const QByteArray scheme = curlScheme(proxy, url);
        if (scheme.isEmpty() || proxy.hostName().isEmpty())
            continue;
        CurlProxy out = proxyAt(QString::fromLatin1(scheme), proxy.hostName(), proxy.port());
        out.user = proxy.user().toUtf8();
        out.password = proxy.password().toUtf8();
        return out;
    }
    return {};
}

CurlProxy systemProxyFor(const QUrl& url)
{
    if (transport_detail::isLoopbackHost(url.host()))
        return {};
    const auto read = [](const char* name) { return qgetenv(name); };
    if (std::optional<CurlProxy> fromEnvironment = environmentProxyFor(url, read))
        return *fromEnvironment;
    return curlProxyFrom(QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url)), url);
}

} // namespace qs
