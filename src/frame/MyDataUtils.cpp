#include "frame/MyDataUtils.h"

#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/TextCodec.h"

#include <QLocale>
#include <QRegularExpression>

namespace qs {

namespace {

// In the suite's date pattern language, with the US-English settings.
const QString kDateTimeFormat = QStringLiteral("m/d/yyyy h:nn:ss AM/PM");
const QString kDateFormat = QStringLiteral("m/d/yyyy");

// Two-digit years fall in 1950 to 2049, the window Windows' regional
// settings use unless the user changed it.
constexpr int kTwoDigitYearMax = 2049;

// The user's locale form, as the suite's other programs write it: the short
// date with the long time (or the short one, or none). Their short date may
// carry the year in two or four digits whatever the locale's own pattern
// says.
QDateTime localeDateTimeFromText(const QString& t, const QLocale& l)
{
    static const QRegularExpression years(QStringLiteral("y+"));
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    const QString shortDate = l.dateFormat(QLocale::ShortFormat);
    // Qt's long time ends in the time zone, which nobody writes here.
    const QString longTime = l.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    const QString shortTime = l.timeFormat(QLocale::ShortFormat);
    for (const bool fourDigits : {true, false}) {
        QString date = shortDate;
        date.replace(years, fourDigits ? QStringLiteral("yyyy") : QStringLiteral("yy"));
        for (const QString& time : {longTime, shortTime, QString()}) {
            const QString format = time.isEmpty() ? date : date + u' ' + time;
            QDateTime dt = l.toDateTime(t, format);
            // "yyyy" also takes a two-digit year, as the year 26.
            if (!dt.isValid() || (fourDigits && dt.date().year() < 1000))
                continue;
            if (!fourDigits) {
                // Qt reads "yy" as 19yy.
                const int yy = dt.date().year() % 100;
                const int year = kTwoDigitYearMax / 100 * 100 + yy;
                const QDate d(year > kTwoDigitYearMax ? year - 100 : year, dt.date().month(),
                              dt.date().day());
                dt = QDateTime(d, dt.time());
            }
            if (dt.isValid())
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
    // The suite's own form (Qt's C locale has the English AM/PM markers).
    for (const QString& f : {QStringLiteral("M/d/yyyy h:mm:ss AP"), QStringLiteral("M/d/yyyy H:mm:ss"),
                             QStringLiteral("M/d/yyyy h:mm AP"), QStringLiteral("M/d/yyyy H:mm")}) {
        const QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid())
            return dt;
    }
    const QDate usDate = QDate::fromString(t, QStringLiteral("M/d/yyyy"));
    if (usDate.isValid())
        return usDate.startOfDay();
    // ISO 8601, with "T" or a blank between date and time.
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(QString(t).replace(u' ', u'T'), Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    const QDate isoDate = QDate::fromString(t, Qt::ISODate);
    if (isoDate.isValid())
        return isoDate.startOfDay();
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
