#pragma once

#include "platform/TextCodec.h"

#include <QByteArray>
#include <QString>

namespace qs {

// The encoding a rewrite keeps for a file whose bytes were read. A file
// without a byte-order mark that holds only ASCII counts as ANSI, as the
// suite's older writers create it.
text::Encoding keptEncoding(const QByteArray& bytes);

// True when Windows-1252 holds every character of s.
bool fitsAnsi(const QString& s);

// The encoding to write text in: kept, unless the text would not read back
// the same in it (a character Windows-1252 lacks, ANSI bytes that look like
// UTF-8, a leading U+FEFF without a mark); the file then becomes UTF-16LE
// with a mark rather than changing silently.
text::Encoding encodingToWrite(const QString& text, text::Encoding kept);

} // namespace qs
