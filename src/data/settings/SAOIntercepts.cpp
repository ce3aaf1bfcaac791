/*
 * Keeps the per-user choice of which programs are intercepted, in Intercepts.ini under the data
 * root, merged with the machine's program list from the filters ini. TSortedNameList keeps
 * Name=Value lines sorted without regard to case. TSAOIntercepts loads the level from [General]
 * and the lists from [Intercepts] and [User Found Programs] in its constructor, and
 * IsInterceptEnabled answers from the level and the merged list. The same user file also carries
 * [Excludes] and [UserAdditions] for other callers, which RestoreDefaults carries over when it
 * deletes the file.
 */
#include "data/settings/SAOIntercepts.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsRegistry.h"
#include "frame/MyUtilsShell.h"

#include <algorithm>

namespace qs {

namespace {

const QString kGeneral = QStringLiteral("[General]");
const QString kIntercepts = QStringLiteral("[Intercepts]");
const QString kUserPrograms = QStringLiteral("[User Found Programs]");
const QString kExcludes = QStringLiteral("[Excludes]");
const QString kUserAdditions = QStringLiteral("[UserAdditions]");
const QString kLevelKey = QStringLiteral("InterceptLevel");
// The suite's own agent is never intercepted.
const QString kAgent = QStringLiteral("vellagent.exe");

bool lessNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

QStringList readSection(const QString& AFile, const QString& AHeader)
{
    QStringList lines;
    ReadTextSection(AFile, AHeader, lines);
    return lines;
}

// An empty line or one starting with "[" would end the section early on the
// next read (and hide what follows), so a caller's free lines never hold one.
QStringList sectionSafe(const QStringList& ALines)
{
    QStringList out;
    for (const QString& line : ALines) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(u'['))
            out << line;
    }
    return out;
}

// The level from the machine's setup: an odd number means none, anything
// else (missing, not a number, even) every program.
TSAOInterceptLevel registryDefault()
{
    QString text;
    RegReadStringHKLM(QStringLiteral("Software\\Quillstack"), kLevelKey, text);
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Example: "3" or "-1" gives ilNone, since a negative odd remainder is also non-zero; "2", ""
    // or "x" gives ilAll.
    return ok && n % 2 != 0 ? ilNone : ilAll;
}

// The file name of a path written with "\" or "/".
QString namePart(const QString& APath)
{
    // Whichever separator comes last wins. With neither, lastIndexOf gives -1 and the whole
    // trimmed path is kept; a path ending in a separator gives an empty name.
    const qsizetype cut = std::max(APath.lastIndexOf(u'\\'), APath.lastIndexOf(u'/'));
    return APath.mid(cut + 1).trimmed();
}

} // namespace

// ---- sorted list --------------------------------------------------------

bool TSortedNameList::add(const QString& ALine)
{
    QStringList& lines = m_list.lines();
    // lower_bound needs the list already sorted without regard to case, and add is what keeps it
    // so. Only a line equal to an existing one, case ignored, is refused, so "a.exe=1" and
    // "a.exe=0" count as different lines.
    const auto at = std::lower_bound(lines.begin(), lines.end(), ALine, lessNoCase);
    if (at != lines.end() && at->compare(ALine, Qt::CaseInsensitive) == 0)
        return false;
    lines.insert(at, ALine);
    return true;
}

void TSortedNameList::addAll(const QStringList& ALines)
{
    for (const QString& line : ALines)
        add(line);
}

void TSortedNameList::setValueAt(qsizetype i, const QString& AValue)
{
    // The changed line is reinserted at its sorted place, so index i may no longer point to it
    // afterwards.
    const QString line = nameAt(i) + u'=' + AValue;
    m_list.removeAt(i);
    add(line);
}

// ---- intercepts ---------------------------------------------------------

TSAOIntercepts::TSAOIntercepts()
    : FConfigIniFile(GetFiltersIniPath()),
      FUserIniFile(GetDataRootPath() + QStringLiteral("/Intercepts.ini"))
{
    LoadGeneral();
    LoadIntercepts();
}

TSAOIntercepts::~TSAOIntercepts() = default;

void TSAOIntercepts::LoadGeneral()
{
    const QString value =
        StringList(readSection(FUserIniFile, kGeneral)).value(kLevelKey).trimmed();
    bool ok = false;
    const int level = value.toInt(&ok);
    // A number that names no level is as good as none.
    FInterceptLevel = ok && level >= ilAll && level <= ilQuillstack ? TSAOInterceptLevel(level)
                                                                    : registryDefault();
}

void TSAOIntercepts::SaveGeneral()
{
    WriteTextSection(FUserIniFile, kGeneral,
                     {kLevelKey + u'=' + QString::number(int(FInterceptLevel))}, true);
}

void TSAOIntercepts::LoadIntercepts()
{
    // User programs are loaded first because the merge below adds each of them to FInterceptList.
    LoadUserIntercepts();
    FSysInterceptList.clear();
    FSysInterceptList.addAll(readSection(FConfigIniFile, kIntercepts));
    FInterceptList.clear();
    FInterceptList.addAll(readSection(FUserIniFile, kIntercepts));

    // New programs start switched on; existing choices are kept.
    bool added = false;
    const auto addMissing = [&](const QString& AName) {
        if (FInterceptList.indexOfName(AName) < 0) {
            FInterceptList.add(AName + QStringLiteral("=1"));
            added = true;
        }
    };
    // Each config line is used whole as a program name and gains "=1" when that name is not yet
    // listed.
    for (const QString& name : FSysInterceptList.lines())
        addMissing(name);
    for (qsizetype i = 0; i < FUserInterceptList.count(); ++i)
        addMissing(FUserInterceptList.nameAt(i));

    // Repeated lookups remove every line named for the agent, duplicates included; the file is
    // rewritten below only when a program was added.
    for (qsizetype i = FInterceptList.indexOfName(kAgent); i >= 0;
         i = FInterceptList.indexOfName(kAgent))
        FInterceptList.removeAt(i);
    if (added)
        SaveIntercepts();
}

void TSAOIntercepts::SaveIntercepts()
{
    WriteTextSection(FUserIniFile, kIntercepts, FInterceptList.lines(), true);
}

void TSAOIntercepts::LoadUserIntercepts()
{
    FUserInterceptList.clear();
    FUserInterceptList.addAll(readSection(FUserIniFile, kUserPrograms));
}

void TSAOIntercepts::SaveUserIntercepts()
{
    WriteTextSection(FUserIniFile, kUserPrograms, FUserInterceptList.lines(), true);
}

void TSAOIntercepts::RemoveIntercept(const QString& AExe)
{
    const qsizetype i = FInterceptList.indexOfName(AExe);
    // The change is made in memory only; a caller saves it with SaveIntercepts.
    if (i >= 0)
        FInterceptList.removeAt(i);
}

void TSAOIntercepts::UpdateIntercept(const QString& AName, bool Enabled)
{
    const qsizetype i = FInterceptList.indexOfName(AName);
    // An unknown name changes nothing, yet the list is still written back.
    if (i >= 0)
        FInterceptList.setValueAt(i, Enabled ? QStringLiteral("1") : QStringLiteral("0"));
    SaveIntercepts();
}

bool TSAOIntercepts::IsInterceptEnabled(const QString& AName) const
{
    const QString name = namePart(AName);
    if (name.isEmpty())
        return false;
    const qsizetype i = FInterceptList.indexOfName(name);
    switch (FInterceptLevel) {
    case ilAll:
        // ilAll accepts any listed program, whether its value is 1 or 0; ilSome needs the value to
        // read exactly "1"; the remaining level matches one fixed program name, whether it is
        // listed or not.
        return i >= 0;
    case ilSome:
        return i >= 0 && FInterceptList.valueAt(i) == QStringLiteral("1");
    case ilQuillstack:
        return name.compare(QStringLiteral("Quillstack.exe"), Qt::CaseInsensitive) == 0;
    case ilNone:
        break;
    }
    return false;
}

void TSAOIntercepts::RestoreDefaults()
{
    // The file also holds sections of other callers; they are put back.
    QStringList excludes;
    QStringList additions;
    LoadExcludes(excludes);
    LoadUserAdditions(additions);
    // Deleting the file drops [General] too, so the reload below falls back to the machine's level
    // and every program starts switched on again.
    ShellDelete(FUserIniFile, false, false, true, false);
    if (!excludes.isEmpty())
        SaveExcludes(excludes, true);
    if (!additions.isEmpty())
        SaveUserAdditions(additions, true);
    LoadGeneral();
    LoadIntercepts();
}

void TSAOIntercepts::LoadExcludes(QStringList& AList) const
{
    ReadTextSection(FUserIniFile, kExcludes, AList);
}

bool TSAOIntercepts::SaveExcludes(const QStringList& AList, bool DoReplace) const
{
    return WriteTextSection(FUserIniFile, kExcludes, sectionSafe(AList), DoReplace);
}

void TSAOIntercepts::LoadUserAdditions(QStringList& AList) const
{
    ReadTextSection(FUserIniFile, kUserAdditions, AList);
}

bool TSAOIntercepts::SaveUserAdditions(const QStringList& AList, bool DoReplace) const
{
    return WriteTextSection(FUserIniFile, kUserAdditions, sectionSafe(AList), DoReplace);
}

} // namespace qs
