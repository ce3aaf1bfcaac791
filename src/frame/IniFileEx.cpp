/*
 * Serves the profile-style calls on one INI file by loading a fresh IniDocument for each call, so
 * nothing is cached between calls. Reads parse the file and look up the value. Writes first check
 * the names, then go through modify: it takes the advisory lock beside the file, loads it, runs
 * the edit, and saves only when the edit reports Changed. The Ex and Fast calls do the same work
 * under the object's recursive mutex, so a caller already holding Lock() can still make them.
 */
#include "frame/IniFileEx.h"

#include "frame/AdvisoryFileLock.h"
#include "frame/IniDocument.h"

#include <QMutexLocker>

namespace qs {

namespace {

IniDocument readDocument(const QString& path)
{
    IniDocument doc;
    doc.load(path); // a missing or unreadable file reads as empty, giving defaults
    return doc;
}

// Both the section name and the key name must pass, for every single-key write.
bool validKey(const QString& section, const QString& ident)
{
    return IniDocument::isValidSection(section) && IniDocument::isValidIdent(ident);
}

} // namespace

TIniFileEx::TIniFileEx(const QString& AFileName) : FFileName(AFileName) {}

TIniFileEx::~TIniFileEx() = default;

bool TIniFileEx::modify(bool mustExist, const std::function<Edit(IniDocument&)>& change)
{
    // When isLocked is false, the call fails at once without reading or writing.
    AdvisoryFileLock lock(AdvisoryFileLock::lockPathFor(FFileName));
    if (!lock.isLocked())
        return false;
    IniDocument doc;
    const IniDocument::Load loaded = doc.load(FFileName);
    // Failed always ends the call. Missing ends it only with mustExist; otherwise the edit starts
    // from an empty document and the save creates the file.
    if (loaded == IniDocument::Load::Failed || (mustExist && loaded == IniDocument::Load::Missing))
        return false;
    switch (change(doc)) {
    // None counts as success without a save, so an unchanged file is not rewritten.
    case Edit::None:
        return true;
    case Edit::Failed:
        return false;
    case Edit::Changed:
        break;
    }
    return doc.save(FFileName);
}

// Plain calls -----------------------------------------------------------

QString TIniFileEx::ReadString(const QString& Section, const QString& Ident,
                               const QString& Default) const
{
    QString value;
    // Each call reads the file again, so a change saved by another process shows at once.
    return readDocument(FFileName).readValue(Section, Ident, &value) ? value : Default;
}

int TIniFileEx::ReadInteger(const QString& Section, const QString& Ident, int Default) const
{
    bool ok = false;
    // Only base-10 numbers parse, so "0x10" or "12abc" gives Default. An empty string, from a
    // missing key, gives Default too.
    const int v = ReadString(Section, Ident, QString()).toInt(&ok, 10);
    return ok ? v : Default;
}

bool TIniFileEx::ReadBool(const QString& Section, const QString& Ident, bool Default) const
{
    // Any integer other than 0 is true, so "2" and "-1" both read as true.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

bool TIniFileEx::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    // A bad name fails before the lock and the read, leaving the file untouched.
    if (!validKey(Section, Ident))
        return false;
    return modify(false, [&](IniDocument& doc) {
        return doc.setValue(Section, Ident, Value) ? Edit::Changed : Edit::None;
    });
}

bool TIniFileEx::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    return WriteString(Section, Ident, QString::number(Value));
}

bool TIniFileEx::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    // Stored as "1" or "0", which ReadBool reads back through ReadInteger.
    return WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFileEx::DeleteKey(const QString& Section, const QString& Ident)
{
    // Nothing to delete in a missing file; do not create one.
    if (!SectionExists(Section))
        return true;
    // modify reads the file again under the lock, so the removal works on the current text, not on
    // the copy SectionExists read.
    return modify(false, [&](IniDocument& doc) {
        return doc.removeKey(Section, Ident) ? Edit::Changed : Edit::None;
    });
}

bool TIniFileEx::EraseSection(const QString& Section)
{
    // A missing file or section reports success without creating the file.
    if (!SectionExists(Section))
        return true;
    return modify(false, [&](IniDocument& doc) {
        return doc.removeSection(Section) ? Edit::Changed : Edit::None;
    });
}

bool TIniFileEx::SectionExists(const QString& Section) const
{
    return readDocument(FFileName).findSection(Section) >= 0;
}

bool TIniFileEx::ValueExists(const QString& Section, const QString& Ident) const
{
    // nullptr, because only the key line's existence matters here.
    return readDocument(FFileName).readValue(Section, Ident, nullptr);
}

void TIniFileEx::ReadSection(const QString& Section, StringList& Strings) const
{
    Strings.clear();
    // A duplicate key name is listed each time it occurs.
    for (const auto& [name, value] : readDocument(FFileName).keys(Section))
        Strings.append(name);
}

void TIniFileEx::ReadSections(StringList& Strings) const
{
    Strings.clear();
    for (const QString& name : readDocument(FFileName).sectionNames())
        Strings.append(name);
}

void TIniFileEx::ReadSectionValues(const QString& Section, StringList& Strings) const
{
    Strings.clear();
    const IniDocument doc = readDocument(FFileName);
    for (const auto& [name, value] : doc.keys(Section)) {
        // A name that occurs twice reads as its first line, as a lookup would.
        QString first;
        // For example, the keys a=1, b=2 and a=3 give a=1, b=2 and a=1.
        doc.readValue(Section, name, &first);
        Strings.append(name + u'=' + first);
    }
}

// Locked calls ----------------------------------------------------------

QString TIniFileEx::ReadStringEx(const QString& Section, const QString& Ident,
                                 const QString& Default)
{
    QMutexLocker guard(&FLock);
    // The plain call runs inside the mutex; the recursive mutex lets a caller that holds Lock()
    // still get here.
    return ReadString(Section, Ident, Default);
}

int TIniFileEx::ReadIntegerEx(const QString& Section, const QString& Ident, int Default)
{
    QMutexLocker guard(&FLock);
    return ReadInteger(Section, Ident, Default);
}

bool TIniFileEx::ReadBoolEx(const QString& Section, const QString& Ident, bool Default)
{
    QMutexLocker guard(&FLock);
    return ReadBool(Section, Ident, Default);
}

bool TIniFileEx::WriteStringEx(const QString& Section, const QString& Ident, const QString& Value)
{
    QMutexLocker guard(&FLock);
    return WriteString(Section, Ident, Value);
}

bool TIniFileEx::WriteIntegerEx(const QString& Section, const QString& Ident, int Value)
{
    QMutexLocker guard(&FLock);
    return WriteInteger(Section, Ident, Value);
}

bool TIniFileEx::WriteBoolEx(const QString& Section, const QString& Ident, bool Value)
{
    QMutexLocker guard(&FLock);
    return WriteBool(Section, Ident, Value);
}

bool TIniFileEx::DeleteKeyEx(const QString& Section, const QString& Ident)
{
    QMutexLocker guard(&FLock);
    return DeleteKey(Section, Ident);
}

bool TIniFileEx::EraseSectionEx(const QString& Section)
{
    QMutexLocker guard(&FLock);
    return EraseSection(Section);
}

void TIniFileEx::ReadSectionsEx(StringList& Strings)
{
    QMutexLocker guard(&FLock);
    ReadSections(Strings);
}

void TIniFileEx::ReadSectionValuesEx(const QString& Section, StringList& Strings)
{
    if (Section.trimmed().isEmpty())
        return;
    QMutexLocker guard(&FLock);
    ReadSectionValues(Section, Strings);
}

bool TIniFileEx::WriteSectionValuesEx(const QString& Section, const StringList& Strings)
{
    // Only the section name is checked up front; each key name is checked line by line below.
    if (!IniDocument::isValidSection(Section))
        return false;
    QMutexLocker guard(&FLock);
    bool allWritten = true;
    const bool saved = modify(false, [&](IniDocument& doc) {
        // The old section goes first. The first setValue then recreates it at the end of the file,
        // and later keys go below its last non-blank line.
        bool changed = doc.removeSection(Section);
        for (const QString& l : Strings.lines()) {
            const qsizetype eq = l.indexOf(u'=');
            // eq > 0 drops lines without '=' and lines that start with it.
            const QString name = eq > 0 ? l.left(eq) : QString();
            if (name.trimmed().isEmpty())
                continue;
            // A bad name is skipped while the other lines are still written, so the call can
            // return false even though the file was saved.
            if (!IniDocument::isValidIdent(name)) {
                allWritten = false;
                continue;
            }
            // setValue comes first in the expression so it runs for every line; putting changed
            // first would skip the remaining lines once changed is true.
            changed = doc.setValue(Section, name, l.mid(eq + 1)) || changed;
        }
        return changed ? Edit::Changed : Edit::None;
    });
    return saved && allWritten;
}

bool TIniFileEx::WriteStringsEx(const QString& Section,
                                const QList<std::pair<QString, QString>>& Values)
{
    // All names are checked before anything is locked or written, so one bad name leaves the file
    // as it was.
    for (const auto& [ident, value] : Values)
        if (!validKey(Section, ident))
            return false;
    QMutexLocker guard(&FLock);
    return modify(false, [&](IniDocument& doc) {
        bool changed = false;
        for (const auto& [ident, value] : Values)
            changed = doc.setValue(Section, ident, value) || changed;
        return changed ? Edit::Changed : Edit::None;
    });
}

// Whole-section calls ---------------------------------------------------

bool TIniFileEx::ReadSectionValuesFast(const QString& Section, StringList& Strings)
{
    QMutexLocker guard(&FLock);
    IniDocument doc;
    // Missing and Failed both give false here, where the plain reads would return defaults.
    if (doc.load(FFileName) != IniDocument::Load::Loaded)
        return false;
    const QString header = u'[' + Section.trimmed() + u']';
    qsizetype i = 0;
    // The whole trimmed line must equal the header, and the first such line is used.
    while (i < doc.lineCount() && doc.line(i).trimmed().compare(header, Qt::CaseInsensitive) != 0)
        ++i;
    // When no header matched, i equals lineCount and ++i passes the end, so nothing is added and
    // the call still returns true.
    for (++i; i < doc.lineCount(); ++i) {
        const QString t = doc.line(i).trimmed();
        // A line counts as a header here only when its trimmed text both starts with '[' and ends
        // with ']'.
        if (t.startsWith(u'[') && t.endsWith(u']'))
            break;
        // Strings is appended to, not cleared first.
        if (!t.isEmpty())
            Strings.append(t);
    }
    return true;
}

bool TIniFileEx::WriteSectionValuesFast(const QString& Section, const StringList& Strings)
{
    if (!IniDocument::isValidSection(Section))
        return false;
    QMutexLocker guard(&FLock);
    return modify(true, [&](IniDocument& doc) {
        // removeSection's result is not used, and Changed is always returned, so the file is
        // rewritten on every call.
        doc.removeSection(Section);
        doc.appendLine(u'[' + Section.trimmed() + u']');
        for (const QString& l : Strings.lines())
            doc.appendLine(l);
        return Edit::Changed;
    });
}

void TIniFileEx::AddEmptyLineBeforeSections()
{
    QMutexLocker guard(&FLock);
    modify(true, [&](IniDocument& doc) {
        const QStringList names = doc.sectionNames();
        // Fewer than two sections leave the file untouched.
        if (names.size() < 2)
            return Edit::None;
        bool changed = false;
        for (const QString& name : names) {
            const qsizetype h = doc.findSection(name);
            // findSection runs for each name because each insert shifts later indices. h >= 2
            // leaves a header on the first two lines alone; for example, "a=1" followed by "[S]"
            // gives h = 1, so no blank line is added.
            if (h >= 2 && !doc.line(h - 1).trimmed().isEmpty()) {
                // The blank line is inserted at h, above the header, and takes its neighbours'
                // line end.
                doc.insertLine(h, QString());
                changed = true;
            }
        }
        return changed ? Edit::Changed : Edit::None;
    });
}

} // namespace qs
