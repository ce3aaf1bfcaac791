#include "frame/MyDataUtils.h"

#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/TextCodec.h"

#include <QCalendar>
#include <QLocale>
#include <QRegularExpression>

namespace qs {

namespace {

// In the suite's date pattern language, with the US-English settings.
const QString kDateTimeFormat = QStringLiteral("m/d/yyyy h:nn:ss AM/PM");
const QString kDateFormat = QStringLiteral("m/d/yyyy");
// The same date in Qt's pattern language.
const QString kOwnDateFormat = QStringLiteral("M/d/yyyy");
const QString kOwnTimeFormat = QStringLiteral("h:mm:ss AP");

// Two-digit years fall in 1950 to 2049, the window Windows' regional
// settings use unless the user changed it.
constexpr int kTwoDigitYearMax = 2049;

// Qt reads "yy" as 19yy, and 1900 has no 29 February. The Julian calendar
// has it, and its leap years are those of 1950 to 2049 (2000 included), so
// the date is read there and its year moved into the window. Only the date:
// a Julian day is not the real one, and its clock changes are not either.
QDate fromTwoDigitYear(const QString& t, const QString& format, const QLocale& l)
{
    static const QCalendar julian(QCalendar::System::Julian);
    const QDate d = l.toDate(t, format, julian);
    if (!d.isValid())
        return QDate();
    const QCalendar::YearMonthDay parts = julian.partsFromDate(d);
    const int year = kTwoDigitYearMax / 100 * 100 + parts.year % 100;
    return QDate(year > kTwoDigitYearMax ? year - 100 : year, parts.month, parts.day);
}

// The wall time t on day d exists: neither invalid nor moved elsewhere.
bool wallTimeExists(QDate d, QTime t)
{
    const QDateTime dt(d, t);
    return dt.isValid() && dt.date() == d && dt.time() == t;
}

// Local date and time; a wall time the clock skips as it goes forward
// (another program's zone may lack the change, or the text was edited by
// hand) stands for the instant the clock jumped, so the day stays.
QDateTime localDateTime(QDate d, QTime t)
{
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    if (wallTimeExists(d, t))
        return QDateTime(d, t);
    // From t on the wall times are skipped up to the jump and exist after
    // it: the first that exists, to the second.
    const QTime from(t.hour(), t.minute(), t.second());
    int skipped = 0;
    int exists = from.secsTo(QTime(23, 59, 59));
    if (exists == 0 || !wallTimeExists(d, from.addSecs(exists)))
        return d.addDays(1).startOfDay();
    while (exists - skipped > 1) {
        const int mid = skipped + (exists - skipped) / 2;
        (wallTimeExists(d, from.addSecs(mid)) ? exists : skipped) = mid;
    }
    return QDateTime(d, from.addSecs(exists));
}

// Qt's readers leave a local wall time the clock skips invalid, keeping
// its date and time.
QDateTime existingLocal(const QDateTime& dt)
{
    if (dt.isValid() || dt.timeSpec() != Qt::LocalTime)
        return dt;
    return localDateTime(dt.date(), dt.time());
}

// A date in a locale pattern: "yyyy" wants four digits (it takes two as the
// year 26), "yy" alone lies in the two-digit window.
QDate localeDateFromText(const QString& t, const QString& format, const QLocale& l)
{
    if (format.contains(QStringLiteral("yyyy"))) {
        const QDate d = l.toDate(t, format);
        return d.isValid() && d.year() >= 1000 ? d : QDate();
    }
    if (format.contains(QStringLiteral("yy")))
        return fromTwoDigitYear(t, format, l);
    return l.toDate(t, format);
}

// Date and time read apart, at the first blank that gives both, and joined
// on the day the date names; without a time format the date alone.
QDateTime localeDateTimeFromText(const QString& t, const QString& dateFormat,
                                 const QString& timeFormat, const QLocale& l)
{
    if (timeFormat.isEmpty()) {
        const QDate d = localeDateFromText(t, dateFormat, l);
        return d.isValid() ? d.startOfDay() : QDateTime();
    }
    for (qsizetype blank = t.indexOf(u' '); blank > 0; blank = t.indexOf(u' ', blank + 1)) {
        const QTime time = l.toTime(t.mid(blank + 1).trimmed(), timeFormat);
        if (!time.isValid())
            continue;
        const QDate d = localeDateFromText(t.left(blank).trimmed(), dateFormat, l);
        if (d.isValid())
            return localDateTime(d, time);
    }
    return QDateTime();
}

// The user's locale form, as the suite's other programs write it: the short
// date with the long time (or the short one, or none). Their short date may
// carry the year in two or four digits whatever the locale's own pattern
// says.
QDateTime localeDateTimeFromText(const QString& t, const QLocale& l)
{
    static const QRegularExpression years(QStringLiteral("y+"));
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?\\s*"));
    const QString shortDate = l.dateFormat(QLocale::ShortFormat);
    // Qt's long time ends in the time zone ("(t)" in Spanish), which nobody
    // writes here.
    const QString longTime = l.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    const QString shortTime = l.timeFormat(QLocale::ShortFormat);
    for (const bool fourDigits : {true, false}) {
        QString date = shortDate;
        date.replace(years, fourDigits ? QStringLiteral("yyyy") : QStringLiteral("yy"));
        for (const QString& time : {longTime, shortTime, QString()}) {
            const QDateTime dt = localeDateTimeFromText(t, date, time, l);
            if (dt.isValid())
                return dt;
        }
    }
    return QDateTime();
}

// This program's own text, character for character: the date without
// leading zeros, and a time (if any) as the C locale writes "h:mm:ss AP".
// Each part is formatted back and compared, so a day-first locale's text
// that merely fits the pattern is not taken for ours.
QDateTime ownDateTimeFromText(const QString& t)
{
    const qsizetype blank = t.indexOf(u' ');
    const QString datePart = blank < 0 ? t : t.left(blank);
    const QDate d = QDate::fromString(datePart, kOwnDateFormat);
    if (!d.isValid() || d.toString(kOwnDateFormat) != datePart)
        return QDateTime();
    if (blank < 0)
        return d.startOfDay();
    const QString timePart = t.mid(blank + 1);
    const QTime time = QTime::fromString(timePart, kOwnTimeFormat);
    if (!time.isValid() || time.toString(kOwnTimeFormat) != timePart)
        return QDateTime();
    return localDateTime(d, time);
}

bool isHeaderLine(QStringView line)
{
    const QStringView t = line.trimmed();
    return t.startsWith(u'[') && t.endsWith(u']');
}

} // namespace

QString recordDateTimeText(const QDateTime& value)
{
    static const DateFormatSettings us = DateFormatSettings::englishUS();
    if (!value.isValid())
        return QString();
    // The text carries no offset and is read as local time: a value read
    // with its own offset ("...Z") is written as the local time it stands for.
    const QDateTime local = value.toLocalTime();
    return formatDateTime(local.time() == QTime(0, 0) ? kDateFormat : kDateTimeFormat, local, us);
}

QDateTime recordDateTimeFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDateTime();
    // The form this program writes, only exactly as written: "3/4/2026" and
    // "3/4/2026 10:00:00 AM" are ours, "03/04/2026 10:00:00 AM" another
    // program's in the user's form (3 April under Indian settings).
    QDateTime dt = ownDateTimeFromText(t);
    if (dt.isValid())
        return dt;
    // ISO 8601, with "T" or a blank between date and time, but never with a
    // fraction of the hour: "2026-03-04 15.04" is a locale's 15:04.
    static const QRegularExpression hourFraction(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}[.,]"));
    if (!hourFraction.match(t).hasMatch()) {
        dt = existingLocal(QDateTime::fromString(t, Qt::ISODateWithMs));
        if (!dt.isValid())
            dt = existingLocal(
                QDateTime::fromString(QString(t).replace(u' ', u'T'), Qt::ISODateWithMs));
        if (dt.isValid())
            return dt;
    }
    // Qt's ISO date reader takes any separator and ignores what follows: a
    // locale form that starts like one ("2026/03/04 10時15分16秒") is no date
    // alone.
    const QDate isoDate = QDate::fromString(t, Qt::ISODate);
    if (isoDate.isValid() && isoDate.toString(Qt::ISODate) == t)
        return isoDate.startOfDay();
    // The user's form before the US forms this program never writes: under
    // day-first settings with "/", "03/04/2026 10:00:00" is 3 April.
    const QLocale user;
    dt = localeDateTimeFromText(t, user);
    if (dt.isValid())
        return dt;
    for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
        for (const QString& time : {user.timeFormat(f), QString()}) {
            dt = localeDateTimeFromText(t, user.dateFormat(f), time, user);
            if (dt.isValid())
                return dt;
        }
    }
    // Our own pattern among them, now with leading zeros or "pm".
    for (const QString& f :
         {QStringLiteral("M/d/yyyy h:mm:ss AP"), QStringLiteral("M/d/yyyy H:mm:ss"),
          QStringLiteral("M/d/yyyy h:mm AP"), QStringLiteral("M/d/yyyy H:mm")}) {
        dt = existingLocal(QDateTime::fromString(t, f));
        if (dt.isValid())
            return dt;
    }
    const QDate usDate = QDate::fromString(t, kOwnDateFormat);
    if (usDate.isValid())
        return usDate.startOfDay();
    return QDateTime();
}

QString TMyDataUtils::GetSectionText(const QString& AText, const QString& ASection,
                                     bool AKeepSection, bool ATillEnd)
{
    QString result;
    const qsizetype found = AText.indexOf(ASection);
    if (found >= 0) {
        result = AText.mid(found + ASection.size()).trimmed();
        if (!ATillEnd) {
            // Cut at the next header line itself, not at an earlier mention
            // of its text inside a value.
            qsizetype start = 0;
            while (start < result.size()) {
                qsizetype end = start;
                while (end < result.size() && result[end] != u'\r' && result[end] != u'\n')
                    ++end;
                if (isHeaderLine(QStringView(result).mid(start, end - start))) {
                    result = result.left(start).trimmed();
                    break;
                }
                start = end + 1;
            }
        }
    }
    if (AKeepSection)
        result = (ASection + u'\n' + result).trimmed();
    return result;
}

void TMyDataUtils::SetStr(const QString& AName, QString& AItem, const QString& ADefault) const
{
    AItem = value(AName);
    if (AItem.isEmpty())
        AItem = ADefault;
}

void TMyDataUtils::SetInt(const QString& AName, int& AItem, int ADefault) const
{
    bool ok = false;
    const int v = value(AName).toInt(&ok, 10);
    AItem = ok ? v : ADefault;
}

void TMyDataUtils::SetBool(const QString& AName, bool& AItem, bool ADefault) const
{
    const QString v = value(AName).trimmed();
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok, 10);
    if (ok)
        AItem = n != 0;
    else if (v.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        AItem = true;
    else if (v.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        AItem = false;
    else
        AItem = ADefault;
}

QDateTime TMyDataUtils::GetDT(const QString& AName) const
{
    return recordDateTimeFromText(value(AName));
}

void TMyDataUtils::SetDT(const QString& AName, QDateTime& AItem, const QDateTime& ADefault) const
{
    const QDateTime dt = GetDT(AName);
    AItem = dt.isValid() ? dt : (ADefault.isValid() ? ADefault : clock().now());
}

void TMyDataUtils::AddStr(const QString& AName, const QString& AValue)
{
    if (indexOf(AName) < 0)
        append(AName + u'=' + text::singleLine(AValue));
    else
        setValue(AName, AValue);
}

void TMyDataUtils::AddInt(const QString& AName, int AValue)
{
    setValue(AName, QString::number(AValue));
}

void TMyDataUtils::AddBool(const QString& AName, bool AValue)
{
    setValue(AName, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMyDataUtils::AddDT(const QString& AName, const QDateTime& AValue)
{
    const QString v = recordDateTimeText(AValue);
    if (!v.isEmpty()) {
        setValue(AName, v);
        return;
    }
    const qsizetype i = indexOfName(AName);
    if (i >= 0)
        (*this)[i] = AName + u'=';
    else
        append(AName + u'=');
}

} // namespace qs
