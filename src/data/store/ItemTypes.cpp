/*
 * Maps each item type to its name, folder name, item file name and database type ID, and reads or
 * writes the fields shared by item records through an untyped pointer. GetPDataOfType gives the
 * member of a TRecRecord scratch that matches the type. The getters and setters hand that pointer
 * to withRecord, which casts it back to that record type and runs a generic lambda on it. A null
 * pointer or a type without a record leaves getters at 0 or an empty string and makes setters do
 * nothing.
 */
#include "data/store/ItemTypes.h"

#include <type_traits>

namespace qs {

namespace {

// Indexed by the enum's value, so the order must follow TItemType: index 5 is itCabinet, giving
// "Cabinet".
const char* const kTypeNames[kItemTypeCount] = {
    "None",    "Indexing", "User",    "Group",   "Drawer",     "Cabinet",    "Template",
    "Naming",  "Favorite", "ScanJob", "OCRJob",  "ConvertJob", "CustomList", "COMData",
    "HUBData", "SAOData",  "CVTData", "POLData", "ADMData",    "HL7PID",
};

// Also indexed by the enum's value: itCabinet (5) gives 1 and itCOMData (13) gives 100; types with
// no table give 0.
const int kDBTypeIDs[kItemTypeCount] = {0, 0, 0, 0,   0,   1,   2,   3,   4,   5,
                                        6, 7, 8, 100, 101, 102, 103, 104, 105, 0};

// Calls fn with the typed record for the types that have one here; returns
// false for the others.
template <class V, class F> bool withRecord(TItemType t, V* p, F fn)
{
    // Nothing is called for a null pointer, so the caller's default value stays.
    if (!p)
        return false;
    // const records for the readers, mutable ones for the writers
    auto as = [p]<class R>(std::type_identity<R>) -> auto&
    {
        using Ptr = std::conditional_t<std::is_const_v<V>, const R*, R*>;
        return *static_cast<Ptr>(p);
    };
    // These cases must pick the same record types as GetPDataOfType; a pointer to one member read
    // as another record type would be read with the wrong layout.
    switch (t) {
    case itUser:
        fn(as(std::type_identity<TRecUser>()));
        return true;
    case itGroup:
        fn(as(std::type_identity<TRecGroup>()));
        return true;
    case itDrawer:
        fn(as(std::type_identity<TRecDrawer>()));
        return true;
    case itCabinet:
        fn(as(std::type_identity<TRecCabinet>()));
        return true;
    case itTemplate:
        fn(as(std::type_identity<TRecTemplate>()));
        return true;
    case itNaming:
        fn(as(std::type_identity<TRecNaming>()));
        return true;
    case itFavorite:
        fn(as(std::type_identity<TRecFavorite>()));
        return true;
    case itCustomList:
        fn(as(std::type_identity<TRecCustomList>()));
        return true;
    // scan and OCR profiles, conversion jobs
    case itScanJob:
        fn(as(std::type_identity<TRecScanJob>()));
        return true;
    case itOCRJob:
        fn(as(std::type_identity<TRecOCRJob>()));
        return true;
    case itConvertJob:
        fn(as(std::type_identity<TRecConvertJob>()));
        return true;
    default:
        return false;
    }
}

// True only when R has a TagID member; TRecDrawer has none, so the TagID lambdas skip drawers at
// compile time.
template <class R> constexpr bool hasTagID = requires(R r)
{
    r.TagID;
};

} // namespace

QString ItemTypeName(TItemType AType)
{
    const int i = int(AType);
    // A value outside the table gives an empty name, so the folder name becomes "s" and the file
    // name begins with '-'.
    return i >= 0 && i < kItemTypeCount ? QString::fromLatin1(kTypeNames[i]) : QString();
}

QString ItemTypeFolderName(TItemType AType)
{
    return ItemTypeName(AType) + u's';
}

QString ItemFileName(TItemType AType, int AID)
{
    // Pads the ID to at least five digits: ID 7 gives "Cabinet-00007.ini". The width is a minimum,
    // so larger IDs come out longer.
    return ItemTypeName(AType) + u'-' + QStringLiteral("%1").arg(AID, 5, 10, QLatin1Char('0')) +
           QStringLiteral(".ini");
}

int ItemTypeToDBTypeID(TItemType AType)
{
    const int i = int(AType);
    return i >= 0 && i < kItemTypeCount ? kDBTypeIDs[i] : 0;
}

// Types outside these cases, such as itIndexing or itCOMData, have no record member and give
// nullptr.
void* GetPDataOfType(TItemType AType, TRecRecord& ARec)
{
    switch (AType) {
    case itUser:
        return &ARec.RecUser;
    case itGroup:
        return &ARec.RecGroup;
    case itDrawer:
        return &ARec.RecDrawer;
    case itCabinet:
        return &ARec.RecCabinet;
    case itTemplate:
        return &ARec.RecTemplate;
    case itNaming:
        return &ARec.RecNaming;
    case itFavorite:
        return &ARec.RecFavorite;
    case itCustomList:
        return &ARec.RecCustomList;
    // scan and OCR profiles, conversion jobs
    case itScanJob:
        return &ARec.RecScanJob;
    case itOCRJob:
        return &ARec.RecOCRJob;
    case itConvertJob:
        return &ARec.RecConvertJob;
    default:
        return nullptr;
    }
}

QString GetPDataName(TItemType AType, const void* PData)
{
    QString v;
    withRecord(AType, PData, [&](const auto& r) { v = r.Name; });
    return v;
}

void SetPDataName(TItemType AType, void* PData, const QString& AValue)
{
    withRecord(AType, PData, [&](auto& r) { r.Name = AValue; });
}

int GetPDataStatusID(TItemType AType, const void* PData)
{
    int v = 0;
    withRecord(AType, PData, [&](const auto& r) { v = r.StatusID; });
    return v;
}

void SetPDataStatusID(TItemType AType, void* PData, int AValue)
{
    withRecord(AType, PData, [&](auto& r) { r.StatusID = AValue; });
}

int GetPDataTagID(TItemType AType, const void* PData)
{
    int v = 0;
    withRecord(AType, PData, [&]<class R>(const R& r) {
        // Drawers leave v at 0 here, and SetPDataTagID ignores them in the same way.
        if constexpr (hasTagID<R>)
            v = r.TagID;
    });
    return v;
}

void SetPDataTagID(TItemType AType, void* PData, int AValue)
{
    withRecord(AType, PData, [&]<class R>(R& r) {
        if constexpr (hasTagID<R>)
            r.TagID = AValue;
    });
}

int GetPDataID(TItemType AType, const void* PData)
{
    int v = 0;
    withRecord(AType, PData, [&](const auto& r) { v = r.ID; });
    return v;
}

void SetPDataID(TItemType AType, void* PData, int AValue)
{
    withRecord(AType, PData, [&](auto& r) { r.ID = AValue; });
}

} // namespace qs
