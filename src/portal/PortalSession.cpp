#include "portal/PortalSession.h"

#include "platform/CacheReset.h"

namespace qs {

namespace {

std::shared_ptr<PortalSession>& sessionSlot()
{
    static std::shared_ptr<PortalSession> s;
    return s;
}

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
    const auto it = m_childIndex.constFind(AFolderID);
    if (it == m_childIndex.cend())
        return -1;
    return static_cast<int>(it->value(AFileID, -1));
}

int PortalSession::IndexOfGuest(qint32 AGuestID) const
{
    return static_cast<int>(m_guestIndex.value(AGuestID, -1));
}

void PortalSession::AddFolderToArray(const TRecFile& R)
{
    if (R.IsFolder) {
        const qsizetype i = m_folderIndex.value(R.FileID, -1);
        if (i >= 0) {
            m_folders[i].Data = R;
            return;
        }
        m_folderIndex.insert(R.FileID, m_folders.size());
        m_folders.append(TRecExFolder{R, {}, {}});
        return;
    }
    const qsizetype parent = m_folderIndex.value(R.ParentID, -1);
    if (parent < 0)
        return;
    auto& children = m_childIndex[R.ParentID];
    if (children.contains(R.FileID))
        return;
    children.insert(R.FileID, m_folders[parent].Children.size());
    m_folders[parent].Children.append(R);
}

void PortalSession::AddGuestToArray(const TRecGuest& R)
{
    const qsizetype i = m_guestIndex.value(R.ID, -1);
    if (i >= 0) {
        m_guests[i].Data = R;
        return;
    }
    m_guestIndex.insert(R.ID, m_guests.size());
    m_guests.append(TRecExGuest{R, {}});
}

void PortalSession::clearFolders()
{
    m_folders.clear();
    m_folderIndex.clear();
    m_childIndex.clear();
}

void PortalSession::clearGuests()
{
    m_guests.clear();
    m_guestIndex.clear();
}

void PortalSession::queueStatus(const QString& prefix, const QString& email)
{
    PortalStatusText = PortalStatusText.isEmpty() ? prefix + email : QStringLiteral("Multiple emails sent.");
}

void PortalSession::QueuePasswordEmailStatus(const TRecGuest& AGuest)
{
    if (AGuest.PasswordEnabled && AGuest.Password.trimmed().isEmpty())
        queueStatus(QStringLiteral("Password email sent to "), AGuest.Email);
}

} // namespace qs
