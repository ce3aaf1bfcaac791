/*
 * Manages the naming rules. Each rule holds an expression, an increment style, an example and a
 * context, and the collection keeps them unsorted. A rule converts to and from a pipe-separated
 * data string. EvaluateNamings runs each rule that fits the context and collects the results as
 * rows for a combo box. Temporary rules live in a separate list owned by the collection, apart
 * from the stored items. Process-wide naming settings are globals that a registered cache reset
 * puts back to their starting values.
 */
#include "data/naming/Namings.h"

#include "frame/MyUtilsPaths.h"
#include "platform/CacheReset.h"

namespace qs {

// These settings apply to the whole process, not to any one rule. resetNamingSettings must list
// each of them with the same starting value given here.
QDateTime NamingFileCreated;
QDateTime NamingFileModified;
bool NamingKeepDeviceFields = false;
bool NamingShowExpressions = false;
bool IncrementFillGaps = false;
bool IncrementUnderscore = false;
int IncrementDigits = 2;

namespace {

void resetNamingSettings()
{
    NamingFileCreated = QDateTime();
    NamingFileModified = QDateTime();
    NamingKeepDeviceFields = false;
    NamingShowExpressions = false;
    IncrementFillGaps = false;
    IncrementUnderscore = false;
    IncrementDigits = 2;
}
// Registers the reset with the platform's cache-reset list, so these globals return to their
// starting values whenever caches are reset.
QS_REGISTER_CACHE_RESET(&resetNamingSettings);

// Increment style ID n maps to entry n-1. For example, ID 2 is "01, 02", the style the default
// rule uses.
const char* const kStyles[] = {"1, 2",       "01, 02",       "001, 002",
                               "0001, 0002", "00001, 00002", "000001, 000002"};

bool needsQuotes(const QString& v)
{
    // A blank or control character, a double quote or the pipe separator forces quoting, so
    // splitDataString reads the value back whole.
    for (QChar c : v)
        if (c <= u' ' || c == u'"' || c == u'|')
            return true;
    return false;
}

QString quoted(const QString& v)
{
    if (!needsQuotes(v))
        return v;
    QString s = v;
    s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

// Values separated by "|" or blanks outside double quotes; a doubled quote
// inside quotes stands for one. "a||b" holds an empty value between.
QStringList splitDataString(const QString& text)
{
    QStringList values;
    const qsizetype n = text.size();
    qsizetype p = 0;
    const auto isBlank = [&](qsizetype i) {
        // NUL does not count as a blank, so the loop below stops at a NUL instead of skipping over
        // it.
        return i < n && text[i] > QChar(0) && text[i] <= u' ';
    };
    while (isBlank(p))
        ++p;
    while (p < n) {
        QString v;
        if (text[p] == u'"') {
            ++p;
            while (p < n) {
                if (text[p] == u'"') {
                    if (p + 1 < n && text[p + 1] == u'"') {
                        v += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                v += text[p++];
            }
        } else {
            const qsizetype start = p;
            // An unquoted value ends at a blank, a control character or a pipe.
            while (p < n && text[p] > u' ' && text[p] != u'|')
                ++p;
            v = text.mid(start, p - start);
        }
        values.append(v);
        while (isBlank(p))
            ++p;
        if (p < n && text[p] == u'|') {
            // Only a pipe that is the very last character adds an empty final value. For example,
            // "a|" gives "a" and an empty value, while "a| " gives only "a".
            if (p + 1 == n)
                values.append(QString());
            do {
                ++p;
            } while (isBlank(p));
        } else if (p < n && text[p] == QChar(0)) {
            break;
        }
    }
    return values;
}

} // namespace

QString IncrementStyleText(int AIncrementID)
{
    // Any ID outside 1 to 6, including 0, gives "None". IncrementStyleFromText matches "None" to
    // no style and so maps it back to 0.
    if (AIncrementID >= 1 && AIncrementID <= 6)
        return QString::fromLatin1(kStyles[AIncrementID - 1]);
    return QStringLiteral("None");
}

int IncrementStyleFromText(const QString& AText)
{
    for (int i = 0; i < 6; ++i)
        if (AText == QLatin1String(kStyles[i]))
            return i + 1;
    return 0;
}

// ---- TNaming ---------------------------------------------------------------------------

TNaming::TNaming(TDataItems* AOwner, DataModel* AModel) : TDataItemOf(AOwner), FModel(AModel) {}

std::unique_ptr<TNaming> TNaming::CreateDefault(TDataItems* AOwner)
{
    auto naming = std::make_unique<TNaming>(AOwner);
    naming->FData.Name = QStringLiteral("«ORIGINAL Name» ");
    // Style 2 is the two-digit increment, which matches the example "Document 01".
    naming->FData.IncrementID = 2;
    naming->FData.Example = QStringLiteral("Document 01");
    return naming;
}

DataModel& TNaming::model() const
{
    // An explicitly given model comes first, then the owner's model, then the process's model.
    if (FModel)
        return *FModel;
    return Owner ? Owner->Model() : GetDataModel();
}

QString TNaming::AppliesToStr() const
{
    switch (FData.ContextID) {
    case ncFile:
        return QStringLiteral("File");
    case ncFolder:
        return QStringLiteral("Folder");
    case ncBoth:
        return QStringLiteral("Both");
    default:
        return {};
    }
}

QString TNaming::GetNamePlusIncr() const
{
    if (FData.IncrementID <= 0)
        return FData.Name;
    // For example, the name "Scan " with IncrementID 2 gives "Scan «INC 2»".
    return FData.Name + QStringLiteral("«INC ") + QString::number(FData.IncrementID) +
           QStringLiteral("»");
}

QString TNaming::BuildDataString() const
{
    // The fields are written in the order that GetValuesFromDataString reads them. For the default
    // rule the first two fields are "«ORIGINAL Name» " and "01, 02", both quoted because each
    // holds a blank.
    return QStringList{quoted(FData.Name), quoted(IncrementStyleText(FData.IncrementID)),
                       quoted(FData.Example), quoted(QString::number(FData.ContextID))}
        .join(u'|');
}

bool TNaming::GetValuesFromDataString(const QString& APipeText)
{
    // A field missing from the string leaves the rule's current value. An unknown style text gives
    // IncrementID 0, and a context that is not a number becomes ncBoth. The result is true only
    // when all four fields are present.
    const QStringList values = splitDataString(APipeText);
    if (values.size() > 0)
        FData.Name = values[0];
    if (values.size() > 1)
        FData.IncrementID = IncrementStyleFromText(values[1]);
    if (values.size() > 2)
        FData.Example = values[2];
    if (values.size() > 3) {
        bool ok = false;
        const int context = values[3].toInt(&ok);
        FData.ContextID = ok ? context : ncBoth;
    }
    return values.size() >= 4;
}

// ---- TNamings --------------------------------------------------------------------------

TNamings::TNamings(DataModel& AModel) : TDataItems(AModel, itNaming), FRootDir(AModel.dataRoot())
{
    // The rules stay unsorted, so their order in the collection is the order EvaluateNamings
    // offers them.
    Data.Sorted = false;
}

TNamings::~TNamings()
{
    // The temporary rules are owned only by FTemps and are freed before the stored items are
    // cleared.
    FTemps.clear();
    Clear();
}

TNaming* TNamings::CreateTemp()
{
    FTemps.push_back(std::make_unique<TNaming>(this));
    // The rule has this collection as its owner but is never added to its items, so Count and the
    // name lookups never see it. FreeTemp destroys it; a pointer that is not in FTemps is ignored.
    FTemps.back()->IsTemp = true;
    return FTemps.back().get();
}

void TNamings::FreeTemp(TNaming* ATemp)
{
    std::erase_if(FTemps, [ATemp](const std::unique_ptr<TNaming>& t) { return t.get() == ATemp; });
}

void TNamings::LoadNamings()
{
    LoadItems(MakeLoader<TNaming>());
}

TNaming* TNamings::AddNamingEx(const TRecNaming& AData, bool AShared, SaveOutcome* AOutcome)
{
    auto naming = std::make_unique<TNaming>(this);
    naming->Data() = AData;
    naming->Shared = AShared;
    return static_cast<TNaming*>(AddNewItem(std::move(naming), false, false, AOutcome));
}

void TNamings::AddDefault()
{
    // The default is added only to an empty collection, so calling this again after it has been
    // added adds nothing.
    if (Count() == 0)
        AddNewItem(TNaming::CreateDefault(this), false, false);
}

SaveOutcome TNamings::AddUpdateNaming(TNaming* AItem)
{
    return AddUpdateItem(AItem, false, false);
}

DeleteOutcome TNamings::DeleteNaming(TNaming* AItem)
{
    return DeleteItem(AItem);
}

bool TNamings::ShareNaming(TNaming* AItem)
{
    if (!AItem)
        return false;
    auto copy = std::make_unique<TNaming>(this);
    copy->Data() = AItem->Data();
    return ShareItem(AItem, std::move(copy));
}

QString TNamings::GetName(qsizetype AIndex) const
{
    const TNaming* naming = Naming(AIndex);
    return naming ? naming->Name() : QString();
}

qsizetype TNamings::IndexOf(const QString& AName) const
{
    return Items.IndexOfName(AName);
}

TNaming* TNamings::GetNamingOption(const QString& AName) const
{
    return static_cast<TNaming*>(GetItem(AName));
}

TNaming* TNamings::Naming(qsizetype AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    return static_cast<TNaming*>(Items.Item(AIndex));
}

void TNamings::EvaluateNamings(TNamingRows* ACombo, const QString& ANameNoExt, const QString& AExt,
                               const QString& ASourceDir, const QString& ATargetDir,
                               const QString& ACabName, const QString& ADrawer,
                               TNamingContext AContext, bool AIsExample, bool ABarCodeAndOCRZone)
{
    if (ACombo) {
        ACombo->clear();
        // A leading empty row is added whenever there are rules, even when none of them gives any
        // text.
        if (Count() > 0)
            ACombo->append(TNamingRow{});
    }
    const QString ext = NormalizeExtension(AExt);
    for (qsizetype i = 0; i < Count(); ++i) {
        TNaming* naming = Naming(i);
        if (!naming->IsInContext(AContext, ATargetDir, ABarCodeAndOCRZone))
            continue;
        const QString text = naming->EvaluateNaming(ANameNoExt, ext, ASourceDir, ATargetDir,
                                                    ACabName, ADrawer, AIsExample);
        // Rules outside the context, or whose text is blank, give no row. With
        // NamingShowExpressions on, a row shows the rule's expression with its increment instead
        // of the evaluated text.
        if (!text.trimmed().isEmpty() && ACombo)
            ACombo->append(
                TNamingRow{NamingShowExpressions ? naming->GetNamePlusIncr() : text, naming});
    }
}

TNamings& GetNamings()
{
    return GetDataModel().Namings();
}

} // namespace qs
