#pragma once

#include <QString>

namespace qs {

// A text with its caret after an insertion.
struct TTextInsert {
    QString Text;
    int Caret = 0;
};

// Inserts APiece into AText at ACaret, the way the name and expression
// boxes of the naming dialogs do. A selection (ASelLength > 0 from ACaret)
// is replaced by the piece alone. Otherwise a blank goes before the piece
// when the text is not empty and the character before the caret is not a
// blank (at the very start the first character stands for it), and a blank
// after it when at least two characters follow the caret and the first is
// not a blank. With ASkipToken a caret inside a «token» first moves behind
// its closing ». The caret ends just behind the inserted piece.
TTextInsert InsertIntoText(const QString& AText, int ACaret, int ASelLength, const QString& APiece,
                           bool ASkipToken);

// InsertIntoText with the field name between « and », skipping a token
// under the caret.
TTextInsert InsertTokenIntoText(const QString& AText, int ACaret, const QString& AToken);

} // namespace qs
