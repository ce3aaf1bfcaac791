// Requests after a quiet spell, against an emulator that closes idle
// connections (with a TLS close_notify) after a second, as real services
// do after a while. The waits are real: the emulator's timer is.
#include "portal/PortalCore.h"
#include "portal/net/PortalUrls.h"

#include "support/ConnectProxy.h"
#include "support/PortalClientFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <thread>

namespace qs {
namespace {

constexpr int kIdleSeconds = 1;

// Past the emulator's idle time, so it has closed the kept connection.
void idle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
}

class E2ePortalIdleConnection : public test::PortalClientFixture {
protected:
    // As the frame's Refresh button runs it: signs in again, reloads the lists.
    void refresh()
    {
        session->PortalInitialized = false;
        client->Initialize();
        ASSERT_TRUE(session->PortalInitialized) << "signed out";
        client->LoadFolders({}, true);
        client->LoadUsers(true);
    }
};

// Behind a proxy the kept connection is a tunnel, and the new one begins
// with the proxy's own answer to CONNECT, which is no byte of the reply.
TEST_F(E2ePortalIdleConnection, AGetAfterTheServiceClosedTheIdleConnectionGoesOnce)
{
    emu = std::make_unique<test::PortalEmulator>(std::string(), kIdleSeconds);
    test::ConnectProxy proxy(test::kProxiedHostName);
    ASSERT_TRUE(proxy.listening());
    PortalSignInValues owner;
    owner.PortalUserName = QStringLiteral("owner");
    owner.PortalPassword = QStringLiteral("owner-pass");
    const QString token = TokenUrl(owner, QStringLiteral("client"));
    for (const bool throughProxy : {false, true}) {
        SCOPED_TRACE(throughProxy ? "through a proxy" : "direct");
        test::ProxyEnvironment environment;
        if (throughProxy)
            environment.set("https_proxy", proxy.url());
        PortalTransport transport(emulatorConfig(
            throughProxy ? QStringLiteral("%1:%2").arg(test::kProxiedHostName).arg(emu->port())
                         : QString()));
        const auto get = [&] {
            transport.HttpGet(token);
            const HttpResult& r = transport.lastResult();
            EXPECT_TRUE(r.succeeded()) << r.errorText.toStdString() << " code " << r.errorCode;
        };
        get();
        idle();
        get();
        EXPECT_EQ(emu->takeLog().lines(), QStringList(2, QStringLiteral("GET /oauth/token")));
        EXPECT_EQ(proxy.tunnelled().isEmpty(), !throughProxy);
    }
}

TEST_F(E2ePortalIdleConnection, EveryCommandAfterAQuietSpellWorks)
{
    setPortalWaitHook([this](int ms) { waits.append(ms); });
    emu = std::make_unique<test::PortalEmulator>(test::PortalEmulator::demoSeed(), kIdleSeconds);
    client = makeClient();
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    // What a refresh sends when no connection died on the way.
    refresh();
    const QStringList refreshed = requests();
    ASSERT_TRUE(refreshed.contains(QStringLiteral("GET /oauth/token")));

    idle();
    refresh();
    EXPECT_EQ(requests(), refreshed);
    ASSERT_EQ(client->vstUsers()->rowCount(), 2);

    idle();
    const QModelIndex clients = openFolder(QStringLiteral("Clients"));
    EXPECT_TRUE(names(client->vstFolders(), clients).contains(QStringLiteral("Brandt, Alice")));
    const QString files = QStringLiteral("/v2/accounts/4711/groups/8801/files");
    const QStringList opened{"GET " + files + "/1/children", "GET " + files + "/1/shares"};
    EXPECT_EQ(requests(), opened);

    idle();
    test::dialogs().expect(QStringLiteral("frmRename"), [](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("cbName"))->setEditText(QStringLiteral("Clientele"));
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return d.result();
    });
    client->RenamedSelectedFolder();
    EXPECT_EQ(client->GetSelectedFolder().Name, QStringLiteral("Clientele"));
    EXPECT_TRUE(names(client->vstFolders()).contains(QStringLiteral("Clientele")));
    EXPECT_EQ(requests(),
              QStringList({"POST " + files, "GET /v2/accounts/4711/guests", "GET " + files}) +
                  opened + opened);

    idle();
    test::dialogs().expect(QStringLiteral("frmPortalAddUser"), [](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("Lee Moss"));
        d.findChild<QLineEdit*>(QStringLiteral("edtEmail"))
            ->setText(QStringLiteral("lee@harbourview.test"));
        d.findChild<QLineEdit*>(QStringLiteral("edtPassword"))
            ->setText(QStringLiteral("Lee-pass-1"));
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return d.result();
    });
    client->AddUser();
    EXPECT_TRUE(names(client->vstUsers()).contains(QStringLiteral("Lee Moss")));
    EXPECT_EQ(requests(),
              (QStringList{"POST /v2/accounts/4711/members", "GET /v2/accounts/4711/members",
                           "GET /v2/accounts/4711/quota"}));
    EXPECT_TRUE(session->PortalInitialized);
}

} // namespace
} // namespace qs
