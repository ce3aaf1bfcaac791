#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QNetworkProxy;
class QUrl;

namespace qs {

// The proxy one request goes through, as libcurl takes it.
struct CurlProxy {
    QByteArray address;  // "http://host:port", "socks5h://host", ...; empty: straight to the host
    QByteArray user;     // the proxy's credentials, as bytes; never logged
    QByteArray password; // (every other field may be)
    QString host;        // for the log
    // The variable whose proxy cannot be used (an unknown scheme, no host):
    // the request fails rather than go round the proxy the user set.
    QString unusableVariable;
    // Straight to the host although http_proxy (or HTTP_PROXY) is set: it
    // serves http alone and no variable serves this https request. A
    // failure to connect names it; the user may have meant it for all.
    QString httpOnlyVariable;

    bool isDirect() const { return address.isEmpty() && unusableVariable.isEmpty(); }
};

// The proxy for url. Where the environment names a proxy (http_proxy,
// https_proxy, all_proxy, in either case), it decides, read as libcurl
// reads it (environmentProxyFor); otherwise the desktop's settings do,
// through Qt (a PAC file included), unless no_proxy exempts the host. A
// loopback host goes direct. Called on the thread that starts the request,
// never on the transfer's worker (Qt's lookup may run the desktop's PAC
// script).
CurlProxy systemProxyFor(const QUrl& url);

// One environment variable's value; empty when unset.
using EnvironmentReader = std::function<QByteArray(const char* name)>;

// What the proxy variables say for url, as libcurl reads them: for https
// https_proxy, else HTTPS_PROXY; for http http_proxy alone (never the upper
// case); then all_proxy, else ALL_PROXY; an empty value counts as unset.
// An https request that only http_proxy or HTTP_PROXY would have served
// goes direct with httpOnlyVariable set.
// no_proxy, else NO_PROXY, exempts hosts (noProxyMatches). nullopt when no
// variable names a proxy and none exempts the host: the desktop decides.
std::optional<CurlProxy> environmentProxyFor(const QUrl& url, const EnvironmentReader& read);

// libcurl's no_proxy rule: "*" alone matches every host; otherwise entries
// apart by commas or blanks. A name matches itself and every name below it
// ("example.net" and ".example.net" match "api.example.net", not
// "myexample.net"), case aside and a trailing dot aside; an address entry
// matches an address host exactly or, with "/bits", by its range. The
// request's port plays no part, so an entry with a port matches nothing.
bool noProxyMatches(const QString& host, const QByteArray& noProxy);

// One variable's proxy as libcurl takes it: a value without a scheme is an
// HTTP proxy; the credentials before "@" leave the address, decoded; a
// scheme libcurl has no proxy for makes it unusable, as does a blank or a
// control character written as it stands within the value (libcurl refuses
// such an address; blanks around the value are dropped).
CurlProxy curlProxyFromValue(const QByteArray& value, const QString& variable);

// The credentials as libcurl is to be handed them: "user:password@", each
// byte but the unreserved ones percent-encoded, to stand before the host in
// the address (curlProxyAddress); empty without credentials.
QByteArray curlProxyUserInfo(const CurlProxy& proxy);

// The address handed to libcurl, with the credentials in it. libcurl
// decodes an address's credentials once in every version, while its user
// name and password options are decoded in some versions (before 8.8) and
// taken as they stand in others. Before 8.8 libcurl also decodes the kept
// credentials again for each further connection set-up of one request
// (the request again after a plain-http proxy's 407): with the options it
// would then send other bytes; with the address that second pass is
// dropped, and only a "%00" in the decoded text fails it there, as it does
// for the curl tool. Never logged; nor is libcurl's error text before the
// credentials are taken out of it.
QByteArray curlProxyAddress(const CurlProxy& proxy);

// text (libcurl's error text) with the credentials taken out of every
// quote of curlProxyAddress, and a quote cut short within them cut before
// them.
QByteArray withoutProxyCredentials(QByteArray text, const CurlProxy& proxy);

// The first of Qt's answers that serves url (a tunnel for HTTPS); direct
// when it is "no proxy" or none serves.
CurlProxy curlProxyFrom(const QList<QNetworkProxy>& proxies, const QUrl& url);

} // namespace qs
