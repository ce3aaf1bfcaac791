// Files and folders of the emulated service.
#include "Portal.h"

namespace qs::emu {

namespace {

Reply notFound(std::int64_t id)
{
    return errorReply(404, "not_found",
                      "No file or folder with the id " + std::to_string(id) + ".");
}

// Rejects names that are empty or only spaces and tabs, and any name holding a byte below 0x20,
// '/' or '\'. For example, "  " and "a/b" fail, while " a" passes with its leading space kept.
bool validName(const std::string& name)
{
    if (name.find_first_not_of(" \t") == std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\')
            return false;
    return true;
}

} // namespace

const Entry* Portal::findEntry(std::int64_t id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

bool Portal::siblingNameTaken(std::int64_t parentId, const std::string& name,
                              std::int64_t exceptId) const
{
    // The comparison is case-insensitive within one parent. exceptId lets a rename keep its own
    // name or change only its case. Passing 0 excludes nothing, because entry ids start at 1.
    const std::string key = lower(name);
    for (const auto& [id, e] : m_entries)
        if (e.parentId == parentId && id != exceptId && lower(e.name) == key)
            return true;
    return false;
}

// Breadth-first: out grows while it is scanned. Indexing is used rather than iterators, because
// push_back may reallocate. Cost is entries × subtree size. Example: root 5 with children 7 and 9,
// where 7 holds 12, gives {5, 7, 9, 12}.
std::vector<std::int64_t> Portal::subtree(std::int64_t root) const
{
    std::vector<std::int64_t> out{root};
    for (std::size_t i = 0; i < out.size(); ++i)
        for (const auto& [id, e] : m_entries)
            if (e.parentId == out[i])
                out.push_back(id);
    return out;
}

Reply Portal::listChildren(std::int64_t folderId, int pageNo, bool endless) const
{
    // Id 0 is the group's root and needs no entry.
    if (folderId > 0) {
        const Entry* f = findEntry(folderId);
        if (!f)
            return notFound(folderId);
        if (!f->isFolder())
            return errorReply(400, "not_a_folder", "\"" + f->name + "\" is not a folder.");
    }
    // Only the page's own entries are turned into JSON: a large folder is
    // listed in hundreds of pages, and each would otherwise pay for all.
    std::vector<const Entry*> children;
    for (const auto& [id, e] : m_entries)
        if (e.parentId == folderId)
            children.push_back(&e);
    return {200, page(
                     children.size(), [&](std::size_t i) { return fileJson(*children[i]); }, pageNo,
                     m_pageSize, endless)};
}

Reply Portal::file(std::int64_t id) const
{
    const Entry* e = findEntry(id);
    return e ? Reply{200, fileJson(*e)} : notFound(id);
}

// A positive "id" in the body means rename. The parentId argument is then ignored, and the entry
// is neither moved nor retyped. Otherwise a new entry is created under an existing folder or the
// root.
Reply Portal::postEntry(std::int64_t parentId, const Json& body)
{
    if (!body.is_object())
        return errorReply(400, "invalid_request", "A JSON object is expected.");
    const std::string name = body.value("friendlyName", std::string());
    if (!validName(name))
        return errorReply(400, "invalid_name", "The name \"" + name + "\" is not valid.");
    const std::int64_t id =
        body.contains("id") && body["id"].is_number() ? body["id"].get<std::int64_t>() : 0;

    if (id > 0) { // rename
        auto it = m_entries.find(id);
        if (it == m_entries.end())
            return notFound(id);
        Entry& e = it->second;
        if (siblingNameTaken(e.parentId, name, e.id))
            return errorReply(409, "name_conflict",
                              "An item named \"" + name + "\" already exists in this folder.");
        e.name = name;
        e.lastModified = nowMs();
        return {200, fileJson(e)};
    }

    if (parentId > 0) {
        const Entry* p = findEntry(parentId);
        if (!p)
            return notFound(parentId);
        if (!p->isFolder())
            return errorReply(400, "not_a_folder", "\"" + p->name + "\" is not a folder.");
    }
    if (siblingNameTaken(parentId, name, 0))
        return errorReply(409, "name_conflict",
                          "An item named \"" + name + "\" already exists in this folder.");
    Entry e;
    e.id = m_nextEntryId++;
    e.parentId = parentId;
    e.name = name;
    e.contentType = body.value("contentType", std::string("application/octet-stream"));
    // A type such as "@Folder" in any case is normalised, so isFolder() recognises it.
    if (lower(e.contentType) == "@folder")
        e.contentType = "@folder";
    e.dateCreated = e.lastModified = nowMs();
    // New entries have size 0 and no blob until finishUpload.
    m_entries[e.id] = e;
    return {200, fileJson(e)};
}

// Drops permissions carrying this share's token key on every file, not only on the shared folder.
void Portal::removeShare(std::int64_t shareId)
{
    auto it = m_shares.find(shareId);
    if (it == m_shares.end())
        return;
    const std::string key = it->second.tokenKey;
    for (auto p = m_permissions.begin(); p != m_permissions.end();)
        p = p->first.second == key ? m_permissions.erase(p) : std::next(p);
    m_shares.erase(it);
}

Reply Portal::deleteEntry(std::int64_t id)
{
    if (!findEntry(id))
        return notFound(id);
    // The whole subtree goes. For each entry, its shares, the permissions keyed on it, and the
    // entry itself are removed, which releases its blob reference. "deleted" counts the root too.
    const std::vector<std::int64_t> gone = subtree(id);
    for (std::int64_t g : gone) {
        for (auto s = m_shares.begin(); s != m_shares.end();) {
            // next is taken before removeShare erases s, so the loop never advances an erased
            // iterator.
            auto next = std::next(s);
            if (s->second.folderId == g)
                removeShare(s->first);
            s = next;
        }
        for (auto p = m_permissions.begin(); p != m_permissions.end();)
            p = p->first.first == g ? m_permissions.erase(p) : std::next(p);
        m_entries.erase(g);
    }
    return {200, Json{{"id", id}, {"deleted", static_cast<std::int64_t>(gone.size())}}};
}

Reply Portal::checkUpload(std::int64_t id) const
{
    const Entry* e = findEntry(id);
    if (!e)
        return notFound(id);
    if (e->isFolder())
        return errorReply(400, "not_a_file", "\"" + e->name + "\" is a folder.");
    return {200, Json::object()};
}

// The quota check subtracts the size being replaced. Example: storage 1000, used 900 including
// this file's 300, new blob 350 gives 900 − 300 + 350 = 950, which is accepted; a 450 blob gives
// 1050 and is refused. A refused blob is not kept by the entry.
Reply Portal::finishUpload(std::int64_t id, BlobPtr blob, const std::string& uploader)
{
    Reply check = checkUpload(id);
    if (check.status != 200)
        return check;
    // operator[] inserts nothing here, because checkUpload has just confirmed the id exists.
    Entry& e = m_entries[id];
    if (storageUsed() - e.size + blob->size > m_storage)
        return errorReply(413, "quota_exceeded", "The account's storage quota is exceeded.");
    // The entry's previous blob reference is released here.
    e.blob = std::move(blob);
    e.size = e.blob->size;
    e.lastModified = nowMs();
    e.uploadedBy = uploader;
    return {200, fileJson(e)};
}

} // namespace qs::emu
