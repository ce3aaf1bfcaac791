#pragma once

#include <QString>

namespace qs {

class PortalSession;

// Paths and queries below the API host. Every value placed in them is
// percent-encoded, so no name, password, id or key can change the address.
QString encodeUrlValue(const QString& value);

QString TokenUrl(const PortalSession& s, const QString& clientId);
QString AccountsUrl(const PortalSession& s);
QString QuotaUrl(const PortalSession& s);
QString GroupsUrl(const PortalSession& s);
QString RootFilesPageUrl(const PortalSession& s, int page);
QString FileUrl(const PortalSession& s, const QString& id);
QString ChildrenPageUrl(const PortalSession& s, const QString& id, int page);
QString FileDataUrl(const PortalSession& s, const QString& id);
QString FileDownloadUrl(const PortalSession& s, const QString& id);
QString FileDeleteUrl(const PortalSession& s, const QString& id);
// The group's root collection unless the parent id is a number above 0.
QString FilesPostUrl(const PortalSession& s, const QString& parentId);
QString GuestsPageUrl(const PortalSession& s, int page);
QString GuestsUrl(const PortalSession& s);
QString GuestUrl(const PortalSession& s, const QString& id);
QString GuestDeleteUrl(const PortalSession& s, const QString& id);
QString MembersUrl(const PortalSession& s, int page);
QString MembersPostUrl(const PortalSession& s);
QString MemberUrl(const PortalSession& s, const QString& username);
QString MemberDeleteUrl(const PortalSession& s, const QString& username);
QString FolderSharesUrl(const PortalSession& s, const QString& folderId);
QString FolderSharesPostUrl(const PortalSession& s, const QString& folderId);
QString GuestSharesUrl(const PortalSession& s, const QString& guestId);
QString ShareUrl(const PortalSession& s, const QString& folderId, const QString& tokenKey);
QString ShareDeleteUrl(const PortalSession& s, const QString& folderId, const QString& tokenKey);
QString PermissionUrl(const PortalSession& s, const QString& id, const QString& tokenKey, bool uploads);
QString PermissionDeleteUrl(const PortalSession& s, const QString& id, const QString& tokenKey);

} // namespace qs
