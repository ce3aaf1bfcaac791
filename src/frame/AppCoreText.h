#pragma once

#include <QString>

namespace qs {

// One group of the first match of APattern (case-insensitive, multi-line)
// in AText. An index below 0 or beyond the last group gives the whole match.
// No match, a bad pattern or a match that runs into the backtracking limit
// gives "".
QString GetRegExGroupValue(const QString& APattern, const QString& AText, int AGroup);
// "Monday" for 1 through "Sunday" for 7; "" otherwise.
QString GetDayName(int ADay);
// "A (B C)" for the lines A, B and C; one line comes back unchanged.
QString FormatLinesAsOneLine(const QString& AText);

} // namespace qs
