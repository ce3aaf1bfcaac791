/*
 * Builds the request addresses, as paths and queries relative to the API host, from the signed-in
 * values. The anonymous helpers nest: account gives "v2/accounts/<ID>", group adds
 * "/groups/<group>", and fileBase adds "/files/<id>". withToken then opens the query with
 * "?access_token=", so any later parameter is appended with "&". Several public builders simply
 * reuse another builder's address and add a suffix or parameter to it.
 */
#include "portal/net/PortalUrls.h"

#include <QUrl>

namespace qs {

namespace {

QString enc(const QString& v)
{
    // Each caller-supplied value goes through this before it is placed in a path segment or query
    // value.
    return encodeUrlValue(v);
}

QString token(const PortalSignInValues& s)
{
    return enc(s.PortalAccessToken);
}

QString account(const PortalSignInValues& s)
{
    return QStringLiteral("v2/accounts/%1").arg(s.PortalAccount.ID);
}

QString group(const PortalSignInValues& s)
{
    return account(s) + QStringLiteral("/groups/") + enc(s.PortalGroupID);
}

QString fileBase(const PortalSignInValues& s, const QString& id)
{
    return group(s) + QStringLiteral("/files/") + enc(id);
}

QString withToken(const PortalSignInValues& s, const QString& path)
{
    // Opens the query string. Callers that add a page, permission or tokenKey parameter therefore
    // start it with "&", never "?".
    return path + QStringLiteral("?access_token=") + token(s);
}

} // namespace

QString encodeUrlValue(const QString& value)
{
    // By default QUrl::toPercentEncoding leaves only the unreserved characters A-Z, a-z, 0-9, "-",
    // ".", "_" and "~" as they are. So "a b/c&d" becomes "a%20b%2Fc%26d", and a value can add
    // neither a path segment nor a query parameter. The result is pure ASCII, which is why the
    // Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString TokenUrl(const PortalSignInValues& s, const QString& clientId)
{
    // Carries no access token, since none exists yet at this point. Because each credential is
    // encoded, a password holding "&" or "=" stays a single value.
    return QStringLiteral("oauth/token?grant_type=password&client_id=%1&username=%2&password=%3")
        .arg(enc(clientId), enc(s.PortalUserName), enc(s.PortalPassword));
}

QString AccountsUrl(const PortalSignInValues& s)
{
    return withToken(s, QStringLiteral("v2/accounts"));
}

QString QuotaUrl(const PortalSignInValues& s)
{
    return withToken(s, account(s) + QStringLiteral("/quota"));
}

QString GroupsUrl(const PortalSignInValues& s)
{
    return withToken(s, account(s) + QStringLiteral("/groups"));
}

QString RootFilesPageUrl(const PortalSignInValues& s, int page)
{
    return withToken(s, group(s) + QStringLiteral("/files")) + QStringLiteral("&page=%1").arg(page);
}

QString FileUrl(const PortalSignInValues& s, const QString& id)
{
    return withToken(s, fileBase(s, id));
}

QString ChildrenPageUrl(const PortalSignInValues& s, const QString& id, int page)
{
    return withToken(s, fileBase(s, id) + QStringLiteral("/children")) +
           QStringLiteral("&page=%1").arg(page);
}

QString FileDataUrl(const PortalSignInValues& s, const QString& id)
{
    return withToken(s, fileBase(s, id) + QStringLiteral("/data"));
}

QString FileDownloadUrl(const PortalSignInValues& s, const QString& id)
{
    return withToken(s, fileBase(s, id) + QStringLiteral("/download"));
}

QString FileDeleteUrl(const PortalSignInValues& s, const QString& id)
{
    return FileUrl(s, id);
}

QString FilesPostUrl(const PortalSignInValues& s, const QString& parentId)
{
    bool ok = false;
    // Only a whole number parses. For example, "" and "abc" fail, "0" and "-3" parse but are not
    // above 0, and all of these post to the group's root collection. "12" passes and posts to the
    // address of entry 12.
    const qint64 n = parentId.toLongLong(&ok);
    if (!ok || n <= 0)
        return withToken(s, group(s) + QStringLiteral("/files"));
    return FileUrl(s, parentId);
}

QString GuestsPageUrl(const PortalSignInValues& s, int page)
{
    // GuestsUrl already carries the token query, so the page number is appended with "&".
    return GuestsUrl(s) + QStringLiteral("&page=%1").arg(page);
}

QString GuestsUrl(const PortalSignInValues& s)
{
    return withToken(s, account(s) + QStringLiteral("/guests"));
}

QString GuestUrl(const PortalSignInValues& s, const QString& id)
{
    return withToken(s, account(s) + QStringLiteral("/guests/") + enc(id));
}

QString GuestDeleteUrl(const PortalSignInValues& s, const QString& id)
{
    return GuestUrl(s, id);
}

QString MembersUrl(const PortalSignInValues& s, int page)
{
    // Builds on the collection address that posts go to, adding the page number as a further query
    // parameter.
    return MembersPostUrl(s) + QStringLiteral("&page=%1").arg(page);
}

QString MembersPostUrl(const PortalSignInValues& s)
{
    return withToken(s, account(s) + QStringLiteral("/members"));
}

QString MemberUrl(const PortalSignInValues& s, const QString& username)
{
    return withToken(s, account(s) + QStringLiteral("/members/") + enc(username));
}

QString MemberDeleteUrl(const PortalSignInValues& s, const QString& username)
{
    return MemberUrl(s, username);
}

QString FolderSharesUrl(const PortalSignInValues& s, const QString& folderId)
{
    return withToken(s, fileBase(s, folderId) + QStringLiteral("/shares"));
}

QString FolderSharesPostUrl(const PortalSignInValues& s, const QString& folderId)
{
    return FolderSharesUrl(s, folderId);
}

QString GuestSharesUrl(const PortalSignInValues& s, const QString& guestId)
{
    return withToken(s, account(s) + QStringLiteral("/guests/") + enc(guestId) +
                            QStringLiteral("/shares"));
}

QString ShareUrl(const PortalSignInValues& s, const QString& folderId, const QString& tokenKey)
{
    return withToken(s, fileBase(s, folderId) + QStringLiteral("/shares/") + enc(tokenKey));
}

QString ShareDeleteUrl(const PortalSignInValues& s, const QString& folderId,
                       const QString& tokenKey)
{
    return ShareUrl(s, folderId, tokenKey);
}

QString PermissionUrl(const PortalSignInValues& s, const QString& id, const QString& tokenKey,
                      bool uploads)
{
    // PermissionDeleteUrl already ends in a query, so the permission value is appended with "&".
    // Uploads give 8, anything else gives 1.
    return PermissionDeleteUrl(s, id, tokenKey) +
           (uploads ? QStringLiteral("&permission=8") : QStringLiteral("&permission=1"));
}

QString PermissionDeleteUrl(const PortalSignInValues& s, const QString& id, const QString& tokenKey)
{
    return withToken(s, fileBase(s, id) + QStringLiteral("/permission")) +
           QStringLiteral("&tokenKey=") + enc(tokenKey);
}

} // namespace qs
