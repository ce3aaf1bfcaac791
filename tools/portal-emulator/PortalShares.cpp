// Shares and share permissions of the emulated service.
#include "Portal.h"

namespace qs::emu {

namespace {

// Reads a loosely typed switch. Boolean true, any non-zero number or the exact string "1" count as
// set. A missing key, "true", "0" or any other type counts as unset.
bool flag(const Json& obj, const char* key)
{
    if (!obj.contains(key))
        return false;
    const Json& v = obj[key];
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    return v.is_string() && v.get<std::string>() == "1";
}

// Yields an empty string when the key is missing or holds anything but a string.
std::string text(const Json& obj, const char* key)
{
    return obj.contains(key) && obj[key].is_string() ? obj[key].get<std::string>() : std::string();
}

// "dateExpire" arrives as a string of digits; a number is taken too.
bool readExpiry(const Json& obj, std::int64_t& out)
{
    // A missing "dateExpire" gives 0 and success.
    out = 0;
    if (!obj.contains("dateExpire"))
        return true;
    const Json& v = obj["dateExpire"];
    if (v.is_number_integer()) {
        out = v.get<std::int64_t>();
        // A negative integer is refused. A fractional number is not an integer and fails the
        // string test below.
        return out >= 0;
    }
    if (!v.is_string())
        return false;
    const std::string s = v.get<std::string>();
    // The cap of 18 digits keeps stoll within int64, because 999999999999999999 is below
    // 9223372036854775807. A sign, spaces or an empty string are refused.
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoll(s);
    return true;
}

} // namespace

// Lists the folder's shares in the iteration order of m_shares. A missing id and a file id both
// answer 404.
Reply Portal::folderShares(std::int64_t folderId) const
{
    const Entry* f = findEntry(folderId);
    if (!f || !f->isFolder())
        return errorReply(404, "not_found",
                          "No folder with the id " + std::to_string(folderId) + ".");
    Json list = Json::array();
    for (const auto& [id, s] : m_shares)
        if (s.folderId == folderId)
            list.push_back(shareJson(s));
    return {200, list};
}

// Checks every input before touching state, so a refused request uses up no share id or token key
// and adds no guest.
Reply Portal::addShare(std::int64_t folderId, const Json& body, const std::string& by)
{
    if (!body.is_object())
        return errorReply(400, "invalid_request", "A JSON object is expected.");
    const Entry* f = findEntry(folderId);
    if (!f || !f->isFolder())
        return errorReply(404, "not_found",
                          "No folder with the id " + std::to_string(folderId) + ".");
    Share s;
    s.email = text(body, "email");
    // The address needs an '@' that is neither first nor last. For example, "a@b" passes while
    // "@b" and "a@" fail. The find test runs first, so an empty address never reaches front().
    if (s.email.find('@') == std::string::npos || s.email.front() == '@' || s.email.back() == '@')
        return errorReply(400, "invalid_email",
                          "The e-mail address \"" + s.email + "\" is not valid.");
    if (!readExpiry(body, s.dateExpire))
        return errorReply(400, "invalid_date", "\"dateExpire\" is not a time stamp.");
    s.password = text(body, "password");
    s.uploads = flag(body, "uploads");
    s.message = text(body, "message");
    s.createdBy = by;
    s.folderId = folderId;
    s.id = m_nextShareId++;
    s.tokenKey = newTokenKey();
    // Sharing with an address the account does not know adds the guest.
    if (!guestByEmail(s.email)) {
        Guest g;
        g.id = m_nextGuestId++;
        g.name = g.email = s.email;
        g.dateCreated = nowMs();
        m_guests[g.id] = g;
    }
    m_shares[s.id] = s;
    // Mail goes out unless "suppressEmail" is set as flag reads it.
    if (!flag(body, "suppressEmail"))
        mailShare(s);
    return {200, shareJson(s)};
}

// "dateExpire" and "message" are always overwritten, so leaving them out resets them to 0 and
// empty. "password" and "uploads" change only when present. Both checks run before any field
// changes, so a refusal leaves the share as it was.
Reply Portal::updateShare(std::int64_t folderId, const std::string& tokenKey, const Json& body)
{
    if (!body.is_object())
        return errorReply(400, "invalid_request", "A JSON object is expected.");
    Share* s = shareByKey(folderId, tokenKey);
    if (!s)
        return errorReply(404, "not_found",
                          "No share " + tokenKey + " on the folder " + std::to_string(folderId) +
                              ".");
    std::int64_t expiry = 0;
    if (!readExpiry(body, expiry))
        return errorReply(400, "invalid_date", "\"dateExpire\" is not a time stamp.");
    if (body.contains("email")) {
        const std::string email = text(body, "email");
        // The e-mail check here only asks for an '@', unlike the one in addShare.
        if (email.find('@') == std::string::npos)
            return errorReply(400, "invalid_email",
                              "The e-mail address \"" + email + "\" is not valid.");
        s->email = email;
        if (!guestByEmail(email)) {
            Guest g;
            g.id = m_nextGuestId++;
            g.name = g.email = email;
            g.dateCreated = nowMs();
            m_guests[g.id] = g;
        }
    }
    s->dateExpire = expiry;
    if (body.contains("password"))
        s->password = text(body, "password");
    if (body.contains("uploads"))
        s->uploads = flag(body, "uploads");
    s->message = text(body, "message");
    if (!flag(body, "suppressEmail"))
        mailShare(*s);
    return {200, shareJson(*s)};
}

Reply Portal::deleteShare(std::int64_t folderId, const std::string& tokenKey)
{
    Share* s = shareByKey(folderId, tokenKey);
    if (!s)
        return errorReply(404, "not_found",
                          "No share " + tokenKey + " on the folder " + std::to_string(folderId) +
                              ".");
    // The id is copied first because s points into the share map that removeShare changes.
    const std::int64_t id = s->id;
    removeShare(id);
    return {200, Json{{"id", id}, {"tokenKey", tokenKey}, {"deleted", true}}};
}

// Checks that the entry exists, that some share on any folder has the key, and that the permission
// is the string "1" or "8", in that order. A grant already stored is overwritten.
Reply Portal::setPermission(std::int64_t fileId, const std::string& tokenKey,
                            const std::string& permission)
{
    if (!findEntry(fileId))
        return errorReply(404, "not_found",
                          "No file or folder with the id " + std::to_string(fileId) + ".");
    bool known = false;
    for (const auto& [id, s] : m_shares)
        known = known || s.tokenKey == tokenKey;
    if (!known)
        return errorReply(404, "not_found", "No share with the key \"" + tokenKey + "\".");
    if (permission != "1" && permission != "8")
        return errorReply(400, "invalid_permission", "The permission must be 1 or 8.");
    const int mask = permission == "8" ? 8 : 1;
    m_permissions[{fileId, tokenKey}] = mask;
    return {200, Json{{"fileId", fileId}, {"tokenKey", tokenKey}, {"permission", mask}}};
}

Reply Portal::deletePermission(std::int64_t fileId, const std::string& tokenKey)
{
    if (!findEntry(fileId))
        return errorReply(404, "not_found",
                          "No file or folder with the id " + std::to_string(fileId) + ".");
    // erase reports how many grants went. Removing a grant that was never set still answers 200,
    // with "deleted" false.
    const auto removed = m_permissions.erase({fileId, tokenKey});
    return {200, Json{{"fileId", fileId}, {"tokenKey", tokenKey}, {"deleted", removed > 0}}};
}

} // namespace qs::emu
