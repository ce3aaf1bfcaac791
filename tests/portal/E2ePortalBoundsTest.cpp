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

// Replies and header blocks past their bound fail the request after a
// bounded read, as an answer of the service that cannot be read (not as a
// lost connection); the list stays, the next request works.
TEST_F(E2ePortalBounds, FloodsEndAtTheirBoundAndFailAsUsual)
{
    start();
    const QStringList before = topFolders();
    ASSERT_FALSE(before.isEmpty());
    for (const char* kind : {"json_flood", "header_flood"}) {
        SCOPED_TRACE(kind);
        emu->injectFault(
            {{"match", kRootFiles.toStdString()}, {"verb", "GET"}, {"count", 1}, {"kind", kind}});
        messages().expect(kFoldersError + QStringLiteral("\n\nJSON Object Failed"), IDOK,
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
    EXPECT_EQ(session->PortalSignInFailure, SignInFailure::ServiceError);
    EXPECT_EQ(session->PortalSignInCause,
              QStringLiteral("The service's answer could not be read (HTTP 200)."));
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

// After a refused token a batch signs in again; when that sign-in fails, or
// the service refuses its new token before any file got through, the batch
// ends at once with one box that says which, naming every file that did not
// get through, and nothing goes out without a token. The next batch signs
// in before its first file.
TEST_F(E2ePortalBounds, AFailedSignInEndsTheBatchWithOneBox)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "a"}},
                                                   {{"name", "b.txt"}, {"content", "b"}},
                                                   {{"name", "c.txt"}, {"content", "c"}}})));
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("batch"));
    QDir().mkpath(localFolder);
    localFiles = QStringList{test::writeFile(QStringLiteral("up/x.txt"), "x"),
                             test::writeFile(QStringLiteral("up/y.txt"), "y"),
                             test::writeFile(QStringLiteral("up/z.txt"), "z")};
    const QString signInFailed = QStringLiteral("Signing in to the Portal again failed.");
    const QString tokenRefused = QStringLiteral("The Portal refused the new sign-in at once.");
    const struct {
        const char* name;
        const char* refused;
        bool signInFails; // else every new token is refused
        QString box;
        QString caption;
    } cases[] = {
        {"download, sign-in fails", "/download$", true,
         signInFailed + QStringLiteral(" These files were not downloaded:\n\na.txt\nb.txt\nc.txt"),
         QStringLiteral("Downloads Incomplete")},
        {"download, new token refused", "/download$", false,
         tokenRefused + QStringLiteral(" These files were not downloaded:\n\na.txt\nb.txt\nc.txt"),
         QStringLiteral("Downloads Incomplete")},
        {"upload, sign-in fails", "/data$", true,
         signInFailed + QStringLiteral(" These files were not uploaded:\n\nx.txt\ny.txt\nz.txt"),
         QStringLiteral("Upload Problems")},
        {"upload, new token refused", "/data$", false,
         tokenRefused + QStringLiteral(" These files were not uploaded:\n\nx.txt\ny.txt\nz.txt"),
         QStringLiteral("Upload Problems")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool download = std::string(c.refused) == "/download$";
        const auto run = [&] {
            if (download) {
                selectFiles(
                    {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
                client->DownloadFiles();
            } else {
                client->UploadFiles();
            }
        };
        const size_t before = portalChildren(internal).size();
        if (c.signInFails) {
            emu->injectFault({{"match", c.refused}, {"count", 1}, {"kind", "revoke_token"}});
            emu->injectFault({{"match", "/oauth/token$"}, {"count", 10}, {"kind", "html500"}});
        } else {
            emu->injectFault({{"match", c.refused}, {"count", 10}, {"kind", "revoke_token"}});
        }
        messages().expect(c.box, IDOK, c.caption);
        run();
        messages().verifyAndReset();
        const test::RequestLog log = emu->takeLog();
        const QStringList lines = log.lines(true);
        // One sign-in, whichever way it went.
        EXPECT_EQ(log.with("GET", "/oauth/token").size(), 1u) << lines.join(u'\n').toStdString();
        expectTokens(log);
        // The failed sign-in, or the new token's refusal, is the last request.
        EXPECT_TRUE(c.signInFails ? lines.last().startsWith(QStringLiteral("GET /oauth/token 500"))
                                  : lines.last().endsWith(QStringLiteral(" 401")))
            << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral(" 401$"))).size(),
                  c.signInFails ? 1 : 2)
            << lines.join(u'\n').toStdString();
        EXPECT_FALSE(session->PortalInitialized);

        // The next batch signs in first, and everything arrives.
        emu->control("DELETE", "/_emulator/faults");
        run();
        EXPECT_TRUE(messages().shown().isEmpty()) << messages().shown().value(0).text.toStdString();
        messages().verifyAndReset();
        const QStringList next = emu->takeLog().lines(true);
        ASSERT_FALSE(next.isEmpty());
        EXPECT_EQ(next.first(), QStringLiteral("GET /oauth/token 200"))
            << next.join(u'\n').toStdString();
        EXPECT_TRUE(session->PortalInitialized);
        if (download) {
            EXPECT_EQ(entries(localFolder), (QStringList{"a.txt", "b.txt", "c.txt"}));
            for (const QString& name : entries(localFolder))
                QFile::remove(localFolder + u'/' + name);
        } else {
            const auto children = portalChildren(internal);
            for (const char* name : {"x.txt", "y.txt", "z.txt"})
                EXPECT_EQ(children.count(name), 1u) << name;
            // The service keeps nothing of the refused tries once the next
            // sign-in has cleaned up after them.
            EXPECT_EQ(children.size(), before + 3);
            const json state = emu->state();
            for (const json& e : state["files"]) {
                const std::string name = e["friendlyName"].get<std::string>();
                if (e.value("parentId", 0) == internal &&
                    (name == "x.txt" || name == "y.txt" || name == "z.txt")) {
                    ASSERT_TRUE(client->RequestDeleteFolderOrFile(e["id"].get<qint32>()));
                }
            }
        }
        emu->clearRequestLog();
    }
}

// A 401 whose body breaks off still counts: the token is renewed, for
// downloads and uploads (whose refused file goes once more) and JSON calls alike.
TEST_F(E2ePortalBounds, ACutRefusalRenewsTheToken)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "a"}},
                                                   {{"name", "b.txt"}, {"content", "b"}}})));
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("cut"));
    QDir().mkpath(localFolder);

    emu->injectFault({{"match", "/download$"}, {"count", 1}, {"kind", "cut401"}});
    selectFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    client->DownloadFiles();
    EXPECT_TRUE(messages().shown().isEmpty());
    EXPECT_EQ(entries(localFolder), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(emu->takeLog().lines(true).filter(QStringLiteral("GET /oauth/token 200")).size(), 1);
    EXPECT_TRUE(session->PortalInitialized);

    localFiles = QStringList{test::writeFile(QStringLiteral("up/u.txt"), "u")};
    const size_t before = portalChildren(internal).size();
    emu->injectFault({{"match", "/data$"}, {"count", 1}, {"kind", "cut401"}});
    client->UploadFiles();
    EXPECT_TRUE(messages().shown().isEmpty());
    EXPECT_EQ(portalChildren(internal).size(), before + 1) << "no empty entry";
    EXPECT_EQ(portalChildren(internal).count("u.txt"), 1u);
    EXPECT_EQ(emu->takeLog().lines(true).filter(QStringLiteral("GET /oauth/token 200")).size(), 1);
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

// The lists read whole fail as the paged lists do when their reply is no
// JSON. Accounts or groups at sign-in: the sign-in fails with the box, and
// nothing goes out for account 0 or without a group. A folder's or a
// guest's shares: the box, and no shares.
TEST_F(E2ePortalBounds, AWholeListThatIsNotJsonFailsWithItsBox)
{
    start();
    const struct {
        const char* name;
        const char* match;
        QString box;
        QString last; // the last request of the failed sign-in
    } signIns[] = {
        {"accounts", "^/v2/accounts$",
         QStringLiteral("Signing in to the Portal failed: the list of accounts could not be read."),
         QStringLiteral("GET /v2/accounts")},
        {"groups", "/groups$",
         QStringLiteral("Signing in to the Portal failed: the list of groups could not be read."),
         QStringLiteral("GET /v2/accounts/4711/groups")},
    };
    for (const auto& c : signIns) {
        SCOPED_TRACE(c.name);
        emu->injectFault({{"match", c.match}, {"verb", "GET"}, {"count", 1}, {"kind", "html200"}});
        session->PortalInitialized = false;
        messages().expect(c.box + QStringLiteral("\n\nJSON Array Failed"), IDOK,
                          QStringLiteral("Portal Error"));
        client->Initialize();
        messages().verifyAndReset();
        EXPECT_FALSE(session->PortalInitialized);
        EXPECT_EQ(session->PortalSignInFailure, SignInFailure::ServiceError);
        const QStringList sent = emu->takeLog().lines();
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.last(), c.last) << sent.join(u'\n').toStdString();
        EXPECT_TRUE(
            sent.filter(QRegularExpression(QStringLiteral("/accounts/0/|/groups//"))).isEmpty())
            << sent.join(u'\n').toStdString();
    }
    client->Initialize();
    ASSERT_TRUE(session->PortalInitialized);
    ASSERT_FALSE(session->PortalGroupID.isEmpty());

    openFolder(QStringLiteral("Clients"));
    const QModelIndex clients = folderNode(QStringLiteral("Clients"));
    emu->injectFault({{"match", "/shares$"}, {"verb", "GET"}, {"count", 1}, {"kind", "html200"}});
    const QString sharesBox =
        QStringLiteral("Error in Loading Shares. Check User Account Rights.\n\nJSON Array Failed");
    messages().expect(sharesBox, IDOK, QStringLiteral("Portal Error"));
    openFolder(QStringLiteral("Brandt, Alice"), clients);
    messages().verifyAndReset();
    EXPECT_EQ(client->vstShares()->rowCount(), 0);

    client->LoadGuests(true);
    ASSERT_FALSE(session->PortalGuests().isEmpty());
    emu->injectFault({{"match", "/shares$"}, {"verb", "GET"}, {"count", 1}, {"kind", "html200"}});
    messages().expect(sharesBox, IDOK, QStringLiteral("Portal Error"));
    bool ok = true;
    EXPECT_TRUE(client->RequestSharesFromGuest(session->PortalGuests()[0].Data, &ok).isEmpty());
    messages().verifyAndReset();
    EXPECT_FALSE(ok);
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
