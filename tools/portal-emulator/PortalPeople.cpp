// Guests and members of the emulated service.
#include "Portal.h"

namespace qs::emu {

namespace {

// Flags come as 1/0 or as booleans.
bool flag(const Json& v)
{
    // true, 1, 2.5, "1" and "TRUE" give true. false, 0, "yes", null and arrays give false.
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    if (v.is_string())
        return v.get<std::string>() == "1" || lower(v.get<std::string>()) == "true";
    return false;
}

std::string text(const Json& obj, const char* key)
{
    // A missing key, a non-string value or a non-object gives "", so absent and wrongly typed
    // fields act alike.
    return obj.is_object() && obj.contains(key) && obj[key].is_string()
               ? obj[key].get<std::string>()
               : std::string();
}

std::string trimmed(const std::string& s)
{
    // Strips spaces, tabs, CR and LF from both ends. All-whitespace input becomes empty.
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

Reply emailInUse()
{
    // A 409 with a validation-style body whose "user.email" key names the offending field.
    Reply r{409, Json{{"error", "validation_failed"}, {"user.email", "already in use"}}};
    r.body["error_description"] = "The e-mail address is already in use.";
    return r;
}

bool plausibleEmail(const std::string& email)
{
    // Only the first '@' is checked: it needs one character before it and one after, and there may
    // be no space. "a@b" passes, while "@b", "a@" and "a b@c" fail. A second '@' is not looked
    // for.
    const auto at = email.find('@');
    return at != std::string::npos && at > 0 && at + 1 < email.size() &&
           email.find(' ') == std::string::npos;
}

} // namespace

Reply Portal::listGuests(int pageNo, bool endless) const
{
    // Unlike listChildren, this renders every guest before paging.
    std::vector<Json> items;
    for (const auto& [id, g] : m_guests)
        items.push_back(guestJson(g));
    return {200, page(items, pageNo, m_pageSize, endless)};
}

// The e-mail address is trimmed but the name is kept as sent. Uniqueness is checked
// case-insensitively among guests only, not members.
Reply Portal::addGuest(const Json& body)
{
    if (!body.is_object())
        return errorReply(400, "invalid_request", "A JSON object is expected.");
    Guest g;
    g.email = trimmed(text(body, "email"));
    g.name = text(body, "name");
    if (!plausibleEmail(g.email))
        return errorReply(400, "invalid_email",
                          "The e-mail address \"" + g.email + "\" is not valid.");
    if (guestByEmail(g.email))
        return emailInUse();
    g.passwordEnabled = body.contains("passwordEnabled") && flag(body["passwordEnabled"]);
    g.password = text(body, "password");
    g.id = m_nextGuestId++;
    g.dateCreated = nowMs();
    m_guests[g.id] = g;
    // The guest is stored before mailing. The password mail goes out only when passwords are
    // enabled and the given password is blank.
    if (g.passwordEnabled && trimmed(g.password).empty())
        mailGuestPassword(g);
    return {200, guestJson(g)};
}

Reply Portal::updateGuest(std::int64_t id, const Json& body)
{
    if (!body.is_object())
        return errorReply(400, "invalid_request", "A JSON object is expected.");
    auto it = m_guests.find(id);
    if (it == m_guests.end())
        return errorReply(404, "not_found", "No guest with the id " + std::to_string(id) + ".");
    Guest& g = it->second;
    // The e-mail address is validated and checked for uniqueness before anything changes, so a
    // refused address leaves the guest untouched. Matching its own current address is allowed.
    if (body.contains("email")) {
        const std::string email = trimmed(text(body, "email"));
        if (!plausibleEmail(email))
            return errorReply(400, "invalid_email",
                              "The e-mail address \"" + email + "\" is not valid.");
        const Guest* other = guestByEmail(email);
        if (other && other->id != id)
            return emailInUse();
        g.email = email;
    }
    if (body.contains("name"))
        g.name = text(body, "name");
    if (body.contains("passwordEnabled"))
        g.passwordEnabled = flag(body["passwordEnabled"]);
    // A missing "password" keeps the current one.
    const bool passwordSent = body.contains("password");
    if (passwordSent)
        g.password = text(body, "password");
    // Mails only when this request sent a blank password while passwords are enabled. Toggling
    // passwordEnabled alone sends nothing.
    if (g.passwordEnabled && passwordSent && trimmed(g.password).empty())
        mailGuestPassword(g);
    return {200, guestJson(g)};
}

Reply Portal::deleteGuest(std::int64_t id)
{
    auto it = m_guests.find(id);
    if (it == m_guests.end())
        return errorReply(404, "not_found", "No guest with the id " + std::to_string(id) + ".");
    // Every share addressed to this guest's address, compared case-insensitively, goes with its
    // permissions through removeShare. next is kept because removeShare erases s.
    const std::string email = lower(it->second.email);
    for (auto s = m_shares.begin(); s != m_shares.end();) {
        auto next = std::next(s);
        if (lower(s->second.email) == email)
            removeShare(s->first);
        s = next;
    }
    m_guests.erase(it);
    return {200, Json{{"id", id}, {"deleted", true}}};
}

// Not paged. The list holds every share whose address matches the guest's, ignoring case.
Reply Portal::guestShares(std::int64_t id) const
{
    auto it = m_guests.find(id);
    if (it == m_guests.end())
        return errorReply(404, "not_found", "No guest with the id " + std::to_string(id) + ".");
    Json list = Json::array();
    for (const auto& [sid, s] : m_shares)
        if (lower(s.email) == lower(it->second.email))
            list.push_back(shareJson(s));
    return {200, list};
}

Reply Portal::listMembers(int pageNo, bool endless) const
{
    std::vector<Json> items;
    for (const auto& [id, m] : m_members)
        items.push_back(memberJson(m));
    return {200, page(items, pageNo, m_pageSize, endless)};
}

Reply Portal::addMember(const Json& body)
{
    const Json user = body.is_object() ? body.value("user", Json()) : Json();
    if (!user.is_object())
        return errorReply(400, "invalid_request", "A \"user\" object is expected.");
    // The quota is checked before the body's fields, so a full account answers 403 even for an
    // invalid user. A quota of 0 admits no member.
    if (static_cast<std::int64_t>(m_members.size()) >= m_memberQuota)
        return errorReply(403, "member_quota_exceeded",
                          "The account has no room for another member.");
    Member m;
    m.username = trimmed(text(user, "username"));
    m.email = trimmed(text(user, "email"));
    m.name = text(user, "name");
    m.password = text(user, "password");
    if (m.username.empty())
        return errorReply(400, "invalid_username", "A user name is required.");
    if (!plausibleEmail(m.email))
        return errorReply(400, "invalid_email",
                          "The e-mail address \"" + m.email + "\" is not valid.");
    // Usernames are unique ignoring case. The e-mail check that follows covers members only.
    if (memberByUsername(m.username))
        return errorReply(409, "username_taken", "The user name \"" + m.username + "\" is taken.");
    for (const auto& [id, other] : m_members)
        if (lower(other.email) == lower(m.email))
            return emailInUse();
    // Admin only when the top-level accountPermission is exactly 16.
    m.admin = body.contains("accountPermission") && body["accountPermission"].is_number() &&
              body["accountPermission"].get<int>() == 16;
    m.id = m_nextMemberId++;
    m_members[m.id] = m;
    return {200, memberJson(m)};
}

// An unknown member gives 404 before the body is looked at. A body without "user" counts as an
// empty user, so only accountPermission can change. Blank fields keep their current values, so
// nothing can be cleared.
Reply Portal::updateMember(const std::string& username, const Json& body)
{
    Member* m = memberByUsername(username);
    if (!m)
        return errorReply(404, "not_found", "No member named \"" + username + "\".");
    const Json user = body.is_object() ? body.value("user", Json::object()) : Json();
    if (!user.is_object())
        return errorReply(400, "invalid_request", "A \"user\" object is expected.");
    const std::string email = trimmed(text(user, "email"));
    if (!email.empty()) {
        if (!plausibleEmail(email))
            return errorReply(400, "invalid_email",
                              "The e-mail address \"" + email + "\" is not valid.");
        for (const auto& [id, other] : m_members)
            if (id != m->id && lower(other.email) == lower(email))
                return emailInUse();
        m->email = email;
    }
    if (!trimmed(text(user, "name")).empty())
        m->name = text(user, "name");
    if (!trimmed(text(user, "password")).empty())
        m->password = text(user, "password");
    if (body.contains("accountPermission") && body["accountPermission"].is_number())
        m->admin = body["accountPermission"].get<int>() == 16 || m->id == m_creatorId;
    return {200, memberJson(*m)};
}

Reply Portal::deleteMember(const std::string& username)
{
    Member* m = memberByUsername(username);
    if (!m)
        return errorReply(404, "not_found", "No member named \"" + username + "\".");
    // The creator is never deleted. For other members, every token issued to them is dropped
    // first, so they cannot keep calling in.
    if (m->id == m_creatorId)
        return errorReply(403, "forbidden", "The account's creator cannot be deleted.");
    const std::int64_t id = m->id;
    for (auto t = m_tokens.begin(); t != m_tokens.end();)
        t = t->second == id ? m_tokens.erase(t) : std::next(t);
    m_members.erase(id);
    // Echoes the username as the caller wrote it, which may differ in case from the stored one.
    return {200, Json{{"username", username}, {"deleted", true}}};
}

} // namespace qs::emu
