#include "data/store/DataItems.h"

#include "data/store/DataUtils.h"
#include "data/store/ItemFileIO.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/MessageService.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qs {

using namespace itemio;

// ---- TDataItems: basics and lookups ------------------------------------------------

TDataItems::TDataItems(DataModel& AModel, TItemType AItemType)
    : FModel(AModel), FItemType(AItemType), FDataFilePrefix(ItemTypeName(AItemType) + u'-')
{
    IsUserSettingsEnabled = AModel.IsUserSettingsProgram();
    Data.Sorted = !(IsUserSettingsEnabled || AItemType == itGroup);
}

TDataItems::~TDataItems()
{
    Clear();
}

QString TDataItems::TypeName() const
{
    return ItemTypeName(FItemType);
}

void TDataItems::Clear()
{
    TempItems.Clear();
    Items.Clear();
}

TDataItem* TDataItems::GetItem(const QString& AName) const
{
    const qsizetype i = Items.IndexOfName(AName);
    return i >= 0 ? Items.Item(i) : nullptr;
}

TDataItem* TDataItems::GetItem(qsizetype AIndex) const
{
    return AIndex >= 0 && AIndex < Items.Count() ? Items.Item(AIndex) : nullptr;
}

TDataItem* TDataItems::GetItemFromID(int AID, bool AIsShared) const
{
    if (AID <= 0)
        return nullptr;
    if (AID > kSharedIDOffset) {
        AID -= kSharedIDOffset;
        AIsShared = true;
    }
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        TDataItem* item = Items.Item(i);
        if (item && item->Shared == AIsShared && item->ID() == AID)
            return item;
    }
    return nullptr;
}

// File names compare exactly: on this system "Cabinet-00007.ini" and
// "cabinet-00007.ini" are two files.
TDataItem* TDataItems::GetItemFromFileName(const QString& AFileName, bool AIsShared) const
{
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        TDataItem* item = Items.Item(i);
        if (item && item->Shared == AIsShared && item->GetDataFileName() == AFileName)
            return item;
    }
    return nullptr;
}

QString TDataItems::GetItemNameFromID(int AID) const
{
    const TDataItem* item = GetItemFromID(AID, false);
    return item ? item->Name() : QString();
}

QString TDataItems::GetSharedItemNameFromID(int AID) const
{
    const TDataItem* item = GetItemFromID(AID, true);
    return item ? item->Name() : QString();
}

int TDataItems::GetItemID(const QString& AName) const
{
    const TDataItem* item = GetItem(AName);
    return item ? item->ID() : 0;
}

TDataItem* TDataItems::GetSharedItem(const QString& AName) const
{
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        TDataItem* item = Items.Item(i);
        if (item && item->Shared && sameText(Items.Name(i), AName))
            return item;
    }
    return nullptr;
}

int TDataItems::GetSharedItemID(const QString& AName) const
{
    const TDataItem* item = GetSharedItem(AName);
    return item ? item->ID() : 0;
}

bool TDataItems::NameExists(const QString& AName) const
{
    return Items.IndexOfName(AName) >= 0;
}

bool TDataItems::SharedNameExists(const QString& AName) const
{
    return GetSharedItem(AName) != nullptr;
}

bool TDataItems::DataFileExists(const QString& AFileName) const
{
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        const TDataItem* item = Items.Item(i);
        if (item && item->GetDataFileName() == AFileName)
            return true;
    }
    return false;
}

QString TDataItems::GetNextName(const QString& AName) const
{
    if (!GetItem(AName))
        return AName;
    for (int n = 1;; ++n) {
        const QString candidate = AName + u'_' + QString::number(n);
        if (!NameExists(candidate))
            return candidate;
    }
}

QString TDataItems::GetSettingsDir(bool AShared, bool AImport) const
{
    const QString root = FModel.dataRoot();
    const QString folder = ItemTypeFolderName(FItemType);
    if (AImport) {
        const QString direct = root + QStringLiteral("/Import/") + folder;
        if (FolderExists(direct))
            return direct;
        const QString nested = root + QStringLiteral("/Import/Settings/") + folder;
        return FolderExists(nested) ? nested : QString();
    }
    if (!AShared)
        return root + QStringLiteral("/Settings/") + folder;
    DataCoreAccess& core = FModel.dataCore();
    // The switch, not reachability: an unreachable folder has its local copy.
    if (core.SharedSwitchedOff())
        return QString();
    const QString shared = core.SharedDir().trimmed();
    if (shared.isEmpty())
        return QString();
    if (FolderExists(shared))
        return ExcludePathDelimiter(shared) + QStringLiteral("/Settings/") + folder;
    if (FModel.IsAdminProgram())
        return QString();
    core.SetIsSharedCached(true);
    return root + QStringLiteral("/Shared/Settings/") + folder;
}

// ---- loading ---------------------------------------------------------------------------

bool TDataItems::HoldsItem(TItemType AType, const QString& AText)
{
    // No header: empty, cut short or foreign. A header without a "Name" key:
    // cut short before it. The older layout of templates and custom lists (a
    // header and the tree or list text) has no keys at all, even where a
    // line of the text begins "Name=". None is an item to load, and none is
    // evidence enough to delete the text.
    const QString header = TDataUtils::GetDefaultSection(AType);
    if (!HasSection(AText, header) || TDataUtils::IsOlderLayout(AType, AText))
        return false;
    TMyDataUtils block;
    block.setText(SectionText(AText, header, SectionMode::Block));
    return block.indexOfName(QStringLiteral("Name")) >= 0;
}

void TDataItems::showLoadError(const QString& AWhere, const QString& AStep) const
{
    MessageRequest r;
    r.text = AWhere + QStringLiteral(" [") + TypeName() + QStringLiteral("] at Line ") + AStep;
    r.caption = QStringLiteral("Message");
    FModel.showMessage(r);
}

void TDataItems::LoadItems(const TOnLoadItems& AOnLoadItems)
{
    QString step = QStringLiteral("A");
    FLoadSawAll = true;
    try {
        for (TItemList* list : {&Items, &TempItems}) {
            for (qsizetype i = 0; i < list->Count(); ++i)
                list->Item(i)->CanRemove = true;
        }
        step = QStringLiteral("B");
        LoadItemsCore(true, AOnLoadItems, false);
        step = QStringLiteral("C");
        LoadItemsCore(false, AOnLoadItems, false);
        step = QStringLiteral("D");
        for (TItemList* list : {&Items, &TempItems})
            list->RemoveIf([](const TDataItem* item) { return item->CanRemove && !item->IsTemp; });
        // A waiting item whose name became free moves up, as it would had
        // its file been read afresh.
        bool promoted = false;
        for (qsizetype i = 0; i < TempItems.Count();) {
            if (!NameExists(TempItems.Name(i))) {
                const QString name = TempItems.Name(i);
                Items.Add(name, TempItems.Take(i));
                promoted = true;
            } else {
                ++i;
            }
        }
        if (promoted)
            sortIfSorted();
        step = QStringLiteral("E");
        LoadUserSettings();
        step = QStringLiteral("F");
        ApplySortOrder();
        if (FItemType != itGroup)
            HasUpdated = true;
    } catch (const std::exception&) {
        FLoadSawAll = false;
        showLoadError(QStringLiteral("Error in LoadItems"), step);
    }
}

// ---- one folder's load, in steps ---------------------------------------------------------

// The listed items of one folder by the file they were read from, waiting
// ones included, so none is read twice or lost by a renumbering. Files
// named as a data file are found by the number, any other name by the name
// (a view into the item's path, which stays put while the listing is
// matched). Built from what each item keeps of its file's folder and name,
// so no item's path is read for a data file; and each entry holds the file
// as the item last read or wrote it, so matching a file to an unchanged item
// does not reach into the item between two system calls, where a cache
// miss costs its whole wait.
class TDataItems::SourceIndex {
public:
    struct Entry {
        TDataItem* item = nullptr;
        // Not the digest: a load reads a file under a new number again.
        quint64 dev = 0;
        quint64 ino = 0; // 0: none, never the listed file
        qint64 size = -1;
        qint64 mtimeNs = 0;
        // The item's look at it was racy (FileStamp::racy): an edit in place
        // since may have left all of the above as it was.
        bool racy = true;
        // Still the very file the item saw, by the listing's look: another
        // file put under its name in the same moment, of the same size, is
        // another inode, and an edit in place is another time or size,
        // unless the item's look was racy (only its bytes tell then).
        bool unchanged(const IniFile& AFile) const
        {
            return ino != 0 && ino == AFile.ino && dev == AFile.dev && size == AFile.size &&
                   mtimeNs == AFile.mtimeNs;
        }
    };

    SourceIndex(const TDataItems& AItems, bool AShared, int AFolder, qsizetype APrefixSize)
        : m_typePrefix(AItems.FDataFilePrefix)
    {
        if (AFolder < 0)
            return;
        for (const TItemList* list : {&AItems.Items, &AItems.TempItems}) {
            for (qsizetype i = 0; i < list->Count(); ++i) {
                TDataItem* item = list->Item(i);
                if (item->Shared != AShared || item->FSourceFolder != AFolder)
                    continue;
                const FileStamp& seen = item->FSourceStamp;
                // What holds an unreadable item's name is no item: read
                // again, and the item dropped unless it holds one by then.
                const bool read = item->FState != ItemFileState::Unreadable;
                const Entry entry{item,      seen.dev,     read ? seen.ino : 0,
                                  seen.size, seen.mtimeNs, seen.racy()};
                if (const int n = item->FSourceNumber; n >= 0) {
                    // Grown in steps, not by one slot per item.
                    if (size_t(n) >= m_byNumber.size())
                        m_byNumber.resize(std::max(size_t(n) + 1, m_byNumber.size() * 2));
                    m_byNumber[size_t(n)] = entry;
                } else {
                    m_byName.insert(QStringView(item->SourceFileName()).sliced(APrefixSize), entry);
                }
            }
        }
    }

    // The item that came from exactly this file: a name that differs only
    // in case is another file, read as a new one.
    Entry find(QStringView AName) const
    {
        const int n = dataFileNumber(AName, m_typePrefix);
        if (n < 0)
            return m_byName.value(AName);
        return size_t(n) < m_byNumber.size() ? m_byNumber[size_t(n)] : Entry{};
    }

private:
    QString m_typePrefix;
    std::vector<Entry> m_byNumber;
    QHash<QStringView, Entry> m_byName;
};

int TDataItems::sourceFolder(QStringView AFolder, bool AAdd)
{
    for (qsizetype i = 0; i < FSourceFolders.size(); ++i) {
        if (FSourceFolders[i] == AFolder)
            return int(i);
    }
    if (!AAdd)
        return -1;
    FSourceFolders.append(AFolder.toString());
    return int(FSourceFolders.size() - 1);
}

struct TDataItems::ListedFile {
    QString key; // the folded name, for the order
    QString path;
    qint64 modifiedMs = 0;
    FileStamp seen;            // as listed
    TDataItem* item = nullptr; // the listed item the file changed under
};

std::vector<TDataItems::ListedFile> TDataItems::matchListing(const QString& ADir, bool AShared,
                                                             bool* AListed)
{
    const QString prefix = IncludePathDelimiter(ADir);
    const SourceIndex index(*this, AShared, sourceFolder(prefix, false), prefix.size());
    // Unchanged files are settled at once; new and changed ones are handled
    // in name order, which decides who waits on a name clash.
    std::vector<ListedFile> files;
    std::vector<TDataItem*> unchanged;
    // Unchanged by the look, but looked at racily before: their bytes tell.
    std::vector<ListedFile> racy;
    unchanged.reserve(size_t(Items.Count() + TempItems.Count()));
    *AListed = forEachIniFile(ADir, [&](const IniFile& fi) {
        const SourceIndex::Entry found = index.find(fi.name);
        TDataItem* item = found.item;
        if (item && found.unchanged(fi) && !found.racy) {
            unchanged.push_back(item);
            return;
        }
        const QString name = fi.name.toString();
        const QString path = prefix + name;
        if (!item) {
            // A file skipped before is read again only once it changed.
            const auto skipped = FSkippedFiles.constFind(path);
            if (skipped != FSkippedFiles.cend() && skipped.value().trusts(fi.stamp()))
                return;
        }
        ListedFile listed{fold(name), path, fi.modifiedMs, fi.stamp(), item};
        (item && found.unchanged(fi) ? racy : files).push_back(std::move(listed));
    });
    if (!racy.empty()) {
        const ConfinedFolder dir(ADir);
        for (ListedFile& file : racy) {
            // Bytes as read: unchanged, and as of this look, which is no
            // longer racy once the file's time lies far enough back.
            const qint64 looked = FileStamp::lookTime();
            if (dir.isOpen() &&
                dir.stillHolds(file.path.sliced(prefix.size()), file.item->FSourceStamp)) {
                file.item->FSourceStamp.lookedNs = looked;
                unchanged.push_back(file.item);
            } else {
                files.push_back(std::move(file));
            }
        }
    }
    for (TDataItem* item : unchanged)
        item->CanRemove = false;
    // Names equal without case keep one order: the exact name decides.
    std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) {
        return a.key != b.key ? a.key < b.key : a.path < b.path;
    });
    return files;
}

void TDataItems::rereadChanged(TDataItem* AItem, QString& AStep)
{
    AStep = QStringLiteral("B");
    FileRead outcome = FileRead::Failed;
    const bool read = AItem->UpdatePDataFromFile(&outcome);
    AStep = QStringLiteral("CC");
    if (!read) {
        // Its file holds no item now, or is gone; one that could not be
        // read may still hold it.
        if (outcome == FileRead::Failed)
            FLoadSawAll = false;
        return;
    }
    // Renamed to a name another listed item bears: it waits, as at a load.
    relist(AItem);
    AddUpdateItem(AItem, true, true);
    // A changed file may now exclude the user's groups.
    const bool admitted = !AItem->Shared || FItemType == itUser || FItemType == itGroup ||
                          AItem->CanShare(FModel.UserGroupIDs());
    AItem->CanRemove = !admitted;
}

void TDataItems::readNewFile(const ListedFile& AFile, bool AShared,
                             const TOnLoadItems& AOnLoadItems, bool AImport, QString& AStep)
{
    QString text;
    FileStamp stamp;
    FileRead outcome = FileRead::Failed;
    if (!readTextFile(AFile.path, text, &stamp, &outcome) &&
        (outcome != FileRead::Failed || !readTextFile(AFile.path, text, &stamp, &outcome))) {
        switch (outcome) {
        case FileRead::NotRegular:
        case FileRead::TooLarge:
            // A link, FIFO or device under the name, or far more than an
            // item: no item, and never waited on or read without end.
            logSkipped(AFile.path, AFile.seen);
            break;
        case FileRead::Failed:
            // Judged nothing (a file of mode 000, a passing error on a file
            // share): the next load tries again.
            FLoadSawAll = false;
            break;
        case FileRead::Missing:
        case FileRead::Ok:
            break;
        }
        return;
    }
    if (!HoldsItem(FItemType, text)) {
        // Half-written, foreign or of the older layout: never parsed into
        // defaults, never renumbered or deleted.
        logSkipped(AFile.path, AFile.seen);
        return;
    }
    FSkippedFiles.remove(AFile.path);
    AStep = QStringLiteral("D");
    TRecRecord rec;
    void* pdata = GetPDataOfType(FItemType, rec);
    if (!pdata)
        return;
    AStep = QStringLiteral("E");
    TDataUtils::DataTextToPData(FItemType, text, pdata);
    AStep = QStringLiteral("F");
    std::unique_ptr<TDataItem> created = AOnLoadItems(pdata, AShared);
    if (!created)
        return;
    created->OpenFileName = AFile.path;
    created->setSource(AFile.path, stamp);
    created->LastDataFileDateTime = fromMSecs(AFile.modifiedMs);
    if (AImport) {
        created->SetID(0);
        created->SetName(GetNextName(created->Name()));
        FModel.dataCore().SetHasImports(true);
    }
    const int id = created->ID();
    if (id <= 0 || id > kMaxItemID || AFile.path != created->GetDataFileName()) {
        created->SetID(0);
        created->Redo = true;
        RedoItems = true;
    }
    created->CanRemove = false;
    AStep = QStringLiteral("G");
    LoadItem(std::move(created));
}

// Logged once per change of the file.
void TDataItems::logSkipped(const QString& APath, const FileStamp& ASeen)
{
    // Read again only because the last look was racy: the same file still.
    const auto was = FSkippedFiles.constFind(APath);
    if (was == FSkippedFiles.cend() || !(was.value() == ASeen))
        GetLogFile().ConvertErrorsWrite(QStringLiteral("SKIPPED SETTINGS - ") + APath);
    FSkippedFiles.insert(APath, ASeen);
}

void TDataItems::LoadItemsCore(bool AShared, const TOnLoadItems& AOnLoadItems, bool AImport)
{
    if (!AOnLoadItems)
        return;
    QString step = QStringLiteral("A");
    QHash<QString, int> names;
    TItemList added;
    const auto endAdmission = [this] {
        placeLoadAdded();
        FLoadAdded = nullptr;
        FLoadNames = nullptr;
    };
    FLoadNames = nullptr;
    FLoadAdded = nullptr;
    try {
        RedoItems = false;
        bool read = false;
        const QString dir = GetSettingsDir(AShared, AImport);
        if (!dir.isEmpty() && FolderExists(dir)) {
            bool listed = true;
            const std::vector<ListedFile> files = matchListing(dir, AShared, &listed);
            if (!listed)
                FLoadSawAll = false;
            read = !files.empty();
            if (read) {
                for (qsizetype i = 0; i < Items.Count(); ++i)
                    ++names[fold(Items.Name(i))];
                FLoadNames = &names;
                // An import names each item after those listed before it.
                if (Data.Sorted && !AImport)
                    FLoadAdded = &added;
            }
            for (const ListedFile& file : files) {
                if (file.item) {
                    // A changed item is re-keyed in the list as it stands.
                    placeLoadAdded();
                    rereadChanged(file.item, step);
                } else {
                    readNewFile(file, AShared, AOnLoadItems, AImport, step);
                }
            }
        }
        endAdmission();
        step = QStringLiteral("H");
        // With no file read there is nothing to repair but a waiting item;
        // the repair's walks over every item would be most of what a reload
        // of unchanged files costs beside its listing.
        if (read || FRedoWaiting)
            RedoProblemItems();
    } catch (const std::exception&) {
        // What was loaded so far stays listed.
        FLoadSawAll = false;
        endAdmission();
        showLoadError(QStringLiteral("Error in LoadItemsCore"), step);
    }
}

bool TDataItems::LoadItem(std::unique_ptr<TDataItem> AItem)
{
    if (!AItem)
        return false;
    bool admitted = !AItem->Shared || FItemType == itUser || FItemType == itGroup ||
                    AItem->CanShare(FModel.UserGroupIDs());
    if (admitted && AItem->Name().isEmpty()) {
        // Only the file it was read from, as it was read.
        if (AItem->CanModifyIniFile() && !AItem->OpenFileName.isEmpty() &&
            AItem->OpenFileName == AItem->SourceFileName() &&
            removeFileIf(AItem->OpenFileName, AItem->SourceStamp()) == Checked::Done)
            GetLogFile().ConvertErrorsWrite(QStringLiteral("DELETE SETTTINGS A - ") +
                                            AItem->OpenFileName);
        admitted = false;
    }
    if (!admitted)
        return false;
    const QString name = AItem->Name();
    const bool taken = FLoadNames ? FLoadNames->value(fold(name)) > 0 : NameExists(name);
    if (taken) {
        TempItems.Add(name, std::move(AItem));
        return true;
    }
    if (FLoadNames)
        ++(*FLoadNames)[fold(name)];
    if (FLoadAdded)
        FLoadAdded->Add(name, std::move(AItem));
    else if (Data.Sorted)
        Items.Insert(Items.SortedPosition(name), name, std::move(AItem));
    else
        Items.Add(name, std::move(AItem));
    return true;
}

void TDataItems::placeLoadAdded()
{
    if (FLoadAdded && FLoadAdded->Count() > 0)
        Items.InsertSorted(std::move(*FLoadAdded));
}

} // namespace qs
