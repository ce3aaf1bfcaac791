/*
 * Brings the portal's folders and files, guests, members, account figures and shares from the
 * service into the session and the view models. LoadFolders is the main path: it fetches a level
 * (or reuses the session's copy), rebuilds that level in the session, fills the folder tree and
 * the sorted file list, then reloads the selected folder's shares. Event pumping inside a load can
 * start another load, so FIsLoadingFolders and FIsLoadingShares turn such calls away; a
 * turned-away folder load is parked in FPendingFolderLoad and run once the running one ends. Paged
 * and share listings drop each element that raises FRefusedRecords while it is read, then report
 * how many were dropped. The RequestedChildern and RequestedShares marks decide whether a later
 * look asks the service again or reuses what the session holds.
 */
#include "portal/PortalCore.h"

#include "platform/MessageService.h"
#include "portal/PortalPump.h"
#include "portal/PortalText.h"
#include "portal/net/PortalUrls.h"

#include <QTreeView>

namespace qs {

namespace {

// Clears a guard flag however the scope is left.
class GuardFlag {
public:
    // Sets the flag on construction and clears it in the destructor, so an exception or early
    // return still releases the guard; copying is deleted so that only one object clears the flag.
    explicit GuardFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~GuardFlag() { m_flag = false; }
    GuardFlag(const GuardFlag&) = delete;
    GuardFlag& operator=(const GuardFlag&) = delete;

private:
    bool& m_flag;
};

// Parses a '|'-separated list of ids, trimming each part and skipping empty or non-numeric parts;
// for example "3| 7||x" gives {3, 7}.
QSet<qint32> idsOf(const QString& checkedStr)
{
    QSet<qint32> ids;
    for (const QString& part : checkedStr.split(u'|', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint32 id = part.trimmed().toInt(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

TRecItem item(const QString& name, const QString& value)
{
    // Both name and value are cut to their first 255 characters.
    return TRecItem{name.left(255), value.left(255)};
}

} // namespace

// ---- folders and files -------------------------------------------------

void TRaRavadu::LoadFolders(const QModelIndex& ANode, bool AForce)
{
    // Nothing loads while the folder tree has not been placed.
    if (!isTreePlaced(PortalTree::Folders))
        return;
    // Pending events run before the guard is checked, so a load they start is the running one by
    // the time this call reaches the check.
    ProcessPendingMessages();
    // Held as a persistent column-0 index: if the row is removed while requests pump events, it
    // turns invalid, which is how nodeGone is detected further down.
    const QPersistentModelIndex node(ANode.isValid() ? ANode.siblingAtColumn(0) : QModelIndex());
    if (FIsLoadingFolders) {
        // Another load runs (we are inside its event pumping). A request for
        // a different folder is kept, and the latest one runs when it ends.
        const bool sameAsRunning =
            node.isValid() ? node == FLoadingFolderNode : !FLoadingFolderNode.isValid();
        // A non-forced request for the node already loading adds nothing and is dropped. There is
        // one pending slot, so a later request overwrites an earlier one: requests for folders A
        // then B while C loads leave only B to run.
        if (!sameAsRunning || AForce)
            FPendingFolderLoad = PendingFolderLoad{true, node, !node.isValid(), AForce};
        return;
    }
    // Clearing the model on a top-level load drops the selection, so the selected folder is kept
    // here and selected again by id afterwards.
    const TRecFile remembered = GetSelectedFolder();
    qint32 parent = 0;
    {
        GuardFlag guard(FIsLoadingFolders);
        FLoadingFolderNode = node;
        bool force = AForce;
        bool wasRequested = false;
        // A folder whose children were never requested is fetched even without AForce. The mark is
        // set before the request and its old value kept, so that a failed listing can put it back.
        if (node.isValid()) {
            const TRecFile& rec = FFolders->record(node);
            parent = rec.FileID;
            wasRequested = rec.RequestedChildern;
            force = AForce || !rec.RequestedChildern;
            FFolders->setRequestedChildern(node, true);
        } else if (AForce) {
            FireProgress(QStringLiteral("Loading Guests..."));
            TRecExGuests guests = RequestGuests();
            if (FLastListing != ListingEnd::Failed)
                FSession->setGuests(guests);
        }
        TRecFiles records;
        ListingEnd listed = ListingEnd::Complete;
        // Without force, the level comes from the session's copy and counts as complete.
        if (force) {
            FireProgress(QStringLiteral("Loading Folders..."));
            records = RequestFoldersAndFiles(parent);
            listed = FLastListing;
        } else {
            records = FSession->GetFiles(parent);
        }
        if (QTreeView* v = view(PortalTree::Folders))
            v->setFocus();
        // The folder may have gone while the request ran.
        const bool nodeGone = ANode.isValid() && !node.isValid();
        if (listed == ListingEnd::Failed) {
            // The lists stay as they were, and the folder is asked for again next time.
            if (node.isValid())
                FFolders->setRequestedChildern(node, wasRequested);
        } else if (!nodeGone) {
            if (force) {
                // The listing replaces what the session knew of this level.
                if (node.isValid()) {
                    FFolders->removeChildren(node);
                    FSession->clearFolderChildren(parent);
                } else {
                    // A top-level listing replaces every folder the session knew, not just the top
                    // level.
                    FSession->clearFolders();
                }
                for (const TRecFile& r : std::as_const(records))
                    FSession->AddFolderToArray(r);
                // Part of a list is not worth keeping as the folder's contents.
                if (node.isValid() && listed == ListingEnd::Cancelled)
                    FFolders->setRequestedChildern(node, false);
            }
            // The whole folder model is cleared because appendFolders to an invalid node then
            // rebuilds the top level.
            if (!node.isValid())
                FFolders->clear();
            const QString filter = FFolderFilter;
            // The folder filter applies only at the top level and only to folders; files are never
            // filtered.
            const bool filtered = parent == 0 && !filter.trimmed().isEmpty();
            TRecFiles folders;
            TRecFiles files;
            // Sized once: a list grown by appends is moved by realloc as it
            // grows, and on some virtual machines each moved page then costs
            // a trap when first read (a fifth of a second for a million rows).
            files.reserve(records.size());
            for (const TRecFile& r : std::as_const(records)) {
                if (r.IsFolder) {
                    if (!filtered || r.Name.contains(filter, Qt::CaseInsensitive))
                        folders.append(r);
                } else {
                    files.append(r);
                }
            }
            FFolders->appendFolders(node, folders);
            // In the order the header shows; rows listed before keep their places.
            FFiles->setRowsSorted(std::move(files), FFilesSortColumn, FFilesSortOrder);
            if (node.isValid()) {
                // The flag marks this selection as made by the load; the pending-load step below
                // checks the same flag before it selects.
                FSelectingFolder = true;
                selectIndex(PortalTree::Folders, node);
                FSelectingFolder = false;
                if (QTreeView* v = view(PortalTree::Folders))
                    v->expand(node);
                // The expand mark follows the rows actually loaded, so a folder listed empty loses
                // its mark.
                FFolders->setHasChildrenMark(node, FFolders->rowCount(node) > 0);
            }
        }
        // Shares are fetched from the service again only when the load itself was forced;
        // otherwise the session's copy may serve.
        LoadSharesFromSelectedFolder(AForce);
        // Cleared inside the guarded scope, so a pending request compared later finds no running
        // node.
        FLoadingFolderNode = QPersistentModelIndex();
    }
    // Only a top-level load reselects, and only a folder that was itself at the top level.
    if (parent == 0 && remembered.FileID != 0 && remembered.ParentID == 0)
        SelectFolderNode({}, remembered.FileID);
    FireProgress();

    // Runs after the guard is released so the recursive call is not parked again; the slot is
    // emptied first, so a request made during that call is parked afresh.
    if (FPendingFolderLoad.set) {
        const PendingFolderLoad next = FPendingFolderLoad;
        FPendingFolderLoad = PendingFolderLoad{};
        // A folder that went meanwhile has nothing left to load.
        if (next.topLevel || next.node.isValid()) {
            // The pending node is selected in the tree before its load, unless a selection made by
            // a load is under way.
            if (next.node.isValid() && !FSelectingFolder) {
                FSelectingFolder = true;
                selectIndex(PortalTree::Folders, next.node);
                FSelectingFolder = false;
            }
            LoadFolders(next.node, next.force);
        }
    }
}

TRecFiles TRaRavadu::RequestFoldersAndFiles(qint32 AFileID)
{
    // Folder ids above zero list that folder's children; zero or below lists the root. Callers
    // read FLastListing afterwards to learn whether the listing failed, was cancelled or
    // completed.
    Initialize();
    TRecFiles result;
    PagedList list;
    list.url = [this, AFileID](int page) {
        return AFileID > 0 ? ChildrenPageUrl(*FSession, QString::number(AFileID), page)
                           : RootFilesPageUrl(*FSession, page);
    };
    list.message = QStringLiteral("Error in Loading Folders. Check User Account Rights.");
    list.messageOnFetch = true;
    list.progress = QStringLiteral("Loading Folders...");
    const int refusedBefore = FRefusedRecords;
    // An element counts as refused when reading it raised FRefusedRecords; it is then left out of
    // the result.
    list.element = [this, &result](const json& e) {
        const int before = FRefusedRecords;
        TRecFile f = JSONToFile(e);
        if (FRefusedRecords == before)
            result.append(std::move(f));
    };
    // Refused elements are reported only when the listing did not fail, and the count covers just
    // this call.
    if (RequestPages(list) != ListingEnd::Failed)
        reportRefusedRecords(list.message, FRefusedRecords - refusedBefore);
    return result;
}

TRecFile TRaRavadu::RequestSingleFolder(qint32 AFileID)
{
    TRecFile r;
    // Ids of zero or below return an empty record with no placeholder name.
    if (AFileID <= 0)
        return r;
    const auto obj =
        GetJSONObject(FTransport->HttpGet(FileUrl(*FSession, QString::number(AFileID))), {});
    if (obj)
        r = JSONToFile(*obj);
    // An unreadable reply or a record without a name gives a record named as not found.
    if (r.Name.isEmpty())
        r.Name = QStringLiteral("[Folder Not Found]");
    return r;
}

void TRaRavadu::getNestedItems(qint32 AFolderID, TRecFiles& AItems, bool AOnlyFolders,
                               QSet<qint32>& AVisited)
{
    // Builds a depth-first listing in which each folder comes before its sub-folders; each folder
    // costs one paged request. With AOnlyFolders false, files are collected too and are never
    // descended into.
    AVisited.insert(AFolderID);
    for (const TRecFile& child : RequestFoldersAndFiles(AFolderID)) {
        if (!AOnlyFolders || child.IsFolder)
            AItems.append(child);
        // A folder met twice (a service listing a folder below itself) is not entered again.
        if (child.IsFolder && child.FileID > 0 && !AVisited.contains(child.FileID))
            getNestedItems(child.FileID, AItems, AOnlyFolders, AVisited);
    }
}

void TRaRavadu::GetNestedItems(qint32 AFolderID, TRecFiles& AItems, bool AOnlyFolders)
{
    FireProgress(QStringLiteral("Locating Items..."));
    // The visited set lives for one whole walk, so a folder listed under several parents is
    // entered only once.
    QSet<qint32> visited;
    getNestedItems(AFolderID, AItems, AOnlyFolders, visited);
}

// ---- guests, members, account ------------------------------------------

TRecExGuests TRaRavadu::RequestGuests()
{
    // Refused elements are skipped and counted; elements that JSONToGuest marks as failed are
    // dropped without counting and lead to one message after the list.
    Initialize();
    TRecExGuests result;
    bool unreadable = false;
    PagedList list;
    list.url = [this](int page) { return GuestsPageUrl(*FSession, page); };
    list.message = QStringLiteral("Error in Loading Guests. Check User Account Rights.");
    list.messageOnFetch = true;
    list.progress = QStringLiteral("Loading Guests...");
    const int refusedBefore = FRefusedRecords;
    list.element = [this, &result, &unreadable](const json& e) {
        const int before = FRefusedRecords;
        bool failed = false;
        const TRecGuest g = JSONToGuest(e, &failed);
        if (FRefusedRecords != before)
            return;
        if (failed)
            unreadable = true;
        else
            result.append(TRecExGuest{g, {}});
    };
    if (RequestPages(list) != ListingEnd::Failed)
        reportRefusedRecords(list.message, FRefusedRecords - refusedBefore);
    if (unreadable)
        showMessage(QStringLiteral("error"), QStringLiteral("Message"), MessageButtons::OK,
                    MessageIcon::None, FMessageOwner);
    return result;
}

void TRaRavadu::LoadGuests(bool AForce, qint32 ASelGuestID, const QString& ACheckedStr)
{
    if (!isTreePlaced(PortalTree::Guests))
        return;
    ProcessPendingMessages();
    // Zero keeps the guest selected now; a positive id is selected again after the rows are
    // rebuilt.
    if (ASelGuestID == 0)
        ASelGuestID = GetSelectedGuest().ID;
    if (AForce) {
        FireProgress(QStringLiteral("Loading Guests..."));
        const TRecExGuests guests = RequestGuests();
        // A list that failed leaves the guests as they were.
        if (FLastListing == ListingEnd::Failed) {
            FireProgress();
            return;
        }
        FSession->setGuests(guests);
    }
    FGuests->clear();
    // Guests checked before are listed even when the filter does not match them, so checks survive
    // filtering: with filter "ann", a checked guest named Bob still shows.
    const QSet<qint32> checkedBefore = idsOf(ACheckedStr);
    const QString filter = FGuestFilter;
    const bool filtered = !filter.trimmed().isEmpty();
    TRecGuests rows;
    QList<bool> boxes;
    QList<bool> checked;
    for (const TRecExGuest& g : FSession->PortalGuests()) {
        const bool wasChecked = checkedBefore.contains(g.Data.ID);
        const bool listed = !filtered || g.Data.Name.contains(filter, Qt::CaseInsensitive) ||
                            g.Data.Email.contains(filter, Qt::CaseInsensitive) || wasChecked;
        if (!listed)
            continue;
        rows.append(g.Data);
        // Every listed row gets a check box, ticked only if its id was in ACheckedStr.
        boxes.append(true);
        checked.append(wasChecked);
    }
    FGuests->setRows(rows, boxes, checked);
    FireProgress();
    if (ASelGuestID > 0)
        SelectGuestNode(ASelGuestID);
}

void TRaRavadu::LoadUsers(bool AForce, qint32 ASelUserID)
{
    if (!isTreePlaced(PortalTree::Users))
        return;
    ProcessPendingMessages();
    // As with guests, zero keeps the selected member and a failed forced listing leaves the list
    // and the view untouched.
    if (ASelUserID == 0)
        ASelUserID = GetSelectedUser().ID;
    if (AForce) {
        FireProgress(QStringLiteral("Loading Users..."));
        const TRecUsers users = RequestUsers();
        if (FLastListing == ListingEnd::Failed) {
            FireProgress();
            return;
        }
        FSession->PortalUsers = users;
    }
    FUsers->clear();
    FUsers->setRows(FSession->PortalUsers);
    FireProgress();
    if (ASelUserID > 0)
        SelectUserNode(ASelUserID);
    // The account rows are refreshed with the same force, so a forced member load also rereads the
    // quota.
    LoadItems(AForce);
}

void TRaRavadu::LoadItems(bool AForce)
{
    // The account rows stand beside the member list and follow its placing.
    if (!isTreePlaced(PortalTree::Users))
        return;
    ProcessPendingMessages();
    PortalSession& s = *FSession;
    if (AForce) {
        // A quota that could not be read leaves the figures as they were.
        const TRecQuota quota = RequestQuota();
        // A quota with no positive account id is taken as unreadable and discarded.
        if (quota.AccountID > 0)
            s.PortalQuota = quota;
    }
    // Six fixed rows; "Users" reads, for example, "3 of 10", and "Storage" joins two formatted
    // sizes with " of ".
    const TRecItems rows{
        item(QStringLiteral("Name"), s.PortalAccount.FriendlyName),
        item(QStringLiteral("User Login"), s.PortalAccount.Subdomain),
        item(QStringLiteral("Guest Login"), s.PortalAccount.Subdomain + QStringLiteral("/shares")),
        item(QStringLiteral("Current User"), s.PortalUserName),
        item(QStringLiteral("Users"),
             QStringLiteral("%1 of %2").arg(s.PortalQuota.MembersUsed).arg(s.PortalQuota.Members)),
        item(QStringLiteral("Storage"), FormatStorageSize(s.PortalQuota.StorageUsed) +
                                            QStringLiteral(" of ") +
                                            FormatStorageSize(s.PortalQuota.Storage)),
    };
    FItems->setRows(rows);
}

// ---- shares --------------------------------------------------------------

void TRaRavadu::UpdateSharesColumns()
{
    // Column 0 is hidden in both modes; guest mode shows only column 3, folder mode shows columns
    // 1 and 2.
    if (FIsGuestShare) {
        FShares->setColumnHidden(0, true);
        FShares->setColumnHidden(1, true);
        FShares->setColumnHidden(2, true);
        FShares->setColumnHidden(3, false);
    } else {
        FShares->setColumnHidden(0, true);
        FShares->setColumnHidden(3, true);
        FShares->setColumnHidden(1, false);
        FShares->setColumnHidden(2, false);
    }
    syncColumns(PortalTree::Shares);
}

void TRaRavadu::LoadSharesCore(TRecShares& AShares)
{
    // Each share's guest name is looked up in the session's guests just before the rows are set,
    // so the names follow the latest guest list.
    UpdateSharesColumns();
    for (TRecShare& share : AShares)
        share.GuestName = FSession->GetGuestOfShare(share).Name;
    FShares->setRows(AShares);
}

TRecShares TRaRavadu::GetInheritedSharesFromFolderArray(qint32 AFolderID) const
{
    TRecShares out;
    // Walks up the parent chain in the session, nearest ancestor first, appending each ancestor's
    // shares as marked copies; the session's own shares are not changed.
    TRecFile current = FSession->GetFolderFromArray(AFolderID);
    // Each ancestor once, so a parent chain that loops still ends.
    QSet<qint32> seen{AFolderID};
    while (current.ParentID > 0 && !seen.contains(current.ParentID)) {
        seen.insert(current.ParentID);
        for (TRecShare share : FSession->GetSharesFromFolderArray(current.ParentID)) {
            share.IsInherited = true;
            out.append(share);
        }
        current = FSession->GetFolderFromArray(current.ParentID);
    }
    return out;
}

void TRaRavadu::AddInheritedShares(qint32 AFolderID, TRecShares& AShares)
{
    AShares += GetInheritedSharesFromFolderArray(AFolderID);
}

void TRaRavadu::loadSharesFrame(const std::function<void(TRecShares&)>& fill)
{
    // The guard turns away share loads started while fill() pumps events, and the view is emptied
    // before any request runs.
    GuardFlag guard(FIsLoadingShares);
    FShares->clear();
    UpdateSharesColumns();
    TRecShares shares;
    fill(shares);
    LoadSharesCore(shares);
    FireProgress();
}

void TRaRavadu::LoadSharesFromSelectedFolder(bool AForce)
{
    ProcessPendingMessages();
    // Folder shares are not loaded while the pane shows a guest's shares.
    if (FIsLoadingShares || FIsGuestShare)
        return;
    loadSharesFrame([this, AForce](TRecShares& shares) {
        const TRecFile folder = GetSelectedFolder();
        if (folder.FileID <= 0)
            return;
        const int i = FSession->IndexOfFolder(folder.FileID);
        // The session's copy is used unless forced, unless the folder is unknown to the session,
        // or unless its shares were never fetched.
        if (!AForce && i >= 0 && FSession->PortalFolders()[i].Data.RequestedShares) {
            shares = FSession->GetSharesFromFolderArray(folder.FileID);
        } else {
            FireProgress(QStringLiteral("Loading Shares..."));
            bool ok = false;
            shares = RequestSharesFromFolder(folder, &ok);
            // A failed fetch stays unmarked, so the next look asks again.
            if (ok)
                FSession->UpdateFolderArrayRequestedShares(folder.FileID, true);
        }
        // Inherited shares are added on either path and exist only in the rows shown.
        if (FSession->PortalSettings.ShowInherited)
            AddInheritedShares(folder.FileID, shares);
    });
}

void TRaRavadu::LoadSharesFromSelectedGuest(bool AForce)
{
    ProcessPendingMessages();
    if (FIsLoadingShares || !FIsGuestShare)
        return;
    loadSharesFrame([this, AForce](TRecShares& shares) {
        const TRecGuest guest = GetSelectedGuest();
        if (guest.ID <= 0)
            return;
        const int i = FSession->IndexOfGuest(guest.ID);
        if (!AForce && i >= 0 && FSession->PortalGuests()[i].Data.RequestedShares) {
            shares = FSession->GetSharesFromGuestArray(guest.ID);
        } else {
            FireProgress(QStringLiteral("Loading Shares..."));
            bool ok = false;
            shares = RequestSharesFromGuest(guest, &ok);
            if (ok)
                FSession->UpdateGuestArrayRequestedShares(guest.ID, true);
        }
    });
}

void TRaRavadu::LoadSharesFromFolderID(qint32 AFolderID)
{
    ProcessPendingMessages();
    if (FIsLoadingShares || FIsGuestShare)
        return;
    loadSharesFrame([this, AFolderID](TRecShares& shares) {
        // No force switch here: a folder marked as fetched is served from the session, and an
        // unknown folder id gives an empty list.
        if (AFolderID <= 0)
            return;
        const TRecFile folder = FSession->GetFolderFromArray(AFolderID);
        if (folder.RequestedShares) {
            shares = FSession->GetSharesFromFolderArray(AFolderID);
        } else {
            FireProgress(QStringLiteral("Loading Shares..."));
            shares = RequestSharesFromFolder(folder);
        }
    });
}

TRecShares TRaRavadu::RequestSharesFromFolder(const TRecFile& AFolder, bool* AOk)
{
    Initialize();
    if (AOk)
        *AOk = false;
    if (AFolder.FileID == 0)
        return {};
    // The mark is cleared before the request, so a fetch that fails stays unmarked until a caller
    // sets it again.
    FSession->UpdateFolderArrayRequestedShares(AFolder.FileID, false);
    return requestShares(FolderSharesUrl(*FSession, QString::number(AFolder.FileID)), AOk,
                         [&](TRecShare& share) {
                             share.FolderID = AFolder.FileID;
                             share.FolderName = AFolder.Name;
                             FSession->AddShareToFolder(AFolder.FileID, share);
                         });
}

TRecShares TRaRavadu::RequestSharesFromGuest(const TRecGuest& AGuest, bool* AOk)
{
    Initialize();
    if (AOk)
        *AOk = false;
    if (AGuest.ID == 0)
        return {};
    FSession->UpdateGuestArrayRequestedShares(AGuest.ID, false);
    return requestShares(GuestSharesUrl(*FSession, QString::number(AGuest.ID)), AOk,
                         [&](TRecShare& share) { FSession->AddShareToGuest(AGuest.ID, share); });
}

// One share list: every readable share goes through keep() (which files it
// in the session) and into the result; AOk tells whether the list arrived.
TRecShares TRaRavadu::requestShares(const QString& AUrl, bool* AOk,
                                    const std::function<void(TRecShare&)>& keep)
{
    TRecShares result;
    // An unreadable list is reported once and returns empty with AOk left false.
    const auto arr = GetJSONArray(FTransport->HttpGet(AUrl), {});
    if (!arr) {
        reportUnreadableList(QStringLiteral("Error in Loading Shares. Check User Account Rights."));
        return result;
    }
    const int refusedBefore = FRefusedRecords;
    for (const json& e : *arr) {
        // Each element starts with no error recorded, so IsJSONError judges this element alone.
        FRecError = TRecError{};
        // Non-objects and error objects are skipped without counting as refused.
        if (!e.is_object() || IsJSONError(e))
            continue;
        const int before = FRefusedRecords;
        TRecShare share = JSONToShare(e);
        if (FRefusedRecords != before)
            continue;
        keep(share);
        result.append(share);
    }
    reportRefusedRecords(QStringLiteral("Error in Loading Shares. Check User Account Rights."),
                         FRefusedRecords - refusedBefore);
    // AOk means the list arrived; it is set even when some elements were skipped or refused.
    if (AOk)
        *AOk = true;
    return result;
}

} // namespace qs
