// The older naming files: "NamingOptions.ini" (converted once into item
// files), the order kept in "SortOrder.ini", and the plain-text export.
#include "data/naming/Namings.h"

#include "data/DataLog.h"
#include "data/naming/NamingLoads.h"

#include "frame/IniFileEx.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsShell.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace qs {

namespace {

// The old options file's name, looked for either in the user's root folder or in the old shared
// group folder.
const QString kOldFile = QStringLiteral("NamingOptions.ini");
// The section of SortOrder.ini that holds the order bears the old options file's name, not a name
// of its own.
const QString kSortSection = QStringLiteral("NamingOptions.ini");

// Strips at most one leading and one trailing double quote, each on its own: "Invoices" gives
// Invoices, and ""x" gives "x. This undoes the quoting that SaveOldSortOrder writes around each
// name.
QString unquoteOnce(QString s)
{
    if (s.startsWith(u'"'))
        s.remove(0, 1);
    if (s.endsWith(u'"'))
        s.chop(1);
    return s;
}

} // namespace

QString TNamings::oldSortOrderFile() const
{
    return IncludePathDelimiter(FRootDir) + QStringLiteral("SortOrder.ini");
}

// Converts an old options file once: nothing happens when the file is absent, or, for the shared
// case, when no shared group folder is set. The old sort order and the user settings are applied
// only for the personal file.
void TNamings::ConvertToDB(bool AShared)
{
    QString path;
    if (AShared) {
        const QString dir = OldSharedGroupDirOf(Model());
        if (dir.trimmed().isEmpty())
            return;
        path = IncludePathDelimiter(dir) + kOldFile;
    } else {
        path = IncludePathDelimiter(FRootDir) + kOldFile;
    }
    if (!QFileInfo(path).isFile())
        return;
    // The list is emptied so that LoadFromPathOld starts from nothing.
    Clear();
    LoadFromPathOld(path);
    ConvertItemsToDB();
    LoadNamings();
    if (!AShared) {
        ApplyOldSortOrder();
        SaveUserSettings();
    }
}

void TNamings::LoadFromPathOld(const QString& APath)
{
    TIniFileEx ini(APath);
    StringList dates;
    // Only the values of the section are kept, in the order the file lists them; their names are
    // dropped.
    ini.ReadSectionValues(QStringLiteral("Most Recently Used Dates"), dates);
    MRUDatesList.clear();
    for (qsizetype i = 0; i < dates.count(); ++i)
        MRUDatesList.append(dates.valueAt(i));

    // An item counts as shared only when it was read from the shared group's old file; with no
    // shared folder set, every item is personal.
    const QString sharedDir = OldSharedGroupDirOf(Model());
    const bool shared = !sharedDir.trimmed().isEmpty() &&
                        SamePath(APath, IncludePathDelimiter(sharedDir) + kOldFile);
    StringList lines;
    ini.ReadSectionValues(QStringLiteral("Naming Options"), lines);
    for (qsizetype i = 0; i < lines.count(); ++i) {
        auto naming = std::make_unique<TNaming>(this);
        naming->Data().ContextID = ncBoth;
        naming->Shared = shared;
        // A line with too few values fails alone; the others still convert.
        if (!naming->GetValuesFromDataString(lines.value(lines.nameAt(i))))
            continue;
        // LoadItem takes ownership; a naming whose data string failed never reaches it and is
        // freed at the end of the iteration.
        LoadItem(std::move(naming));
    }
}

// An empty section keeps the current order. "Sorted" falls back to the current setting when the
// key is missing. Otherwise each listed name is swapped into the next free slot, in file order.
// Example: items A,B,C with 0="C",1="A": C moves to slot 0 (C,B,A), then A moves to slot 1
// (C,A,B). Names not found use up no slot.
void TNamings::ApplyOldSortOrder()
{
    TIniFileEx ini(oldSortOrderFile());
    QMutexLocker lock(&ini.Lock());
    StringList lines;
    ini.ReadSectionValuesEx(kSortSection, lines);
    if (lines.isEmpty())
        return;
    Data.Sorted = ini.ReadBoolEx(kSortSection, QStringLiteral("Sorted"), Data.Sorted);
    if (Data.Sorted) {
        SortItems();
        return;
    }
    qsizetype next = 0;
    for (qsizetype i = 0; i < lines.count(); ++i) {
        // The Sorted key lives in the same section as the numbered names, so it is passed over
        // here.
        if (lines.nameAt(i).trimmed().compare(QStringLiteral("Sorted"), Qt::CaseInsensitive) == 0)
            continue;
        const qsizetype at = Items.IndexOfName(unquoteOnce(lines.valueAt(i)));
        if (at < 0 || next >= Count())
            continue;
        Items.Exchange(at, next);
        ++next;
    }
}

// Writes the form that ApplyOldSortOrder reads: Sorted=1 alone, or Sorted=0 followed by
// index="name" for every item in the current order.
void TNamings::SaveOldSortOrder()
{
    TIniFileEx ini(oldSortOrderFile());
    QMutexLocker lock(&ini.Lock());
    StringList lines;
    lines.append(QStringLiteral("Sorted=") + (Data.Sorted ? u'1' : u'0'));
    if (!Data.Sorted) {
        for (qsizetype i = 0; i < Count(); ++i)
            lines.append(QString::number(i) + QStringLiteral("=\"") + GetName(i) + u'"');
    }
    ini.WriteSectionValuesEx(kSortSection, lines);
}

QString TNamings::GetNamingsAsText(bool AIncludeIncr) const
{
    StringList lines;
    for (qsizetype i = 0; i < Count(); ++i) {
        const TNaming* naming = Naming(i);
        lines.append(AIncludeIncr ? naming->GetNamePlusIncr() : naming->Name());
    }
    return lines.text();
}

QString TNamings::GetPathNamingsAsTextFile() const
{
    return IncludePathDelimiter(FRootDir) + QStringLiteral("NamingsAsText.txt");
}

// A failed write is only logged; callers get no result.
void TNamings::SaveNamingsAsText(bool AIncludeIncr) const
{
    const QString path = GetPathNamingsAsTextFile();
    if (!TrySaveTextFile(path, GetNamingsAsText(AIncludeIncr)))
        qCWarning(lcData) << "Naming rules list not written:" << path;
}

// The file is rewritten first, without increments, so the shell opens the current list.
void TNamings::OpenNamingsAsTextFile() const
{
    SaveNamingsAsText(false);
    OpenFileWithShell(GetPathNamingsAsTextFile());
}

} // namespace qs
