/*
 * Renders a date and time through a pattern language of its own: letters in either case, quotes
 * around literal text, and '/' and ':' replaced by the settings' separators. Formatter walks the
 * pattern once, appending to out. For elements that stand for a whole date or time, it recurses
 * into the settings' stored formats, with the depth bounded. fromLocale builds the settings by
 * translating Qt's locale patterns into this language and taking names, separators and am/pm texts
 * from the locale, while englishUS fixes them.
 */
#include "platform/DateFormat.h"

#include <QLocale>

namespace qs {

namespace {

// Formats may refer to other formats ("c" to the short date, which could
// name "c" again); two levels are all any real format needs.
constexpr int kMaxNesting = 2;

// Holds references to the moment and the settings, so it must not outlive the call that builds it;
// out grows across nested appends.
struct Formatter {
    const QDateTime& dt;
    const DateFormatSettings& s;
    QString out;

    // Only ASCII lowercase is raised, so a non-ASCII letter never matches an element.
    static QChar upper(QChar c) { return c.isLower() && c.unicode() < 128 ? c.toUpper() : c; }
    static bool startsWithNoCase(QStringView text, qsizetype at, QLatin1StringView what)
    {
        return text.mid(at).startsWith(what, Qt::CaseInsensitive);
    }

    void number(int value, int digits)
    {
        // Zero-pads to digits, but a wider value is shown whole: month 3 with digits 2 gives "03",
        // and day 15 with digits 1 still gives "15".
        out += QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
    }

    static QString name(const QStringList& names, int index)
    {
        return index >= 0 && index < names.size() ? names.at(index) : QString();
    }

    // True when an am/pm element follows before the next hour element.
    static bool twelveHour(QStringView f, qsizetype from)
    {
        // Quoted text is skipped, so a literal 'a' or 'h' inside quotes does not decide the hour's
        // form.
        QChar quote;
        for (qsizetype p = from; p < f.size(); ++p) {
            const QChar c = f[p];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (upper(c) == u'A') {
                // The first A decides: one that starts no am/pm element, like a day name's "aaa",
                // means 24-hour time.
                return startsWithNoCase(f, p, QLatin1StringView("am/pm")) ||
                       startsWithNoCase(f, p, QLatin1StringView("a/p")) ||
                       startsWithNoCase(f, p, QLatin1StringView("ampm"));
            } else if (upper(c) == u'H') {
                // A later hour element comes first, so the marker belongs to that one: in "h:nn h
                // am/pm" the first h stays 24-hour.
                return false;
            }
        }
        return false;
    }

    void append(QStringView f, int level)
    {
        // Deeper nesting drops the element silently, so a format that names itself ends after two
        // levels instead of recursing forever.
        if (level > kMaxNesting)
            return;
        const QDate date = dt.date();
        const QTime time = dt.time();
        QChar lastToken;
        // Set once an am/pm element has been met, so every hour after it in this pattern is
        // 12-hour.
        bool use12Hour = false;
        qsizetype i = 0;
        while (i < f.size()) {
            const QChar start = f[i++];
            QChar token = upper(start);
            // How many times the letter repeats (any case), counting the first.
            auto count = [&]() {
                int n = 1;
                while (i < f.size() && upper(f[i]) == upper(start)) {
                    ++n;
                    ++i;
                }
                return n;
            };
            if (token.isLetter() && token.unicode() < 128) {
                // M right after an hour, with only non-letters between, is minutes, as in "h:mm";
                // separators leave lastToken alone, but any letter replaces it.
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            switch (token.unicode()) {
            case 'Y': {
                const int n = count();
                // One or two Y give the last two digits, e.g. 2024 as "24"; three or more give all
                // four.
                if (n <= 2)
                    number(date.year() % 100, 2);
                else
                    number(date.year(), 4);
                break;
            }
            case 'E':
                count();
                out += QString::number(date.year());
                break;
            case 'M': {
                const int n = count();
                // M and MM pad to their count; MMM gives the short month name and four or more the
                // long one.
                if (n <= 2)
                    number(date.month(), n);
                else
                    out += name(n == 3 ? s.shortMonthNames : s.longMonthNames, date.month() - 1);
                break;
            }
            case 'D': {
                const int n = count();
                // Five D's embed the short date format and six or more the long one, each one
                // level deeper.
                if (n <= 2)
                    number(date.day(), n);
                else if (n == 3)
                    out += name(s.shortDayNames, date.dayOfWeek() - 1);
                else if (n == 4)
                    out += name(s.longDayNames, date.dayOfWeek() - 1);
                else if (n == 5)
                    append(s.shortDateFormat, level + 1);
                else
                    append(s.longDateFormat, level + 1);
                break;
            }
            case 'H': {
                const int n = std::min(count(), 2);
                int h = time.hour();
                // Midnight becomes 12 and afternoon hours drop by 12: 0 gives 12, 13 gives 1, and
                // 12 stays 12.
                if (use12Hour || twelveHour(f, i)) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                number(h, n);
                break;
            }
            case 'N':
                number(time.minute(), std::min(count(), 2));
                break;
            case 'S':
                number(time.second(), std::min(count(), 2));
                break;
            case 'Z':
                // Z or ZZ shows milliseconds unpadded and three or more pad to three, e.g. 7 ms as
                // "7" or "007".
                number(time.msec(), count() < 3 ? 1 : 3);
                break;
            case 'T':
                append(count() == 1 ? s.shortTimeFormat : s.longTimeFormat, level + 1);
                break;
            case 'A': {
                const qsizetype at = i - 1;
                const bool pm = time.hour() >= 12;
                if (startsWithNoCase(f, at, QLatin1StringView("am/pm"))) {
                    // At 14:00, "am/pm" yields the two characters after the slash, "pm".
                    out += f.mid(at + (pm ? 3 : 0), 2);  // in the pattern's own case
                    i = at + 5;
                    use12Hour = true;
                } else if (startsWithNoCase(f, at, QLatin1StringView("a/p"))) {
                    out += f.mid(at + (pm ? 2 : 0), 1);
                    i = at + 3;
                    use12Hour = true;
                } else if (startsWithNoCase(f, at, QLatin1StringView("ampm"))) {
                    out += pm ? s.timePMString : s.timeAMString;
                    i = at + 4;
                    use12Hour = true;
                } else if (startsWithNoCase(f, at, QLatin1StringView("aaaa"))) {
                    out += name(s.longDayNames, date.dayOfWeek() - 1);
                    i = at + 4;
                } else if (startsWithNoCase(f, at, QLatin1StringView("aaa"))) {
                    out += name(s.shortDayNames, date.dayOfWeek() - 1);
                    i = at + 3;
                } else {
                    out += start;
                }
                break;
            }
            case 'C':
                count();
                append(s.shortDateFormat, level + 1);
                // The time joins the date only when the moment is not exactly midnight to the
                // second; milliseconds are ignored.
                if (time.hour() != 0 || time.minute() != 0 || time.second() != 0) {
                    out += u' ';
                    append(s.longTimeFormat, level + 1);
                }
                break;
            case '/':
                out += s.dateSeparator;
                break;
            case ':':
                out += s.timeSeparator;
                break;
            case '\'':
            case '"': {
                // An unclosed quote takes the rest of the pattern as literal text; the quote marks
                // themselves never reach the output.
                const qsizetype end = f.indexOf(start, i);
                out += f.mid(i, end < 0 ? f.size() - i : end - i);
                i = end < 0 ? f.size() : end + 1;
                break;
            }
            default:
                out += start;
                break;
            }
        }
    }
};

// Qt's pattern letters translated to ours; literal text is quoted so that
// none of its letters is taken for an element.
QString fromQtPattern(const QString& qt)
{
    QString out;
    QString literal;
    auto flushLiteral = [&]() {
        if (literal.isEmpty())
            return;
        // Literal text is wrapped in whichever quote it lacks: "at " becomes 'at ', while
        // "o'clock" is wrapped in double quotes.
        const QChar quote = literal.contains(u'\'') ? u'"' : u'\'';
        out += quote + literal + quote;
        literal.clear();
    };
    qsizetype i = 0;
    while (i < qt.size()) {
        const QChar c = qt[i];
        if (c == u'\'') {
            const qsizetype end = qt.indexOf(u'\'', i + 1);
            // In Qt, two apostrophes stand for one, both outside and inside quoted text.
            if (end == i + 1) {
                literal += u'\'';  // '' is one apostrophe
                i += 2;
                continue;
            }
            literal += qt.mid(i + 1, end < 0 ? -1 : end - i - 1).replace(QStringLiteral("''"), QStringLiteral("'"));
            i = end < 0 ? qt.size() : end + 1;
            continue;
        }
        qsizetype n = 1;
        while (i + n < qt.size() && qt[i + n] == c)
            ++n;
        QString element;
        switch (c.unicode()) {
        case 'd':
        case 'y':
        case 's':
        case 'z':
            element = QString(n, c);
            break;
        case 'M':
            // Qt's M is month and m is minutes; here m is month and n is minutes, so the letters
            // change.
            element = QString(n, u'm');
            break;
        case 'm':
            element = QString(std::min<qsizetype>(n, 2), u'n');
            break;
        case 'h':
        case 'H':
            element = QString(std::min<qsizetype>(n, 2), u'h');
            break;
        case 'A':
        case 'a':
            // "AP" or "ap" is consumed whole as one element; either becomes the locale's am/pm
            // text, and Qt's case choice is not kept.
            if (i + 1 < qt.size() && (qt[i + 1] == u'P' || qt[i + 1] == u'p'))
                n = 2;
            element = QStringLiteral("ampm");
            break;
        case 't':
            // Our patterns show no time zone; drop it with the blank before it.
            while (!literal.isEmpty() && literal.back().isSpace())
                literal.chop(1);
            i += n;
            continue;
        default:
            if (c == u'/' || c == u':') {
                element = c;
            } else {
                // A '.' or '-' between elements ends up here too, so only '/' and ':' follow the
                // settings' separators.
                literal += QString(n, c);
                i += n;
                continue;
            }
        }
        flushLiteral();
        out += element;
        i += n;
    }
    flushLiteral();
    return out.trimmed();
}

// The first character between the elements of a Qt pattern.
QString separatorOf(const QString& qtPattern, const QString& fallback)
{
    // Quotes and blanks are passed over, so the first other non-letter is taken, e.g. "dd.MM.yy"
    // gives ".".
    for (const QChar c : qtPattern) {
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return QString(c);
    }
    return fallback;
}

} // namespace

DateFormatSettings DateFormatSettings::englishUS()
{
    DateFormatSettings s;
    s.shortDateFormat = QStringLiteral("M/d/yyyy");
    s.longDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    s.shortTimeFormat = QStringLiteral("h:mm AMPM");
    s.longTimeFormat = QStringLiteral("h:mm:ss AMPM");
    s.dateSeparator = QStringLiteral("/");
    s.timeSeparator = QStringLiteral(":");
    s.timeAMString = QStringLiteral("AM");
    s.timePMString = QStringLiteral("PM");
    s.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.longDayNames = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    s.shortDayNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return s;
}

DateFormatSettings DateFormatSettings::fromLocale(const QLocale& l)
{
    DateFormatSettings s;
    const QString shortDate = l.dateFormat(QLocale::ShortFormat);
    const QString shortTime = l.timeFormat(QLocale::ShortFormat);
    s.shortDateFormat = fromQtPattern(shortDate);
    s.longDateFormat = fromQtPattern(l.dateFormat(QLocale::LongFormat));
    s.shortTimeFormat = fromQtPattern(shortTime);
    // Qt's long time adds the time zone, which our patterns leave out.
    s.longTimeFormat = fromQtPattern(l.timeFormat(QLocale::LongFormat));
    s.dateSeparator = separatorOf(shortDate, QStringLiteral("/"));
    s.timeSeparator = separatorOf(shortTime, QStringLiteral(":"));
    s.timeAMString = l.amText();
    s.timePMString = l.pmText();
    // Qt numbers months from 1 and days with Monday as 1, which matches the formatter's minus-one
    // lookups.
    for (int m = 1; m <= 12; ++m) {
        s.longMonthNames.append(l.monthName(m, QLocale::LongFormat));
        s.shortMonthNames.append(l.monthName(m, QLocale::ShortFormat));
    }
    for (int d = 1; d <= 7; ++d) {
        s.longDayNames.append(l.dayName(d, QLocale::LongFormat));
        s.shortDayNames.append(l.dayName(d, QLocale::ShortFormat));
    }
    return s;
}

DateFormatSettings DateFormatSettings::userLocale()
{
    return fromLocale(QLocale());
}

QString formatDateTime(const QString& pattern, const QDateTime& dateTime,
                       const DateFormatSettings& settings)
{
    // An invalid date-time yields empty text before any formatting; an empty pattern acts as "c".
    if (!dateTime.isValid())
        return {};
    Formatter f{dateTime, settings, {}};
    f.append(pattern.isEmpty() ? QStringView(u"c") : QStringView(pattern), 0);
    return f.out;
}

} // namespace qs
