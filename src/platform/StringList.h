#pragma once

#include <QString>
#include <QStringList>

namespace qs {

// A list of text lines with the Name=Value rules the suite's files use:
// a line's name is the text before its first "=", names compare without
// case, the first matching line wins, text splits at CR, LF or CR LF and
// joins with CR LF after every line.
class StringList {
public:
    StringList() = default;
    explicit StringList(QStringList lines) : m_lines(std::move(lines)) {}

    static StringList fromText(const QString& text);
    // Every line followed by CR LF; empty for an empty list.
    QString text() const;
    void setText(const QString& text);

    qsizetype count() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    const QString& operator[](qsizetype i) const { return m_lines[i]; }
    QString& operator[](qsizetype i) { return m_lines[i]; }
    void append(const QString& line) { m_lines.append(line); }
    void insert(qsizetype i, const QString& line) { m_lines.insert(i, line); }
    void removeAt(qsizetype i) { m_lines.removeAt(i); }
    void clear() { m_lines.clear(); }
    const QStringList& lines() const { return m_lines; }
    QStringList& lines() { return m_lines; }

    // Index of the first line equal to s without regard to case; -1 when none.
    qsizetype indexOf(const QString& s) const;
    // Index of the first line whose name is name (without case); -1 when none.
    qsizetype indexOfName(const QString& name) const;
    // The name part of line i (the whole line when it has no "=").
    QString nameAt(qsizetype i) const;
    // The text after the first "=" of line i; empty when it has none.
    QString valueAt(qsizetype i) const;
    // The value of the first line named name; empty when none.
    QString value(const QString& name) const;
    // Replaces the value of the first line named name, or appends a line.
    // An empty value removes the line, as the suite's files expect.
    void setValue(const QString& name, const QString& value);

private:
    QStringList m_lines;
};

} // namespace qs
