// Folder and file commands of the portal client: create, rename, delete,
// open in the web portal, folder templates.
#include "portal/PortalCore.h"

#include "dialogs/RenameFrm.h"
#include "frame/AppCorePrograms.h"
#include "frame/ui/AppCoreForms.h"
#include "platform/MessageService.h"
#include "portal/PortalFolderTemplate.h"
#include "portal/PortalNames.h"
#include "portal/PortalPump.h"
#include "portal/PortalText.h"
#include "portal/net/PortalUrls.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QUrl>

namespace qs {

namespace {

const QString kInvalidName = QStringLiteral("Invalid Name");
const QString kInvalidFolderName = QStringLiteral("Please enter a valid folder name");

// The node's tree parent for a folder below the top level, else no node.
QModelIndex parentNodeOf(const QModelIndex& node, const TRecFile& rec)
{
    return rec.ParentID != 0 ? node.parent() : QModelIndex();
}

// Whether node lies anywhere below (or is) ancestor.
bool isBelow(QModelIndex node, const QModelIndex& ancestor)
{
    const QModelIndex top = ancestor.siblingAtColumn(0);
    for (node = node.siblingAtColumn(0); node.isValid(); node = node.parent())
        if (node == top)
            return true;
    return false;
}

// Folders below AFolderID, each after the folders below it, from the
// depth-first listing (each folder before its sub-folders).
TRecFiles childrenFirst(qint32 AFolderID, const TRecFiles& APreOrder)
{
    QHash<qint32, TRecFiles> below;
    for (const TRecFile& f : APreOrder)
        below[f.ParentID].append(f);
    TRecFiles out;
    QSet<qint32> done;
    std::function<void(qint32)> walk = [&](qint32 id) {
        for (const TRecFile& f : below.value(id)) {
            if (done.contains(f.FileID))
                continue;
            done.insert(f.FileID);
            walk(f.FileID);
            out.append(f);
        }
    };
    walk(AFolderID);
    // Whatever the parent marks did not reach still goes, deepest listed last first.
    for (qsizetype i = APreOrder.size() - 1; i >= 0; --i)
        if (!done.contains(APreOrder[i].FileID)) {
            done.insert(APreOrder[i].FileID);
            out.append(APreOrder[i]);
        }
    return out;
}

} // namespace

// ---- lookups ---------------------------------------------------------------

TRecFile TRaRavadu::GetFolderFromArrayEx(qint32 AParentFileID, const QString& AName) const
{
    for (const TRecExFolder& f : FSession->PortalFolders())
        if (f.Data.ParentID == AParentFileID &&
            f.Data.Name.compare(AName, Qt::CaseInsensitive) == 0)
            return f.Data;
    return {};
}

TRecFile TRaRavadu::GetFolderFromArray(qint32 AFolderID) const
{
    return FSession->GetFolderFromArray(AFolderID);
}

TRecFile TRaRavadu::GetFileFromArray(qint32 AParentID, qint32 AFileID) const
{
    const int i = FSession->IndexOfFolder(AParentID);
    const int j = FSession->IndexOfFolderFile(AParentID, AFileID);
    if (i < 0 || j < 0)
        return {};
    return FSession->PortalFolders()[i].Children[j];
}

namespace {

// The chain of names from the top level down to ARecord, joined by ASep; a
// parent that is not known gives an empty name and ends the walk.
template <class NameOf>
QString nameChain(const PortalSession& s, TRecFile rec, const QString& ASep, NameOf nameOf)
{
    QString text = nameOf(rec);
    QSet<qint32> seen{rec.FileID};
    while (rec.ParentID > 0) {
        const qint32 parentId = rec.ParentID;
        rec = s.GetFolderFromArray(parentId);
        text = nameOf(rec) + ASep + text;
        // A cycle in the parent marks ends here too.
        if (rec.FileID == 0 || seen.contains(rec.FileID))
            break;
        seen.insert(rec.FileID);
    }
    return text;
}

} // namespace

QString TRaRavadu::GetFullURLName(qint32 AFileID, qint32 AParentID) const
{
    const TRecFile rec =
        AParentID != 0 ? GetFileFromArray(AParentID, AFileID) : GetFolderFromArray(AFileID);
    if (rec.FileID == 0)
        return {};
    return nameChain(*FSession, rec, QStringLiteral("-"),
                     [](const TRecFile& f) { return f.URLName; });
}

QString TRaRavadu::GetFullName(qint32 AFileID) const
{
    const TRecFile rec = GetFolderFromArray(AFileID);
    if (rec.FileID == 0)
        return {};
    return nameChain(*FSession, rec, QStringLiteral("\\"),
                     [](const TRecFile& f) { return f.Name; });
}

// ---- new folder --------------------------------------------------------------

TRecFile TRaRavadu::NewFolderCore(qint32 AParentFileID, const QString& AName,
                                  const TRecShares& AShares, bool AReloadShares)
{
    FireProgress(QStringLiteral("Adding New Folder... ") + AName);
    TRecFile result = GetFolderFromArrayEx(AParentFileID, AName);
    if (result.FileID == 0)
        result = RequestNewFolder(AParentFileID, AName);
    if (result.FileID > 0 && !AShares.isEmpty()) {
        TRecShares shares = AShares;
        for (TRecShare& s : shares) {
            s.FolderID = result.FileID;
            s.FolderName = result.Name;
        }
        if (AReloadShares)
            AddFolderShareCore(shares);
        else
            createFolderShares(shares);
    }
    return result;
}

TRecFile TRaRavadu::NewFolder(const QModelIndex& AParentNode, const QString& AName,
                              const TRecShares& AShares)
{
    if (AName.trimmed().isEmpty() || !IsValidFolderName(AName)) {
        showMessage(kInvalidFolderName, kInvalidName, MessageButtons::OK, MessageIcon::None,
                    suiteMainWindow());
        return {};
    }
    const QPersistentModelIndex parentNode(AParentNode.isValid() ? AParentNode.siblingAtColumn(0)
                                                                 : QModelIndex());
    const qint32 parentId = parentNode.isValid() ? FFolders->record(parentNode).FileID : 0;
    FSkipEndProgress = true;
    TRecFile result;
    {
        struct EndProgress {
            TRaRavadu* self;
            ~EndProgress()
            {
                self->FSkipEndProgress = false;
                self->FireProgress({}, self->FCancel, true);
            }
        } end{this};
        result = NewFolderCore(parentId, AName, AShares);
        LoadFolders(parentNode, true);
        SelectFolderNode(parentNode, result.FileID);
    }
    return result;
}

// ---- rename --------------------------------------------------------------------

void TRaRavadu::RenamedSelectedFolder()
{
    const QModelIndex node = selectedFolderNode();
    if (!node.isValid())
        return;
    const TRecFile rec = FFolders->record(node);
    const QPersistentModelIndex parentNode(parentNodeOf(node, rec));
    // The service's name is bare: the dialog neither splits nor checks it
    // against a local folder, and a folder's name keeps its dots.
    QString newName = rec.Name;
    if (!ShowRenameDialog(suiteMainWindow(), newName, false, true, false, nullptr, riBareFolder))
        return;
    if (RequestRenameFolderOrFile(rec.FileID, rec.ParentID, newName, rec.ContentType).FileID == 0)
        return;
    LoadFolders(parentNode, true);
    SelectFolderNode(parentNode, rec.FileID);
}

void TRaRavadu::RenamedSelectedFile()
{
    const TRecFile rec = GetSelectedFile();
    if (rec.FileID == 0)
        return;
    QString newName = rec.Name;
    if (!ShowRenameDialog(suiteMainWindow(), newName, false, true, false, nullptr, riBareFile))
        return;
    if (RequestRenameFolderOrFile(rec.FileID, rec.ParentID, newName, rec.ContentType).FileID == 0)
        return;
    LoadFolders(selectedFolderNode(), true);
    SelectFileNode(rec.FileID);
}

void TRaRavadu::RenamedSelectedNode()
{
    if (selectionModel(PortalTree::Files)->hasSelection())
        RenamedSelectedFile();
    else
        RenamedSelectedFolder();
}

// ---- delete --------------------------------------------------------------------

void TRaRavadu::DeleteSelectedFolder()
{
    const QModelIndex node = selectedFolderNode();
    if (!node.isValid())
        return;
    const TRecFile folder = FFolders->record(node);
    // The next node in tree order may lie below the folder and go with it;
    // then the first one after its branch (or before the folder) is taken.
    qint32 nextId = GetNextFolderID(node);
    if (nextId != 0 && FFolders->rowCount(node) > 0) {
        QModelIndex after = node.siblingAtColumn(0);
        while (after.isValid() && isBelow(after, node))
            after = FFolders->nextInTreeOrder(after);
        if (!after.isValid())
            after = FFolders->previousInTreeOrder(node.siblingAtColumn(0));
        nextId = after.isValid() ? FFolders->record(after).FileID : 0;
    }
    const QPersistentModelIndex parentNode(parentNodeOf(node, folder));
    if (showMessage(
            QStringLiteral("Are you sure you want to delete the folder \"") +
                ShownName(folder.Name) + QStringLiteral("\"?") + QStringLiteral("\n\n") +
                QStringLiteral("This action will also remove all of its contents and Shares."),
            QStringLiteral("Confirm Folder Delete"), MessageButtons::YesNo, MessageIcon::None,
            FMessageOwner) != IDYES)
        return;

    TRecFiles nested;
    GetNestedItems(folder.FileID, nested, true);
    auto deleteOne = [this](const TRecFile& f) {
        const TRecShares shares = FSession->GetSharesFromFolderArray(f.FileID);
        RequestDeleteFolderOrFile(f.FileID);
        for (const TRecShare& s : shares) {
            FSession->UpdateGuestArrayRequestedSharesEx(s.Email, false);
            FSession->UpdateFolderArrayRequestedShares(s.FolderID, false);
        }
    };
    // Children go before their parent: every request then finds its folder,
    // whether or not the service deletes a folder's contents with it.
    for (const TRecFile& sub : childrenFirst(folder.FileID, nested)) {
        FireProgress(QStringLiteral("Deleting Sub Folder ") + ShownName(sub.Name));
        deleteOne(sub);
    }
    FireProgress(QStringLiteral("Deleting Folder ") + ShownName(folder.Name));
    deleteOne(folder);
    FireProgress({}, FCancel, true);
    FSession->DeleteFolderFromArray(folder.FileID);
    LoadFolders(parentNode, true);
    SelectFolderNode(parentNode, nextId);
    // The folder's files no longer count against the account's storage.
    LoadItems(true);
}

void TRaRavadu::DeleteSelectedFiles()
{
    const TRecFiles files = GetSelectedFiles();
    if (files.isEmpty())
        return;
    QModelIndexList rows = selectionModel(PortalTree::Files)->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const qint32 nextId = GetNextFileID(rows.first());
    const QString question = files.size() == 1
                                 ? QStringLiteral("Are you sure you want to delete the file \"") +
                                       ShownName(files.first().Name) + QStringLiteral("\"?")
                                 : QStringLiteral("Are you sure you want to delete the selected ") +
                                       QString::number(files.size()) + QStringLiteral(" files?");
    if (showMessage(question, QStringLiteral("Confirm File Delete"), MessageButtons::YesNo,
                    MessageIcon::None, FMessageOwner) != IDYES)
        return;
    const QPersistentModelIndex folderNode(selectedFolderNode());
    FireProgress({}, FCancel, true);
    for (const TRecFile& f : files) {
        FireProgress(QStringLiteral("Deleting File ") + ShownName(f.Name) + QStringLiteral("..."));
        RequestDeleteFolderOrFile(f.FileID);
        ProcessPendingMessages();
        if (FCancel)
            break;
    }
    FireProgress({}, FCancel, true);
    LoadFolders(folderNode, true);
    SelectFileNode(nextId);
    // The account's storage figure follows what was deleted.
    LoadItems(true);
}

void TRaRavadu::DeleteSelectedNode()
{
    if (selectionModel(PortalTree::Files)->hasSelection())
        DeleteSelectedFiles();
    else
        DeleteSelectedFolder();
}

// ---- web portal ----------------------------------------------------------------

QString TRaRavadu::SelectedPortalPageUrl(bool AIsFile) const
{
    // Only the account's own https site below our web domain, named by a
    // plain host label, is ever opened.
    static const QRegularExpression hostLabel(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    const QString webDomain = FTransport->config().webDomain;
    const QString account = FSession->PortalAccount.Name;
    if (webDomain.isEmpty() || !hostLabel.match(account).hasMatch())
        return {};
    const QString site = QStringLiteral("https://") + account + u'.' + webDomain;
    const TRecFile folder = GetSelectedFolder();
    const QString path = AIsFile ? GetFullURLName(GetSelectedFile().FileID, folder.FileID)
                                 : GetFullURLName(folder.FileID, 0);
    if (path.trimmed().isEmpty())
        return site;
    return site + QStringLiteral("/main/files/") + encodeUrlValue(path);
}

bool TRaRavadu::OpenSelectedInPortal(bool AIsFile)
{
    const QString address = SelectedPortalPageUrl(AIsFile);
    return !address.isEmpty() && OpenWebPage(address, {});
}

// ---- folder templates -------------------------------------------------------------

namespace {

// Creates ANodes below AParentID, depth first; a folder that is known under
// its parent is reused. Names that are not valid folder names are collected
// in AInvalid and skipped with everything below them.
void createTemplateFolders(TRaRavadu& client, const FolderTemplateNodes& ANodes, qint32 AParentID,
                           QStringList& AInvalid)
{
    for (const FolderTemplateNode& node : ANodes) {
        client.FireProgress(QStringLiteral("Adding New Folder... ") + node.Name);
        if (client.cancelled())
            return;
        if (!IsValidFolderName(node.Name)) {
            AInvalid.append(node.Name);
            continue;
        }
        TRecFile folder = client.GetFolderFromArrayEx(AParentID, node.Name);
        if (folder.FileID == 0)
            folder = client.RequestNewFolder(AParentID, node.Name);
        if (folder.FileID > 0 && !node.Children.isEmpty())
            createTemplateFolders(client, node.Children, folder.FileID, AInvalid);
    }
}

} // namespace

void TRaRavadu::ApplyFolderTemplate(const QString& ATreeText)
{
    const QPersistentModelIndex folderNode(selectedFolderNode());
    const qint32 parentId = GetSelectedFolder().FileID;
    QStringList invalid;
    FSkipEndProgress = true;
    createTemplateFolders(*this, ParseFolderTemplate(ATreeText), parentId, invalid);
    FSkipEndProgress = false;
    FireProgress({}, FCancel, true);
    if (!invalid.isEmpty())
        showMessage(kInvalidFolderName + QStringLiteral("\n\n") + invalid.join(u'\n'), kInvalidName,
                    MessageButtons::OK, MessageIcon::None, suiteMainWindow());
    LoadFolders(folderNode, true);
}

} // namespace qs
