/*
 * Converts between text and file bytes in UTF-16 with byte-order marks, UTF-8 with or without one,
 * and Windows-1252, using the kHigh table for bytes 0x80 to 0x9F. decode() picks the encoding with
 * detectEncoding(), which relies on isValidUtf8() when there is no mark; encode() writes the mark
 * back. The line helpers split at CR LF, CR or LF and write CR LF, so splitLines(), withCrLf() and
 * singleLine() agree on where lines break.
 */
#include "platform/TextCodec.h"

#include <QStringList>
#include <QtEndian>

#include <array>

namespace qs::text {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

QByteArray toAnsi(const QString& s)
{
    QByteArray out;
    // One output byte per UTF-16 unit, so the reserve is exact.
    out.reserve(s.size());
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        // ASCII and 0xA0 to 0xFF are the same values in both sets and pass through unchanged.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(static_cast<char>(c));
            continue;
        }
        char mapped = '?';
        // The five unassigned bytes came in as C1 controls; give them back as they were.
        if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] == 0)
            mapped = static_cast<char>(c);
        for (size_t i = 0; mapped == '?' && i < kHigh.size(); ++i) {
            if (kHigh[i] != 0 && kHigh[i] == c) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

QString fromAnsi(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Only this range differs from Latin-1; every other byte becomes the character of the same
        // value.
        if (b >= 0x80 && b <= 0x9F) {
            const char16_t m = kHigh[b - 0x80];
            // Unassigned bytes map to the C1 control of the same value, as Windows does.
            out.append(QChar(m ? m : char16_t(b)));
        } else {
            out.append(QChar(char16_t(b)));
        }
    }
    return out;
}

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        uint32_t cp = 0;
        // The lead byte sets the sequence length; stray continuation bytes (0x80 to 0xBF) and 0xF8
        // and above take the else branch and fail.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the data fails.
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms fail: C0 80 gives 0 in two bytes, below 0x80.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000))
            return false;
        // F4 90 80 80 decodes to 0x110000 and fails; ED A0 80 gives 0xD800, a surrogate, and fails
        // too.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

Encoding detectEncoding(const QByteArray& b)
{
    if (b.size() >= 2 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xFE)
        return Encoding::Utf16LE;
    if (b.size() >= 2 && uchar(b[0]) == 0xFE && uchar(b[1]) == 0xFF)
        return Encoding::Utf16BE;
    if (b.size() >= 3 && uchar(b[0]) == 0xEF && uchar(b[1]) == 0xBB && uchar(b[2]) == 0xBF)
        return Encoding::Utf8Bom;
    // Without a mark, data that is valid UTF-8, including plain ASCII and empty data, is taken as
    // UTF-8.
    return isValidUtf8(b) ? Encoding::Utf8 : Encoding::Ansi;
}

QString decode(const QByteArray& b, Encoding* found)
{
    const Encoding e = detectEncoding(b);
    if (found)
        *found = e;
    switch (e) {
    case Encoding::Utf16LE: {
        // Two bytes of mark skipped; an odd trailing byte is dropped: 5 bytes give (5-2)/2 = 1
        // unit.
        const qsizetype units = (b.size() - 2) / 2;
        QString s(units, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(b.constData() + 2, units, s.data());
        return s;
    }
    case Encoding::Utf16BE: {
        const qsizetype units = (b.size() - 2) / 2;
        QString s(units, Qt::Uninitialized);
        qFromBigEndian<char16_t>(b.constData() + 2, units, s.data());
        return s;
    }
    case Encoding::Utf8Bom:
        // Skips the three-byte mark.
        return QString::fromUtf8(b.constData() + 3, b.size() - 3);
    case Encoding::Utf8:
        return QString::fromUtf8(b);
    case Encoding::Ansi:
        return fromAnsi(b);
    }
    return {};
}

QByteArray encode(const QString& s, Encoding e)
{
    QByteArray out;
    switch (e) {
    case Encoding::Utf16LE:
        // Two bytes of mark plus two per unit: "Hi" gives 6 bytes.
        out.resize(2 + s.size() * 2);
        out[0] = '\xFF';
        out[1] = '\xFE';
        qToLittleEndian<char16_t>(s.constData(), s.size(), out.data() + 2);
        return out;
    case Encoding::Utf16BE:
        out.resize(2 + s.size() * 2);
        out[0] = '\xFE';
        out[1] = '\xFF';
        qToBigEndian<char16_t>(s.constData(), s.size(), out.data() + 2);
        return out;
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + s.toUtf8();
    case Encoding::Utf8:
        return s.toUtf8();
    case Encoding::Ansi:
        return toAnsi(s);
    }
    return out;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one break, so "a\r\nb\rc\n" gives ["a","b","c"] while "a\n\nb" keeps
            // the empty middle line.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Text after the last break becomes the final line; "\n" gives one empty line and "" gives
    // none.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString withCrLf(const QString& text)
{
    const qsizetype n = text.size();
    const QChar* d = text.constData();
    // Lone CRs and LFs each grow by one character; a missing final break adds two.
    qsizetype extra = 0;
    // First pass only counts, so the result is allocated once at its final size.
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] == u'\r') {
            if (i + 1 < n && d[i + 1] == u'\n')
                ++i;
            else
                ++extra;
        } else if (d[i] == u'\n') {
            ++extra;
        }
    }
    const bool endsInBreak = n > 0 && (d[n - 1] == u'\r' || d[n - 1] == u'\n');
    // "a\nb" gets 1 for the LF plus 2 for the missing final break: 3 extra, "a\r\nb\r\n".
    if (n > 0 && !endsInBreak)
        extra += 2;
    // Empty text, or text already all CR LF with a final break, comes back unchanged.
    if (extra == 0)
        return text;
    QString out(n + extra, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] == u'\r' || d[i] == u'\n') {
            if (d[i] == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            *o++ = u'\r';
            *o++ = u'\n';
        } else {
            *o++ = d[i];
        }
    }
    if (n > 0 && !endsInBreak) {
        *o++ = u'\r';
        *o++ = u'\n';
    }
    return out;
}

QString singleLine(const QString& value)
{
    if (!value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString v = value;
    // CR LF pairs go first so each becomes one blank: "a\r\nb\nc" gives "a b c".
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

} // namespace qs::text
