#pragma once
// The emulated service's state and its operations. Not thread-safe: the
// server holds one lock around every call.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::emu {

using Json = nlohmann::ordered_json;

// File contents live in files below one temporary folder, so uploads of
// several GiB never sit in memory. A download keeps its blob alive even when
// the entry is deleted meanwhile.
struct Blob {
    std::string path;
    std::int64_t size = 0;
    ~Blob();
};
using BlobPtr = std::shared_ptr<Blob>;

class BlobStore {
public:
    explicit BlobStore(std::string dir) : m_dir(std::move(dir)) {}
    const std::string& dir() const { return m_dir; }
    // A new, empty file; nullptr when it cannot be created.
    BlobPtr create();
    BlobPtr fromBytes(const std::string& bytes);

private:
    std::string m_dir;
    std::uint64_t m_counter = 0;
};

struct Member {
    std::int64_t id = 0;
    std::string username, name, email, password;
    bool admin = false;
};

struct Guest {
    std::int64_t id = 0;
    std::string name, email, password;
    bool passwordEnabled = false;
    std::int64_t dateCreated = 0;
};

struct Entry {
    std::int64_t id = 0;
    std::int64_t parentId = 0; // 0: the group's root
    std::string name;          // the display name ("friendlyName")
    std::string contentType;   // "@folder" for folders
    std::int64_t size = 0;
    std::int64_t dateCreated = 0;
    std::int64_t lastModified = 0;
    std::string uploadedBy;
    BlobPtr blob;
    bool isFolder() const { return contentType == "@folder"; }
};

struct Share {
    std::int64_t id = 0;
    std::int64_t folderId = 0;
    std::string tokenKey, email, password, createdBy, message;
    std::int64_t dateExpire = 0;
    bool uploads = false;
};

struct Reply {
    int status = 200;
    Json body;
};

Reply errorReply(int status, const std::string& code, const std::string& description);

std::int64_t nowMs();
std::string lower(std::string s);

class Portal {
public:
    explicit Portal(BlobStore& blobs) : m_blobs(blobs) {}

    // Replaces the whole state; throws std::runtime_error on a bad seed.
    void load(const Json& seed);
    Json dump() const;
    static Json defaultSeed();

    int pageSize() const { return m_pageSize; }
    void setPageSize(int n) { m_pageSize = n > 0 ? n : 1; }
    // Every token issued so far stops working, as when they expire.
    void revokeTokens() { m_tokens.clear(); }
    bool enabled() const { return m_enabled; }
    std::int64_t accountId() const { return m_accountId; }
    std::string groupId() const { return std::to_string(m_groupId); }
    Json outbox() const { return m_outbox; }
    Reply setAccount(const Json& body);

    // Sign-in. The token names the member it was issued to.
    Reply grantToken(const std::string& grantType, const std::string& clientId,
                     const std::string& username, const std::string& password);
    const Member* memberForToken(const std::string& token) const;

    // Account resources.
    Json accountsJson() const;
    Json quotaJson() const;
    Json groupsJson() const;

    // Files and folders (PortalFiles.cpp).
    Reply listChildren(std::int64_t folderId, int page, bool endless) const;
    Reply file(std::int64_t id) const;
    Reply postEntry(std::int64_t parentId, const Json& body);
    Reply deleteEntry(std::int64_t id);
    const Entry* findEntry(std::int64_t id) const;
    // An error reply when id names no file that can take data.
    Reply checkUpload(std::int64_t id) const;
    Reply finishUpload(std::int64_t id, BlobPtr blob, const std::string& uploader);
    std::int64_t storageUsed() const;
    std::int64_t storageAllowed() const { return m_storage; }

    // Guests and members (PortalPeople.cpp).
    Reply listGuests(int page, bool endless) const;
    Reply addGuest(const Json& body);
    Reply updateGuest(std::int64_t id, const Json& body);
    Reply deleteGuest(std::int64_t id);
    Reply guestShares(std::int64_t id) const;
    Reply listMembers(int page, bool endless) const;
    Reply addMember(const Json& body);
    Reply updateMember(const std::string& username, const Json& body);
    Reply deleteMember(const std::string& username);

    // Shares and permissions (PortalShares.cpp).
    Reply folderShares(std::int64_t folderId) const;
    Reply addShare(std::int64_t folderId, const Json& body, const std::string& by);
    Reply updateShare(std::int64_t folderId, const std::string& tokenKey, const Json& body);
    Reply deleteShare(std::int64_t folderId, const std::string& tokenKey);
    Reply setPermission(std::int64_t fileId, const std::string& tokenKey,
                        const std::string& permission);
    Reply deletePermission(std::int64_t fileId, const std::string& tokenKey);

private:
    friend class SeedLoader;

    Json fileJson(const Entry& e) const;
    Json guestJson(const Guest& g) const;
    Json memberJson(const Member& m) const;
    Json shareJson(const Share& s) const;
    static Json page(const std::vector<Json>& items, int page, int pageSize, bool endless);
    // The same page of `count` items, making only its own items.
    static Json page(std::size_t count, const std::function<Json(std::size_t)>& item, int page,
                     int pageSize, bool endless);

    Guest* guestByEmail(const std::string& email);
    Member* memberByUsername(const std::string& username);
    Share* shareByKey(std::int64_t folderId, const std::string& tokenKey);
    std::vector<std::int64_t> subtree(std::int64_t id) const; // id and everything below it
    bool siblingNameTaken(std::int64_t parentId, const std::string& name,
                          std::int64_t exceptId) const;
    void removeShare(std::int64_t shareId);
    void mailShare(const Share& s);
    void mailGuestPassword(const Guest& g);
    std::string newTokenKey();

    BlobStore& m_blobs;

    std::int64_t m_accountId = 0;
    std::string m_accountName, m_friendlyName;
    std::int64_t m_dateCreated = 0, m_lastModified = 0;
    bool m_enabled = true;
    std::int64_t m_creatorId = 0;
    std::int64_t m_groupId = 0;
    std::string m_groupName;
    std::int64_t m_memberQuota = 0;
    std::int64_t m_storage = 0;
    std::string m_clientId; // empty: any client id is accepted
    int m_pageSize = 50;

    std::map<std::int64_t, Member> m_members;
    std::map<std::int64_t, Guest> m_guests;
    std::map<std::int64_t, Entry> m_entries;
    std::map<std::int64_t, Share> m_shares;
    // (file id, token key) -> permission mask (1 read, 8 uploads)
    std::map<std::pair<std::int64_t, std::string>, int> m_permissions;
    std::map<std::string, std::int64_t> m_tokens; // token -> member id
    Json m_outbox = Json::array();

    std::int64_t m_nextMemberId = 1, m_nextGuestId = 1, m_nextEntryId = 1, m_nextShareId = 1;
    std::uint64_t m_tokenCounter = 0;
};

} // namespace qs::emu
