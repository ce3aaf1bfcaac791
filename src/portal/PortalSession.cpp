/*
 * Holds the session's folder, file and guest lists together with the id-to-position hashes that
 * must match them after every change. Whenever an edit shifts positions, the hash is rebuilt from
 * the list. Files are kept per parent folder, each with a ChildIndex that stores index + 1. E-mail
 * lookups scan the lists and fold only ASCII case. The single process-wide session is created on
 * first use and dropped by a cache reset.
 */
#include "portal/PortalSession.h"

#include "platform/CacheReset.h"
#include "portal/PortalNames.h"

#include <QSet>

namespace qs {

namespace {

// E-mails compare without ASCII case only, as the service does.
bool sameEmail(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

std::shared_ptr<PortalSession>& sessionSlot()
{
    static std::shared_ptr<PortalSession> s;
    return s;
}

// A cache reset drops the process's session; the next portalSession() call creates a fresh one.
QS_REGISTER_CACHE_RESET(&releasePortalSession);

} // namespace

std::shared_ptr<PortalSession> portalSession()
{
    auto& s = sessionSlot();
    if (!s)
        s = std::make_shared<PortalSession>();
    return s;
}

void releasePortalSession()
{
    sessionSlot().reset();
}

int PortalSession::IndexOfFolder(qint32 AFolderID) const
{
    return static_cast<int>(m_folderIndex.value(AFolderID, -1));
}

int PortalSession::IndexOfFolderFile(qint32 AFolderID, qint32 AFileID) const
{
    const qsizetype i = m_folderIndex.value(AFolderID, -1);
    // A stored slot is index + 1, so the missing default 0 gives -1. For example, a file in slot 3
    // sits at index 2.
    return i >= 0 ? m_folders[i].ChildIndex.value(AFileID, 0) - 1 : -1;
}

int PortalSession::IndexOfGuest(qint32 AGuestID) const
{
    return static_cast<int>(m_guestIndex.value(AGuestID, -1));
}

int PortalSession::IndexOfGuestFromEmail(const QString& AEmail) const
{
    for (qsizetype i = 0; i < m_guests.size(); ++i)
        if (sameEmail(m_guests[i].Data.Email, AEmail))
            return static_cast<int>(i);
    return -1;
}

// A folder record replaces only Data, so the folder keeps its cached files and shares. A file
// already known under its parent is ignored, not replaced.
template <class File> void PortalSession::addFolderToArray(File&& R)
{
    if (R.IsFolder) {
        const qsizetype i = m_folderIndex.value(R.FileID, -1);
        if (i >= 0) {
            m_folders[i].Data = std::forward<File>(R);
            return;
        }
        // The index is inserted before the append, so m_folders.size() is the position the new
        // entry takes.
        m_folderIndex.insert(R.FileID, m_folders.size());
        m_folders.append(TRecExFolder{std::forward<File>(R), {}, {}, {}});
        return;
    }
    const qsizetype parent = m_folderIndex.value(R.ParentID, -1);
    if (parent < 0)
        return;
    // One lookup: a new slot reads 0, a known file its index + 1.
    TRecExFolder& folder = m_folders[parent];
    // operator[] inserts 0 for an unknown id, so a single lookup both tests for the file and
    // reserves its slot.
    qint32& slot = folder.ChildIndex[R.FileID];
    if (slot != 0)
        return;
    // With two files already stored, the slot becomes 3, pointing at index 2, where this file
    // lands.
    slot = qint32(folder.Children.size()) + 1;
    folder.Children.append(std::forward<File>(R));
}

void PortalSession::AddFolderToArray(const TRecFile& R)
{
    addFolderToArray(R);
}

void PortalSession::AddFolderToArray(TRecFile&& R)
{
    addFolderToArray(std::move(R));
}

void PortalSession::AddGuestToArray(const TRecGuest& R)
{
    const qsizetype i = m_guestIndex.value(R.ID, -1);
    if (i >= 0) {
        m_guests[i].Data = R;
        return;
    }
    // A new guest starts with no cached shares.
    m_guestIndex.insert(R.ID, m_guests.size());
    m_guests.append(TRecExGuest{R, {}});
}

void PortalSession::AddShareToFolder(qint32 AFolderID, const TRecShare& R)
{
    const qsizetype i = m_folderIndex.value(AFolderID, -1);
    // Shares for an unknown folder are dropped, and repeated shares are appended again.
    if (i >= 0)
        m_folders[i].Shares.append(R);
}

void PortalSession::AddShareToGuest(qint32 AGuestID, const TRecShare& R)
{
    const qsizetype i = m_guestIndex.value(AGuestID, -1);
    if (i >= 0)
        m_guests[i].Shares.append(R);
}

void PortalSession::DeleteFolderFromArray(qint32 AFolderID)
{
    if (!m_folderIndex.contains(AFolderID))
        return;
    // Each folder is listed under its parent id, so the descendants of a folder can be found
    // without scanning the list again for every level.
    QHash<qint32, QList<qint32>> below;
    for (const TRecExFolder& f : m_folders)
        below[f.Data.ParentID].append(f.Data.FileID);
    // Depth first, each id once, so a parent chain that loops still ends.
    QSet<qint32> doomed;
    QList<qint32> stack{AFolderID};
    while (!stack.isEmpty()) {
        const qint32 id = stack.takeLast();
        if (doomed.contains(id))
            continue;
        doomed.insert(id);
        const auto it = below.constFind(id);
        if (it != below.cend())
            for (auto c = it->crbegin(); c != it->crend(); ++c)
                stack.append(*c);
    }
    TRecExFolders kept;
    kept.reserve(m_folders.size());
    for (TRecExFolder& f : m_folders)
        if (!doomed.contains(f.Data.FileID))
            kept.append(std::move(f));
    m_folders = std::move(kept);
    // Removing entries shifts the positions of the rest, so the whole index has to be rebuilt.
    rebuildFolderIndex();
}

void PortalSession::DeleteFolderFromArrayCore(qint32 AFolderID)
{
    // Unlike DeleteFolderFromArray, this removes only the one folder. Folders below it stay in the
    // list.
    const qsizetype i = m_folderIndex.value(AFolderID, -1);
    if (i < 0)
        return;
    m_folders.removeAt(i);
    rebuildFolderIndex();
}

void PortalSession::DeleteGuestFromArray(qint32 AGuestID)
{
    const qsizetype i = m_guestIndex.value(AGuestID, -1);
    if (i < 0)
        return;
    m_guests.removeAt(i);
    rebuildGuestIndex();
}

TRecFiles PortalSession::GetFiles(qint32 AFolderID) const
{
    // Folder 0 has no entry of its own: its files are built by scanning for folders whose ParentID
    // is 0.
    if (AFolderID != 0) {
        const qsizetype i = m_folderIndex.value(AFolderID, -1);
        return i >= 0 ? m_folders[i].Children : TRecFiles{};
    }
    TRecFiles top;
    for (const TRecExFolder& f : m_folders)
        if (f.Data.ParentID == 0)
            top.append(f.Data);
    return top;
}

TRecFile PortalSession::GetFolderFromArray(qint32 AFolderID) const
{
    const qsizetype i = m_folderIndex.value(AFolderID, -1);
    return i >= 0 ? m_folders[i].Data : TRecFile{};
}

TRecShares PortalSession::GetSharesFromFolderArray(qint32 AFolderID) const
{
    const qsizetype i = m_folderIndex.value(AFolderID, -1);
    return i >= 0 ? m_folders[i].Shares : TRecShares{};
}

TRecShares PortalSession::GetSharesFromGuestArray(qint32 AGuestID) const
{
    const qsizetype i = m_guestIndex.value(AGuestID, -1);
    return i >= 0 ? m_guests[i].Shares : TRecShares{};
}

TRecGuest PortalSession::GetGuestOfShare(const TRecShare& AShare) const
{
    const int i = IndexOfGuestFromEmail(AShare.Email);
    return i >= 0 ? m_guests[i].Data : TRecGuest{};
}

void PortalSession::UpdateFolderArrayRequestedShares(qint32 AFolderID, bool AValue)
{
    const qsizetype i = m_folderIndex.value(AFolderID, -1);
    if (i < 0)
        return;
    m_folders[i].Data.RequestedShares = AValue;
    // Clearing the mark also forgets the shares, so the next request fetches them again instead of
    // adding to stale ones.
    if (!AValue)
        m_folders[i].Shares.clear();
}

void PortalSession::ReplaceFolderShareEmail(const QString& AOldEmail, const QString& ANewEmail)
{
    for (TRecExFolder& f : m_folders)
        for (TRecShare& sh : f.Shares)
            if (sameEmail(sh.Email, AOldEmail))
                sh.Email = ANewEmail;
}

void PortalSession::UpdateGuestArrayRequestedShares(qint32 AGuestID, bool AValue)
{
    const qsizetype i = m_guestIndex.value(AGuestID, -1);
    if (i < 0)
        return;
    m_guests[i].Data.RequestedShares = AValue;
    if (!AValue)
        m_guests[i].Shares.clear();
}

void PortalSession::UpdateGuestArrayRequestedSharesEx(const QString& AEmail, bool AValue)
{
    const int i = IndexOfGuestFromEmail(AEmail);
    // Only the first guest with that e-mail is changed.
    if (i >= 0)
        UpdateGuestArrayRequestedShares(m_guests[i].Data.ID, AValue);
}

void PortalSession::clearFolderChildren(qint32 AFolderID)
{
    const qsizetype i = m_folderIndex.value(AFolderID, -1);
    if (i < 0)
        return;
    m_folders[i].Children.clear();
    // Both are cleared together, because a leftover ChildIndex slot would make addFolderToArray
    // skip a file it no longer holds.
    m_folders[i].ChildIndex.clear();
}

void PortalSession::setGuests(const TRecExGuests& AGuests)
{
    m_guests = AGuests;
    rebuildGuestIndex();
}

void PortalSession::rebuildFolderIndex()
{
    m_folderIndex.clear();
    m_folderIndex.reserve(m_folders.size());
    for (qsizetype i = 0; i < m_folders.size(); ++i)
        m_folderIndex.insert(m_folders[i].Data.FileID, i);
}

void PortalSession::rebuildGuestIndex()
{
    m_guestIndex.clear();
    m_guestIndex.reserve(m_guests.size());
    // The first entry of an id wins, as a linear search would find it.
    for (qsizetype i = m_guests.size() - 1; i >= 0; --i)
        m_guestIndex.insert(m_guests[i].Data.ID, i);
}

bool PortalSession::IsGuestEmailFree(const QString& AEmail) const
{
    return IndexOfGuestFromEmail(AEmail) < 0;
}

bool PortalSession::IsUserEmailFree(const QString& AEmail) const
{
    for (const TRecUser& u : PortalUsers)
        if (sameEmail(u.Email, AEmail))
            return false;
    return true;
}

void PortalSession::QueueShareEmailStatus(const TRecShare& AShare)
{
    // No note is queued for an expired share or one without an e-mail.
    if (AShare.SendEmail && !AShare.Expired)
        queueStatus(QStringLiteral("Share email sent to "), AShare.Email);
}

void PortalSession::clearFolders()
{
    m_folders.clear();
    m_folderIndex.clear();
}

void PortalSession::clearGuests()
{
    m_guests.clear();
    m_guestIndex.clear();
}

void PortalSession::queueStatus(const QString& prefix, const QString& email)
{
    // The first note names its recipient. Any note after it replaces the text with "Multiple
    // emails sent." until something outside these methods empties PortalStatusText.
    PortalStatusText = PortalStatusText.isEmpty() ? prefix + ShownName(email)
                                                  : QStringLiteral("Multiple emails sent.");
}

void PortalSession::QueuePasswordEmailStatus(const TRecGuest& AGuest)
{
    // The note is queued only when a password is enabled but none was typed in.
    if (AGuest.PasswordEnabled && AGuest.Password.trimmed().isEmpty())
        queueStatus(QStringLiteral("Password email sent to "), AGuest.Email);
}

} // namespace qs
