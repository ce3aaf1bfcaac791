#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class QLocale;

namespace qs {

// What the date patterns need from a locale. Formats are written in the
// pattern language below; day names run Monday (index 0) to Sunday (6).
struct DateFormatSettings {
    QString shortDateFormat;
    QString longDateFormat;
    QString shortTimeFormat;
    QString longTimeFormat;
    QString dateSeparator;
    QString timeSeparator;
    QString timeAMString;
    QString timePMString;
    QStringList shortMonthNames;  // 12
    QStringList longMonthNames;   // 12
    QStringList shortDayNames;    // 7, Monday first
    QStringList longDayNames;     // 7, Monday first

    // English (United States), fixed: the same text on every machine.
    static DateFormatSettings englishUS();
    // Taken from a Qt locale, its patterns translated to ours.
    static DateFormatSettings fromLocale(const QLocale& locale);
    // The user's locale (QLocale(), which is the system locale unless the
    // program chose another).
    static DateFormatSettings userLocale();
};

// Formats with the suite's date pattern language. Letters ignore case:
//   c           short date, then long time unless the time is 00:00:00
//   d dd        day; ddd dddd short/long day name; ddddd short date; dddddd long date
//   m mm        month; mmm mmmm short/long month name; m and mm right after an
//               h or hh element (literals between allowed) are minutes
//   yy yyyy     year in two or four digits;  e  the year without padding
//   h hh        hour (12-hour when an am/pm element follows);  n nn  minutes
//   s ss        seconds;  z zzz  milliseconds;  t tt  short/long time
//   am/pm a/p   the marker in the pattern's own case;  ampm  the locale's marker
//   aaa aaaa    short/long day name
//   /  :        the date and time separators
//   '...' "..." literal text; any other character stands for itself
// An empty pattern means "c". An invalid date-time gives the empty text.
QString formatDateTime(const QString& pattern, const QDateTime& dateTime,
                       const DateFormatSettings& settings);

} // namespace qs
