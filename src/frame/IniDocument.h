#pragma once

#include "platform/ConfinedFolder.h"
#include "platform/TextCodec.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qs {

// The text of an INI file as lines that keep their own line ends, so a
// rewrite changes only the lines it touches and keeps the file's encoding.
// Reading follows the profile-function rules: section and key names without
// case, the first section and the first key of a name win, values trimmed
// and stripped of one pair of enclosing quotes. Lines starting with ";" and
// lines without "=" are kept but are never keys.
class IniDocument {
public:
    enum class Load { Loaded, Missing, Failed };

    Load load(const QString& path);
    bool save(const QString& path, QString* error = nullptr);
    // The same inside a folder that others write too, through its door:
    // only a regular file under name is read (a link or anything else there
    // is Failed), and read (when given) receives it. saveIn with that read
    // replaces the file only while it is still the one read; without one,
    // it makes the file only where the name is free.
    Load loadIn(const ConfinedFolder& dir, const QString& name, FileStamp* read);
    bool saveIn(const ConfinedFolder& dir, const QString& name, const FileStamp* read,
                QString* error = nullptr);

    text::Encoding encoding() const { return m_encoding; }
    qsizetype lineCount() const { return m_lines.size(); }
    const QString& line(qsizetype i) const { return m_lines[i].text; }

    // Index of the header line of the first section named section; -1 when none.
    qsizetype findSection(const QString& section) const;
    // Index of the line after the section's last line.
    qsizetype sectionEnd(qsizetype header) const;
    // Index of the first key line named ident in the section; -1 when none.
    qsizetype findKey(qsizetype header, const QString& ident) const;
    bool readValue(const QString& section, const QString& ident, QString* value) const;
    // Section names in file order, each once (the first spelling).
    QStringList sectionNames() const;
    // The section's key lines in file order as name and value.
    QList<std::pair<QString, QString>> keys(const QString& section) const;

    // Changes; each returns true when the text changed.
    bool setValue(const QString& section, const QString& ident, const QString& value);
    bool removeKey(const QString& section, const QString& ident);
    // Removes every section of that name with its lines.
    bool removeSection(const QString& section);
    void insertLine(qsizetype at, const QString& text);
    void appendLine(const QString& text) { insertLine(m_lines.size(), text); }

    // True for a header line ("[name]"), giving the name trimmed.
    static bool isHeader(const QString& line, QString* name);
    // Splits a key line; false for headers, comments and lines without a name.
    static bool splitKey(const QString& line, QString* name, QString* value);
    // Trims and removes one pair of enclosing quotes (single or double).
    static QString unquote(const QString& raw);
    // Names that can stand in a header or before "=" without changing the
    // file's structure.
    static bool isValidSection(const QString& section);
    static bool isValidIdent(const QString& ident);

private:
    void parse(const QByteArray& bytes);
    // What a load came to, given how its read ended.
    Load take(ConfinedFolder::Read read, const QByteArray& bytes);
    QByteArray encoded();

    struct Line {
        QString text;
        QString eol;
    };
    QList<Line> m_lines;
    text::Encoding m_encoding = text::Encoding::Ansi;
};

} // namespace qs
