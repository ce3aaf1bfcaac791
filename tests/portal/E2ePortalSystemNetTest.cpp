// What the system decides for the portal's connections: its proxy settings
// (against a stand-in proxy) and its trusted CA certificates.
#include "portal/PortalCore.h"

#include "support/BindMount.h"
#include "support/ConnectProxy.h"
#include "support/LogCapture.h"
#include "support/PortalClientFixture.h"

#include "PortalFrameSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <iostream>

namespace qs {
namespace {

using test::kDemoPassword;

const QByteArray kProxyUser = QByteArrayLiteral("agent");
const QByteArray kProxyPassword = QByteArrayLiteral("pr0xy:s3cret");

using E2ePortalSystemNet = test::PortalClientFixture;

// A proxy's address with its credentials, as the variables carry them.
QString proxyAddress(quint16 port)
{
    // The password's ":" goes percent-encoded.
    return QStringLiteral("http://") + QString::fromLatin1(kProxyUser) + u':' +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(kProxyPassword))) +
           QStringLiteral("@127.0.0.1:") + QString::number(port);
}

// The portal's host is a name that only the proxy knows, so a request that
// reached the emulator went through it; for the cases that go direct, a
// hosts entry of this process alone leads the name to the emulator.
TEST_F(E2ePortalSystemNet, SignInAndListsTakeTheSystemsProxy)
{
    test::LogCapture log("qs.portal.transport");
    startEmulator();
    test::ConnectProxy proxy(test::kProxiedHostName);
    ASSERT_TRUE(proxy.listening());
    proxy.requireCredentials(kProxyUser, kProxyPassword);
    test::PrivateHostsEntry hosts(test::kProxiedHostName);
    const QString host = QStringLiteral("%1:%2").arg(test::kProxiedHostName).arg(emu->port());
    const QString live = proxyAddress(proxy.port());
    const QString dead = proxyAddress(test::closedLocalPort());

    struct Case {
        const char* name;
        QList<std::pair<const char*, QString>> environment;
        bool throughProxy;
        bool signsIn;
    };
    const Case cases[] = {
        // An HTTPS host takes http_proxy when https_proxy is not set.
        {"http_proxy only", {{"http_proxy", live}}, true, true},
        {"HTTP_PROXY only", {{"HTTP_PROXY", live}}, true, true},
        {"https_proxy before http_proxy",
         {{"https_proxy", live}, {"http_proxy", dead}},
         true,
         true},
        {"no_proxy names the host",
         {{"https_proxy", live}, {"no_proxy", test::kProxiedHostName}},
         false,
         true},
        {"all_proxy is no system setting", {{"all_proxy", live}}, false, true},
        {"a dead proxy", {{"https_proxy", dead}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signsIn && !c.throughProxy && !hosts.active()) {
            std::cout << "skipped \"" << c.name << "\": no hosts entry of this process's own\n";
            continue;
        }
        // Qt asks libproxy at every lookup, which reads the variables afresh.
        test::ProxyEnvironment environment;
        for (const auto& [name, value] : c.environment)
            environment.set(name, value);
        session = std::make_shared<PortalSession>();
        client = makeClient(host);
        const qsizetype tunnelsBefore = proxy.tunnelled().size();
        session->PortalUserName = QStringLiteral("demo");
        session->PortalPassword = kDemoPassword;
        client->Initialize();
        EXPECT_EQ(session->PortalInitialized, c.signsIn);
        if (c.signsIn) {
            client->LoadFolders({}, true);
            EXPECT_EQ(client->vstFolders()->rowCount(), 3);
        } else {
            EXPECT_EQ(session->PortalSignInFailure, SignInFailure::Unreachable);
        }

        const QStringList sent = requests();
        if (c.signsIn) {
            EXPECT_TRUE(sent.contains(QStringLiteral("GET /oauth/token")));
            EXPECT_TRUE(sent.contains(QStringLiteral("GET /v2/accounts/4711/groups/8801/files")));
        } else {
            EXPECT_EQ(sent, QStringList());
        }
        // Tunnels to the name itself: the client never looked it up.
        const QStringList tunnels = proxy.tunnelled().mid(tunnelsBefore);
        if (c.throughProxy)
            EXPECT_FALSE(tunnels.isEmpty());
        else
            EXPECT_EQ(tunnels, QStringList());
        for (const QString& t : tunnels)
            EXPECT_EQ(t, host);
        client.reset();
    }

    // The failure names the proxy's host, never its credentials.
    EXPECT_TRUE(log.warnings().join(u'\n').contains(QStringLiteral("through proxy 127.0.0.1")))
        << log.warnings().join(u'\n').toStdString();
    for (const QString& m : log.warnings()) {
        EXPECT_FALSE(m.contains(QString::fromLatin1(kProxyPassword))) << m.toStdString();
        EXPECT_FALSE(m.contains(QStringLiteral("s3cret"))) << m.toStdString();
    }
}

// The subject hash under which a certificate folder lists a CA (what
// "openssl rehash" names its links by); empty when the file holds none.
QString subjectHash(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509* cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    const QString hash =
        cert ? QStringLiteral("%1").arg(X509_subject_name_hash(cert), 8, 16, QLatin1Char('0'))
             : QString();
    X509_free(cert);
    BIO_free(bio);
    return hash;
}

// A CA present only as a hashed link in the system's certificate folder.
TEST_F(E2ePortalSystemNet, CertificateFolderIsTrusted)
{
    if (!test::ownMountNamespace())
        GTEST_SKIP() << "no mount namespace of this process's own";
    startEmulator();
    const QString system = QStringLiteral("/etc/ssl/certs");
    const QString folder = test::tempPath(QStringLiteral("certs"));
    std::error_code error;
    std::filesystem::copy(
        QFile::encodeName(system).toStdString(), QFile::encodeName(folder).toStdString(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
        error);
    ASSERT_FALSE(error) << error.message();
    test::BindMount certs(folder, system);
    ASSERT_TRUE(certs.mounted());

    PortalConfig config = emulatorConfig();
    config.caFile.clear();
    const auto signIn = [&] {
        session = std::make_shared<PortalSession>();
        client = std::make_unique<TRaRavadu>(session, config);
        session->PortalUserName = QStringLiteral("demo");
        session->PortalPassword = kDemoPassword;
        client->Initialize();
        client.reset();
        return session->PortalInitialized;
    };
    // Unknown to the system, the emulator is refused.
    EXPECT_FALSE(signIn());
    EXPECT_EQ(session->PortalSignInFailure, SignInFailure::Unreachable);

    const QByteArray ca = test::readFile(emu->caFile());
    const QString hash = subjectHash(ca);
    ASSERT_FALSE(hash.isEmpty());
    test::writeFile(QStringLiteral("certs/Quillstack_Emulator_Test_CA.pem"), ca);
    std::filesystem::create_symlink("Quillstack_Emulator_Test_CA.pem",
                                    QFile::encodeName(system + u'/' + hash + ".0").toStdString(),
                                    error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_FALSE(test::readFile(QStringLiteral("/etc/ssl/certs/ca-certificates.crt")).contains(ca));
    EXPECT_TRUE(signIn());
    EXPECT_TRUE(requests().contains(QStringLiteral("GET /v2/accounts/4711/groups")));
}

} // namespace
} // namespace qs
