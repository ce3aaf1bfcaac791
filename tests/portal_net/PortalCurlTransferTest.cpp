#include "portal/net/PortalCurlTransfer.h"

#include "support/ConnectProxy.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QUrl>

namespace qs {
namespace {

// Where http_proxy serves http alone and an https request fails, the
// failure names the variable only when no connection came about at all: a
// refused connect does; a service that took the connection and never
// answered the TLS handshake does not, as no proxy was missed there.
TEST(PortalCurlTransfer, HttpOnlyProxyIsNamedOnlyWhereNoConnectionCameAbout)
{
    // Takes connections and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = gone.serverPort();
    gone.close();
    // What the variables give for a host that is not this computer.
    const auto read = [](const char* name) {
        return qstrcmp(name, "http_proxy") == 0 ? QByteArray("http://proxy.example.net:3128")
                                                : QByteArray();
    };
    const std::optional<CurlProxy> proxy =
        environmentProxyFor(QUrl(QStringLiteral("https://api.example.net/")), read);
    ASSERT_TRUE(proxy.has_value());
    const QString hint = QStringLiteral(
        " http_proxy is set, but no proxy is set for https (https_proxy or all_proxy).");

    const struct {
        const char* name;
        quint16 port;
        bool named;
    } cases[] = {
        {"taken, the handshake never answered", silent.serverPort(), false},
        {"refused", closedPort, true},
    };
    CurlTransfer transfer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurlTransfer::Request request;
        request.url = "https://127.0.0.1:" + QByteArray::number(c.port) + "/v2/accounts";
        request.verb = "GET";
        request.proxy = *proxy;
        request.connectTimeoutMs = 300;
        const HttpResult r = transfer.run(request);
        EXPECT_FALSE(r.transportOk);
        // The silent service runs out of the connect time.
        EXPECT_EQ(r.timedOut, !c.named);
        EXPECT_EQ(r.refusal.endsWith(hint), c.named) << r.refusal.toStdString();
        EXPECT_EQ(r.errorText.contains(QStringLiteral("http_proxy")), c.named)
            << r.errorText.toStdString();
        if (c.named) {
            EXPECT_TRUE(r.refusal.startsWith(QStringLiteral("Failed to connect to 127.0.0.1")))
                << r.refusal.toStdString();
        }
    }
}

// A plain-http request goes to the proxy itself, which asks for the
// credentials; they go on the request's second round, for which libcurl
// before 8.8 decodes what it kept of them once more. Handed over in the
// address, that second pass never reaches the proxy (handed over as the
// user name and password options, it would). Not here: a "%00" in the
// decoded text, which that second pass refuses (as the curl tool does).
TEST(PortalCurlTransfer, PlainHttpProxyGetsTheCredentialsDecodedOnce)
{
    test::ConnectProxy proxy(QStringLiteral("portal.test"));
    ASSERT_TRUE(proxy.listening());
    const struct {
        const char* credentials; // as the variable carries them
        QByteArray user;
        QByteArray password;
    } cases[] = {
        {"agent:p%2541w", "agent", "p%41w"},
        {"%25%32%35:%2525%2A", "%25", "%25*"},
        {"a%zz%41:p%e9", "a%zzA", "p\xe9"},
        {":s3cret", "", "s3cret"},
    };
    CurlTransfer transfer;
    for (const bool closes : {false, true}) {
        proxy.closeAfterRefusal(closes);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.credentials) + (closes ? ", closed after 407" : ""));
            proxy.requireCredentials(c.user, c.password);
            CurlTransfer::Request request;
            request.url = "http://portal.test/v2/accounts";
            request.verb = "GET";
            request.proxy = curlProxyFromValue("http://" + QByteArray(c.credentials) +
                                                   "@127.0.0.1:" + QByteArray::number(proxy.port()),
                                               QStringLiteral("http_proxy"));
            const qsizetype before = proxy.authorizations().size();
            const HttpResult r = transfer.run(request);
            EXPECT_TRUE(r.succeeded()) << r.errorText.toStdString();
            EXPECT_EQ(r.body, QByteArrayLiteral("{}"));
            const QList<QByteArray> sent = proxy.authorizations().mid(before);
            ASSERT_FALSE(sent.isEmpty());
            EXPECT_EQ(QByteArray::fromBase64(sent.last().mid(6)).toHex(' ').toStdString(),
                      (c.user + ':' + c.password).toHex(' ').toStdString());
        }
    }
    EXPECT_EQ(proxy.answered().size(), 8);
}

} // namespace
} // namespace qs
