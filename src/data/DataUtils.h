#pragma once

#include "data/ItemTypes.h"
#include "data/RecordTable.h"

#include <QString>

class QSqlQuery;
class QSqlRecord;

// The record text of every item file and per-user view state: the header
// line "[<Type>]", one Key=Value line per field in a fixed order (the tables
// in DataUtils.cpp), then the free-text blocks of the type, lines ending with
// CR LF. Readers with isNew reset the record first.
namespace qs {

// Database columns of the item and drawer tables (and the others that share
// the names); each column is named after its value, the thumbnail ones by
// their plain names.
enum TDBField {
    itmID, itmTypeID, itmStatusID, itmTagID, itmName, itmText, itmTextEx,
    dwrID, dwrCabID, dwrStatusID, dwrSourceCabID, dwrDefaultPathID, dwrAppID, dwrName, dwrPath,
    dwrAltName1, dwrAltName2, dwrAltName3, dwrAltName4, dwrAltName5, dwrText, dwrNotes,
    sepID, sepTypeID, sepCode, sepName, sepPaths, sepEnablePagesAsDoc, sepPagesAsDoc,
    sepEnableBarCode, sepBarCode,
    destID, destSepID, destTypeID, destMainDir, destBaseDir, destFileTypeID, destFileNameExp,
    destFileNameInc, destFolderNameExp, destEmails,
    thumbID, thumbFolder, thumbName, thumbPage, thumbFileDate, thumbPostDate, thumbImage,
    caSepType, caSepPaths, caSepName,
};
inline constexpr int kDBFieldCount = 51;
QString DBFieldName(TDBField AField);

// The converter holds no state: every call works on its own line list, so
// nested conversions and re-entry are safe.
class TDataUtils {
public:
    static QString GetDefaultSection(TItemType AType);
    // The type's main block, trimmed, is not empty.
    static bool SectionHasText(const QString& AText, TItemType AType);

    // Dispatch by item type over the records of ItemTypes.h; other types
    // do nothing and write an empty text.
    static void DataTextToPData(TItemType AType, const QString& AText, void* PData);
    static QString PDataToDataText(TItemType AType, const void* PData);
    static QString PDataToText(TItemType AType, const void* PData);
    // The per-user text: only cabinets have one.
    static QString PDataToUserText(TItemType AType, const void* PData);
    static void UserTextToPData(TItemType AType, const QString& AText, void* PData);

    static QString RecUserToText(const TRecUser& ARec);
    static void TextToRecUser(const QString& AText, TRecUser& ARec, bool isNew);
    // Trimmed; COMDataText and POLDataText follow as stored.
    static QString RecGroupToText(const TRecGroup& ARec);
    static void TextToRecGroup(const QString& AText, TRecGroup& ARec, bool isNew);
    // Trimmed; the [Drawers] block only for TypeID > 0.
    static QString RecCabinetToText(const TRecCabinet& ARec);
    static void TextToRecCabinet(const QString& AText, TRecCabinet& ARec, bool isNew);
    static QString RecCabinetToUserText(const TRecCabinet& ARec);
    // Never resets: the per-user values override the cabinet file's.
    static void UserTextToRecCabinet(const QString& AText, TRecCabinet& ARec);
    static QString RecTemplateToText(const TRecTemplate& ARec);
    static void TextToRecTemplate(const QString& AText, TRecTemplate& ARec, bool isNew);
    static QString RecNamingToText(const TRecNaming& ARec);
    static void TextToRecNaming(const QString& AText, TRecNaming& ARec, bool isNew);
    static QString RecFavoriteToText(const TRecFavorite& ARec);
    static void TextToRecFavorite(const QString& AText, TRecFavorite& ARec, bool isNew);
    static QString RecCustomListToText(const TRecCustomList& ARec);
    static void TextToRecCustomList(const QString& AText, TRecCustomList& ARec, bool isNew);

    // "[Drawers]" and one "Name|Path" line per drawer; empty for none.
    static QString RecDrawersToText(const TRecDrawers& ADrawers);
    static void TextToRecDrawers(const QString& AText, TRecDrawers& ADrawers, bool isNew);

    // The per-user view state of a collection of AType; reading never resets.
    static QString RecDataItemsToText(TItemType AType, const TRecDataItems& AData);
    static void TextToRecDataItems(TItemType AType, const QString& AText, TRecDataItems& AData);

    // Record <-> neutral row. Text holds the record's text; TextEx stays empty.
    static TRecItem PDataToRecItem(TItemType AType, const void* PData);
    static void RecItemToPData(TItemType AType, const TRecItem& AItem, void* PData);
    static TRecItem RecUserToRecItem(const TRecUser& R) { return PDataToRecItem(itUser, &R); }
    static TRecItem RecGroupToRecItem(const TRecGroup& R) { return PDataToRecItem(itGroup, &R); }
    static TRecItem RecCabinetToRecItem(const TRecCabinet& R) { return PDataToRecItem(itCabinet, &R); }
    static TRecItem RecTemplateToRecItem(const TRecTemplate& R) { return PDataToRecItem(itTemplate, &R); }
    static TRecItem RecNamingToRecItem(const TRecNaming& R) { return PDataToRecItem(itNaming, &R); }
    static TRecItem RecFavoriteToRecItem(const TRecFavorite& R) { return PDataToRecItem(itFavorite, &R); }
    static TRecItem RecCustomListToRecItem(const TRecCustomList& R)
    {
        return PDataToRecItem(itCustomList, &R);
    }
    static void RecItemToRecUser(const TRecItem& I, TRecUser& R) { RecItemToPData(itUser, I, &R); }
    static void RecItemToRecGroup(const TRecItem& I, TRecGroup& R) { RecItemToPData(itGroup, I, &R); }
    static void RecItemToRecCabinet(const TRecItem& I, TRecCabinet& R) { RecItemToPData(itCabinet, I, &R); }
    static void RecItemToRecTemplate(const TRecItem& I, TRecTemplate& R) { RecItemToPData(itTemplate, I, &R); }
    static void RecItemToRecNaming(const TRecItem& I, TRecNaming& R) { RecItemToPData(itNaming, I, &R); }
    static void RecItemToRecFavorite(const TRecItem& I, TRecFavorite& R) { RecItemToPData(itFavorite, I, &R); }
    static void RecItemToRecCustomList(const TRecItem& I, TRecCustomList& R)
    {
        RecItemToPData(itCustomList, I, &R);
    }

    // Database rows. Readers address the query's columns by name; writers
    // set the named fields of a record (adding those it lacks), from which
    // the caller builds a statement with bound values.
    static TRecItem QueryToRecItem(const QSqlQuery& AQuery);
    static void QueryToRecDrawer(const QSqlQuery& AQuery, TDBField ANameField, TRecDrawer& ARec);
    static void QueryToRecord(TItemType AType, qsizetype AIndex, TRecRecords& ARecords,
                              const QSqlQuery& AQuery);
    static void RecItemToQuery(TItemType AType, const TRecItem& AItem, QSqlRecord& ARecord);
    static void RecDrawerToQuery(const TRecDrawer& ARec, QSqlRecord& ARecord);
    static void PDataToQuery(TItemType AType, const void* PData, QSqlRecord& ARecord);
};

} // namespace qs
