#pragma once

#include <QString>

// Text operations on naming expressions: literal text with field tokens
// between « and ». Folder parts are recognised by "/" and by "\" (rules
// written on the suite's Windows computers use the latter).
namespace qs {

// An OCR zone of a «ZONE field, drawn by the naming editor.
struct TRecNamingZone {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Page = 0;
    bool NoSpaces = false;
    bool IsNumber = false;
};

// AExp with every token from "«" to the next "»" deleted, markers included.
QString RemoveNamingTokens(const QString& AExp);
// The folder part (up to and including the last separator) of the
// expression without its tokens.
QString ExpressionFolderPart(const QString& AExp);
// The extension (from the last "." of the name part) of the expression
// without its tokens.
QString ExpressionExtPart(const QString& AExp);
// AExp without its folder part and then its extension (first occurrences,
// compared without case); tokens stay in place.
QString ExpressionFileNamePart(const QString& AExp);

// The expression holds «BARCODE, «ZONE or «REGEX (compared without case).
bool HasBarCodeToken(const QString& AExp);
bool HasZoneToken(const QString& AExp);
bool HasRegexToken(const QString& AExp);
bool HasSpecialNamingToken(const QString& AExp);

// "left,top,right,bottom", then " P<page>" for a page above 1.
QString ZoneFieldText(const TRecNamingZone& AZone);
// "<number>", then " P<page>" for a page above 1.
QString BarCodeFieldText(int ANumber, int APage);

} // namespace qs
