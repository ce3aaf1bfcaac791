// The contact-folder reader on a fake mail client: the connection tries,
// the folder walk with its skip rules and error texts, the saved contact-folder
// list, and contacts read as drawers.
#include "data/outlook/OutlookCore.h"
#include "data/cabinets/Cabinets.h"
#include "data/core/DataModel.h"
#include "data/settings/Settings.h"
#include "frame/ProgressCore.h"
#include "platform/Clock.h"
#include "support/FakeMailClient.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qs {
namespace {

using test::FakeMailClient;

// A mailbox with contact folders at several depths, the special folders the
// walk skips, another user's mailbox and a second path to a folder seen before.
const QByteArray kTree = R"({
  "deletedItems": "DEL",
  "folders": [
    {"name": "Mailbox - Ann", "folders": [
      {"name": "Deleted Items", "entryId": "DEL", "folders": [{"name": "Old Contacts", "type": 2}]},
      {"name": "Contacts", "entryId": "C1", "type": 2, "folders": [
        {"name": "Clients", "entryId": "C2", "type": 2}]},
      {"name": "Search Results", "folders": [{"name": "Found Contacts", "type": 2}]},
      {"name": "Projects", "folders": [{"name": "Team", "entryId": "C3", "type": 2}]},
      {"name": "Inbox", "type": 0}]},
    {"name": "archive folders", "folders": [{"name": "Archived Contacts", "type": 2}]},
    {"name": "SharePoint Lists", "folders": [{"name": "List Contacts", "type": 2}]},
    {"name": "Public Folders - Ann", "folders": [{"name": "Shared Contacts", "type": 2}]},
    {"name": "bob@example.com", "folders": [{"name": "Bob Contacts", "type": 2}]},
    {"name": "Linked", "folders": [{"name": "Contacts Again", "entryId": "C1", "type": 2}]}
  ]})";

class OutlookCoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a data model with the fake clock, a shared folder and one group.
        DataModel& model =
            test::DataModelBuilder().clock(fakeClock).sharedDir().groups({1}).initialize();
        // Contact drawer paths are checked against this cabinet root.
        model.Settings().COMData.CabRootPath = cabRoot();
    }
    // Releases the global data the model set up, so that no cabinet or setting carries into the
    // next test.
    void TearDown() override { FreeData(); }

    static QString cabRoot() { return test::tempPath(QStringLiteral("cabs")); }

    static QStringList names(const TMAPIFolderArray& AFolders)
    {
        QStringList r;
        for (const auto& f : AFolders)
            r << f->name();
        return r;
    }

    // The walk over a namespace of the client, as the contact-folder list runs it.
    static QStringList walk(FakeMailClient& AClient, bool AIncludePublic, bool AStopAtMatch,
                            QString& AError)
    {
        // The fake stands in as the mail client until this function returns.
        ScopedMailClient installed(AClient);
        TOutlookCore core;
        EXPECT_TRUE(core.ConnectToOutlook());
        TMAPIFolderArray found;
        GetOutlookFolders(mailContactItem, *core.NameSpace(), AIncludePublic, AStopAtMatch, AError,
                          found);
        return names(found);
    }

    static QStringList savedFolders()
    {
        TRecOutlookFolders list;
        // The list is read back from the saved file rather than from memory, so the tests see what
        // was written.
        ReadOutlookFolders(test::tempPath(QStringLiteral("data")) +
                               QStringLiteral("/OutlookContactFolders.xml"),
                           list);
        QStringList r;
        for (const auto& f : list)
            r << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(f.Name, f.Parent)
                     .arg(f.StatusID)
                     .arg(f.EntryID, f.StoreID);
        return r;
    }

    static void saveFolders(const TRecOutlookFolders& AList)
    {
        // The list goes through the cabinets object, so the list in memory and the saved file
        // agree before each run.
        GetCabinets().ContactFolders = AList;
        GetCabinets().SaveContactFolders();
    }

    // The panel was told the work is over, and then to hide.
    void expectFinished()
    {
        // A 100 ms pause is taken before the clear is sent.
        EXPECT_TRUE(fakeClock.sleeps().contains(100));
        ASSERT_NE(GetProgress().Map(), nullptr);
        EXPECT_TRUE(GetProgress().Map()->GetData().Clear);
    }

    // scopedClock installs fakeClock for the whole test. It is declared after fakeClock, so it is
    // built after it and torn down before it.
    ManualClock fakeClock;
    ScopedClock scopedClock{fakeClock};
};

// ---- connection ----------------------------------------------------------------------------

TEST_F(OutlookCoreTest, FiveFailedTriesPauseOnceAndNeverTryAgain)
{
    // Both ways of reaching the client always fail here.
    FakeMailClient client(R"({"connectFailures": 99, "newFailures": 99})");
    ScopedMailClient installed(client);
    TOutlookCore core;
    ASSERT_TRUE(core.HasOutlook());
    EXPECT_FALSE(core.ConnectToOutlook());
    // Each way is tried five times, and a single 2000 ms pause falls among the tries.
    EXPECT_EQ(client.connectCalls, 5);
    EXPECT_EQ(client.newCalls, 5);
    EXPECT_EQ(client.newClassNames.value(0), QStringLiteral("Outlook.Application"));
    EXPECT_EQ(fakeClock.sleeps(), QList<int>({2000}));
    // After the failed tries, the core reports that it has no client at all.
    EXPECT_FALSE(core.HasOutlook());
    EXPECT_FALSE(core.IsConnected());
    EXPECT_EQ(core.NameSpace(), nullptr);

    // A second call makes no new tries and no new pause, since the client is no longer seen as
    // present.
    EXPECT_FALSE(core.ConnectToOutlook());
    EXPECT_EQ(client.connectCalls, 5);
    EXPECT_EQ(fakeClock.sleeps().size(), 1);
}

TEST_F(OutlookCoreTest, ConnectionTriesAndTheirOutcome)
{
    struct Case {
        const char* json;
        bool connected;
        int connectCalls;
        int newCalls;
    };
    // Each case gives how many running-client and new-object tries the fake saw. When the client
    // is not installed, nothing is tried.
    const Case cases[] = {
        {R"({"version": "16.0.1"})", true, 1, 0},
        // The running client refuses: a new automation object is made.
        {R"({"version": "16.0.1", "connectFailures": 1})", true, 1, 1},
        // Both ways fail twice, the third try works.
        {R"({"version": "16.0.1", "connectFailures": 99, "newFailures": 2})", true, 3, 3},
        {R"({"installed": false})", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        FakeMailClient client(c.json);
        ScopedMailClient installed(client);
        {
            TOutlookCore core;
            EXPECT_EQ(core.ConnectToOutlook(), c.connected);
            EXPECT_EQ(core.IsConnected(), c.connected);
            EXPECT_EQ(core.NameSpace() != nullptr, c.connected);
            EXPECT_EQ(core.Version(), c.connected ? QStringLiteral("16.0.1") : QString());
        }
        EXPECT_EQ(client.connectCalls, c.connectCalls);
        EXPECT_EQ(client.newCalls, c.newCalls);
    }
    // Three failed tries or fewer never cause the pause seen after five.
    EXPECT_TRUE(fakeClock.sleeps().isEmpty());
}

TEST_F(OutlookCoreTest, ThisSystemHasNoMailClient)
{
    // No fake client is installed here, so the core finds none and does not try or pause.
    TOutlookCore core;
    EXPECT_FALSE(core.HasOutlook());
    EXPECT_FALSE(core.ConnectToOutlook());
    EXPECT_TRUE(fakeClock.sleeps().isEmpty());
}

TEST_F(OutlookCoreTest, AConnectionMadeHereIsClosedHere)
{
    FakeMailClient client(kTree);
    ScopedMailClient installed(client);
    {
        TOutlookCore core;
        ASSERT_TRUE(core.ConnectToOutlook());
    }
    // Destroying a core that made its own connection disconnects once.
    EXPECT_EQ(client.disconnectCalls, 1);

    // A component of the caller's stays connected.
    auto app = client.createApplication();
    {
        // Given the caller's application, the core does not disconnect it, not even through
        // DisconnectOutlook, though it then reports itself not connected.
        TOutlookCore core(app.get());
        ASSERT_TRUE(core.ConnectToOutlook());
        core.DisconnectOutlook();
        EXPECT_FALSE(core.IsConnected());
    }
    EXPECT_EQ(client.disconnectCalls, 1);
    // Two applications exist: the one the first core made and the one the test made, which the
    // second core used.
    EXPECT_EQ(client.applicationsCreated, 2);
}

// ---- folder walk ---------------------------------------------------------------------------

TEST_F(OutlookCoreTest, WalkFindsContactFoldersDepthFirstWithItsSkipRules)
{
    struct Case {
        bool includePublic;
        bool stopAtMatch;
        QStringList found;
    };
    // The first store only ever yields Contacts, Clients and Team. Deleted, search, archive and
    // list folders, a second path to entry C1, and the Inbox, which is not a contact folder, never
    // appear. The public store and the mailbox named by an address are added only when public
    // folders are included.
    const Case cases[] = {
        {false, false, {"Contacts", "Clients", "Team"}},
        {true, false, {"Contacts", "Clients", "Team", "Shared Contacts", "Bob Contacts"}},
        // A match is not searched below.
        {false, true, {"Contacts", "Team"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.includePublic << c.stopAtMatch);
        FakeMailClient client(kTree);
        QString error;
        EXPECT_EQ(walk(client, c.includePublic, c.stopAtMatch, error), c.found);
        EXPECT_EQ(error, QString());
    }
}

TEST_F(OutlookCoreTest, CancelEndsTheWalkAtEveryLevel)
{
    FakeMailClient client(kTree);
    QStringList readAfterCancel;
    // Every read made after the cancel is recorded. The cancel itself fires when the name of
    // Clients is read.
    client.onAccess = [&](const QString& node, const QString& call) {
        if (GetProgress().Cancelled())
            readAfterCancel << node + u'.' + call;
        else if (node == u"Clients" && call == u"name")
            GetProgress().Cancel();
    };
    ScopedMailClient installed(client);
    TOutlookCore core;
    ASSERT_TRUE(core.ConnectToOutlook());
    TMAPIFolderArray found;
    QString error;
    GetOutlookFolders(mailContactItem, *core.NameSpace(), true, false, error, found);
    // Nothing but the folder being announced is read once the user cancelled.
    EXPECT_EQ(readAfterCancel, QStringList({"Clients.entryId"}));
    // Clients is announced but not added, and nothing after it is visited.
    EXPECT_EQ(names(found), QStringList({"Contacts"}));
    // The last progress message names the folder that was being read when the walk stopped.
    EXPECT_EQ(GetProgress().LastInfo().Msg.text(),
              QStringLiteral("Searching for Folders: Clients"));
    EXPECT_EQ(error, QString());
}

TEST_F(OutlookCoreTest, WalkErrorsAreCollectedAsTextLines)
{
    struct Case {
        QByteArray from, to; // a change of the tree
        QStringList found;
        QString error;
    };
    // Each case swaps one fragment of the tree for a failing one. The error text gains a
    // newline-led line, and the list shows where the walk picked up again.
    const Case cases[] = {
        {R"("deletedItems": "DEL",)",
         R"("deletedItems": "DEL", "fail": ["defaultFolder"],)",
         {},
         "\nLine: 1; Folder Index: 0"},
        {R"("deletedItems": "DEL",)",
         R"("deletedItems": "DEL", "fail": ["folderCount"],)",
         {},
         "\nLine: 2; Folder Index: 0"},
        // A top folder that cannot be read ends the whole walk.
        {R"({"name": "archive folders",)",
         R"({"name": "archive folders", "fail": ["name"],)",
         {"Contacts", "Clients", "Team", "Inbox Contacts"},
         "\nLine: 3; Folder Index: 2"},
        // An error ends its own level only: reading the sub-folders of
        // Projects fails for Projects, counting them for its parent.
        {R"({"name": "Projects",)",
         R"({"name": "Projects", "fail": ["folder"],)",
         {"Contacts", "Clients", "Inbox Contacts", "Other Contacts"},
         "\nEnumFolder: Projects; Count: 1"},
        {R"({"name": "Projects",)",
         R"({"name": "Projects", "fail": ["folderCount"],)",
         {"Contacts", "Clients", "Other Contacts"},
         "\nEnumFolder: Mailbox - Ann; Count: 4"},
        {R"({"name": "Clients",)",
         R"({"name": "Clients", "fail": ["name"],)",
         {"Contacts", "Team", "Inbox Contacts", "Other Contacts"},
         "\nEnumFolder: Contacts; Count: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        // The tree is copied and changed for each case so that cases do not affect one another.
        QByteArray tree = kTree;
        ASSERT_TRUE(tree.contains(c.from));
        tree.replace(c.from, c.to);
        // Contact folders after Projects, in its store and in the next one.
        tree.replace(R"({"name": "Inbox", "type": 0})",
                     R"({"name": "Inbox", "folders": [{"name": "Inbox Contacts", "type": 2}]})");
        tree.replace(R"({"name": "Linked", "folders": [)",
                     R"({"name": "Linked", "folders": [{"name": "Other Contacts", "type": 2},)");
        FakeMailClient client(tree);
        // The error starts non-empty, to show that the walk appends lines rather than replacing
        // the text.
        QString error = QStringLiteral("before");
        EXPECT_EQ(walk(client, false, false, error), c.found);
        EXPECT_EQ(error, QStringLiteral("before") + c.error);
    }
}

TEST_F(OutlookCoreTest, RecordsNameTheOutermostFolderAsParent)
{
    FakeMailClient client(kTree);
    ScopedMailClient installed(client);
    TOutlookCore core;
    ASSERT_TRUE(core.ConnectToOutlook());
    TMAPIFolderArray found;
    QString error;
    GetOutlookFolders(mailContactItem, *core.NameSpace(), false, false, error, found);
    TRecOutlookFolders records;
    // Each found folder becomes one record, in the order the walk found them.
    FoldersToRecords(found, records);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[1].Name, QStringLiteral("Clients"));
    // Clients sits below Contacts, yet its parent is the mailbox at the top of its branch.
    EXPECT_EQ(records[1].Parent, QStringLiteral("Mailbox - Ann"));
    EXPECT_EQ(records[1].EntryID, QStringLiteral("C2"));
    // The store ID shown is the one the fake gives for the mailbox, not the one the folder record
    // held.
    EXPECT_EQ(records[1].StoreID, QStringLiteral("store-Mailbox - Ann"));
    EXPECT_EQ(records[2].Parent, QStringLiteral("Mailbox - Ann"));
}

// ---- the saved contact-folder list ---------------------------------------------------------

TEST_F(OutlookCoreTest, RefreshReplacesTheListAndKeepsStatusOfKnownFolders)
{
    // The saved Clients record has entry ID c2 in lower case and status 5. The Gone record has no
    // match in the tree.
    saveFolders({{"Clients", "Old Box", 5, "c2", "S"}, {"Gone", "Old Box", 7, "G1", "S"}});
    FakeMailClient client(kTree);
    ScopedMailClient installed(client);
    UpdateContactFolders(nullptr, false);
    // Clients keeps status 5 even though its entry ID differs in case, while name, parent and IDs
    // come from the walk. Gone is dropped, and new folders start at status 0.
    EXPECT_EQ(savedFolders(), QStringList({"Contacts|Mailbox - Ann|0|C1|store-Mailbox - Ann",
                                           "Clients|Mailbox - Ann|5|C2|store-Mailbox - Ann",
                                           "Team|Mailbox - Ann|0|C3|store-Mailbox - Ann"}));
    // The list in memory is replaced as well as the saved file.
    EXPECT_EQ(GetCabinets().ContactFolders.size(), 3);
    // The connection made for the refresh is closed again.
    EXPECT_EQ(client.disconnectCalls, 1);
    expectFinished();
}

TEST_F(OutlookCoreTest, CancelErrorOrNoConnectionKeepTheSavedList)
{
    struct Case {
        const char* what;
        QByteArray tree;
        QString cancelAt; // a folder whose name read cancels
    };
    // Reading the sub-folders of Projects fails, which gives a walk error.
    QByteArray broken = kTree;
    broken.replace(R"({"name": "Projects",)", R"({"name": "Projects", "fail": ["folder"],)");
    const Case cases[] = {
        {"cancel", kTree, "Team"},
        {"walk error", broken, {}},
        {"no connection", R"({"connectFailures": 99, "newFailures": 99})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        saveFolders({{"Clients", "Old Box", 5, "C2", "S"}, {"Gone", "Old Box", 7, "G1", "S"}});
        const QStringList before = savedFolders();
        FakeMailClient client(c.tree);
        client.onAccess = [&](const QString& node, const QString& call) {
            // The cancel fires when the named folder's name is read. Cases with an empty name
            // never cancel.
            if (node == c.cancelAt && call == u"name")
                GetProgress().Cancel();
        };
        ScopedMailClient installed(client);
        UpdateContactFolders(nullptr, false);
        // In all three cases the saved file and the list in memory stay as they were.
        EXPECT_EQ(savedFolders(), before);
        EXPECT_EQ(GetCabinets().ContactFolders.size(), 2);
    }
}

// ---- contacts ------------------------------------------------------------------------------

class ContactsTest : public OutlookCoreTest {
protected:
    // A contact folder holding the items, its cabinet bound to it.
    QByteArray folderOf(const QByteArray& items) const
    {
        // The items sit in contact folder C1 of store S1 under a top folder Box, which is where
        // the cabinet in read() points.
        return R"({"folders": [{"name": "Box", "folders": [
                    {"name": "Contacts", "entryId": "C1", "storeId": "S1", "type": 2,
                     "items": [)" +
               items + "]}]}]}";
    }

    // The cabinet is of the mail-client kind and bound to C1 in S1. No namespace is passed, and
    // the fake is installed only while the call runs.
    bool read(FakeMailClient& AClient, const QString& ACabPath, TRecDrawers& ADrawers)
    {
        ScopedMailClient installed(AClient);
        TCabinet cab(&GetCabinets());
        cab.Data().TypeID = ctOutlook;
        cab.Data().Path = ACabPath;
        cab.Data().EntryID = QStringLiteral("C1");
        cab.Data().StoreID = QStringLiteral("S1");
        return FindOutlookContacts(nullptr, &cab, ADrawers);
    }

    static QStringList drawers(const TRecDrawers& AList)
    {
        QStringList r;
        for (const TRecDrawer& d : AList)
            r << d.Name + u'|' + d.Path + u'|' + d.Categories + u'|' + d.AppID;
        return r;
    }
};

TEST_F(ContactsTest, ContactsBecomeDrawersBelowTheCabinet)
{
    // File-as text is trimmed. Several lines become the first line plus the others in parentheses.
    // The mail note has no file-as and is skipped, as are a blank file-as, a blank entry ID and an
    // item whose categories cannot be read.
    FakeMailClient client(folderOf(R"(
        {"class": "IPM.Contact", "entryId": "E1", "fileAs": " Smith, Ann ", "categories": "Clients"},
        {"class": "IPM.Contact.Custom", "entryId": "E2", "fileAs": "Acme Ltd\r\nSales\r\nNorth"},
        {"class": "IPM.Note", "entryId": "N1"},
        {"class": "IPM.DistList", "entryId": "E3", "fileAs": "Friends"},
        {"class": "IPM.Contact", "entryId": "E4", "fileAs": "  "},
        {"class": "IPM.Contact", "entryId": " ", "fileAs": "No Id"},
        {"class": "IPM.Contact", "entryId": "E5", "fileAs": "Broken", "fail": ["categories"]},
        {"class": "IPM.Contact", "entryId": "E6", "fileAs": "A/B"},
        {"class": "IPM.Contact", "entryId": "E7", "fileAs": ".."}
    )"));
    TRecDrawers list;
    ASSERT_TRUE(read(client, QStringLiteral("/cabs/Clients"), list));
    EXPECT_EQ(drawers(list),
              QStringList({"Smith, Ann|/cabs/Clients/Smith, Ann|Clients|E1",
                           "Acme Ltd (Sales North)|/cabs/Clients/Acme Ltd (Sales North)||E2",
                           // Anything with a file-as text counts as a contact.
                           "Friends|/cabs/Clients/Friends||E3",
                           // No single name: no folder of the cabinet.
                           "A/B|||E6", "..|||E7"}));
}

TEST_F(ContactsTest, WithoutCabinetPathTheContactsOwnPathMustLieBelowTheCabinets)
{
    const QString root = cabRoot();
    struct Case {
        QString property;
        QString path;
    };
    // The drawer-path property is trimmed and loses a trailing slash. It is kept only when it lies
    // strictly below the cabinet root. The root itself, a climb out with .., a sibling that only
    // shares the root's prefix, another absolute folder, a relative path and an empty value all
    // give an empty path.
    const Case cases[] = {
        {root + "/Clients/Ann", root + "/Clients/Ann"},
        {"  " + root + "/Ann/ ", root + "/Ann"},
        {root, ""},
        {root + "/../etc", ""},
        {root + "x/Ann", ""},
        {"/etc/cron.d", ""},
        {"Clients/Ann", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property.toStdString());
        // The path is spliced raw into the fake's JSON as the value of the drawer-path property.
        const QByteArray item = R"({"class": "IPM.Contact", "entryId": "E1", "fileAs": "Ann",
                                    "props": {"QuillstackDrawerPath": ")" +
                                c.property.toUtf8() + R"("}})";
        FakeMailClient client(folderOf(item));
        TRecDrawers list;
        ASSERT_TRUE(read(client, QString(), list));
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].Path, c.path);
    }
}

TEST_F(ContactsTest, ProgressCountsTheItems)
{
    FakeMailClient client(folderOf(R"(
        {"class": "IPM.Contact", "entryId": "E1", "fileAs": "Ann"},
        {"class": "IPM.Contact", "entryId": "E2", "fileAs": "Bob"},
        {"class": "IPM.Contact", "entryId": "E3", "fileAs": "Cy"})"));
    QStringList seen;
    client.onAccess = [&](const QString&, const QString& call) {
        // Progress is sampled each time an item is read, so the message and position belong to
        // that item.
        if (call == u"item") {
            const TRecProgress& p = GetProgress().LastInfo();
            seen << p.Msg.text() + u'@' + QString::number(p.Pos) +
                        (p.CanCancel ? "" : " no cancel");
        }
    };
    TRecDrawers list;
    ASSERT_TRUE(read(client, QStringLiteral("/cabs/C"), list));
    // The first item keeps the position of the opening message.
    EXPECT_EQ(seen, QStringList({"Finding Outlook Contacts: Contacts 1 of 3@1",
                                 "Finding Outlook Contacts: Contacts 2 of 3@33",
                                 "Finding Outlook Contacts: Contacts 3 of 3@66"}));
    expectFinished();
}

TEST_F(ContactsTest, CancelAndErrorsLeaveTheDrawersAlone)
{
    struct Case {
        const char* what;
        QByteArray folderChange; // added to the contact folder's record
        QString cancelAtItem;    // a contact whose entry id read cancels
        bool errorPause;
    };
    // Cancel stops at the second contact. A failed item count pauses 1000 ms, while an unknown
    // folder fails at once.
    const Case cases[] = {
        {"cancel", "", "Bob", false},
        {"items unreadable", R"("fail": ["itemCount"],)", {}, true},
        {"folder unknown", R"("fail": ["folderFromId"],)", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray tree = folderOf(R"(
            {"class": "IPM.Contact", "entryId": "E1", "fileAs": "Ann"},
            {"class": "IPM.Contact", "entryId": "E2", "fileAs": "Bob"},
            {"class": "IPM.Contact", "entryId": "E3", "fileAs": "Cy"})");
        // The folder lookup failure goes on the fake's root, while the other change goes on the
        // contact folder's record.
        if (c.folderChange.contains("folderFromId"))
            tree.replace(R"({"folders": [{"name": "Box")",
                         R"({"fail": ["folderFromId"], "folders": [{"name": "Box")");
        else
            tree.replace(R"("type": 2,)", R"("type": 2, )" + c.folderChange);
        FakeMailClient client(tree);
        client.onAccess = [&](const QString& node, const QString& call) {
            if (node == c.cancelAtItem && call == u"fileAs")
                GetProgress().Cancel();
        };
        TRecDrawer kept;
        kept.Name = QStringLiteral("Kept");
        TRecDrawers list{kept};
        // The clock is reset, so pauses from earlier cases do not count for this one.
        fakeClock = ManualClock();
        // Each case returns false, and the list keeps only the drawer it held before.
        EXPECT_FALSE(read(client, QStringLiteral("/cabs/C"), list));
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].Name, QStringLiteral("Kept"));
        EXPECT_EQ(fakeClock.sleeps().contains(1000), c.errorPause);
    }
}

TEST_F(ContactsTest, ACabinetBoundToNoFolderFindsNothing)
{
    FakeMailClient client(
        folderOf(R"({"class": "IPM.Contact", "entryId": "E1", "fileAs": "Ann"})"));
    ScopedMailClient installed(client);
    TOutlookCore core;
    ASSERT_TRUE(core.ConnectToOutlook());
    TCabinet cab(&GetCabinets());
    TRecDrawers list;
    // A cabinet with no entry ID finds nothing and returns false.
    EXPECT_FALSE(FindOutlookContacts(core.NameSpace(), &cab, list));
    cab.Data().EntryID = QStringLiteral("C1");
    // Once bound to C1, the same cabinet finds its one contact through the caller's namespace.
    EXPECT_TRUE(FindOutlookContacts(core.NameSpace(), &cab, list));
    EXPECT_EQ(list.size(), 1);
    // The caller's connection is used and left open.
    EXPECT_EQ(client.applicationsCreated, 1);
    EXPECT_EQ(client.disconnectCalls, 0);
}

} // namespace
} // namespace qs
