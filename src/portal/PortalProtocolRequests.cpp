/*
 * Sends the portal client's single requests (token, account, quota, group, users, and creating,
 * renaming or deleting folders, files, guests and users) through FTransport, addressed by the URL
 * helpers from the shared FSession. Each reply is parsed with GetJSONObject or GetJSONArray, and a
 * parse failure yields an empty record or false. Records the service named out of bounds are
 * counted through noteRefusedRecord and FRefusedRecords. They are reported afterwards by
 * reportRefusedRecords or reportRefusedReply. A guest's password e-mail note goes into the session
 * only after the service has accepted the guest.
 */
#include "portal/PortalCore.h"

#include "portal/net/PortalUrls.h"

#include <QRegularExpression>

namespace qs {

namespace {

// Only a plain host label may become part of the account's web address.
bool isHostLabel(const QString& name)
{
    // Accepts 1 to 63 letters, digits and hyphens that neither start nor end with a hyphen:
    // "team-1" matches, while "-team", "a.b" and the empty string do not.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    return re.match(name).hasMatch();
}

QString idText(qint32 id)
{
    return QString::number(id);
}

} // namespace

QString TRaRavadu::RequestAccessToken()
{
    // An empty reply, or one without "access_token", leaves the token empty, and callers get an
    // empty string.
    const QString reply = FTransport->HttpGet(TokenUrl(*FSession, FTransport->config().clientId));
    const auto obj = GetJSONObject(reply, {});
    if (!obj)
        return {};
    QString token;
    JsonObjectReader(*obj).text("access_token", token);
    return token;
}

TRecAccount TRaRavadu::RequestAccount()
{
    TRecAccount a;
    const auto arr = GetJSONArray(FTransport->HttpGet(AccountsUrl(*FSession)), {});
    // Only a reply that cannot be parsed is reported; an empty list silently returns the blank
    // account.
    if (!arr)
        reportUnreadableList(QStringLiteral(
            "Signing in to the Portal failed: the list of accounts could not be read."));
    if (!arr || arr->empty())
        return a;
    const json& first = (*arr)[0];
    // The record error is cleared before the first entry is judged, so an earlier request's error
    // does not stay attached to this sign-in.
    FRecError = TRecError{};
    if (!first.is_object() || IsJSONError(first))
        return a;
    JsonObjectReader r(first);
    // An account named past all bounds is none: the sign-in says its answer
    // could not be read.
    const auto refused = [this](const JsonObjectReader& reader) {
        if (!reader.refused())
            return false;
        noteRefusedRecord();
        return true;
    };
    // The reads stop at the first field that fails. A refusal turns the whole account into a blank
    // one. Any other failure returns the fields read so far, so "id" may be set while later fields
    // keep their defaults.
    if (!r.int32("id", a.ID) || !r.name("name", a.Name) ||
        !r.name("friendlyName", a.FriendlyName) || !r.int64("dateCreated", a.DateCreated) ||
        !r.int64("lastModified", a.LastModified) || !r.boolean("enabled", a.Enabled))
        return refused(r) ? TRecAccount{} : a;
    if (isHostLabel(a.Name))
        a.Subdomain = QStringLiteral("https://") + a.Name + u'.' + FTransport->config().webDomain;
    const json* creator = r.object("creator");
    if (!creator)
        return a;
    JsonObjectReader c(*creator);
    // The creator fields are read in order until one fails; the result of the chain is not needed,
    // because only a refusal changes the outcome.
    c.int32("id", a.CreatorID) && c.name("name", a.CreatorName) &&
        c.name("username", a.CreatorUsername) && c.name("email", a.CreatorEmail);
    return refused(c) ? TRecAccount{} : a;
}

TRecQuota TRaRavadu::RequestQuota()
{
    const auto obj = GetJSONObject(FTransport->HttpGet(QuotaUrl(*FSession)), {});
    return obj ? JSONToQuota(*obj) : TRecQuota{};
}

QString TRaRavadu::RequestGroup()
{
    const auto arr = GetJSONArray(FTransport->HttpGet(GroupsUrl(*FSession)), {});
    if (!arr)
        reportUnreadableList(QStringLiteral(
            "Signing in to the Portal failed: the list of groups could not be read."));
    if (!arr || arr->empty())
        return {};
    QString id;
    JsonObjectReader((*arr)[0]).text("id", id);
    return id;
}

TRecUsers TRaRavadu::RequestUsers()
{
    TRecUsers users;
    PagedList list;
    list.url = [this](int page) { return MembersUrl(*FSession, page); };
    list.message = QStringLiteral("Error in Loading Users. Check User Account Rights.");
    // Refused users are counted here instead of being dropped silently. They are reported once,
    // after the paging, and only if the listing did not fail.
    list.messageOnFetch = false;
    list.progress = QStringLiteral("Loading Users...");
    const int refusedBefore = FRefusedRecords;
    // JSONToUser counts a refusal in FRefusedRecords, so an unchanged counter is the sign that
    // this user was read whole and may be kept.
    list.element = [this, &users](const json& e) {
        const int before = FRefusedRecords;
        TRecUser u = JSONToUser(e);
        if (FRefusedRecords == before)
            users.append(std::move(u));
    };
    if (RequestPages(list) != ListingEnd::Failed)
        reportRefusedRecords(list.message, FRefusedRecords - refusedBefore);
    return users;
}

TRecFile TRaRavadu::RequestNewFolder(qint32 AParentFileID, const QString& AFolderName)
{
    QString name = AFolderName;
    // Only one trailing dot is removed: "Reports." becomes "Reports", but "a.." becomes "a.".
    if (name.endsWith(u'.'))
        name.chop(1);
    const QString reply = FTransport->HttpPost(FilesPostUrl(*FSession, idText(AParentFileID)),
                                               EntryBody(name, QStringLiteral("@folder")));
    const QString message = QStringLiteral("Error in New Folder");
    const auto obj = GetJSONObject(reply, message);
    if (!obj)
        return {};
    const TRecFile result = JSONToFile(*obj);
    // The record is returned even when the reply was refused; the report only tells the user.
    reportRefusedReply(message);
    return result;
}

TRecFile TRaRavadu::RequestRenameFolderOrFile(qint32 AFileID, qint32 AParentID,
                                              const QString& ANewName, const QString& AContentType)
{
    // The rename is posted to the parent's files address, and the entry's own id travels in the
    // body.
    const QString reply = FTransport->HttpPost(FilesPostUrl(*FSession, idText(AParentID)),
                                               EntryBody(ANewName, AContentType, AFileID));
    const QString message = QStringLiteral("Error in Rename");
    const auto obj = GetJSONObject(reply, message);
    if (!obj)
        return {};
    const TRecFile result = JSONToFile(*obj);
    reportRefusedReply(message);
    return result;
}

bool TRaRavadu::RequestDeleteFolderOrFile(qint32 AFileID)
{
    // Ids of zero or below are never sent, and the call answers false.
    if (AFileID <= 0)
        return false;
    const QString reply = FTransport->HttpDelete(FileDeleteUrl(*FSession, idText(AFileID)));
    return GetJSONObject(reply, QStringLiteral("Error in Delete Folder/File")).has_value();
}

TRecGuest TRaRavadu::RequestAddUpdateGuest(const TRecGuest& AGuest)
{
    const QString body = GuestBody(AGuest);
    // ID 0 creates the guest with a POST to the collection; any other id replaces that guest with
    // a PUT.
    const QString reply = AGuest.ID == 0
                              ? FTransport->HttpPost(GuestsUrl(*FSession), body)
                              : FTransport->HttpPut(GuestUrl(*FSession, idText(AGuest.ID)), body);
    const QString message = QStringLiteral("Error in Add/Update Guest");
    const auto obj = GetJSONObject(reply, message);
    if (!obj)
        return {};
    const TRecGuest result = JSONToGuest(*obj);
    // Unlike the folder and user requests, a refused reply here discards the guest. That also
    // keeps the password e-mail note from being queued.
    if (reportRefusedReply(message))
        return {};
    FSession->QueuePasswordEmailStatus(AGuest);
    return result;
}

bool TRaRavadu::RequestDeleteGuest(qint32 AGuestID)
{
    const QString reply = FTransport->HttpDelete(GuestDeleteUrl(*FSession, idText(AGuestID)));
    return GetJSONObject(reply, QStringLiteral("Error in Delete Guest")).has_value();
}

TRecUser TRaRavadu::RequestAddUpdateUser(const TRecUser& AUser)
{
    // An update is addressed by user name; without one it would reach the collection.
    if (AUser.ID != 0 && AUser.Username.trimmed().isEmpty())
        return {};
    const QString body = MemberBody(AUser);
    const QString url =
        AUser.ID == 0 ? MembersPostUrl(*FSession) : MemberUrl(*FSession, AUser.Username);
    const QString message = QStringLiteral("Error in Add/Update User");
    // Both creating and updating use POST; only the address differs.
    const auto obj = GetJSONObject(FTransport->HttpPost(url, body), message);
    if (!obj)
        return {};
    const TRecUser result = JSONToUser(*obj);
    reportRefusedReply(message);
    return result;
}

bool TRaRavadu::RequestDeleteUser(const QString& AUsername)
{
    // Without a name the address would be the member collection itself.
    if (AUsername.trimmed().isEmpty())
        return false;
    const QString reply = FTransport->HttpDelete(MemberDeleteUrl(*FSession, AUsername));
    return GetJSONObject(reply, QStringLiteral("Error in Delete User")).has_value();
}

} // namespace qs
