/*
 * Computes, without touching any widget, the text and caret that result from putting a piece or a
 * «token» into an edit box; InsertTokenIntoText only wraps the name in « » and calls
 * InsertIntoText.
 */
#include "dialogs/TextInsert.h"

#include <QtGlobal>

namespace qs {

TTextInsert InsertIntoText(const QString& AText, int ACaret, int ASelLength, const QString& APiece,
                           bool ASkipToken)
{
    // An out-of-range caret is clamped first, so a caret of -3 becomes 0.
    int caret = qBound(0, ACaret, int(AText.size()));
    QString text = AText;
    if (ASelLength > 0) {
        text.remove(caret, ASelLength);
        text.insert(caret, APiece);
        return {text, caret + int(APiece.size())};
    }
    if (ASkipToken) {
        const qsizetype close = text.indexOf(u'»', caret);
        const qsizetype open = text.indexOf(u'«', caret);
        // A » found before any later « means the caret sits inside a token.
        if (close >= 0 && (open < 0 || close < open))
            caret = int(close) + 1;
    }
    QString piece = APiece;
    if (!text.isEmpty() && text.at(caret == 0 ? 0 : caret - 1) != u' ')
        piece.prepend(u' ');
    if (text.size() - caret >= 2 && text.at(caret) != u' ')
        piece.append(u' ');
    text.insert(caret, piece);
    return {text, caret + int(piece.size())};
}

TTextInsert InsertTokenIntoText(const QString& AText, int ACaret, const QString& AToken)
{
    return InsertIntoText(AText, ACaret, 0, u'«' + AToken + u'»', true);
}

} // namespace qs
