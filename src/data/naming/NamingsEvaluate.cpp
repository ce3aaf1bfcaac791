// The naming-expression evaluator; the field modifiers are in
// NamingsModifiers.cpp.
#include "data/naming/Namings.h"

#include "data/naming/NamingText.h"
#include "frame/AppCorePrograms.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsShell.h"
#include "frame/MyUtilsStrings.h"
#include "frame/MyUtilsSystem.h"
#include "platform/CacheReset.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"

#include <QFileInfo>

namespace qs {

namespace {

const QString kOpen = QStringLiteral("«");
const QString kClose = QStringLiteral("»");

// A name past this length is no name (far beyond any path): building stops
// there and the rule gives no name, so a hostile shared rule cannot build a
// result of millions of characters.
constexpr qsizetype kMaxNameLength = 32767;

enum FieldKind {
    fkNone,
    fkOriginal,
    fkUser,
    fkComputer,
    fkFolder,
    fkDateCreated,
    fkDateModified,
    fkDate,
    fkInc,
    fkBarCode,
    fkZone,
    fkRegex,
};

struct Keyword {
    const char* text;
    FieldKind kind;
};

// Matched at the field's start without case, in this order.
const Keyword kKeywords[] = {
    {"ORIGINAL", fkOriginal},
    {"USER", fkUser},
    {"COMPUTER", fkComputer},
    {"FOLDER", fkFolder},
    {"DATE CREATED", fkDateCreated},
    {"DATE MODIFIED", fkDateModified},
    {"DATE", fkDate},
    {"INC", fkInc},
    {"BARCODE", fkBarCode},
    {"ZONE", fkZone},
    {"REGEX", fkRegex},
};

// The fields of a text: each piece from "«" to the next "»", markers included.
QStringList fieldsOf(const QString& text)
{
    QStringList fields;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype s = text.indexOf(kOpen, pos);
        if (s < 0)
            break;
        const qsizetype e = text.indexOf(kClose, s + 1);
        if (e < 0)
            break;
        fields.append(text.mid(s, e + 1 - s));
        pos = e + 1;
    }
    return fields;
}

// A group of modifiers opens with one: "-X", "-L", "-R" (the cuts in either
// case), "-UC", "-LC", "-TC", "-NS" or "-LN". "[Q]" in a date format or
// "[A-Z]" in a pattern opens with none.
bool opensWithModifier(QStringView AGroup)
{
    const QStringView t = AGroup.trimmed();
    return t.size() >= 2 && t[0] == u'-' && QStringView(u"XLlRrUTN").contains(t[1]);
}

// Whether the bracket at AAt is escaped: an odd run of "\" before it.
bool escapedAt(const QString& AText, qsizetype AAt)
{
    qsizetype n = 0;
    while (AAt - 1 - n >= 0 && AText[AAt - 1 - n] == u'\\')
        ++n;
    return n % 2 == 1;
}

// The modifier groups that end a field's inner text: each a bracketed text
// that opens with a modifier, the last one at the field's end and each
// other right before the next (blanks between them allowed), so
// "[-UC] [-L2]" and "[-TC][-NS]" both apply. A group's "[" is found by
// pairing brackets from its "]" (escaped ones do not count), so a "[" in a
// -X pattern, a REGEX argument or a date format stays where it is; when
// they do not pair, the first "[" that opens modifiers starts the group. A
// field that ends in an escaped "\]" has none.
struct ModifierGroups {
    qsizetype start = -1; // where the first group starts, -1: no group
    QStringList texts;    // each group without its brackets, in field order
};

ModifierGroups modifierGroups(const QString& AInner)
{
    ModifierGroups groups;
    qsizetype end = AInner.size();
    for (;;) {
        while (end > 0 && AInner[end - 1].isSpace())
            --end;
        if (end == 0 || AInner[end - 1] != u']' || escapedAt(AInner, end - 1))
            break;
        const auto opensAt = [&](qsizetype i) {
            return opensWithModifier(QStringView(AInner).mid(i + 1, end - 1 - (i + 1)));
        };
        qsizetype open = -1;
        int depth = 0;
        for (qsizetype i = end - 1; i >= 0; --i) {
            const QChar c = AInner[i];
            if ((c != u'[' && c != u']') || escapedAt(AInner, i))
                continue;
            depth += c == u']' ? 1 : -1;
            if (depth == 0) {
                open = i;
                break;
            }
        }
        if (open < 0) {
            for (qsizetype i = AInner.indexOf(u'['); i >= 0 && i < end;
                 i = AInner.indexOf(u'[', i + 1)) {
                if (opensAt(i)) {
                    open = i;
                    break;
                }
            }
            if (open < 0)
                break;
        } else if (!opensAt(open)) {
            break;
        }
        groups.start = open;
        groups.texts.prepend(AInner.mid(open + 1, end - 1 - (open + 1)));
        end = open;
    }
    return groups;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The removal of the nine invalid characters comes first, then the trim, so
// "Report *" ends as "Report". Control characters go too: a NUL from a
// barcode would cut the path short where the file is opened, and a line
// break has no place in a name.
QString cleanValue(const QString& s)
{
    // One pass over the nine characters that RemoveInvalidChars removes.
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'\\':
        case u'/':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            break;
        default:
            if (c.category() != QChar::Other_Control)
                out.append(c);
        }
    }
    return out.trimmed();
}

QString lastComponent(const QString& dir)
{
    QString d = dir;
    while (d.size() > 1 && d.endsWith(u'/'))
        d.chop(1);
    if (d == u"/")
        return {};
    return d.mid(d.lastIndexOf(u'/') + 1);
}

QString parentOf(const QString& dir)
{
    QString d = dir;
    while (d.size() > 1 && d.endsWith(u'/'))
        d.chop(1);
    const qsizetype slash = d.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : d.left(slash);
}

// The user's date settings, made again only when the locale changes: building
// them costs more than a whole evaluation.
struct LocaleCache {
    QLocale locale;
    DateFormatSettings settings;
    bool valid = false;
};

LocaleCache& localeCache()
{
    static LocaleCache cache;
    return cache;
}

void clearLocaleCache()
{
    localeCache().valid = false;
}
QS_REGISTER_CACHE_RESET(&clearLocaleCache);

// FormatDateTimeDashed with the cached settings.
QString formatDashed(const QString& format, const QDateTime& dt)
{
    LocaleCache& cache = localeCache();
    const QLocale current;
    if (!cache.valid || cache.locale != current) {
        cache.locale = current;
        cache.settings = DateFormatSettings::fromLocale(current);
        cache.valid = true;
    }
    // The wall-clock time as a UTC value: a local one asks the time-zone
    // files again for every piece of the format.
    const QDateTime wall(dt.date(), dt.time(), Qt::UTC);
    return formatDateTime(format, wall, cache.settings).replace(u'/', u'-');
}

} // namespace

QString TNaming::EvaluateNaming(const QString& ANameNoExt, const QString& AExt,
                                const QString& ASourceDir, const QString& ATargetDir,
                                const QString& ACabName, const QString& ADrawerName,
                                bool AIsExample)
{
    const QString expression = FData.Name;
    QString result = expression;
    const auto finish = [&](const QString& r) {
        QString kept = r;
        if (kept.size() > kMaxNameLength) {
            kept.clear();
            FIncrExpressions.clear();
        }
        (AIsExample ? FLastExample : FLastValue) = kept;
        return kept;
    };
    if (!AIsExample && !expression.contains(kOpen) && FData.IncrementID == 0)
        return finish(expression);
    if (!AIsExample && ANameNoExt.isEmpty() && expression.contains(QStringLiteral("«ORIGINAL")))
        return finish(QString());

    FSourceDir = ASourceDir;
    FTargetDir = ATargetDir.isEmpty() ? ASourceDir : ATargetDir;
    FDrawerName = ADrawerName;
    FExt = NormalizeExtension(AExt);

    // Only a full path names a file; a bare name never depends on the
    // working folder.
    if (IsFullPath(ANameNoExt) && QFileInfo(ANameNoExt).isFile()) {
        FNameNoExt = ExtractFileNameOnly(ANameNoExt);
        FSourceFileName = ANameNoExt;
    } else {
        FNameNoExt = ANameNoExt;
        FSourceFileName = IncludePathDelimiter(ASourceDir) + ANameNoExt + FExt;
    }

    FCab.reset();
    FTraceViewer.reset();
    if (!ACabName.isEmpty()) {
        if (const NamingCabinetAccess* cabinets = model().namingCabinets())
            FCab = cabinets->FindCabinet(ACabName);
    }

    // A name that already ends in its number gets the next one, not a second.
    if (VersioningExpression(expression, 1))
        FNameNoExt = RemoveNumberSuffix(FNameNoExt, FData.IncrementID);

    FFieldList = fieldsOf(result);
    bool keep = AIsExample || FFieldList.isEmpty();

    // Each field is replaced where it stands, so a value that happens to
    // hold a later field's text is never taken for that field.
    QString built;
    built.reserve(result.size() + 64);
    qsizetype pos = 0;
    for (const QString& field : std::as_const(FFieldList)) {
        const qsizetype at = result.indexOf(field, pos);
        QString value;
        if (NamingKeepDeviceFields && HasSpecialNamingToken(field)) {
            value = field;
            keep = true;
        } else {
            value = EvaluateField(field, AIsExample);
            if (!value.isEmpty())
                keep = true;
        }
        built += QStringView(result).mid(pos, at - pos);
        built += value;
        pos = at + field.size();
        if (built.size() > kMaxNameLength) {
            FFieldList.clear();
            return finish(QString());
        }
    }
    built += QStringView(result).mid(pos);
    result = built;
    FFieldList.clear();

    if (!keep)
        return finish(QString());
    result = AppendIncrement(CollapseBlanks(result), FTargetDir, FExt);
    return finish(result);
}

QString TNaming::GetExample()
{
    return EvaluateNaming(QString(), QString(), QString(), QString(), QString(), QString(), true);
}

QString TNaming::EvaluateField(const QString& AField, bool AIsExample)
{
    // The field without its markers.
    const QString inner = AField.mid(kOpen.size(), AField.size() - kOpen.size() - kClose.size());
    FieldKind kind = fkNone;
    qsizetype keywordLength = 0;
    for (const Keyword& k : kKeywords) {
        const QLatin1String text(k.text);
        if (inner.startsWith(text, Qt::CaseInsensitive)) {
            kind = k.kind;
            keywordLength = text.size();
            break;
        }
    }
    // «REGEX2 ...: the group number belongs to the keyword.
    int reIndex = 0;
    if (kind == fkRegex) {
        qsizetype end = keywordLength;
        while (end < inner.size() && isAsciiDigit(inner[end]))
            ++end;
        // More digits than any group count can hold read as no group.
        if (end - keywordLength <= 4)
            reIndex = inner.mid(keywordLength, end - keywordLength).toInt();
        keywordLength = end;
    }
    // The argument without the modifier group: a date format never sees
    // "[-NS]", an INC count still reads with modifiers behind it, and a
    // pattern keeps its own brackets.
    const ModifierGroups mods = modifierGroups(inner);
    QString arg = mods.start < 0
                      ? inner.mid(keywordLength)
                      : inner.mid(keywordLength, qMax<qsizetype>(0, mods.start - keywordLength));
    arg = arg.trimmed();

    bool example = AIsExample;
    QString value;
    const auto formatDate = [&](const QDateTime& dt) -> QString {
        if (!dt.isValid())
            return {};
        return formatDashed(cleanValue(arg), dt);
    };
    const auto fileDate = [&](bool created) -> QDateTime {
        const QFileInfo fi(FSourceFileName);
        if (!FSourceFileName.isEmpty() && fi.isFile()) {
            // Without a recorded birth time there is no creation date.
            return created ? fi.birthTime() : fi.lastModified();
        }
        return created ? NamingFileCreated : NamingFileModified;
    };
    const auto deviceValue = [&](int type, const char* placeholder, const char* exampleText) {
        if (AIsExample)
            return QString::fromLatin1(exampleText);
        QString v = GetFieldValue(type, arg, reIndex);
        if (v.isEmpty()) {
            example = true;
            v = QString::fromLatin1(placeholder);
        }
        return v;
    };

    switch (kind) {
    case fkNone:
        break;
    case fkOriginal:
        value = AIsExample ? QStringLiteral("ORIGINAL") : FNameNoExt;
        break;
    case fkUser:
        value = AIsExample ? QStringLiteral("USER") : model().userName();
        break;
    case fkComputer:
        value = AIsExample ? QStringLiteral("COMPUTER") : GetComputerNameStr();
        break;
    case fkFolder:
        value = FolderFieldValue(arg, AIsExample);
        break;
    case fkDateCreated:
    case fkDateModified:
        value = formatDate(AIsExample ? model().clock().now() : fileDate(kind == fkDateCreated));
        break;
    case fkDate:
        value = formatDate(FNowDate.isValid() ? FNowDate : model().clock().now());
        break;
    case fkInc:
        if (AIsExample) {
            value = QStringLiteral("INC");
        } else if (const int n = arg.toInt(); n > 0) {
            FData.IncrementID = n;
        }
        break;
    case fkBarCode:
        value = deviceValue(nfBarCode, "[BARCODE]", "BARCODE");
        break;
    case fkZone:
        value = deviceValue(nfZone, "[ZONE]", "ZONE");
        break;
    case fkRegex:
        value = deviceValue(nfRegex, "[REGEX]", "REGEX");
        break;
    }
    return cleanValue(ApplyFieldModifiers(mods.texts, value, example));
}

QString TNaming::FolderFieldValue(const QString& AArg, bool AIsExample)
{
    // The digit sits at a fixed place: "Level 1", "Parent 1". A short
    // argument has none, and no character beyond its end is read.
    const auto digitAt = [&](qsizetype i) -> int {
        if (i >= AArg.size())
            return -1;
        return isAsciiDigit(AArg[i]) ? AArg[i].unicode() - u'0' : -2;
    };
    const auto exampleText = [&](const char* word, qsizetype i) {
        QString s = QString::fromLatin1(word);
        if (i < AArg.size())
            s += QString::number(int(AArg[i].unicode()) - 48);
        return s;
    };
    if (AArg.contains(QStringLiteral("Drawer"), Qt::CaseInsensitive)) {
        if (AIsExample)
            return QStringLiteral("DRAWER");
        if (!FCab || FCab->LayoutID == 2)
            return {};
        QString drawer = FDrawerName;
        if (drawer.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive))
            drawer.chop(4);
        return drawer;
    }
    if (AArg.contains(QStringLiteral("Level"), Qt::CaseInsensitive)) {
        if (AIsExample)
            return exampleText("LEVEL", 6);
        const int n = digitAt(6);
        if (n < 0 || !FCab)
            return {};
        // The walk is traced for the debug viewer: which cabinet and base,
        // which rule and folder, and what came of it.
        TraceFolder(QStringLiteral("NO CabName - ") + FCab->Name);
        QString base = DrawerBasePath();
        TraceFolder(QStringLiteral("NO Name - ") + FData.Name);
        TraceFolder(QStringLiteral("NO ADir - ") + FTargetDir);
        // The n-th folder below the drawer, none when the target folder
        // does not reach that deep.
        QString value;
        for (int i = 0; i < n; ++i) {
            value = GetFirstLevelName(FTargetDir, base);
            if (value.isEmpty())
                break;
            base = IncludePathDelimiter(base) + value + u'/';
        }
        TraceFolder(QStringLiteral("NO ARes - ") + value);
        return value;
    }
    if (AArg.contains(QStringLiteral("Parent"), Qt::CaseInsensitive)) {
        if (AIsExample)
            return exampleText("PARENT", 7);
        const int n = digitAt(7);
        if (n < 0)
            return {};
        // The n-th folder upwards, none when the path is not that deep.
        QString dir = FTargetDir;
        QString value;
        for (int i = 0; i < n; ++i) {
            value = lastComponent(dir);
            if (value.isEmpty())
                break;
            dir = parentOf(dir);
        }
        return value;
    }
    return {};
}

QString TNaming::DrawerBasePath() const
{
    const QString cabPath = IncludePathDelimiter(FCab->Path);
    QString base = cabPath;
    if (FDrawerName.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive)) {
        const QString target = ResolveShortcut(cabPath + FDrawerName);
        if (!target.isEmpty())
            base = IncludePathDelimiter(target);
    } else if (FCab->TypeID == 1) {
        if (const NamingCabinetAccess* cabinets = model().namingCabinets())
            base = IncludePathDelimiter(cabinets->AdvancedDrawerPath(*FCab, FDrawerName));
        TraceFolder(QStringLiteral("NO GetBase Advanced - ") + base);
        return base;
    } else if (FCab->LayoutID != 2) {
        base = cabPath + FDrawerName + u'/';
    }
    TraceFolder(QStringLiteral("NO GetBase - ") + base);
    return base;
}

void TNaming::TraceFolder(const QString& AText) const
{
    if (!FTraceViewer)
        FTraceViewer = FindProgramWindow(pwVellDebug) != 0;
    if (*FTraceViewer)
        DebugTrace(AText);
}

QString TNaming::GetFieldValue(int AFieldType, const QString& AParams, int AREIndex) const
{
    QString value;
    if (FOnNamingGetFieldValue)
        FOnNamingGetFieldValue(AFieldType, AParams, AREIndex, value);
    return cleanValue(value);
}

QString TNaming::AppendIncrement(const QString& AName, const QString& ATargetDir,
                                 const QString& AExt)
{
    if (FData.IncrementID <= 0)
        return AName;
    const QString numbers =
        GetNextFreeNumbers(AName, ATargetDir, AExt, qMin(FData.IncrementID, 10), IncrementFillGaps,
                           FData.ContextID == ncFolder, FNumIncrExpressions);
    if (FNumIncrExpressions > 1) {
        const QStringList list = numbers.split(u',', Qt::SkipEmptyParts);
        for (const QString& n : list)
            FIncrExpressions.append(AName + n);
        return AName + (list.isEmpty() ? QString() : list.first());
    }
    return AName + numbers;
}

bool TNaming::VersioningExpression(const QString& AExpression, int ADelimiterLength) const
{
    if (FData.IncrementID < 1 || FData.IncrementID > 4)
        return false;
    static const QString field = QStringLiteral("«ORIGINAL Name»");
    return AExpression.right(field.size() + qMax(ADelimiterLength, 0)).contains(field);
}

bool TNaming::IsInContext(TNamingContext AContext, const QString& ADir,
                          bool ABarCodeAndOCRZone) const
{
    if (FData.ContextID != ncBoth && FData.ContextID != AContext)
        return false;
    if (!ABarCodeAndOCRZone && HasSpecialNamingToken(FData.Name))
        return false;
    if (FData.FoldersText.trimmed().isEmpty() || ADir.isEmpty())
        return true;
    const QString dir = IncludePathDelimiter(ADir);
    QStringList lines = FData.FoldersText.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : std::as_const(lines)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Lists written on the suite's Windows computers separate with "\".
        line.replace(u'\\', u'/');
        if (line.contains(u'*')) {
            if (line.endsWith(u'*') && !line.startsWith(u'*') && !line.startsWith(u'/'))
                line.prepend(u'/');
            if (line.startsWith(u'*') && !line.endsWith(u'*') && !line.endsWith(u'/'))
                line.append(u'/');
            line.remove(u'*');
        } else {
            if (!line.startsWith(u'/'))
                line.prepend(u'/');
            line = IncludePathDelimiter(line);
        }
        if (dir.contains(line, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void TNaming::GetMultiIncrExpressions(QStringList& AList, int ANumItems, const QString& ANameNoExt,
                                      const QString& AExt, const QString& ADir,
                                      const QString& ACabName, const QString& ADrawerName)
{
    FNumIncrExpressions = ANumItems == 0 ? 1000 : ANumItems;
    FIncrExpressions.clear();
    const QString one = EvaluateNaming(ANameNoExt, AExt, ADir, ADir, ACabName, ADrawerName, false);
    const QString ext = AExt.isEmpty() || AExt.startsWith(u'.') ? AExt : u'.' + AExt;
    // One number asked for (or no increment): the one name.
    if (FIncrExpressions.isEmpty() && !one.isEmpty())
        FIncrExpressions.append(one);
    AList.clear();
    for (const QString& entry : std::as_const(FIncrExpressions))
        AList.append(IncludePathDelimiter(ADir) + entry + ext);
    FIncrExpressions.clear();
    FNumIncrExpressions = 0;
}

} // namespace qs
