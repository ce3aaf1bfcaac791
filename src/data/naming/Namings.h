#pragma once

#include "data/store/DataItems.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Naming rules: a rule's expression is literal text with fields between «
// and », each optionally ending in a group of modifiers ("«ORIGINAL Name
// [-UC -L8]»"), plus an increment style that appends a free number. The
// evaluator turns an item's old name and its context (folders, cabinet,
// drawer, user, computer, dates, barcode and zone values) into a new name.
//
// Rules reach us from other computers through the shared folder, so the
// evaluator treats every rule text as hostile: it never reads past an
// argument, bounds the effort of -X patterns, and its result is one clean
// name (the invalid characters are removed from every field value).
namespace qs {

enum TNamingContext { ncFile = 0, ncFolder = 1, ncBoth = 2 };

// What the FOLDER fields need of a cabinet.
struct TNamingCabinet {
    QString Name;
    QString Path;
    int TypeID = 0;   // 1: advanced, with its own drawer folders
    int LayoutID = 0; // 2: the drawers are the cabinet folder itself
};

// Cabinets as the naming fields see them; the cabinet collection provides it.
class NamingCabinetAccess {
public:
    virtual ~NamingCabinetAccess() = default;
    virtual std::optional<TNamingCabinet> FindCabinet(const QString& AName) const = 0;
    // The folder of a drawer of an advanced cabinet.
    virtual QString AdvancedDrawerPath(const TNamingCabinet& ACab,
                                       const QString& ADrawerName) const = 0;
};

// Field kinds of the value callback.
enum { nfBarCode = 0, nfZone = 1, nfRegex = 2 };
// Supplies barcode, zone and regular-expression values. AParams is the
// field's argument without its modifier group; AREIndex the regex group.
using TOnNamingGetFieldValue =
    std::function<void(int AFieldType, const QString& AParams, int AREIndex, QString& AValue)>;

// Process-wide settings of the evaluator (reset between tests).
extern QDateTime NamingFileCreated;  // «DATE CREATED» when the source file is missing
extern QDateTime NamingFileModified; // «DATE MODIFIED» likewise
extern bool NamingKeepDeviceFields;  // leave BARCODE, ZONE and REGEX fields as they stand
extern bool NamingShowExpressions;   // EvaluateNamings lists expressions, not names
extern bool IncrementFillGaps;       // numbering fills gaps
extern bool IncrementUnderscore;     // "_", not a blank, before a number
extern int IncrementDigits;          // digits of a number put after a name

// Increment styles: 1 "1, 2" ... 6 "000001, 000002"; anything else "None".
QString IncrementStyleText(int AIncrementID);
int IncrementStyleFromText(const QString& AText);

class TNaming : public TDataItemOf<TRecNaming> {
public:
    // A zeroed record, empty lists, no callback. A rule without owner takes
    // its services (user, clock, cabinets) from AModel, else the process's.
    explicit TNaming(TDataItems* AOwner, DataModel* AModel = nullptr);
    // "«ORIGINAL Name» " with increment style 2 and the example "Document 01".
    static std::unique_ptr<TNaming> CreateDefault(TDataItems* AOwner);

    QString EvaluateNaming(const QString& ANameNoExt, const QString& AExt,
                           const QString& ASourceDir, const QString& ATargetDir,
                           const QString& ACabName, const QString& ADrawerName, bool AIsExample);
    QString GetExample();
    bool IsInContext(TNamingContext AContext, const QString& ADir, bool ABarCodeAndOCRZone) const;
    // The names for ANumItems numbers (1000 for 0) in ADir, each as a full
    // path with the extension. One item gives the one name.
    void GetMultiIncrExpressions(QStringList& AList, int ANumItems, const QString& ANameNoExt,
                                 const QString& AExt, const QString& ADir, const QString& ACabName,
                                 const QString& ADrawerName);
    QString GetNamePlusIncr() const;
    // The one-line form: name|style|example|context, values quoted as needed.
    QString BuildDataString() const;
    // False when the text holds fewer than four values (those present are kept).
    bool GetValuesFromDataString(const QString& APipeText);
    bool VersioningExpression(const QString& AExpression, int ADelimiterLength) const;
    bool HasOriginalInExp() const { return FData.Name.contains(QStringLiteral("«ORIGINAL")); }
    bool HasFolderInExp() const { return FData.Name.contains(QStringLiteral("«FOLDER")); }

    QString Example() const { return FData.Example; }
    QString FoldersText() const { return FData.FoldersText; }
    int ContextID() const { return FData.ContextID; }
    int IncrementID() const { return FData.IncrementID; }
    void SetIncrementID(int AValue) { FData.IncrementID = AValue; }
    QString AppliesToStr() const;
    bool IsFile() const { return FData.ContextID == ncFile || FData.ContextID == ncBoth; }
    bool IsFolder() const { return FData.ContextID == ncFolder || FData.ContextID == ncBoth; }

    const QStringList& ExpressionList() const { return FIncrExpressions; }
    int NumIncrExpressions() const { return FNumIncrExpressions; }
    void SetNumIncrExpressions(int AValue) { FNumIncrExpressions = AValue; }
    const QStringList& FieldList() const { return FFieldList; }
    const QString& LastValue() const { return FLastValue; }
    const QString& LastExample() const { return FLastExample; }
    const QDateTime& NowDate() const { return FNowDate; }
    void SetNowDate(const QDateTime& AValue) { FNowDate = AValue; }
    const TOnNamingGetFieldValue& OnNamingGetFieldValue() const { return FOnNamingGetFieldValue; }
    void SetOnNamingGetFieldValue(TOnNamingGetFieldValue AValue)
    {
        FOnNamingGetFieldValue = std::move(AValue);
    }

private:
    DataModel& model() const;
    QString EvaluateField(const QString& AField, bool AIsExample);
    QString FolderFieldValue(const QString& AArg, bool AIsExample);
    QString DrawerBasePath() const;
    // A trace line of the FOLDER fields for the debug viewer.
    void TraceFolder(const QString& AText) const;
    QString GetFieldValue(int AFieldType, const QString& AParams, int AREIndex) const;
    // AGroups: the field's modifier groups without their brackets.
    QString ApplyFieldModifiers(const QStringList& AGroups, const QString& AValue,
                                bool AIsExample) const;
    QString AppendIncrement(const QString& AName, const QString& ATargetDir, const QString& AExt);

    DataModel* FModel = nullptr;
    QStringList FIncrExpressions;
    int FNumIncrExpressions = 0;
    QStringList FFieldList;
    QString FTargetDir;
    QString FSourceDir;
    QString FSourceFileName;
    QString FExt;
    QString FNameNoExt;
    std::optional<TNamingCabinet> FCab;
    // Whether a debug viewer runs, asked once per evaluation: a rule may
    // hold thousands of FOLDER fields.
    mutable std::optional<bool> FTraceViewer;
    QString FDrawerName;
    QString FLastValue;
    QString FLastExample;
    QDateTime FNowDate;
    TOnNamingGetFieldValue FOnNamingGetFieldValue;
};

// One row of a naming list: the text shown and its rule (none for the
// empty first row).
struct TNamingRow {
    QString Text;
    TNaming* Naming = nullptr;
};
using TNamingRows = QList<TNamingRow>;

class TNamings : public TDataItems {
public:
    explicit TNamings(DataModel& AModel);
    ~TNamings() override;

    QStringList MRUDatesList; // recent date formats of the older naming file
    const QString& RootDir() const { return FRootDir; }
    int LastIndex = -1;

    // A scratch rule owned by the collection but not in its list; FreeTemp
    // releases it when its user is done (nothing for one not made here).
    TNaming* CreateTemp();
    void FreeTemp(TNaming* ATemp);
    qsizetype TempCount() const { return qsizetype(FTemps.size()); }
    void LoadNamings();
    // The new rule, saved; null when it is in no file (AOutcome says why).
    TNaming* AddNamingEx(const TRecNaming& AData, bool AShared, SaveOutcome* AOutcome = nullptr);
    // Adds and saves the default rule when there is none.
    void AddDefault();
    SaveOutcome AddUpdateNaming(TNaming* AItem);
    // The rule the caller holds, never another of its name.
    DeleteOutcome DeleteNaming(TNaming* AItem);
    bool ShareNaming(TNaming* AItem);

    QString GetName(qsizetype AIndex) const;
    qsizetype IndexOf(const QString& AName) const;
    TNaming* GetNamingOption(const QString& AName) const;
    TNaming* Naming(qsizetype AIndex) const;

    int Width2() const { return Data.Width2; }
    void SetWidth2(int AValue) { Data.Width2 = AValue; }
    int Height2() const { return Data.Height2; }
    void SetHeight2(int AValue) { Data.Height2 = AValue; }

    // Fills ACombo (when given) with an empty first row and one row per rule
    // in context whose result is not blank.
    void EvaluateNamings(TNamingRows* ACombo, const QString& ANameNoExt, const QString& AExt,
                         const QString& ASourceDir, const QString& ATargetDir,
                         const QString& ACabName, const QString& ADrawer, TNamingContext AContext,
                         bool AIsExample, bool ABarCodeAndOCRZone);

    // ---- older files ----
    // Converts "NamingOptions.ini" of the data folder (or, with AShared, of
    // the older shared group folder) into item files.
    void ConvertToDB(bool AShared);
    void LoadFromPathOld(const QString& APath);
    void ApplyOldSortOrder();
    void SaveOldSortOrder();
    QString GetNamingsAsText(bool AIncludeIncr) const;
    QString GetPathNamingsAsTextFile() const;
    void SaveNamingsAsText(bool AIncludeIncr) const;
    void OpenNamingsAsTextFile() const;

private:
    QString oldSortOrderFile() const;

    QString FRootDir;
    std::vector<std::unique_ptr<TNaming>> FTemps;
};

// The process's naming rules (its data model's).
TNamings& GetNamings();

} // namespace qs
