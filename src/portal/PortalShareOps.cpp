/*
 * Creates, updates and deletes folder shares and their per-item permissions through FTransport,
 * using addresses built from FSession and replies parsed by GetJSONObject under a caption that
 * names the failed step. A new share is POSTed and an existing one PUT; the share that results
 * then gets permission requests on each nested item in a loop that FCancel can break between
 * requests. The UI operations (add, delete) reset FCancel, drive FireProgress around their loops
 * and pump pending messages so a Cancel can arrive, and then reload the share list and reselect a
 * row. FRecError carries the last failure's detail into the summary box.
 */
#include "portal/PortalCore.h"

#include "platform/MessageService.h"
#include "portal/PortalNames.h"
#include "portal/PortalPump.h"
#include "portal/net/PortalUrls.h"

#include <QItemSelectionModel>
#include <QWidget>

#include <algorithm>

namespace qs {

namespace {

// Captions passed to GetJSONObject; kUpdatePermissionError also heads the summary box of
// updateNestedPermissions.
const QString kAddUpdateShareError = QStringLiteral("Error in Add/Update Share");
const QString kUpdatePermissionError = QStringLiteral("Error in Update Share Permission");
// A failure box names at most this many items.
constexpr int kMaxNamedFailures = 10;

// Ids go into the URL helpers as decimal text, so 42 becomes "42".
QString idText(qint32 id)
{
    return QString::number(id);
}

} // namespace

// ---- requests ------------------------------------------------------------

TRecShare TRaRavadu::RequestAddUpdateShare(const TRecShare& AShare, bool AUpdatePermission)
{
    // A copy, because a new share is replaced by the one the reply describes.
    TRecShare share = AShare;
    // ID 0 marks a share the service has not seen yet: it is POSTed to the folder's collection.
    // Any other ID is PUT to its own address.
    const bool isNew = share.ID == 0;
    // Without a folder (or, for an update, a key) the address would name a
    // collection instead of the share.
    if (share.FolderID <= 0 || (!isNew && share.TokenKey.isEmpty()))
        return {};
    const QString body = ShareBody(share);
    const QString reply =
        isNew ? FTransport->HttpPost(FolderSharesPostUrl(*FSession, idText(share.FolderID)), body)
              : FTransport->HttpPut(ShareUrl(*FSession, idText(share.FolderID), share.TokenKey),
                                    body);
    // An empty optional means the reply could not be used, and the caller gets a default
    // TRecShare.
    const auto obj = GetJSONObject(reply, kAddUpdateShareError);
    if (!obj)
        return {};
    if (isNew) {
        TRecShare created = JSONToShare(*obj);
        // Checked after parsing: a reply that is valid JSON but refused still yields a default
        // share.
        if (reportRefusedReply(kAddUpdateShareError))
            return {};
        // These request-only values are kept over whatever the parsed reply holds.
        created.SendEmail = share.SendEmail;
        created.Msg = share.Msg;
        created.GuestName = share.GuestName;
        // The permissions below must go to the folder we asked for, never to
        // the group's root when the reply leaves the folder out.
        if (created.FolderID <= 0)
            created.FolderID = share.FolderID;
        if (created.FolderName.isEmpty())
            created.FolderName = share.FolderName;
        share = created;
    }
    // Queued for new and updated shares alike, before any permissions are set.
    FSession->QueueShareEmailStatus(share);
    // A new share always grants on every nested item. An update does so only when asked, and then
    // only on folders (AOnlyFolders = !isNew). No token means there is no address to grant under.
    if ((isNew || AUpdatePermission) && !share.TokenKey.isEmpty())
        updateNestedPermissions(share, !isNew);
    return share;
}

bool TRaRavadu::RequestDeleteShare(const TRecShare& AShare)
{
    // Both parts of the address are required. The result is true only when the reply parses.
    if (AShare.FolderID <= 0 || AShare.TokenKey.isEmpty())
        return false;
    const QString reply =
        FTransport->HttpDelete(ShareDeleteUrl(*FSession, idText(AShare.FolderID), AShare.TokenKey));
    return GetJSONObject(reply, QStringLiteral("Error in Delete Share")).has_value();
}

bool TRaRavadu::requestPermission(qint32 AFileID, const QString& AShareToken, bool AUploads,
                                  const QString& AErrorMsg)
{
    // A non-positive id returns false without sending anything. The POST carries no body, and the
    // flag travels in the address.
    if (AFileID <= 0)
        return false;
    const QString reply =
        FTransport->HttpPost(PermissionUrl(*FSession, idText(AFileID), AShareToken, AUploads), {});
    return GetJSONObject(reply, AErrorMsg).has_value();
}

bool TRaRavadu::RequestUpdateSharePermission(qint32 AFileID, const QString& AShareToken,
                                             bool AUploads)
{
    // The same request, reported under the permission-update caption.
    return requestPermission(AFileID, AShareToken, AUploads, kUpdatePermissionError);
}

bool TRaRavadu::RequestDeleteSharePermission(qint32 AFileID, const QString& AShareToken)
{
    // The same guard as requestPermission.
    if (AFileID <= 0)
        return false;
    const QString reply =
        FTransport->HttpDelete(PermissionDeleteUrl(*FSession, idText(AFileID), AShareToken));
    return GetJSONObject(reply, QStringLiteral("Error in Delete Share Permission")).has_value();
}

void TRaRavadu::updateNestedPermissions(const TRecShare& AShare, bool AOnlyFolders)
{
    TRecFiles items;
    // Fills items with what lies under the share's folder, or only its folders when AOnlyFolders.
    GetNestedItems(AShare.FolderID, items, AOnlyFolders);
    // A cancel left over from an earlier operation must not skip these.
    FCancel = false;
    QStringList failed;
    QString lastDetail;
    bool stopped = false;
    const int total = static_cast<int>(items.size());
    for (int i = 0; i < total; ++i) {
        const TRecFile& item = items[i];
        // The last argument is true only for the first item.
        FireProgress(QStringLiteral("Updating permissions on %1 (%2 of %3)")
                         .arg(ShownName(item.Name))
                         .arg(i + 1)
                         .arg(total),
                     FCancel, i == 0);
        // Each request gets an empty caption. Uploads are granted only on folders, and only when
        // the share allows them.
        if (!requestPermission(item.FileID, AShare.TokenKey, item.IsFolder && AShare.Uploads, {})) {
            failed.append(ShownName(item.Name));
            // Only the most recent failure's detail survives to the box.
            lastDetail = FRecError.Name;
        }
        // Lets a Cancel click arrive between two requests.
        ProcessPendingMessages();
        if (FCancel) {
            // The share stands; what it was not granted on yet must be said.
            stopped = true;
            // After a cancel at index i, items i+1 onward count as not granted. For example, with
            // 5 items, a cancel after the second and no failures lists 3 of 5.
            for (int j = i + 1; j < total; ++j)
                failed.append(ShownName(items[j].Name));
            break;
        }
    }
    // Called with no arguments after the loop, before any box is shown.
    FireProgress();
    if (failed.isEmpty())
        return;
    QString text = kUpdatePermissionError + QStringLiteral("\n\n");
    if (stopped)
        text += QStringLiteral("The share was %1, but it was stopped before the permission was set "
                               "on %2 of %3 items:")
                    .arg(AOnlyFolders ? QStringLiteral("saved") : QStringLiteral("created"))
                    .arg(failed.size())
                    .arg(total);
    else
        text += QStringLiteral("The permission could not be set on %1 of %2 items:")
                    .arg(failed.size())
                    .arg(total);
    // With 12 failures, ten names are listed and then "...".
    for (int i = 0; i < failed.size() && i < kMaxNamedFailures; ++i)
        text += QStringLiteral("\n") + failed[i];
    if (failed.size() > kMaxNamedFailures)
        text += QStringLiteral("\n...");
    if (!lastDetail.isEmpty())
        text += QStringLiteral("\n\n") + lastDetail;
    showPortalError(text);
}

// The address is trimmed and compared without regard to case. A blank address never matches.
bool TRaRavadu::IsGuestInShareList(const QString& AEmail) const
{
    const QString email = AEmail.trimmed();
    if (email.isEmpty())
        return false;
    const TRecShares& rows = FShares->rows();
    return std::any_of(rows.begin(), rows.end(), [&email](const TRecShare& s) {
        return s.Email.trimmed().compare(email, Qt::CaseInsensitive) == 0;
    });
}

// ---- operations ----------------------------------------------------------

void TRaRavadu::reloadSharesAfterChange(qint32 ASelectShareID)
{
    // The list is reloaded from whichever source the view shows, before the row is reselected.
    if (FIsGuestShare)
        LoadSharesFromSelectedGuest(true);
    else
        LoadSharesFromSelectedFolder(true);
    SelectShareNode(ASelectShareID);
}

void TRaRavadu::createFolderShares(const TRecShares& AShares)
{
    for (const TRecShare& share : AShares) {
        // Both request flags are cleared before each share is sent. The returned share is not
        // used.
        FSession->UpdateGuestArrayRequestedSharesEx(share.Email, false);
        FSession->UpdateFolderArrayRequestedShares(share.FolderID, false);
        RequestAddUpdateShare(share, false);
        // A Cancel during the permissions of one share stops the rest.
        if (FCancel)
            break;
    }
}

void TRaRavadu::AddFolderShareCore(const TRecShares& AShares)
{
    // Reset so a cancel left over from before does not end the loop at once.
    FCancel = false;
    FireProgress(QStringLiteral("Updating Share..."), FCancel, true);
    createFolderShares(AShares);
    LoadSharesFromSelectedFolder(true);
    // The ID is taken from the last share passed in, or 0 when the list is empty.
    SelectShareNode(AShares.isEmpty() ? 0 : AShares.last().ID);
    // Sharing with an unknown address creates the guest on the service.
    FSession->setGuests(RequestGuests());
}

void TRaRavadu::DeleteSelectedShares()
{
    QModelIndexList rows = selectionModel(PortalTree::Shares)->selectedRows();
    if (rows.isEmpty())
        return;
    // Sorted so that rows.first() is the topmost selected row.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // Worked out before anything is deleted, while the row still exists.
    const qint32 nextId = GetNextShareID(rows.first());
    const TRecShares shares = GetSelectedShares();
    const QString question =
        shares.size() == 1
            ? QStringLiteral("Are you sure you want to delete the selected Share?")
            : QStringLiteral("Are you sure you want to delete the selected %1 Shares?")
                  .arg(shares.size());
    // Any answer but Yes leaves everything untouched.
    if (showMessage(question, QStringLiteral("Confirm Share Delete"), MessageButtons::YesNo,
                    MessageIcon::Question, FMessageOwner) != IDYES)
        return;
    FCancel = false;
    FireProgress(QString(), FCancel, true);
    for (const TRecShare& share : shares) {
        FSession->UpdateGuestArrayRequestedSharesEx(share.Email, false);
        FSession->UpdateFolderArrayRequestedShares(share.FolderID, false);
        FireProgress(QStringLiteral("Deleting Share ") + ShownName(share.Email) +
                     QStringLiteral("..."));
        // A failed delete does not stop the loop; only FCancel does.
        RequestDeleteShare(share);
        ProcessPendingMessages();
        if (FCancel)
            break;
    }
    FireProgress();
    // The list is reloaded even after a cancel, so it shows what was really deleted.
    reloadSharesAfterChange(nextId);
}

} // namespace qs
