/*
 * Keeps one type of settings item in memory, each backed by an .ini file in a local or a shared
 * settings folder, and loads, renumbers, saves and deletes those files. TDataItem wraps an untyped
 * PData record and reaches its ID, name, status and tag through its owner's item type. TDataItems
 * keeps two owning TItemLists: Items, the visible ones, and TempItems, items whose name was
 * already taken when they arrived. LoadItems marks every item removable, reads the shared folder
 * and then the local one, drops what no file confirmed, promotes waiting items whose name became
 * free, and then applies the user's saved view of hidden IDs and sort order. An ID above
 * kSharedIDOffset names a shared item in its IDEx form.
 */
#include "data/DataItems.h"

#include "data/DataUtils.h"
#include "frame/MyFile.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace qs {

namespace {

// Case-folded key for the name counts and the path lookup in LoadItemsCore, so hash keys match
// regardless of case.
QString fold(const QString& s)
{
    return s.toCaseFolded();
}

// Names and file paths are compared without case everywhere in the collection.
bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Five digits, zero-filled: 42 gives "00042".
QString zeroPadded(int value)
{
    return QStringLiteral("%1").arg(value, 5, 10, QLatin1Char('0'));
}

QDateTime modifiedTime(const QString& path)
{
    return QFileInfo(path).lastModified();
}

// The folder is created first; the result is false if that fails or if the TMyFile returned by
// GetMyFile reports that the save did not succeed.
bool writeTextFile(const QString& path, const QString& text)
{
    if (!ForceFolder(ExtractFilePath(path)))
        return false;
    TMyFile& file = GetMyFile();
    file.SaveText(path, text);
    return file.Sucess();
}

} // namespace

// ---- TDataItem -------------------------------------------------------------------

TDataItem::TDataItem(TDataItems* AOwner) : Owner(AOwner) {}

TDataItem::~TDataItem()
{
    Owner = nullptr;
    PData = nullptr;
}

// PData has no type of its own, so each accessor goes through the owner's item type; without an
// owner the getters give 0 or empty and the setters do nothing.
int TDataItem::ID() const
{
    return Owner ? GetPDataID(Owner->ItemType(), PData) : 0;
}

void TDataItem::SetID(int AValue)
{
    if (Owner)
        SetPDataID(Owner->ItemType(), PData, AValue);
}

int TDataItem::StatusID() const
{
    return Owner ? GetPDataStatusID(Owner->ItemType(), PData) : 0;
}

void TDataItem::SetStatusID(int AValue)
{
    if (Owner)
        SetPDataStatusID(Owner->ItemType(), PData, AValue);
}

int TDataItem::TagID() const
{
    return Owner ? GetPDataTagID(Owner->ItemType(), PData) : 0;
}

void TDataItem::SetTagID(int AValue)
{
    if (Owner)
        SetPDataTagID(Owner->ItemType(), PData, AValue);
}

QString TDataItem::Name() const
{
    return Owner ? GetPDataName(Owner->ItemType(), PData) : QString();
}

void TDataItem::SetName(const QString& AValue)
{
    if (Owner)
        SetPDataName(Owner->ItemType(), PData, AValue);
}

// Offsetting shared IDs keeps local and shared items apart in one number space: local 7 stays 7,
// shared 7 becomes 7 + kSharedIDOffset.
int TDataItem::IDEx() const
{
    if (!Owner)
        return 0;
    return Shared ? ID() + kSharedIDOffset : ID();
}

// Empty when there is no owner, no ID yet (0 or less), or no folder for the item's scope, for
// example when sharing is switched off.
QString TDataItem::GetDataFileName() const
{
    if (!Owner || ID() <= 0)
        return QString();
    const QString dir = Owner->GetSettingsDir(Shared, false);
    if (dir.isEmpty())
        return QString();
    return IncludePathDelimiter(dir) + ItemFileName(Owner->ItemType(), ID());
}

// Always in the local folder, even for a shared item; using IDEx keeps local item 3
// ("User-<type>-00003.txt") apart from shared item 3.
QString TDataItem::GetUserDataFileName() const
{
    if (!Owner || ID() <= 0)
        return QString();
    return IncludePathDelimiter(Owner->GetSettingsDir(false, false)) + QStringLiteral("User-") +
           Owner->TypeName() + u'-' + zeroPadded(IDEx()) + QStringLiteral(".txt");
}

bool TDataItem::HasChanged() const
{
    // An item renumbered only in memory is still backed by the file it came from.
    const QString path = FSourceFileName.isEmpty() ? GetDataFileName() : FSourceFileName;
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    return fi.isFile() && fi.lastModified() != LastDataFileDateTime;
}

bool TDataItem::CanModifyIniFile() const
{
    if (!Shared)
        return true;
    return Owner && Owner->Model().dataCore().IsAdmin();
}

// Refuses a file without the type's default section, so a half-written file never resets the
// record to defaults. Returns false without touching PData when there is no file to read.
bool TDataItem::UpdatePDataFromFile()
{
    if (!Owner || !PData)
        return false;
    const QString dataFile = GetDataFileName();
    const QString path = FSourceFileName.isEmpty() ? dataFile : FSourceFileName;
    QString text;
    if (path.isEmpty() || !QFileInfo(path).isFile() || !TryLoadTextFile(path, text))
        return false;
    if (!HasSection(text, TDataUtils::GetDefaultSection(Owner->ItemType())))
        return false;
    // The file read is not the one named after the current ID, so parsing it would bring back its
    // old ID; the in-memory ID is restored after parsing.
    const bool renumbered = !sameText(path, dataFile);
    const int id = ID();
    TDataUtils::DataTextToPData(Owner->ItemType(), text, PData);
    if (renumbered)
        SetID(id);
    // Recording the file time stops the next load from treating this same file as changed again.
    LastDataFileDateTime = modifiedTime(path);
    return true;
}

bool TDataItem::SaveDataToFile(bool AOnlyIfNotExists)
{
    if (!Owner || !PData)
        return false;
    // An item without an ID takes the lowest free one; GetNextID gives 0 past kMaxItemID, and then
    // the file name below is empty and the save fails.
    if (ID() == 0)
        SetID(Owner->GetNextID(Shared, true));
    const QString file = GetDataFileName();
    if (file.isEmpty())
        return false;
    // An existing file counts as success and is left as it is, timestamps included.
    if (AOnlyIfNotExists && QFileInfo(file).isFile())
        return true;
    if (!writeTextFile(file, TDataUtils::PDataToDataText(Owner->ItemType(), PData)))
        return false;
    LastDataFileDateTime = modifiedTime(file);
    // From now on the item is backed by the file named after its ID.
    FSourceFileName = file;
    return true;
}

void TDataItem::LoadUserSettings()
{
    // Without an owner the file name is empty, so the method returns here; a missing or blank file
    // leaves the record as it is.
    const QString file = GetUserDataFileName();
    QString text;
    if (file.isEmpty() || !QFileInfo(file).isFile() || !TryLoadTextFile(file, text))
        return;
    text = text.trimmed();
    if (!text.isEmpty())
        TDataUtils::UserTextToPData(Owner->ItemType(), text, PData);
}

void TDataItem::SaveUserSettings()
{
    // Blank text or an empty file name writes nothing, so a file already removed by
    // DeleteUserTxtFiles stays absent.
    if (!Owner || !Owner->IsUserSettingsEnabled)
        return;
    const QString text = TDataUtils::PDataToUserText(Owner->ItemType(), PData);
    const QString file = GetUserDataFileName();
    if (!text.isEmpty() && !file.isEmpty())
        writeTextFile(file, text);
}

void TDataItem::SetTagID(int AGroupID, int AValue)
{
    // Only the 32 bits of TagID; group numbers below 1 have no bit.
    if (AGroupID < 1 || AGroupID > 32)
        return;
    // Group n maps to bit n-1: group 3 is 0b100. AValue 1 sets the bit; any other value clears it.
    const quint32 bit = quint32(1) << (AGroupID - 1);
    quint32 tag = quint32(TagID());
    tag = AValue == 1 ? (tag | bit) : (tag & ~bit);
    SetTagID(int(tag));
}

// For non-user items a set bit excludes the item from that group; for user items the meaning is
// inverted. With tag 0b101 and group 2 the bit is clear, so a non-user item is admitted and a user
// item is excluded. Groups outside 1..32 count as a clear bit.
bool TDataItem::IsExcluded(int AGroupID) const
{
    const quint32 tag = quint32(TagID());
    const bool bitSet =
        tag != 0 && AGroupID >= 1 && AGroupID <= 32 && (tag & (quint32(1) << (AGroupID - 1)));
    const bool isUser = Owner && Owner->ItemType() == itUser;
    return bitSet != isUser;
}

bool TDataItem::CanShare(const TGroupIDArray& AGroupIDs) const
{
    // True if at least one group admits the item; an empty group list gives false.
    return std::any_of(AGroupIDs.begin(), AGroupIDs.end(),
                       [this](int g) { return !IsExcluded(g); });
}

// ---- TItemList -------------------------------------------------------------------

qsizetype TItemList::IndexOfName(const QString& AName) const
{
    // First match wins, case-insensitive; lines without an item are skipped.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].item && sameText(m_lines[i].name, AName))
            return qsizetype(i);
    }
    return -1;
}

qsizetype TItemList::IndexOfItem(const TDataItem* AItem) const
{
    if (!AItem)
        return -1;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].item.get() == AItem)
            return qsizetype(i);
    }
    return -1;
}

void TItemList::Add(const QString& AName, std::unique_ptr<TDataItem> AItem)
{
    // Duplicate names are allowed; IndexOfName finds the first one.
    m_lines.push_back(Line{AName, std::move(AItem)});
}

void TItemList::Insert(qsizetype AIndex, const QString& AName, std::unique_ptr<TDataItem> AItem)
{
    // AIndex must lie in 0..Count; Count appends.
    m_lines.insert(m_lines.begin() + AIndex, Line{AName, std::move(AItem)});
}

std::unique_ptr<TDataItem> TItemList::Take(qsizetype AIndex)
{
    // Ownership passes to the caller; a result that is not kept destroys the item, which is how
    // LoadItems drops stale ones.
    std::unique_ptr<TDataItem> item = std::move(m_lines[size_t(AIndex)].item);
    m_lines.erase(m_lines.begin() + AIndex);
    return item;
}

void TItemList::Move(qsizetype AFrom, qsizetype ATo)
{
    if (AFrom == ATo)
        return;
    Line line = std::move(m_lines[size_t(AFrom)]);
    m_lines.erase(m_lines.begin() + AFrom);
    m_lines.insert(m_lines.begin() + ATo, std::move(line));
}

void TItemList::Exchange(qsizetype A, qsizetype B)
{
    // Name and item move together.
    std::swap(m_lines[size_t(A)], m_lines[size_t(B)]);
}

void TItemList::SortByName()
{
    // Stable, so lines with equal names keep their relative order.
    std::stable_sort(m_lines.begin(), m_lines.end(), [](const Line& a, const Line& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
}

qsizetype TItemList::SortedPosition(const QString& AName) const
{
    // Assumes the list is sorted and returns the index after any equal names: for "a","b","b","c",
    // "B" gives 3.
    const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), AName,
                                     [](const QString& name, const Line& l) {
                                         return name.compare(l.name, Qt::CaseInsensitive) < 0;
                                     });
    return qsizetype(it - m_lines.begin());
}

// AOrder must list each index exactly once; an index left out drops its line, and one listed twice
// leaves an empty line behind.
void TItemList::Reorder(const std::vector<qsizetype>& AOrder)
{
    std::vector<Line> lines;
    lines.reserve(m_lines.size());
    for (qsizetype i : AOrder)
        lines.push_back(std::move(m_lines[size_t(i)]));
    m_lines = std::move(lines);
}

void TItemList::Clear()
{
    // Items are destroyed from the last line to the first.
    while (!m_lines.empty())
        m_lines.pop_back();
}

// ---- TDataItems: basics and lookups ------------------------------------------------

TDataItems::TDataItems(DataModel& AModel, TItemType AItemType)
    : FModel(AModel), FItemType(AItemType)
{
    // Programs that keep user settings, and groups, keep their own order; every other collection
    // is kept sorted by name.
    IsUserSettingsEnabled = AModel.IsUserSettingsProgram();
    Data.Sorted = !(IsUserSettingsEnabled || AItemType == itGroup);
}

TDataItems::~TDataItems()
{
    // Waiting items go before visible ones.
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
    // Searches Items only; waiting items are never returned.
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
    // The IDEx form is accepted: kSharedIDOffset + 5 finds shared item 5 whatever AIsShared says.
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

TDataItem* TDataItems::GetItemFromFileName(const QString& AFileName, bool AIsShared) const
{
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        TDataItem* item = Items.Item(i);
        // Compares the file named after the item's ID, not the file it was read from.
        if (item && item->Shared == AIsShared && sameText(item->GetDataFileName(), AFileName))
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

// Matches the list line's name, which AddUpdateItem keeps equal to the record's name.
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
        // Local and shared items both count, by the file named after their ID.
        if (item && sameText(item->GetDataFileName(), AFileName))
            return true;
    }
    return false;
}

// IDs held by items of the given scope in either list, plus IDs from "<type>-<n>.ini" files in the
// folder.
QSet<int> TDataItems::takenIDs(bool AShared) const
{
    QSet<int> taken;
    for (const TItemList* list : {&Items, &TempItems}) {
        for (qsizetype i = 0; i < list->Count(); ++i) {
            const TDataItem* item = list->Item(i);
            if (item && item->Shared == AShared && item->ID() > 0)
                taken.insert(item->ID());
        }
    }
    // Files another program wrote since the last load are taken too.
    const QString dir = GetSettingsDir(AShared, false);
    if (!dir.isEmpty()) {
        const QString prefix = TypeName() + u'-';
        const QStringList names = QDir(dir).entryList({prefix + QStringLiteral("*.ini")}, QDir::Files);
        for (const QString& name : names) {
            bool ok = false;
            // Strips the prefix and the four characters of ".ini": "<type>-12.ini" gives 12;
            // non-numeric names are skipped.
            const int id = name.mid(prefix.size(), name.size() - prefix.size() - 4).toInt(&ok);
            if (ok && id > 0)
                taken.insert(id);
        }
    }
    return taken;
}

// With taken IDs {1,2,4}, gap filling gives 3 and the other mode gives 5; with none taken both
// give 1. A result above kMaxItemID becomes 0, which callers treat as no ID.
int TDataItems::GetNextID(bool AShared, bool AFillGaps) const
{
    const QSet<int> taken = takenIDs(AShared);
    int next = 1;
    if (AFillGaps) {
        while (taken.contains(next))
            ++next;
    } else {
        for (int id : taken)
            next = std::max(next, id + 1);
    }
    // Above 10000 an ID would read as the shared item's IDEx.
    return next <= kMaxItemID ? next : 0;
}

// Appends "_1", "_2" and so on: if "Scan" and "Scan_1" are taken the result is "Scan_2". Waiting
// names are not checked.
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

// For an import, root/Import/<folder> is used if it exists, then root/Import/Settings/<folder>,
// otherwise empty. The local folder is returned whether or not it exists.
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
    // When the shared folder cannot be reached, an admin program gets no folder; any other program
    // uses the local copy under root/Shared and flags the data core.
    if (FModel.IsAdminProgram())
        return QString();
    core.SetIsSharedCached(true);
    return root + QStringLiteral("/Shared/Settings/") + folder;
}

// ---- loading ---------------------------------------------------------------------------

void TDataItems::showLoadError(const QString& AWhere, const QString& AStep) const
{
    // The step letter shows how far the load got before it failed.
    MessageRequest r;
    r.text = AWhere + QStringLiteral(" [") + TypeName() + QStringLiteral("] at Line ") + AStep;
    r.caption = QStringLiteral("Message");
    FModel.showMessage(r);
}

void TDataItems::LoadItems(const TOnLoadItems& AOnLoadItems)
{
    QString step = QStringLiteral("A");
    try {
        for (TItemList* list : {&Items, &TempItems}) {
            for (qsizetype i = 0; i < list->Count(); ++i)
                list->Item(i)->CanRemove = true;
        }
        step = QStringLiteral("B");
        // Shared items load first and claim their names; a local item with the same name then goes
        // to TempItems.
        LoadItemsCore(true, AOnLoadItems, false);
        step = QStringLiteral("C");
        LoadItemsCore(false, AOnLoadItems, false);
        step = QStringLiteral("D");
        for (TItemList* list : {&Items, &TempItems}) {
            // Runs backwards so Take does not shift lines not yet visited; items no file confirmed
            // are destroyed, except those marked IsTemp.
            for (qsizetype i = list->Count() - 1; i >= 0; --i) {
                const TDataItem* item = list->Item(i);
                if (item->CanRemove && !item->IsTemp)
                    list->Take(i);
            }
        }
        // A waiting item whose name became free moves up, as it would had
        // its file been read afresh.
        for (qsizetype i = 0; i < TempItems.Count();) {
            if (!NameExists(TempItems.Name(i))) {
                const QString name = TempItems.Name(i);
                Items.Add(name, TempItems.Take(i));
            } else {
                ++i;
            }
        }
        // Promotions were appended, so a sorted collection is sorted again.
        sortIfSorted();
        step = QStringLiteral("E");
        LoadUserSettings();
        step = QStringLiteral("F");
        ApplySortOrder();
        if (FItemType != itGroup)
            HasUpdated = true;
    } catch (const std::exception&) {
        showLoadError(QStringLiteral("Error in LoadItems"), step);
    }
}

void TDataItems::LoadItemsCore(bool AShared, const TOnLoadItems& AOnLoadItems, bool AImport)
{
    // Without a callback nothing happens, not even RedoProblemItems.
    if (!AOnLoadItems)
        return;
    QString step = QStringLiteral("A");
    QHash<QString, int> names;
    // FLoadNames points at the local names map, so it is set to null on every way out of this
    // method and is never left dangling.
    FLoadNames = nullptr;
    try {
        RedoItems = false;
        const QString dir = GetSettingsDir(AShared, AImport);
        if (!dir.isEmpty() && FolderExists(dir)) {
            // Files are read in case-insensitive name order, so the order of loading is
            // repeatable.
            const QFileInfoList files =
                QDir(dir).entryInfoList({QStringLiteral("*.ini")}, QDir::Files,
                                        QDir::Name | QDir::IgnoreCase);
            // Items are matched by the file they were read from, waiting ones
            // included, so none is read twice or lost by a renumbering.
            QHash<QString, TDataItem*> byPath;
            for (const TItemList* list : {&Items, &TempItems}) {
                for (qsizetype i = 0; i < list->Count(); ++i) {
                    TDataItem* item = list->Item(i);
                    if (item->Shared == AShared && !item->FSourceFileName.isEmpty())
                        byPath.insert(fold(item->FSourceFileName), item);
                }
            }
            for (qsizetype i = 0; i < Items.Count(); ++i)
                ++names[fold(Items.Name(i))];
            FLoadNames = &names;
            const QString header = TDataUtils::GetDefaultSection(FItemType);
            const QString prefix = IncludePathDelimiter(dir);
            for (const QFileInfo& fi : files) {
                const QString path = prefix + fi.fileName();
                TDataItem* item = byPath.value(fold(path));
                if (!item) {
                    QString text;
                    // A failed read is tried once more; a file unreadable both times is skipped.
                    if (!TryLoadTextFile(path, text) && !TryLoadTextFile(path, text))
                        continue;
                    if (!HasSection(text, header)) {
                        // Half-written or foreign: never parsed into defaults,
                        // never renumbered or deleted.
                        GetLogFile().ConvertErrorsWrite(QStringLiteral("SKIPPED SETTINGS - ") + path);
                        continue;
                    }
                    step = QStringLiteral("D");
                    TRecRecord rec;
                    void* pdata = GetPDataOfType(FItemType, rec);
                    if (!pdata)
                        continue;
                    step = QStringLiteral("E");
                    TDataUtils::DataTextToPData(FItemType, text, pdata);
                    step = QStringLiteral("F");
                    std::unique_ptr<TDataItem> created = AOnLoadItems(pdata, AShared);
                    if (!created)
                        continue;
                    created->OpenFileName = path;
                    created->FSourceFileName = path;
                    created->LastDataFileDateTime = fi.lastModified();
                    // Imported items drop their ID and get a free name; ID 0 then marks them for
                    // renumbering below.
                    if (AImport) {
                        created->SetID(0);
                        created->SetName(GetNextName(created->Name()));
                        FModel.dataCore().SetHasImports(true);
                    }
                    const int id = created->ID();
                    // A file whose ID is out of range, or whose name is not the one for its ID
                    // (for example a copy under another name), is renumbered by RedoProblemItems.
                    if (id <= 0 || id > kMaxItemID || !sameText(path, created->GetDataFileName())) {
                        created->SetID(0);
                        created->Redo = true;
                        RedoItems = true;
                    }
                    created->CanRemove = false;
                    step = QStringLiteral("G");
                    LoadItem(std::move(created));
                } else if (fi.lastModified() != item->LastDataFileDateTime) {
                    step = QStringLiteral("B");
                    const bool read = item->UpdatePDataFromFile();
                    step = QStringLiteral("CC");
                    // If the reread fails, CanRemove keeps the value it had on entry.
                    if (read) {
                        AddUpdateItem(item, true, true);
                        // A changed file may now exclude the user's groups.
                        const bool admitted = !item->Shared || FItemType == itUser ||
                                              FItemType == itGroup ||
                                              item->CanShare(FModel.UserGroupIDs());
                        item->CanRemove = !admitted;
                    }
                } else {
                    // An unchanged file keeps its item.
                    item->CanRemove = false;
                }
            }
        }
        FLoadNames = nullptr;
        step = QStringLiteral("H");
        // Runs even when no folder was found.
        RedoProblemItems();
    } catch (const std::exception&) {
        FLoadNames = nullptr;
        showLoadError(QStringLiteral("Error in LoadItemsCore"), step);
    }
}

bool TDataItems::LoadItem(std::unique_ptr<TDataItem> AItem)
{
    if (!AItem)
        return false;
    bool admitted = !AItem->Shared || FItemType == itUser || FItemType == itGroup ||
                    AItem->CanShare(FModel.UserGroupIDs());
    // An admitted item without a name is rejected, and its file is deleted if the program may
    // change it.
    if (admitted && AItem->Name().isEmpty()) {
        if (AItem->CanModifyIniFile() && !AItem->OpenFileName.isEmpty()) {
            DeleteFileOrFolder(AItem->OpenFileName, true);
            GetLogFile().ConvertErrorsWrite(QStringLiteral("DELETE SETTTINGS A - ") +
                                            AItem->OpenFileName);
        }
        admitted = false;
    }
    if (!admitted)
        return false;
    const QString name = AItem->Name();
    // During a load the counts in FLoadNames are used; at other times Items is scanned.
    const bool taken = FLoadNames ? FLoadNames->value(fold(name)) > 0 : NameExists(name);
    // A clash keeps the item in TempItems and still returns true; a false result means the item is
    // destroyed when the call returns.
    if (taken) {
        TempItems.Add(name, std::move(AItem));
        return true;
    }
    if (FLoadNames)
        ++(*FLoadNames)[fold(name)];
    if (Data.Sorted)
        Items.Insert(Items.SortedPosition(name), name, std::move(AItem));
    else
        Items.Add(name, std::move(AItem));
    return true;
}

void TDataItems::RedoProblemItems()
{
    RedoItems = false;
    // Only visible items are renumbered; new IDs fill gaps.
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        TDataItem* item = Items.Item(i);
        if (!item->Redo)
            continue;
        item->SetID(GetNextID(item->Shared, true));
        const bool mayWrite = item->CanModifyIniFile();
        // A read-only shared item gets its new ID in memory only and keeps reading its old file,
        // as UpdatePDataFromFile allows.
        const bool saved = mayWrite && item->SaveDataToFile(false);
        item->Redo = false;
        const QString old = item->OpenFileName;
        // The old file is deleted only after a successful save to a different name, and only if no
        // item's current file is that old file.
        if (saved && !old.isEmpty() && !sameText(old, item->GetDataFileName()) &&
            !DataFileExists(old)) {
            DeleteFileOrFolder(old, true);
            GetLogFile().ConvertErrorsWrite(QStringLiteral("DELETE SETTTINGS B - ") + old);
        }
    }
    // Cleared so that later calls delete nothing.
    for (qsizetype i = 0; i < Items.Count(); ++i)
        Items.Item(i)->OpenFileName.clear();
}

// ---- changes ---------------------------------------------------------------------------

void TDataItems::postNotice(bool AShared) const
{
    // Only changes to shared items made by non-admin programs are announced.
    if (AShared && !FModel.IsAdminProgram())
        FModel.dataCore().PostTransactionUpdateMessage();
}

void TDataItems::sortIfSorted()
{
    if (Data.Sorted)
        Items.SortByName();
}

void TDataItems::AddUpdateItem(TDataItem* AItem, bool ASkipSaveToFile, bool ASkipUpdateMsg)
{
    if (!AItem || !AItem->PData)
        return;
    QString step = QStringLiteral("A");
    try {
        const QString name = AItem->Name();
        // An empty name skips the rename, the save and the sort, but the notice below may still be
        // posted.
        if (!name.isEmpty()) {
            const qsizetype i = Items.IndexOfItem(AItem);
            if (i >= 0) {
                // During a load the name counts follow the rename, so later clash checks see the
                // new name.
                if (FLoadNames) {
                    --(*FLoadNames)[fold(Items.Name(i))];
                    ++(*FLoadNames)[fold(name)];
                }
                Items.SetName(i, name);
            } else if (const qsizetype t = TempItems.IndexOfItem(AItem); t >= 0) {
                TempItems.SetName(t, name);
            }
            step = QStringLiteral("B");
            if (!ASkipSaveToFile)
                AItem->SaveDataToFile(false);
            step = QStringLiteral("C");
            if (Data.Sorted) {
                step = QStringLiteral("D");
                Items.SortByName();
            }
            step = QStringLiteral("E");
        }
        step = QStringLiteral("F");
        if (!ASkipUpdateMsg && AItem->Shared && !FModel.IsAdminProgram() && FItemType != itGroup) {
            step = QStringLiteral("G");
            FModel.dataCore().PostTransactionUpdateMessage();
        }
    } catch (const std::exception&) {
        // The message shows only the step letter.
        MessageRequest r;
        r.text = step;
        r.caption = QStringLiteral("Message");
        FModel.showMessage(r);
    }
}

TDataItem* TDataItems::AddNewItem(std::unique_ptr<TDataItem> AItem, bool ASkipSaveToFile,
                                  bool ASkipUpdateMsg)
{
    // The item is appended and then sorted into place by AddUpdateItem; the returned pointer is
    // still owned by Items.
    if (!AItem || !AItem->PData || AItem->Name().isEmpty())
        return nullptr;
    TDataItem* item = AItem.get();
    Items.Add(item->Name(), std::move(AItem));
    AddUpdateItem(item, ASkipSaveToFile, ASkipUpdateMsg);
    return item;
}

void TDataItems::DeleteItem(TDataItem* AItem)
{
    if (!AItem || !AItem->PData)
        return;
    if (FItemType == itGroup) {
        // Group slots stay: a deleted group becomes a free one.
        AItem->SetName(QStringLiteral("<Group %1>").arg(AItem->ID()));
        AItem->SetStatusID(1);
        AddUpdateItem(AItem, false, false);
        return;
    }
    const bool shared = AItem->Shared;
    // Both file names are taken before Take destroys the item.
    const QString dataFile = AItem->GetDataFileName();
    const QString userFile = AItem->GetUserDataFileName();
    if (const qsizetype i = Items.IndexOfItem(AItem); i >= 0) {
        const QString name = Items.Name(i);
        Items.Take(i);
        // A waiting item with the same name takes the freed line at the same position.
        if (const qsizetype t = TempItems.IndexOfName(name); t >= 0) {
            const QString waiting = TempItems.Name(t);
            Items.Insert(i, waiting, TempItems.Take(t));
        }
    } else if (const qsizetype t = TempItems.IndexOfItem(AItem); t >= 0) {
        TempItems.Take(t);
    }
    // The user file lives in the local folder even for a shared item.
    for (const QString& file : {dataFile, userFile}) {
        if (!file.isEmpty() && QFileInfo(file).isFile())
            DeleteFileOrFolder(file, true);
    }
    postNotice(shared);
}

bool TDataItems::ShareItem(TDataItem* AItem, std::unique_ptr<TDataItem> ANewItem)
{
    if (!AItem || !ANewItem || AItem->Shared)
        return false;
    try {
        const QString name = AItem->Name();
        if (TDataItem* existing = GetSharedItem(name)) {
            MessageRequest r;
            r.text = QStringLiteral("An Item with the name \"%1\" already exists.\n\nDo you want to "
                                    "replace it?")
                         .arg(name);
            r.caption = QStringLiteral("Item Already Exists");
            r.buttons = MessageButtons::YesNoCancel;
            // Any answer but Yes cancels.
            if (FModel.showMessage(r) != IDYES)
                return false;
            DeleteItem(existing);
        }
        // Deleting can promote a waiting shared item with the same name; in that case the share is
        // given up.
        if (GetSharedItem(name))
            return false;
        // ID 0 makes the save in AddUpdateItem assign the next free shared ID.
        ANewItem->SetID(0);
        ANewItem->Shared = true;
        TDataItem* shared = ANewItem.get();
        Items.Add(name, std::move(ANewItem));
        AddUpdateItem(shared, false, false);
        // The shared copy takes the local item's line; the local item waits
        // (its file stays).
        std::unique_ptr<TDataItem> owned = Items.Take(Items.IndexOfItem(shared));
        if (const qsizetype i = Items.IndexOfItem(AItem); i >= 0) {
            std::unique_ptr<TDataItem> local = Items.Take(i);
            Items.Insert(i, name, std::move(owned));
            TempItems.Add(name, std::move(local));
        } else {
            Items.Add(name, std::move(owned));
        }
        if (FItemType != itGroup)
            postNotice(true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TDataItems::SaveDataToFile(bool AOnlyIfNotExists)
{
    // Each item is saved; failures are not reported.
    for (qsizetype i = 0; i < Items.Count(); ++i)
        Items.Item(i)->SaveDataToFile(AOnlyIfNotExists);
}

bool TDataItems::ConvertItemsToDB()
{
    // The flag is restored before SaveUserSettings, which returns early without it. Every item is
    // rewritten; the result is always false.
    const bool keep = IsUserSettingsEnabled;
    IsUserSettingsEnabled = false;
    for (qsizetype i = 0; i < Items.Count(); ++i)
        AddUpdateItem(Items.Item(i), false, false);
    IsUserSettingsEnabled = keep;
    SaveUserSettings();
    return false;
}

void TDataItems::ReSetTagIDs(int AGroupID)
{
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        TDataItem* item = Items.Item(i);
        if (!item->Shared)
            continue;
        // Only shared items change, and each is saved even when AGroupID lies outside 1..32 and no
        // bit changes.
        item->SetTagID(AGroupID, 0);
        AddUpdateItem(item, false, false);
    }
}

void TDataItems::SortItems()
{
    // Sorting stays on from now on.
    Items.SortByName();
    Data.Sorted = true;
}

void TDataItems::ExchangeEx(const QString& AName1, const QString& AName2)
{
    // First lines with each name are swapped; if either name is missing, nothing changes.
    const qsizetype a = Items.IndexOfName(AName1);
    const qsizetype b = Items.IndexOfName(AName2);
    if (a >= 0 && b >= 0)
        Items.Exchange(a, b);
}

void TDataItems::MoveEx(TDataItem* AItem1, TDataItem* AItem2)
{
    const qsizetype a = Items.IndexOfItem(AItem1);
    const qsizetype b = Items.IndexOfItem(AItem2);
    // AItem1 takes AItem2's index: for [A,B,C], MoveEx(A, C) gives [B,C,A].
    if (a >= 0 && b >= 0 && a != b)
        Items.Move(a, b);
}

// ---- view state ------------------------------------------------------------------------

bool TDataItems::HasItemUserTexts() const
{
    const ProgramKind p = FModel.program();
    // Only cabinets, and only in the Main and Agent programs.
    return FItemType == itCabinet && (p == ProgramKind::Main || p == ProgramKind::Agent);
}

QString TDataItems::GetItemsFileName() const
{
    // Local folder, "User-<type>s.txt".
    return IncludePathDelimiter(GetSettingsDir(false, false)) + QStringLiteral("User-") +
           TypeName() + QStringLiteral("s.txt");
}

void TDataItems::LoadUserSettings()
{
    if (!IsUserSettingsEnabled)
        return;
    // No file means no saved view: the collection keeps its own defaults.
    const QString file = GetItemsFileName();
    QString text;
    if (QFileInfo(file).isFile() && TryLoadTextFile(file, text))
        TDataUtils::TextToRecDataItems(FItemType, text, Data);
    // HiddenIDs holds IDEx values, which GetItemFromID resolves for both scopes; non-numeric
    // entries read as 0 and match nothing. Hidden is only set here, never cleared.
    for (const QString& entry : Data.HiddenIDs.split(u',', Qt::SkipEmptyParts)) {
        if (TDataItem* item = GetItemFromID(entry.trimmed().toInt(), false))
            item->Hidden = true;
    }
    if (HasItemUserTexts()) {
        for (qsizetype i = 0; i < Items.Count(); ++i)
            Items.Item(i)->LoadUserSettings();
    }
}

void TDataItems::SaveUserSettings()
{
    if (!IsUserSettingsEnabled)
        return;
    // Removes every per-item user file first, so files of deleted items or of texts that are now
    // blank do not remain.
    DeleteUserTxtFiles();
    if (HasItemUserTexts()) {
        for (qsizetype i = 0; i < Items.Count(); ++i)
            Items.Item(i)->SaveUserSettings();
    }
    QStringList hidden;
    QStringList order;
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        const TDataItem* item = Items.Item(i);
        // Both lists use IDEx in the current order: visible local 3 and hidden shared 5 give
        // HiddenIDs "kSharedIDOffset+5" and SortOrderIDs "3,kSharedIDOffset+5".
        if (item->Hidden)
            hidden.append(QString::number(item->IDEx()));
        order.append(QString::number(item->IDEx()));
    }
    Data.HiddenIDs = hidden.join(u',');
    Data.SortOrderIDs = order.join(u',');
    writeTextFile(GetItemsFileName(), TDataUtils::RecDataItemsToText(FItemType, Data));
}

void TDataItems::ApplySortOrder()
{
    if (!IsUserSettingsEnabled)
        return;
    // A sorted collection ignores the saved order.
    if (Data.Sorted) {
        SortItems();
        return;
    }
    QHash<int, qsizetype> byIDEx;
    for (qsizetype i = 0; i < Items.Count(); ++i)
        byIDEx.insert(Items.Item(i)->IDEx(), i);
    std::vector<qsizetype> order;
    std::vector<bool> placed(size_t(Items.Count()), false);
    // Listed IDs come first in listed order, skipping unknown IDs and repeats; the rest follow in
    // their current order. Items [4,7,9] with "9,4,9" become [9,4,7].
    for (const QString& entry : Data.SortOrderIDs.split(u',', Qt::SkipEmptyParts)) {
        const int n = entry.trimmed().toInt();
        if (n <= 0)
            continue;
        const qsizetype i = byIDEx.value(n, -1);
        if (i >= 0 && !placed[size_t(i)]) {
            placed[size_t(i)] = true;
            order.push_back(i);
        }
    }
    for (qsizetype i = 0; i < Items.Count(); ++i) {
        if (!placed[size_t(i)])
            order.push_back(i);
    }
    Items.Reorder(order);
}

void TDataItems::DeleteUserTxtFiles()
{
    const QString dir = GetSettingsDir(false, false);
    // The dash after the type keeps the collection file "User-<type>s.txt" from matching.
    const QString pattern = QStringLiteral("User-") + TypeName() + QStringLiteral("-*.txt");
    for (const QString& name : QDir(dir).entryList({pattern}, QDir::Files))
        DeleteFileOrFolder(IncludePathDelimiter(dir) + name, true);
}

} // namespace qs
