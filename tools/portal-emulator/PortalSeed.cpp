// Building the state from a seed document.
#include "Portal.h"

#include <stdexcept>

namespace qs::emu {

namespace {

// Returns the fallback when obj is not an object, lacks the key, or holds null there. A value of
// any other type goes to get<T>, so a mismatch such as a string where a number is expected throws
// from the JSON library instead of falling back.
template <typename T> T value(const Json& obj, const char* key, T fallback)
{
    if (!obj.is_object() || !obj.contains(key) || obj[key].is_null())
        return fallback;
    return obj[key].get<T>();
}

// Takes the extension from the last dot and lowers it before comparing. For example, "Report.PDF"
// gives ".pdf" and so "application/pdf". "archive.tar.gz" gives ".gz" and a name without a dot
// gives an empty extension, and both end as "application/octet-stream".
std::string contentTypeOf(const std::string& name)
{
    const auto dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : lower(name.substr(dot));
    if (ext == ".txt" || ext == ".ini" || ext == ".csv")
        return "text/plain";
    if (ext == ".pdf")
        return "application/pdf";
    if (ext == ".msg")
        return "application/vnd.msoutlook";
    return "application/octet-stream";
}

} // namespace

class SeedLoader {
public:
    // Works directly on the portal's maps and counters. m_now is the default time stamp for
    // entries whose seed gives no "lastModified".
    SeedLoader(Portal& p, std::int64_t now) : m_p(p), m_now(now) {}

    // Inserts the seed's file tree depth first, with parentId 0 for the root. An entry is stored
    // before its "children" are walked, so each child's parentId names an entry that already
    // exists. Any error throws part way through and leaves the entries inserted so far in place.
    void files(const Json& list, std::int64_t parentId)
    {
        if (!list.is_array())
            throw std::runtime_error("\"files\" must be an array");
        for (const Json& f : list) {
            Entry e;
            e.id = value<std::int64_t>(f, "id", 0);
            // An id that is absent, zero or negative takes the next free id.
            if (e.id <= 0)
                e.id = m_p.m_nextEntryId;
            if (m_p.m_entries.count(e.id))
                throw std::runtime_error("duplicate file id " + std::to_string(e.id));
            // Keeps the counter above every explicit id. For example, after an explicit id 50, the
            // next entry without an id gets 51.
            m_p.m_nextEntryId = std::max(m_p.m_nextEntryId, e.id + 1);
            e.parentId = parentId;
            e.name = value<std::string>(f, "name", "");
            if (e.name.empty())
                throw std::runtime_error("a file without \"name\"");
            // An entry counts as a folder when "folder" says so, and otherwise when it has a
            // "children" key.
            const bool folder = value<bool>(f, "folder", f.contains("children"));
            e.contentType =
                folder ? "@folder" : value<std::string>(f, "contentType", contentTypeOf(e.name));
            e.dateCreated = e.lastModified = value<std::int64_t>(f, "lastModified", m_now);
            // Folders record no uploader. For files the default is the creator's display name,
            // which load sets before it calls files.
            e.uploadedBy = folder ? ""
                                  : value<std::string>(f, "uploadedBy",
                                                       m_p.m_members.count(m_p.m_creatorId)
                                                           ? m_p.m_members[m_p.m_creatorId].name
                                                           : "");
            if (!folder) {
                e.blob = m_p.m_blobs.fromBytes(value<std::string>(f, "content", ""));
                if (!e.blob)
                    throw std::runtime_error("cannot store the contents of " + e.name);
                e.size = e.blob->size;
            }
            // This runs before the entry is inserted, so the new entry never collides with itself.
            if (m_p.siblingNameTaken(parentId, e.name, 0))
                throw std::runtime_error("two entries named " + e.name + " in one folder");
            m_p.m_entries[e.id] = e;
            // "children" on an entry with "folder": false is ignored.
            if (folder && f.contains("children"))
                files(f["children"], e.id);
        }
    }

    // Resolves a slash-separated folder path from the root, comparing each segment without regard
    // to case. For example, "Docs/Reports" matches a root folder "docs" and then "REPORTS" inside
    // it. An empty path, a trailing slash or a doubled slash yields an empty segment, and since
    // every entry needs a non-empty name, that throws. If two folders match one segment, the last
    // one the loop sees wins.
    std::int64_t folderByPath(const std::string& path)
    {
        std::int64_t parent = 0;
        std::size_t start = 0;
        // The <= lets the segment after the last slash be read. The break below ends the loop once
        // no slash remains.
        while (start <= path.size()) {
            const auto slash = path.find('/', start);
            const std::string part =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            std::int64_t found = 0;
            for (const auto& [id, e] : m_p.m_entries)
                if (e.parentId == parent && e.isFolder() && lower(e.name) == lower(part))
                    found = id;
            if (!found)
                throw std::runtime_error("no folder " + path);
            parent = found;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return parent;
    }

private:
    Portal& m_p;
    std::int64_t m_now;
};

// Rebuilds the whole state from the seed in a fixed order: account, members, creator, guests,
// files, then shares. The creator must exist before files (for their uploader) and shares (for
// "by"). Files must exist before shares resolve folder paths. Any rejected value throws with the
// state half built.
void Portal::load(const Json& seed)
{
    if (!seed.is_object())
        throw std::runtime_error("the seed must be a JSON object");
    const std::int64_t now = nowMs();
    const Json account = seed.value("account", Json::object());

    m_members.clear();
    m_guests.clear();
    m_entries.clear();
    m_shares.clear();
    m_permissions.clear();
    m_tokens.clear();
    m_outbox = Json::array();
    // Every id counter restarts at 1, so ids from an earlier load are not carried over.
    m_nextMemberId = m_nextGuestId = m_nextEntryId = m_nextShareId = 1;

    m_accountId = value<std::int64_t>(account, "id", 1001);
    m_accountName = value<std::string>(account, "name", "test");
    m_friendlyName = value<std::string>(account, "friendlyName", "Test Account");
    m_dateCreated = value<std::int64_t>(account, "dateCreated", now);
    m_lastModified = value<std::int64_t>(account, "lastModified", m_dateCreated);
    m_enabled = value<bool>(account, "enabled", true);
    m_groupId = value<std::int64_t>(account, "groupId", 2001);
    m_groupName = value<std::string>(account, "groupName", m_friendlyName);
    m_memberQuota = value<std::int64_t>(account, "members", 10);
    // 100 shifted left by 30 is 107374182400 bytes, that is 100 GiB.
    m_storage = value<std::int64_t>(account, "storage", std::int64_t{100} << 30);
    m_clientId = value<std::string>(seed, "clientId", "");
    // Without "pageSize" the current page size stays as it is.
    setPageSize(value<int>(seed, "pageSize", m_pageSize));

    for (const Json& j : seed.value("members", Json::array())) {
        Member m;
        // A member without an id follows the highest id seen so far. For example, after id 5, an
        // unnumbered member gets 6.
        m.id = value<std::int64_t>(j, "id", m_nextMemberId);
        m.username = value<std::string>(j, "username", "");
        m.name = value<std::string>(j, "name", m.username);
        m.email = value<std::string>(j, "email", "");
        m.password = value<std::string>(j, "password", "");
        m.admin = value<bool>(j, "admin", false);
        if (m.username.empty() || m_members.count(m.id) || memberByUsername(m.username))
            throw std::runtime_error("member without a unique id and username");
        m_nextMemberId = std::max(m_nextMemberId, m.id + 1);
        m_members[m.id] = m;
    }
    const std::string creator = value<std::string>(account, "creator", "");
    // With no "creator" the first member in map order is taken. A creator name that matches no
    // member, or an empty member list, leaves c null and throws below.
    const Member* c = creator.empty() ? (m_members.empty() ? nullptr : &m_members.begin()->second)
                                      : memberByUsername(creator);
    if (!c)
        throw std::runtime_error("the account needs a creator among its members");
    m_creatorId = c->id;

    for (const Json& j : seed.value("guests", Json::array())) {
        Guest g;
        g.id = value<std::int64_t>(j, "id", m_nextGuestId);
        g.name = value<std::string>(j, "name", "");
        g.email = value<std::string>(j, "email", "");
        g.password = value<std::string>(j, "password", "");
        // A guest with a password has it enabled unless "passwordEnabled" says otherwise.
        g.passwordEnabled = value<bool>(j, "passwordEnabled", !g.password.empty());
        g.dateCreated = now;
        if (g.email.empty() || m_guests.count(g.id) || guestByEmail(g.email))
            throw std::runtime_error("guest without a unique id and e-mail");
        m_nextGuestId = std::max(m_nextGuestId, g.id + 1);
        m_guests[g.id] = g;
    }

    SeedLoader loader(*this, now);
    loader.files(seed.value("files", Json::array()), 0);

    for (const Json& j : seed.value("shares", Json::array())) {
        Share s;
        // Shares always get fresh sequential ids; the seed cannot choose them.
        s.id = m_nextShareId++;
        // An explicit "folderId" wins over "folder" and is used as given. Only a path is looked
        // up, and an unknown path throws.
        s.folderId = j.contains("folderId")
                         ? j["folderId"].get<std::int64_t>()
                         : loader.folderByPath(value<std::string>(j, "folder", ""));
        s.tokenKey = value<std::string>(j, "tokenKey", newTokenKey());
        s.email = value<std::string>(j, "email", "");
        s.password = value<std::string>(j, "password", "");
        s.dateExpire = value<std::int64_t>(j, "dateExpire", 0);
        s.uploads = value<bool>(j, "uploads", false);
        s.message = value<std::string>(j, "message", "");
        // "by" defaults to the creator's username, and that member is known to exist. A name that
        // matches no member leaves createdBy empty.
        const Member* by =
            memberByUsername(value<std::string>(j, "by", m_members[m_creatorId].username));
        s.createdBy = by ? by->name : "";
        if (s.email.empty())
            throw std::runtime_error("a share without \"email\"");
        // A share to an address no guest has adds a guest whose name is that address.
        if (!guestByEmail(s.email)) {
            Guest g;
            g.id = m_nextGuestId++;
            g.name = g.email = s.email;
            g.dateCreated = now;
            m_guests[g.id] = g;
        }
        // The grants below cover every entry in the shared folder's subtree except the folder
        // itself. Each gets mask 1, except folders, which get 8 when the share allows uploads. For
        // example, sharing A with uploads on, where A holds folder B and file c, gives B 8 and c
        // 1.
        m_shares[s.id] = s;
        // Seeded shares come with the grants the client would have sent.
        for (std::int64_t id : subtree(s.folderId))
            if (id != s.folderId)
                m_permissions[{id, s.tokenKey}] = s.uploads && m_entries[id].isFolder() ? 8 : 1;
    }
}

// A minimal seed: one admin member, "owner", named as creator. load fills every other account
// field with its defaults.
Json Portal::defaultSeed()
{
    return Json{{"account",
                 {{"id", 1001},
                  {"name", "test"},
                  {"friendlyName", "Test Account"},
                  {"creator", "owner"},
                  {"groupId", 2001},
                  {"members", 10}}},
                {"members", Json::array({Json{{"id", 1},
                                              {"username", "owner"},
                                              {"name", "Olivia Owner"},
                                              {"email", "owner@example.com"},
                                              {"password", "owner-pass"},
                                              {"admin", true}}})}};
}

} // namespace qs::emu
