#pragma once

#include "platform/StringList.h"

#include <QList>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <utility>

namespace qs {

class IniDocument;

// The suite's INI file. Every plain call reads or rewrites the file as a
// whole, as the profile functions do: section and key names without case,
// defaults for what is missing, values trimmed and unquoted. A rewrite keeps
// comments, foreign lines, line ends and the file's encoding (a new file is
// ANSI, turning UTF-16LE only when a character would be lost), replaces the
// file atomically and holds an advisory lock beside it, so writers of other
// objects and processes never lose each other's keys. Write calls return
// false on failure (including names that would break the file's lines).
//
// The *Ex and *Fast calls also hold the object's lock; callers that need
// several calls to be atomic hold Lock() around them.
class TIniFileEx {
public:
    explicit TIniFileEx(const QString& AFileName);
    ~TIniFileEx();
    TIniFileEx(const TIniFileEx&) = delete;
    TIniFileEx& operator=(const TIniFileEx&) = delete;

    const QString& FileName() const { return FFileName; }
    QRecursiveMutex& Lock() { return FLock; }

    // Plain calls, without the object's lock.
    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;
    bool WriteString(const QString& Section, const QString& Ident, const QString& Value);
    bool WriteInteger(const QString& Section, const QString& Ident, int Value);
    bool WriteBool(const QString& Section, const QString& Ident, bool Value);
    bool DeleteKey(const QString& Section, const QString& Ident);
    bool EraseSection(const QString& Section);
    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;
    // Key names of the section in file order.
    void ReadSection(const QString& Section, StringList& Strings) const;
    void ReadSections(StringList& Strings) const;
    // "name=value" for every key of the section, values as read.
    void ReadSectionValues(const QString& Section, StringList& Strings) const;

    // The same under the object's lock.
    QString ReadStringEx(const QString& Section, const QString& Ident, const QString& Default);
    int ReadIntegerEx(const QString& Section, const QString& Ident, int Default);
    bool ReadBoolEx(const QString& Section, const QString& Ident, bool Default);
    bool WriteStringEx(const QString& Section, const QString& Ident, const QString& Value);
    bool WriteIntegerEx(const QString& Section, const QString& Ident, int Value);
    bool WriteBoolEx(const QString& Section, const QString& Ident, bool Value);
    bool DeleteKeyEx(const QString& Section, const QString& Ident);
    bool EraseSectionEx(const QString& Section);
    void ReadSectionsEx(StringList& Strings);
    // A blank section leaves Strings untouched.
    void ReadSectionValuesEx(const QString& Section, StringList& Strings);
    // Replaces the section by the Name=Value lines of Strings (lines without
    // a name are dropped), in one rewrite.
    bool WriteSectionValuesEx(const QString& Section, const StringList& Strings);
    // Writes several keys of the section in one rewrite: all or none.
    bool WriteStringsEx(const QString& Section, const QList<std::pair<QString, QString>>& Values);

    // Adds the section's lines as they stand (trimmed, blank lines left out)
    // to Strings, up to the next header. False when the file cannot be read.
    bool ReadSectionValuesFast(const QString& Section, StringList& Strings);
    // Replaces the section by a header and every line of Strings unchanged;
    // the section moves to the end of the file. The file must exist.
    bool WriteSectionValuesFast(const QString& Section, const StringList& Strings);
    // Puts an empty line above each section header that follows a
    // non-blank line; errors are ignored.
    void AddEmptyLineBeforeSections();

private:
    enum class Edit { None, Changed, Failed };
    // One locked read-modify-write of the file.
    bool modify(bool mustExist, const std::function<Edit(IniDocument&)>& change);

    QString FFileName;
    QRecursiveMutex FLock;
};

} // namespace qs
