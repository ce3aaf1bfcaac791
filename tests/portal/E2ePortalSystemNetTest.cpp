// What the system decides for the portal's connections: its proxy settings
// (against a stand-in proxy) and its trusted CA certificates.
#include "portal/PortalCore.h"

#include "support/BindMount.h"
#include "support/ConnectProxy.h"
#include "support/LogCapture.h"
#include "support/PortalClientFixture.h"

#include "E2ePortalTransferFixture.h"
#include "PortalFrameSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

namespace qs {
namespace {

using test::kDemoPassword;

const QByteArray kProxyUser = QByteArrayLiteral("agent");
const QByteArray kProxyPassword = QByteArrayLiteral("pr0xy:s3cret");

class E2ePortalSystemNet : public test::PortalClientFixture {
protected:
    // A new session signs in as the demo user through a client of config.
    bool signInAfresh(const PortalConfig& config)
    {
        session = std::make_shared<PortalSession>();
        client = std::make_unique<TRaRavadu>(session, config);
        session->PortalUserName = QStringLiteral("demo");
        session->PortalPassword = kDemoPassword;
        client->Initialize();
        client.reset();
        return session->PortalInitialized;
    }
};

// A proxy's address with its credentials, as the variables carry them.
QString proxyAddress(quint16 port, const QString& scheme = QStringLiteral("http://"))
{
    // The password's ":" goes percent-encoded.
    return scheme + QString::fromLatin1(kProxyUser) + u':' +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(kProxyPassword))) +
           QStringLiteral("@127.0.0.1:") + QString::number(port);
}

// The portal's host is a name that only the proxy knows, so a request that
// reached the emulator went through it; for the cases that go direct, a
// hosts entry of this process alone leads the name to the emulator. The
// variables are read as libcurl reads them.
TEST_F(E2ePortalSystemNet, SignInAndListsTakeTheEnvironmentsProxy)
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
        // What curl, wget and most tools take as an HTTP proxy.
        {"https_proxy without a scheme",
         {{"https_proxy", proxyAddress(proxy.port(), {})}},
         true,
         true},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", live}}, true, true},
        {"https_proxy before http_proxy",
         {{"https_proxy", live}, {"http_proxy", dead}},
         true,
         true},
        {"all_proxy", {{"all_proxy", live}}, true, true},
        // An HTTPS host never takes the proxy of plain HTTP.
        {"http_proxy only", {{"http_proxy", dead}}, false, true},
        {"HTTP_PROXY only", {{"HTTP_PROXY", dead}}, false, true},
        {"no_proxy names the host",
         {{"https_proxy", live}, {"no_proxy", test::kProxiedHostName}},
         false,
         true},
        {"no_proxy=*", {{"https_proxy", live}, {"no_proxy", QStringLiteral("*")}}, false, true},
        {"a dead proxy", {{"https_proxy", dead}}, false, false},
        // Never round the proxy the user set.
        {"a proxy of a scheme libcurl lacks",
         {{"https_proxy", QStringLiteral("ftp://127.0.0.1:%1").arg(proxy.port())}},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signsIn && !c.throughProxy && !hosts.active()) {
            std::cout << "skipped \"" << c.name << "\": no hosts entry of this process's own\n";
            continue;
        }
        // Every request reads the variables afresh.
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

// A certificate or proxy that refuses the connection ends the sign-in as
// unreachable, and says which refused and why; so does the log line, which
// keeps the proxy's credentials out.
TEST_F(E2ePortalSystemNet, ARefusedCertificateOrProxyIsNamed)
{
    startEmulator();
    test::PortalEmulator expired({}, 0, test::ServerCertificate::Expired);
    test::PortalEmulator otherName({}, 0, test::ServerCertificate::OtherName);
    test::ConnectProxy proxy(test::kProxiedHostName);
    ASSERT_TRUE(proxy.listening());
    proxy.requireCredentials(kProxyUser, kProxyPassword);
    // Some proxies ask with 401 where 407 is due.
    test::ConnectProxy proxy401(test::kProxiedHostName);
    ASSERT_TRUE(proxy401.listening());
    proxy401.requireCredentials(kProxyUser, kProxyPassword, 401);
    const QString proxied = QStringLiteral("%1:%2").arg(test::kProxiedHostName).arg(emu->port());
    const QString wrongPassword =
        QStringLiteral("http://agent:n0t-it@127.0.0.1:%1").arg(proxy.port());

    struct Case {
        const char* name;
        QString host;
        bool trustEmulatorCa;
        QString httpsProxy;
        QString refusal;
        QString logged; // the code in the log line
    };
    const Case cases[] = {
        {"expired",
         expired.host(),
         true,
         {},
         QStringLiteral("The certificate of 127.0.0.1 has expired."),
         QStringLiteral("code 60")},
        {"another name",
         otherName.host(),
         true,
         {},
         QStringLiteral("The certificate of 127.0.0.1 is issued for another name."),
         QStringLiteral("code 60")},
        {"unknown issuer",
         emu->host(),
         false,
         {},
         QStringLiteral(
             "The certificate of 127.0.0.1 is from an issuer not trusted on this computer."),
         QStringLiteral("code 60")},
        {"proxy asks for credentials", proxied, true, proxy.url(),
         QStringLiteral("The proxy 127.0.0.1 asks for a user name and password."),
         QStringLiteral("code 56 through proxy 127.0.0.1")},
        {"proxy refuses the credentials", proxied, true, wrongPassword,
         QStringLiteral("The proxy 127.0.0.1 did not accept the user name and password."),
         QStringLiteral("code 56 through proxy 127.0.0.1")},
        {"proxy refuses a password sent without a user name", proxied, true,
         QStringLiteral("http://:n0t-it@127.0.0.1:%1").arg(proxy.port()),
         QStringLiteral("The proxy 127.0.0.1 did not accept the user name and password."),
         QStringLiteral("code 56 through proxy 127.0.0.1")},
        {"proxy asks for credentials with 401", proxied, true, proxy401.url(),
         QStringLiteral("The proxy 127.0.0.1 asks for a user name and password."),
         QStringLiteral("code 56 through proxy 127.0.0.1")},
        {"proxy refuses the credentials with 401", proxied, true,
         QStringLiteral("http://agent:n0t-it@127.0.0.1:%1").arg(proxy401.port()),
         QStringLiteral("The proxy 127.0.0.1 did not accept the user name and password."),
         QStringLiteral("code 56 through proxy 127.0.0.1")},
        {"proxy refuses CONNECT", QStringLiteral("elsewhere.test:%1").arg(emu->port()), true,
         proxyAddress(proxy.port()),
         QStringLiteral("The proxy 127.0.0.1 refused the connection (HTTP 502)."),
         QStringLiteral("code 56 through proxy 127.0.0.1")},
        {"a proxy that cannot be used", proxied, true,
         QStringLiteral("ftp://agent:n0t-it@127.0.0.1:%1").arg(proxy.port()),
         QStringLiteral("The proxy set in https_proxy cannot be used."), QStringLiteral("code 0")},
        // libcurl, and so the curl tool, takes a blank in an address only encoded.
        {"a blank in the password", proxied, true,
         QStringLiteral("http://agent:s3cret word@127.0.0.1:%1").arg(proxy.port()),
         QStringLiteral("The proxy set in https_proxy cannot be used."), QStringLiteral("code 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log("qs.portal.transport");
        test::ProxyEnvironment environment;
        if (!c.httpsProxy.isEmpty())
            environment.set("https_proxy", c.httpsProxy);
        PortalConfig config = emulatorConfig(c.host);
        if (!c.trustEmulatorCa)
            config.caFile.clear();
        EXPECT_FALSE(signInAfresh(config));
        EXPECT_EQ(session->PortalSignInFailure, SignInFailure::Unreachable);
        EXPECT_EQ(session->PortalSignInRefusal, c.refusal);

        const QString logged = log.warnings().join(u'\n');
        EXPECT_TRUE(logged.contains(c.logged + QStringLiteral(" (") + c.refusal + u')'))
            << logged.toStdString();
        EXPECT_FALSE(logged.contains(QStringLiteral("n0t-it"))) << logged.toStdString();
        EXPECT_FALSE(logged.contains(QStringLiteral("s3cret"))) << logged.toStdString();
    }
    EXPECT_EQ(requests(), QStringList());
}

// A list that the proxy refuses after the sign-in says so in its box.
TEST_F(E2ePortalSystemNet, AListTheProxyRefusesNamesTheProxy)
{
    startEmulator();
    test::ConnectProxy proxy(test::kProxiedHostName);
    ASSERT_TRUE(proxy.listening());
    proxy.requireCredentials(kProxyUser, kProxyPassword);
    test::ProxyEnvironment environment;
    environment.set("https_proxy", proxy.url());
    client = makeClient(QStringLiteral("%1:%2").arg(test::kProxiedHostName).arg(emu->port()));
    session->PortalInitialized = true;
    session->PortalAccessToken = QStringLiteral("token");
    session->PortalAccount.ID = 4711;
    session->PortalAccount.Enabled = true;
    session->PortalGroupID = QStringLiteral("8801");

    const QString refusal =
        QStringLiteral("\n\nThe proxy 127.0.0.1 asks for a user name and password.");
    test::messages().expect(QStringLiteral("Error in Loading Guests. Check User Account Rights.") +
                                refusal,
                            IDOK, QStringLiteral("Portal Error"));
    test::messages().expect(QStringLiteral("Error in Loading Folders. Check User Account Rights.") +
                                refusal,
                            IDOK, QStringLiteral("Portal Error"));
    client->LoadFolders({}, true);
    test::messages().verifyAndReset();
    EXPECT_EQ(requests(), QStringList());
}

// A download that the proxy refuses after the sign-in gives that reason in
// its box.
class E2ePortalProxyRefusesLater : public e2e::E2ePortalTransfer {
protected:
    // From here on the client reaches the service only through a proxy that
    // wants a user name and password, which the environment does not give.
    void goThroughARefusingProxy()
    {
        proxy = std::make_unique<test::ConnectProxy>(test::kProxiedHostName);
        ASSERT_TRUE(proxy->listening());
        proxy->requireCredentials(kProxyUser, kProxyPassword);
        environment.set("https_proxy", proxy->url());
        PortalConfig config = client->transport().config();
        config.apiHost = QStringLiteral("%1:%2").arg(test::kProxiedHostName).arg(emu->port());
        client->transport().setConfig(config);
    }

    std::unique_ptr<test::ConnectProxy> proxy;
    test::ProxyEnvironment environment;
};

TEST_F(E2ePortalProxyRefusesLater, TheDownloadBoxNamesTheProxy)
{
    start(e2e::seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "a"}}})));
    selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("down"));
    selectFiles({QStringLiteral("a.txt")});
    ASSERT_NO_FATAL_FAILURE(goThroughARefusingProxy());

    test::messages().expect(QStringLiteral("a.txt: the download failed (the proxy 127.0.0.1 asks "
                                           "for a user name and password)"),
                            IDOK, QStringLiteral("Downloads Incomplete"));
    client->DownloadFiles();
    test::messages().verifyAndReset();
    EXPECT_EQ(e2e::entries(localFolder), QStringList());
    EXPECT_EQ(requests(), QStringList());
}

// A batch that must sign in again before its file, and cannot because the
// proxy refuses, says so in its box.
TEST_F(E2ePortalProxyRefusesLater, TheBatchsNewSignInNamesTheProxy)
{
    start(e2e::seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "a"}}})));
    selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("down"));
    const QString box = QStringLiteral("Signing in to the Portal again failed.%1 These files were "
                                       "not downloaded:\n\na.txt");
    // The token is refused and the new sign-in fails: the next batch signs
    // in before its first file.
    emu->injectFault({{"match", "/download$"}, {"count", 1}, {"kind", "revoke_token"}});
    emu->injectFault({{"match", "/oauth/token$"}, {"count", 1}, {"kind", "html500"}});
    selectFiles({QStringLiteral("a.txt")});
    test::messages().expect(box.arg(QString()), IDOK, QStringLiteral("Downloads Incomplete"));
    client->DownloadFiles();
    test::messages().verifyAndReset();

    ASSERT_NO_FATAL_FAILURE(goThroughARefusingProxy());
    selectFiles({QStringLiteral("a.txt")});
    test::messages().expect(
        box.arg(QStringLiteral(" The proxy 127.0.0.1 asks for a user name and password.")), IDOK,
        QStringLiteral("Downloads Incomplete"));
    client->DownloadFiles();
    test::messages().verifyAndReset();
    EXPECT_EQ(e2e::entries(localFolder), QStringList());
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
    const auto signIn = [&] { return signInAfresh(config); };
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

// The bytes of a Basic Proxy-Authorization value, to show.
std::string basicBytes(const QByteArray& authorization)
{
    return authorization.startsWith("Basic ")
               ? QByteArray::fromBase64(authorization.mid(6)).toHex(' ').toStdString()
               : "not Basic: " + authorization.toStdString();
}

// The Proxy-Authorization the curl tool sends to proxy with https_proxy set
// to value; nullopt when the tool is missing or sent none.
std::optional<QByteArray> curlToolSends(test::ConnectProxy& proxy, const QString& host,
                                        const QString& value)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"http_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("https_proxy"), value);
    QProcess curl;
    curl.setProcessEnvironment(environment);
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qsizetype before = proxy.authorizations().size();
    // No ~/.curlrc; the emulator's certificate is no concern here.
    curl.start(tool, {QStringLiteral("-q"), QStringLiteral("-sk"), QStringLiteral("-o"),
                      QStringLiteral("/dev/null"), QStringLiteral("--max-time"),
                      QStringLiteral("20"), QStringLiteral("https://%1/").arg(host)});
    if (!curl.waitForFinished(30000)) {
        curl.kill();
        curl.waitForFinished(5000);
    }
    const QList<QByteArray> sent = proxy.authorizations().mid(before);
    return sent.isEmpty() ? std::nullopt : std::optional<QByteArray>(sent.last());
}

// The proxy receives the credentials' bytes as the variable encodes them:
// each "%XX" one byte, decoded once ("%25" a "%" that stays one), a lone
// "%" itself, a password without a user name; whether the proxy keeps the
// connection after asking for them or closes it. The curl tool, given the
// same variable, sends the same bytes.
TEST_F(E2ePortalSystemNet, ProxyCredentialsReachTheProxyAsBytes)
{
    test::LogCapture log("qs.portal.transport");
    startEmulator();
    test::ConnectProxy proxy(test::kProxiedHostName);
    ASSERT_TRUE(proxy.listening());
    const QString host = QStringLiteral("%1:%2").arg(test::kProxiedHostName).arg(emu->port());
    const struct {
        const char* credentials; // as the variable carries them
        QByteArray user;
        QByteArray password;
    } cases[] = {
        {"a%zz%41:p%e9", "a%zzA", "p\xe9"},        {":s3cret", "", "s3cret"},
        {"agent:100%25Beer", "agent", "100%Beer"}, {"agent:p%2541w", "agent", "p%41w"},
        {"a%2500:p%2500w%25", "a%00", "p%00w%"},   {"%25%32%35:%2525%2A", "%25", "%25*"},
    };
    bool compared = false;
    for (const bool closes : {false, true}) {
        proxy.closeAfterRefusal(closes);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.credentials) + (closes ? ", closed after 407" : ""));
            // Joined, not arg()'d: "%2A" would take the port.
            const QString value = QStringLiteral("http://") + QString::fromLatin1(c.credentials) +
                                  QStringLiteral("@127.0.0.1:") + QString::number(proxy.port());
            proxy.requireCredentials(c.user, c.password);
            test::ProxyEnvironment environment;
            environment.set("https_proxy", value);
            const qsizetype tunnelsBefore = proxy.tunnelled().size();
            const qsizetype before = proxy.authorizations().size();
            EXPECT_TRUE(signInAfresh(emulatorConfig(host)));
            EXPECT_EQ(session->PortalSignInRefusal, QString());
            EXPECT_GT(proxy.tunnelled().size(), tunnelsBefore);
            const QList<QByteArray> sent = proxy.authorizations().mid(before);
            ASSERT_FALSE(sent.isEmpty());
            const QByteArray expected = "Basic " + (c.user + ':' + c.password).toBase64();
            EXPECT_EQ(basicBytes(sent.last()), basicBytes(expected));
            if (closes)
                continue;
            if (const std::optional<QByteArray> tool = curlToolSends(proxy, host, value)) {
                EXPECT_EQ(basicBytes(*tool), basicBytes(sent.last())) << "the curl tool";
                compared = true;
            }
        }
    }
    if (!compared)
        std::cout << "not compared with the curl tool: it is not installed\n";
    for (const QString& m : log.warnings()) {
        EXPECT_FALSE(m.contains(QStringLiteral("Beer"))) << m.toStdString();
        EXPECT_FALSE(m.contains(QStringLiteral("s3cret"))) << m.toStdString();
    }
}

} // namespace
} // namespace qs
