#pragma once

#include "data/core/DataModel.h"
#include "data/store/ItemFileIO.h"
#include "data/store/ItemTypes.h"
#include "data/store/SaveOutcome.h"
#include "frame/MyUtilsFiles.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The item store: every collection of the suite is a TDataItems of one item
// type, every item a TDataItem owning one record and backed by one text file,
// local (the data folder) or shared (the office's shared folder). Loads are
// incremental: unchanged items keep their objects, changed files update them
// in place, vanished or now-excluded items are freed. Callers therefore keep
// names or IDEx across loads, never item pointers.
//
// A load never deletes or renumbers a file on weak evidence: a text without
// its type's header or without a "Name" key (cut short, or an older layout)
// is logged and skipped, and read again only once it changed. File names
// compare exactly. An item remembers the file it was read from or last
// wrote (device, inode, size, time): its name is replaced by a save, or
// deleted, only while it still leads to that file, since another program
// may have deleted the item and given its ID to a new one. An item is its
// name: a stale item's save writes nothing, and the file is read again.
// Holding the item under the name it had (groups: any name, they keep
// their slot), the item takes that record and the caller is told
// "changed"; the next save goes over the file as read then. Gone, or
// holding another item (another program deleted or renamed it), the item is
// noted gone and the caller told "deleted"; the next save makes it anew
// under its own name and a free ID, never over the other item. Holding
// something that is no item, it is "unreadable", and the next save
// replaces that. Where an item stands to its file is one value
// (ItemFileState), set only by the store's own steps (add, read, create,
// replace, re-read): a save takes its way from it, a delete what goes with
// the item. A gone or unreadable item owns nothing on disk but what its
// next save makes: what its ID or record names (a cabinet's index, the
// item's user text, a job's queue) may be another item's by now, so its
// delete only takes it off the list, and a load drops it. An item never
// moves to another name, so no load lists two versions of it or keeps one
// waiting unseen; a re-read item whose name another listed item bears
// waits, as a loaded one does, so a name names one listed item. What a
// save did goes back to the caller as a SaveOutcome, up to the window that
// asked. Item files are replaced atomically, checked and renamed in the
// folder opened once (ItemFileIO.h).
//
// Names go through one door: every write that makes a file hold a name it
// did not hold (an add, a save anew, a rename, a share) checks the name
// against the files as they are (NameTaken) and writes under the folder's
// names lock (FolderLock.h, a kept file in the folder itself, freed by the
// kernel when its holder ends). Another program doing the same at that
// moment waits, then finds the name taken and is told NameTaken, so no two
// files ever hold one name (the second would wait unlisted at every load,
// and a delete of the listed one would delete the other's). A folder that
// takes no lock takes no such write: it fails, never goes on unlocked.
//
// Other programs add and repair items in the same folders at the same
// moment, so a file name free at one look may be taken at the next. A new
// item's file, and the new file of a renumbered one, is therefore created,
// never replaced: when its name is taken, an ID the store chose moves on to
// the next free one (an ID the caller gave fails instead). A renumbered
// item's old file goes only once its new file is known to hold it; when
// another program took the old file first (it renumbered or deleted the same
// item), our copy goes instead, so no item ends up in two files. A repair
// stopped between the two leaves both; the next load finds the renumbered
// item's record in a well-numbered file and removes only the old file.
//
// A load lists the folder with one stat per ".ini" file and reads only files
// that changed, so a reload costs little more than that listing: files are
// matched to items by the folder and number each item keeps of its file,
// without reading the items' paths, and the repair step runs only after a
// file was read or while a waiting item is to be renumbered. A file is
// unchanged only while its device, inode number, size and time to the
// nanosecond are those its item saw: another file put under the name in the
// same millisecond is read. (Where a mount renumbers unchanged files, only a
// save or delete reads the bytes to tell that the file is still the item's
// own; a load reads it again.) New items of a sorted collection are merged
// in once per load, and the repair step counts taken IDs and listed data
// file names once per pass: a load stays linear in the number of files
// (bench/BenchItemStore.cpp, 500 to 50,000 files).
namespace qs {

class TDataItems;

// Where an item stands to the file its name leads to.
enum class ItemFileState {
    // Read from or last written to its file; or made by the program and in
    // no file yet, when its first save creates one.
    Listed,
    // Added by the user and in no file yet: its first save checks the name
    // where the suite's other programs add theirs.
    Added,
    // Another program deleted its file, or gave the file to another item:
    // the next save makes it anew under a free ID.
    Gone,
    // Its file holds something that is no item (empty, foreign, too large,
    // not a regular file): the next save replaces that while it is still
    // that one, and a load drops the item.
    Unreadable,
};

class TDataItem {
public:
    explicit TDataItem(TDataItems* AOwner);
    virtual ~TDataItem();
    TDataItem(const TDataItem&) = delete;
    TDataItem& operator=(const TDataItem&) = delete;

    TDataItems* Owner = nullptr; // not owned
    void* PData = nullptr;       // the subclass's record
    QString OpenFileName;        // the file it was loaded from, until the load's repair step
    bool Redo = false;           // its file must be renumbered
    bool CanRemove = false;      // load bookkeeping
    bool IsTemp = false;         // no file backs it; a load never removes it
    QDateTime LastDataFileDateTime;
    bool Shared = false;
    bool Hidden = false;

    int ID() const;
    void SetID(int AValue);
    int StatusID() const;
    void SetStatusID(int AValue);
    int TagID() const;
    void SetTagID(int AValue);
    QString Name() const;
    void SetName(const QString& AValue);
    // ID + 10000 for a shared item, ID for a local one.
    int IDEx() const;

    // <folder>/<Type>-NNNNN.ini; empty without owner, ID or folder.
    QString GetDataFileName() const;
    // <local folder>/User-<Type>-NNNNN.txt (by IDEx).
    QString GetUserDataFileName() const;
    // The file it was last read from or written to.
    const QString& SourceFileName() const { return FSourceFileName; }
    // What that file was then: its name is saved over or deleted only while
    // it still leads to that file.
    const FileStamp& SourceStamp() const { return FSourceStamp; }
    ItemFileState FileState() const { return FState; }
    // Another program deleted it, or its file holds another item now: the
    // next save makes it anew.
    bool Gone() const { return FState == ItemFileState::Gone; }

    // Its file is no longer the one it read or wrote (ConfinedFolder's
    // stillHolds, the check its save makes): a save would write nothing.
    // False when the file is gone.
    bool HasChanged() const;
    bool CanModifyIniFile() const;
    // AOutcome tells how the read of the file ended. A gone item, or one
    // added and in no file yet, has no file to read (Missing): the file its
    // ID names is another item's or none.
    bool UpdatePDataFromFile(FileRead* AOutcome = nullptr);
    // Failed when nothing was written (no folder or ID, a failed write, no
    // lock on the folder's names, or the file name taken for an ID the
    // caller gave). A rename (its name not the one its file holds) is
    // refused with NameTaken when another item of the folders bears the
    // name by then (under the folder's lock). When its file's name leads
    // to another file by now (another program changed the item, or deleted
    // it and its ID went to a new item) or to none, nothing is written and
    // that file stays: Changed or Deleted. TDataItems::AddUpdateItem then
    // reads the item again.
    SaveOutcome SaveDataToFile(bool AOnlyIfNotExists);
    void LoadUserSettings();
    // Writes the item's view text to its own file, replaced whole. False
    // when that failed; AWritten receives the file's name once written. A
    // gone item writes none.
    bool SaveUserSettings(QString* AWritten = nullptr);
    // Bit AGroupID-1 set for AValue 1, cleared otherwise; groups 1..32 only.
    void SetTagID(int AGroupID, int AValue);
    // For a user: not a member of the group; for other items: excluded for it.
    bool IsExcluded(int AGroupID) const;
    // Some listed group does not exclude it.
    bool CanShare(const TGroupIDArray& AGroupIDs) const;

private:
    friend class TDataItems;
    void setSource(const QString& APath, const FileStamp& AStamp);
    // Writes the record to its data file, a name it has no file under yet,
    // creating the name, never replacing it. When the name is taken and
    // AMoveOn is given, AMoveOn gives the item another ID (false: none
    // left) and that name is tried. The new file becomes its source.
    itemio::NewFile createDataFile(const std::function<bool()>& AMoveOn);
    // Makes a gone or newly added item: under the folder's lock, refused
    // when its name is taken by then (another program made the item anew,
    // or added or renamed another to its name), else created; under a free
    // ID with APickID, else under its own (a taken one fails the save).
    // With ASharedNames only shared items count (a local item being shared
    // gives its name to its shared copy).
    SaveOutcome saveAnew(bool APickID, bool ASharedNames = false);
    // Replaces its own file (AFile, its source) with the record, under the
    // file's lock, only while it is the file it read or wrote.
    SaveOutcome replaceSource(const QString& AFile);
    // Takes the record of the file text AText read from APath as AStamp.
    void takeText(const QString& APath, const QString& AText, const FileStamp& AStamp);
    QString FSourceFileName;
    // The item's name as that file held it: a file read again that holds
    // another name holds another item.
    QString FSourceName;
    // Where that file lies, as an index into the owner's folders, and the
    // number its name carries ("Naming-00042.ini": 42; -1 for any other
    // name): a load matches its listing to the items without their paths.
    int FSourceFolder = -1;
    int FSourceNumber = -1;
    FileStamp FSourceStamp;
    // Gone: the next save makes it anew, under another ID should that one
    // be taken (a group's slot stays); added: its first save checks the
    // name (saveAnew); unreadable: FSourceStamp is what its file holds
    // instead of an item, which a load never takes for unchanged.
    ItemFileState FState = ItemFileState::Listed;
};

// An item holding its record R in FData.
template <class R> class TDataItemOf : public TDataItem {
public:
    explicit TDataItemOf(TDataItems* AOwner) : TDataItem(AOwner) { PData = &FData; }
    R& Data() { return FData; }
    const R& Data() const { return FData; }

protected:
    R FData{};
};

// Lines of names, each owning its item.
class TItemList {
public:
    qsizetype Count() const { return qsizetype(m_lines.size()); }
    const QString& Name(qsizetype i) const { return m_lines[size_t(i)].name; }
    TDataItem* Item(qsizetype i) const { return m_lines[size_t(i)].item.get(); }
    // First line of that name (without case) that has an item; -1 when none.
    qsizetype IndexOfName(const QString& AName) const;
    qsizetype IndexOfItem(const TDataItem* AItem) const;
    void Add(const QString& AName, std::unique_ptr<TDataItem> AItem);
    void Insert(qsizetype AIndex, const QString& AName, std::unique_ptr<TDataItem> AItem);
    std::unique_ptr<TDataItem> Take(qsizetype AIndex);
    void SetName(qsizetype AIndex, const QString& AName) { m_lines[size_t(AIndex)].name = AName; }
    void Move(qsizetype AFrom, qsizetype ATo);
    void Exchange(qsizetype A, qsizetype B);
    // By name without case; lines of equal names keep their order.
    void SortByName();
    // Where AName belongs in a list sorted by name.
    qsizetype SortedPosition(const QString& AName) const;
    // Each line of ALines inserted at its SortedPosition, in order, as one
    // Insert after the other would place them; a single merge when this list
    // is sorted, so a load that adds n items does not move n^2 lines.
    void InsertSorted(TItemList&& ALines);
    // Frees the items of the lines APred picks (from the last), keeping the
    // order of the others; one pass however many go.
    void RemoveIf(const std::function<bool(const TDataItem*)>& APred);
    void Reorder(const std::vector<qsizetype>& AOrder);
    void Clear();

private:
    struct Line {
        QString name;
        std::unique_ptr<TDataItem> item;
    };
    std::vector<Line> m_lines;
};

// What a delete did: the item's file removed and the item freed, with what
// goes with it; or both left, since the file's name leads to another
// program's file by now (another program changed the item, or gave its ID
// to a new one); or both left, since the file would not go (no right to
// remove it, a read-only share); or the item was gone (another program had
// deleted or renamed it, or its file holds no item): it only left the list,
// and its file's name and what its ID or record names stayed as they are.
enum class DeleteOutcome { Deleted, NotOurs, Failed, Gone };

// Creates the item of a freshly parsed record: an item of the collection's
// class owned by the collection, with a copy of the record and the shared flag.
using TOnLoadItems = std::function<std::unique_ptr<TDataItem>(const void* PData, bool AShared)>;

class TDataItems {
public:
    TDataItems(DataModel& AModel, TItemType AItemType);
    virtual ~TDataItems();
    TDataItems(const TDataItems&) = delete;
    TDataItems& operator=(const TDataItems&) = delete;

    DataModel& Model() const { return FModel; }
    TItemType ItemType() const { return FItemType; }
    QString TypeName() const;

    QString LastSelName;
    bool IsUserSettingsEnabled = false;
    TRecDataItems Data;
    bool RedoItems = false;
    bool HasUpdated = false;
    TItemList Items;
    // Items whose name is taken in Items, and local items that sharing displaced.
    TItemList TempItems;

    qsizetype Count() const { return Items.Count(); }
    bool Sorted() const { return Data.Sorted; }

    void Clear();

    // ---- lookups ----
    TDataItem* GetItem(const QString& AName) const;
    TDataItem* GetItem(qsizetype AIndex) const;
    // Above 10000: the shared item with ID - 10000.
    TDataItem* GetItemFromID(int AID, bool AIsShared) const;
    TDataItem* GetItemFromFileName(const QString& AFileName, bool AIsShared) const;
    QString GetItemNameFromID(int AID) const;
    QString GetSharedItemNameFromID(int AID) const;
    int GetItemID(const QString& AName) const;
    TDataItem* GetSharedItem(const QString& AName) const;
    int GetSharedItemID(const QString& AName) const;
    bool NameExists(const QString& AName) const;
    bool SharedNameExists(const QString& AName) const;
    bool DataFileExists(const QString& AFileName) const;

    // The next free ID of the local or shared folder: with AFillGaps the
    // smallest, else one above the highest. IDs of waiting items and of the
    // item files on disk count as taken, and so do AAlsoTaken (IDs whose
    // names were found taken). 0 when no ID up to 10000 is free.
    int GetNextID(bool AShared, bool AFillGaps, const QSet<int>& AAlsoTaken = {}) const;
    // AName, or AName_1, AName_2, ... whichever no item bears.
    QString GetNextName(const QString& AName) const;
    // A listed item other than AExcept bears AName, or an item file of the
    // folders that no listed item was read from as it is now holds an item
    // of that name that this user would list (another program added or
    // changed it since the last load). AExcept's own file is not asked. A
    // window's "already exists" check: an item saved under a name that a
    // file holds would wait unlisted behind it at the next load. The store
    // asks it again under the folder's lock before it writes a new name.
    bool NameTaken(const QString& AName, const TDataItem* AExcept = nullptr) const;

    // ---- loading ----
    void LoadItems(const TOnLoadItems& AOnLoadItems);
    void LoadItemsCore(bool AShared, const TOnLoadItems& AOnLoadItems, bool AImport);
    // Admits a loaded item into Items or TempItems; frees a refused one.
    bool LoadItem(std::unique_ptr<TDataItem> AItem);
    void RedoProblemItems();
    // The text carries an item of AType as the reader reads it: the type's
    // header and a "Name" key among the keys it reads.
    static bool HoldsItem(TItemType AType, const QString& AText);

    // ---- changes ----
    // What the save did (Saved when none was asked for). An item whose
    // save was not done because another program changed its file holds that
    // file's record as read again (its line follows its name), so the next
    // save goes over it; when that file is gone or holds another item, the
    // next save makes it anew, created, never replacing a file another
    // program puts there; when it holds no item, the next save replaces it.
    SaveOutcome AddUpdateItem(TDataItem* AItem, bool ASkipSaveToFile, bool ASkipUpdateMsg);
    // Takes a new item into the list and saves it; null when it is in no
    // file (AOutcome, when given, says why: NameTaken when another program
    // added one of its name since this list was read).
    TDataItem* AddNewItem(std::unique_ptr<TDataItem> AItem, bool ASkipSaveToFile,
                          bool ASkipUpdateMsg, SaveOutcome* AOutcome = nullptr);
    // Removes the item's file, only while its name leads to the file the
    // item read or wrote, and under the file's lock as saves take it: a save
    // of another program lands before (the file stays: NotOurs) or finds the
    // file gone (it is told Deleted), never between. Then frees the item;
    // AOnDeleted runs in between (what goes with the item, such as a
    // cabinet's index), and the item's user text goes. A gone item, one
    // whose file holds no item, and one whose file another program deleted
    // first own none of that: they leave the list and nothing else goes
    // (Gone). A group only becomes a free slot.
    DeleteOutcome DeleteItem(TDataItem* AItem,
                             const std::function<void(TDataItem*)>& AOnDeleted = {});
    // Whether the item is still in the file it read or wrote, as a step
    // that acts on what goes with it (a cabinet's index) must know right
    // before it acts: Saved when so. Else the item's file is read again as
    // after a refused save (Changed, Deleted, Unreadable, Failed); a gone
    // or unreadable item is that without a look, and one in no file yet is
    // Failed.
    SaveOutcome Recheck(TDataItem* AItem);
    // Shares the local AItem as ANewItem (a copy of it, not yet listed).
    // The shared name is asked of the shared folder's files as well as of
    // the list: a shared item of the name, listed or shared by another
    // program since the last load, is replaced only when the user agrees
    // ("already exists, replace?"); one that cannot be deleted stays, and
    // is named in a box; nothing is shared. The copy is made under the
    // shared folder's lock, its name checked there: one another program
    // shares meanwhile brings the question again. A copy that could not be
    // saved is named in a box.
    bool ShareItem(TDataItem* AItem, std::unique_ptr<TDataItem> ANewItem);
    void SaveDataToFile(bool AOnlyIfNotExists);
    bool ConvertItemsToDB();
    void ReSetTagIDs(int AGroupID);
    void SortItems();
    void UnsortItems() { Data.Sorted = false; }
    void ExchangeEx(const QString& AName1, const QString& AName2);
    void MoveEx(TDataItem* AItem1, TDataItem* AItem2);

    // ---- view state ----
    void LoadUserSettings();
    // The items' view files are written first; only after every write
    // succeeded do the old ones that were not rewritten go, so a save cut
    // short loses no view. Unless the last load saw every file of its
    // folders, what the saved view holds of items not listed stays: their
    // hidden marks and places in the order are kept, and no view file goes.
    void SaveUserSettings();
    void SaveSortOrder() { SaveUserSettings(); }
    void ApplySortOrder();
    // Every User-<Type>-*.txt of the local folder but those named in AKeep.
    void DeleteUserTxtFiles(const QSet<QString>& AKeep = {});
    QString GetItemsFileName() const;
    QString GetSettingsDir(bool AShared, bool AImport) const;

    // Creates items of class TItem for LoadItems.
    template <class TItem> TOnLoadItems MakeLoader()
    {
        return [this](const void* PData, bool AShared) -> std::unique_ptr<TDataItem> {
            auto item = std::make_unique<TItem>(this);
            using R = std::remove_reference_t<decltype(item->Data())>;
            item->Data() = *static_cast<const R*>(PData);
            item->Shared = AShared;
            return item;
        };
    }

protected:
    // Cabinets in the main program and its agent keep a text per item.
    bool HasItemUserTexts() const;
    // The user adds the item: its first save checks the name under the
    // folder's lock, against the files as they are then.
    static void markAdded(TDataItem* AItem) { AItem->FState = ItemFileState::Added; }

private:
    void showLoadError(const QString& AWhere, const QString& AStep) const;
    void postNotice(bool AShared) const;
    void sortIfSorted();
    // The item's line (in Items or TempItems) takes AName.
    void renameLine(TDataItem* AItem, const QString& AName);
    // After a save refused because another program changed the item's file:
    // Changed, the item holding that file's record and stamp; Deleted, the
    // file gone or holding another item, the item noted gone; Unreadable,
    // the file holding no item, the item noted so with that file's stamp
    // for the next save to replace it (a load drops it); Failed, the file
    // there but not read.
    SaveOutcome readAgain(TDataItem* AItem);
    // A re-read item's line follows its name; in Items, it waits in
    // TempItems when another listed item bears that name.
    void relist(TDataItem* AItem);
    // NameTaken's look at the folders (with AOnlyShared the shared one):
    // files no listed item was read from as they are now. AFile receives
    // the file found holding the name.
    bool fileHoldsName(const QString& AName, const TDataItem* AExcept, bool AOnlyShared = false,
                       QString* AFile = nullptr) const;
    // NameTaken among shared items only: a listed shared item other than
    // AExcept, or a file of the shared folder (fileHoldsName).
    bool sharedNameTaken(const QString& AName, const TDataItem* AExcept,
                         QString* AFile = nullptr) const;
    // What fileHoldsName read of the files no listed item came from: the
    // name and groups of the item each holds (no name: none), as the file
    // was then; one unchanged since (FileStamp::trusts) is not read again,
    // so a run of adds reads each new file of another program once.
    struct SeenName {
        FileStamp stamp;
        QString name;
        quint32 tags = 0;
    };
    // The item the file text holds; no name when none.
    SeenName heldItem(const QString& AText) const;
    QSet<int> takenIDs(bool AShared) const;
    // The repair's first step: renumbered items whose record a well-numbered
    // file of their folder holds already lose their old file and their line.
    void dropRepairedTwins();

    DataModel& FModel;
    TItemType FItemType;
    // While a load runs: folded names of Items, so admission stays linear.
    QHash<QString, int>* FLoadNames = nullptr;
    // While a load of a sorted collection runs: the items it admitted to
    // Items, placed by one merge before anything else looks at the list.
    TItemList* FLoadAdded = nullptr;
    void placeLoadAdded();
    // The steps of LoadItemsCore: the folder's files matched to the items
    // they back (new and changed ones returned, in the order they are
    // handled), a changed file read again, a new file read and admitted.
    struct ListedFile;
    class SourceIndex;
    std::vector<ListedFile> matchListing(const QString& ADir, bool AShared, bool* AListed);
    // The folders (with their delimiter) that items' files lie in, each
    // once (TDataItem::setSource); -1 for one not there unless AAdd.
    friend class TDataItem;
    int sourceFolder(QStringView AFolder, bool AAdd);
    QStringList FSourceFolders;
    QString FDataFilePrefix; // "<Type>-", as every data file name begins
    void rereadChanged(TDataItem* AItem, QString& AStep);
    void readNewFile(const ListedFile& AFile, bool AShared, const TOnLoadItems& AOnLoadItems,
                     bool AImport, QString& AStep);
    // A waiting item (TempItems) still to be renumbered: the repair step
    // runs at a load that read no file only then.
    bool FRedoWaiting = false;
    // Files a load read and found no item in, as they were listed (device,
    // number, size and time): read again only once another file or changed,
    // or where that listing was racy (FileStamp::trusts). A file whose read
    // failed is not here; it is tried again at every load. A file left
    // unread (no regular file under its name, or past an item's bound) is
    // one without an item.
    QHash<QString, FileStamp> FSkippedFiles;
    mutable QHash<QString, SeenName> FNamesSeen; // by path; see fileHoldsName

    // The last load listed its folders and read every file it had to: no
    // error ended it early and no read failed. Otherwise the list may lack
    // items, so the view state keeps what it holds of items not listed.
    bool FLoadSawAll = true;
    void logSkipped(const QString& APath, const FileStamp& ASeen);
};

} // namespace qs
