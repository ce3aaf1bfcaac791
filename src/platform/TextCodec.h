#pragma once

#include <QByteArray>
#include <QString>

namespace qs::text {

enum class Encoding { Utf16LE, Utf16BE, Utf8Bom, Utf8, Ansi };

// Windows-1252, the code page that stands for "ANSI" text. Characters that
// the code page lacks become "?".
QByteArray toAnsi(const QString& s);
QString fromAnsi(const QByteArray& bytes);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(const QByteArray& bytes);

// Encoding from the byte-order mark; without one, strict UTF-8 if valid, else ANSI.
Encoding detectEncoding(const QByteArray& bytes);
// Decodes a whole file's bytes, byte-order mark removed.
QString decode(const QByteArray& bytes, Encoding* found = nullptr);
// Encodes with the byte-order mark where the encoding has one.
QByteArray encode(const QString& s, Encoding encoding);

// Splits at CR LF, CR or LF. A final line break does not start an empty line.
QStringList splitLines(const QString& text);

// The same lines, each ending in CR LF (what joining splitLines() with CR LF
// after every line gives); text already in that form is returned as is.
QString withCrLf(const QString& text);

// One physical line: CR and LF inside a single-line value become blanks, so
// the value can never start a new Name=Value or INI line.
QString singleLine(const QString& value);

} // namespace qs::text
