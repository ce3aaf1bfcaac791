// Account, sign-in, JSON rendering and paging of the emulated service.
#include "Portal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <unistd.h>

namespace qs::emu {

// Runs when the last BlobPtr owner lets go and deletes the backing file, so a download still
// holding the pointer keeps the data after its entry is gone. A blob with an empty path has
// nothing to unlink.
Blob::~Blob()
{
    if (!path.empty())
        ::unlink(path.c_str());
}

// Each call takes the next value of the store's counter, so blobs of one store get distinct file
// names. Opening with trunc creates the file or empties an old one. The stream closes on return,
// leaving an empty file and a size of 0. When the open fails, the Blob just made is dropped and
// its destructor unlinks the path.
BlobPtr BlobStore::create()
{
    auto blob = std::make_shared<Blob>();
    // The counter is incremented before use, so the first name is "<dir>/blob-1", then
    // "<dir>/blob-2", and so on.
    blob->path = m_dir + "/blob-" + std::to_string(++m_counter);
    std::ofstream out(blob->path, std::ios::binary | std::ios::trunc);
    if (!out)
        return nullptr;
    return blob;
}

// Reopens the empty file from create() and writes the whole string. The size is set only after the
// write succeeds, so on failure the returned nullptr drops the Blob and its destructor removes the
// partial file.
BlobPtr BlobStore::fromBytes(const std::string& bytes)
{
    BlobPtr blob = create();
    if (!blob)
        return nullptr;
    std::ofstream out(blob->path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        return nullptr;
    blob->size = static_cast<std::int64_t>(bytes.size());
    return blob;
}

// The body always has "error", and "error_description" only when the text is non-empty. For
// example, errorReply(404, "not_found", "") gives {"error":"not_found"}. Every failing operation
// answers through this.
Reply errorReply(int status, const std::string& code, const std::string& description)
{
    Json body = {{"error", code}};
    if (!description.empty())
        body["error_description"] = description;
    return {status, body};
}

// Wall-clock milliseconds since the Unix epoch. It stamps every dateCreated, lastModified and
// outbox date.
std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Case-folds a copy byte by byte. The unsigned char cast keeps bytes above 0x7f from reaching
// std::tolower as negative values. All case-insensitive matching of names, usernames and e-mail
// addresses goes through this.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

namespace {

// The service's own name of an entry: lower case, runs of other characters
// turned into one "-".
std::string slug(const std::string& name)
{
    // Traced example: "My Report (2).pdf" gives "my-report-2-.pdf". Characters before the first
    // kept one add nothing, because out is still empty. Later runs collapse to one "-", and a
    // trailing run leaves one "-". Bytes from 0x80 up are kept, so multibyte names pass through.
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '.' || c >= 0x80)
            out += static_cast<char>(std::tolower(c));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    return out;
}

std::string randomHex(std::size_t bytes)
{
    // The generator is static: it is seeded once per process and shared by every caller. Each byte
    // becomes two lowercase hex digits, so the result has 2 × bytes characters.
    static std::mt19937_64 rng{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto b = static_cast<unsigned>(rng() & 0xff);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace

// A partial update in which only the keys present change. get<> throws nlohmann's type_error on a
// wrong type, and nothing here catches it. pageSize goes through setPageSize, which raises values
// below 1 to 1. lastModified moves even for an empty object.
Reply Portal::setAccount(const Json& body)
{
    if (!body.is_object())
        return errorReply(400, "invalid_request", "A JSON object is expected.");
    if (body.contains("enabled"))
        m_enabled = body["enabled"].get<bool>();
    if (body.contains("friendlyName"))
        m_friendlyName = body["friendlyName"].get<std::string>();
    if (body.contains("members"))
        m_memberQuota = body["members"].get<std::int64_t>();
    if (body.contains("storage"))
        m_storage = body["storage"].get<std::int64_t>();
    if (body.contains("pageSize"))
        setPageSize(body["pageSize"].get<int>());
    m_lastModified = nowMs();
    // Answers with the single account object, the same one accountsJson() wraps in an array.
    return {200, accountsJson()[0]};
}

// Checks run in order: grant type (400), then client (401), then credentials (400). An empty
// client id is always refused, and a configured m_clientId must match exactly. Usernames match
// case-insensitively through memberByUsername, passwords exactly. An empty password never signs
// in, even for a member whose stored password is empty.
Reply Portal::grantToken(const std::string& grantType, const std::string& clientId,
                         const std::string& username, const std::string& password)
{
    if (grantType != "password")
        return errorReply(400, "unsupported_grant_type", "Only the password grant is supported.");
    if (clientId.empty() || (!m_clientId.empty() && clientId != m_clientId))
        return errorReply(401, "invalid_client", "Unknown client.");
    const Member* m = memberByUsername(username);
    if (!m || m->password != password || password.empty())
        return errorReply(400, "invalid_grant", "Bad credentials");
    // 32 random hex characters plus the running counter, so two tokens differ even if their random
    // parts repeat. The map records no time. A token stops working only through revokeTokens or
    // when deleteMember removes its member's tokens, whatever expires_in says.
    std::string token = randomHex(16) + std::to_string(++m_tokenCounter);
    m_tokens[token] = m->id;
    return {200, Json{{"access_token", token},
                      {"token_type", "bearer"},
                      {"expires_in", 43199},
                      {"scope", "all"}}};
}

// Yields nullptr both for an unknown token and for a token whose member no longer exists.
const Member* Portal::memberForToken(const std::string& token) const
{
    auto t = m_tokens.find(token);
    if (t == m_tokens.end())
        return nullptr;
    auto m = m_members.find(t->second);
    return m == m_members.end() ? nullptr : &m->second;
}

// Always a one-element array. The creator object is filled only when m_creatorId names a current
// member, otherwise it stays {}.
Json Portal::accountsJson() const
{
    Json creator = Json::object();
    if (auto c = m_members.find(m_creatorId); c != m_members.end())
        creator = {{"id", c->second.id},
                   {"name", c->second.name},
                   {"username", c->second.username},
                   {"email", c->second.email}};
    return Json::array({Json{{"id", m_accountId},
                             {"name", m_accountName},
                             {"friendlyName", m_friendlyName},
                             {"dateCreated", m_dateCreated},
                             {"lastModified", m_lastModified},
                             {"enabled", m_enabled},
                             {"creator", creator}}});
}

// Recomputed on each call by summing every entry, folders included. postEntry creates folders with
// size 0.
std::int64_t Portal::storageUsed() const
{
    std::int64_t used = 0;
    for (const auto& [id, e] : m_entries)
        used += e.size;
    return used;
}

Json Portal::quotaJson() const
{
    return {{"id", m_accountId},
            {"members", m_memberQuota},
            {"membersUsed", static_cast<std::int64_t>(m_members.size())},
            {"storage", m_storage},
            {"storageUsed", storageUsed()}};
}

Json Portal::groupsJson() const
{
    return Json::array({Json{{"id", m_groupId}, {"name", m_groupName}}});
}

// A parentId above 0 is reported as a "file" reference, and root items point at the group.
// "friendlyName" is the display name, while "name" is its slug.
Json Portal::fileJson(const Entry& e) const
{
    Json parent = e.parentId > 0 ? Json{{"type", "file"}, {"id", e.parentId}}
                                 : Json{{"type", "group"}, {"id", m_groupId}};
    return {{"id", e.id},
            {"friendlyName", e.name},
            {"name", slug(e.name)},
            {"contentType", e.contentType},
            {"size", e.size},
            {"lastModified", e.lastModified},
            {"parent", parent},
            {"uploaded", Json{{"name", e.uploadedBy}}},
            {"dateCreated", e.dateCreated}};
}

Json Portal::guestJson(const Guest& g) const
{
    return {{"id", g.id},
            {"name", g.name},
            {"email", g.email},
            {"passwordEnabled", g.passwordEnabled},
            {"dateCreated", g.dateCreated}};
}

Json Portal::memberJson(const Member& m) const
{
    // Admins report 16 both as account permission and as group role. Others report 1 and 4.
    // addMember and updateMember read 16 as admin, so the two sides agree.
    return {{"accountPermission", m.admin ? 16 : 1},
            {"user", Json{{"id", m.id},
                          {"name", m.name},
                          {"username", m.username},
                          {"email", m.email},
                          {"enable", true}}},
            {"groups", Json{{"main", m.admin ? 16 : 4}}}};
}

// The permission mask is 8 for shares that take uploads and 1 otherwise, the same codes
// m_permissions uses. The folder name is empty once the folder is gone.
Json Portal::shareJson(const Share& s) const
{
    std::string folderName;
    if (auto f = m_entries.find(s.folderId); f != m_entries.end())
        folderName = f->second.name;
    return {{"id", s.id},
            {"email", s.email},
            {"password", s.password},
            {"tokenKey", s.tokenKey},
            {"dateExpire", s.dateExpire},
            {"permission", Json{{"mask", s.uploads ? 8 : 1}}},
            {"contentContext", Json{{"objectId", s.folderId}, {"type", "file"}}},
            {"user", Json{{"name", s.createdBy}}},
            {"component", Json{{"id", s.folderId}, {"friendlyName", folderName}}}};
}

Json Portal::page(const std::vector<Json>& items, int page, int pageSize, bool endless)
{
    // The items are already built, so this only adapts the vector to the callback overload.
    return Portal::page(
        items.size(), [&items](std::size_t i) { return items[i]; }, page, pageSize, endless);
}

// Pages are 1-based, and anything below 1 is read as 1. pageSize must be positive; callers pass
// m_pageSize, which setPageSize keeps at 1 or more. Example: with count 120 and pageSize 50, page
// 3 starts at 100, lists items 100–119, and more is false because 150 < 120 fails. Page 4 is an
// empty list. endless forces nextPage to true.
Json Portal::page(std::size_t count, const std::function<Json(std::size_t)>& item, int page,
                  int pageSize, bool endless)
{
    if (page < 1)
        page = 1;
    const std::size_t first =
        static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(pageSize);
    Json list = Json::array();
    for (std::size_t i = first; i < count && i < first + static_cast<std::size_t>(pageSize); ++i)
        list.push_back(item(i));
    const bool more = first + static_cast<std::size_t>(pageSize) < count;
    return {{"nextPage", more || endless}, {"page", list}};
}

Member* Portal::memberByUsername(const std::string& username)
{
    // Linear and case-insensitive. The first match in id order wins.
    for (auto& [id, m] : m_members)
        if (lower(m.username) == lower(username))
            return &m;
    return nullptr;
}

Guest* Portal::guestByEmail(const std::string& email)
{
    for (auto& [id, g] : m_guests)
        if (lower(g.email) == lower(email))
            return &g;
    return nullptr;
}

Share* Portal::shareByKey(std::int64_t folderId, const std::string& tokenKey)
{
    for (auto& [id, s] : m_shares)
        if (s.folderId == folderId && s.tokenKey == tokenKey)
            return &s;
    return nullptr;
}

// 10 random bytes give 20 hex characters. Nothing checks the key against existing shares.
std::string Portal::newTokenKey()
{
    return randomHex(10);
}

// Nothing is sent. The message is appended to m_outbox for inspection. The folder name is empty if
// the folder is missing. The link is built from the account name and the share's token key.
void Portal::mailShare(const Share& s)
{
    std::string folder;
    if (auto f = m_entries.find(s.folderId); f != m_entries.end())
        folder = f->second.name;
    std::string body = s.createdBy + " shared the folder \"" + folder + "\" with you.\n";
    if (!s.message.empty())
        body += "\n" + s.message + "\n";
    body += "\nOpen it at https://" + m_accountName + ".portal.test/shares/" + s.tokenKey + "\n";
    // The id is taken before the push, so outbox ids run 1, 2, 3 and match positions in the array.
    m_outbox.push_back({{"id", m_outbox.size() + 1},
                        {"kind", "share"},
                        {"to", s.email},
                        {"subject", "A folder was shared with you: " + folder},
                        {"body", body},
                        {"message", s.message},
                        {"tokenKey", s.tokenKey},
                        {"folderId", s.folderId},
                        {"date", nowMs()}});
}

void Portal::mailGuestPassword(const Guest& g)
{
    m_outbox.push_back(
        {{"id", m_outbox.size() + 1},
         {"kind", "password"},
         {"to", g.email},
         {"subject", "Set your password"},
         {"body", "Hello " + g.name + ",\n\nplease choose a password for your guest access.\n"},
         {"date", nowMs()}});
}

// Reuses the public renderers, then adds the fields they leave out: member and guest passwords,
// parentId, and the share message. For the outbox and tokens only their counts are given.
Json Portal::dump() const
{
    Json members = Json::array(), guests = Json::array(), files = Json::array(),
         shares = Json::array(), permissions = Json::array();
    for (const auto& [id, m] : m_members) {
        Json j = memberJson(m);
        j["user"]["password"] = m.password;
        members.push_back(j);
    }
    for (const auto& [id, g] : m_guests) {
        Json j = guestJson(g);
        j["password"] = g.password;
        guests.push_back(j);
    }
    for (const auto& [id, e] : m_entries) {
        Json j = fileJson(e);
        j["parentId"] = e.parentId;
        files.push_back(j);
    }
    for (const auto& [id, s] : m_shares) {
        Json j = shareJson(s);
        j["message"] = s.message;
        shares.push_back(j);
    }
    for (const auto& [key, mask] : m_permissions)
        permissions.push_back(
            {{"fileId", key.first}, {"tokenKey", key.second}, {"permission", mask}});
    return {{"account", accountsJson()[0]},
            {"quota", quotaJson()},
            {"group", groupsJson()[0]},
            {"pageSize", m_pageSize},
            {"members", members},
            {"guests", guests},
            {"files", files},
            {"shares", shares},
            {"permissions", permissions},
            {"outbox", m_outbox.size()},
            {"tokens", m_tokens.size()}};
}

} // namespace qs::emu
