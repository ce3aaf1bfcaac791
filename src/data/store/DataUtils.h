#pragma once

#include "data/store/ItemTypes.h"
#include "data/store/RecordTable.h"

#include <QString>

class QSqlQuery;
class QSqlRecord;

namespace qs {
struct TCOMData;
struct THUBData;
struct TSAOData;
struct TCVTData;
struct TPOLData;
struct TADMData;
struct TRecHL7PID;
} // namespace qs

// The record text of every item file and per-user view state: the header
// line "[<Type>]", one Key=Value line per field in a fixed order (the tables
// in DataUtils.cpp), then the free-text blocks of the type, lines ending with
// CR LF. Readers with isNew reset the record first.
namespace qs {

// Database columns of the item and drawer tables (and the others that share
// the names); each column is named after its value, the thumbnail ones by
// their plain names.
enum TDBField {
    itmID,
    itmTypeID,
    itmStatusID,
    itmTagID,
    itmName,
    itmText,
    itmTextEx,
    dwrID,
    dwrCabID,
    dwrStatusID,
    dwrSourceCabID,
    dwrDefaultPathID,
    dwrAppID,
    dwrName,
    dwrPath,
    dwrAltName1,
    dwrAltName2,
    dwrAltName3,
    dwrAltName4,
    dwrAltName5,
    dwrText,
    dwrNotes,
    sepID,
    sepTypeID,
    sepCode,
    sepName,
    sepPaths,
    sepEnablePagesAsDoc,
    sepPagesAsDoc,
    sepEnableBarCode,
    sepBarCode,
    destID,
    destSepID,
    destTypeID,
    destMainDir,
    destBaseDir,
    destFileTypeID,
    destFileNameExp,
    destFileNameInc,
    destFolderNameExp,
    destEmails,
    thumbID,
    thumbFolder,
    thumbName,
    thumbPage,
    thumbFileDate,
    thumbPostDate,
    thumbImage,
    caSepType,
    caSepPaths,
    caSepName,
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
    // A template or custom list of the older layout: the header and the
    // tree or list, without the block header, so the reader takes no keys
    // from it (a line "Name=..." there is a line of the tree or list).
    static bool IsOlderLayout(TItemType AType, const QString& AText);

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

    // "[Drawers]" and one "Name|Path" line per drawer; empty for none. In
    // reading, a line holding "|" is a drawer even when it looks like a
    // header; only a header line without "|" ends the block.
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
    static TRecItem RecCabinetToRecItem(const TRecCabinet& R)
    {
        return PDataToRecItem(itCabinet, &R);
    }
    static TRecItem RecTemplateToRecItem(const TRecTemplate& R)
    {
        return PDataToRecItem(itTemplate, &R);
    }
    static TRecItem RecNamingToRecItem(const TRecNaming& R) { return PDataToRecItem(itNaming, &R); }
    static TRecItem RecFavoriteToRecItem(const TRecFavorite& R)
    {
        return PDataToRecItem(itFavorite, &R);
    }
    static TRecItem RecCustomListToRecItem(const TRecCustomList& R)
    {
        return PDataToRecItem(itCustomList, &R);
    }
    static void RecItemToRecUser(const TRecItem& I, TRecUser& R) { RecItemToPData(itUser, I, &R); }
    static void RecItemToRecGroup(const TRecItem& I, TRecGroup& R)
    {
        RecItemToPData(itGroup, I, &R);
    }
    static void RecItemToRecCabinet(const TRecItem& I, TRecCabinet& R)
    {
        RecItemToPData(itCabinet, I, &R);
    }
    static void RecItemToRecTemplate(const TRecItem& I, TRecTemplate& R)
    {
        RecItemToPData(itTemplate, I, &R);
    }
    static void RecItemToRecNaming(const TRecItem& I, TRecNaming& R)
    {
        RecItemToPData(itNaming, I, &R);
    }
    static void RecItemToRecFavorite(const TRecItem& I, TRecFavorite& R)
    {
        RecItemToPData(itFavorite, I, &R);
    }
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

    // ---- scan and OCR profiles (ScanJobsText.cpp) ----
    // An OCR block read stand-alone (its item file, row or the default
    // profile file) defaults EmbedText, Separators and AutoRotate to true;
    // inside a scan profile to false.
    static QString RecOCRJobToText(const TRecOCRJob& ARec);
    static void TextToRecOCRJob(const QString& AText, TRecOCRJob& ARec, bool AStandAlone,
                                bool isNew);
    static QString RecScanJobToText(const TRecScanJob& ARec);
    static void TextToRecScanJob(const QString& AText, TRecScanJob& ARec, bool isNew);
    static QString RecScanOptionsToText(const TRecScanOptions& ARec, bool ASkipProcessOptions);
    static void TextToRecScanOptions(const QString& AText, TRecScanOptions& ARec, bool isNew);
    static void RecScanJobToRecScanOptions(const TRecScanJob& AJob, TRecScanOptions& AOptions,
                                           bool isNew);
    static void RecOCRJobToRecProcessOptions(const TRecOCRJob& AJob, TRecProcessOptions& AOptions,
                                             bool isNew);
    static TRecItem RecScanJobToRecItem(const TRecScanJob& R)
    {
        return PDataToRecItem(itScanJob, &R);
    }
    static TRecItem RecOCRJobToRecItem(const TRecOCRJob& R) { return PDataToRecItem(itOCRJob, &R); }
    static void RecItemToRecScanJob(const TRecItem& I, TRecScanJob& R)
    {
        RecItemToPData(itScanJob, I, &R);
    }
    static void RecItemToRecOCRJob(const TRecItem& I, TRecOCRJob& R)
    {
        RecItemToPData(itOCRJob, I, &R);
    }

    // ---- conversion jobs and processing options (ConvertJobText.cpp) ----
    static QString RecConvertJobToText(const TRecConvertJob& ARec);
    static void TextToRecConvertJob(const QString& AText, TRecConvertJob& ARec, bool isNew);
    static QString RecDestinationToText(int AIndex, const TRecDestination& ARec);
    static void TextToRecDestination(int AIndex, const QString& AText, bool isNew,
                                     TRecDestination& ARec);
    // [Destination1], [Destination2], ... up to the first missing index.
    static QString RecDestinationsToText(const TRecDestinations& AList);
    static void TextToRecDestinations(const QString& AText, TRecDestinations& AList, bool isNew);
    static QString RecInputToText(const TRecInput& ARec);
    static void TextToRecInput(const QString& AText, TRecInput& ARec, bool isNew);
    static QString RecOutputToText(int AIndex, const TRecOutput& ARec);
    static void TextToRecOutput(int AIndex, const QString& AText, bool isNew, TRecOutput& ARec);
    static QString RecOutputsToText(const TRecOutputs& AList);
    static void TextToRecOutputs(const QString& AText, TRecOutputs& AList, bool isNew);
    static QString RecProcessOptionsToText(const TRecProcessOptions& ARec);
    static void TextToRecProcessOptions(const QString& AText, TRecProcessOptions& ARec, bool isNew);
    // UTF-16 with a byte-order mark; true when the file exists afterwards.
    static bool ProcessOptionsToTextFile(const TRecProcessOptions& ARec, const QString& AFileName);
    static void TextFileToRecProcessOptions(const QString& AFileName, TRecProcessOptions& ARec);
    static void RecOCRJobToRecConvertJob(const TRecOCRJob& AJob, TRecConvertJob& AConvertJob);
    static void RecConvertJobToRecOCRob(const TRecConvertJob& AConvertJob, TRecOCRJob& AJob);
    static void RecConvertJobToRecProcessOptions(const TRecConvertJob& AJob,
                                                 TRecProcessOptions& AOptions, bool isNew);
    static void COMDataToRecProcessOptions(const TCOMData& O, TRecProcessOptions& AOptions);
    static TRecItem RecConvertJobToRecItem(const TRecConvertJob& R)
    {
        return PDataToRecItem(itConvertJob, &R);
    }
    static void RecItemToRecConvertJob(const TRecItem& I, TRecConvertJob& R)
    {
        RecItemToPData(itConvertJob, I, &R);
    }

    // ---- older settings texts (OlderSettingsText.cpp) ----
    // Plain Name=Value lines under older key names; each reader sets only
    // the fields its key map names, a missing key giving 0, false or "".
    static void OldTextToCOMData(const QString& AText, TCOMData& O);
    static void OldTextToHUBData(const QString& AText, THUBData& O);
    static void OldTextToSAOData(const QString& AText, TSAOData& O);
    static void OldTextToCVTData(const QString& AText, TCVTData& O);
    static void OldTextToPOLData(const QString& AText, TPOLData& O);
    static void OldTextToADMData(const QString& AText, TADMData& O);
    static void OldTextToGroupCOMData(const QString& AText, TCOMData& O);
    static void OldTextToRecScanJob(const QString& AText, TRecScanJob& R);
    static void OldTextToRecOCRJob(const QString& AText, TRecOCRJob& R, bool AIsScan);
    // The older texts held nothing for a conversion job: R stays as it is.
    static void OldTextToRecConvertJob(const QString& AText, TRecConvertJob& R, bool AIsScan);

    // ---- HL7 patient segment and XLink export (HL7PID.cpp, XLink.cpp) ----
    static QString RecHL7PIDToText(const TRecHL7PID& R);
    static void TextToRecHL7PID(const QString& AText, TRecHL7PID& R, bool isNew);
    static QString RecHL7PIDToHL7Value(const TRecHL7PID& R);
    static TRecHL7PID HL7ValueToRecHL7PID(const QString& AText);
    // "$QuillstackData$/$XLink$.xml" of a drawer folder into
    // "$QuillstackData$/$QuillstackData$.txt"; true when converted.
    static bool XLinkXMLFileToQuillstackDataFile(const QString& ADrawerPath);
};

} // namespace qs
