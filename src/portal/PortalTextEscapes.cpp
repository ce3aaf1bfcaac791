/*
 * Undoes text escapes and matches text for the secret search in PortalText.cpp. UndoTextEscapes
 * makes one left-to-right pass: it turns runs of "%XX" into bytes, decodes those bytes as UTF-8
 * where valid and as Latin-1 elsewhere, and resolves HTML character references, JSON backslash
 * escapes and, optionally, "+" as a blank. A sequence it cannot read is copied as it stands, so
 * nested escapes lose only one level per call; SecretSpellings::foundIn calls it twice for two
 * levels. TextMatcher is a prefix-table substring search built once per needle and run over each
 * view of the text. IsDefaultIgnorable feeds shownAs, which drops the code points it names.
 */
#include "portal/PortalTextEscapes.h"

#include <QHash>

#include <iterator>
#include <utility>

namespace qs {

namespace {

// The character references of HTML 4 (and XML's &apos;), which cover what
// servers' escaping functions write by name.
const QHash<QString, char32_t>& htmlEntities()
{
    // A static local initialised by a lambda is built once, on first use, and shared by every
    // later call.
    static const QHash<QString, char32_t> entities = [] {
        QHash<QString, char32_t> h;
        // U+00A0 to U+00FF, in order.
        const char* const latin1[] = {
            "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
            "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
            "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
            "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
            "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
            "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
            "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
            "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
            "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
            "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
            "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
            "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
        };
        // Keeps the table tied to U+00A0..U+00FF: 96 names take the last one to 0xff.
        static_assert(std::size(latin1) == 96);
        // Each name takes the next code point in order, so "nbsp" is 0xa0 and "iexcl" is 0xa1.
        char32_t c = 0xa0;
        for (const char* name : latin1)
            h.insert(QString::fromLatin1(name), c++);
        // The Greek letters in their blocks (U+0391 to U+03A9 has a gap at U+03A2).
        const char* const greek[] = {
            "Alpha", "Beta",   "Gamma",   "Delta", "Epsilon", "Zeta",    "Eta",  "Theta", "Iota",
            "Kappa", "Lambda", "Mu",      "Nu",    "Xi",      "Omicron", "Pi",   "Rho",   nullptr,
            "Sigma", "Tau",    "Upsilon", "Phi",   "Chi",     "Psi",     "Omega"};
        // The null entry still advances c, so "Sigma" lands on 0x3a3 rather than 0x3a2.
        c = 0x391;
        for (const char* name : greek) {
            if (name) {
                h.insert(QString::fromLatin1(name), c);
                // The lowercase name maps 0x20 higher: "Alpha" is 0x391 and "alpha" is 0x3b1.
                h.insert(QString::fromLatin1(name).toLower(), c + 0x20);
            }
            ++c;
        }
        const std::pair<const char*, char32_t> others[] = {
            {"quot", 0x22},      {"amp", 0x26},      {"apos", 0x27},      {"lt", 0x3c},
            {"gt", 0x3e},        {"OElig", 0x152},   {"oelig", 0x153},    {"Scaron", 0x160},
            {"scaron", 0x161},   {"Yuml", 0x178},    {"fnof", 0x192},     {"circ", 0x2c6},
            {"tilde", 0x2dc},    {"sigmaf", 0x3c2},  {"thetasym", 0x3d1}, {"upsih", 0x3d2},
            {"piv", 0x3d6},      {"ensp", 0x2002},   {"emsp", 0x2003},    {"thinsp", 0x2009},
            {"zwnj", 0x200c},    {"zwj", 0x200d},    {"lrm", 0x200e},     {"rlm", 0x200f},
            {"ndash", 0x2013},   {"mdash", 0x2014},  {"lsquo", 0x2018},   {"rsquo", 0x2019},
            {"sbquo", 0x201a},   {"ldquo", 0x201c},  {"rdquo", 0x201d},   {"bdquo", 0x201e},
            {"dagger", 0x2020},  {"Dagger", 0x2021}, {"bull", 0x2022},    {"hellip", 0x2026},
            {"permil", 0x2030},  {"prime", 0x2032},  {"Prime", 0x2033},   {"lsaquo", 0x2039},
            {"rsaquo", 0x203a},  {"oline", 0x203e},  {"frasl", 0x2044},   {"euro", 0x20ac},
            {"image", 0x2111},   {"weierp", 0x2118}, {"real", 0x211c},    {"trade", 0x2122},
            {"alefsym", 0x2135}, {"larr", 0x2190},   {"uarr", 0x2191},    {"rarr", 0x2192},
            {"darr", 0x2193},    {"harr", 0x2194},   {"crarr", 0x21b5},   {"lArr", 0x21d0},
            {"uArr", 0x21d1},    {"rArr", 0x21d2},   {"dArr", 0x21d3},    {"hArr", 0x21d4},
            {"forall", 0x2200},  {"part", 0x2202},   {"exist", 0x2203},   {"empty", 0x2205},
            {"nabla", 0x2207},   {"isin", 0x2208},   {"notin", 0x2209},   {"ni", 0x220b},
            {"prod", 0x220f},    {"sum", 0x2211},    {"minus", 0x2212},   {"lowast", 0x2217},
            {"radic", 0x221a},   {"prop", 0x221d},   {"infin", 0x221e},   {"ang", 0x2220},
            {"and", 0x2227},     {"or", 0x2228},     {"cap", 0x2229},     {"cup", 0x222a},
            {"int", 0x222b},     {"there4", 0x2234}, {"sim", 0x223c},     {"cong", 0x2245},
            {"asymp", 0x2248},   {"ne", 0x2260},     {"equiv", 0x2261},   {"le", 0x2264},
            {"ge", 0x2265},      {"sub", 0x2282},    {"sup", 0x2283},     {"nsub", 0x2284},
            {"sube", 0x2286},    {"supe", 0x2287},   {"oplus", 0x2295},   {"otimes", 0x2297},
            {"perp", 0x22a5},    {"sdot", 0x22c5},   {"lceil", 0x2308},   {"rceil", 0x2309},
            {"lfloor", 0x230a},  {"rfloor", 0x230b}, {"lang", 0x2329},    {"rang", 0x232a},
            {"loz", 0x25ca},     {"spades", 0x2660}, {"clubs", 0x2663},   {"hearts", 0x2665},
            {"diams", 0x2666},
        };
        // These are inserted after the generated names.
        for (const auto& [name, code] : others)
            h.insert(QString::fromLatin1(name), code);
        return h;
    }();
    return entities;
}

// Bounds the name scan in undoReference, so a long run of letters after "&" is given up after
// eight characters.
constexpr qsizetype kLongestEntityName = 8; // "thetasym"

int hexValue(QChar c)
{
    // Returns -1 for anything that is not an ASCII hex digit. The decimal path in undoReference
    // also rejects values above 9.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

void appendCodePoint(QString& out, char32_t c)
{
    // Code points above U+FFFF go in as a high and low surrogate pair, since QString holds UTF-16.
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(static_cast<char16_t>(c));
    }
}

bool isCodePoint(char32_t c)
{
    // Zero, surrogate halves and anything past U+10FFFF are refused, so "&#0;" stays as typed
    // text.
    return c > 0 && c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff);
}

// The length of the valid UTF-8 sequence at bytes[i] and its code point;
// 0 when none starts there.
qsizetype utf8At(const QByteArray& bytes, qsizetype i, char32_t& code)
{
    // Reads the byte as unsigned, so a lead byte of 0x80 or more compares as that value, not as a
    // negative char.
    const auto b = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = b(i);
    qsizetype n = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // Leads 0xc0 and 0xc1 are left out because they could only start an overlong two-byte form.
    if (lead >= 0xc2 && lead <= 0xdf) {
        n = 2;
        code = lead & 0x1f;
        least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        n = 3;
        code = lead & 0x0f;
        least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        n = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off at the end of the bytes is not UTF-8; its lead falls back to Latin-1.
    if (i + n > bytes.size())
        return 0;
    for (qsizetype k = 1; k < n; ++k) {
        // Each continuation byte must be 10xxxxxx and adds six bits to the code point.
        if ((b(i + k) & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (b(i + k) & 0x3f);
    }
    // An overlong form, which is below least for its length, or a surrogate is refused. For
    // example, C3 A9 gives (0x03<<6)|0x29 = 0xe9, at least 0x80, so its length 2 is returned.
    return code >= least && isCodePoint(code) ? n : 0;
}

// Bytes as UTF-8 where they are, each other byte as Latin-1.
void appendBytes(QString& out, const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        char32_t code = 0;
        // A lone "%E9" leads a three-byte form with no bytes after it, so it becomes U+00E9 as
        // Latin-1. "%C3%A9" decodes to the same character as UTF-8.
        const qsizetype n = utf8At(bytes, i, code);
        if (n > 0) {
            appendCodePoint(out, code);
            i += n;
        } else {
            out += QChar(static_cast<unsigned char>(bytes[i]));
            ++i;
        }
    }
}

bool startsPercent(QStringView text, qsizetype i)
{
    // Needs both digits in range before indexing them. A "%" in the last two places is not an
    // escape.
    return i + 2 < text.size() && text[i] == u'%' && hexValue(text[i + 1]) >= 0 &&
           hexValue(text[i + 2]) >= 0;
}

// A run of "%XX" at text[i]: its bytes appended to out; returns the end.
qsizetype undoPercentRun(QStringView text, qsizetype i, QString& out)
{
    // The whole run is collected first, so a multi-byte UTF-8 sequence split across several "%XX"
    // escapes decodes as one character.
    QByteArray bytes;
    while (startsPercent(text, i)) {
        bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 3;
    }
    appendBytes(out, bytes);
    return i;
}

// A character reference at text[i] ("&"): its length, 0 when none.
qsizetype undoReference(QStringView text, qsizetype i, QString& out)
{
    qsizetype k = i + 1;
    if (k < text.size() && text[k] == u'#') {
        ++k;
        // After "&#" an "x" or "X" switches to hex digits.
        const bool hex = k < text.size() && (text[k] == u'x' || text[k] == u'X');
        if (hex)
            ++k;
        // Digits enough for any code point, with a few leading zeros.
        const qsizetype most = hex ? 6 : 7;
        const qsizetype from = k;
        char32_t code = 0;
        // Digits beyond `most` are not read, which keeps code from overflowing.
        while (k < text.size() && k - from < most) {
            const int d = hexValue(text[k]);
            if (d < 0 || (!hex && d > 9))
                break;
            code = code * (hex ? 16 : 10) + d;
            ++k;
        }
        // With no digits, or a value that is not a code point, 0 is returned and the caller copies
        // "&" literally.
        if (k == from || !isCodePoint(code))
            return 0;
        // Browsers read a reference without its ";" too.
        if (k < text.size() && text[k] == u';')
            ++k;
        appendCodePoint(out, code);
        // For example, "&#x41;" reads hex 41 and the ";", and returns 6 with "A" appended.
        return k - i;
    }
    // Names are ASCII letters and digits, at most kLongestEntityName of them.
    while (k < text.size() && k - i - 1 < kLongestEntityName && text[k].isLetterOrNumber() &&
           text[k].unicode() < 0x80)
        ++k;
    // A named reference needs its ";", unlike a numeric one.
    if (k >= text.size() || text[k] != u';')
        return 0;
    const auto found = htmlEntities().constFind(text.mid(i + 1, k - i - 1).toString());
    if (found == htmlEntities().constEnd())
        return 0;
    appendCodePoint(out, *found);
    // For example, "&amp;" returns 5 and appends "&".
    return k + 1 - i;
}

// A JSON escape at text[i] ("\"): its length, 0 when none.
qsizetype undoJsonEscape(QStringView text, qsizetype i, QString& out)
{
    if (i + 1 >= text.size())
        return 0;
    const char16_t e = text[i + 1].unicode();
    if (e == u'u') {
        if (i + 5 >= text.size())
            return 0;
        char16_t unit = 0;
        for (qsizetype k = i + 2; k < i + 6; ++k) {
            const int d = hexValue(text[k]);
            if (d < 0)
                return 0;
            unit = static_cast<char16_t>(unit * 16 + d);
        }
        // Pairs written as two escapes meet again in out.
        out += QChar(unit);
        return 6;
    }
    static const QHash<char16_t, char16_t> simple = {
        {u'"', u'"'},  {u'\\', u'\\'}, {u'/', u'/'},  {u'b', u'\b'},
        {u'f', u'\f'}, {u'n', u'\n'},  {u'r', u'\r'}, {u't', u'\t'},
    };
    const auto found = simple.constFind(e);
    // An unknown letter after "\" returns 0, and the backslash is copied as it stands.
    if (found == simple.constEnd())
        return 0;
    out += QChar(*found);
    return 2;
}

} // namespace

bool IsDefaultIgnorable(char32_t c)
{
    // Each pair is an inclusive range, checked in order across all 17 pairs.
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x00ad, 0x00ad},   {0x034f, 0x034f}, {0x061c, 0x061c},   {0x115f, 0x1160},
        {0x17b4, 0x17b5},   {0x180b, 0x180f}, {0x200b, 0x200f},   {0x202a, 0x202e},
        {0x2060, 0x206f},   {0x3164, 0x3164}, {0xfe00, 0xfe0f},   {0xfeff, 0xfeff},
        {0xffa0, 0xffa0},   {0xfff0, 0xfff8}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a},
        {0xe0000, 0xe0fff},
    };
    for (const auto& [from, to] : ranges)
        if (c >= from && c <= to)
            return true;
    return false;
}

QString UndoTextEscapes(QStringView AText, bool APlusIsBlank)
{
    QString out;
    out.reserve(AText.size());
    qsizetype i = 0;
    while (i < AText.size()) {
        const QChar c = AText[i];
        qsizetype used = 0;
        // Percent runs are tried first and set i to the run's end directly.
        if (c == u'%' && startsPercent(AText, i)) {
            i = undoPercentRun(AText, i, out);
            continue;
        }
        if (c == u'&')
            used = undoReference(AText, i, out);
        else if (c == u'\\')
            used = undoJsonEscape(AText, i, out);
        else if (c == u'+' && APlusIsBlank) {
            out += u' ';
            used = 1;
        }
        // Anything not recognised as an escape, the "&" of an unknown name included, is copied and
        // the scan moves on by one.
        if (used == 0) {
            out += c;
            used = 1;
        }
        i += used;
    }
    return out;
}

TextMatcher::TextMatcher(const QString& ANeedle) : m_needle(ANeedle)
{
    // m_fallback[i] is the length of the longest proper prefix of the needle that ends at i. For
    // "abab" it is 0, 0, 1, 2.
    m_fallback.resize(m_needle.size(), 0);
    qsizetype k = 0;
    for (qsizetype i = 1; i < m_needle.size(); ++i) {
        // On a mismatch the prefix shrinks to the next shorter one that could still extend.
        while (k > 0 && m_needle[i] != m_needle[k])
            k = m_fallback[k - 1];
        if (m_needle[i] == m_needle[k])
            ++k;
        m_fallback[i] = k;
    }
}

bool TextMatcher::foundIn(QStringView AText) const
{
    // An empty needle is found in any text. SecretSpellings::add never stores one.
    if (m_needle.isEmpty())
        return true;
    qsizetype k = 0;
    for (const QChar c : AText) {
        // Falls back through the prefix table instead of re-reading text, so each character of
        // AText is consumed once.
        while (k > 0 && c != m_needle[k])
            k = m_fallback[k - 1];
        if (c == m_needle[k])
            ++k;
        // A match ends as soon as the whole needle has been seen; the rest of the text is not
        // read.
        if (k == m_needle.size())
            return true;
    }
    return false;
}

} // namespace qs
