#pragma once

#include "data/jobs/ScanJobsRecord.h" // scan, OCR and conversion job records

#include <QList>
#include <QString>

#include <cstdint>

// The item types of the store, their names, and the records of the item
// types kept as item files. Every item record of the types User to
// CustomList begins with ID, StatusID, TagID and Name; TagID is a bit set
// over the 16 groups (for a user bit g-1 = member of group g, for any other
// item bit g-1 = excluded for group g).
namespace qs {

enum TItemType : std::uint8_t {
    itNone = 0,
    itIndexing = 1,
    itUser = 2,
    itGroup = 3,
    itDrawer = 4,
    itCabinet = 5,
    itTemplate = 6,
    itNaming = 7,
    itFavorite = 8,
    itScanJob = 9,
    itOCRJob = 10,
    itConvertJob = 11,
    itCustomList = 12,
    itCOMData = 13,
    itHUBData = 14,
    itSAOData = 15,
    itCVTData = 16,
    itPOLData = 17,
    itADMData = 18,
    itHL7PID = 19,
};
inline constexpr int kItemTypeCount = 20;

// "Cabinet" for itCabinet: the value's name without "it".
QString ItemTypeName(TItemType AType);
// The folder of a type's items: "Cabinets".
QString ItemTypeFolderName(TItemType AType);
// The item file of an ID: "Cabinet-00007.ini".
QString ItemFileName(TItemType AType, int AID);
// The table's TypeID in the database.
int ItemTypeToDBTypeID(TItemType AType);

// IDs above this address the shared item with ID - kSharedIDOffset.
inline constexpr int kSharedIDOffset = 10000;
inline constexpr int kMaxItemID = 10000;
inline constexpr int kGroupCount = 16;

// The portal client has records of these two names as well; the inline
// namespace gives the data model's their own linker names, so a program
// holding both never runs the one's inline code on the other's layout.
inline namespace datamodel {

// The data model's neutral item row.
struct TRecItem {
    int ID = 0;
    int TypeID = 0;
    int StatusID = 0;
    int TagID = 0;
    QString Name;
    QString Text;
    QString TextEx;
};

struct TRecUser {
    int ID = 0;
    int StatusID = 0;
    int TagID = 0;
    QString Name;
};

} // namespace datamodel

struct TRecGroup {
    int ID = 0;
    int StatusID = 0; // 0 in use, 1 free slot
    int TagID = 0;
    QString Name;
    QString COMDataText; // begins with its own "[COMData]" line
    QString POLDataText; // begins with "[POLData]"
};

struct TRecDrawer {
    int ID = 0;
    int CabID = 0;
    int StatusID = 0;
    int SourceCabID = 0;
    int DefaultPathID = 0;
    QString AppID;
    QString Name;
    QString Path;
    QString AltName1;
    QString AltName2;
    QString AltName3;
    QString AltName4;
    QString AltName5;
    QString Text;
    QString Notes;
    QString Categories;
};
using TRecDrawers = QList<TRecDrawer>;

struct TRecCabinet {
    int ID = 0;
    int StatusID = 0;
    int TagID = 0;
    QString Name;
    QString Path;
    int TypeID = 0;
    bool AutoIndex = false;
    bool NoDelete = false;
    int ShowCabFiles = 0;
    bool IsInbox = false;
    QString DefaultIndexName;
    QString AltPath;
    QString FixedName;
    QString Category;
    bool SharedEdit = false;
    TRecDrawers Drawers;
    QString EntryID;
    QString StoreID;
    int LayoutID = 0;
    bool Split = false;
    QString SplitCabinet;
    int SplitCabID = 0;
    int ViewStyleID = 0;
    int SortColumn = 0;
    int SortDirection = 0;
    QString LastPath;
    QString LastDrawer;
    bool LastExpand = false;
    QString LastPathSplit;
    QString LastDrawerSplit;
    bool LastExpandSplit = false;
    QString Filter;
    int FilterCabID = 0;
    int FilterFieldID = 0;
    int PathFieldID = 0;
    QString IndexCustomPath;
};

struct TRecTemplate {
    int ID = 0;
    int StatusID = 0;
    int TagID = 0;
    QString Name;
    QString TreeText;
};

struct TRecNaming {
    int ID = 0;
    int StatusID = 0;
    int TagID = 0;
    QString Name;
    int ContextID = 0;
    int IncrementID = 0;
    QString Example;
    QString FoldersText;
};

struct TRecFavorite {
    int ID = 0;
    int StatusID = 0;
    int TagID = 0;
    QString Name;
    QString Path;
    QString CabName;
    QString CabPath;
    QString DrawerName;
    bool ExpMode = false;
    QString SplitPath;
    QString SplitCabName;
    QString SplitCabPath;
    QString SplitDrawerName;
    bool SplitExpMode = false;
};

struct TRecCustomList {
    int ID = 0;
    int StatusID = 0;
    int TagID = 0;
    QString Name;
    QString ListText;
};

// The per-user view state of one collection.
struct TRecDataItems {
    bool Sorted = false;
    QString SortOrderIDs; // comma list of IDEx values in list order
    QString HiddenIDs;    // comma list of IDEx values of hidden items
    QString ColumnSizes;
    int Height = 0;
    int Width = 0;
    int SelIndex = 0;
    QString SelName; // not stored
    int Height2 = 0;
    int Width2 = 0;
};

// Scratch space holding one record of each kind side by side; the loader
// parses a file into the member of its collection's type.
struct TRecRecord {
    TRecUser RecUser;
    TRecGroup RecGroup;
    TRecCabinet RecCabinet;
    TRecDrawer RecDrawer;
    TRecTemplate RecTemplate;
    TRecNaming RecNaming;
    TRecFavorite RecFavorite;
    TRecCustomList RecCustomList;
    TRecItem RecItem;
    // scan and OCR profiles, conversion jobs
    TRecScanJob RecScanJob;
    TRecOCRJob RecOCRJob;
    TRecConvertJob RecConvertJob;
};
using TRecRecords = QList<TRecRecord>;

// Per-type record access through the record's address. Types without a
// record give nullptr, 0 or "" and ignore writes; a drawer has no TagID.
void* GetPDataOfType(TItemType AType, TRecRecord& ARec);
QString GetPDataName(TItemType AType, const void* PData);
void SetPDataName(TItemType AType, void* PData, const QString& AValue);
int GetPDataStatusID(TItemType AType, const void* PData);
void SetPDataStatusID(TItemType AType, void* PData, int AValue);
int GetPDataTagID(TItemType AType, const void* PData);
void SetPDataTagID(TItemType AType, void* PData, int AValue);
int GetPDataID(TItemType AType, const void* PData);
void SetPDataID(TItemType AType, void* PData, int AValue);

} // namespace qs
