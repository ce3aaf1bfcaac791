/*
 * Reads an INI file's bytes through ConfinedFolder, decodes them and splits them into Line records
 * of text plus the exact line end. Lookups, edits and saves all work on that list. A lookup goes
 * from a header line to sectionEnd to a key line, matching names without case. Edits change only
 * m_lines, and nothing reaches the disk until save or saveIn. At that point encoded joins the
 * lines and stores the encoding that encodingToWrite picks in m_encoding.
 */
#include "frame/IniDocument.h"

#include "frame/TextFileEncoding.h"
#include "platform/AtomicFile.h"
#include "platform/ConfinedFolder.h"

#include <cerrno>

namespace qs {

namespace {

// Far larger than any INI file of the suite.
constexpr qint64 kIniFileMax = 64 << 20;

// Names compare without case, so [Main] and [MAIN] are one section.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line of only spaces or tabs counts as blank too.
bool isBlank(const QString& s)
{
    return s.trimmed().isEmpty();
}

} // namespace

IniDocument::Load IniDocument::load(const QString& path)
{
    // INI files lie in folders that others write too (a cabinet's drawer
    // map): a FIFO there would hang the read, a link to a device never end
    // it. Such a file counts as unreadable, so it is never written over.
    QByteArray bytes;
    // take looks at bytes only in the Ok case, so whatever a failed read left in them is never
    // parsed.
    return take(ConfinedFolder::readRegularPath(path, kIniFileMax, &bytes), bytes);
}

IniDocument::Load IniDocument::loadIn(const ConfinedFolder& dir, const QString& name,
                                      FileStamp* read)
{
    QByteArray bytes;
    return take(dir.readRegular(name, kIniFileMax, &bytes, read), bytes);
}

IniDocument::Load IniDocument::take(ConfinedFolder::Read read, const QByteArray& bytes)
{
    // Every load starts from an empty ANSI document, so a Missing or Failed load leaves no lines
    // from an earlier load behind.
    m_lines.clear();
    m_encoding = text::Encoding::Ansi;
    switch (read) {
    case ConfinedFolder::Read::Ok:
        parse(bytes);
        return Load::Loaded;
    case ConfinedFolder::Read::Missing:
        return Load::Missing;
    // Every other read outcome counts as Failed.
    default:
        return Load::Failed;
    }
}

void IniDocument::parse(const QByteArray& bytes)
{
    // The encoding is judged from the raw bytes before decoding, and encoded starts from it when
    // it picks how to write.
    m_encoding = keptEncoding(bytes);
    const QString t = text::decode(bytes);

    qsizetype start = 0;
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = t[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // CR followed by LF is one line end of length 2, and a lone CR or LF has length 1. For
        // example, "a\r\nb\n" gives the lines ("a", "\r\n") and ("b", "\n").
        const qsizetype eolLen = (c == u'\r' && i + 1 < n && t[i + 1] == u'\n') ? 2 : 1;
        m_lines.append(Line{t.mid(start, i - start), t.mid(i, eolLen)});
        // Skips the LF of a CR LF pair, so it is not read as a second, empty line.
        i += eolLen - 1;
        start = i + 1;
    }
    // Text after the last line end becomes a line with an empty eol. A file that ends in a line
    // end adds no extra empty line.
    if (start < n)
        m_lines.append(Line{t.mid(start), QString()});
}

bool IniDocument::save(const QString& path, QString* error)
{
    return saveFileAtomically(path, encoded(), error);
}

bool IniDocument::saveIn(const ConfinedFolder& dir, const QString& name, const FileStamp* read,
                         QString* error)
{
    const QByteArray bytes = encoded();
    if (read)
        return dir.replaceFile(name, bytes, {}, error, read);
    switch (dir.createFile(name, bytes, {}, nullptr, error)) {
    case ConfinedFolder::Create::Created:
        return true;
    case ConfinedFolder::Create::NameTaken:
        // NameTaken sets errno to EEXIST, so a caller can tell a taken name from other failures.
        // Failed leaves errno as createFile left it.
        errno = EEXIST;
        break;
    case ConfinedFolder::Create::Failed:
        break;
    }
    return false;
}

QByteArray IniDocument::encoded()
{
    QString t;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        t += l.text;
        // A lone CR before a blank line that ends in LF would read back as
        // one CR LF, and the blank line would vanish.
        const bool merges = l.eol == u"\r" && i + 1 < m_lines.size() &&
                            m_lines[i + 1].text.isEmpty() && m_lines[i + 1].eol.startsWith(u'\n');
        // For example, the lines ("a", "\r") and ("", "\n") are written as "a\r\n\n", which parses
        // back into the same two lines.
        t += merges ? QStringLiteral("\r\n") : l.eol;
    }
    // The chosen encoding is stored, so encoding() reports the one the last save used.
    m_encoding = encodingToWrite(t, m_encoding);
    return text::encode(t, m_encoding);
}

bool IniDocument::isHeader(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    // Only the text up to the first ']' is the name, so "[Main] ; x" gives "Main".
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool IniDocument::splitKey(const QString& line, QString* name, QString* value)
{
    const QString t = line.trimmed();
    // Headers are ruled out first, so a line like "[a=b]" is never a key.
    if (t.isEmpty() || t.startsWith(u';') || isHeader(line, nullptr))
        return false;
    const qsizetype eq = t.indexOf(u'=');
    // eq <= 0 rejects lines without "=" and lines that start with it, such as "=x".
    if (eq <= 0)
        return false;
    const QString n = t.left(eq).trimmed();
    if (n.isEmpty())
        return false;
    if (name)
        *name = n;
    // The value is everything after the first "=", so "a=b=c" gives the name "a" and the value
    // "b=c".
    if (value)
        *value = unquote(t.mid(eq + 1));
    return true;
}

QString IniDocument::unquote(const QString& raw)
{
    const QString v = raw.trimmed();
    // Quotes are removed only when both ends hold the same quote: 'x' gives x, 'x" stays as it is,
    // and a lone quote of size 1 also stays.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

bool IniDocument::isValidSection(const QString& section)
{
    const QString t = section.trimmed();
    // A ']' would end the header early, and a CR or LF would split it into two lines.
    return !t.isEmpty() && !t.contains(u']') && !t.contains(u'\r') && !t.contains(u'\n');
}

bool IniDocument::isValidIdent(const QString& ident)
{
    const QString t = ident.trimmed();
    if (t.isEmpty() || t.startsWith(u';'))
        return false;
    // An '=' would move the name/value split, brackets could turn the line into a header, and a
    // leading ';' would make it a comment.
    for (QChar c : t)
        if (c == u'=' || c == u'[' || c == u']' || c == u'\r' || c == u'\n')
            return false;
    return true;
}

qsizetype IniDocument::findSection(const QString& section) const
{
    const QString want = section.trimmed();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        QString name;
        // The first matching header wins, so later sections of the same name are never found here.
        if (isHeader(m_lines[i].text, &name) && sameName(name, want))
            return i;
    }
    return -1;
}

qsizetype IniDocument::sectionEnd(qsizetype header) const
{
    // Stops at the next header or at the end of the list. A header on the last line gives header +
    // 1, an empty section.
    qsizetype i = header + 1;
    while (i < m_lines.size() && !isHeader(m_lines[i].text, nullptr))
        ++i;
    return i;
}

qsizetype IniDocument::findKey(qsizetype header, const QString& ident) const
{
    const QString want = ident.trimmed();
    const qsizetype end = sectionEnd(header);
    QString name;
    // Only the section's own lines are searched, and the first key line of a name wins.
    for (qsizetype i = header + 1; i < end; ++i)
        if (splitKey(m_lines[i].text, &name, nullptr) && sameName(name, want))
            return i;
    return -1;
}

bool IniDocument::readValue(const QString& section, const QString& ident, QString* value) const
{
    const qsizetype h = findSection(section);
    if (h < 0)
        return false;
    const qsizetype k = findKey(h, ident);
    if (k < 0)
        return false;
    // findKey found this line through splitKey, so this returns true and fills value when one is
    // asked for.
    return splitKey(m_lines[k].text, nullptr, value);
}

QStringList IniDocument::sectionNames() const
{
    QStringList names;
    for (const Line& l : m_lines) {
        QString name;
        // Duplicates are dropped without case, keeping the first spelling: "Main" then "MAIN"
        // gives only "Main".
        if (isHeader(l.text, &name) && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

QList<std::pair<QString, QString>> IniDocument::keys(const QString& section) const
{
    QList<std::pair<QString, QString>> out;
    const qsizetype h = findSection(section);
    if (h < 0)
        return out;
    const qsizetype end = sectionEnd(h);
    QString name;
    QString value;
    // Every key line is listed in file order, duplicates included.
    for (qsizetype i = h + 1; i < end; ++i)
        if (splitKey(m_lines[i].text, &name, &value))
            out.append({name, value});
    return out;
}

bool IniDocument::setValue(const QString& section, const QString& ident, const QString& value)
{
    const QString key = ident.trimmed();
    const QString v = text::singleLine(value);
    const qsizetype h = findSection(section);
    // A missing section is added at the end, with the key right below its header.
    if (h < 0) {
        appendLine(u'[' + section.trimmed() + u']');
        appendLine(key + u'=' + v);
        return true;
    }
    const qsizetype k = findKey(h, key);
    if (k >= 0) {
        // Keep the name as the file spells it; only the value changes.
        QString& text = m_lines[k].text;
        // Everything before the first '=' is kept, spacing included: "Key = old" with the value
        // "new" becomes "Key =new".
        const QString updated = text.left(text.indexOf(u'=')) + u'=' + v;
        // Identical text counts as no change, so the caller can skip the save.
        if (updated == text)
            return false;
        text = updated;
        return true;
    }
    // A new key goes below the section's last non-blank line, so blank
    // lines between sections stay where they are.
    qsizetype at = h + 1;
    // Walks up from the section's last line. Example: a header at 0, a key at 1, blank lines at 2
    // and 3 and the next header at 4 give at = 2. A section of only blank lines puts the key right
    // under its header.
    for (qsizetype i = sectionEnd(h) - 1; i > h; --i) {
        if (!isBlank(m_lines[i].text)) {
            at = i + 1;
            break;
        }
    }
    insertLine(at, key + u'=' + v);
    return true;
}

bool IniDocument::removeKey(const QString& section, const QString& ident)
{
    const qsizetype h = findSection(section);
    // A missing section gives -1 without a key search. Only the first key line of that name is
    // removed, so a duplicate below it becomes the one that is read.
    const qsizetype k = h < 0 ? -1 : findKey(h, ident);
    if (k < 0)
        return false;
    m_lines.removeAt(k);
    return true;
}

bool IniDocument::removeSection(const QString& section)
{
    bool changed = false;
    // findSection runs again after each removal because the indices shift. The loop ends when no
    // header of that name is left.
    for (qsizetype h = findSection(section); h >= 0; h = findSection(section)) {
        // Removes the header together with every line up to the next header.
        m_lines.remove(h, sectionEnd(h) - h);
        changed = true;
    }
    return changed;
}

void IniDocument::insertLine(qsizetype at, const QString& text)
{
    // A new line ends as its neighbours do, but never in a lone CR, which
    // would merge with a following LF. The last line may lack a line end; a
    // line added below it needs one.
    QString eol;
    // Checks at most the two lines above the insert point, nearer one first, and takes the first
    // line end found. At index 0 there are none.
    for (qsizetype i = qMin(at, m_lines.size()) - 1; eol.isEmpty() && i >= 0 && i >= at - 2; --i)
        eol = m_lines[i].eol;
    // Otherwise the line end of the line now at that index is used.
    if (eol.isEmpty() && at < m_lines.size())
        eol = m_lines[at].eol;
    // A lone CR or no line end at all becomes CR LF.
    if (eol.isEmpty() || eol == u"\r")
        eol = QStringLiteral("\r\n");
    // When appending after a last line that has no line end, that line gets the same end, so the
    // two lines do not run together on save.
    if (at == m_lines.size() && !m_lines.isEmpty() && m_lines.back().eol.isEmpty())
        m_lines.back().eol = eol;
    m_lines.insert(at, Line{text::singleLine(text), eol});
}

} // namespace qs
