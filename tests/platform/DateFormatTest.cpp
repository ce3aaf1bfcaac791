#include "platform/DateFormat.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace qs;

namespace {

const QDateTime kMorning(QDate(2026, 3, 14), QTime(9, 26, 53, 589));  // a Saturday
const QDateTime kEvening(QDate(2026, 11, 5), QTime(21, 7, 4, 5));     // a Thursday
const QDateTime kMidnight(QDate(2026, 1, 1), QTime(0, 0, 0));          // a Thursday

} // namespace

TEST(DateFormat, PatternsUnderEnglishUS)
{
    const DateFormatSettings us = DateFormatSettings::englishUS();
    const struct {
        const char* pattern;
        const QDateTime& when;
        const char* expected;
    } cases[] = {
        {"c", kMorning, "3/14/2026 9:26:53 AM"},
        {"", kEvening, "11/5/2026 9:07:04 PM"},
        {"c", kMidnight, "1/1/2026"},  // no time at midnight
        {"d dd ddd dddd", kEvening, "5 05 Thu Thursday"},
        {"ddddd|dddddd", kMorning, "3/14/2026|Saturday, March 14, 2026"},
        {"m mm mmm mmmm", kMorning, "3 03 Mar March"},
        {"yy yyyy e", kMorning, "26 2026 2026"},
        {"y", QDateTime(QDate(2005, 1, 2), QTime(1, 0)), "05"},
        // m right after an hour is minutes, even across literals; after a day it is the month.
        {"hh:mm", kMorning, "09:26"},
        {"h 'x' m", kEvening, "21 x 7"},
        {"hh:mm dd/mm", kMorning, "09:26 14/03"},
        {"h:n:s|hh:nn:ss", kEvening, "21:7:4|21:07:04"},
        {"z|zzz", kMorning, "589|589"},
        {"z|zzz", kEvening, "5|005"},
        {"t|tt", kEvening, "9:07 PM|9:07:04 PM"},
        // 12-hour clock when an am/pm element follows; markers keep the pattern's case.
        {"hh:nn am/pm", kEvening, "09:07 pm"},
        {"h AM/PM", kMorning, "9 AM"},
        {"h a/p|h A/P", kEvening, "9 p|9 P"},
        {"h ampm", kMidnight, "12 AM"},
        {"am/pm h", kEvening, "pm 9"},  // a marker before the hour counts too
        {"aaa aaaa", kMorning, "Sat Saturday"},
        // Letters ignore case; quotes make literals; unknown characters stand for themselves.
        {"YYYY-MM-DD HH:NN:SS", kMorning, "2026-03-14 09:26:53"},
        {"'dd' \"mm\" dd #x", kMorning, "dd mm 14 #x"},
        {"yyyy'unterminated", kMorning, "2026unterminated"},
        {"a", kMorning, "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.pattern), c.when, us), QString::fromUtf8(c.expected))
            << c.pattern;
    EXPECT_EQ(formatDateTime(QStringLiteral("c"), QDateTime(), us), QString());
}

TEST(DateFormat, SeparatorsAndNestedFormatsComeFromTheSettings)
{
    DateFormatSettings s = DateFormatSettings::englishUS();
    s.dateSeparator = QStringLiteral(".");
    s.timeSeparator = QString();  // no separator at all
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), kMorning, s), QStringLiteral("14.03.2026 0926"));
    EXPECT_EQ(formatDateTime(QStringLiteral("ddddd"), kMorning, s), QStringLiteral("3.14.2026"));

    // A format that names itself must end, not recurse without limit.
    s.shortDateFormat = QStringLiteral("<ddddd>");
    EXPECT_EQ(formatDateTime(QStringLiteral("ddddd"), kMorning, s), QStringLiteral("<<>>"));
}

TEST(DateFormat, SettingsFromAQtLocale)
{
    const DateFormatSettings de = DateFormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.dateSeparator, QStringLiteral("."));
    EXPECT_EQ(formatDateTime(QStringLiteral("ddddd t"), kEvening, de), QStringLiteral("05.11.26 21:07"));
    EXPECT_EQ(formatDateTime(QStringLiteral("dddddd"), kMorning, de), QStringLiteral("Samstag, 14. M\u00E4rz 2026"));
    EXPECT_EQ(formatDateTime(QStringLiteral("tt"), kMorning, de), QStringLiteral("09:26:53"));

    // The test runs under en_US: the user's settings follow it.
    const DateFormatSettings user = DateFormatSettings::userLocale();
    EXPECT_EQ(formatDateTime(QStringLiteral("ddddd"), kEvening, user), QStringLiteral("11/5/26"));
    EXPECT_EQ(formatDateTime(QStringLiteral("tt"), kEvening, user), QStringLiteral("9:07:04 PM"));
}
