#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace qs {

// The last failure of a client object.
struct TRecError {
    bool IsError = false;
    QString Error;
    QString Name; // the detail shown to the user
};

struct TRecAccount {
    qint32 ID = 0;
    QString Name;
    QString Subdomain; // "https://<Name>.<web domain>"
    QString FriendlyName;
    qint64 DateCreated = 0;
    qint64 LastModified = 0;
    bool Enabled = false;
    qint32 CreatorID = 0;
    QString CreatorName;
    QString CreatorUsername;
    QString CreatorEmail;
};

struct TRecQuota {
    qint32 AccountID = 0;
    qint32 Members = 0;
    qint32 MembersUsed = 0;
    qint64 Storage = 0;
    qint64 StorageUsed = 0;
};

// One portal file or folder.
struct TRecFile {
    qint32 FileID = 0;
    QString Name;    // "friendlyName"
    QString URLName; // "name"
    QString UploadedName;
    QString ContentType; // "@folder" for folders
    qint32 ImageIndex = 0;
    bool IsFolder = false;
    qint32 ParentID = 0; // 0 at the group's root
    qint64 Size = 0;     // 64-bit: files of 2 GiB and more exist; -1: the listing's was unusable
    qint64 LastModified = 0;
    bool RequestedChildern = false;
    bool RequestedShares = false;
};

struct TRecGuest {
    qint32 ID = 0;
    QString Name;
    QString Email;
    QString Password;
    bool PasswordEnabled = false;
    bool RequestedShares = false;
    bool ResetPassword = false;
};

// A member of the account.
struct TRecUser {
    qint32 ID = 0;
    QString Name;
    QString Username;
    QString Email;
    QString Password;
    qint32 Permission = 0; // "accountPermission"
    bool IsAdmin = false;  // Permission 16
    bool IsCreator = false;
};

struct TRecShare {
    qint32 ID = 0;
    qint32 FolderID = 0;
    QString TokenKey;
    QString Email;
    QString Password;
    QString User;
    QString FolderName;
    QString GuestName;     // filled by the share lists, not from the reply
    qint64 DateExpire = 0; // Unix ms; 0 = never
    bool Expired = false;
    bool Uploads = false;
    bool SendEmail = false;
    QString Msg;
    bool IsInherited = false;
};

} // namespace qs

// Records of strings and numbers move in memory as a block, so long lists
// grow without copying element by element.
Q_DECLARE_TYPEINFO(qs::TRecFile, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(qs::TRecGuest, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(qs::TRecUser, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(qs::TRecShare, Q_RELOCATABLE_TYPE);

namespace qs {

using TRecFiles = QList<TRecFile>;
using TRecGuests = QList<TRecGuest>;
using TRecUsers = QList<TRecUser>;
using TRecShares = QList<TRecShare>;

struct TRecExFolder {
    TRecFile Data;
    TRecFiles Children;
    TRecShares Shares;
    // FileID -> index in Children + 1, kept by the session as it merges.
    QHash<qint32, qint32> ChildIndex;
};

struct TRecExGuest {
    TRecGuest Data;
    TRecShares Shares;
};

using TRecExFolders = QList<TRecExFolder>;
using TRecExGuests = QList<TRecExGuest>;

// One row of the account information list.
struct TRecItem {
    QString Name;  // at most 255 characters
    QString Value; // at most 255 characters
};
using TRecItems = QList<TRecItem>;

// The values of "RaRavadu.ini". The size defaults are scaled to the screen
// when the file lacks them (see defaultPortalSettings()).
struct TRecSettings {
    QString UserName;
    QString Password; // in memory only; saved in the credential store
    QString FriendlyName;
    QString Subdomain;
    qint32 WindowState = 0;
    qint32 Monitor = 0;
    qint32 AppHeight = 700;
    qint32 AppWidth = 700;
    qint32 FoldersWidth = 300;
    qint32 SharesHeight = 100;
    qint32 ShellHeight = 200;
    qint32 ShellFoldersWidth = 300;
    QString ShellLastFolder;
    bool ShowShares = true;
    bool ShowInherited = true;
    bool UploadEmail = true;
};

} // namespace qs
