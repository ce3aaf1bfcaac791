/*
 * Turns a name from the service into text a window can show. ShownName returns the name unchanged
 * when it fits in kMaxShownName units and every UTF-16 unit passes plainUnit. Otherwise it walks
 * the name by code point, swaps each character markOf marks for that mark, and cuts with an
 * ellipsis once the shown text would pass the limit.
 */
#include "portal/PortalNames.h"

#include <algorithm>

namespace qs {

namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;

// What stands for c where the name is shown; empty: c itself.
QString markOf(char32_t c)
{
    // A C0 control maps to the symbol at the same offset from 0x2400; for example, 0x0A gives
    // 0x240A.
    if (c < 0x20)
        return QString(QChar(char16_t(0x2400 + c)));
    if (c == 0x7F)
        return QString(QChar(char16_t(0x2421)));
    switch (QChar::category(c)) {
    case QChar::Other_Format:
        // Only the two joiners come back unmarked; every other format character falls into the
        // "<U+XXXX>" case below.
        if (c == kZeroWidthNonJoiner || c == kZeroWidthJoiner)
            return {};
        [[fallthrough]];
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
        // Pads to at least four hex digits and upper-cases the whole text, so 0x202E gives
        // "<U+202E>".
        return QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    default:
        return {};
    }
}

bool plainUnit(QChar c)
{
    // Any surrogate unit fails here, even half of a valid pair, so such a name takes the slower
    // walk. This only decides whether the name may be returned as it is.
    if (c.unicode() < 0x20 || c.isSurrogate())
        return false;
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

} // namespace

QString ShownName(const QString& AName)
{
    if (AName.size() <= kMaxShownName && std::all_of(AName.cbegin(), AName.cend(), plainUnit))
        return AName;
    const QString ellipsis(QChar(char16_t(0x2026)));
    QString out;
    out.reserve(std::min(AName.size(), kMaxShownName));
    // Each character adds at least one to what is shown, so the walk ends
    // after kMaxShownName of them, however long the name.
    for (qsizetype i = 0; i < AName.size();) {
        char32_t c = AName[i].unicode();
        qsizetype n = 1;
        // Only a well-formed pair is joined; a lone surrogate is taken as one unit, and markOf
        // marks it as Other_Surrogate.
        if (AName[i].isHighSurrogate() && i + 1 < AName.size() && AName[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(AName[i], AName[i + 1]);
            n = 2;
        }
        const QString mark = markOf(c);
        const QStringView piece = mark.isEmpty() ? QStringView(AName).mid(i, n) : QStringView(mark);
        i += n;
        const qsizetype room = kMaxShownName - ellipsis.size();
        // While units remain, one slot is kept for the ellipsis; the last piece may use the full
        // limit. With a limit of 5, "abcdef" reaches "abcd", then at "e" 4+1 > 4, giving "abcd…".
        // A mark too long to fit is dropped whole.
        if (out.size() + piece.size() > (i < AName.size() ? room : kMaxShownName)) {
            out += ellipsis;
            break;
        }
        out += piece;
    }
    return out;
}

} // namespace qs
