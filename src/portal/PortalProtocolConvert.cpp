/*
 * Turns the service's JSON records into file, guest, member, share and quota records. Each reader
 * goes field by field through JsonObjectReader and mostly stops at the first field it cannot read,
 * returning what it has filled so far. Where the reader reports a refused name, noteRefusedRecord
 * counts it and the record is reset to empty. Files and guests read in full are also added to the
 * session's caches.
 */
#include "portal/PortalCore.h"

#include "platform/Clock.h"
#include "platform/MessageService.h"

#include "frame/ui/IconCache.h"

#include "frame/MyUtilsPaths.h"

namespace qs {

namespace {

// A size the service lists as a count of bytes: a whole number of 0 or
// more, also as text.
bool isByteCount(const json& v)
{
    const std::optional<qint64> n = jsonWholeNumber(v);
    // A negative count fails, as does any value jsonWholeNumber rejects.
    return n && *n >= 0;
}

} // namespace

TRecFile TRaRavadu::JSONToFile(const json& jObj)
{
    TRecFile f;
    JsonObjectReader r(jObj);
    const auto refused = [&](const JsonObjectReader& reader) {
        if (!reader.refused())
            return false;
        noteRefusedRecord();
        f = TRecFile{};
        return true;
    };
    if (!r.int32("id", f.FileID) || !r.name("friendlyName", f.Name) || !r.name("name", f.URLName) ||
        !r.name("contentType", f.ContentType)) {
        refused(r);
        return f;
    }
    // A content type of "@folder", in any letter case, marks a folder; folders have no size and no
    // upload record read.
    f.IsFolder = f.ContentType.compare(QLatin1String("@folder"), Qt::CaseInsensitive) == 0;
    if (!f.IsFolder && !r.int64("size", f.Size))
        return f;
    // No download may trust a size that is no count of bytes.
    if (!f.IsFolder && !isByteCount(jObj.at("size")))
        f.Size = -1;
    if (!r.int64("lastModified", f.LastModified))
        return f;
    const json* parent = r.object("parent");
    if (!parent)
        return f;
    JsonObjectReader p(*parent);
    QString type;
    if (!p.text("type", type))
        return f;
    // Only a parent of type "file" has an ID read; for any other type, ParentID keeps its default.
    if (type.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0 && !p.int32("id", f.ParentID))
        return f;
    if (!f.IsFolder) {
        const json* uploaded = r.object("uploaded");
        if (!uploaded)
            return f;
        JsonObjectReader u(*uploaded);
        // A refused uploaded name resets the whole file, just like a refused name at the top
        // level.
        if (!u.name("name", f.UploadedName)) {
            refused(u);
            return f;
        }
    }
    // The icon comes from the friendly name's extension, and all folders share one entry. A file
    // reaches the cache only after every field above was read.
    f.ImageIndex = GetExtIconIndex(f.IsFolder ? QStringLiteral(".folder") : ExtractFileExt(f.Name));
    FSession->AddFolderToArray(f);
    return f;
}

TRecGuest TRaRavadu::JSONToGuest(const json& jObj, bool* AFailed)
{
    TRecGuest g;
    JsonObjectReader r(jObj);
    // The && chain stops at the first field that fails to read.
    const bool ok = r.int32("id", g.ID) && r.name("name", g.Name) && r.name("email", g.Email) &&
                    r.boolean("passwordEnabled", g.PasswordEnabled);
    // When AFailed is given, the caller learns of a failure through it and no message is shown
    // here.
    if (AFailed)
        *AFailed = !ok;
    // Its caller tells of it, as of every record refused so.
    if (r.refused()) {
        noteRefusedRecord();
        return TRecGuest{};
    }
    if (!ok) {
        if (!AFailed)
            showMessage(QStringLiteral("error"), QStringLiteral("Message"), MessageButtons::OK,
                        MessageIcon::None, FMessageOwner);
        return g;
    }
    FSession->AddGuestToArray(g);
    return g;
}

TRecUser TRaRavadu::JSONToUser(const json& jObj)
{
    TRecUser u;
    JsonObjectReader r(jObj);
    if (!r.int32("accountPermission", u.Permission))
        return u;
    // Only a permission of exactly 16 sets IsAdmin.
    u.IsAdmin = u.Permission == 16;
    const json* user = r.object("user");
    if (!user)
        return u;
    JsonObjectReader ur(*user);
    if (!ur.int32("id", u.ID) || !ur.name("name", u.Name) || !ur.name("username", u.Username) ||
        !ur.name("email", u.Email)) {
        if (ur.refused()) {
            noteRefusedRecord();
            u = TRecUser{};
        }
        return u;
    }
    // Compared with the creator ID the session's account holds at the time of the call.
    u.IsCreator = u.ID == FSession->PortalAccount.CreatorID;
    return u;
}

TRecShare TRaRavadu::JSONToShare(const json& jObj)
{
    TRecShare s;
    const auto refused = [&](const JsonObjectReader& reader) {
        if (reader.refused()) {
            noteRefusedRecord();
            s = TRecShare{};
        }
        // Returns the partly filled share when the failure was not a refusal.
        return s;
    };
    JsonObjectReader r(jObj);
    if (!r.int32("id", s.ID) || !r.name("email", s.Email) || !r.name("password", s.Password) ||
        !r.name("tokenKey", s.TokenKey) || !r.int64("dateExpire", s.DateExpire))
        return refused(r);
    // A DateExpire of 0 or less never counts as expired; any other value is compared with the
    // clock in milliseconds.
    s.Expired = s.DateExpire > 0 && s.DateExpire < DateTimeToUnixMs(clock().now());
    const json* permission = r.object("permission");
    if (!permission)
        return s;
    qint32 mask = 0;
    if (!JsonObjectReader(*permission).int32("mask", mask))
        return s;
    // Only a mask of exactly 8 sets Uploads.
    s.Uploads = mask == 8;
    const json* context = r.object("contentContext");
    // FolderID comes first from the content context; a component read below may overwrite it.
    if (!context || !JsonObjectReader(*context).int32("objectId", s.FolderID))
        return s;
    const json* user = r.object("user");
    if (!user)
        return s;
    JsonObjectReader u(*user);
    if (!u.name("name", s.User))
        return refused(u);
    // A share without a component is complete as it is.
    if (!r.has("component"))
        return s;
    const json* component = r.object("component");
    if (!component)
        return s;
    JsonObjectReader c(*component);
    // The friendly name is read only if the component's ID reads. A refusal on either field still
    // resets the share through refused(c).
    if (c.int32("id", s.FolderID))
        c.name("friendlyName", s.FolderName);
    return refused(c);
}

TRecQuota TRaRavadu::JSONToQuota(const json& jObj)
{
    TRecQuota q;
    JsonObjectReader r(jObj);
    // Zeros for a figure that did not come, or came as no number, would
    // replace the figures shown.
    if (!r.wholeNumber("id", q.AccountID) || !r.wholeNumber("members", q.Members) ||
        !r.wholeNumber("membersUsed", q.MembersUsed) || !r.wholeNumber("storage", q.Storage) ||
        !r.wholeNumber("storageUsed", q.StorageUsed))
        return TRecQuota{};
    return q;
}

} // namespace qs
