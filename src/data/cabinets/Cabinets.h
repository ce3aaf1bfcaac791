#pragma once

#include "data/cabinets/TemplatesTree.h"
#include "data/outlook/OutlookFolders.h"
#include "data/store/DataItems.h"

#include <QDateTime>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

// Cabinets: the named top-level folders of the user's filing, local and
// shared, each one item file of the store. Drawers are the second level: the
// sub-folders of the cabinet folder (standard cabinets), an explicit list of
// folders anywhere (advanced cabinets), or the contacts and mail folders a
// cabinet is bound to (the Outlook kinds, whose lists only the item file
// keeps here). The collection also answers which cabinet and drawer a path
// lies in, keeps each cabinet's index folder, starts the indexer, and reads
// and writes the cabinet lists of older versions.
//
// Path questions compare whole path components and resolve symlinks in the
// part of a path that exists (what a mapped drive is here). Names become
// path parts only when they are one valid name (IsOnePathName).
namespace qs {

class TCabinets;

// Cabinet kinds (TRecCabinet::TypeID).
enum { ctStandard = 0, ctAdvanced = 1, ctOutlook = 2, ctOutlookPub = 3, ctOutlookEmail = 4 };

inline const QString kCabinetRootDrawer = QStringLiteral("Cabinet Root");
inline const QString kDrawerMapFileName = QStringLiteral("$QuillstackDrawers$.ini");
inline const QString kCabinetFilesLink = QStringLiteral("CABINET FILES.lnk");
inline const QString kIndexInfoFileName = QStringLiteral("$QuillstackIndex$.ini");
inline const QString kIndexLogFileName = QStringLiteral("indexlog.dat");
inline const QString kIndexBusyFileName = QStringLiteral("Busy.ini");

class TCabinet : public TDataItemOf<TRecCabinet> {
public:
    explicit TCabinet(TDataItems* AOwner);
    ~TCabinet() override;

    // The owning collection; nullptr for a cabinet without one.
    TCabinets* Cabs() const;

    // ---- record ----
    // The stored folder without its trailing "/"; the file-system root stays "/".
    QString Path() const;
    QString AltPath() const;
    QString StoredPath() const { return FData.Path; }
    int TypeID() const { return FData.TypeID; }
    TRecDrawers& Drawers() { return FData.Drawers; }
    const TRecDrawers& Drawers() const { return FData.Drawers; }

    // ---- kinds ----
    QString TypeIDText() const;
    // The short text of a list column: "Yes", "Outlook" or "-".
    QString GetTypeIDStr() const;
    bool IsStandard() const { return FData.TypeID == ctStandard; }
    bool IsAdvanced() const { return FData.TypeID == ctAdvanced; }
    bool IsOutlook() const { return FData.TypeID == ctOutlook || FData.TypeID == ctOutlookPub; }
    bool IsOutlookPub() const { return FData.TypeID == ctOutlookPub; }
    bool IsOutlookEmail() const { return FData.TypeID == ctOutlookEmail; }
    bool IsNetwork() const;
    bool IsLocal() const { return !IsNetwork(); }
    // Shared, not editable by users, and this user is no administrator.
    bool SharedDenyEdit() const;
    // FixedName for the Outlook contact kinds, else Name.
    QString GetSection() const;
    QString DrawerMapFilePath() const;

    // ---- drawers ----
    int IndexOfDrawerName(const QString& AName) const;
    int IndexOfDrawerID(int AID) const;
    int IndexOfDrawerAppID(const QString& AAppID) const;
    // The drawer's folder; "" when its name (or AppID) is no single valid name.
    QString GetDrawerPath(const TRecDrawer& ARec) const;
    QString GetDrawerPathFromName(const QString& ADrawer) const;
    void GetDrawerPaths(QStringList& AList) const;
    void CreateDefaultVirtDrawerPaths();
    // Edits of an advanced cabinet's list. Refused (false) while the item
    // file changed on disk since it was read; other kinds are left alone.
    // False too when the cabinet's save stored nothing: its list is then as
    // before. AOutcome, when given, receives what the save did (untouched
    // when none was tried).
    bool AddUpdateDrawer(TRecDrawer& ADwrRec, int AIndex, SaveOutcome* AOutcome = nullptr);
    bool AddDrawer(const QString& ADwrName, const QString& ADwrPath, bool AForcePath,
                   SaveOutcome* AOutcome = nullptr);
    void AddDrawers(const QStringList& ANameList, const QStringList& APathList, bool AForcePath);
    bool RemoveDrawer(const QString& ADwrName, SaveOutcome* AOutcome = nullptr);
    bool RemoveAllDrawers(SaveOutcome* AOutcome = nullptr);

    // ---- drawer map and the cabinet-files link ----
    // The cabinet folder's own files: read and written in the folder as
    // opened (IniDocument::loadIn/saveIn, ConfinedFolder::readRegular with
    // the stamp of what was read), and replaced only while they are what
    // was read. Anything but a regular file under their names is not ours:
    // never followed or opened; a drawer map there is left as it is, a
    // cabinet-files link replaced by ours.
    QString GetDrawerFromMap(const QString& AAppID) const;
    void SetDrawerMap(const QString& AAppID, const QString& ADrawer);
    void UpdateLinkedDrawer(bool AForceDelete);
    // Others write the cabinet's folder too: our saves there never follow a
    // link out of it (see addSharedFolder). Not when it is or holds the
    // user's home or the user's own folders (holdsUserFolders).
    void MarkFoldersShared() const;

    // ---- text log ----
    void EnableLogStr(bool AEnable);
    void WriteToLogStr(const QString& AStr);
    const QString& LogStr() const { return FLogStr; }

    // ---- index folder (CabinetIndex.cpp) ----
    QString IndexName() const { return FData.DefaultIndexName; }
    QString IndexCustomPath() const { return FData.IndexCustomPath; }
    bool HasCustomIndexPath() const;
    QString IndexPath() const;
    bool IsValidIndexPath() const;
    QString IndexInfoFilePath() const;
    QString IndexLogFilePath() const;
    bool IndexIsBusy() const;
    bool HasIndex() const;
    bool HasValidIndex() const;
    QString LastIndexed() const;
    QString GetIndexSection() const;
    QString IndexOwner() const;
    bool CanIndex() const;
    // The index its record names is its own: not so for a gone cabinet
    // (another program deleted or renamed it; its next save makes it anew,
    // with an index name of its own) or one whose file holds no item.
    bool ownsIndex() const;
    // Marks the index folder as this computer's index; false when the folder
    // may not hold an index (see IsIndexFolderAllowed) or was not written,
    // and for a cabinet that owns no index (ownsIndex).
    bool UpdateIndexInfoFile(bool ASkipCabPath);
    QString IndexOwnerCabPath();
    void RefreshIndexOwnerCabPath() { FIndexOwnerCabPathCached = false; }
    // A folder this cabinet may keep (and later delete) an index in: named
    // exactly, without "..", and neither the file-system root, home,
    // documents, data, shared or cabinet folders (being, holding or lying
    // inside one; below the shared folder's "Indexes" is allowed), nor an
    // index, backup or job root (being or holding one).
    bool IsIndexFolderAllowed(const QString& APath) const;
    // Deletes the index folder when it is allowed and holds the information
    // file or the indexer's log; false when it refused or failed, and for a
    // cabinet that owns no index (ownsIndex). Both this and
    // UpdateIndexInfoFile resolve the folder's links first and check and
    // act on the folder as it lies on disk.
    bool DeleteIndexDir();
    // The same for the index folder AIndexPath the cabinet had (before a
    // change of its location).
    bool DeleteIndexDir(const QString& AIndexPath);
    QString PathsToIndexAsText() const;

    // ---- older comma line ----
    QString BuildDataString() const;
    void GetValuesFromDataString(const QString& ACommaText);

    // ---- state kept with the item ----
    QString LastName;
    QString LastNameSplit;
    QStringList LastFolderList;
    int LoadID = 0;
    QString DeviceDesc;
    QDateTime LastDisplayDateTime;
    QDateTime LastDisplayDateTimeSplit;
    bool MovedOld = false;

private:
    // The item file changed on disk since it was read or written.
    bool changedOnDisk() const;
    // Saves the cabinet after its drawer list changed from ABefore; a save
    // that stored nothing puts that list back.
    bool saveDrawers(const TRecDrawers& ABefore, SaveOutcome* AOutcome);

    QString FIndexOwnerCabPath;
    bool FIndexOwnerCabPathCached = false;
    QString FLogStr;
    bool FLogStrFlag = false;
};

class TCabinets : public TDataItems {
public:
    // Converts the older cabinet lists of the data folder (comma and INI
    // forms to XML) on creation.
    explicit TCabinets(DataModel& AModel);
    ~TCabinets() override;

    QString RootDir() const { return FRootDir; }
    QString CabRootDir();
    void SetCabRootDir(const QString& AValue);

    QString ItemName;
    QString VirtualItemName;
    QString LastItemName;
    bool SkipVarSub = false;
    TRecOutlookFolders ContactFolders;
    TRecOutlookFolders MailFolders;

    // ---- access ----
    TCabinet* Get_Item(const QString& AName) const;
    TCabinet* Get_Item(int AIndex) const;
    QString GetPath(const QString& AName) const;
    QString GetName(int AIndex) const;
    int IndexOf(const QString& AName) const;
    int IndexOfFixedName(const QString& AFixedName, int ATypeID) const;
    int IndexOfEntryID(const QString& AEntryID) const;
    int IndexOfStoreID(const QString& AStoreID) const;
    TCabinet* GetCabinetFromID(int AID) const;
    int ItemIndex() const { return IndexOf(ItemName); }
    TCabinet* Selected() const { return Get_Item(ItemName); }
    bool HasSelCab() const { return ItemIndex() >= 0; }
    bool SelCabNoDelete() const;
    TCabinet* SelVirtual() const { return Get_Item(VirtualItemName); }
    int VisibleCount() const;
    bool HasVisibleCount() const { return VisibleCount() > 0; }
    int AdvancedCount() const;
    bool HasOutlookCabinet() const;
    // The kind's categories; nullptr when the kind has none.
    const QStringList* GetCategories(int ATypeID) const;
    void AddCategories(int ATypeID, const QString& ACategories);

    // ---- loading ----
    void LoadCabinets();
    void ReloadCabinet(TCabinet* ACab);
    void LoadCabinetDrawers(TCabinet* ACab);
    void LoadFilterCabinetDrawers(TCabinet* ACab);
    void LoadAdvancedCabinets();
    void SyncNames();

    // ---- changes ----
    // The new cabinet, saved; null when the name is taken or empty, the
    // path names no folder, or it is in no file (AOutcome says why).
    TCabinet* AddCabinet(const QString& ACabinetName, const QString& ACabinetPath, int ATypeID,
                         bool AShared, SaveOutcome* AOutcome = nullptr);
    TCabinet* AddCabinetEx(const TRecCabinet& AData, bool AShared, SaveOutcome* AOutcome = nullptr);
    SaveOutcome AddUpdateCabinet(TCabinet* AItem);
    // The index folder goes only with the cabinet's file. The cabinet the
    // caller holds, never another of its name.
    DeleteOutcome DeleteCabinet(TCabinet* AItem);
    DeleteOutcome DeleteCabinet(int AIndex);
    bool ShareCabinet(TCabinet* AItem);
    void UpdateLinkedDrawers(bool AForceShow);

    // ---- automatic cabinets ----
    void CreateDefaultCabinet(const QString& AName, const QString& APath);
    void CreateMyDocumentsCabinet();
    void CreatePaperPortCabinets();
    void GetPaperPortCabinets(QStringList& AList) const;

    // ---- path questions ----
    TCabinet* SelectCabinet(const QString& AWindowsPath) const;
    int ConvertToCabinetPath(QString& AWindowsPath) const;
    void ReverseNVPairs(QStringList& AList) const;
    TCabinet* GetCabinetFromPath(const QString& APath, const QString& ACabinet) const;
    static QString GetDrawerFromPath(const QString& APath, const QString& ACabPath);
    void GetInfoFromPath(QString& APath, QString& ACabinet, QString& ADrawer) const;
    void GetLinkInfoFromPath(const QString& APath, QString& ACabinet, QString& ADrawer) const;
    QString GetUniqueName(const QString& AName) const;

    // ---- older sort order ----
    void SaveOldSortOrder();
    void ApplyOldSortOrder();

    // ---- index roots and the indexer (CabinetIndex.cpp) ----
    QString IndexRootDir();
    QString NetworkIndexRootDir();
    bool IsValidIndexRootDir() const { return FIsValidIndexRootDir; }
    bool IsValidNetworkIndexRootDir() const { return FIsValidNetworkIndexRootDir; }
    QString CreateDefaultIndexName() const;
    bool IsValidDefaultIndexName(const QString& AName) const;
    // A new index name for ACab, claimed by making its folder in the index
    // root that ACab uses, exclusively: another program's cabinet made in
    // the same millisecond takes the next name, so no two cabinets ever
    // share an index folder (deleting one would delete the other's index).
    // Where that root is not there, no index can be made in it: the name is
    // only one no listed cabinet has. Empty when no name could be claimed.
    QString ClaimDefaultIndexName(const TCabinet& ACab);
    // Gives up ACab's claimed index folder again (a new cabinet that was
    // not saved): removed only while it is empty.
    void DropIndexClaim(const TCabinet& ACab);
    bool HasAnyIndexes() const;
    int IndexedCount() const;
    void DeleteAllIndexDirs();
    bool RunAutoIndexer(bool AFullIndex);
    bool LaunchIndexer(const QStringList& AIndexList, bool AFullIndex);
    void SendPathToIndexer(const QString& ACabName, const QString& APath);
    // The indexer program of the last launch.
    QString CabIndexer() const { return FCabIndexer; }

    // ---- older files and Outlook folder lists (CabinetsOld.cpp) ----
    void LoadOutlookFolders();
    void LoadContactFolders();
    void SaveContactFolders();
    // Where the contact-folder list is kept; the file exists once folders
    // were configured.
    QString ContactFoldersFile() const;
    void LoadMailFolders();
    void SaveMailFolders();
    int GetContactFolderIndex(const QString& AEntryID, const QString& AStoreID) const;
    void GetContactFolderIDs(QStringList& AList);
    QString GetDataFileName(int ATypeID, bool AShared) const;
    QString GetOldVirtualPath(int ATypeID, bool AShared) const;
    void ConvertToXML(const QString& APath);
    void ConvertToXMLAdvanced(int ATypeID);
    void LoadFromXML(const QString& AFileName);
    void AddCabinetToList(std::unique_ptr<TCabinet> ACab);
    void SaveToXML(const QString& AFileName);
    void LoadAdvancedFromXML(bool AShared);
    void LoadAdvancedFromXMLCore(TRecCabinet AData, bool AShared);
    void SaveAdvancedCabinets(bool AShared);
    // Once, while the item folder holds no cabinet: the older XML lists
    // become item files.
    void ConvertToDB();

    // Every cabinet of the list and the waiting list.
    QList<TCabinet*> AllCabinets() const;
    // The target of a link file: our own link format, or a symlink named "*.lnk".
    QString ResolveLink(const QString& ALinkFile) const;
    // The indexer's arguments of the last launch.
    const QStringList& CabIndexerArgs() const { return FCabIndexerArgs; }

private:
    friend class TCabinet;
    QString oldSharedGroupDir() const;
    // A new cabinet's folder and index name; false when it has no folder and
    // its name cannot be one.
    bool prepareNew(TCabinet* AItem);
    // APath is blank or the file-system root however it is spelled.
    static bool namesNoFolder(const QString& APath);
    // The cabinet has no folder of its own: its path names no folder and its
    // name cannot become one (it would be filed on the file-system root), or
    // its path is relative (it would be filed in the working folder).
    static bool lacksFolder(const TRecCabinet& AData);
    // The older lists' conversion skips such a cabinet, with a log line.
    static bool skipFolderless(const TRecCabinet& AData);

    QString FRootDir;
    QString FCabRootDir;
    QString FCabIndexer;
    QStringList FCabIndexerArgs;
    mutable QRecursiveMutex FLock;
    std::map<int, QStringList> FCategoryList;
    QString FLastIndexRootDir;
    bool FIsValidIndexRootDir = false;
    QString FLastNetworkIndexRootDir;
    bool FIsValidNetworkIndexRootDir = false;
};

// The process's cabinets (the process data model's).
TCabinets& GetCabinets();

} // namespace qs
