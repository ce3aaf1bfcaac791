// The client against the portal emulator, judged by what arrived there.
#include "portal/PortalCore.h"
#include "portal/net/PortalUrls.h"

#include "platform/Clock.h"

#include "support/LogCapture.h"
#include "support/PortalClientFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTimer>

namespace qs {
namespace {

using test::messages;

// Members "owner" (the creator) and as many more as asked, two per page.
std::string seedWithMembers(int extra, const std::string& ownerName = "owner",
                            const std::string& ownerPassword = "owner-pass")
{
    // The owner goes in first with id 1 and the admin flag, and the account names it as creator;
    // PagedListsMakeOneRequestPerPage relies on it coming back as users[0], creator and admin.
    json members = json::array();
    members.push_back({{"id", 1},
                       {"username", ownerName},
                       {"name", "Olivia Owner"},
                       {"email", "owner@example.com"},
                       {"password", ownerPassword},
                       {"admin", true}});
    for (int i = 0; i < extra; ++i)
        members.push_back({{"id", 10 + i},
                           {"username", "m" + std::to_string(i)},
                           {"name", "Member"},
                           {"email", "m" + std::to_string(i) + "@example.com"},
                           {"password", "pw"}});
    // Account 1001 and group 2001 are the ids that every expected path below is built from.
    // pageSize 2 fixes how many member pages a list takes. Guest 5 is the one GuestBodies updates,
    // and the folder "Existing" is what a new "existing" folder runs into.
    json seed = {
        {"account",
         {{"id", 1001},
          {"name", "test"},
          {"friendlyName", "Test Account"},
          {"creator", ownerName},
          {"groupId", 2001},
          {"members", 20}}},
        {"pageSize", 2},
        {"members", members},
        {"guests",
         json::array(
             {{{"id", 5}, {"name", "Gus"}, {"email", "gus@example.com"}, {"password", "old"}}})},
        {"files",
         json::array({{{"name", "Existing"}, {"folder", true}, {"children", json::array()}}})}};
    return seed.dump();
}

// Adds to the shared fixture one emulator per test that can be reseeded, and a sign-in that ends
// with an empty request log, so each test's log holds only its own requests.
class E2ePortal : public test::PortalClientFixture {
protected:
    // The emulator on seed (a running one takes it afresh) and a client of it.
    void startClient(const std::string& seed)
    {
        // A second call in the same test reseeds the running emulator but keeps the client and its
        // session. The session's sign-in fields stay as they were until signInByRequests writes
        // them again.
        if (emu) {
            emu->reset(seed);
            return;
        }
        startEmulator(seed);
        client = makeClient({}, false);
    }

    // Signs in request by request, as the wire tests want to see each one.
    void signInByRequests(const QString& user = QStringLiteral("owner"),
                          const QString& password = QStringLiteral("owner-pass"))
    {
        session->PortalUserName = user;
        session->PortalPassword = password;
        // The token comes first because the later requests carry it in their query. The account
        // reply gives the 1001 that the quota and group paths are built from.
        session->PortalAccessToken = client->RequestAccessToken();
        ASSERT_FALSE(session->PortalAccessToken.isEmpty());
        session->PortalAccount = client->RequestAccount();
        session->PortalQuota = client->RequestQuota();
        session->PortalGroupID = client->RequestGroup();
        // Clearing here means the sign-in's four requests never show up in a test's expectations.
        emu->clearRequestLog();
    }

    // The requests that reached the service, without the control calls.
    json log() const { return emu->requestLog(); }
};

// Parses with ordered_json so the keys keep the order they had on the wire; plain json would sort
// them. A body that is not JSON makes the parse throw.
std::vector<std::string> keysOf(const std::string& body)
{
    std::vector<std::string> keys;
    const ordered_json parsed = ordered_json::parse(body);
    for (const auto& [k, v] : parsed.items())
        keys.push_back(k);
    return keys;
}

// Checks the session the sign-in filled, then sends the same four requests again, because the
// sign-in cleared the log of its own.
TEST_F(E2ePortal, SignInRequests)
{
    startClient(seedWithMembers(0));
    signInByRequests();
    EXPECT_EQ(session->PortalAccount.ID, 1001);
    EXPECT_TRUE(session->PortalAccount.Enabled);
    EXPECT_EQ(session->PortalAccount.FriendlyName, QStringLiteral("Test Account"));
    // The subdomain is put together from the account's name "test" and the configured web domain.
    EXPECT_EQ(session->PortalAccount.Subdomain,
              QStringLiteral("https://test.") + defaultPortalConfig().webDomain);
    EXPECT_EQ(session->PortalAccount.CreatorUsername, QStringLiteral("owner"));
    EXPECT_EQ(session->PortalQuota.Members, 20);
    // The group id 2001 arrives in the session as a string.
    EXPECT_EQ(session->PortalGroupID, QStringLiteral("2001"));

    // Once more, to look at the wire.
    client->RequestAccessToken();
    client->RequestAccount();
    client->RequestQuota();
    client->RequestGroup();
    const json l = log();
    // Exactly four records: any repeat or extra call by the client would show up as more.
    ASSERT_EQ(l.size(), 4u);
    const char* paths[] = {"/oauth/token", "/v2/accounts", "/v2/accounts/1001/quota",
                           "/v2/accounts/1001/groups"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(l[i]["verb"], "GET");
        EXPECT_EQ(l[i]["path"], paths[i]);
        EXPECT_EQ(l[i]["headers"]["Accept"], "application/json");
        EXPECT_EQ(l[i]["headers"]["Keep-Alive"], "300");
        EXPECT_EQ(l[i]["status"], 200);
    }
    EXPECT_EQ(l[0]["query"]["grant_type"], "password");
    EXPECT_EQ(l[0]["query"]["client_id"], defaultPortalConfig().clientId.toStdString());
    // The access token travels in the query, not in a header.
    EXPECT_EQ(l[1]["query"]["access_token"], session->PortalAccessToken.toStdString());

    // A wrong password: no token, nothing shown, the service's reason kept.
    session->PortalPassword = QStringLiteral("wrong");
    // The emulator refuses the grant. The service's error code stays in lastError even though the
    // token comes back empty.
    EXPECT_TRUE(client->RequestAccessToken().isEmpty());
    EXPECT_EQ(client->lastError().Error, QStringLiteral("invalid_grant"));
}

TEST_F(E2ePortal, CredentialsArriveUnchanged)
{
    // Each of &, =, +, blank and % has a meaning in a form-encoded query, and the trailing bytes
    // lie outside ASCII. Left unescaped, a value would be cut at & or have its + read as a blank.
    const std::string user = "a&b=c+d\xC3\xBC";
    const std::string password = "p&w=1+2 \xC3\xB6%";
    // The owner is seeded with exactly these credentials, so only an unchanged transfer can sign
    // in.
    startClient(seedWithMembers(0, user, password));
    signInByRequests(QString::fromStdString(user), QString::fromStdString(password));
    client->RequestAccessToken();
    const json l = log();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0]["query"]["username"], user);
    EXPECT_EQ(l[0]["query"]["password"], password);
    // An unescaped & or = in either value would split it and add a key to the query.
    EXPECT_EQ(l[0]["query"].size(), 4u); // nothing leaked into extra keys
}

// A failed request's error text and log line say what failed, but never
// carry the query, which carries the password or the access token.
TEST_F(E2ePortal, ErrorTextsLeaveTheQueryOut)
{
    startClient({});
    signInByRequests();
    // The token is kept so the quota case can look for it in the error texts.
    const QString token = session->PortalAccessToken;
    // Each case names the path to break, the call that reaches it, and the strings that must not
    // appear. That covers both the secret's value and its query key.
    const struct {
        const char* path;
        std::function<void()> run;
        QStringList secrets;
    } cases[] = {
        {"/oauth/token",
         [&] { client->RequestAccessToken(); },
         {QStringLiteral("owner-pass"), QStringLiteral("password=")}},
        {"/v2/accounts/1001/quota",
         [&] { client->RequestQuota(); },
         {token, QStringLiteral("access_token")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The reply breaks off halfway: a failure of the transfer itself.
        emu->injectFault({{"match", c.path}, {"count", 1}, {"kind", "truncate"}});
        // Inside the loop, log names this capture and hides the fixture's log(), which is why the
        // request count below goes through emu directly. A fresh capture per case holds only that
        // case's warnings.
        test::LogCapture log("qs.portal.transport");
        c.run();
        // The transport keeps the raw result of its last request, which the client's own return
        // value does not show.
        const HttpResult& failed = client->transport().lastResult();
        EXPECT_FALSE(failed.complete);
        EXPECT_FALSE(failed.errorText.isEmpty());
        // One warning only: a repeated attempt would log a second one.
        ASSERT_EQ(log.warnings().size(), 1);
        // The warning names the verb and the bare path, so the query with its secrets has no place
        // in it.
        EXPECT_TRUE(log.warnings()[0].startsWith(QStringLiteral("GET ") + c.path + " failed"))
            << log.warnings()[0].toStdString();
        for (const QString& secret : c.secrets) {
            EXPECT_FALSE(failed.errorText.contains(secret)) << failed.errorText.toStdString();
            EXPECT_FALSE(log.warnings()[0].contains(secret)) << log.warnings()[0].toStdString();
        }
        // Part of the reply came: it is not sent again.
        EXPECT_EQ(emu->takeLog().size(), 1u);
    }
}

// Members come two to a page. In Case{1,1} the owner and one extra fill a single page, and one
// request must do. In Case{5,3} six members come as pages of 2, 2 and 2.
TEST_F(E2ePortal, PagedListsMakeOneRequestPerPage)
{
    struct Case {
        int extraMembers;
        size_t pages;
    };
    for (const Case c : {Case{1, 1}, Case{5, 3}}) {
        // In the second round the emulator already runs, so it is reseeded and the same client
        // goes on.
        startClient(seedWithMembers(c.extraMembers));
        signInByRequests();
        const TRecUsers users = client->RequestUsers();
        EXPECT_EQ(users.size(), c.extraMembers + 1);
        const json l = log();
        ASSERT_EQ(l.size(), c.pages);
        for (size_t i = 0; i < c.pages; ++i) {
            EXPECT_EQ(l[i]["path"], "/v2/accounts/1001/members");
            // Page numbers start at 1 and arrive in the query as strings.
            EXPECT_EQ(l[i]["query"]["page"], std::to_string(i + 1));
        }
        // A member sent twice would collapse in the set and make it smaller than the list.
        QSet<qint32> ids;
        for (const TRecUser& u : users)
            ids.insert(u.ID);
        EXPECT_EQ(ids.size(), users.size()) << "a member came twice";
        EXPECT_TRUE(users[0].IsCreator);
        EXPECT_TRUE(users[0].IsAdmin);
    }
}

// Four members make two full pages. The fault, with count 100, covers every members request, and
// the client must still stop.
TEST_F(E2ePortal, EndlessPagingStopsAtTheEmptyPage)
{
    startClient(seedWithMembers(3));
    signInByRequests();
    emu->injectFault({{"match", "/members"}, {"count", 100}, {"kind", "endless_paging"}});
    EXPECT_EQ(client->RequestUsers().size(), 4);
    // Four members in all, none twice, and no request past the first empty page.
    EXPECT_EQ(log().size(), 3u); // two full pages, then the empty one
}

TEST_F(E2ePortal, ErrorDetailsInTheBoxes)
{
    startClient(seedWithMembers(1));
    signInByRequests();
    // An error object with "error_description" only.
    messages().expect(QStringLiteral("Error in New Folder\n\n"), IDOK,
                      QStringLiteral("Portal Error"));
    // "existing" meets the seeded folder "Existing" despite the case. FileID 0 stands for the
    // failure.
    EXPECT_EQ(client->RequestNewFolder(0, QStringLiteral("existing")).FileID, 0);
    EXPECT_TRUE(client->lastError().IsError);
    EXPECT_FALSE(client->lastError().Name.isEmpty());
    // The box ends with the error's Name, which was taken from the error_description.
    EXPECT_TRUE(messages().shown().last().text.endsWith(client->lastError().Name));

    // An e-mail clash carries "user.email".
    TRecUser dup;
    dup.Email = QStringLiteral("M0@example.com");
    dup.Name = QStringLiteral("Dup");
    dup.Password = QStringLiteral("Pw1");
    // The box quotes the service's message word for word after the operation's title.
    messages().expect(
        QStringLiteral(
            "Error in Add/Update User\n\nThe Email is already in use in this or another acccount."),
        IDOK, QStringLiteral("Portal Error"));
    EXPECT_EQ(client->RequestAddUpdateUser(dup).ID, 0);

    // An HTML error page: the status instead of silence.
    emu->injectFault({{"match", "/guests"}, {"count", 1}, {"kind", "html500"}});
    messages().expect(QStringLiteral("Error in Delete Guest\n\nHTTP Status 500"), IDOK,
                      QStringLiteral("Portal Error"));
    EXPECT_FALSE(client->RequestDeleteGuest(5));

    // A dropped connection.
    emu->injectFault({{"match", "/files"}, {"count", 5}, {"kind", "drop"}});
    messages().expect(QStringLiteral("Error in Delete Folder/File\n\nWeb Request Failed"), IDOK,
                      QStringLiteral("Portal Error"));
    EXPECT_FALSE(client->RequestDeleteFolderOrFile(1));
}

TEST_F(E2ePortal, FoldersCreateRenameDelete)
{
    startClient(seedWithMembers(0));
    signInByRequests();
    // One trailing dot is dropped from a folder name: "Report." becomes "Report" and "Q1.."
    // becomes "Q1.".
    const TRecFile report = client->RequestNewFolder(0, QStringLiteral("Report."));
    ASSERT_GT(report.FileID, 0);
    EXPECT_EQ(report.Name, QStringLiteral("Report"));
    EXPECT_TRUE(report.IsFolder);
    // The new folder is in the session at once. The log below shows no list request that could
    // have put it there.
    EXPECT_GE(session->IndexOfFolder(report.FileID), 0);
    const TRecFile inner = client->RequestNewFolder(report.FileID, QStringLiteral("Q1.."));
    EXPECT_EQ(inner.Name, QStringLiteral("Q1."));
    EXPECT_EQ(inner.ParentID, report.FileID);

    const TRecFile renamed = client->RequestRenameFolderOrFile(
        inner.FileID, report.FileID, QStringLiteral("Q2"), inner.ContentType);
    EXPECT_EQ(renamed.FileID, inner.FileID);
    EXPECT_EQ(renamed.Name, QStringLiteral("Q2"));

    json l = log();
    // Three records: the two creations and the rename. The log is not cleared in between.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0]["path"], "/v2/accounts/1001/groups/2001/files");
    EXPECT_EQ(ordered_json::parse(l[0]["body"].get<std::string>())["friendlyName"], "Report");
    // The inner folder is posted under its parent's id.
    EXPECT_EQ(l[1]["path"], "/v2/accounts/1001/groups/2001/files/" + std::to_string(report.FileID));
    EXPECT_EQ(keysOf(l[0]["body"]), (std::vector<std::string>{"friendlyName", "contentType", "size",
                                                              "sharing", "memberPermission"}));
    // A rename sends the same keys as a creation, with "id" put in front.
    EXPECT_EQ(keysOf(l[2]["body"]),
              (std::vector<std::string>{"id", "friendlyName", "contentType", "size", "sharing",
                                        "memberPermission"}));

    emu->clearRequestLog();
    // Id 0 is refused inside the client, so no request leaves it.
    EXPECT_FALSE(client->RequestDeleteFolderOrFile(0));
    EXPECT_TRUE(log().empty()) << "deleting id 0 must send nothing";
    EXPECT_TRUE(client->RequestDeleteFolderOrFile(report.FileID));
    l = log();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0]["verb"], "DELETE");
}

TEST_F(E2ePortal, GuestBodies)
{
    startClient(seedWithMembers(0));
    signInByRequests();
    TRecGuest g;
    g.ID = 5;
    g.Name = QStringLiteral("Gus \"G\" M\u00FCller");
    g.Email = QStringLiteral("gus@example.com");
    g.Password = QStringLiteral("***");
    g.PasswordEnabled = true;
    const TRecGuest updated = client->RequestAddUpdateGuest(g);
    EXPECT_EQ(updated.ID, 5);
    EXPECT_EQ(updated.Name, g.Name);
    // An update sets no status text; only the creation below reports a sent e-mail.
    EXPECT_TRUE(session->PortalStatusText.isEmpty());

    TRecGuest fresh;
    fresh.Name = QStringLiteral("Nia");
    fresh.Email = QStringLiteral("nia@example.com");
    fresh.PasswordEnabled = true;
    // A new guest with no password is sent an empty one, and the session's status text reports the
    // password mail.
    const TRecGuest created = client->RequestAddUpdateGuest(fresh);
    EXPECT_GT(created.ID, 0);
    EXPECT_GE(session->IndexOfGuest(created.ID), 0);
    EXPECT_EQ(session->PortalStatusText, QStringLiteral("Password email sent to nia@example.com"));

    const json l = log();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0]["verb"], "PUT");
    EXPECT_EQ(l[0]["path"], "/v2/accounts/1001/guests/5");
    // The update body has no password key.
    EXPECT_EQ(keysOf(l[0]["body"]), (std::vector<std::string>{"name", "email", "passwordEnabled"}));
    EXPECT_EQ(ordered_json::parse(l[0]["body"].get<std::string>())["name"], g.Name.toStdString());
    EXPECT_EQ(l[1]["verb"], "POST");
    EXPECT_EQ(keysOf(l[1]["body"]),
              (std::vector<std::string>{"name", "email", "password", "passwordEnabled"}));
    EXPECT_EQ(ordered_json::parse(l[1]["body"].get<std::string>())["password"], "");
}

TEST_F(E2ePortal, MemberAddUpdateDelete)
{
    // The fixed clock's seconds, 42, end up in the generated username.
    ManualClock clk(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 42)));
    ScopedClock scoped(clk);
    startClient(seedWithMembers(0));
    signInByRequests();
    TRecUser u;
    u.Email = QStringLiteral("new@example.com");
    u.Name = QStringLiteral("New");
    u.Password = QStringLiteral("Pw1");
    const TRecUser added = client->RequestAddUpdateUser(u);
    ASSERT_GT(added.ID, 0);
    EXPECT_EQ(added.Username, QStringLiteral("new.example.com.42"));
    EXPECT_FALSE(added.IsAdmin);

    TRecUser change = added;
    change.Name = QStringLiteral("Renamed");
    change.Email.clear();
    change.Password.clear();
    change.IsAdmin = true;
    const TRecUser updated = client->RequestAddUpdateUser(change);
    EXPECT_EQ(updated.Name, QStringLiteral("Renamed"));
    EXPECT_TRUE(updated.IsAdmin);
    EXPECT_TRUE(client->RequestDeleteUser(added.Username));

    const json l = log();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(keysOf(l[0]["body"]),
              (std::vector<std::string>{"user", "groups", "accountPermission"}));
    // The add body nests the user's fields in their own object, in this key order.
    const ordered_json first = ordered_json::parse(l[0]["body"].get<std::string>());
    std::vector<std::string> userKeys;
    for (const auto& [k, v] : first["user"].items())
        userKeys.push_back(k);
    EXPECT_EQ(userKeys,
              (std::vector<std::string>{"username", "email", "name", "password", "enable"}));
    // An existing member is addressed by username, not by numeric id.
    EXPECT_EQ(l[1]["path"], "/v2/accounts/1001/members/new.example.com.42");
    EXPECT_EQ(ordered_json::parse(l[1]["body"].get<std::string>())["user"].size(),
              2u); // name, enable
    EXPECT_EQ(l[2]["verb"], "DELETE");
}

TEST_F(E2ePortal, UploadAndDownloadStream)
{
    startClient(seedWithMembers(0));
    signInByRequests();
    const TRecFile folder = client->RequestNewFolder(0, QStringLiteral("Up"));
    QByteArray content;
    // 300,000 bytes of i × 7 cut to a char: a repeating pattern across all 256 byte values, so any
    // text-mode change to the bytes would show.
    for (int i = 0; i < 300000; ++i)
        content.append(static_cast<char>(i * 7));
    const QString path = test::writeFile(QStringLiteral("up/data.bin"), content);
    // A file is an entry first, posted to its folder. The returned id is then the address its
    // bytes go to.
    const json entry =
        json::parse(client->transport()
                        .HttpPost(FilesPostUrl(*session, QString::number(folder.FileID)),
                                  EntryBody(QStringLiteral("data.bin"), GetUploadContentType(path)))
                        .toStdString());
    const QString id = QString::number(entry["id"].get<int>());
    const HttpResult up = client->transport().HttpPostFile(FileDataUrl(*session, id), path);
    EXPECT_TRUE(up.succeeded()) << up.errorText.toStdString();
    // The upload is the last logged request. Its multipart body has one part named "file",
    // carrying the file's name and full size.
    const json parts = log().back()["parts"];
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]["name"], "file");
    EXPECT_EQ(parts[0]["filename"], "data.bin");
    EXPECT_EQ(parts[0]["contentType"], "application/octet-stream");
    EXPECT_EQ(parts[0]["size"], content.size());

    QBuffer sink;
    sink.open(QIODevice::ReadWrite);
    EXPECT_EQ(client->transport().HttpGetStream(FileDownloadUrl(*session, id), &sink),
              kWebRequestFailed);
    EXPECT_TRUE(client->transport().lastResult().succeeded());
    // The download comes back byte for byte equal to what was uploaded.
    EXPECT_EQ(sink.data(), content);

    // A truncated download and an unknown id are failures, and leave no error text in the file.
    emu->injectFault({{"match", "/download"}, {"count", 1}, {"kind", "truncate"}});
    QBuffer cut;
    cut.open(QIODevice::ReadWrite);
    const HttpResult truncated =
        client->transport().HttpDownload(FileDownloadUrl(*session, id), &cut);
    EXPECT_FALSE(truncated.complete);
    EXPECT_FALSE(truncated.succeeded());
    QBuffer missing;
    missing.open(QIODevice::ReadWrite);
    // An unknown id answers 404. The error body stays in the result and nothing is written to the
    // buffer.
    const HttpResult notFound = client->transport().HttpDownload(
        FileDownloadUrl(*session, QStringLiteral("9999")), &missing);
    EXPECT_EQ(notFound.httpStatus, 404);
    EXPECT_FALSE(notFound.succeeded());
    EXPECT_EQ(missing.size(), 0);
    EXPECT_TRUE(notFound.body.contains("error"));
}

TEST_F(E2ePortal, CancelAbortsTheReplyInFlight)
{
    startClient(seedWithMembers(0));
    signInByRequests();
    // The quota reply is held back for a second, long enough for the cancel to land first.
    emu->injectFault({{"match", "/quota"}, {"count", 1}, {"kind", "delay"}, {"ms", 1000}});
    // Runs inside the request's own event loop, as a Cancel button would.
    QTimer::singleShot(0, [this] { client->transport().cancel(); });
    // AccountID 0 means the quota came back empty.
    EXPECT_EQ(client->RequestQuota().AccountID, 0);
    EXPECT_TRUE(client->transport().lastResult().cancelled);
    // A cancelled request reports the same generic failure text as any failed transfer.
    EXPECT_EQ(client->transport().lastResult().text(), kWebRequestFailed);
    // The next request runs normally.
    EXPECT_EQ(client->RequestQuota().AccountID, 1001);
}

// A GET whose kept connection dies before a byte of the reply goes once
// more, on a new connection; a request with a body never goes twice.
TEST_F(E2ePortal, ADroppedConnectionIsAnErrorAndOnlyAGetGoesOnceMore)
{
    startClient(seedWithMembers(0));
    signInByRequests();
    // A small local file for the upload case.
    const QString tempFile = test::writeFile(QStringLiteral("drop/up.txt"), "payload");
    const qint32 folder = client->RequestNewFolder(0, QStringLiteral("Target")).FileID;
    ASSERT_GT(folder, 0);
    // The entry's id is only a target address for the upload case's data request.
    const QString entry =
        QString::number(client->RequestNewFolder(folder, QStringLiteral("Entry")).FileID);
    struct Case {
        const char* name;
        std::string verb, match;
        std::function<void()> run;
    };
    // Matches are regular expressions anchored with $, so "/files/\\d+$" catches the folder
    // requests but not deeper paths. The GET cases expect two records, a try and its repeat; every
    // other verb expects one.
    const std::vector<Case> cases = {
        {"token", "GET", "/oauth/token$",
         [&] { EXPECT_TRUE(client->RequestAccessToken().isEmpty()); }},
        {"list", "GET", "/members$", [&] { EXPECT_TRUE(client->RequestUsers().isEmpty()); }},
        {"new folder", "POST", "/files/\\d+$",
         [&] {
             messages().expect(QStringLiteral("Error in New Folder\n\nWeb Request Failed"), IDOK);
             EXPECT_EQ(client->RequestNewFolder(folder, QStringLiteral("Once")).FileID, 0);
         }},
        {"guest", "POST", "/guests$",
         [&] {
             TRecGuest g;
             g.Name = QStringLiteral("Once");
             g.Email = QStringLiteral("once@example.com");
             messages().expect(QStringLiteral("Web Request Failed"), IDOK);
             EXPECT_EQ(client->RequestAddUpdateGuest(g).ID, 0);
         }},
        {"delete", "DELETE", "/files/\\d+$",
         [&] {
             messages().expect(QStringLiteral("Web Request Failed"), IDOK);
             EXPECT_FALSE(client->RequestDeleteFolderOrFile(folder));
         }},
        {"upload", "POST", "/data$",
         [&] {
             EXPECT_FALSE(client->transport()
                              .HttpPostFile(FileDataUrl(*session, entry), tempFile)
                              .succeeded());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves a kept connection for the case's request.
        ASSERT_EQ(client->RequestQuota().AccountID, 1001);
        emu->clearRequestLog();
        // Count 5 covers both tries of a GET, so every case ends in failure.
        emu->injectFault({{"match", c.match}, {"verb", c.verb}, {"count", 5}, {"kind", "drop"}});
        c.run();
        messages().verifyAndReset();
        const json got = log();
        // A GET shows up twice and any other verb once. A repeated POST or DELETE would show as a
        // second record.
        ASSERT_EQ(got.size(), c.verb == "GET" ? 2u : 1u) << got.dump();
        for (const json& r : got) {
            EXPECT_EQ(r["verb"], c.verb);
            // The emulator marks each record it dropped, which shows none of them reached the
            // service.
            EXPECT_EQ(r.value("fault", ""), "drop");
        }
        // Faults left unspent are removed, so they cannot hit the next case's quota request.
        emu->control("DELETE", "/_emulator/faults");
    }
    // Nothing of it happened on the service.
    EXPECT_EQ(emu->state()["guests"].size(), 1u);
    EXPECT_EQ(client->RequestFoldersAndFiles(folder).size(), 1);
}

TEST_F(E2ePortal, AReplyThatTricklesEndsAtTheDeadline)
{
    startClient(seedWithMembers(0));
    signInByRequests();
    // The idle time-out alone would never fire: a byte comes every 20 ms.
    client->transport().setTimeouts(5000, 5000);
    client->transport().setDeadline(500, 1024 * 1024);
    emu->injectFault({{"match", "/quota$"}, {"count", 1}, {"kind", "trickle"}, {"ms", 20}});
    EXPECT_EQ(client->RequestQuota().AccountID, 0);
    // The deadline shows as a time-out in the result, with the same generic text as any failure.
    EXPECT_TRUE(client->transport().lastResult().timedOut);
    EXPECT_EQ(client->transport().lastResult().text(), kWebRequestFailed);
    // A transfer's deadline grows with its size.
    EXPECT_EQ(client->transport().deadlineMs(0), 500);
    // With a base of 500 ms and 1 MiB as the second setting, 10 MiB gives 500 + 10 × 1000 = 10,500
    // ms, a second for each MiB.
    EXPECT_EQ(client->transport().deadlineMs(10 * 1024 * 1024), 500 + 10 * 1000);
    // The trickle had a count of 1, so the next quota request is answered normally.
    EXPECT_EQ(client->RequestQuota().AccountID, 1001);
}

TEST_F(E2ePortal, SignInCanBeCancelled)
{
    startClient(seedWithMembers(0));
    session->PortalUserName = QStringLiteral("owner");
    session->PortalPassword = QStringLiteral("owner-pass");
    // Should the Cancel not work, the deadline ends the test rather than a hang.
    client->transport().setDeadline(10000, 1024 * 1024);
    emu->injectFault({{"match", "/oauth/token$"}, {"count", 1}, {"kind", "trickle"}, {"ms", 20}});
    // Cancelled once the token request has reached the service, so the fault
    // is spent on it and not left for the next sign-in.
    QTimer watch;
    // Polls every 10 ms from inside Initialize's own event loop until the emulator has logged the
    // token request.
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!emu->hasLogged("/oauth/token"))
            return;
        watch.stop();
        EXPECT_TRUE(client->isSigningIn());
        client->CancelSignIn();
    });
    watch.start();
    client->Initialize();
    // A watch that stopped means the callback ran and sent the cancel.
    EXPECT_FALSE(watch.isActive()) << "the token request reached the service";
    EXPECT_FALSE(session->PortalInitialized);
    // A cancel is kept apart from other sign-in failures.
    EXPECT_EQ(session->PortalSignInFailure, SignInFailure::Cancelled);
    EXPECT_FALSE(client->isSigningIn());
    // Nothing after the cancelled token request.
    for (const json& r : log())
        EXPECT_EQ(r["path"], "/oauth/token");

    // A cancelled sign-in leaves nothing in the way of the next.
    client->Initialize();
    // The trickle fault was spent on the cancelled request, so this sign-in completes.
    EXPECT_TRUE(session->PortalInitialized);
    EXPECT_EQ(session->PortalSignInFailure, SignInFailure::None);
}

TEST_F(E2ePortal, AnExpiredTokenSignsOutAndTheNextInitializeSignsIn)
{
    startClient(seedWithMembers(0));
    session->PortalUserName = QStringLiteral("owner");
    session->PortalPassword = QStringLiteral("owner-pass");
    client->Initialize();
    ASSERT_TRUE(session->PortalInitialized);
    const QString oldToken = session->PortalAccessToken;
    // The fault refuses the token on the next folder creation, as an expired token would be
    // refused.
    emu->injectFault(
        {{"match", "/files$"}, {"verb", "POST"}, {"count", 1}, {"kind", "revoke_token"}});
    messages().expect(QStringLiteral("Error in New Folder\n\n"), IDOK,
                      QStringLiteral("Portal Error"));
    // The box shows the operation's title with no service words after it.
    EXPECT_EQ(client->RequestNewFolder(0, QStringLiteral("Late")).FileID, 0);
    messages().verifyAndReset();
    EXPECT_FALSE(session->PortalInitialized);
    // A refused token signs the session out and leaves a mark that the token was refused.
    EXPECT_TRUE(session->PortalTokenRefused);
    // The next list signs in again by itself, with the saved credentials.
    emu->clearRequestLog();
    client->RequestGuests();
    EXPECT_TRUE(session->PortalInitialized);
    EXPECT_FALSE(session->PortalTokenRefused);
    EXPECT_NE(session->PortalAccessToken, oldToken);
    // The first request of the list is a fresh token, sent before the guests request.
    EXPECT_EQ(log()[0]["path"], "/oauth/token");
    EXPECT_GT(client->RequestNewFolder(0, QStringLiteral("Late")).FileID, 0);
}

} // namespace
} // namespace qs
