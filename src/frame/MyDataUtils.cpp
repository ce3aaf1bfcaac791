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

// Two-digit years fall in 1950 to 2049, the window Windows' regional
// settings use unless the user changed it.
constexpr int kTwoDigitYearMax = 2049;

// Qt reads "yy" as 19yy, and 1900 has no 29 February. The Julian calendar
// has it, and its leap years are those of 1950 to 2049 (2000 included), so
// the text is read there and its year moved into the window.
QDateTime fromTwoDigitYear(const QString& t, const QString& format, const QLocale& l)
{
    static const QCalendar julian(QCalendar::System::Julian);
    const QDateTime dt = l.toDateTime(t, format, julian);
    if (!dt.isValid())
        return QDateTime();
    const QCalendar::YearMonthDay parts = julian.partsFromDate(dt.date());
    const int year = kTwoDigitYearMax / 100 * 100 + parts.year % 100;
    return QDateTime(QDate(year > kTwoDigitYearMax ? year - 100 : year, parts.month, parts.day),
                     dt.time());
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
            const QString format = time.isEmpty() ? date : date + u' ' + time;
            const QDateTime dt =
                fourDigits ? l.toDateTime(t, format) : fromTwoDigitYear(t, format, l);
            // "yyyy" also takes a two-digit year, as the year 26.
            if (dt.isValid() && !(fourDigits && dt.date().year() < 1000))
                return dt;
        }
    }
    return QDateTime();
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
    // The form this program writes (Qt's C locale has the English AM/PM
    // markers), and its date alone at midnight exactly as written: "3/4/2026"
    // is ours, "03/04/2026" another program's in the user's form.
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("M/d/yyyy h:mm:ss AP"));
    if (dt.isValid())
        return dt;
    const QDate ownDate = QDate::fromString(t, kOwnDateFormat);
    if (ownDate.isValid() && ownDate.toString(kOwnDateFormat) == t)
        return ownDate.startOfDay();
    // ISO 8601, with "T" or a blank between date and time.
    dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(QString(t).replace(u' ', u'T'), Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    const QDate isoDate = QDate::fromString(t, Qt::ISODate);
    if (isoDate.isValid())
        return isoDate.startOfDay();
    // The user's form before the US forms this program never writes: under
    // day-first settings with "/", "03/04/2026 10:00:00" is 3 April.
    const QLocale user;
    dt = localeDateTimeFromText(t, user);
    if (dt.isValid())
        return dt;
    for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
        dt = user.toDateTime(t, f);
        if (dt.isValid())
            return dt;
        const QDate d = user.toDate(t, f);
        if (d.isValid())
            return d.startOfDay();
    }
    for (const QString& f : {QStringLiteral("M/d/yyyy H:mm:ss"), QStringLiteral("M/d/yyyy h:mm AP"),
                             QStringLiteral("M/d/yyyy H:mm")}) {
        dt = QDateTime::fromString(t, f);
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
