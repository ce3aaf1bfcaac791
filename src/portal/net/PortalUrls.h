#pragma once

#include "portal/net/PortalRecords.h"

#include <QString>

namespace qs {

// The signed-in values that every address below the API host is built from.
// The client's session carries them.
struct PortalSignInValues {
    QString PortalUserName;
    QString PortalPassword;
    QString PortalAccessToken;
    TRecAccount PortalAccount;
    QString PortalGroupID;
};

// Paths and queries below the API host. Every value placed in them is
// percent-encoded, so no name, password, id or key can change the address.
QString encodeUrlValue(const QString& value);

QString TokenUrl(const PortalSignInValues& s, const QString& clientId);
QString AccountsUrl(const PortalSignInValues& s);
QString QuotaUrl(const PortalSignInValues& s);
QString GroupsUrl(const PortalSignInValues& s);
QString RootFilesPageUrl(const PortalSignInValues& s, int page);
QString FileUrl(const PortalSignInValues& s, const QString& id);
QString ChildrenPageUrl(const PortalSignInValues& s, const QString& id, int page);
QString FileDataUrl(const PortalSignInValues& s, const QString& id);
QString FileDownloadUrl(const PortalSignInValues& s, const QString& id);
QString FileDeleteUrl(const PortalSignInValues& s, const QString& id);
// The group's root collection unless the parent id is a number above 0.
QString FilesPostUrl(const PortalSignInValues& s, const QString& parentId);
QString GuestsPageUrl(const PortalSignInValues& s, int page);
QString GuestsUrl(const PortalSignInValues& s);
QString GuestUrl(const PortalSignInValues& s, const QString& id);
QString GuestDeleteUrl(const PortalSignInValues& s, const QString& id);
QString MembersUrl(const PortalSignInValues& s, int page);
QString MembersPostUrl(const PortalSignInValues& s);
QString MemberUrl(const PortalSignInValues& s, const QString& username);
QString MemberDeleteUrl(const PortalSignInValues& s, const QString& username);
QString FolderSharesUrl(const PortalSignInValues& s, const QString& folderId);
QString FolderSharesPostUrl(const PortalSignInValues& s, const QString& folderId);
QString GuestSharesUrl(const PortalSignInValues& s, const QString& guestId);
QString ShareUrl(const PortalSignInValues& s, const QString& folderId, const QString& tokenKey);
QString ShareDeleteUrl(const PortalSignInValues& s, const QString& folderId,
                       const QString& tokenKey);
QString PermissionUrl(const PortalSignInValues& s, const QString& id, const QString& tokenKey,
                      bool uploads);
QString PermissionDeleteUrl(const PortalSignInValues& s, const QString& id,
                            const QString& tokenKey);

} // namespace qs
