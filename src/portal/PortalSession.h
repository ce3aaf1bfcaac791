#pragma once

#include "portal/PortalRecords.h"

#include <QHash>

#include <memory>

namespace qs {

// What every portal client object shares: the sign-in values and the lists
// that replies are merged into. Lookups by id go through hash indexes, so
// merging long lists stays linear. GUI thread only.
class PortalSession {
public:
    // Sign-in values.
    QString PortalAccessToken;
    TRecAccount PortalAccount;
    TRecQuota PortalQuota;
    QString PortalGroupID;
    QString PortalUserName;
    QString PortalPassword;
    bool PortalInitialized = false;
    bool PortalLoginFailed = false;

    TRecUsers PortalUsers;
    // Shown when the progress display closes.
    QString PortalStatusText;

    const TRecExFolders& PortalFolders() const { return m_folders; }
    const TRecExGuests& PortalGuests() const { return m_guests; }

    int IndexOfFolder(qint32 AFolderID) const;
    int IndexOfFolderFile(qint32 AFolderID, qint32 AFileID) const;
    int IndexOfGuest(qint32 AGuestID) const;

    // A folder is added or replaced by id; a file joins its known parent
    // folder once (files at the root and of unknown folders are not kept).
    void AddFolderToArray(const TRecFile& R);
    // A guest is added or replaced by id.
    void AddGuestToArray(const TRecGuest& R);
    void clearFolders();
    void clearGuests();

    void QueuePasswordEmailStatus(const TRecGuest& AGuest);

private:
    void queueStatus(const QString& prefix, const QString& email);

    TRecExFolders m_folders;
    QHash<qint32, qsizetype> m_folderIndex;              // FileID -> index in m_folders
    QHash<qint32, QHash<qint32, qsizetype>> m_childIndex; // folder id -> (file id -> index in Children)
    TRecExGuests m_guests;
    QHash<qint32, qsizetype> m_guestIndex;
};

// The session of this process, created on first use.
std::shared_ptr<PortalSession> portalSession();
// Drops the process's reference; clients that still hold one keep theirs.
void releasePortalSession();

} // namespace qs
