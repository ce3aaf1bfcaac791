/*
 * Implements the cabinet record and the cabinet collection. TCabinet derives shown paths, kind
 * texts, edit rights and a text log from its stored record. TCabinets looks cabinets up in Items
 * by name, fixed name, entry, store or ID, and after loading gives each standard cabinet a single
 * root drawer. New cabinets go through prepareNew (default folder below the cabinet root, a
 * claimed index name) and AddUpdateItem; a new cabinet whose save stored nothing leaves the list
 * and releases its index claim. The automatic cabinets (PaperPort desktops from the registry, My
 * Documents, a default cabinet) all go through AddCabinet and then refresh the suite programs.
 */
#include "data/cabinets/Cabinets.h"

#include "data/cabinets/TemplatesTree.h"
#include "data/settings/Settings.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"
#include "frame/TalkCore.h"
#include "platform/MessageService.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

// Cabinets: the record's rules, loading, adding, deleting and the cabinets
// the program makes by itself. Their drawers, the drawer map and the
// cabinet-files link are in CabinetsDrawers.cpp.
namespace qs {

namespace {

// The stored folder as the program shows it: no trailing "/", except that
// the file-system root stays "/".
QString shownPath(const QString& AStored)
{
    // When stripping the delimiter leaves nothing and the stored text starts with "/", the folder
    // is the root, so "/" is returned. A blank stored path stays blank, and "/home/a/" becomes
    // "/home/a".
    const QString r = ExcludePathDelimiter(AStored);
    if (r.trimmed().isEmpty() && AStored.trimmed().startsWith(u'/'))
        return QStringLiteral("/");
    return r;
}

} // namespace

// ---- TCabinet ----------------------------------------------------------------------------

TCabinet::TCabinet(TDataItems* AOwner) : TDataItemOf(AOwner) {}

TCabinet::~TCabinet() = default;

TCabinets* TCabinet::Cabs() const
{
    // Null both when there is no owner and when the owner is not a TCabinets.
    return dynamic_cast<TCabinets*>(Owner);
}

QString TCabinet::Path() const
{
    return shownPath(FData.Path);
}

QString TCabinet::AltPath() const
{
    return shownPath(FData.AltPath);
}

QString TCabinet::TypeIDText() const
{
    // Any TypeID outside the five known kinds gives an empty text.
    switch (FData.TypeID) {
    case ctStandard:
        return QStringLiteral("Standard");
    case ctAdvanced:
        return QStringLiteral("Advanced");
    case ctOutlook:
        return QStringLiteral("Outlook");
    case ctOutlookPub:
        return QStringLiteral("OutlookPub");
    case ctOutlookEmail:
        return QStringLiteral("Outlook Email");
    default:
        return {};
    }
}

QString TCabinet::GetTypeIDStr() const
{
    // ctOutlookEmail is neither advanced nor IsOutlook (which covers only ctOutlook and
    // ctOutlookPub), so it shows "-".
    if (IsAdvanced())
        return QStringLiteral("Yes");
    if (IsOutlook())
        return QStringLiteral("Outlook");
    return QStringLiteral("-");
}

bool TCabinet::IsNetwork() const
{
    return IsNetworkPath(Path());
}

bool TCabinet::SharedDenyEdit() const
{
    // Editing is denied only when all three hold. A cabinet with no owner has no data core to ask,
    // so it is treated as not administered.
    return Shared && !FData.SharedEdit && !(Owner && Owner->Model().dataCore().IsAdmin());
}

QString TCabinet::GetSection() const
{
    // Only ctOutlook and ctOutlookPub use FixedName; ctOutlookEmail uses Name.
    return IsOutlook() ? FData.FixedName : FData.Name;
}

void TCabinet::EnableLogStr(bool AEnable)
{
    // Turning the log off also empties it, so turning it on again starts a fresh log; while it is
    // off, WriteToLogStr drops its text.
    FLogStrFlag = AEnable;
    if (!AEnable)
        FLogStr.clear();
}

void TCabinet::WriteToLogStr(const QString& AStr)
{
    if (FLogStrFlag)
        FLogStr += AStr + u'\n';
}

// ---- TCabinets ---------------------------------------------------------------------------

TCabinets::TCabinets(DataModel& AModel) : TDataItems(AModel, itCabinet)
{
    FRootDir = AModel.dataRoot();
    // Every known kind from 0 to ctOutlookEmail gets an empty list here, so GetCategories returns
    // a list for each of them and nullptr only for other kinds.
    for (int kind = 0; kind <= ctOutlookEmail; ++kind)
        FCategoryList[kind] = QStringList();
    // Both older list files are converted each time a collection is built, before any cabinet is
    // loaded.
    ConvertToXML(IncludePathDelimiter(FRootDir) + QStringLiteral("Cabinets.cdef"));
    ConvertToXML(IncludePathDelimiter(FRootDir) + QStringLiteral("SysCabinets.cdef"));
}

TCabinets::~TCabinets() = default;

QString TCabinets::CabRootDir()
{
    // The setting is read again on every call. A blank setting falls back to GetMyCabinetsPath,
    // and that fallback is cached in FCabRootDir but not written back to the settings.
    FCabRootDir = Model().Settings().COMData.CabRootPath;
    if (FCabRootDir.trimmed().isEmpty())
        FCabRootDir = GetMyCabinetsPath();
    return FCabRootDir;
}

void TCabinets::SetCabRootDir(const QString& AValue)
{
    FCabRootDir = AValue;
    Model().Settings().COMData.CabRootPath = AValue;
}

QString TCabinets::ResolveLink(const QString& ALinkFile) const
{
    // A real symlink wins; anything else goes to the shell's shortcut reader.
    const QFileInfo fi(ALinkFile);
    if (fi.isSymLink())
        return fi.symLinkTarget();
    return Model().shell().resolveShortcut(ALinkFile);
}

QList<TCabinet*> TCabinets::AllCabinets() const
{
    QList<TCabinet*> r;
    // Cabinets of Items come first, then those of TempItems; entries that are not TCabinet are
    // skipped.
    for (const TItemList* list : {&Items, &TempItems})
        for (qsizetype i = 0; i < list->Count(); ++i)
            if (auto* c = dynamic_cast<TCabinet*>(list->Item(i)))
                r.append(c);
    return r;
}

// ---- access ----

TCabinet* TCabinets::Get_Item(const QString& AName) const
{
    return Get_Item(IndexOf(AName));
}

TCabinet* TCabinets::Get_Item(int AIndex) const
{
    // Out-of-range indexes, including the -1 that IndexOf gives for an unknown name, give null.
    if (AIndex < 0 || AIndex >= Items.Count())
        return nullptr;
    return dynamic_cast<TCabinet*>(Items.Item(AIndex));
}

QString TCabinets::GetPath(const QString& AName) const
{
    const TCabinet* c = Get_Item(AName);
    return c ? c->Path() : QString();
}

QString TCabinets::GetName(int AIndex) const
{
    const TCabinet* c = Get_Item(AIndex);
    return c ? c->Name() : QString();
}

int TCabinets::IndexOf(const QString& AName) const
{
    return int(Items.IndexOfName(AName));
}

int TCabinets::IndexOfFixedName(const QString& AFixedName, int ATypeID) const
{
    // A blank fixed name never matches, so cabinets without one cannot be found this way. A match
    // also needs the same TypeID, and the comparison ignores case.
    if (AFixedName.trimmed().isEmpty())
        return -1;
    for (int i = 0; i < Items.Count(); ++i) {
        const TCabinet* c = Get_Item(i);
        if (c && c->TypeID() == ATypeID &&
            c->Data().FixedName.compare(AFixedName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TCabinets::IndexOfEntryID(const QString& AEntryID) const
{
    if (AEntryID.trimmed().isEmpty())
        return -1;
    for (int i = 0; i < Items.Count(); ++i)
        if (const TCabinet* c = Get_Item(i);
            c && c->Data().EntryID.compare(AEntryID, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TCabinets::IndexOfStoreID(const QString& AStoreID) const
{
    if (AStoreID.trimmed().isEmpty())
        return -1;
    for (int i = 0; i < Items.Count(); ++i)
        if (const TCabinet* c = Get_Item(i);
            c && c->Data().StoreID.compare(AStoreID, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TCabinet* TCabinets::GetCabinetFromID(int AID) const
{
    for (int i = 0; i < Items.Count(); ++i)
        if (TCabinet* c = Get_Item(i); c && c->ID() == AID)
            return c;
    return nullptr;
}

bool TCabinets::SelCabNoDelete() const
{
    const TCabinet* c = Selected();
    return c && c->Data().NoDelete;
}

int TCabinets::VisibleCount() const
{
    int n = 0;
    // A StatusID of 0 counts as visible; every other status is left out.
    for (int i = 0; i < Items.Count(); ++i)
        if (const TCabinet* c = Get_Item(i); c && c->StatusID() == 0)
            ++n;
    return n;
}

int TCabinets::AdvancedCount() const
{
    int n = 0;
    for (int i = 0; i < Items.Count(); ++i)
        if (const TCabinet* c = Get_Item(i); c && c->IsAdvanced())
            ++n;
    return n;
}

bool TCabinets::HasOutlookCabinet() const
{
    for (int i = 0; i < Items.Count(); ++i)
        if (const TCabinet* c = Get_Item(i); c && c->IsOutlook())
            return true;
    return false;
}

const QStringList* TCabinets::GetCategories(int ATypeID) const
{
    // find is used rather than operator[], so asking about an unknown kind never adds an entry.
    const auto it = FCategoryList.find(ATypeID);
    return it == FCategoryList.end() ? nullptr : &it->second;
}

void TCabinets::AddCategories(int ATypeID, const QString& ACategories)
{
    // Kind 0 (ctStandard) and negative kinds keep no categories.
    if (ATypeID <= 0)
        return;
    QStringList& list = FCategoryList[ATypeID];
    // Commas count as line breaks. For example, " Home, Work\nHome " splits into "Home", " Work"
    // and "Home", and after trimming and skipping duplicates it adds Home and Work.
    const QStringList lines = ACategories.trimmed().replace(u',', u'\n').split(u'\n');
    for (const QString& raw : lines) {
        const QString c = raw.trimmed();
        if (!list.contains(c))
            list.append(c);
    }
}

// ---- loading ----

void TCabinets::LoadCabinets()
{
    // The items come first, then the Outlook folder lists. Only standard cabinets that came back
    // without drawers get their root drawer, from both Items and TempItems.
    LoadItems(MakeLoader<TCabinet>());
    LoadOutlookFolders();
    for (TCabinet* c : AllCabinets())
        if (c->IsStandard() && c->Drawers().isEmpty())
            LoadCabinetDrawers(c);
}

void TCabinets::ReloadCabinet(TCabinet* ACab)
{
    if (!ACab)
        return;
    ACab->UpdatePDataFromFile();
    LoadCabinetDrawers(ACab);
}

void TCabinets::LoadCabinetDrawers(TCabinet* ACab)
{
    // Advanced cabinets keep their list; so do the Outlook kinds, whose
    // contact and mail drawers have no other copy here than the item file.
    if (!ACab || !ACab->IsStandard())
        return;
    // A standard cabinet always ends with exactly one drawer. It is appended when the list is
    // empty, resize drops any extras, and the drawer is named kCabinetRootDrawer and set to the
    // stored path as written.
    TRecDrawers& drawers = ACab->Drawers();
    if (drawers.isEmpty())
        drawers.append(TRecDrawer());
    drawers.resize(1);
    drawers[0].Name = kCabinetRootDrawer;
    drawers[0].Path = ACab->StoredPath();
}

void TCabinets::LoadFilterCabinetDrawers(TCabinet* ACab)
{
    if (!ACab)
        return;
    // Each cabinet whose FilterCabID is ACab's ID is rebuilt; LoadCabinetDrawers changes only the
    // standard ones among them.
    for (TCabinet* c : AllCabinets())
        if (c->Data().FilterCabID == ACab->ID())
            LoadCabinetDrawers(c);
}

void TCabinets::LoadAdvancedCabinets()
{
    // LoadCabinetDrawers returns early for non-standard kinds, so this loop changes only standard
    // cabinets.
    for (TCabinet* c : AllCabinets())
        LoadCabinetDrawers(c);
}

void TCabinets::SyncNames()
{
    // The list keys items by the name they were added under; this resets each key to the item's
    // current name so IndexOf finds renamed cabinets.
    for (qsizetype i = 0; i < Items.Count(); ++i)
        Items.SetName(i, Items.Item(i)->Name());
}

// ---- changes ----

TCabinet* TCabinets::AddCabinet(const QString& ACabinetName, const QString& ACabinetPath,
                                int ATypeID, bool AShared, SaveOutcome* AOutcome)
{
    TRecCabinet rec;
    rec.Name = ACabinetName;
    rec.Path = ACabinetPath;
    rec.TypeID = ATypeID;
    return AddCabinetEx(rec, AShared, AOutcome);
}

TCabinet* TCabinets::AddCabinetEx(const TRecCabinet& AData, bool AShared, SaveOutcome* AOutcome)
{
    // The outcome is preset to failed, so every early return below reports failure.
    if (AOutcome)
        *AOutcome = SaveOutcome::failed(AData.Name, QString());
    if (AData.Name.trimmed().isEmpty() || IndexOf(AData.Name) >= 0)
        return nullptr;
    auto cab = std::make_unique<TCabinet>(this);
    cab->Data() = AData;
    cab->Shared = AShared;
    // When prepareNew fails (no folder and no usable name), the unique_ptr destroys the cabinet
    // unlisted.
    if (!prepareNew(cab.get()))
        return nullptr;
    TCabinet* p = cab.get();
    // The cabinet is listed before the save, so AddUpdateCabinet sees it as known and does not
    // prepare or claim again. That is why releasing the claim on failure is done here.
    Items.Add(p->Name(), std::move(cab));
    markAdded(p);
    const SaveOutcome outcome = AddUpdateCabinet(p);
    if (AOutcome)
        *AOutcome = outcome;
    // A cabinet that is in no file is not added, and its index name is free.
    if (!outcome.stored()) {
        DropIndexClaim(*p);
        Items.Take(Items.IndexOfItem(p));
        return nullptr;
    }
    return p;
}

bool TCabinets::namesNoFolder(const QString& APath)
{
    const QString path = APath.trimmed();
    // A relative path names no folder only when it is blank; lacksFolder rejects other relative
    // paths separately.
    if (!path.startsWith(u'/'))
        return path.isEmpty();
    // As the file system takes it: "/.", "/..", "//." and "/./" are "/"
    // (QDir::cleanPath keeps "/.."), and so is a link to it.
    QStringList parts;
    // This resolves "." and ".." by hand. For example, "/a/../." leaves no parts, so it is the
    // root; ".." above the root stays at the root.
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != u".") {
            parts.append(part);
        }
    }
    // The canonical check catches an absolute path that is a link to the root, which the text
    // alone does not show.
    return parts.isEmpty() || QFileInfo(path).canonicalFilePath() == u"/";
}

bool TCabinets::lacksFolder(const TRecCabinet& AData)
{
    // A blank or root path is allowed only when the name can become the folder below the cabinet
    // root (see prepareNew).
    if (namesNoFolder(AData.Path))
        return !IsOnePathName(AData.Name);
    // "~" or "Docs" would file into whatever the working folder is.
    return !AData.Path.trimmed().startsWith(u'/');
}

bool TCabinets::prepareNew(TCabinet* AItem)
{
    if (lacksFolder(AItem->Data()))
        return false;
    TRecCabinet& d = AItem->Data();
    // For example, name "Tax" with a blank path and cabinet root "/home/u/Cabinets" becomes
    // "/home/u/Cabinets/Tax".
    if (namesNoFolder(d.Path))
        d.Path = IncludePathDelimiter(CabRootDir()) + d.Name;
    // The index name is claimed only after the path is final, because the claim depends on the
    // root this cabinet uses.
    d.DefaultIndexName = ClaimDefaultIndexName(*AItem);
    return !d.DefaultIndexName.isEmpty();
}

SaveOutcome TCabinets::AddUpdateCabinet(TCabinet* AItem)
{
    if (!AItem)
        return SaveOutcome::failed(QString(), QString());
    QString claimed;
    // A cabinet found in neither list is new: it is prepared here, and its claim is remembered so
    // a failed save can release it.
    if (Items.IndexOfItem(AItem) < 0 && TempItems.IndexOfItem(AItem) < 0) {
        if (!prepareNew(AItem))
            return SaveOutcome::failed(AItem->Name(), QString());
        claimed = AItem->Data().DefaultIndexName;
    }
    // Made anew: its index folder went with the deleted cabinet, or is the
    // renamed one's now.
    if (AItem->Gone()) {
        claimed = ClaimDefaultIndexName(*AItem);
        if (claimed.isEmpty())
            return SaveOutcome::failed(AItem->Name(), AItem->GetDataFileName());
        AItem->Data().DefaultIndexName = claimed;
    }
    const SaveOutcome outcome = AddUpdateItem(AItem, false, false);
    // Only a claim made in this call is released; an index name the cabinet already had is kept.
    if (!claimed.isEmpty() && !outcome.stored())
        DropIndexClaim(*AItem);
    // The drawer rebuild and the linked-drawer update run after the save whether or not it stored
    // anything.
    LoadCabinetDrawers(AItem);
    LoadFilterCabinetDrawers(AItem);
    AItem->UpdateLinkedDrawer(false);
    return outcome;
}

DeleteOutcome TCabinets::DeleteCabinet(int AIndex)
{
    return DeleteCabinet(Get_Item(AIndex));
}

DeleteOutcome TCabinets::DeleteCabinet(TCabinet* AItem)
{
    try {
        // The callback deletes the index folder and is handed to DeleteItem. An exception from
        // either becomes a message and a Failed result.
        return DeleteItem(AItem,
                          [](TDataItem* ACab) { static_cast<TCabinet*>(ACab)->DeleteIndexDir(); });
    } catch (const std::exception&) {
        MessageRequest r;
        r.text = QStringLiteral("Erro in Delete Cabinet");
        r.caption = QStringLiteral("Message");
        Model().showMessage(r);
        return DeleteOutcome::Failed;
    }
}

bool TCabinets::ShareCabinet(TCabinet* AItem)
{
    if (!AItem)
        return false;
    // The copy holds the same record with Shared set; ShareItem receives both the original and the
    // copy.
    auto copy = std::make_unique<TCabinet>(this);
    copy->Data() = AItem->Data();
    copy->Shared = true;
    return ShareItem(AItem, std::move(copy));
}

// ---- automatic cabinets ----

void TCabinets::GetPaperPortCabinets(QStringList& AList) const
{
    RegistryStore& reg = Model().registry();
    // The desktops from 0 to 50 (51 keys) are probed; missing keys are skipped.
    for (int n = 0; n <= 50; ++n) {
        const QString key =
            QStringLiteral("Software\\ScanSoft\\PaperPort Desktop Group\\Desktops\\Desktop%1")
                .arg(n);
        if (!reg.keyExists(HKEY_CURRENT_USER, key))
            continue;
        const auto text = [&](const QString& name) {
            const std::optional<RegValue> v = reg.readValue(HKEY_CURRENT_USER, key, name);
            return v && v->isString() ? v->data.toString() : QString();
        };
        QString name = text(QStringLiteral("Name"));
        // A desktop without a name is numbered from one, so Desktop0 becomes "PaperPort1".
        if (name.trimmed().isEmpty())
            name = QStringLiteral("PaperPort%1").arg(n + 1);
        // The line is "name=path"; the path is empty when the value is missing or is not a string.
        AList.append(name + u'=' + text(QStringLiteral("Path")));
    }
}

void TCabinets::CreatePaperPortCabinets()
{
    QStringList lines;
    GetPaperPortCabinets(lines);
    bool added = false;
    for (const QString& line : lines) {
        // Each line from GetPaperPortCabinets holds an "=", so eq is never -1 here.
        const qsizetype eq = line.indexOf(u'=');
        const QString name = line.left(eq);
        const QString path = line.mid(eq + 1);
        // Names already taken and folders that do not exist are skipped.
        if (IndexOf(name) >= 0 || !FolderExists(path))
            continue;
        if (TCabinet* c = AddCabinet(name, path, ctStandard, false)) {
            // AddCabinet has already saved the cabinet; this second save stores ShowCabFiles as 0.
            c->Data().ShowCabFiles = 0;
            AddUpdateCabinet(c);
            added = true;
        }
    }
    // The suite programs are refreshed once, and only when at least one cabinet was added.
    if (added)
        RefreshSuitePrograms(false, QString());
}

void TCabinets::CreateMyDocumentsCabinet()
{
    const QString name = QStringLiteral("My Documents");
    const QString path = GetMyDocumentsPath();
    if (IndexOf(name) >= 0 || !FolderExists(path))
        return;
    if (AddCabinet(name, path, ctStandard, false))
        RefreshSuitePrograms(false, QString());
}

void TCabinets::CreateDefaultCabinet(const QString& AName, const QString& APath)
{
    QString name = AName;
    if (name.trimmed().isEmpty()) {
        if (!APath.trimmed().isEmpty()) {
            name = QFileInfo(ExcludePathDelimiter(APath)).fileName();
            if (name.isEmpty())
                name = QString(APath).remove(u'/').remove(u':');
        } else {
            name = QStringLiteral("New Cabinet");
        }
    }
    if (name.trimmed().isEmpty())
        return;
    QString path = APath;
    // With no path given, the cabinet is a folder below the cabinet root and gets a sample "Drawer
    // 1/Folder 1".
    const bool samples = APath.trimmed().isEmpty();
    if (samples) {
        // The name becomes a folder below the cabinet root.
        if (!IsOnePathName(name))
            return;
        // The setting is used first; CabRootDir reads it again and falls back to the default
        // cabinets folder.
        QString root = Model().Settings().COMData.CabRootPath;
        if (root.trimmed().isEmpty())
            root = CabRootDir();
        path = IncludePathDelimiter(root) + name;
    }
    // A taken name returns before any folder is made.
    if (IndexOf(name) >= 0)
        return;
    // ForceFolder's result is not relied on; the existence check decides whether to go on.
    ForceFolder(path);
    if (!FolderExists(path))
        return;
    if (samples)
        ForceFolder(IncludePathDelimiter(path) + QStringLiteral("Drawer 1/Folder 1"));
    AddCabinet(name, path, ctStandard, false);
    // The refresh follows AddCabinet whatever it returned.
    RefreshSuitePrograms(false, QString());
}

// ---- the process's cabinets ----

TCabinets& GetCabinets()
{
    return GetDataModel().Cabinets();
}

} // namespace qs
