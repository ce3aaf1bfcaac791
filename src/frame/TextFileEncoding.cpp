#include "frame/TextFileEncoding.h"

namespace qs {

text::Encoding keptEncoding(const QByteArray& bytes)
{
    const text::Encoding e = text::detectEncoding(bytes);
    if (e != text::Encoding::Utf8)
        return e;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return e;
    return text::Encoding::Ansi;
}

bool fitsAnsi(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return text::fromAnsi(text::toAnsi(s)) == s;
    return true;
}

text::Encoding encodingToWrite(const QString& text, text::Encoding kept)
{
    // Reading guesses the encoding from the bytes: ANSI bytes that form valid
    // UTF-8, or a text starting with U+FEFF written without a mark, would
    // read back as something else.
    if (text::decode(text::encode(text, kept)) == text)
        return kept;
    return text::Encoding::Utf16LE;
}

} // namespace qs
