// A service that knows no bounds, sends what is no reply, refuses the token
// with a cut reply or answers the sign-in with an error: the client stays
// bounded, tells the user once, and keeps the password out of every log.
#include "E2ePortalTransferFixture.h"

#include <QRegularExpression>

namespace qs {
namespace {

using namespace e2e;
using test::messages;

const QString kRootFiles = QStringLiteral("/v2/accounts/4711/groups/8801/files$");
const QString kFoldersError =
    QStringLiteral("Error in Loading Folders. Check User Account Rights.");
// A flood is 128 MiB; a bounded read stops long before this.
constexpr qint64 kReadLimit = 16 * 1024 * 1024;

QStringList& capturedLog()
{
    static QStringList lines;
    return lines;
}

void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    capturedLog().append(text);
}

class E2ePortalBounds : public E2ePortalTransfer {
protected:
    void SetUp() override
    {
        capturedLog().clear();
        m_previousHandler = qInstallMessageHandler(captureLog);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        E2ePortalTransfer::TearDown();
    }
    QStringList topFolders() { return names(client->vstFolders()); }
    // Every request since the last look went out with a token (the sign-in aside).
    void expectTokens(const test::RequestLog& log)
    {
        for (const json& r : log.entries()) {
            if (r["path"] != "/oauth/token") {
                EXPECT_FALSE(r["query"].value("access_token", std::string()).empty()) << r.dump();
            }
        }
    }

private:
    QtMessageHandler m_previousHandler = nullptr;
};

// Replies and header blocks past their bound fail the request as a failed
// request would, after a bounded read; the list stays, the next request works.
TEST_F(E2ePortalBounds, FloodsEndAtTheirBoundAndFailAsUsual)
{
    start();
    const QStringList before = topFolders();
    ASSERT_FALSE(before.isEmpty());
    for (const char* kind : {"json_flood", "header_flood"}) {
        SCOPED_TRACE(kind);
        emu->injectFault(
            {{"match", kRootFiles.toStdString()}, {"verb", "GET"}, {"count", 1}, {"kind", kind}});
        messages().expect(kFoldersError + QStringLiteral("\n\nWeb Request Failed"), IDOK,
                          QStringLiteral("Portal Error"));
        client->LoadFolders({}, true);
        messages().verifyAndReset();
        const HttpResult& flooded = client->transport().lastResult();
        EXPECT_FALSE(flooded.transportOk);
        EXPECT_LT(flooded.bytesReceived, kReadLimit) << flooded.bytesReceived;
        EXPECT_TRUE(flooded.body.isEmpty());
        EXPECT_EQ(topFolders(), before);
        client->LoadFolders({}, true);
        EXPECT_EQ(topFolders(), before);
    }
    // The sign-in's reply too, without a box.
    session->PortalInitialized = false;
    emu->injectFault({{"match", "/oauth/token$"}, {"count", 1}, {"kind", "json_flood"}});
    client->Initialize();
    EXPECT_FALSE(session->PortalInitialized);
    EXPECT_EQ(session->PortalSignInFailure, SignInFailure::Unreachable);
    EXPECT_LT(client->transport().lastResult().bytesReceived, kReadLimit);
    client->Initialize();
    EXPECT_TRUE(session->PortalInitialized);
}

// The token request's error reply is malformed; nothing of the password, in
// any spelling, reaches a log line, a box or the request's error text.
TEST_F(E2ePortalBounds, ThePasswordStaysOutOfLogsAndBoxes)
{
    const QString password = QStringLiteral("Pa+ss&w=rd \u00fc1");
    json seed = demoSeed();
    for (json& m : seed["members"])
        if (m["username"] == "demo")
            m["password"] = password.toStdString();
    test::PortalClientFixture::start(seed.dump(), QStringLiteral("demo"), password);
    for (const char* kind : {"malformed500", "html500", "drop"}) {
        SCOPED_TRACE(kind);
        emu->injectFault({{"match", "/oauth/token$"}, {"count", 1}, {"kind", kind}});
        session->PortalInitialized = false;
        session->PortalPassword = password;
        client->Initialize();
        EXPECT_FALSE(session->PortalInitialized);
        QStringList texts = capturedLog();
        for (const auto& shown : messages().shown())
            texts.append(shown.text);
        texts.append(client->transport().lastResult().errorText);
        for (const QString& t : std::as_const(texts))
            for (const QString& part :
                 {QStringLiteral("Pa+ss"), QStringLiteral("w=rd"), QStringLiteral("\u00fc1"),
                  QStringLiteral("Pa%2Bss"), QStringLiteral("w%3Drd"), QStringLiteral("%C3%BC1"),
                  QStringLiteral("rd%20"), QStringLiteral("password=")})
                EXPECT_FALSE(t.contains(part)) << t.toStdString();
    }
    // The password itself arrives whole.
    session->PortalInitialized = false;
    client->Initialize();
    EXPECT_TRUE(session->PortalInitialized);
}

// After a refused token a batch signs in again once; when that fails, it
// ends with one box naming every file that did not get through, and nothing
// goes out without a token.
TEST_F(E2ePortalBounds, AFailedSignInEndsTheBatchWithOneBox)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "a"}},
                                                   {{"name", "b.txt"}, {"content", "b"}},
                                                   {{"name", "c.txt"}, {"content", "c"}}})));
    selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("batch"));
    QDir().mkpath(localFolder);
    localFiles = QStringList{test::writeFile(QStringLiteral("up/x.txt"), "x"),
                             test::writeFile(QStringLiteral("up/y.txt"), "y"),
                             test::writeFile(QStringLiteral("up/z.txt"), "z")};
    const struct {
        const char* name;
        const char* refused;
        std::function<void()> run;
        QString box;
        QString caption;
    } cases[] = {
        {"download", "/download$",
         [&] {
             selectFiles(
                 {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
             client->DownloadFiles();
         },
         QStringLiteral("Signing in to the Portal again failed. These files were not "
                        "downloaded:\n\na.txt\nb.txt\nc.txt"),
         QStringLiteral("Downloads Incomplete")},
        {"upload", "/data$", [&] { client->UploadFiles(); },
         QStringLiteral("Signing in to the Portal again failed. These files were not "
                        "uploaded:\n\nx.txt\ny.txt\nz.txt"),
         QStringLiteral("Upload Problems")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emu->injectFault({{"match", c.refused}, {"count", 1}, {"kind", "revoke_token"}});
        emu->injectFault({{"match", "/oauth/token$"}, {"count", 10}, {"kind", "html500"}});
        messages().expect(c.box, IDOK, c.caption);
        c.run();
        messages().verifyAndReset();
        const test::RequestLog log = emu->takeLog();
        EXPECT_EQ(log.with("GET", "/oauth/token").size(), 1u)
            << log.lines(true).join(u'\n').toStdString();
        expectTokens(log);
        EXPECT_TRUE(log.lines(true).last().startsWith(QStringLiteral("GET /oauth/token 500")))
            << log.lines(true).join(u'\n').toStdString();
        EXPECT_FALSE(session->PortalInitialized);
        // Signed in again for the next case.
        emu->control("DELETE", "/_emulator/faults");
        client->Initialize();
        ASSERT_TRUE(session->PortalInitialized);
        emu->clearRequestLog();
    }
    EXPECT_TRUE(entries(localFolder).isEmpty());
}

// A 401 whose body breaks off still counts: the token is renewed, for
// downloads, uploads and JSON calls alike.
TEST_F(E2ePortalBounds, ACutRefusalRenewsTheToken)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "a"}},
                                                   {{"name", "b.txt"}, {"content", "b"}}})));
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("cut"));
    QDir().mkpath(localFolder);

    emu->injectFault({{"match", "/download$"}, {"count", 1}, {"kind", "cut401"}});
    selectFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    messages().expect(
        QStringLiteral("Could not download the following files:\n\na.txt\n\n\na.txt: the download "
                       "failed (transfer closed with 100 bytes remaining to read)"),
        IDOK, QStringLiteral("Downloads Incomplete"));
    client->DownloadFiles();
    messages().verifyAndReset();
    EXPECT_EQ(entries(localFolder), QStringList{"b.txt"});
    EXPECT_TRUE(session->PortalInitialized);

    localFiles = QStringList{test::writeFile(QStringLiteral("up/u.txt"), "u")};
    emu->injectFault({{"match", "/data$"}, {"count", 1}, {"kind", "cut401"}});
    messages().expect(QStringLiteral("could not be uploaded to the Portal:\n\nu.txt\n\n"), IDOK,
                      QStringLiteral("Upload Problems"));
    client->UploadFiles();
    messages().verifyAndReset();
    EXPECT_EQ(portalChildren(internal).count("u.txt"), 0u) << "no empty entry";
    EXPECT_TRUE(session->PortalInitialized);

    emu->clearRequestLog();
    emu->injectFault({{"match", "/quota$"}, {"count", 1}, {"kind", "cut401"}});
    client->RequestQuota();
    EXPECT_TRUE(session->PortalTokenRefused);
    EXPECT_FALSE(session->PortalInitialized);
    client->RequestGuests();
    EXPECT_TRUE(session->PortalInitialized);
    EXPECT_EQ(emu->takeLog().lines(true).mid(1, 1), QStringList{"GET /oauth/token 200"});
}

// A page that is not JSON fails its list with the loading box, and the list
// stays as it was, for folders and guests.
TEST_F(E2ePortalBounds, APageThatIsNotJsonFailsItsList)
{
    start();
    const QStringList folders = topFolders();
    client->LoadGuests(true);
    const QStringList guests = names(client->vstGuests());
    ASSERT_FALSE(folders.isEmpty());
    ASSERT_FALSE(guests.isEmpty());
    for (const char* kind : {"html200", "huge_number"}) {
        SCOPED_TRACE(kind);
        emu->injectFault(
            {{"match", kRootFiles.toStdString()}, {"verb", "GET"}, {"count", 1}, {"kind", kind}});
        messages().expect(kFoldersError + QStringLiteral("\n\nJSON Object Failed"), IDOK,
                          QStringLiteral("Portal Error"));
        client->LoadFolders({}, true);
        messages().verifyAndReset();
        EXPECT_EQ(topFolders(), folders);

        emu->injectFault({{"match", "/guests$"}, {"verb", "GET"}, {"count", 1}, {"kind", kind}});
        messages().expect(
            QStringLiteral(
                "Error in Loading Guests. Check User Account Rights.\n\nJSON Object Failed"),
            IDOK, QStringLiteral("Portal Error"));
        client->LoadGuests(true);
        messages().verifyAndReset();
        EXPECT_EQ(names(client->vstGuests()), guests);
    }
}

// A list that never ends shows its pages, stops on Cancel between pages and
// shows what it read, saying it is incomplete; a page that comes again ends
// the list with the loading box.
TEST_F(E2ePortalBounds, AnEndlessListStopsOnCancelAndARepeatedPageFailsIt)
{
    start();
    client->setMaxPages(40);
    const QStringList before = topFolders();
    emu->injectFault({{"match", kRootFiles.toStdString()},
                      {"verb", "GET"},
                      {"count", 40},
                      {"kind", "same_page"}});
    messages().expect(kFoldersError, IDOK, QStringLiteral("Portal Error"));
    client->LoadFolders({}, true);
    messages().verifyAndReset();
    EXPECT_EQ(topFolders(), before);
    EXPECT_EQ(requests().filter(QRegularExpression(QStringLiteral("files 200$"))).size(), 2);

    emu->control("DELETE", "/_emulator/faults");
    emu->injectFault({{"match", kRootFiles.toStdString()},
                      {"verb", "GET"},
                      {"count", 40},
                      {"kind", "endless_pages"}});
    cancelOn = QStringLiteral("Loading Folders... (page 3)");
    client->LoadFolders({}, true);
    EXPECT_EQ(requests().filter(QRegularExpression(QStringLiteral("files 200$"))).size(), 2);
    EXPECT_TRUE(progress.contains(QStringLiteral("Loading Folders... (page 2)")))
        << progress.join(u'|').toStdString();
    EXPECT_TRUE(progress.contains(QStringLiteral("Loading Stopped - the list is incomplete")))
        << progress.join(u'|').toStdString();
    const QStringList shown = topFolders();
    EXPECT_EQ(shown.size(), 50) << "two pages of 25";
    EXPECT_EQ(shown.filter(QStringLiteral("Endless ")).size(), 50);
}

} // namespace
} // namespace qs
