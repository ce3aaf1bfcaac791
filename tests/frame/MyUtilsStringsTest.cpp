/*
 * Checks the string helpers with table-driven cases: word casing and blank collapsing, ampersand
 * doubling, number and text lookup after a key, delimited fields and list membership, bit setting
 * and testing, and date formatting under the US or the user's locale. Each table row pairs an
 * input with its expected results, and the input is streamed into the failure message so a failing
 * row can be told apart. The date test changes the process-wide default QLocale and puts the old
 * one back with a scope guard, so later tests do not run under German.
 */
#include "frame/MyUtilsStrings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QScopeGuard>

using namespace qs;

TEST(MyUtilsStrings, ProperCaseBlanksAndAmpersands)
{
    // Each row gives one input with its expected ProperCase and CollapseBlanks results; the second
    // row shows that a run of blanks shrinks to one blank, at the ends as well as inside.
    const struct {
        const char* in;
        const char* proper;
        const char* collapsed;
    } cases[] = {
        {"hELLO wORLD", "Hello World", "hELLO wORLD"},
        {"  two  blanks ", "  Two  Blanks ", " two blanks "},
        {"x-ray\tTEAM", "X-ray\tteam", "x-ray\tTEAM"},  // only a blank starts a word
        {"\xC3\xA9LAN \xC3\x89t\xC3\xA9", "\xC3\xA9lan \xC3\x89t\xC3\xA9", "\xC3\xA9LAN \xC3\x89t\xC3\xA9"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProperCase(QString::fromUtf8(c.in)), QString::fromUtf8(c.proper)) << c.in;
        EXPECT_EQ(CollapseBlanks(QString::fromUtf8(c.in)), QString::fromUtf8(c.collapsed)) << c.in;
    }
    // Every ampersand is doubled, wherever it stands: the pair in the middle becomes four and the
    // one at the very end becomes two.
    EXPECT_EQ(EscapeAmpersands(QStringLiteral("R&D && Co&")), QStringLiteral("R&&D &&&& Co&&"));
}

TEST(MyUtilsStrings, ValuesAfterKeys)
{
    // Key matching here ignores case, so '-L' finds '-l5', and a minus right after the key is read
    // as part of the number; when no digits follow the key directly, or the key is empty, the
    // result is 0.
    const struct {
        const char* text;
        const char* key;
        int value;
    } ints[] = {
        {"run -l5 -x", "-L", 5},
        {"run -x -L12", "-L", 12},
        {"-l-7", "-L", -7},
        {"-L 5", "-L", 0},      // the value must follow the key directly
        {"-Lfive", "-L", 0},
        {"no key", "-L", 0},
        {"-L5", "", 0},
    };
    for (const auto& c : ints)
        EXPECT_EQ(GetIntAfterKey(QString::fromUtf8(c.text), QString::fromUtf8(c.key)), c.value) << c.text;
    // A long text without blanks still gives the whole number.
    EXPECT_EQ(GetIntAfterKey(QString(120, u'x') + QStringLiteral("-L123456"), QStringLiteral("-l")), 123456);

    // The text after the key loses the blank before it and the trailing blanks but keeps the blank
    // inside the name.
    EXPECT_EQ(GetTextAfterKey(QStringLiteral("Name: Ann Lee  "), QStringLiteral("Name:")), QStringLiteral("Ann Lee"));
    // Unlike GetIntAfterKey, this lookup matches the key with its case, so a lower-case key misses
    // and a null QString comes back.
    EXPECT_EQ(GetTextAfterKey(QStringLiteral("Name: Ann"), QStringLiteral("name:")), QString());
    // An empty key gives a null QString rather than the whole text.
    EXPECT_EQ(GetTextAfterKey(QStringLiteral("Name: Ann"), QString()), QString());
}

TEST(MyUtilsStrings, DelimitedFields)
{
    // Indices count from 1 and fields come back trimmed; an index past the last field gives empty;
    // an index of 0 or below returns the whole text (trimmed in the -1 row) when the delimiter
    // occurs but empty when it does not; a text without the delimiter is returned untouched,
    // blanks included, as field 1.
    const struct {
        const char* text;
        int index;
        const char* field;
    } cases[] = {
        {"a; b; c", 2, "b"},   {"a; b; c", 3, "c"}, {"a; b; c", 4, ""},
        {"a; b; c", 0, "a; b; c"}, {" a; b ", -1, "a; b"},
        {" plain ", 1, " plain "}, {" plain ", 2, ""}, {" plain ", 0, ""},
        {";", 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDelimitedField(QString::fromUtf8(c.text), c.index, QStringLiteral(";")),
                  QString::fromUtf8(c.field))
            << c.text << " #" << c.index;

    // Membership compares whole fields, trimmed of blanks ('a, b, c' holds 'c') and with case ('B'
    // is not in 'a,b'); a longer field such as 'bc' or 'b1' does not match, an item holding the
    // delimiter is not found, and an empty item or list gives false.
    const struct {
        const char* item;
        const char* list;
        bool in;
    } lists[] = {
        {"b", "a, b, c", true}, {"a", "a, b, c", true},  {"c", "a, b, c", true},
        {"b", "b", true},       {"b", "a,bc", false},    {"b,c", "a,b,c", false},
        {"B", "a,b", false},    {"", "a,b", false},      {"b", "", false},
        {"b", "ab,cb", false},  {"b", "x,b1,b", true},   // the last field, after an earlier near match
    };
    for (const auto& c : lists)
        EXPECT_EQ(IsInDelimitedList(QString::fromUtf8(c.item), QString::fromUtf8(c.list), QStringLiteral(",")), c.in)
            << c.item << " in " << c.list;
    // With an empty delimiter the check fails even when the item equals the whole list.
    EXPECT_FALSE(IsInDelimitedList(QStringLiteral("b"), QStringLiteral("b"), QString()));
}

TEST(MyUtilsStrings, BitsOutsideTheWordChangeNothing)
{
    // Bits are numbered 0 to 31, and on counts as true only when it equals 1; for example 5 is
    // binary 101, so clearing bit 2 leaves 1. A bit of 32, 40 or -1 returns the value unchanged
    // and reads as not set. IsBitSet is checked against the original value, not the result.
    const struct {
        int value;
        int bit;
        int on;
        int result;
        bool wasSet;
    } cases[] = {
        {0, 0, 1, 1, false},
        {5, 2, 0, 1, true},
        {5, 2, 2, 1, true},  // anything but 1 clears
        {0, 31, 1, static_cast<int>(0x80000000u), false},
        {-1, 31, 0, 0x7FFFFFFF, true},  // bit 31 is the sign bit
        {7, 32, 0, 7, false},
        {7, 40, 1, 7, false},
        {7, -1, 0, 7, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetBit(c.value, c.bit, c.on), c.result) << c.value << " bit " << c.bit;
        EXPECT_EQ(IsBitSet(c.value, c.bit), c.wasSet) << c.value << " bit " << c.bit;
    }
    // Any non-zero value, a negative one included, counts as true.
    EXPECT_TRUE(IntToBool(-3));
    EXPECT_FALSE(IntToBool(0));
    EXPECT_EQ(BoolToInt(true), 1);
}

TEST(MyUtilsStrings, DateTextsUnderUserOrUSLocale)
{
    // Without the user's locale the US form is used: month first, no zero padding and a 12-hour
    // clock, so 15:06:07 on day 4 of month 3 reads '3/4/2026 3:06:07 PM'.
    const QDateTime when(QDate(2026, 3, 4), QTime(15, 6, 7));
    EXPECT_EQ(DateTimeToStrLocale(false, when), QStringLiteral("3/4/2026 3:06:07 PM"));
    EXPECT_EQ(DateToStrLocale(false, when), QStringLiteral("3/4/2026"));
    // In this pattern 'nn' means minutes and 'hh' the 24-hour hour; fields are zero-padded and the
    // slashes come out as dashes.
    EXPECT_EQ(FormatDateTimeDashed(QStringLiteral("mm/dd/yyyy hh:nn"), false, when),
              QStringLiteral("03-04-2026 15:06"));
    EXPECT_EQ(FormatDateTimeLocale(QStringLiteral("mmmm"), false, when), QStringLiteral("March"));

    // The user's locale decides the rest; slashes from a separator become dashes too.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    // With the user's locale on, the German short form puts the day first and uses a two-digit
    // year.
    EXPECT_EQ(DateToStrLocale(true, when), QStringLiteral("04.03.26"));
    EXPECT_EQ(DateTimeToStrLocale(true, when), QStringLiteral("04.03.26 15:06:07"));
    EXPECT_EQ(FormatDateTimeLocale(QStringLiteral("mmmm"), true, when), QStringLiteral("M\u00E4rz"));
    // Passing false still gives the English month name while German is the default, so the flag,
    // not the default locale, picks the language.
    EXPECT_EQ(FormatDateTimeLocale(QStringLiteral("mmmm"), false, when), QStringLiteral("March"));
}
