#pragma once

#include "platform/StringList.h"

#include <QDateTime>
#include <QString>

namespace qs {

// Date-time text of record files, in the fixed US-English form the suite's
// other programs read and write ("m/d/yyyy h:nn:ss AM/PM"), the time left
// out at exactly midnight; the empty text for an invalid date-time.
QString recordDateTimeText(const QDateTime& value);
// Reads that form first, but only a text exactly as this program writes it
// (no leading zeros, "AM"/"PM"), then ISO 8601 (never with a fraction of the
// hour), then the user's locale form (a two-digit year in 1950 to 2049),
// then the US forms other programs write (leading zeros, 24-hour, without
// seconds, the date alone); an invalid date-time when the text is none of
// them. A wall time the clock skips as it goes forward reads as the instant
// it jumped (2:30 as 3:00 on that day).
QDateTime recordDateTimeFromText(const QString& text);

// Name=Value record text: the lines of every item and settings file of the
// suite, with typed readers (Set*, which never fail) and writers (Add*).
class TMyDataUtils : public StringList {
public:
    TMyDataUtils() = default;

    // The block after the header ASection (e.g. "[TreeText]") up to the next
    // header line, or to the end with ATillEnd; the header is found anywhere
    // in the text, not only at a line start. With AKeepSection the result
    // starts with the header and a line feed.
    static QString GetSectionText(const QString& AText, const QString& ASection, bool AKeepSection,
                                  bool ATillEnd);

    // AItem := the value of AName; ADefault when that is empty.
    void SetStr(const QString& AName, QString& AItem, const QString& ADefault) const;
    void SetInt(const QString& AName, int& AItem, int ADefault) const;
    // "0" is false, any other integer true, "true"/"false" in any case are
    // themselves; anything else gives ADefault.
    void SetBool(const QString& AName, bool& AItem, bool ADefault) const;
    // An invalid ADefault stands for "now".
    void SetDT(const QString& AName, QDateTime& AItem, const QDateTime& ADefault) const;
    // The value of AName as a date-time; invalid when absent or unreadable.
    QDateTime GetDT(const QString& AName) const;

    // Appends AName=AValue unless a line holds just AName; then sets the
    // value like AddInt, an empty AValue removing the line.
    void AddStr(const QString& AName, const QString& AValue);
    // Replace the first line for AName in place, or append one.
    void AddInt(const QString& AName, int AValue);
    void AddBool(const QString& AName, bool AValue);
    // An invalid AValue writes an empty value: the line stays.
    void AddDT(const QString& AName, const QDateTime& AValue);
};

} // namespace qs
