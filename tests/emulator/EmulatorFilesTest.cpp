// The emulator's sign-in, paging, files and faults, driven over HTTPS.
#include "EmulatorClient.h"

#include <csignal>
#include <set>

namespace qs::test {
namespace {

// Page size 2; "Big" holds five files, so its listing takes three pages.
const char* const kFilesSeed = R"({
  "pageSize": 2,
  "account": {"id": 1001, "groupId": 2001, "creator": "owner", "storage": 1000000},
  "members": [{"id": 1, "username": "owner", "name": "Olivia Owner", "email": "owner@example.com",
               "password": "owner-pass", "admin": true},
              {"id": 2, "username": "a&b=c+d", "name": "Odd Name", "email": "odd@example.com",
               "password": "p\u00e4 ss&=+%"}],
  "files": [
    {"name": "Big", "folder": true, "children": [
      {"name": "1.txt", "content": "one"}, {"name": "2.txt", "content": "two"}, {"name": "3.txt", "content": "three"},
      {"name": "4.txt", "content": "four"}, {"name": "5.txt", "content": "five"}]},
    {"name": "Tree", "folder": true, "children": [
      {"name": "Sub", "folder": true, "children": [{"name": "deep.txt", "content": "deep"}]},
      {"name": "top.txt", "content": "top"}]}
  ],
  "shares": [{"folder": "Tree/Sub", "email": "gail@example.com", "uploads": true}]
})";

class E2eEmulatorFiles : public testing::Test {
protected:
    PortalEmulator emu{kFilesSeed};
    // Declared after emu because members are built in declaration order, and the client's
    // constructor reads emu.port() and emu.caFile(); swapping the two lines would hand the client
    // an emulator that is not yet constructed.
    EmulatorClient client{emu};

    // Reads the id from the emulator's state snapshot rather than over HTTPS, so the paging test
    // can call it after clearing the log and still expect only its page requests there. The first
    // entry whose friendlyName matches wins, so equal names in two folders yield whichever comes
    // first in state order. On a miss it records a non-fatal failure and returns 0, which the
    // caller then uses as an id.
    std::int64_t idOf(const std::string& name)
    {
        const nlohmann::json state = emu.state();
        for (const auto& f : state["files"])
            if (f["friendlyName"] == name)
                return f["id"].get<std::int64_t>();
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }

    // Follows nextPage like the client does; the ids of every page.
    std::vector<std::int64_t> listAll(const std::string& path, int cap = 10)
    {
        // Asks for pages 1 to cap and stops at the first reply whose nextPage is false. The page
        // number is appended with "&" because url() has already opened the query with
        // access_token. The cap bounds the loop when the server keeps promising more, as the
        // endless-paging fault does.
        std::vector<std::int64_t> ids;
        for (int page = 1; page <= cap; ++page) {
            const ojson j = EmulatorClient::json(client.get(path, "&page=" + std::to_string(page)));
            // keysOf walks an ordered_json, so this checks the order of the two keys as well as
            // that they are the only ones.
            EXPECT_EQ(keysOf(j), (std::vector<std::string>{"nextPage", "page"}));
            for (const auto& f : j["page"])
                ids.push_back(f["id"].get<std::int64_t>());
            if (!j["nextPage"].get<bool>())
                break;
        }
        return ids;
    }
};

// Five token requests, one per case. The fifth user and password hold "&", "=", "+", a space and a
// non-ASCII letter, all of which urlEncode percent-escapes, so a grant shows the service decoded
// them back. Each refusal must be invalid_grant with a description and no token.
TEST_F(E2eEmulatorFiles, TokenGrantChecksCredentialsAndKeepsEncodedCharacters)
{
    struct Case {
        std::string user, password;
        bool granted;
    } cases[] = {
        {"owner", "owner-pass", true},         {"owner", "wrong", false},
        {"nobody", "owner-pass", false},       {"owner", "", false},
        {"a&b=c+d", "p\xc3\xa4 ss&=+%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + " / " + c.password);
        const ojson j = EmulatorClient::json(client.tokenRequest(c.user, c.password));
        if (c.granted) {
            EXPECT_FALSE(j.value("access_token", std::string()).empty()) << j.dump();
        } else {
            EXPECT_EQ(j.value("error", std::string()), "invalid_grant");
            EXPECT_TRUE(j.contains("error_description"));
            EXPECT_FALSE(j.contains("access_token"));
        }
    }
    // The service saw the odd credentials unchanged, decoded.
    const ojson log = emu.requestLog();
    // The check assumes the log held nothing before the loop, so one entry per case makes log[4]
    // the fifth case.
    ASSERT_EQ(log.size(), std::size(cases));
    EXPECT_EQ(log[4]["path"], "/oauth/token");
    EXPECT_EQ(log[4]["query"]["username"], "a&b=c+d");
    // The expected value is the seed's password as UTF-8 bytes: the logged query is compared after
    // percent-decoding, not in its encoded form.
    EXPECT_EQ(log[4]["query"]["password"], "p\xc3\xa4 ss&=+%");
    EXPECT_EQ(log[4]["query"]["grant_type"], "password");
}

// Each of three bad tokens meets five paths, one absolute and four below the account, and every
// reply must be 401 with exactly {"error":"invalid_token"}. The last step puts the good token back
// and expects 200, so the failed attempts did not revoke it.
TEST_F(E2eEmulatorFiles, BadOrMissingTokenGives401)
{
    client.signIn();
    const std::string good = client.token;
    // The third token is a valid one plus a suffix, so a server that matched only a prefix would
    // let it pass.
    for (const std::string& token : {std::string(), std::string("not-a-token"), good + "x"}) {
        client.token = token;
        for (const std::string& path :
             {std::string("/v2/accounts"), std::string("/quota"), client.files(),
              std::string("/guests"), std::string("/members")}) {
            SCOPED_TRACE(path + " with token '" + token + "'");
            auto r = client.get(path);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 401);
            EXPECT_EQ(ojson::parse(r->body), ojson({{"error", "invalid_token"}}));
        }
    }
    client.token = good;
    EXPECT_EQ(client.get("/quota")->status, 200);
}

// With page size 2, the root's two entries fit one page whose nextPage is false, so one request.
// The five files in "Big" take 2 + 2 + 1 entries over pages 1, 2 and 3. The set check catches
// pages that overlap and return a file twice.
TEST_F(E2eEmulatorFiles, PagingMakesOneOrThreeRequests)
{
    client.signIn();
    // Cleared after sign-in so that the token request does not count toward the expected size of
    // one.
    emu.clearRequestLog();
    EXPECT_EQ(listAll(client.files()).size(), 2u); // "Big" and "Tree"
    EXPECT_EQ(emu.requestLog().size(), 1u);

    emu.clearRequestLog();
    const std::vector<std::int64_t> ids =
        listAll(client.files("/" + std::to_string(idOf("Big")) + "/children"));
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), 5u);
    const ojson log = emu.requestLog();
    ASSERT_EQ(log.size(), 3u);
    // Query values are logged as strings, hence to_string on the page number.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(log[i]["query"]["page"], std::to_string(i + 1));
}

// The fault matches any path ending in /children and its count of 100 outlasts the seven requests
// made here. Pages 1 to 3 still yield the five files, pages 4 to 6 come back empty with nextPage
// true, so listAll stops only at its cap; page 7 shows the promise persists.
TEST_F(E2eEmulatorFiles, EndlessPagingFaultKeepsNextPageTrue)
{
    client.signIn();
    emu.injectFault({{"match", "/children$"}, {"count", 100}, {"kind", "endless_paging"}});
    const std::string path = client.files("/" + std::to_string(idOf("Big")) + "/children");
    EXPECT_EQ(listAll(path, 6).size(), 5u); // pages 4 to 6 are empty yet promise more
    const ojson last = EmulatorClient::json(client.get(path, "&page=7"));
    EXPECT_TRUE(last["nextPage"].get<bool>());
    EXPECT_TRUE(last["page"].empty());
}

// ASSERT_GE allows more keys after the eight checked in order. top.txt sits in "Tree", reported as
// a parent of type "file", and its size 3 is the byte length of its content "top".
TEST_F(E2eEmulatorFiles, FileObjectsCarryTheClientsKeysInOrder)
{
    client.signIn();
    const ojson file =
        EmulatorClient::json(client.get(client.files("/" + std::to_string(idOf("top.txt")))));
    const std::vector<std::string> expected = {"id",   "friendlyName", "name",   "contentType",
                                               "size", "lastModified", "parent", "uploaded"};
    const auto keys = keysOf(file);
    ASSERT_GE(keys.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + expected.size()), expected);
    EXPECT_EQ(file["parent"]["type"], "file");
    EXPECT_EQ(file["parent"]["id"], idOf("Tree"));
    EXPECT_EQ(file["size"], 3);

    const ojson folder =
        EmulatorClient::json(client.get(client.files("/" + std::to_string(idOf("Tree")))));
    EXPECT_EQ(folder["contentType"], "@folder");
    // "Tree" lies at the root, so its parent is not of type "file".
    EXPECT_NE(folder["parent"]["type"], "file");
}

TEST_F(E2eEmulatorFiles, DeletingAFolderCascades)
{
    client.signIn();
    const std::int64_t tree = idOf("Tree"), sub = idOf("Sub"), deep = idOf("deep.txt");
    // Guards the later emptiness check: the seed must yield at least one permission, or the
    // cascade could not be seen removing it.
    ASSERT_FALSE(emu.state()["permissions"].empty());
    const ojson reply = EmulatorClient::json(client.del(client.files("/" + std::to_string(tree))));
    EXPECT_TRUE(reply.is_object());
    EXPECT_FALSE(reply.contains("error"));

    const ojson state = emu.state();
    // After the delete only "Big" and its five children may remain.
    for (const auto& f : state["files"])
        EXPECT_TRUE(f["friendlyName"] == "Big" || f["parentId"] == idOf("Big")) << f.dump();
    EXPECT_TRUE(state["shares"].empty());
    EXPECT_TRUE(state["permissions"].empty());
    // Each removed entry must now give 404 with an error body, including the nested "Sub" and
    // "deep.txt".
    for (std::int64_t id : {tree, sub, deep}) {
        auto r = client.get(client.files("/" + std::to_string(id)));
        EXPECT_EQ(r->status, 404);
        EXPECT_TRUE(ojson::parse(r->body).contains("error"));
    }
    // A second delete of the same id must answer with an error; its status is not checked.
    auto again = client.del(client.files("/" + std::to_string(tree)));
    EXPECT_TRUE(ojson::parse(again->body).contains("error"));
}

// Parent 0 takes the bare files path, the root. "big" and "BIG" clash with "Big" despite the case;
// "Bigger" does not. "1.TXT" clashes inside "Big" while "1.txt" is new inside "Tree", and "sub"
// clashes with "Sub" there. A reply carries an error or an id, never both.
TEST_F(E2eEmulatorFiles, SiblingNamesClashIgnoringCase)
{
    client.signIn();
    const std::int64_t big = idOf("Big"), tree = idOf("Tree");
    struct Case {
        std::int64_t parent;
        std::string name;
        bool created;
    } cases[] = {
        {0, "big", false},     {0, "BIG", false},     {0, "Bigger", true},
        {big, "1.TXT", false}, {tree, "1.txt", true}, {tree, "sub", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ojson body = {{"friendlyName", c.name},
                            {"contentType", "@folder"},
                            {"size", 0},
                            {"sharing", "MEMBERS"},
                            {"memberPermission", 8}};
        const ojson j = EmulatorClient::json(client.post(
            c.parent ? client.files("/" + std::to_string(c.parent)) : client.files(), body));
        EXPECT_EQ(j.contains("error"), !c.created) << j.dump();
        EXPECT_EQ(j.contains("id"), c.created);
    }
    // A rename may change the case of its own name but not take a sibling's.
    auto rename = [&](std::int64_t id, const std::string& name) {
        const ojson body = {{"id", id},  {"friendlyName", name}, {"contentType", "text/plain"},
                            {"size", 0}, {"sharing", "MEMBERS"}, {"memberPermission", 8}};
        // The body carries an id, and the test expects such a POST to Big's path to rename that
        // entry instead of adding one.
        return EmulatorClient::json(client.post(client.files("/" + std::to_string(big)), body));
    };
    // "2.Txt" clashes with the sibling "2.txt" once case is ignored.
    EXPECT_TRUE(rename(idOf("1.txt"), "2.Txt").contains("error"));
    EXPECT_EQ(rename(idOf("1.txt"), "1.TXT").value("friendlyName", ""), "1.TXT");
}

TEST_F(E2eEmulatorFiles, UploadThenDownloadRoundTripsBytes)
{
    client.signIn();
    const std::int64_t id = client.createEntry(idOf("Big"), "blob.bin", false);
    std::string bytes;
    // (i * 7 + i / 256) & 0xff covers every byte value, zero included, and shifts each 256-byte
    // block, so a block lost or repeated in transfer changes the content.
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>((i * 7 + i / 256) & 0xff);
    httplib::MultipartFormDataItems items = {
        {"file", bytes, "blob.bin", "application/octet-stream"}};
    const std::string data = client.url(client.files("/" + std::to_string(id) + "/data"));
    // raw() bypasses url(), so the full path with token is built by hand beforehand.
    const ojson up = EmulatorClient::json(client.raw().Post(data, items));
    EXPECT_EQ(up.value("size", 0), 300000) << up.dump();

    auto down = client.get(client.files("/" + std::to_string(id) + "/download"));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->status, 200);
    // EXPECT_TRUE on == keeps gtest from printing 300,000 bytes on a mismatch, as EXPECT_EQ would.
    EXPECT_TRUE(down->body == bytes);

    const ojson log = emu.requestLog();
    // The download was the last request, so the upload is the one before it.
    const ojson& upload = log[log.size() - 2];
    EXPECT_EQ(upload["verb"], "POST");
    EXPECT_NE(upload["body"].get<std::string>().find("name=\"file\" filename=\"blob.bin\""),
              std::string::npos);
    EXPECT_EQ(upload["parts"][0]["size"], 300000);

    // The account holds 1,000,000 bytes: a second copy of 800,000 does not fit.
    const std::int64_t other = client.createEntry(idOf("Big"), "huge.bin", false);
    httplib::MultipartFormDataItems huge = {
        {"file", std::string(800000, 'x'), "huge.bin", "application/octet-stream"}};
    const ojson refused = EmulatorClient::json(
        client.raw().Post(client.url(client.files("/" + std::to_string(other) + "/data")), huge));
    EXPECT_TRUE(refused.contains("error")) << refused.dump();
    EXPECT_EQ(EmulatorClient::json(client.get(client.files("/" + std::to_string(other))))["size"],
              0);

    auto missing = client.get(client.files("/99999/download"));
    EXPECT_EQ(missing->status, 404);
    EXPECT_TRUE(ojson::parse(missing->body).contains("error"));
}

// Each fault matches by path pattern, and by verb when given, and is used up after count hits.
// html500 answers 500 with an HTML content type; drop closes with no reply, so the Result is
// false; expired_token answers 401 twice; truncate cuts the download short. The log should mark 1
// + 1 + 2 + 1 = 5 requests with a fault.
TEST_F(E2eEmulatorFiles, InjectedFaultsHitOnlyMatchingRequests)
{
    client.signIn();
    const std::string quota = client.url("/quota");
    emu.injectFault({{"match", "/quota$"}, {"count", 1}, {"kind", "html500"}});
    auto html = client.raw().Get(quota);
    ASSERT_TRUE(html);
    EXPECT_EQ(html->status, 500);
    EXPECT_NE(html->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_EQ(client.raw().Get(quota)->status, 200); // count 1: used up

    emu.injectFault({{"match", "/quota$"}, {"verb", "GET"}, {"count", 1}, {"kind", "drop"}});
    // "/groups" does not match "/quota$", so this request passes and the drop stays armed for the
    // next one.
    EXPECT_EQ(client.raw().Get(client.url("/groups"))->status, 200); // not matching
    EXPECT_FALSE(client.raw().Get(quota));
    EXPECT_EQ(client.raw().Get(quota)->status, 200);

    emu.injectFault({{"match", "/quota$"}, {"count", 2}, {"kind", "expired_token"}});
    for (int i = 0; i < 2; ++i) {
        auto r = client.raw().Get(quota);
        EXPECT_EQ(r->status, 401);
        EXPECT_EQ(ojson::parse(r->body)["error"], "invalid_token");
    }
    EXPECT_EQ(client.raw().Get(quota)->status, 200);

    const std::int64_t top = idOf("top.txt");
    emu.injectFault({{"match", "/download$"}, {"count", 1}, {"kind", "truncate"}});
    // The truncated body makes the Result false; the next download, with the fault used up,
    // returns the full content.
    EXPECT_FALSE(client.get(client.files("/" + std::to_string(top) + "/download")));
    EXPECT_EQ(client.get(client.files("/" + std::to_string(top) + "/download"))->body, "top");

    const ojson log = emu.requestLog();
    int faulted = 0;
    for (const auto& e : log)
        faulted += e.contains("fault") ? 1 : 0;
    EXPECT_EQ(faulted, 5);
}

// "drop_kept" waits for a request over a connection that served one before;
// "expired_token_unread" refuses before reading the body and the token
// stays expired.
TEST_F(E2eEmulatorFiles, FaultsOfKeptConnectionsAndUnreadBodies)
{
    // drop_kept lets the first request on a new connection through and drops the next one on that
    // kept-alive connection; with count 1 the third passes. Keep-alive is switched off again so
    // later requests use fresh connections.
    client.signIn();
    const std::string quota = client.url("/quota");
    emu.injectFault({{"match", "/quota$"}, {"count", 1}, {"kind", "drop_kept"}});
    client.raw().set_keep_alive(true);
    EXPECT_EQ(client.raw().Get(quota)->status, 200) << "a new connection passes it by";
    EXPECT_FALSE(client.raw().Get(quota)) << "the kept one is dropped";
    EXPECT_EQ(client.raw().Get(quota)->status, 200);
    client.raw().set_keep_alive(false);

    const std::int64_t id = client.createEntry(idOf("Big"), "refused.bin", false);
    emu.injectFault({{"match", "/data$"}, {"count", 1}, {"kind", "expired_token_unread"}});
    httplib::MultipartFormDataItems items = {
        {"file", std::string(64 * 1024, 'x'), "refused.bin", "application/octet-stream"}};
    // The body meets a closed connection: a failed write, not the end of the test.
    void (*oldHandler)(int) = std::signal(SIGPIPE, SIG_IGN);
    client.raw().Post(client.url(client.files("/" + std::to_string(id) + "/data")), items);
    std::signal(SIGPIPE, oldHandler);
    // The fault's count was 1, yet this later request still gets 401, because the token stays
    // expired after expired_token_unread.
    EXPECT_EQ(client.raw().Get(quota)->status, 401) << "the token expired";

    const ojson log = emu.requestLog();
    std::vector<std::string> faults;
    for (const auto& e : log)
        if (e.contains("fault"))
            faults.push_back(e["fault"].get<std::string>() + " " +
                             std::to_string(e["status"].get<int>()));
    // drop_kept is logged with status 500 even though the client saw no reply at all.
    EXPECT_EQ(faults, (std::vector<std::string>{"drop_kept 500", "expired_token_unread 401"}));
}

} // namespace
} // namespace qs::test
