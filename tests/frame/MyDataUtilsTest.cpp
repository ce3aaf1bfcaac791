#include "frame/MyDataUtils.h"
#include "frame/MyMRU.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <QTimeZone>

#include <ctime>

using namespace qs;
using qs::test::readFile;
using qs::test::tempPath;
using qs::test::tempRoot;
using qs::test::writeFile;

namespace {

QString mruPath()
{
    return tempRoot() + QStringLiteral("/mru.txt");
}

} // namespace

TEST(MyMRU, AddMovesExistingEntriesAndKeepsTheLimit)
{
    const QString doc = writeFile(QStringLiteral("docs/Report.pdf"), "x");
    const QString folder = tempPath(QStringLiteral("Folder"));
    {
        TMyMRU mru(mruPath(), 3, false);
        mru.AddMRU(doc + QStringLiteral(";field2"));
        mru.AddMRU(folder);
        mru.AddMRU(tempRoot() + QStringLiteral("/missing.pdf")); // not on disk: ignored
        mru.AddMRU(QStringLiteral("   "));
        EXPECT_EQ(mru.List().lines(), QStringList({folder, doc + ";field2"}));

        // Same entry in other case: the old text moves to the top.
        mru.AddMRU(doc.toUpper() + QStringLiteral(";FIELD2"));
        EXPECT_EQ(mru.List().lines(), QStringList({doc + ";field2", folder}));

        mru.AddMRU(doc + QStringLiteral(" ; other"));
        mru.AddMRU(folder + QStringLiteral(";x")); // fourth entry drops the oldest
        EXPECT_EQ(mru.List().lines(),
                  QStringList({folder + ";x", doc + " ; other", doc + ";field2"}));
    } // saved on destruction
    TMyMRU again(mruPath(), 3, false);
    EXPECT_EQ(again.List().count(), 3);
    EXPECT_EQ(again.List()[0], folder + QStringLiteral(";x"));
}

TEST(MyMRU, LimitsAndSkipExists)
{
    TMyMRU skip(mruPath(), 20, true);
    for (int i = 0; i < 20; ++i)
        skip.AddMRU(QStringLiteral("/nowhere/%1").arg(i));
    EXPECT_EQ(skip.List().count(), 20);
    skip.AddMRU(QStringLiteral("/nowhere/new"));
    EXPECT_EQ(skip.List().count(), 20);
    EXPECT_EQ(skip.List()[0], QStringLiteral("/nowhere/new"));
    EXPECT_EQ(skip.List()[19], QStringLiteral("/nowhere/1")); // "/nowhere/0" dropped
    skip.CleanMRU();                                          // skipped: nothing tested
    EXPECT_EQ(skip.List().count(), 20);
    skip.AddMRU(QStringLiteral("a\r\nb")); // never two lines in the file
    EXPECT_EQ(skip.List()[0], QStringLiteral("a b"));
    skip.ClearMRU();
    EXPECT_TRUE(skip.List().isEmpty());

    TMyMRU none(tempRoot() + QStringLiteral("/zero.txt"), 0, true);
    none.AddMRU(QStringLiteral("/x"));
    EXPECT_TRUE(none.List().isEmpty());
}

TEST(MyMRU, CleanDropsEntriesThatNameNothing)
{
    const QString doc = writeFile(QStringLiteral("a.txt"), "x");
    writeFile(mruPath(),
              (QStringLiteral("/gone/b.txt;1\r\n%1;2\r\n %1 \r\n/gone/c\r\n  %1  ;3\r\n").arg(doc))
                  .toUtf8());
    TMyMRU mru(mruPath(), 10, false);
    mru.CleanMRU();
    // Without ";" the whole entry is the path, blanks included.
    EXPECT_EQ(mru.List().lines(), QStringList({doc + ";2", "  " + doc + "  ;3"}));
}

TEST(MyMRU, SaveKeepsTheEncodingItRead)
{
    struct Case {
        const char* name;
        text::Encoding written;
        QString add;
        text::Encoding expected;
    } cases[] = {
        {"utf16", text::Encoding::Utf16LE, QStringLiteral("/b/\u4E2D"), text::Encoding::Utf16LE},
        {"ansi", text::Encoding::Ansi, QStringLiteral("/b/\u00E4"), text::Encoding::Ansi},
        {"ansi-widened", text::Encoding::Ansi, QStringLiteral("/b/\u4E2D"),
         text::Encoding::Utf16LE},
        {"utf8", text::Encoding::Utf8, QStringLiteral("/b/\u00E4"), text::Encoding::Utf8},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(QStringLiteral("%1.txt").arg(c.name),
                                       text::encode(QStringLiteral("/a/\u00FC\r\n"), c.written));
        {
            TMyMRU mru(path, 5, true);
            mru.AddMRU(c.add);
        }
        text::Encoding found{};
        EXPECT_EQ(text::decode(readFile(path), &found), c.add + QStringLiteral("\r\n/a/\u00FC\r\n"))
            << c.name;
        EXPECT_EQ(found, c.expected) << c.name;
    }
    // A list with no file behind it is written ANSI.
    {
        TMyMRU mru(mruPath(), 5, true);
        mru.AddMRU(QStringLiteral("/\u00E9"));
    }
    EXPECT_EQ(readFile(mruPath()), QByteArray("/\xE9\r\n"));

    // ANSI bytes that happen to form UTF-8 would read back as other text:
    // such a list is written UTF-16LE instead.
    const QString looksUtf8 = tempPath("looks") + QStringLiteral("/mru.txt");
    {
        TMyMRU mru(looksUtf8, 5, true);
        mru.AddMRU(QStringLiteral("/\u00C3\u00A9"));
    }
    TMyMRU back(looksUtf8, 5, true);
    EXPECT_EQ(back.List().lines(), QStringList({QStringLiteral("/\u00C3\u00A9")}));
}

TEST(MyDataUtils, GetSectionText)
{
    const QString text = QStringLiteral("[A]\r\nx=1\r\n[B]\r\ny=2");
    struct Case {
        QString text;
        const char* section;
        bool keep;
        bool tillEnd;
        QString expected;
    } cases[] = {
        {text, "[A]", false, false, "x=1"},
        {text, "[A]", false, true, "x=1\r\n[B]\r\ny=2"},
        {text, "[A]", true, false, "[A]\nx=1"},
        {text, "[B]", false, false, "y=2"},
        {text, "[a]", false, false, ""}, // the header's case matters
        {text, "[C]", true, false, "[C]"},
        {"v=see [A] here\r\nw=2\r\n[B]", "[A]", false, false,
         "here\r\nw=2"},                                                // found inside a value
        {"[A]\r\nv=[B]\r\n  [B]  \r\nz", "[A]", false, false, "v=[B]"}, // cut at the header line
        {"[A]\r\n\r\n[B]", "[A]", true, false, "[A]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMyDataUtils::GetSectionText(c.text, c.section, c.keep, c.tillEnd), c.expected)
            << c.section << " in " << c.text.toStdString();
}

TEST(MyDataUtils, TypedReaders)
{
    TMyDataUtils d;
    d.setText(QStringLiteral(
        "One=1\r\nTwo=2\r\nMinus=-1\r\nZero=0\r\nTrue=true\r\nFalse=FALSE\r\nYes=yes\r\n"
        "Empty=\r\nText= a b \r\nNum=12x\r\nDate=2026-03-14 09:26:53\r\n"
        "Midnight=2026-03-15\r\nUs=3/14/2026 9:26:53 PM\r\nBadDate=soon\r\n"));
    struct BoolCase {
        const char* name;
        bool deflt;
        bool expected;
    } bools[] = {
        {"One", false, true},     {"Two", false, true},  {"Minus", false, true},
        {"Zero", true, false},    {"True", false, true}, {"False", true, false},
        {"Yes", true, true},      {"Yes", false, false}, {"Empty", true, true},
        {"Absent", false, false},
    };
    for (const BoolCase& c : bools) {
        bool v = !c.expected;
        d.SetBool(c.name, v, c.deflt);
        EXPECT_EQ(v, c.expected) << c.name;
    }

    int n = 0;
    d.SetInt("minus", n, 9);
    EXPECT_EQ(n, -1);
    d.SetInt("Num", n, 9);
    EXPECT_EQ(n, 9);
    d.SetInt("Absent", n, 8);
    EXPECT_EQ(n, 8);

    QString s;
    d.SetStr("TEXT", s, "def");
    EXPECT_EQ(s, QStringLiteral(" a b ")); // values are not trimmed
    d.SetStr("Empty", s, "def");
    EXPECT_EQ(s, QStringLiteral("def"));

    ManualClock clock;
    ScopedClock installed(clock);
    const QDateTime fallback(QDate(2020, 1, 2), QTime(3, 4, 5));
    QDateTime dt;
    d.SetDT("Date", dt, fallback);
    EXPECT_EQ(dt, QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
    d.SetDT("Midnight", dt, fallback);
    EXPECT_EQ(dt, QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
    d.SetDT("Us", dt, fallback);
    EXPECT_EQ(dt, QDateTime(QDate(2026, 3, 14), QTime(21, 26, 53)));
    d.SetDT("BadDate", dt, fallback);
    EXPECT_EQ(dt, fallback);
    d.SetDT("Absent", dt, QDateTime()); // no default: now
    EXPECT_EQ(dt, clock.now());
}

TEST(MyDataUtils, DatesInTheSuitesUsFormRoundTrip)
{
    struct Case {
        QDateTime value;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 14), QTime(21, 26, 53)), "3/14/2026 9:26:53 PM"},
        {QDateTime(QDate(2026, 12, 1), QTime(0, 30, 0)), "12/1/2026 12:30:00 AM"},
        {QDateTime(QDate(2026, 7, 4), QTime(12, 5, 9)), "7/4/2026 12:05:09 PM"},
        {QDateTime(QDate(2026, 3, 15), QTime(0, 0)), "3/15/2026"},
    };
    for (const Case& c : cases) {
        TMyDataUtils d;
        d.AddDT("When", c.value);
        EXPECT_EQ(d.lines(), QStringList({QStringLiteral("When=") + c.text}));
        EXPECT_EQ(d.GetDT("When"), c.value) << c.text;
    }

    // ISO 8601 is read too; an invalid date keeps the line with an empty value.
    TMyDataUtils d;
    d.setText(QStringLiteral("Iso=2026-03-14T09:26:53\r\nWhen=1/2/2020\r\nAfter=x"));
    EXPECT_EQ(d.GetDT("Iso"), QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)));
    d.AddDT("When", QDateTime());
    d.AddDT("New", QDateTime());
    EXPECT_EQ(d.lines(), QStringList({"Iso=2026-03-14T09:26:53", "When=", "After=x", "New="}));
    EXPECT_FALSE(d.GetDT("When").isValid());
}

TEST(MyDataUtils, DatesInTheUsersLocaleFormAreReadBack)
{
    // What the suite's other programs write under German settings: the short
    // date (two- or four-digit year) with the long time, or the short time.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(old); });
    const struct {
        const char* text;
        QDateTime value;
    } cases[] = {
        {"24.12.2026 17:30:05", QDateTime(QDate(2026, 12, 24), QTime(17, 30, 5))},
        {"24.12.26 17:30:05", QDateTime(QDate(2026, 12, 24), QTime(17, 30, 5))},
        {"24.12.26 17:30", QDateTime(QDate(2026, 12, 24), QTime(17, 30))},
        {"24.12.2026", QDateTime(QDate(2026, 12, 24), QTime(0, 0))},
        {"01.02.49 08:00:00", QDateTime(QDate(2049, 2, 1), QTime(8, 0))},
        {"01.02.50 08:00:00", QDateTime(QDate(1950, 2, 1), QTime(8, 0))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recordDateTimeFromText(QString::fromLatin1(c.text)), c.value) << c.text;
    // And SetDT keeps it rather than falling back to now.
    TMyDataUtils d;
    d.setText(QStringLiteral("When=24.12.26 17:30"));
    QDateTime dt;
    d.SetDT("When", dt, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(dt, QDateTime(QDate(2026, 12, 24), QTime(17, 30)));
}

// Which form a date text is in decides day and month: this program's own
// form first, then the user's, then the US forms other programs write. A
// two-digit year lies in 1950 to 2049, 29 February 2000 included.
TEST(MyDataUtils, DatesAreReadInTheFormTheyWereWrittenIn)
{
    const QLocale old;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(old); });
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QDateTime april3(QDate(2026, 4, 3), QTime(10, 0));
    const QDateTime march4(QDate(2026, 3, 4), QTime(10, 0));
    const QDateTime leapDay(QDate(2000, 2, 29), QTime(0, 0));
    const struct {
        QLocale locale;
        const char* text;
        QDateTime value; // invalid: not read
    } cases[] = {
        // Another program's text under day-first settings with "/".
        {gb, "03/04/2026 10:00:00", april3},
        {QLocale(QLocale::French, QLocale::France), "03/04/2026 10:00:00", april3},
        {QLocale(QLocale::Italian, QLocale::Italy), "03/04/2026 10:00:00", april3},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "03/04/2026 10:00", april3},
        {QLocale(QLocale::Spanish, QLocale::Spain), "03/04/2026 10:00:00", april3},
        {gb, "03/04/2026", april3.date().startOfDay()},
        // This program's own form, whatever the settings.
        {gb, "3/4/2026 10:00:00 AM", march4},
        {gb, "3/4/2026", march4.date().startOfDay()},
        {gb, "2026-04-03T10:00:00", april3},
        // US forms this program never writes: read when the user's form fails.
        {gb, "3/14/2026 10:00:00", QDateTime(QDate(2026, 3, 14), QTime(10, 0))},
        {us, "03/04/2026 10:00:00", march4},
        {us, "03/04/2026", march4.date().startOfDay()},
        // Two-digit years.
        {us, "2/29/00", leapDay},
        {us, "2/29/00 1:05:00 PM", QDateTime(QDate(2000, 2, 29), QTime(13, 5))},
        {de, "29.02.00", leapDay},
        {de, "29.02.00 17:30:05", QDateTime(QDate(2000, 2, 29), QTime(17, 30, 5))},
        {de, "29.02.48", QDate(2048, 2, 29).startOfDay()},
        {de, "29.02.96", QDate(1996, 2, 29).startOfDay()},
        {de, "28.02.00", QDate(2000, 2, 28).startOfDay()},
        {de, "29.02.01", QDateTime()},
        {de, "29.02.50", QDateTime()},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(recordDateTimeFromText(QString::fromLatin1(c.text)), c.value)
            << c.locale.name().toStdString() << " " << c.text;
    }
}

// The locale's own date-time texts keep their time, also where the date
// starts like an ISO date; a two-digit year is read on its real day, so a
// clock change on some other day never loses it, and it stays in 1950 to
// 2049.
TEST(MyDataUtils, LocaleDateTimesKeepTheirTimeAndDay)
{
    const QLocale old;
    const QByteArray oldZone = qgetenv("TZ");
    const auto restore = qScopeGuard([&] {
        QLocale::setDefault(old);
        qputenv("TZ", oldZone);
        tzset();
    });
    const struct {
        const char* locale;
        const char* zone;
        const char* text;
        QDate date;
        QTime time;
    } cases[] = {
        {"ja_JP", "Europe/Berlin", "2026/03/04 10時15分16秒", {2026, 3, 4}, {10, 15, 16}},
        {"en_CA", "America/Toronto", "2026-03-04 9:05 A.M.", {2026, 3, 4}, {9, 5}},
        {"fr_CA", "America/Toronto", "2026-03-04 09 h 05", {2026, 3, 4}, {9, 5}},
        // Still an ISO date alone when that is all the text is.
        {"en_CA", "America/Toronto", "2026-03-04", {2026, 3, 4}, {0, 0}},
        // The Julian day of these is the real day the clocks went forward.
        {"de_DE", "Europe/Berlin", "24.03.80 02:30:00", {1980, 3, 24}, {2, 30}},
        {"en_US", "America/New_York", "3/23/87 2:30:00 AM", {1987, 3, 23}, {2, 30}},
        {"de_DE", "Europe/Berlin", "19.03.40 02:30", {2040, 3, 19}, {2, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.zone << " " << c.text);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        qputenv("TZ", c.zone);
        tzset();
        const QDateTime dt = recordDateTimeFromText(QString::fromUtf8(c.text));
        const auto text = [](QDate d, QTime t) {
            return d.toString(Qt::ISODate) + u' ' + t.toString(Qt::ISODate);
        };
        EXPECT_EQ(text(dt.date(), dt.time()), text(c.date, c.time));
    }
}

// Under day-first settings with a 12-hour clock the user's texts fit this
// program's pattern; only a text exactly as this program writes it (no
// leading zeros, "PM") is read as ours, so "03/02/2026 3:04:10 PM" keeps its
// 3 February. A locale's "15.04" is no ISO fraction of the hour.
TEST(MyDataUtils, DayFirstTwelveHourTextsKeepTheirDay)
{
    const QLocale old;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(old); });
    const QDate feb3(2026, 2, 3);
    const QDate mar2(2026, 3, 2);
    const struct {
        const char* locale;
        const char* text;
        QDate date;
        QTime time;
    } cases[] = {
        {"en_IN", "03/02/2026 3:04:10 PM", feb3, {15, 4, 10}},
        {"en_PK", "03/02/2026 3:04:10 PM", feb3, {15, 4, 10}},
        {"en_MY", "03/02/2026 11:04:10 AM", feb3, {11, 4, 10}},
        {"en_NZ", "3/02/2026 3:04:10 PM", feb3, {15, 4, 10}},
        {"en_AU", "03/02/2026 12:04:10 AM", feb3, {0, 4, 10}},
        {"hi_IN", "03/2/2026 3:04:10 PM", feb3, {15, 4, 10}},
        {"ur_PK", "3/2/2026 03:04:10 PM", feb3, {15, 4, 10}},
        // Character for character this program's own text: ours.
        {"en_AU", "3/2/2026 3:04:10 PM", mar2, {15, 4, 10}},
        {"en_IN", "3/2/2026 12:00:00 AM", mar2, {0, 0}},
        // Our pattern loosely written, where the user's form is another.
        {"en_US", "03/02/2026 3:04:10 PM", mar2, {15, 4, 10}},
        {"de_DE", "03/02/2026 3:04:10 pm", mar2, {15, 4, 10}},
        // "HH.mm" after an ISO date.
        {"kl_GL", "2026-02-03 15.04", feb3, {15, 4}},
        {"si_LK", "2026-02-03 15.04", feb3, {15, 4}},
        {"kl_GL", "2026-02-03 15.04.10", feb3, {15, 4, 10}},
        {"si_LK", "2026-02-03 15:04", feb3, {15, 4}},
        {"si_LK", "2026-02-03T15:04:10.5", feb3, {15, 4, 10, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.text);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QDateTime dt = recordDateTimeFromText(QString::fromLatin1(c.text));
        const auto text = [](QDate d, QTime t) {
            return d.toString(Qt::ISODate) + u' ' + t.toString(Qt::ISODateWithMs);
        };
        EXPECT_EQ(text(dt.date(), dt.time()), text(c.date, c.time));
    }
}

namespace {

// Sets the time zone and the locale for one test and puts both back.
class ZoneAndLocale {
public:
    ZoneAndLocale() : m_zone(qgetenv("TZ")) {}
    ~ZoneAndLocale()
    {
        QLocale::setDefault(m_locale);
        qputenv("TZ", m_zone);
        tzset();
    }
    ZoneAndLocale(const ZoneAndLocale&) = delete;
    ZoneAndLocale& operator=(const ZoneAndLocale&) = delete;

    static void set(const char* zone, const char* locale)
    {
        qputenv("TZ", zone);
        tzset();
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    }

private:
    QLocale m_locale;
    QByteArray m_zone;
};

} // namespace

// A wall time the clock skips when it goes forward (written by a program in
// a zone without that change, or by hand) still names its day: it reads as
// the instant the clock jumped, and the next save writes that instant.
TEST(MyDataUtils, WallTimesTheClockSkipsReadAsTheJump)
{
    ZoneAndLocale restore;
    const struct {
        const char* zone;
        const char* locale;
        const char* text;
        const char* utc;     // the instant read
        const char* written; // what a save writes back
    } cases[] = {
        // Berlin goes from 2:00 to 3:00 on 29 March 2026.
        {"Europe/Berlin", "en_US", "3/29/2026 2:30:00 AM", "2026-03-29T01:00:00Z",
         "3/29/2026 3:00:00 AM"},
        {"Europe/Berlin", "en_US", "2026-03-29T02:30:00", "2026-03-29T01:00:00Z",
         "3/29/2026 3:00:00 AM"},
        {"Europe/Berlin", "en_US", "2026-03-29 02:00:00.250", "2026-03-29T01:00:00Z",
         "3/29/2026 3:00:00 AM"},
        {"Europe/Berlin", "de_DE", "29.03.2026 02:30:00", "2026-03-29T01:00:00Z",
         "3/29/2026 3:00:00 AM"},
        {"Europe/Berlin", "de_DE", "29.03.26 02:59:59", "2026-03-29T01:00:00Z",
         "3/29/2026 3:00:00 AM"},
        // Our pattern loosely written, where the user's form is another.
        {"Europe/Berlin", "de_DE", "03/29/2026 02:30:00 AM", "2026-03-29T01:00:00Z",
         "3/29/2026 3:00:00 AM"},
        {"America/New_York", "en_US", "3/8/2026 2:30:00 AM", "2026-03-08T07:00:00Z",
         "3/8/2026 3:00:00 AM"},
        {"America/New_York", "en_US", "3/8/26 2:30 AM", "2026-03-08T07:00:00Z",
         "3/8/2026 3:00:00 AM"},
        // A clock that went forward at midnight: the day starts at 1:00.
        {"America/Sao_Paulo", "pt_BR", "11/4/2018 12:30:00 AM", "2018-11-04T03:00:00Z",
         "11/4/2018 1:00:00 AM"},
        {"America/Sao_Paulo", "pt_BR", "04/11/2018 00:30:00", "2018-11-04T03:00:00Z",
         "11/4/2018 1:00:00 AM"},
        // Half an hour forward.
        {"Australia/Lord_Howe", "en_AU", "10/4/2026 2:15:00 AM", "2026-10-03T15:30:00Z",
         "10/4/2026 2:30:00 AM"},
        // Just beside the skip: as written.
        {"Europe/Berlin", "en_US", "3/29/2026 1:59:59 AM", "2026-03-29T00:59:59Z",
         "3/29/2026 1:59:59 AM"},
        {"Europe/Berlin", "en_US", "3/29/2026 3:00:00 AM", "2026-03-29T01:00:00Z",
         "3/29/2026 3:00:00 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.locale << " " << c.text);
        ZoneAndLocale::set(c.zone, c.locale);
        const QDateTime dt = recordDateTimeFromText(QString::fromLatin1(c.text));
        EXPECT_EQ(dt.toUTC().toString(Qt::ISODate), QString::fromLatin1(c.utc));
        // Read as a record's field and saved again.
        TMyDataUtils read;
        read.setText(QStringLiteral("When=") + QString::fromLatin1(c.text));
        QDateTime field;
        read.SetDT(QStringLiteral("When"), field, QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
        TMyDataUtils saved;
        saved.AddDT(QStringLiteral("When"), field);
        EXPECT_EQ(saved.value(QStringLiteral("When")), QString::fromLatin1(c.written));
    }
}

// Every skip of 1950 to 2049 in three zones, in this program's form, ISO
// 8601 and the locale's: the day stays, at the instant the clock jumped.
TEST(MyDataUtils, EverySkippedWallTimeKeepsItsDay)
{
    ZoneAndLocale restore;
    const QDateTime from(QDate(1950, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2050, 1, 1), QTime(0, 0), Qt::UTC);
    for (const char* zone : {"Europe/Berlin", "America/New_York", "America/Sao_Paulo"}) {
        ZoneAndLocale::set(zone, "de_DE");
        const QTimeZone tz(zone);
        ASSERT_TRUE(tz.isValid()) << zone;
        int skips = 0;
        for (const QTimeZone::OffsetData& t : tz.transitions(from, to)) {
            const int before = tz.offsetFromUtc(t.atUtc.addSecs(-1));
            if (t.offsetFromUtc <= before)
                continue;
            ++skips;
            // The middle of the skipped wall times.
            const QDateTime wall = t.atUtc.addSecs(before + (t.offsetFromUtc - before) / 2);
            const QDate day = wall.date();
            const QTime time = wall.time();
            const QString texts[] = {
                day.toString(QStringLiteral("M/d/yyyy")) + u' ' +
                    time.toString(QStringLiteral("h:mm:ss AP")),
                day.toString(Qt::ISODate) + u'T' + time.toString(Qt::ISODate),
                day.toString(QStringLiteral("dd.MM.yyyy")) + u' ' +
                    time.toString(QStringLiteral("HH:mm:ss")),
            };
            for (const QString& text : texts) {
                SCOPED_TRACE(testing::Message() << zone << " " << text.toStdString());
                const QDateTime dt = recordDateTimeFromText(text);
                ASSERT_TRUE(dt.isValid());
                EXPECT_EQ(dt.date(), day);
                EXPECT_EQ(dt.toUTC().toString(Qt::ISODate), t.atUtc.toString(Qt::ISODate));
            }
        }
        EXPECT_GT(skips, 20) << zone;
    }
}

TEST(MyDataUtils, WritersAndTheBareNameRule)
{
    TMyDataUtils d;
    d.AddStr("Name", "");       // appended even when empty
    d.AddStr("Name", "second"); // no bare line: a second line follows
    d.AddInt("Count", 3);
    d.AddBool("Flag", true);
    d.AddDT("When", QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 589)));
    d.AddDT("Day", QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
    d.AddInt("name", 7); // replaces the first line for the name in place, with this spelling
    d.AddStr("Note", "two\r\nlines");
    EXPECT_EQ(d.lines(),
              QStringList({"name=7", "Name=second", "Count=3", "Flag=1",
                           "When=3/14/2026 9:26:53 AM", "Day=3/15/2026", "Note=two lines"}));

    // With a line holding just the name, AddStr sets the value like AddInt.
    TMyDataUtils bare;
    bare.setText(QStringLiteral("key\r\nKey=old\r\nother=1\r\n"));
    bare.AddStr("KEY", "new");
    EXPECT_EQ(bare.lines(), QStringList({"key", "KEY=new", "other=1"}));
    bare.AddStr("Key", "");
    EXPECT_EQ(bare.lines(), QStringList({"key", "other=1"}));
    bare.AddStr("key", "again");
    EXPECT_EQ(bare.lines(), QStringList({"key", "other=1", "key=again"}));
}
