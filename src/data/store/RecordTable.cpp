/*
 * Implements the per-type value readers and writers that the RecordTable templates call, and the
 * line-based block tools built on text::splitLines. A header is found by comparing each trimmed
 * line with it, letter case included, and the first match wins. A block is every line after the
 * header up to the next header-looking line, joined with CR LF and trimmed. SectionIndex does that
 * header scan once, so later block() calls reuse the split lines.
 */
#include "data/store/RecordTable.h"

#include "platform/TextCodec.h"

namespace qs {

namespace recordtext {

void readValue(const TMyDataUtils& list, const QString& key, int& out, const QVariant& def)
{
    list.SetInt(key, out, def.toInt());
}

void readValue(const TMyDataUtils& list, const QString& key, bool& out, const QVariant& def)
{
    list.SetBool(key, out, def.toBool());
}

void readValue(const TMyDataUtils& list, const QString& key, QString& out, const QVariant& def)
{
    list.SetStr(key, out, def.toString());
}

void readValue(const TMyDataUtils& list, const QString& key, QDateTime& out, const QVariant& def)
{
    list.SetDT(key, out, def.toDateTime());
}

void readValue(const TMyDataUtils& list, const QString& key, double& out, const QVariant& def)
{
    bool ok = false;
    // QString::toDouble reads the C locale: "." whatever the user's locale.
    const double v = list.value(key).trimmed().toDouble(&ok);
    out = ok ? v : def.toDouble();
}

void writeValue(TMyDataUtils& list, const QString& key, int v)
{
    list.AddInt(key, v);
}

void writeValue(TMyDataUtils& list, const QString& key, bool v)
{
    list.AddBool(key, v);
}

void writeValue(TMyDataUtils& list, const QString& key, const QString& v)
{
    list.AddStr(key, text::singleLine(v));
}

void writeValue(TMyDataUtils& list, const QString& key, const QDateTime& v)
{
    list.AddDT(key, v);
}

void writeValue(TMyDataUtils& list, const QString& key, double v)
{
    // With 'g' and precision 15, a value keeps up to 15 significant digits and switches to
    // exponent form when large, so 0.1 writes "0.1" and 1e20 writes "1e+20".
    list.setValue(key, QString::number(v, 'g', 15));
}

} // namespace recordtext

bool IsHeaderLine(QStringView line)
{
    const QStringView t = line.trimmed();
    // The size check keeps a lone "[" from counting as both the start and the end; "[]" counts as
    // a header, "[a" does not.
    return t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']');
}

QString WithoutHeaderLines(const QString& text)
{
    QStringList kept = text::splitLines(text);
    // Every header-looking line is dropped wherever it stands, and the rest keep their order; the
    // join puts no CR LF after the last line.
    kept.removeIf([](const QString& line) { return IsHeaderLine(line); });
    return kept.join(QStringLiteral("\r\n"));
}

qsizetype FindSectionLine(const QStringList& lines, const QString& header)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A linear scan that returns the first match; -1 means no line matched.
        if (QStringView(lines[i]).trimmed() == header)
            return i;
    }
    return -1;
}

bool HasSection(const QString& text, const QString& header)
{
    return FindSectionLine(text::splitLines(text), header) >= 0;
}

SectionIndex::SectionIndex(const QString& text) : m_lines(text::splitLines(text))
{
    QList<qsizetype> heads;
    // Example: for the lines "[A]", "x", "[B]", "y", heads is {0, 2}, so "[A]" maps to (0, 2) and
    // "[B]" maps to (2, 4).
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (IsHeaderLine(m_lines[i]))
            heads.append(i);
    }
    for (qsizetype j = 0; j < heads.size(); ++j) {
        const qsizetype end = j + 1 < heads.size() ? heads[j + 1] : m_lines.size();
        // The first line with a header wins, as in FindSectionLine.
        const QString key = QStringView(m_lines[heads[j]]).trimmed().toString();
        // A repeated header keeps its first range, so block() finds the same line that
        // FindSectionLine would.
        if (!m_headers.contains(key))
            m_headers.insert(key, {heads[j], end});
    }
}

QString SectionIndex::block(const QString& header) const
{
    const auto it = m_headers.constFind(header);
    if (it == m_headers.cend()) {
        // Not a header line: no block ends before the text does.
        if (IsHeaderLine(header) || header.trimmed() != header)
            return QString();
        // A plain name such as "Foo" can still match a non-header line; its block then runs to the
        // next header line, as SectionText would give.
        const qsizetype at = FindSectionLine(m_lines, header);
        if (at < 0)
            return QString();
        qsizetype end = m_lines.size();
        for (qsizetype i = at + 1; i < m_lines.size(); ++i) {
            if (IsHeaderLine(m_lines[i])) {
                end = i;
                break;
            }
        }
        return m_lines.mid(at + 1, end - at - 1).join(QStringLiteral("\r\n")).trimmed();
    }
    const auto [at, end] = it.value();
    // With the range (0, 2), mid(1, 1) takes just "x".
    return m_lines.mid(at + 1, end - at - 1).join(QStringLiteral("\r\n")).trimmed();
}

QString SectionText(const QString& text, const QString& header, SectionMode mode)
{
    const QStringList lines = text::splitLines(text);
    const qsizetype at = FindSectionLine(lines, header);
    QString block;
    if (at >= 0) {
        qsizetype end = lines.size();
        // Rest leaves end at the text's last line, so later headers stay inside the result.
        if (mode != SectionMode::Rest) {
            // Leading blank lines are trimmed away, so the block starts at its first text.
            for (qsizetype i = at + 1; i < lines.size(); ++i) {
                if (IsHeaderLine(lines[i])) {
                    end = i;
                    break;
                }
            }
        }
        block = lines.mid(at + 1, end - at - 1).join(QStringLiteral("\r\n")).trimmed();
    }
    // A missing header leaves block empty, so this returns the header alone; otherwise "[A]" with
    // block "x" gives "[A]\nx", joined with LF rather than CR LF.
    if (mode == SectionMode::WithHeader)
        return (header + u'\n' + block).trimmed();
    return block;
}

} // namespace qs
