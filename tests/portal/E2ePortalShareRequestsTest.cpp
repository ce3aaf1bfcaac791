// Share requests and the share operations without dialogs, judged by what
// reached the emulator and what it mailed.
#include "ShareFixture.h"

#include "platform/Clock.h"

namespace qs {
namespace {

using nlohmann::json;
using test::messages;

// Adds nothing to ShareFixture; it only names the test group.
class E2ePortalShareRequests : public test::ShareFixture {};

TRecShare newShare(qint32 folderId, const QString& email, bool uploads, bool sendEmail)
{
    // The id and token key are left at their defaults, so RequestAddUpdateShare creates the share
    // rather than updating one.
    TRecShare s;
    s.FolderID = folderId;
    s.Email = email;
    s.Uploads = uploads;
    s.SendEmail = sendEmail;
    return s;
}

TEST_F(E2ePortalShareRequests, NewShareGrantsItsKeyOnEveryItemBelowTheFolder)
{
    start();
    const qint32 brandt = selectFolder(QStringLiteral("Clients/Brandt, Alice"));
    requests();
    TRecShare s = newShare(brandt, QStringLiteral("new.person@example.com"), true, true);
    s.Password = QStringLiteral("fold-pw");
    // A CRLF-separated message, expected on the service as "Line one Line two ".
    s.Msg = QStringLiteral("Line one\r\nLine two\r\n");
    const TRecShare created = client->RequestAddUpdateShare(s, false);

    ASSERT_GT(created.ID, 0);
    ASSERT_FALSE(created.TokenKey.isEmpty());
    EXPECT_EQ(created.FolderID, brandt);
    EXPECT_TRUE(created.SendEmail);
    const QStringList r = requests();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.first(), QStringLiteral("POST ") + base() + QString::number(brandt) +
                             QStringLiteral("/shares"));
    const json post = lastLog[0];
    // The bodies are compared as parsed JSON, so key order does not matter. Uploads true is sent
    // as 1, and SendEmail true as suppressEmail 0.
    EXPECT_EQ(json::parse(post["body"].get<std::string>()),
              json::parse(R"({"email":"new.person@example.com","password":"fold-pw","uploads":1,)"
                          R"("suppressEmail":0,"message":"Line one Line two "})"));

    // Folders get uploads (8), files read (1); never the shared folder itself.
    std::vector<std::pair<std::string, std::string>> grants;
    // Maps each file id, as a string, to its friendly name in the emulator state.
    std::map<std::string, std::string> names;
    const json state = emu->state();
    for (const json& f : state["files"])
        names[std::to_string(f["id"].get<qint64>())] = f["friendlyName"];
    // Each grant path ends in "/<id>/permission". Stripping the suffix and taking the part after
    // the last slash gives the id, for example ".../42/permission" gives "42".
    for (const json& p : logged("POST", "/permission")) {
        EXPECT_EQ(p["query"]["tokenKey"], created.TokenKey.toStdString());
        EXPECT_EQ(p["body"], "");
        const std::string path = p["path"];
        const std::string id = path.substr(0, path.size() - std::string("/permission").size());
        grants.emplace_back(names[id.substr(id.rfind('/') + 1)], p["query"]["permission"]);
    }
    // The grants go in this order: the sub-folder 2023 with 8, then the three files with 1.
    const std::vector<std::pair<std::string, std::string>> expected{{"2023", "8"},
                                                                    {"Tax return 2023.txt", "1"},
                                                                    {"Receipts.csv", "1"},
                                                                    {"Engagement letter.txt", "1"}};
    EXPECT_EQ(grants, expected);

    // The service mailed the guest (whom it created) with the one-line message.
    const json outbox = emu->outbox();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0]["to"], "new.person@example.com");
    EXPECT_EQ(outbox[0]["message"], "Line one Line two ");
    // The emulator created a guest record for the new address.
    bool guestMade = false;
    const json after = emu->state();
    for (const json& g : after["guests"])
        guestMade = guestMade || g["email"] == "new.person@example.com";
    EXPECT_TRUE(guestMade);
    // The end of the permission run shows the status.
    EXPECT_TRUE(progress.contains(QStringLiteral("Share email sent to new.person@example.com")));
    EXPECT_EQ(waits, QList<int>{3000});
    // The progress counts items from 1, over the four items below the folder.
    EXPECT_TRUE(progress.contains(QStringLiteral("Updating permissions on Receipts.csv (3 of 4)")));
}

TEST_F(E2ePortalShareRequests, StatusTextAndSuppressedEmail)
{
    start();
    const qint32 payroll = selectFolder(QStringLiteral("Clients/Greenleaf Bakery/Payroll"));
    const qint64 past = DateTimeToUnixMs(clock().now()) - 60000;
    // Statuses gather until the operation ends its progress.
    client->setSkipEndProgress(true);
    struct Row {
        const char* email;
        bool sendEmail;
        qint64 expire;
        const char* status; // PortalStatusText afterwards
        int mails;          // outbox size afterwards
    } rows[] = {
        {"a@example.com", false, 0, "", 0},
        {"b@example.com", true, 0, "Share email sent to b@example.com", 1},
        {"c@example.com", true, 0, "Multiple emails sent.", 2},
    };
    for (const Row& row : rows) {
        TRecShare s = newShare(payroll, QString::fromLatin1(row.email), false, row.sendEmail);
        s.DateExpire = row.expire;
        ASSERT_GT(client->RequestAddUpdateShare(s, false).ID, 0) << row.email;
        EXPECT_EQ(session->PortalStatusText, QString::fromLatin1(row.status)) << row.email;
        EXPECT_EQ(emu->outbox().size(), static_cast<size_t>(row.mails)) << row.email;
    }
    requests();
    // An expired share queues no status (the service says it is expired).
    session->PortalStatusText.clear();
    TRecShare expired = newShare(payroll, QStringLiteral("d@example.com"), false, true);
    expired.DateExpire = past;
    const TRecShare made = client->RequestAddUpdateShare(expired, false);
    EXPECT_TRUE(made.Expired);
    EXPECT_TRUE(session->PortalStatusText.isEmpty());
    requests();
    // The expiry is sent as a string of Unix milliseconds.
    EXPECT_EQ(json::parse(lastLog[0]["body"].get<std::string>())["dateExpire"],
              std::to_string(past));
}

TEST_F(E2ePortalShareRequests, UpdateRegrantsOnFoldersOnlyWhenUploadsChange)
{
    start();
    const qint32 brandt = selectFolder(QStringLiteral("Clients/Brandt, Alice"));
    const TRecShare created = client->RequestAddUpdateShare(
        newShare(brandt, QStringLiteral("u@example.com"), false, false), false);
    ASSERT_GT(created.ID, 0);
    requests();
    const QString shareUrl =
        base() + QString::number(brandt) + QStringLiteral("/shares/") + created.TokenKey;

    // A password-only change sends the PUT alone, with no grants.
    TRecShare same = created;
    same.Password = QStringLiteral("changed");
    EXPECT_EQ(client->RequestAddUpdateShare(same, false).ID, created.ID);
    EXPECT_EQ(requests(), QStringList{QStringLiteral("PUT ") + shareUrl});
    EXPECT_EQ(shareOnService(brandt, "u@example.com")["password"], "changed");

    TRecShare uploads = created;
    uploads.Uploads = true;
    // Turning uploads on re-grants only folders. The single folder 2023 gets 8, and the files keep
    // their read grants.
    client->RequestAddUpdateShare(uploads, true);
    const QStringList r = requests();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.first(), QStringLiteral("PUT ") + shareUrl);
    const auto grants = logged("POST", "/permission");
    ASSERT_EQ(grants.size(), 1u) << "only the folder 2023 below";
    EXPECT_EQ(grants[0]["query"]["permission"], "8");

    // A share the service refuses: one box, no permission requests.
    TRecShare gone = created;
    // An unknown token key makes the service refuse the update. The result is one box, ID 0, and
    // no requests after the PUT.
    gone.TokenKey = QStringLiteral("no-such-key");
    messages().expect(QStringLiteral("Error in Add/Update Share\n\n"), IDOK,
                      QStringLiteral("Portal Error"));
    EXPECT_EQ(client->RequestAddUpdateShare(gone, true).ID, 0);
    EXPECT_EQ(requests().size(), 1);
}

TEST_F(E2ePortalShareRequests, PermissionFailuresShowOneBoxAndCancelStopsBetweenItems)
{
    start();
    const qint32 brandt = selectFolder(QStringLiteral("Clients/Brandt, Alice"));
    requests();
    // The emulator answers the first two permission requests with an HTML 500.
    emu->injectFault({{"match", "/permission$"}, {"count", 2}, {"kind", "html500"}});
    // One box lists both failing items by name instead of one box per failure.
    messages().expect(
        QStringLiteral(
            "Error in Update Share Permission\n\nThe permission could not be set on 2 of 4 items:\n"
            "2023\nTax return 2023.txt"),
        IDOK, QStringLiteral("Portal Error"));
    ASSERT_GT(client
                  ->RequestAddUpdateShare(
                      newShare(brandt, QStringLiteral("f@example.com"), true, false), false)
                  .ID,
              0);
    requests();
    EXPECT_EQ(logged("POST", "/permission").size(), 4u) << "the loop goes on after a failure";

    // Arms the fixture's cancel on progress texts beginning with this prefix, with a countdown of
    // 2. Only two grants go out before it stops.
    cancelAt = QStringLiteral("Updating permissions on");
    cancelCountdown = 2;
    // The share stands; one box says which items lack the permission.
    messages().expect(
        QStringLiteral(
            "Error in Update Share Permission\n\nThe share was created, but it was stopped "
            "before the permission was set on 2 of 4 items:\n"),
        IDOK, QStringLiteral("Portal Error"));
    ASSERT_GT(client
                  ->RequestAddUpdateShare(
                      newShare(brandt, QStringLiteral("g@example.com"), true, false), false)
                  .ID,
              0);
    requests();
    // Confirms the single stop box was shown.
    messages().verifyAndReset();
    EXPECT_EQ(logged("POST", "/permission").size(), 2u);
    EXPECT_TRUE(client->cancelled());

    // A later share runs all its requests: an old Cancel does not carry over.
    cancelAt.clear();
    ASSERT_GT(client
                  ->RequestAddUpdateShare(
                      newShare(brandt, QStringLiteral("h@example.com"), true, false), false)
                  .ID,
              0);
    requests();
    EXPECT_EQ(logged("POST", "/permission").size(), 4u);
}

TEST_F(E2ePortalShareRequests, SingleRequestsSendNothingWithoutAnAddress)
{
    start();
    // An empty share or folder id 0 returns false without sending anything.
    EXPECT_FALSE(client->RequestDeleteShare(TRecShare{}));
    EXPECT_FALSE(client->RequestUpdateSharePermission(0, QStringLiteral("k"), true));
    EXPECT_FALSE(client->RequestDeleteSharePermission(0, QStringLiteral("k")));
    TRecShare noKey;
    noKey.ID = 5;
    noKey.FolderID = 7;
    // An id and folder without a token key also fail, returning id 0 with no request.
    EXPECT_EQ(client->RequestAddUpdateShare(noKey, false).ID, 0);
    EXPECT_TRUE(requests().isEmpty());

    const qint32 payroll = selectFolder(QStringLiteral("Clients/Greenleaf Bakery/Payroll"));
    const TRecShare s = client->RequestAddUpdateShare(
        newShare(payroll, QStringLiteral("p@example.com"), false, false), false);
    requests();
    // With a real key, granting and removing the folder permission both succeed.
    EXPECT_TRUE(client->RequestUpdateSharePermission(payroll, s.TokenKey, true));
    EXPECT_TRUE(client->RequestDeleteSharePermission(payroll, s.TokenKey));
    messages().expect(QStringLiteral("Error in Delete Share Permission"), IDOK,
                      QStringLiteral("Portal Error"));
    // The emulator does not know folder 999999, so the delete fails with an error box.
    EXPECT_FALSE(client->RequestDeleteSharePermission(999999, s.TokenKey));
    EXPECT_TRUE(client->RequestDeleteShare(s));
    messages().expect(QStringLiteral("Error in Delete Share"), IDOK,
                      QStringLiteral("Portal Error"));
    // The share is already gone, so a second delete fails.
    EXPECT_FALSE(client->RequestDeleteShare(s));
    const QString perm = base() + QString::number(payroll) + QStringLiteral("/permission");
    EXPECT_EQ(
        requests(),
        (QStringList{"POST " + perm, "DELETE " + perm, "DELETE " + base() + "999999/permission",
                     "DELETE " + base() + QString::number(payroll) + "/shares/" + s.TokenKey,
                     "DELETE " + base() + QString::number(payroll) + "/shares/" + s.TokenKey}));
    // The folder grant with true is sent as permission 8.
    EXPECT_EQ(lastLog[0]["query"]["permission"], "8");
}

TEST_F(E2ePortalShareRequests, SharingCoreCreatesInOrderAndLearnsNewGuests)
{
    start();
    const qint32 payroll = selectFolder(QStringLiteral("Clients/Greenleaf Bakery/Payroll"));
    requests();
    // One guest the session already knows and one it does not.
    TRecShares shares{newShare(payroll, QStringLiteral("t.okafor@example.com"), false, true),
                      newShare(payroll, QStringLiteral("stranger@example.com"), false, true)};
    // As the share command does: the status shows once, at the end.
    client->setSkipEndProgress(true);
    client->AddFolderShareCore(shares);
    client->setSkipEndProgress(false);
    EXPECT_EQ(session->PortalStatusText, QStringLiteral("Multiple emails sent."));
    // Firing progress shows the gathered status once and then clears it.
    client->FireProgress();
    const QStringList r = requests();
    const QString posts =
        QStringLiteral("POST ") + base() + QString::number(payroll) + QStringLiteral("/shares");
    EXPECT_EQ(r.count(posts), 2);
    // The guest list is fetched last, so the session learns the stranger the service created.
    EXPECT_EQ(r.last(), QStringLiteral("GET /v2/accounts/4711/guests"));
    EXPECT_EQ(client->vstShares()->rowCount(), 3) << "Payroll's two shares and the inherited one";
    // After the run, the first row of the refreshed list is the selected share.
    EXPECT_EQ(client->GetSelectedShare().ID, client->vstShares()->record(0).ID);
    EXPECT_GE(session->IndexOfGuestFromEmail(QStringLiteral("stranger@example.com")), 0);
    EXPECT_TRUE(session->PortalStatusText.isEmpty()) << "shown when the progress ended";
    EXPECT_EQ(waits, QList<int>{3000});
    EXPECT_TRUE(progress.contains(QStringLiteral("Multiple emails sent.")));
}

TEST_F(E2ePortalShareRequests, DeleteAsksFirstAndInvalidatesTheCaches)
{
    start();
    const qint32 brandt = selectFolder(QStringLiteral("Clients/Brandt, Alice"));
    // A second share on this folder, so the delete rows can select two.
    ASSERT_GT(client
                  ->RequestAddUpdateShare(
                      newShare(brandt, QStringLiteral("t.okafor@example.com"), false, false), false)
                  .ID,
              0);
    client->LoadSharesFromSelectedFolder(true);
    ASSERT_EQ(client->vstShares()->rowCount(), 2);
    const int alice = session->IndexOfGuestFromEmail(QStringLiteral("alice.brandt@example.com"));
    ASSERT_GE(alice, 0);
    // Marks Alice's share list as fetched, so the test can check that the delete drops that cache.
    session->UpdateGuestArrayRequestedShares(session->PortalGuests()[alice].Data.ID, true);
    requests();

    struct Row {
        QStringList emails;
        const char* question;
        int answer;
        int deletes;
    } rows[] = {
        {{"alice.brandt@example.com"},
         "Are you sure you want to delete the selected Share?",
         IDNO,
         0},
        {{"alice.brandt@example.com", "t.okafor@example.com"},
         "Are you sure you want to delete the selected 2 Shares?",
         IDNO,
         0},
        {{"alice.brandt@example.com", "t.okafor@example.com"},
         "Are you sure you want to delete the selected 2 Shares?",
         IDYES,
         2},
    };
    for (const Row& row : rows) {
        selectShares(row.emails);
        messages().expect(QString::fromLatin1(row.question), row.answer,
                          QStringLiteral("Confirm Share Delete"));
        client->DeleteSelectedShares();
        requests();
        EXPECT_EQ(logged("DELETE", "").size(), static_cast<size_t>(row.deletes)) << row.question;
    }
    // After the deletes, the folder's shares are fetched once more.
    EXPECT_EQ(logged("GET", "/shares").size(), 1u) << "the folder's shares fetched again";
    EXPECT_EQ(client->vstShares()->rowCount(), 0);
    // The emulator keeps the two shares of other folders.
    EXPECT_TRUE(emu->state()["shares"].size() == 2u) << "the other folders' shares stay";

    // The guest's cached share list is dropped too.
    EXPECT_FALSE(session->PortalGuests()[alice].Data.RequestedShares);

    // Nothing selected: nothing asked.
    client->selectionModel(PortalTree::Shares)->clearSelection();
    client->DeleteSelectedShares();
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(E2ePortalShareRequests, GuestInShareListIgnoresCase)
{
    start();
    selectFolder(QStringLiteral("Clients/Greenleaf Bakery"));
    ASSERT_EQ(client->vstShares()->rowCount(), 1);
    struct Row {
        const char* email;
        bool listed;
    } rows[] = {{"office@greenleaf.example", true},
                {"OFFICE@Greenleaf.Example", true},
                {" office@greenleaf.example ", true},
                {"office@greenleaf", false},
                {"", false}};
    for (const Row& row : rows)
        EXPECT_EQ(client->IsGuestInShareList(QString::fromLatin1(row.email)), row.listed)
            << row.email;
}

} // namespace
} // namespace qs
