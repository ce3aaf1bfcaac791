// The emulator's guests, members, shares, permissions and account switch.
#include "EmulatorClient.h"

namespace qs::test {
namespace {

const char* const kPeopleSeed = R"({
  "account": {"id": 1001, "groupId": 2001, "creator": "owner", "members": 3},
  "members": [{"id": 1, "username": "owner", "name": "Olivia Owner", "email": "owner@example.com",
               "password": "owner-pass", "admin": true},
              {"id": 2, "username": "mia", "name": "Mia Member", "email": "mia@example.com", "password": "mia-pass"}],
  "guests": [{"id": 1, "name": "Known Guest", "email": "known@example.com"}],
  "files": [{"name": "Shared", "folder": true, "children": [
              {"name": "Inner", "folder": true}, {"name": "a.txt", "content": "a"}]}]
})";

// Each test gets a fresh emulator from kPeopleSeed and is signed in as owner before it starts.
class E2eEmulatorPeople : public testing::Test {
protected:
    PortalEmulator emu{kPeopleSeed};
    EmulatorClient client{emu};

    void SetUp() override { client.signIn(); }

    // The permission test also relies on seed order, using id 2 as its target.
    std::string shared() const { return client.files("/1"); } // "Shared" has id 1

    // A body for adding a member: fixed name and password, enabled, group "main" with 4 and
    // account permission 1. Only username and email vary, which is what the clash and quota cases
    // need.
    static ojson memberBody(const std::string& username, const std::string& email)
    {
        return {{"user",
                 {{"username", username},
                  {"email", email},
                  {"name", "New One"},
                  {"password", "pw"},
                  {"enable", true}}},
                {"groups", {{"main", 4}}},
                {"accountPermission", 1}};
    }
};

// A share for an email no guest has yet: the reply's keys must come in this order, uploads 1 maps
// to mask 8, and the context and component point at "Shared". The new guest is appended to the
// guest list and one mail goes out carrying the share's tokenKey and message.
TEST_F(E2eEmulatorPeople, ShareForUnknownEmailCreatesGuestAndMail)
{
    const ojson body = {{"email", "new@example.com"},
                        {"password", "folder-pw"},
                        {"uploads", 1},
                        {"suppressEmail", 0},
                        {"message", "Hello there "}};
    const ojson share = EmulatorClient::json(client.post(shared() + "/shares", body));
    EXPECT_EQ(keysOf(share),
              (std::vector<std::string>{"id", "email", "password", "tokenKey", "dateExpire",
                                        "permission", "contentContext", "user", "component"}));
    EXPECT_EQ(share["permission"]["mask"], 8);
    EXPECT_EQ(share["contentContext"]["objectId"], 1);
    EXPECT_EQ(share["component"]["friendlyName"], "Shared");
    EXPECT_EQ(share["user"]["name"], "Olivia Owner");
    const std::string key = share["tokenKey"].get<std::string>();
    ASSERT_FALSE(key.empty());

    const ojson guests = EmulatorClient::json(client.get("/guests", "&page=1"));
    ASSERT_EQ(guests["page"].size(), 2u);
    EXPECT_EQ(guests["page"][1]["email"], "new@example.com");
    // The fourth key of a guest object must be passwordEnabled.
    EXPECT_EQ(keysOf(guests["page"][1]).at(3), "passwordEnabled");

    const ojson mail = emu.outbox();
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0]["to"], "new@example.com");
    EXPECT_EQ(mail[0]["tokenKey"], key);
    // The message is sent with a trailing space; the search ignores it, so trimming is allowed.
    EXPECT_NE(mail[0]["body"].get<std::string>().find("Hello there"), std::string::npos);

    // A share saved with suppressEmail sends nothing; an update without it mails again.
    ojson quiet = {
        {"email", "known@example.com"}, {"password", ""}, {"uploads", 0}, {"suppressEmail", 1}};
    // For the seeded guest with uploads 0 the mask is 1, and suppressEmail 1 leaves the outbox at
    // one mail.
    const ojson second = EmulatorClient::json(client.post(shared() + "/shares", quiet));
    EXPECT_EQ(second["permission"]["mask"], 1);
    EXPECT_EQ(emu.outbox().size(), 1u);
    quiet["suppressEmail"] = 0;
    quiet["dateExpire"] = "1893456000000";
    // The update goes to shares/{tokenKey}; dateExpire is sent as a string and must come back as a
    // number, and with suppressEmail now 0 a second mail goes out.
    const ojson updated = EmulatorClient::json(
        client.put(shared() + "/shares/" + second["tokenKey"].get<std::string>(), quiet));
    EXPECT_EQ(updated["dateExpire"], 1893456000000LL);
    EXPECT_EQ(emu.outbox().size(), 2u);

    // The folder now holds two shares, while the seeded guest, id 1, holds only the second.
    const ojson folderShares = EmulatorClient::json(client.get(shared() + "/shares"));
    EXPECT_EQ(folderShares.size(), 2u);
    const ojson guestShares = EmulatorClient::json(client.get("/guests/1/shares"));
    ASSERT_EQ(guestShares.size(), 1u);
    EXPECT_EQ(guestShares[0]["email"], "known@example.com");
}

// Permission changes go to files/2/permission with everything in the query. Masks 8 and 1 are
// accepted; an unknown tokenKey and mask 5 are refused; the DELETE removes it, leaving no
// permissions. Every reply, the DELETE's included, must be a JSON object.
TEST_F(E2eEmulatorPeople, PermissionsAndDeletesAnswerWithObjects)
{
    const ojson share = EmulatorClient::json(client.post(
        shared() + "/shares",
        {{"email", "known@example.com"}, {"password", ""}, {"uploads", 1}, {"suppressEmail", 1}}));
    const std::string key = share["tokenKey"].get<std::string>();
    const std::string perm = client.files("/2/permission");
    struct Case {
        std::string verb, query;
        bool ok;
    } cases[] = {
        {"POST", "&tokenKey=" + key + "&permission=8", true},
        {"POST", "&tokenKey=" + key + "&permission=1", true},
        {"POST", "&tokenKey=unknown&permission=1", false},
        {"POST", "&tokenKey=" + key + "&permission=5", false},
        {"DELETE", "&tokenKey=" + key, true},
    };
    // Cleared so that log[0] is the first permission POST, not the share creation.
    emu.clearRequestLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb + c.query);
        // A null ojson makes EmulatorClient::post send an empty body, which the log check
        // confirms.
        const ojson j = EmulatorClient::json(c.verb == "POST" ? client.post(perm, ojson(), c.query)
                                                              : client.del(perm, c.query));
        EXPECT_TRUE(j.is_object());
        EXPECT_EQ(!j.contains("error"), c.ok) << j.dump();
    }
    EXPECT_TRUE(emu.state()["permissions"].empty());
    // The permission POST carries an empty body.
    const ojson log = emu.requestLog();
    ASSERT_EQ(log.size(), std::size(cases));
    EXPECT_EQ(log[0]["body"], "");
    EXPECT_EQ(log[0]["query"]["tokenKey"], key);
    EXPECT_EQ(log[0]["query"]["permission"], "8");

    // Deleting the share and then guest 1 each succeed once; a repeat answers with an error.
    const ojson gone = EmulatorClient::json(client.del(shared() + "/shares/" + key));
    EXPECT_FALSE(gone.contains("error"));
    EXPECT_TRUE(EmulatorClient::json(client.del(shared() + "/shares/" + key)).contains("error"));
    EXPECT_FALSE(EmulatorClient::json(client.del("/guests/1")).contains("error"));
    EXPECT_TRUE(EmulatorClient::json(client.del("/guests/1")).contains("error"));
}

// The seed allows three members. An email matching an existing one when case is ignored is refused
// and the error names "user.email"; a third member is accepted, a fourth refused, and quota
// reports three in use.
TEST_F(E2eEmulatorPeople, MemberRules)
{
    // E-mail clash, in any case of letters, names "user.email".
    const ojson clash =
        EmulatorClient::json(client.post("/members", memberBody("other", "MIA@example.com")));
    EXPECT_TRUE(clash.contains("error"));
    EXPECT_TRUE(clash.contains("user.email")) << clash.dump();

    const ojson added =
        EmulatorClient::json(client.post("/members", memberBody("third", "third@example.com")));
    // A member object must start with accountPermission.
    EXPECT_EQ(keysOf(added).at(0), "accountPermission");
    EXPECT_EQ(added["user"]["username"], "third");
    // The quota of three members is used up now.
    const ojson full =
        EmulatorClient::json(client.post("/members", memberBody("fourth", "fourth@example.com")));
    EXPECT_TRUE(full.contains("error")) << full.dump();
    EXPECT_EQ(EmulatorClient::json(client.get("/quota"))["membersUsed"], 3);

    // Updates go to members/{username}; only non-empty fields change.
    const ojson update = {{"user", {{"name", "Mia Renamed"}, {"enable", true}}},
                          {"groups", {{"main", 16}}},
                          {"accountPermission", 16}};
    // Updates go to members/{username}; the email, left out of the body, must stay as it was.
    const ojson renamed = EmulatorClient::json(client.post("/members/mia", update));
    EXPECT_EQ(renamed["user"]["name"], "Mia Renamed");
    EXPECT_EQ(renamed["user"]["email"], "mia@example.com");
    EXPECT_EQ(renamed["accountPermission"], 16);
    const ojson takeEmail = {{"user", {{"email", "owner@example.com"}, {"enable", true}}},
                             {"accountPermission", 1}};
    EXPECT_TRUE(
        EmulatorClient::json(client.post("/members/mia", takeEmail)).contains("user.email"));

    // The account's creator cannot be deleted; another member can, once.
    const ojson creator = EmulatorClient::json(client.del("/members/owner"));
    EXPECT_TRUE(creator.contains("error"));
    EXPECT_FALSE(EmulatorClient::json(client.del("/members/third")).contains("error"));
    EXPECT_TRUE(EmulatorClient::json(client.del("/members/third")).contains("error"));
}

TEST_F(E2eEmulatorPeople, DisabledAccountSignsInButServesNoData)
{
    // Disabling through the emulator's control path still lets sign-in succeed; the accounts list
    // shows enabled false with its keys in this order, and the file listing answers 403 with an
    // error body.
    emu.control("POST", "/_emulator/account", R"({"enabled": false})");
    client.signIn();
    const ojson accounts = EmulatorClient::json(client.get("/v2/accounts"));
    EXPECT_EQ(keysOf(accounts[0]),
              (std::vector<std::string>{"id", "name", "friendlyName", "dateCreated", "lastModified",
                                        "enabled", "creator"}));
    EXPECT_EQ(accounts[0]["enabled"], false);
    auto files = client.get(client.files(), "&page=1");
    EXPECT_EQ(files->status, 403);
    EXPECT_TRUE(ojson::parse(files->body).contains("error"));
}

TEST(E2eEmulatorDemo, DemoSeedSignsInWithItsAccount)
{
    PortalEmulator emu{PortalEmulator::demoSeed()};
    EmulatorClient client{emu};
    client.signIn("demo", "demo-portal-1");
    // The demo seed uses its own account and group, so these are set before any account-relative
    // URL is built.
    client.account = 4711;
    client.group = 8801;
    const ojson groups = EmulatorClient::json(client.get("/groups"));
    EXPECT_EQ(groups[0]["id"], 8801);
    const ojson state = emu.state();
    EXPECT_EQ(state["shares"].size(), 3u);
    EXPECT_EQ(state["members"].size(), 2u);
    EXPECT_FALSE(state["permissions"].empty());
    const ojson root = EmulatorClient::json(client.get(client.files(), "&page=1"));
    EXPECT_EQ(root["page"].size(), 4u);
}

} // namespace
} // namespace qs::test
