/*
 * Keeps a list of text lines and reads and edits them as Name=Value pairs. Splitting and the
 * one-line rule for values come from TextCodec.
 */
#include "platform/StringList.h"

#include "platform/TextCodec.h"

namespace qs {

StringList StringList::fromText(const QString& text)
{
    return StringList(text::splitLines(text));
}

QString StringList::text() const
{
    QString out;
    qsizetype len = 0;
    // Reserves the exact size: ["a","bc"] needs 1+2+2+2 = 7 characters, "a\r\nbc\r\n".
    for (const QString& l : m_lines)
        len += l.size() + 2;
    out.reserve(len);
    for (const QString& l : m_lines) {
        out += l;
        out += QStringLiteral("\r\n");
    }
    return out;
}

void StringList::setText(const QString& text)
{
    m_lines = text::splitLines(text);
}

qsizetype StringList::indexOf(const QString& s) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].compare(s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qsizetype StringList::indexOfName(const QString& name) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& l = m_lines[i];
        const qsizetype eq = l.indexOf(u'=');
        // A line without "=" never matches, even when it equals name.
        if (eq >= 0 && QStringView(l).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString StringList::nameAt(qsizetype i) const
{
    const QString& l = m_lines[i];
    const qsizetype eq = l.indexOf(u'=');
    // i must be a valid index; the list does no range check here.
    return eq >= 0 ? l.left(eq) : l;
}

QString StringList::valueAt(qsizetype i) const
{
    const QString& l = m_lines[i];
    const qsizetype eq = l.indexOf(u'=');
    return eq >= 0 ? l.mid(eq + 1) : QString();
}

QString StringList::value(const QString& name) const
{
    const qsizetype i = indexOfName(name);
    return i >= 0 ? valueAt(i) : QString();
}

void StringList::setValue(const QString& name, const QString& value)
{
    const qsizetype i = indexOfName(name);
    // An empty value removes only the first matching line; later duplicates stay.
    if (value.isEmpty()) {
        if (i >= 0)
            m_lines.removeAt(i);
        return;
    }
    // Breaks inside the value become blanks: "a\nb" is stored as "Name=a b".
    const QString line = name + u'=' + text::singleLine(value);
    if (i >= 0)
        m_lines[i] = line;
    else
        m_lines.append(line);
}

} // namespace qs
