#pragma once

#include "portal/net/PortalRecords.h"
#include "portal/net/PortalUrls.h"

#include <QHash>

#include <memory>

namespace qs {

// Why the last sign-in did not end signed in; the frame tells the user
// different things for each.
enum class SignInFailure {
    None,            // signed in, or never tried
    NoUserName,      // nothing to sign in with
    Rejected,        // the service refused the user name or password
    Unreachable,     // no reply came (network, TLS, time-out)
    ServiceError,    // a reply came, but not a usable one
    AccountDisabled, // signed in, but the account is missing or disabled
    Cancelled,       // the user stopped it
};

// What every portal client object shares: the sign-in values and the lists
// that replies are merged into. Lookups by id go through hash indexes, so
// merging long lists stays linear. GUI thread only.
class PortalSession : public PortalSignInValues {
public:
    // Sign-in values beside those the addresses are built from.
    TRecQuota PortalQuota;
    bool PortalInitialized = false;
    bool PortalLoginFailed = false;
    // The service refused the token (it expired): signed out until the next
    // Initialize signs in again with the saved credentials.
    bool PortalTokenRefused = false;
    SignInFailure PortalSignInFailure = SignInFailure::None;
    // When no reply came because a certificate or a proxy refused the
    // connection: that refusal in the user's words; empty otherwise.
    QString PortalSignInRefusal;
    // When a reply came but the sign-in failed on it (a refused password,
    // the service's error, a disabled account): why, in the user's words.
    QString PortalSignInCause;
    // Whose account, quota and group the values above are; empty when none.
    QString PortalSignedInUser;

    TRecSettings PortalSettings;
    // "RaRavadu.ini" was there but could not be read: PortalSettings hold
    // defaults, which must never be saved over the user's values.
    bool PortalSettingsUnread = false;

    TRecUsers PortalUsers;
    // Shown when the progress display closes.
    QString PortalStatusText;

    const TRecExFolders& PortalFolders() const { return m_folders; }
    const TRecExGuests& PortalGuests() const { return m_guests; }

    int IndexOfFolder(qint32 AFolderID) const;
    int IndexOfFolderFile(qint32 AFolderID, qint32 AFileID) const;
    int IndexOfGuest(qint32 AGuestID) const;
    // E-mails compare without ASCII case; the first match wins.
    int IndexOfGuestFromEmail(const QString& AEmail) const;

    // A folder is added or replaced by id; a file joins its known parent
    // folder once (files at the root and of unknown folders are not kept).
    // A record handed over as a temporary is moved in, not copied.
    void AddFolderToArray(const TRecFile& R);
    void AddFolderToArray(TRecFile&& R);
    // A guest is added or replaced by id.
    void AddGuestToArray(const TRecGuest& R);
    void AddShareToFolder(qint32 AFolderID, const TRecShare& R);
    void AddShareToGuest(qint32 AGuestID, const TRecShare& R);
    // Removes the folder and every folder below it (a cyclic parent chain
    // ends); the rest keep their order.
    void DeleteFolderFromArray(qint32 AFolderID);
    void DeleteFolderFromArrayCore(qint32 AFolderID);
    void DeleteGuestFromArray(qint32 AGuestID);
    // A folder's files; for 0 the top-level folders.
    TRecFiles GetFiles(qint32 AFolderID) const;
    // The folder's record; all-zero when unknown.
    TRecFile GetFolderFromArray(qint32 AFolderID) const;
    TRecShares GetSharesFromFolderArray(qint32 AFolderID) const;
    TRecShares GetSharesFromGuestArray(qint32 AGuestID) const;
    TRecGuest GetGuestOfShare(const TRecShare& AShare) const;
    // The cache marks of the share lists; false also empties the cached shares.
    void UpdateFolderArrayRequestedShares(qint32 AFolderID, bool AValue);
    void UpdateGuestArrayRequestedShares(qint32 AGuestID, bool AValue);
    void UpdateGuestArrayRequestedSharesEx(const QString& AEmail, bool AValue);
    // The folders' cached shares of AOldEmail take ANewEmail.
    void ReplaceFolderShareEmail(const QString& AOldEmail, const QString& ANewEmail);
    // Forgets a folder's files (before they are fetched again).
    void clearFolderChildren(qint32 AFolderID);
    void clearFolders();
    void clearGuests();
    // Replaces the guest list (a fresh listing drops guests that went).
    void setGuests(const TRecExGuests& AGuests);

    bool IsGuestEmailFree(const QString& AEmail) const;
    bool IsUserEmailFree(const QString& AEmail) const;
    void QueueShareEmailStatus(const TRecShare& AShare);
    void QueuePasswordEmailStatus(const TRecGuest& AGuest);

private:
    template <class File> void addFolderToArray(File&& R);
    void rebuildFolderIndex();
    void rebuildGuestIndex();
    void queueStatus(const QString& prefix, const QString& email);

    TRecExFolders m_folders;
    QHash<qint32, qsizetype> m_folderIndex; // FileID -> index in m_folders
    TRecExGuests m_guests;
    QHash<qint32, qsizetype> m_guestIndex;
};

// The session of this process, created on first use.
std::shared_ptr<PortalSession> portalSession();
// Drops the process's reference; clients that still hold one keep theirs.
void releasePortalSession();

} // namespace qs
