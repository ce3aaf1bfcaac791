/*
 * Checks that PortalTransport and the TRaRavadu client fail without hanging or crashing when the
 * API host refuses connections or is empty. Every HTTP verb then returns the kWebRequestFailed
 * marker, and lastResult() reports transportOk false with a non-empty error text. The helpers
 * point apiHost at a local port that was just closed, so the refusal needs no outside network.
 * Operations show an error box through the test message fixture, while the sign-in requests only
 * return empty values.
 */
#include "portal/PortalCore.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTcpServer>

namespace qs {
namespace {

using test::messages;

// A port on 127.0.0.1 that nobody listens on any more.
int closedPort()
{
    // Listening on port 0 lets the system choose a free port, which is read back before the server
    // is closed and the port released.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const int port = server.serverPort();
    server.close();
    return port;
}

PortalConfig unreachableConfig()
{
    PortalConfig c = defaultPortalConfig();
    // apiHost holds host and port together as "host:port". Only the address differs from the
    // default config.
    c.apiHost = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    return c;
}

TEST(PortalTransport, UnreachableHostGivesTheFailureMarker)
{
    PortalTransport t(unreachableConfig());
    EXPECT_EQ(t.HttpGet(QStringLiteral("v2/accounts?access_token=x")), kWebRequestFailed);
    EXPECT_EQ(t.HttpPost(QStringLiteral("a"), QStringLiteral("{}")), kWebRequestFailed);
    EXPECT_EQ(t.HttpPut(QStringLiteral("a"), QStringLiteral("{}")), kWebRequestFailed);
    EXPECT_EQ(t.HttpDelete(QStringLiteral("a")), kWebRequestFailed);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    EXPECT_EQ(t.HttpGetStream(QStringLiteral("a"), &stream), kWebRequestFailed);
    // A failed streamed GET must leave the target device untouched, so the buffer stays at size 0.
    EXPECT_EQ(stream.size(), 0);
    // lastResult() describes the most recent call, here the streamed GET.
    EXPECT_FALSE(t.lastResult().transportOk);
    EXPECT_FALSE(t.lastResult().succeeded());
    EXPECT_FALSE(t.lastResult().errorText.isEmpty());
}

TEST(PortalTransport, UnreachableHostShowsTheOperationsBox)
{
    TRaRavadu client(std::make_shared<PortalSession>(), unreachableConfig());
    // The fixture expects exactly this box text, caption and IDOK answer. The failed operation
    // then hands back a record with FileID 0.
    messages().expect(QStringLiteral("Error in New Folder\n\nWeb Request Failed"), IDOK,
                      QStringLiteral("Portal Error"));
    EXPECT_EQ(client.RequestNewFolder(0, QStringLiteral("Report")).FileID, 0);
    // The sign-in requests stay silent.
    EXPECT_TRUE(client.RequestAccessToken().isEmpty());
    // Sign-in failures come back as an empty string, ID 0 or an empty group, with no box expected.
    EXPECT_EQ(client.RequestAccount().ID, 0);
    EXPECT_TRUE(client.RequestGroup().isEmpty());
}

TEST(PortalTransport, MissingUploadFileFailsBeforeAnyConnection)
{
    // Not even an address is needed: the file is opened first.
    PortalConfig c = defaultPortalConfig();
    c.apiHost = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    PortalTransport t(c);
    const HttpResult r =
        t.HttpPostFile(QStringLiteral("x"), test::tempRoot() + QStringLiteral("/gone.bin"));
    EXPECT_FALSE(r.transportOk);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.text(), kWebRequestFailed);
    EXPECT_FALSE(r.errorText.isEmpty());
}

TEST(PortalTransport, InvalidAddressIsRefused)
{
    PortalConfig c = defaultPortalConfig();
    // An empty apiHost cannot form a request address. The transport refuses it with this fixed
    // error text instead of trying to connect.
    c.apiHost = QString();
    PortalTransport t(c);
    EXPECT_EQ(t.HttpGet(QStringLiteral("v2/accounts")), kWebRequestFailed);
    EXPECT_EQ(t.lastResult().errorText, QStringLiteral("invalid request address"));
}

} // namespace
} // namespace qs
