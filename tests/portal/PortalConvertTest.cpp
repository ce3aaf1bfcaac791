/*
 * Tests how the portal client turns JSON replies into file, guest, user, share and quota records,
 * and how it merges them into its session. Each test gets a fresh session shared with a TRaRavadu
 * client, so every record the client reads lands in that session's folder, child and guest lists.
 * The tests then check those lists through index lookups that return -1 when a record is absent.
 * Wherever a file's merge is checked, the folder reply kFolder is read first, because a file only
 * joins a folder the session already holds.
 */
#include "portal/PortalCore.h"

#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

using test::messages;

// A folder with id 10 whose parent is a group rather than a file. Several tests read it first so
// that files whose parent id is 10 have a folder to join.
const char* const kFolder = R"({"id":10,"friendlyName":"Docs","name":"docs","contentType":"@FOLDER",
    "lastModified":1700000000000,"parent":{"type":"group","id":3}})";

// Each test gets its own session and its own client bound to it, so folders and guests merged in
// one test never reach another.
class PortalConvert : public testing::Test {
protected:
    std::shared_ptr<PortalSession> session = std::make_shared<PortalSession>();
    // Declared after session, because members are initialised in declaration order and the client
    // needs the session pointer when it is built.
    TRaRavadu client{session};
};

TEST_F(PortalConvert, FileMappingAndMerge)
{
    // Reading a folder also stores it in the session, which the size check on PortalFolders
    // confirms below.
    const TRecFile folder = client.JSONToFile(json::parse(kFolder));
    EXPECT_TRUE(folder.IsFolder);
    EXPECT_EQ(folder.FileID, 10);
    EXPECT_EQ(folder.Name, QStringLiteral("Docs"));
    EXPECT_EQ(folder.URLName, QStringLiteral("docs"));
    EXPECT_EQ(folder.ParentID, 0); // parent is not a file
    EXPECT_EQ(folder.LastModified, 1700000000000);
    // An ASSERT rather than an EXPECT, so that the later PortalFolders()[0] cannot index an empty
    // list.
    ASSERT_EQ(session->PortalFolders().size(), 1);

    // A file of 3 GiB below it, with its parent type in capitals and the id as text.
    const TRecFile file =
        client.JSONToFile(json::parse(R"({"id":"11","friendlyName":"big.iso","name":"big",
        "contentType":"application/octet-stream","size":3221225472,"lastModified":5,
        "parent":{"type":"FILE","id":10},"uploaded":{"name":"Ann"}})"));
    EXPECT_FALSE(file.IsFolder);
    // 3221225472 is past the range of a 32-bit signed integer, so Size must keep all 64 bits.
    EXPECT_EQ(file.Size, 3221225472LL);
    // The parent type "FILE" still counts as a file parent, so the parent id is kept here, unlike
    // the folder's group parent, which reads as 0.
    EXPECT_EQ(file.ParentID, 10);
    EXPECT_EQ(file.UploadedName, QStringLiteral("Ann"));
    // The file is the first and only child of folder 10, so its index is 0.
    EXPECT_EQ(session->IndexOfFolderFile(10, 11), 0);
    EXPECT_EQ(session->PortalFolders()[0].Children.size(), 1);
}

TEST_F(PortalConvert, FileReadingStopsAtTheFirstMissingKey)
{
    client.JSONToFile(json::parse(kFolder));
    struct Case {
        const char* reply;
        qint32 id;
        QString name;
        qint64 size;
        qint64 lastModified;
        qint32 parent;
    };
    // Each case drops or breaks one key. The fields read before that key are filled, and those
    // after it stay 0. For example, without "size" the lastModified of 9 and the parent of 10 are
    // never read.
    const Case cases[] = {
        // no "size": nothing after it is read
        {R"({"id":12,"friendlyName":"a.txt","name":"a","contentType":"text/plain","lastModified":9,
             "parent":{"type":"file","id":10},"uploaded":{"name":"A"}})",
         12, "a.txt", 0, 0, 0},
        // "parent" not an object
        {R"({"id":13,"friendlyName":"b.txt","name":"b","contentType":"text/plain","size":1,"lastModified":9,
             "parent":7,"uploaded":{"name":"A"}})",
         13, "b.txt", 1, 9, 0},
        // no "uploaded"
        {R"({"id":14,"friendlyName":"c.txt","name":"c","contentType":"text/plain","size":1,"lastModified":9,
             "parent":{"type":"file","id":10}})",
         14, "c.txt", 1, 9, 10},
        // no "friendlyName"
        {R"({"id":15,"name":"d","contentType":"text/plain"})", 15, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TRecFile f = client.JSONToFile(json::parse(c.reply));
        EXPECT_EQ(f.FileID, c.id);
        EXPECT_EQ(f.Name, c.name);
        EXPECT_EQ(f.Size, c.size) << c.id;
        EXPECT_EQ(f.LastModified, c.lastModified) << c.id;
        EXPECT_EQ(f.ParentID, c.parent) << c.id;
        // None of these records is complete, so none may join folder 10, not even the third, whose
        // parent id was read.
        EXPECT_EQ(session->IndexOfFolderFile(10, c.id), -1)
            << "merged although incomplete: " << c.id;
    }
    // Folder 10 therefore ends the test with no children at all.
    EXPECT_TRUE(session->PortalFolders()[0].Children.isEmpty());
}

// A size that is no count of bytes is kept as -1, which no download trusts;
// counts, also as text, stay as they are.
TEST_F(PortalConvert, ASizeThatIsNoByteCountIsKeptAsMinusOne)
{
    // Negative, fractional, non-numeric and out-of-range sizes all read as -1. Zero and whole
    // numbers keep their value, also as text with blanks or as a float with no fraction: "7.0"
    // gives 7 but "1.5" gives -1. 18446744073709551615 is past the qint64 range, so it gives -1.
    const struct {
        const char* size;
        qint64 read;
    } cases[] = {
        {"-1", -1},   {"-4096", -1}, {"1.5", -1},    {"\"abc\"", -1}, {"\"-3\"", -1},
        {"true", -1}, {"null", -1},  {"{}", -1},     {"0", 0},        {"\" 0 \"", 0},
        {"0.0", 0},   {"31", 31},    {"\"31\"", 31}, {"7.0", 7},      {"18446744073709551615", -1}};
    for (const auto& c : cases) {
        // The size is spliced in as raw JSON text, so a quoted case becomes a JSON string and an
        // unquoted one a number, boolean, null or object.
        const std::string reply =
            std::string(R"({"id":21,"friendlyName":"s.txt","name":"s","contentType":"text/plain",
            "size":)") +
            c.size +
            R"(,"lastModified":9,"parent":{"type":"file","id":10},"uploaded":{"name":"A"}})";
        // Only Size is compared; the rest of the reply is complete, so reading reaches the size
        // key.
        EXPECT_EQ(client.JSONToFile(json::parse(reply)).Size, c.read) << c.size;
    }
}

TEST_F(PortalConvert, FolderMergeReplacesAndFilesJoinOnce)
{
    client.JSONToFile(json::parse(kFolder));
    json renamed = json::parse(kFolder);
    renamed["friendlyName"] = "Docs 2";
    // A second reply with the same folder id replaces the stored folder instead of adding another.
    client.JSONToFile(renamed);
    ASSERT_EQ(session->PortalFolders().size(), 1);
    EXPECT_EQ(session->PortalFolders()[0].Data.Name, QStringLiteral("Docs 2"));

    // Children are added directly through AddFolderToArray, without any JSON.
    TRecFile f;
    f.FileID = 20;
    f.ParentID = 10;
    f.Name = QStringLiteral("first");
    session->AddFolderToArray(f);
    f.Name = QStringLiteral("second");
    session->AddFolderToArray(f); // an existing child stays as it was
    f.ParentID = 99;              // folder unknown
    session->AddFolderToArray(f);
    f.ParentID = 0; // root files are not kept
    session->AddFolderToArray(f);
    // Of the four calls only the first stored a child: the repeated id kept "first", and the
    // unknown and zero parents were dropped.
    ASSERT_EQ(session->PortalFolders()[0].Children.size(), 1);
    EXPECT_EQ(session->PortalFolders()[0].Children[0].Name, QStringLiteral("first"));
    // An unknown parent id does not create a folder of its own.
    EXPECT_EQ(session->IndexOfFolder(99), -1);
}

TEST_F(PortalConvert, GuestMapping)
{
    const TRecGuest g = client.JSONToGuest(
        json::parse(R"({"id":4,"name":"Gus","email":"g@x.io","passwordEnabled":1})"));
    EXPECT_EQ(g.ID, 4);
    // passwordEnabled given as the number 1 reads as true.
    EXPECT_TRUE(g.PasswordEnabled);
    EXPECT_EQ(session->IndexOfGuest(4), 0);

    // With a failure flag passed in, an incomplete guest sets the flag. The fields read before the
    // gap are still returned, but the guest is not merged.
    bool failed = false;
    const TRecGuest partial = client.JSONToGuest(json::parse(R"({"id":5,"name":"Al"})"), &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(partial.Name, QStringLiteral("Al"));
    EXPECT_EQ(session->IndexOfGuest(5), -1);

    // Registers the message box that the next call, made without a flag, is expected to show,
    // answered with IDOK.
    messages().expect(QStringLiteral("error"), IDOK, QStringLiteral("Message"));
    client.JSONToGuest(json::parse(R"({"id":6})"));
    // Only guest 4 was merged; neither incomplete guest joined the list.
    EXPECT_EQ(session->PortalGuests().size(), 1);
}

TEST_F(PortalConvert, UserMapping)
{
    // The account's creator id is set first, so the user with id 8 can be recognised as its
    // creator.
    session->PortalAccount.CreatorID = 8;
    // accountPermission given as the text "16" reads as admin, while 1 below does not.
    const TRecUser u = client.JSONToUser(json::parse(
        R"({"accountPermission":"16","user":{"id":8,"name":"Ann","username":"ann.x.07","email":"a@x.io"}})"));
    EXPECT_TRUE(u.IsAdmin);
    EXPECT_TRUE(u.IsCreator);
    EXPECT_EQ(u.Username, QStringLiteral("ann.x.07"));
    // This reply has no username or email, so reading stops before IsCreator is decided.
    const TRecUser partial =
        client.JSONToUser(json::parse(R"({"accountPermission":1,"user":{"id":8,"name":"Bo"}})"));
    EXPECT_FALSE(partial.IsAdmin);
    EXPECT_EQ(partial.Name, QStringLiteral("Bo"));
    EXPECT_FALSE(partial.IsCreator); // reading stopped before it
}

TEST_F(PortalConvert, ShareMappingAndExpiry)
{
    // A fixed clock, installed by ScopedClock for this test's scope, makes now a known value.
    // Expiry one minute either side of it is then decided without depending on real time.
    ManualClock clk(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    ScopedClock scoped(clk);
    const qint64 now = clk.now().toMSecsSinceEpoch();
    // Builds a share reply with the given expiry and, when asked, a component. A dateExpire of 0
    // reads as not expired, as the plain case shows.
    const auto share = [&](qint64 expire, bool component) {
        json j =
            json::parse(R"({"id":3,"email":"g@x.io","password":"","tokenKey":"tk","dateExpire":0,
            "permission":{"mask":8},"contentContext":{"objectId":40},"user":{"name":"Ann"}})");
        j["dateExpire"] = expire;
        if (component)
            j["component"] = json::parse(R"({"id":41,"friendlyName":"Shared"})");
        return client.JSONToShare(j);
    };
    const TRecShare plain = share(0, false);
    EXPECT_EQ(plain.FolderID, 40);
    EXPECT_TRUE(plain.FolderName.isEmpty());
    // A permission mask of 8 reads as uploads allowed.
    EXPECT_TRUE(plain.Uploads);
    EXPECT_EQ(plain.User, QStringLiteral("Ann"));
    EXPECT_FALSE(plain.Expired);
    EXPECT_TRUE(share(now - 60000, false).Expired);
    EXPECT_FALSE(share(now + 60000, false).Expired);
    const TRecShare withComponent = share(0, true);
    // A component takes precedence over contentContext: its id 41 and its name replace objectId 40
    // and the empty name.
    EXPECT_EQ(withComponent.FolderID, 41);
    EXPECT_EQ(withComponent.FolderName, QStringLiteral("Shared"));
}

// A text past its bound makes the whole record unreadable: nothing of it is
// kept or merged, and the client counts it for its caller to tell. At the
// bound (in characters, however many bytes they take) it is read.
TEST_F(PortalConvert, ARecordWithATextPastItsBoundIsUnreadable)
{
    // kMaxNameLength is compared with the QString size, so these texts sit exactly at the bound,
    // one past it and far past it.
    const std::string atBound(kMaxNameLength, 'n');
    const std::string past(kMaxNameLength + 1, 'n');
    const std::string flood(2'000'000, 'n');
    std::string twoByteChars; // "é" kMaxNameLength times: twice as many bytes
    for (qsizetype i = 0; i < kMaxNameLength; ++i)
        twoByteChars += "\u00e9";
    std::string pairs; // emoji of two UTF-16 units each, one more than fit
    // The loop runs kMaxNameLength / 2 + 1 times, which gives at least kMaxNameLength + 1 UTF-16
    // units. These are refused even though there are about half as many code points, so the bound
    // counts UTF-16 units.
    for (qsizetype i = 0; i <= kMaxNameLength / 2; ++i)
        pairs += "\U0001F600";
    // Builds a complete file reply under parent 10, so only the two names decide whether it is
    // read.
    const auto file = [](const json& name, const json& uploader) {
        json j = json::parse(R"({"id":21,"friendlyName":"","name":"a","contentType":"text/plain",
            "size":1,"lastModified":2,"parent":{"type":"file","id":10},"uploaded":{"name":""}})");
        j["friendlyName"] = name;
        j["uploaded"]["name"] = uploader;
        return j;
    };
    client.JSONToFile(json::parse(kFolder));
    const struct {
        const char* what;
        json reply;
        bool read;
    } files[] = {
        {"a name at the bound", file(atBound, "Ann"), true},
        {"a name of characters of two bytes", file(twoByteChars, "Ann"), true},
        {"a name one past", file(past, "Ann"), false},
        {"a name of 2,000,000", file(flood, "Ann"), false},
        {"a name of pairs one past", file(pairs, "Ann"), false},
        {"an uploader's name past", file("a.txt", past), false},
    };
    for (const auto& c : files) {
        SCOPED_TRACE(c.what);
        // Each case starts with folder 10 empty, so index 0 below shows that this case's own file
        // was merged.
        session->clearFolderChildren(10);
        // refusedRecords is a running count, so the test checks the difference across a single
        // call.
        const int before = client.refusedRecords();
        const TRecFile f = client.JSONToFile(c.reply);
        EXPECT_EQ(client.refusedRecords() - before, c.read ? 0 : 1);
        EXPECT_EQ(f.FileID, c.read ? 21 : 0);
        // A refused record comes back empty, name included. Every readable case has exactly
        // kMaxNameLength characters, whether its characters take one byte or two.
        EXPECT_EQ(f.Name.size(), c.read ? kMaxNameLength : 0);
        EXPECT_EQ(session->IndexOfFolderFile(10, 21), c.read ? 0 : -1);
    }

    // Guests, members, shares: the same. An unreadable guest shows no box of
    // its own; its caller tells.
    const int before = client.refusedRecords();
    json guest = json::parse(R"({"id":7,"name":"","email":"g@x.io","passwordEnabled":0})");
    guest["name"] = flood;
    bool failed = false;
    EXPECT_EQ(client.JSONToGuest(guest, &failed).ID, 0);
    EXPECT_TRUE(failed);
    // Called again without a flag: the guest is refused and counted once more.
    EXPECT_EQ(client.JSONToGuest(guest).ID, 0);
    EXPECT_EQ(session->IndexOfGuest(7), -1);
    json user = json::parse(
        R"({"accountPermission":1,"user":{"id":8,"name":"Bo","username":"bo.x","email":""}})");
    // The member's email is one character past the bound.
    user["user"]["email"] = past;
    EXPECT_EQ(client.JSONToUser(user).ID, 0);
    json share = json::parse(R"({"id":3,"email":"g@x.io","password":"","tokenKey":"tk",
        "dateExpire":0,"permission":{"mask":8},"contentContext":{"objectId":40},
        "user":{"name":"Ann"},"component":{"id":41,"friendlyName":""}})");
    // The component's name is one past the bound, which voids the whole share.
    share["component"]["friendlyName"] = past;
    EXPECT_EQ(client.JSONToShare(share).ID, 0);
    // Two guest calls, one user and one share make the four refusals.
    EXPECT_EQ(client.refusedRecords() - before, 4);
}

// A quota is a record only when every figure came as a whole number: one
// missing, or null, other text, a fraction or past its range, reads as none
// (no account id), so the figures shown stay rather than turn into "0 of 0".
TEST_F(PortalConvert, QuotaWithoutAFigureIsNoRecord)
{
    const json full = json::parse(
        R"({"id":4711,"members":20,"membersUsed":3,"storage":1073741824,"storageUsed":5242880})");
    const TRecQuota q = client.JSONToQuota(full);
    EXPECT_EQ(q.AccountID, 4711);
    EXPECT_EQ(q.Members, 20);
    EXPECT_EQ(q.MembersUsed, 3);
    EXPECT_EQ(q.Storage, 1073741824);
    EXPECT_EQ(q.StorageUsed, 5242880);
    // Read as the other figures of a reply are: a whole number also as text.
    json asText = full;
    asText["members"] = "20";
    // 1073741824.0 is a float with no fraction, so it still reads as the whole number.
    asText["storage"] = 1073741824.0;
    const TRecQuota t = client.JSONToQuota(asText);
    EXPECT_EQ(t.AccountID, 4711);
    EXPECT_EQ(t.Members, 20);
    EXPECT_EQ(t.Storage, 1073741824);

    // A discarded value marks the case where the key is erased rather than set.
    const json missing = json::value_t::discarded;
    for (const char* key : {"id", "members", "membersUsed", "storage", "storageUsed"}) {
        // The values tried are null, text that is no number, empty text, a fraction, 2^63 (past
        // qint64), and an object. Any one of them under any key voids the quota.
        for (const json& value : {missing, json(nullptr), json("lots"), json(""), json(37.5),
                                  json(std::uint64_t(1) << 63), json::object()}) {
            SCOPED_TRACE(std::string(key) + " = " + value.dump());
            json partial = full;
            if (value.is_discarded())
                partial.erase(key);
            else
                partial[key] = value;
            const TRecQuota p = client.JSONToQuota(partial);
            // An AccountID of 0 means no quota, and a Storage of 0 shows that no figure was kept.
            EXPECT_EQ(p.AccountID, 0);
            EXPECT_EQ(p.Storage, 0);
        }
    }
    // Past what the members' figures hold.
    json tooMany = full;
    // 4294967296 is 2^32. It fits a 64-bit figure but not the members' fields.
    tooMany["members"] = 4294967296LL;
    EXPECT_EQ(client.JSONToQuota(tooMany).AccountID, 0);
}

TEST(PortalSessionStatus, PasswordEmailQueue)
{
    PortalSession s;
    TRecGuest g;
    g.Email = QStringLiteral("a@x.io");
    g.Password = QStringLiteral("pw");
    g.PasswordEnabled = true;
    s.QueuePasswordEmailStatus(g); // has a password: no e-mail
    EXPECT_TRUE(s.PortalStatusText.isEmpty());
    // A password of blanks counts as none, so an e-mail is queued and the status names its
    // address.
    g.Password = QStringLiteral("  ");
    s.QueuePasswordEmailStatus(g);
    EXPECT_EQ(s.PortalStatusText, QStringLiteral("Password email sent to a@x.io"));
    // A second queued e-mail replaces the single address with a summary.
    s.QueuePasswordEmailStatus(g);
    EXPECT_EQ(s.PortalStatusText, QStringLiteral("Multiple emails sent."));
}

} // namespace
} // namespace qs
