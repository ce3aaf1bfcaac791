#pragma once

#include <QDateTime>
#include <QString>

namespace qs {

// First character and every character after a blank upper-cased, the rest
// lower-cased; only the letters a to z change.
QString ProperCase(const QString& text);
// The integer right after key (found without regard to the case of a to z),
// up to the next blank; 0 when the key is missing or no integer follows.
int GetIntAfterKey(const QString& text, const QString& key);
// The trimmed rest of text after the first key (case-sensitive); empty when absent.
QString GetTextAfterKey(const QString& text, const QString& key);
// Field index (from 1) of text split at delimiter, trimmed; empty beyond the
// last. Without any delimiter in text, field 1 is text as it stands and every
// other index is empty; with one, an index below 1 gives text trimmed.
QString GetDelimitedField(const QString& text, int index, const QString& delimiter);
// Whether item is one of the fields of list (a blank after the delimiter
// allowed); case-sensitive. False when any argument is empty or item holds
// the delimiter.
bool IsInDelimitedList(const QString& item, const QString& list, const QString& delimiter);
// Every run of blanks becomes one blank.
QString CollapseBlanks(const QString& text);
// Every "&" doubled, so a caption shows it instead of taking it for a mnemonic.
QString EscapeAmpersands(const QString& text);

// Bits 0 to 31; any other index tests false and changes nothing.
bool IsBitSet(int value, int bit);
// Sets the bit when on is 1, clears it for any other on.
int SetBit(int value, int bit, int on);
bool IntToBool(int value);
int BoolToInt(bool value);

// Date texts under the user's locale, or English (United States) when the
// flag is false. The default text is the short date, then the long time
// (left out at exactly midnight).
QString DateTimeToStrLocale(bool useUserLocale, const QDateTime& dateTime);
QString DateToStrLocale(bool useSystemLocale, const QDateTime& dateTime);
// format is a date pattern (see platform/DateFormat.h).
QString FormatDateTimeLocale(const QString& format, bool useUserLocale, const QDateTime& dateTime);
// As FormatDateTimeLocale, with every "/" of the result made "-" for file names.
QString FormatDateTimeDashed(const QString& format, bool useUserLocale, const QDateTime& dateTime);

} // namespace qs
