// Sign-in and list loading of the portal client against the emulator, judged
// by the requests that reached it.
#include "portal/PortalCore.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"

#include "support/PortalClientFixture.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTcpServer>

namespace qs {
namespace {

using test::kDemoPassword;

// Every Qt message of the test, to prove the password never reaches a log.
QStringList& capturedMessages()
{
    // Static so that the stateless handler and the fixture reach one list for the whole test.
    // SetUp clears it.
    static QStringList list;
    return list;
}

// While it is installed, this handler takes every Qt message and forwards none, so messages are
// kept and not printed.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    capturedMessages().append(text);
}

// The demo account with shares on three nested folders.
std::string nestedShareSeed()
{
    // Replaces the demo seed's shares. The three folder paths nest one inside the next, so the
    // deepest folder has its own share and inherits two more.
    json seed = json::parse(test::PortalEmulator::demoSeed());
    seed["shares"] = json::array({{{"folder", "Clients"},
                                   {"email", "t.okafor@example.com"},
                                   {"uploads", false},
                                   {"by", "demo"}},
                                  {{"folder", "Clients/Brandt, Alice"},
                                   {"email", "alice.brandt@example.com"},
                                   {"uploads", true},
                                   {"by", "demo"}},
                                  {{"folder", "Clients/Brandt, Alice/2023"},
                                   {"email", "office@greenleaf.example"},
                                   {"uploads", true},
                                   {"by", "demo"}}});
    return seed.dump();
}

class E2ePortalClient : public test::PortalClientFixture {
protected:
    void SetUp() override
    {
        capturedMessages().clear();
        // The handler that was there before is kept, and TearDown puts it back. SetUp starts no
        // emulator: each test calls startClient itself.
        m_previousHandler = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override
    {
        // The client is destroyed while the capture is still installed, so messages logged during
        // its teardown are scanned too.
        client.reset();
        qInstallMessageHandler(m_previousHandler);
        for (const QString& m : capturedMessages())
            EXPECT_FALSE(m.contains(kDemoPassword)) << m.toStdString();
        QString ini;
        // The saved settings file must not hold the password either. The result of TryLoadTextFile
        // is not checked.
        TryLoadTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"), ini);
        EXPECT_FALSE(ini.contains(kDemoPassword));
        PortalClientFixture::TearDown();
    }

    // The emulator and a client of it, not yet signed in.
    void startClient(const std::string& seed = test::PortalEmulator::demoSeed())
    {
        startEmulator(seed);
        // Nothing is put into the session's user name or password here, so each test chooses how
        // it signs in.
        client = makeClient();
    }

private:
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(E2ePortalClient, SignInOnceAndTellFailuresApart)
{
    startClient();
    session->PortalUserName = QStringLiteral("demo");
    session->PortalPassword = kDemoPassword;
    client->Initialize();
    EXPECT_TRUE(session->PortalInitialized);
    EXPECT_FALSE(session->PortalLoginFailed);
    EXPECT_EQ(session->PortalAccount.ID, 4711);
    EXPECT_EQ(session->PortalSettings.FriendlyName, QStringLiteral("Harbourview Tax & Advisory"));
    // A full sign-in sends exactly these four requests in this order: the token, then the account
    // list, then account 4711's quota and its groups.
    EXPECT_EQ(requests(),
              (QStringList{"GET /oauth/token", "GET /v2/accounts", "GET /v2/accounts/4711/quota",
                           "GET /v2/accounts/4711/groups"}));
    // The session is still flagged initialized, so the call sends nothing.
    client->Initialize();
    EXPECT_TRUE(requests().isEmpty()) << "signed in already";

    // Wrong password of the same user: refused, the account's figures stay.
    session->PortalInitialized = false;
    session->PortalPassword = QStringLiteral("wrong");
    client->Initialize();
    EXPECT_TRUE(session->PortalLoginFailed);
    EXPECT_FALSE(session->PortalInitialized);
    EXPECT_EQ(session->PortalSignInFailure, SignInFailure::Rejected);
    EXPECT_EQ(session->PortalAccount.ID, 4711);
    EXPECT_EQ(requests(), QStringList{"GET /oauth/token"});

    // Another user failing must not show the last account.
    session->PortalUserName = QStringLiteral("marek.harbourview.test.31");
    client->Initialize();
    EXPECT_EQ(session->PortalSignInFailure, SignInFailure::Rejected);
    EXPECT_EQ(session->PortalAccount.ID, 0);
    EXPECT_EQ(session->PortalQuota.Storage, 0);
    EXPECT_TRUE(session->PortalGroupID.isEmpty());

    // Nobody listening: unreachable, not a wrong password.
    quint16 closedPort = 0;
    {
        // The server takes a free local port and closes when the block ends, so nothing is
        // listening on that port when the offline client tries it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    auto offline = makeClient(QStringLiteral("127.0.0.1:%1").arg(closedPort));
    session->PortalUserName = QStringLiteral("demo");
    session->PortalPassword = kDemoPassword;
    offline->Initialize();
    EXPECT_TRUE(session->PortalLoginFailed);
    EXPECT_FALSE(session->PortalInitialized);
    EXPECT_EQ(session->PortalSignInFailure, SignInFailure::Unreachable);
    offline.reset();

    // A disabled account gets a token but is not signed in.
    emu->control("POST", "/_emulator/account", R"({"enabled": false})");
    // Empties the log so that the count below covers only this sign-in.
    requests();
    client->Initialize();
    EXPECT_FALSE(session->PortalLoginFailed);
    EXPECT_FALSE(session->PortalInitialized);
    EXPECT_EQ(session->PortalSignInFailure, SignInFailure::AccountDisabled);
    // As many requests as a full sign-in, yet the session stays uninitialized and no login failure
    // is flagged.
    EXPECT_EQ(requests().size(), 4);
}

TEST_F(E2ePortalClient, FoldersLoadLazilyAndFromTheCache)
{
    startClient();
    signIn();
    QStringList progress;
    // Only the text is recorded; the bool and flag arguments are ignored.
    client->OnProgress = [&](const QString& msg, bool&, bool) { progress.append(msg); };
    client->LoadFolders({}, true);
    EXPECT_EQ(requests(), (QStringList{"GET /v2/accounts/4711/guests",
                                       "GET /v2/accounts/4711/groups/8801/files"}));
    // The guests load before the folders, and two empty messages follow both loading texts.
    EXPECT_EQ(progress, (QStringList{"Loading Guests...", "Loading Folders...", "", ""}));
    EXPECT_EQ(names(client->vstFolders()), (QStringList{"Clients", "Templates", "Internal"}));
    EXPECT_EQ(names(client->vstFiles()), QStringList{"Read me.txt"});
    EXPECT_EQ(session->PortalGuests().size(), 3);
    // The guests are kept in the session, but the guest view's model is not filled.
    EXPECT_EQ(client->vstGuests()->rowCount(), 0) << "the guest list is not refilled";

    const QModelIndex clients = folderNode(QStringLiteral("Clients"));
    const qint32 clientsId = client->vstFolders()->record(clients).FileID;
    // Expanding a folder fetches its children and its own shares and selects it.
    client->VstExpanding(clients);
    EXPECT_EQ(
        requests(),
        (QStringList{
            QStringLiteral("GET /v2/accounts/4711/groups/8801/files/%1/children").arg(clientsId),
            QStringLiteral("GET /v2/accounts/4711/groups/8801/files/%1/shares").arg(clientsId)}));
    EXPECT_EQ(names(client->vstFolders(), clients),
              (QStringList{"Brandt, Alice", "Greenleaf Bakery", "Okafor, Tomas"}));
    EXPECT_EQ(client->GetSelectedFolder().FileID, clientsId);
    client->VstExpanding(clients);
    EXPECT_TRUE(requests().isEmpty()) << "a second expand comes from the cache";

    // An empty folder loses its expand mark once it is known to be empty.
    const QModelIndex internal = folderNode(QStringLiteral("Internal"));
    // Before its children are known, Internal shows an expand mark. Expanding it finds none, and
    // the mark goes.
    EXPECT_TRUE(client->vstFolders()->hasChildren(internal));
    client->VstExpanding(internal);
    EXPECT_FALSE(client->vstFolders()->hasChildren(internal));
    requests();

    // Selecting by id always asks the service again.
    client->SelectFolderNode({}, clientsId);
    // A cached folder selected by its id still costs two requests.
    EXPECT_EQ(requests().size(), 2);

    // A plain top-level reload lists only cached folders, no root files.
    client->LoadFolders({}, false);
    EXPECT_EQ(names(client->vstFolders()), (QStringList{"Clients", "Templates", "Internal"}));
    EXPECT_EQ(client->GetSelectedFolder().FileID, clientsId) << "reselected after the reload";
    EXPECT_EQ(client->vstFiles()->rowCount(), 0) << "Clients holds folders only";

    // An unknown id yields a placeholder name rather than an error.
    EXPECT_EQ(client->RequestSingleFolder(999999).Name, QStringLiteral("[Folder Not Found]"));
    EXPECT_EQ(client->RequestSingleFolder(clientsId).Name, QStringLiteral("Clients"));
}

TEST_F(E2ePortalClient, InheritedSharesComeNearestFirstAndGrey)
{
    startClient(nestedShareSeed());
    signIn();
    client->LoadFolders({}, true);
    const QModelIndex clients = folderNode(QStringLiteral("Clients"));
    client->VstExpanding(clients);
    const QModelIndex brandt = folderNode(QStringLiteral("Brandt, Alice"), clients);
    client->VstExpanding(brandt);
    const QModelIndex y2023 = folderNode(QStringLiteral("2023"), brandt);
    requests();
    client->VstExpanding(y2023);
    // Only the deepest folder is fetched; the two ancestors' shares are already cached from their
    // expands.
    EXPECT_EQ(requests().size(),
              2); // its children and its own shares; the parents' come from the cache
    PortalSharesModel* m = client->vstShares();
    ASSERT_EQ(m->rowCount(), 3);
    QStringList emails;
    // Column 2 holds the guest's e-mail.
    for (int r = 0; r < 3; ++r)
        emails.append(m->index(r, 2).data().toString());
    // Nearest first: the folder's own share, then its parent's, then its grandparent's.
    EXPECT_EQ(emails, (QStringList{"office@greenleaf.example", "alice.brandt@example.com",
                                   "t.okafor@example.com"}));
    // The folder's own share has no foreground colour, while an inherited share is grey (128, 128,
    // 128).
    EXPECT_FALSE(m->index(0, 2).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(m->index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    // Column 1 shows the guest's display name, not the e-mail.
    EXPECT_EQ(m->index(2, 1).data().toString(), QStringLiteral("Tomas Okafor"));

    // With ShowInherited off only the folder's own share stays.
    session->PortalSettings.ShowInherited = false;
    // The shares are rebuilt from the cache without the inherited rows, and no request goes out.
    client->LoadSharesFromSelectedFolder(false);
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(E2ePortalClient, FailedShareFetchIsAskedForAgain)
{
    startClient();
    signIn();
    client->LoadFolders({}, true);
    const QModelIndex clients = folderNode(QStringLiteral("Clients"));
    client->VstExpanding(clients);
    const QModelIndex brandt = folderNode(QStringLiteral("Brandt, Alice"), clients);
    requests();
    // Only the next shares request fails, with status 500, so the expand shows the box and caches
    // no shares.
    emu->injectFault({{"match", "/shares$"}, {"count", 1}, {"kind", "html500"}});
    test::messages().expect(QStringLiteral("Error in Loading Shares. Check User Account Rights.\n\n"
                                           "HTTP Status 500"),
                            IDOK, QStringLiteral("Portal Error"));
    client->VstExpanding(brandt);
    test::messages().verifyAndReset();
    EXPECT_EQ(client->vstShares()->rowCount(), 0);
    EXPECT_EQ(requests().size(), 2);
    // The same folder once more: the shares are fetched, not taken from an empty cache.
    client->VstNodeClick(PortalTree::Folders, brandt);
    EXPECT_EQ(requests(),
              QStringList{QStringLiteral("GET /v2/accounts/4711/groups/8801/files/%1/shares")
                              .arg(client->vstFolders()->record(brandt).FileID)});
    EXPECT_EQ(client->vstShares()->rowCount(), 1);
}

TEST_F(E2ePortalClient, SelectionDuringALoadWinsWhenItEnds)
{
    startClient();
    signIn();
    client->LoadFolders({}, true);
    const QModelIndex clients = folderNode(QStringLiteral("Clients"));
    const QPersistentModelIndex templates = folderNode(QStringLiteral("Templates"));
    bool clicked = false;
    // The user picks "Templates" while "Clients" is still loading.
    client->OnProgress = [&](const QString& msg, bool&, bool) {
        if (msg == QStringLiteral("Loading Folders...") && !clicked) {
            clicked = true;
            client->selectionModel(PortalTree::Folders)
                ->setCurrentIndex(templates, QItemSelectionModel::ClearAndSelect);
        }
    };
    client->VstExpanding(clients);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(client->GetSelectedFolder().Name, QStringLiteral("Templates"));
    EXPECT_EQ(names(client->vstFiles()), (QStringList{"Checklist.ini", "Welcome letter.txt"}));
    // The load that was interrupted still fills Clients with its three children.
    EXPECT_EQ(names(client->vstFolders(), clients).size(), 3) << "the first load still finished";
}

TEST_F(E2ePortalClient, NestedItemsDepthFirst)
{
    startClient();
    signIn();
    // Id 0 lists the top level; the expectation below shows that top[0] is Clients.
    const TRecFiles top = client->RequestFoldersAndFiles(0);
    ASSERT_FALSE(top.isEmpty());
    TRecFiles items;
    // Depth first: each folder comes before its contents, and those contents come before the
    // folder's next sibling.
    client->GetNestedItems(top[0].FileID, items, false);
    QStringList got;
    for (const TRecFile& f : items)
        got.append(f.Name);
    EXPECT_EQ(got, (QStringList{"Brandt, Alice", "2023", "Tax return 2023.txt", "Receipts.csv",
                                "Engagement letter.txt", "Greenleaf Bakery", "Payroll",
                                "Annual accounts 2023.txt", "Okafor, Tomas", "Questionnaire.txt"}));
    items.clear();
    client->GetNestedItems(top[0].FileID, items, true);
    // The true flag gives 5 items, as many as there are folders in the list above.
    EXPECT_EQ(items.size(), 5);
}

TEST_F(E2ePortalClient, MembersAndAccountRows)
{
    startClient();
    signIn();
    client->LoadUsers(true);
    // Loading the users fetches the members and then the quota.
    EXPECT_EQ(requests(),
              (QStringList{"GET /v2/accounts/4711/members", "GET /v2/accounts/4711/quota"}));
    EXPECT_EQ(client->vstUsers()->rowCount(), 2);
    EXPECT_EQ(client->vstUsers()->index(0, 2).data().toString(), QStringLiteral("Yes*"));
    QStringList rows;
    for (int r = 0; r < client->vstItems()->rowCount(); ++r)
        rows.append(client->vstItems()->index(r, 0).data().toString() + u'=' +
                    client->vstItems()->index(r, 1).data().toString());
    // Six account rows; the second one is not checked.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], QStringLiteral("Name=Harbourview Tax & Advisory"));
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("Guest Login=https://harbourview.")) &&
                rows[2].endsWith(QStringLiteral("/shares")));
    EXPECT_EQ(rows[3], QStringLiteral("Current User=demo"));
    EXPECT_EQ(rows[4], QStringLiteral("Users=2 of 5"));
    // The last row ends with the storage limit, 10 GB.
    EXPECT_TRUE(rows[5].endsWith(QStringLiteral(" of 10 GB"))) << rows[5].toStdString();
}

} // namespace
} // namespace qs
