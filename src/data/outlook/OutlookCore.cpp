/*
 * Connects to the mail client and reads its folder tree and its contacts for the cabinets.
 * TOutlookCore makes the connection, retrying and falling back to a fresh client instance.
 * NameSpaceHolder lets the free functions use either a caller's namespace or a connection of their
 * own that ends with the holder. GetOutlookFolders walks each top folder through the recursive
 * EnumOutlookFolders, which share one list of seen entry identifiers, so no folder is entered
 * twice. UpdateContactFolders turns the matches into records that keep each folder's earlier
 * status, and FindOutlookContacts turns one cabinet's bound folder into drawers; every long step
 * reports to the shared progress object and stops on its Cancel.
 */
#include "data/outlook/OutlookCore.h"

#include "data/DataLog.h"
#include "data/cabinets/Cabinets.h"
#include "data/cabinets/TemplatesTree.h"
#include "frame/AppCorePrograms.h"
#include "frame/AppCoreText.h"
#include "frame/MyUtilsPaths.h"
#include "frame/ProgressCore.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>

namespace qs {

namespace {

// Number of rounds in ConnectToOutlook; each round tries the current component, then a new
// instance.
constexpr int kConnectTries = 5;
constexpr int kConnectFailPauseMs = 2000;
constexpr int kContactErrorPauseMs = 1000;
constexpr int kFinishedWaitMs = 100;

// Entry identifiers are compared without case.
bool containsText(const QStringList& AList, const QString& AText)
{
    return AList.contains(AText, Qt::CaseInsensitive);
}

// Archive Folders and SharePoint Lists are always skipped. With AIncludePublic false, any name
// containing "Public Folders" or an @ is skipped as well.
bool isSkippedTopFolder(const QString& AName, bool AIncludePublic)
{
    if (AName.compare(u"Archive Folders", Qt::CaseInsensitive) == 0 ||
        AName.compare(u"SharePoint Lists", Qt::CaseInsensitive) == 0)
        return true;
    // Public folders and other users' mailboxes only when asked for.
    return !AIncludePublic &&
           (AName.contains(u"Public Folders", Qt::CaseInsensitive) || AName.contains(u'@'));
}

// A contact's own drawer path comes from data other people can edit, so it
// may only name a folder below the cabinets' root.
QString acceptedDrawerPath(const QString& AValue, const QString& ARoot)
{
    const QString value = AValue.trimmed();
    if (value.isEmpty() || ARoot.trimmed().isEmpty() || !IsFullPath(value))
        return {};
    const QString path = QDir::cleanPath(value);
    const QString root = QDir::cleanPath(ARoot.trimmed());
    // The trailing slash keeps a sibling such as C:/CabsOld from matching the root C:/Cabs.
    // Cleaning first resolves "..", so C:/Cabs/../Other becomes C:/Other and fails. The size test
    // rejects the root itself, and the comparison is case sensitive.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return path.startsWith(prefix) && path.size() > prefix.size() ? path : QString();
}

// A namespace for one operation: the caller's, or one from a connection
// made here, closed when the holder goes.
class NameSpaceHolder {
public:
    // A given namespace is used as it is. Otherwise a failed connection leaves get() null, and
    // callers must check it.
    explicit NameSpaceHolder(MailNameSpace* AGiven) : m_nameSpace(AGiven)
    {
        if (m_nameSpace)
            return;
        m_core = std::make_unique<TOutlookCore>();
        if (m_core->ConnectToOutlook())
            m_nameSpace = m_core->NameSpace();
    }
    MailNameSpace* get() const { return m_nameSpace; }

private:
    // Owns the connection made here; its destructor disconnects and resets the namespace that
    // get() returned, so that pointer must not outlive the holder.
    std::unique_ptr<TOutlookCore> m_core;
    MailNameSpace* m_nameSpace = nullptr;
};

} // namespace

// ---- TOutlookCore --------------------------------------------------------------------------

TOutlookCore::TOutlookCore(MailApplication* AOutlookApp)
    : FOutlookApp(AOutlookApp), FCreatedOutlookApp(AOutlookApp == nullptr)
{
    // Without an installed client, ConnectToOutlook returns false at once.
    FHasOutlook = mailClient().isInstalled();
}

TOutlookCore::~TOutlookCore()
{
    // Disconnects only a component this object created.
    DisconnectOutlook();
}

// Replacing FOwnedApp frees any component made on an earlier try; FOutlookApp then points at the
// new one.
void TOutlookCore::createOwnApp()
{
    FOwnedApp = mailClient().createApplication();
    FOutlookApp = FOwnedApp.get();
    // A component made here is ours to disconnect, even one that replaced
    // the caller's after a failed try.
    FCreatedOutlookApp = true;
}

// In each round, the current component (made here if there is none) is connected. On failure it is
// disconnected, and a new component connects to a new instance. A namespace that cannot be opened
// does not fail the connection: NameSpace() is then null. After five failed rounds the two-second
// pause runs and FHasOutlook stays false, so later calls return false at once.
bool TOutlookCore::ConnectToOutlook()
{
    if (!FHasOutlook)
        return false;
    bool connected = false;
    for (int t = 0; t < kConnectTries && !connected; ++t) {
        try {
            if (!FOutlookApp)
                createOwnApp();
            FOutlookApp->connect();
            FVersion = FOutlookApp->version();
            connected = true;
        } catch (const std::exception& e) {
            qCWarning(lcData) << "Mail client: connect failed:" << e.what();
            // A failed disconnect is logged and ignored, so that the new-instance attempt still
            // runs.
            try {
                if (FOutlookApp)
                    FOutlookApp->disconnect();
            } catch (const std::exception& d) {
                qCWarning(lcData) << "Mail client: disconnect failed:" << d.what();
            }
            try {
                createOwnApp();
                FOutlookApp->connectToNew(kOutlookClassName);
                FVersion = FOutlookApp->version();
                connected = true;
            } catch (const std::exception& n) {
                qCWarning(lcData) << "Mail client: connect to a new instance failed:" << n.what();
            }
        }
    }
    if (!connected) {
        clock().sleep(kConnectFailPauseMs);
        FHasOutlook = false;
        return false;
    }
    try {
        FNameSpace = FOutlookApp->nameSpace(QStringLiteral("MAPI"));
    } catch (const std::exception&) {
        FNameSpace.reset();
    }
    FHasOutlook = true;
    FIsConnected = true;
    return true;
}

// A caller's component is left connected and keeps its namespace; only IsConnected drops.
void TOutlookCore::DisconnectOutlook()
{
    if (!FHasOutlook)
        return;
    FIsConnected = false;
    if (FCreatedOutlookApp && FOutlookApp) {
        try {
            FOutlookApp->disconnect();
        } catch (const std::exception& e) {
            qCWarning(lcData) << "Mail client: disconnect failed:" << e.what();
        }
        FNameSpace.reset();
    }
}

// ---- folders -------------------------------------------------------------------------------

QString GetTopFolderName(MailFolder& AFolder)
{
    // Climbs parents until none is left; a folder without a parent gives its own name.
    std::shared_ptr<MailFolder> top = AFolder.parent();
    if (!top)
        return AFolder.name();
    while (std::shared_ptr<MailFolder> up = top->parent())
        top = std::move(up);
    return top->name();
}

void GetOutlookFolders(int AItemType, MailNameSpace& ANameSpace, bool AIncludePublic,
                       bool AStopAtMatch, QString& AError, TMAPIFolderArray& AFolders)
{
    // step and i name the stage and the top folder reached for the error text. For example, "Line:
    // 3; Folder Index: 2" means reading the second top folder threw.
    QString step = QStringLiteral("1");
    int i = 0;
    try {
        DebugTrace(QStringLiteral("GetMAPIFolders - Begin"));
        // Deleted items and everything below them count as seen.
        QStringList seen;
        // Marking the deleted items folder as seen keeps the walk from ever entering it or
        // anything below it.
        if (std::shared_ptr<MailFolder> deleted = ANameSpace.defaultFolder(mailDeletedItemsFolder))
            seen.append(deleted->entryId());
        step = QStringLiteral("2");
        const int count = ANameSpace.folderCount();
        DebugTrace(QStringLiteral("Folder Count: ") + QString::number(count));
        // Folder indices in the client start at 1.
        for (i = 1; i <= count; ++i) {
            step = QStringLiteral("3");
            std::shared_ptr<MailFolder> top = ANameSpace.folder(i);
            const QString name = top->name();
            DebugTrace(QString::number(i) + QStringLiteral(": ") + name);
            step = QStringLiteral("4");
            if (isSkippedTopFolder(name, AIncludePublic))
                continue;
            step = QStringLiteral("5");
            EnumOutlookFolders(AItemType, *top, seen, AStopAtMatch, AError, AFolders);
            if (GetProgress().Cancelled())
                break;
        }
        step = QStringLiteral("6");
        DebugTrace(QStringLiteral("GetMAPIFolders - End"));
    } catch (const std::exception&) {
        // Any text here makes UpdateContactFolders keep its saved list.
        AError += u'\n' + QStringLiteral("Line: %1; Folder Index: %2").arg(step).arg(i);
    }
}

void EnumOutlookFolders(int AItemType, MailFolder& AFolder, QStringList& ASeen, bool AStopAtMatch,
                        QString& AError, TMAPIFolderArray& AFolders)
{
    int i = 0;
    try {
        const int count = AFolder.folderCount();
        for (i = 1; i <= count; ++i) {
            std::shared_ptr<MailFolder> sub = AFolder.folder(i);
            const QString name = sub->name();
            // Search results folders are skipped by their lowercased name.
            if (name.toLower() == u"search results")
                continue;
            const QString entryId = sub->entryId();
            if (containsText(ASeen, entryId))
                continue;
            // The folder is marked before its subfolders are walked, so a folder reached again
            // later is skipped.
            ASeen.append(entryId);
            GetProgress().Outlook(QStringLiteral("Searching for Folders: ") + name, 0);
            if (GetProgress().Cancelled())
                break;
            bool searchBelow = true;
            // An item type of -1 matches no folder, so the whole tree is walked and nothing is
            // added. AStopAtMatch stops the descent below a matching folder.
            if (AItemType >= 0 && sub->defaultItemType() == AItemType) {
                AFolders.append(sub);
                DebugTrace(QStringLiteral("--") + name + QStringLiteral(" : ") +
                           GetTopFolderName(*sub));
                searchBelow = !AStopAtMatch;
            }
            if (searchBelow && sub->folderCount() > 0) {
                EnumOutlookFolders(AItemType, *sub, ASeen, AStopAtMatch, AError, AFolders);
                if (GetProgress().Cancelled())
                    break;
            }
        }
    } catch (const std::exception&) {
        // The walk of this folder ends at subfolder i, but the caller's loop goes on with its
        // siblings.
        QString name;
        try {
            name = AFolder.name();
        } catch (const std::exception& e) {
            qCWarning(lcData) << "Mail client: folder name unreadable:" << e.what();
        }
        AError += u'\n' + QStringLiteral("EnumFolder: %1; Count: %2").arg(name).arg(i);
    }
}

void FoldersToRecords(const TMAPIFolderArray& AFolders, TRecOutlookFolders& ARecords)
{
    ARecords.clear();
    for (const std::shared_ptr<MailFolder>& f : AFolders) {
        TRecOutlookFolder rec;
        rec.Name = f->name();
        rec.Parent = GetTopFolderName(*f);
        // New records start with status 0; UpdateContactFolders copies over known statuses.
        rec.StatusID = 0;
        rec.EntryID = f->entryId();
        rec.StoreID = f->storeId();
        ARecords.append(rec);
    }
}

void UpdateContactFolders(MailNameSpace* ANameSpace, bool AIncludePublic)
{
    TProgress& progress = GetProgress();
    // Clears an earlier Cancel so that this walk is not stopped at once.
    progress.SetCancelled(false);
    progress.Outlook(QStringLiteral("Connecting to Outlook..."), 0);
    try {
        NameSpaceHolder ns(ANameSpace);
        if (ns.get()) {
            progress.Outlook(QStringLiteral("Finding Outlook Contact Folders..."), 0);
            QString error;
            TMAPIFolderArray folders;
            // false keeps descending below matches, so contact folders nested in contact folders
            // are listed too.
            GetOutlookFolders(mailContactItem, *ns.get(), AIncludePublic, false, error, folders);
            // A partial walk would drop folders that cabinets are bound to:
            // the saved list stays.
            if (error.isEmpty() && !progress.Cancelled()) {
                TRecOutlookFolders records;
                FoldersToRecords(folders, records);
                TCabinets& cabs = GetCabinets();
                // The saved list is loaded so that each folder found can be matched to its old
                // record by entry and store identifiers.
                cabs.LoadOutlookFolders();
                for (TRecOutlookFolder& rec : records) {
                    const int old = cabs.GetContactFolderIndex(rec.EntryID, rec.StoreID);
                    if (old >= 0)
                        rec.StatusID = cabs.ContactFolders[old].StatusID;
                }
                // The whole list is replaced: folders no longer found drop out, and new ones keep
                // status 0.
                cabs.ContactFolders = records;
                cabs.SaveContactFolders();
            } else if (!error.isEmpty()) {
                DebugTrace(QStringLiteral("Contact folders not updated:") + error);
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcData) << "Mail client: contact folders not updated:" << e.what();
    }
    // Reached on every path, because exceptions are caught above.
    progress.Finished(kFinishedWaitMs);
}

// ---- contacts ------------------------------------------------------------------------------

bool GetContactFolderOfCabinet(MailNameSpace& ANameSpace, const TCabinet& ACabinet,
                               std::shared_ptr<MailFolder>& AFolder)
{
    // Reset first, so a false result always leaves AFolder empty.
    AFolder.reset();
    const TRecCabinet& rec = ACabinet.Data();
    if (rec.EntryID.isEmpty())
        return false;
    try {
        AFolder = ANameSpace.folderFromId(rec.EntryID, rec.StoreID);
    } catch (const std::exception&) {
        AFolder.reset();
    }
    return AFolder != nullptr;
}

// The message class is tried first. When it is unreadable or not a contact class, any item whose
// fileAs reads without throwing is still counted as a contact.
bool IsContactItem(MailItem& AItem)
{
    try {
        if (AItem.messageClass().contains(u"IPM.Contact", Qt::CaseInsensitive))
            return true;
    } catch (const std::exception& e) {
        qCWarning(lcData) << "Mail client: item class unreadable:" << e.what();
    }
    try {
        AItem.fileAs();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString GetContactProperty(MailItem& AContact, int AIndex)
{
    // An index outside kContactUserProperties gives an empty string.
    if (AIndex < 0 || AIndex >= kContactUserProperties.size())
        return {};
    const std::optional<QString> value = AContact.userProperty(kContactUserProperties[AIndex]);
    return value ? value->trimmed() : QString();
}

bool GetContactsAsDrawers(MailFolder& AFolder, const QString& ACabPath, TRecDrawers& ADrawers,
                          const QString& ADrawerRoot)
{
    TProgress& progress = GetProgress();
    // Built apart so that ADrawers changes only on success.
    TRecDrawers drawers;
    try {
        const int count = AFolder.itemCount();
        DebugTrace(QStringLiteral("ItemCount = ") + QString::number(count));
        const QString folderName = AFolder.name();
        for (int i = 1; i <= count; ++i) {
            // Percent before this item: with count 200 and i 101, (100 × 100) / 200 = 50. The
            // 64-bit product and the qMax guard against overflow and zero.
            const int pos = qMax(0, int(qint64(i - 1) * 100 / qMax(count, 1)));
            progress.Outlook(QStringLiteral("Finding Outlook Contacts: %1 %2 of %3")
                                 .arg(folderName)
                                 .arg(i)
                                 .arg(count),
                             pos);
            if (progress.Cancelled()) {
                QCoreApplication::processEvents();
                return false;
            }
            try {
                std::shared_ptr<MailItem> item = AFolder.item(i);
                if (!item || !IsContactItem(*item))
                    continue;
                const QString entryId = item->entryId();
                const QString fileAs = item->fileAs().trimmed();
                // Contacts without an entry identifier or a file-as name are skipped.
                if (entryId.trimmed().isEmpty() || fileAs.isEmpty())
                    continue;
                TRecDrawer d;
                d.Name = FormatLinesAsOneLine(fileAs);
                if (!ACabPath.isEmpty()) {
                    // The name becomes a folder of the cabinet: only a single valid name may.
                    if (IsOnePathName(d.Name))
                        d.Path = IncludePathDelimiter(ACabPath) + d.Name;
                } else {
                    // With no cabinet path, the property's path is kept only under ADrawerRoot;
                    // any other value leaves the path empty.
                    d.Path =
                        acceptedDrawerPath(GetContactProperty(*item, cpDrawerPath), ADrawerRoot);
                }
                d.Categories = item->categories();
                d.AppID = entryId;
                drawers.append(d);
            } catch (const std::exception& e) {
                // One unreadable contact is left out.
                qCWarning(lcData) << "Mail client: contact" << i << "left out:" << e.what();
            }
        }
    } catch (const std::exception&) {
        progress.Outlook(QStringLiteral("Error in Contact"), 0);
        clock().sleep(kContactErrorPauseMs);
        return false;
    }
    ADrawers = drawers;
    return true;
}

bool FindOutlookContacts(MailNameSpace* ANameSpace, TCabinet* ACabinet, TRecDrawers& ADrawers)
{
    TProgress& progress = GetProgress();
    progress.SetCancelled(false);
    progress.Outlook(QStringLiteral("Finding Outlook Contacts..."), 1);
    bool result = false;
    {
        NameSpaceHolder ns(ANameSpace);
        std::shared_ptr<MailFolder> folder;
        if (ns.get() && ACabinet && GetContactFolderOfCabinet(*ns.get(), *ACabinet, folder)) {
            // Without cabinets the root is empty, and acceptedDrawerPath then rejects every
            // property path.
            const QString root = ACabinet->Cabs() ? ACabinet->Cabs()->CabRootDir() : QString();
            result = GetContactsAsDrawers(*folder, ACabinet->Path(), ADrawers, root);
        }
    }
    progress.Finished(kFinishedWaitMs);
    return result;
}

} // namespace qs
