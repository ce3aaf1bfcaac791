// The generic record reader and writer and the block rules every record
// text of the data model relies on.
#include "data/store/RecordTable.h"
#include "data/core/DataModel.h"
#include "platform/Clock.h"

#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// Holds one field of each kind the table maps, plus Untouched, which no table entry names, so the
// tests can tell which members ReadBlock and WriteBlock reach.
struct TRecSample {
    int Count = 0;
    bool Enabled = false;
    QString Name;
    QDateTime Stamp;
    double Ratio = 0;
    int Width = 0;
    QString Password;
    int Untouched = 0; // not in the table
};

// Each entry ties a key to a member and its default. Stamp has no default, and Width gets its
// default from a function of the DataModel passed to the read, 100 without one. Password carries
// ffSecret, which the tests show is written with an empty value and read back empty whatever the
// text holds.
const RecordTable<TRecSample>& sampleTable()
{
    // Built once, on the first call, and shared by every test.
    static const RecordTable<TRecSample> table{
        {"Count", &TRecSample::Count, 7},
        {"Enabled", &TRecSample::Enabled, true},
        {"Name", &TRecSample::Name, "none"},
        {"Stamp", &TRecSample::Stamp},
        {"Ratio", &TRecSample::Ratio, 1.5},
        {"Width", &TRecSample::Width,
         [](const DataModel* m) { return m ? m->ScaleByDpi(100) : 100; }},
        {"Password", &TRecSample::Password, {}, ffSecret},
    };
    return table;
}

// Adds the [Sample] header so callers pass only key lines. Untouched is set to 42 before a read
// with the new flag off, so a test can see that members outside the table keep their value.
TRecSample readSample(const QString& body, const DataModel* ctx = nullptr)
{
    TRecSample r;
    r.Untouched = 42;
    ReadBlock(QStringLiteral("[Sample]\r\n") + body, QStringLiteral("[Sample]"), r, sampleTable(),
              false, ctx);
    return r;
}

TEST(RecordTable, WritesEveryFieldInTableOrder)
{
    TRecSample r;
    r.Count = -3;
    r.Enabled = true;
    r.Name = QStringLiteral("Ann");
    r.Stamp = QDateTime(QDate(2026, 5, 4), QTime(13, 2, 1));
    r.Ratio = 0.25;
    r.Width = 120;
    r.Password = QStringLiteral("hunter2");
    const QString text = WriteBlock(QStringLiteral("[Sample]"), r, sampleTable());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Nine parts: the header, seven fields in table order, and an empty string after the final CR
    // LF, since every line, the last included, ends with one.
    ASSERT_EQ(lines.size(), 9) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("[Sample]"));
    EXPECT_EQ(lines[1], QStringLiteral("Count=-3"));
    EXPECT_EQ(lines[2], QStringLiteral("Enabled=1"));
    EXPECT_EQ(lines[3], QStringLiteral("Name=Ann"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Stamp=")));
    EXPECT_EQ(lines[5], QStringLiteral("Ratio=0.25"));
    EXPECT_EQ(lines[6], QStringLiteral("Width=120"));
    // The secret never reaches the text.
    EXPECT_EQ(lines[7], QStringLiteral("Password="));
    EXPECT_EQ(lines[8], QString());

    TRecSample back;
    // Read back with the new flag on; every field but Password returns as written.
    ReadBlock(text, QStringLiteral("[Sample]"), back, sampleTable(), true);
    EXPECT_EQ(back.Count, -3);
    EXPECT_TRUE(back.Enabled);
    EXPECT_EQ(back.Name, QStringLiteral("Ann"));
    EXPECT_EQ(back.Stamp, r.Stamp);
    EXPECT_DOUBLE_EQ(back.Ratio, 0.25);
    EXPECT_EQ(back.Width, 120);
    EXPECT_TRUE(back.Password.isEmpty());
}

TEST(RecordTable, ReadingRules)
{
    // Keys without case, the first line wins, values untrimmed for strings.
    TRecSample r = readSample(QStringLiteral("count=5\r\nCOUNT=9\r\nname= Bob \r\nRatio=2\r\n"));
    // COUNT=9 is ignored because the first line with a matching key wins.
    EXPECT_EQ(r.Count, 5);
    EXPECT_EQ(r.Name, QStringLiteral(" Bob "));
    // Missing, empty or unparsable values give the defaults; unlisted fields stay.
    r = readSample(QStringLiteral("Count=x\r\nName=\r\nRatio=2,5\r\nPassword=leak\r\n"));
    // Every value here fails to give a value. x is no number, the empty Name falls to none, and
    // 2,5 is not taken as a number, so each member takes the table default; Width, with no
    // context, is 100.
    EXPECT_EQ(r.Count, 7);
    EXPECT_TRUE(r.Enabled);
    EXPECT_EQ(r.Name, QStringLiteral("none"));
    EXPECT_DOUBLE_EQ(r.Ratio, 1.5);
    EXPECT_TRUE(r.Password.isEmpty());
    EXPECT_EQ(r.Untouched, 42);
    EXPECT_EQ(r.Width, 100);
    // A date-time without a usable value is "now".
    ManualClock fake;
    ScopedClock scoped(fake);
    // Stamp has no default, so an unreadable value falls to the clock's now, which the ScopedClock
    // makes the ManualClock's fixed time.
    EXPECT_EQ(readSample(QStringLiteral("Stamp=soon\r\n")).Stamp, fake.now());
}

TEST(RecordTable, DateTimesWithTheirOwnOffsetAreWrittenAsLocalTime)
{
    // The tests run in Europe/Berlin (UTC+2 in June); the written form has
    // no offset and reads back as local time.
    struct Case {
        const char* read;
        const char* written;
    } cases[] = {
        {"2025-06-01T10:00:00Z", "Stamp=6/1/2025 12:00:00 PM"},
        {"2025-06-01T10:00:00+05:00", "Stamp=6/1/2025 7:00:00 AM"},
        {"2025-05-31T22:00:00Z", "Stamp=6/1/2025"},
        {"2025-06-01T10:00:00", "Stamp=6/1/2025 10:00:00 AM"},
    };
    // Each case reads a stamp, writes the block and reads it again. The written form must be an
    // exact line of the output and must read back to the same instant. Offsets become local time,
    // and the third case lands exactly on local midnight, where only the date is written.
    for (const Case& c : cases) {
        const TRecSample r = readSample(QStringLiteral("Stamp=") + c.read);
        const QString text = WriteBlock(QStringLiteral("[Sample]"), r, sampleTable());
        EXPECT_TRUE(text.split(QStringLiteral("\r\n")).contains(QString::fromLatin1(c.written)))
            << c.read << "\n"
            << text.toStdString();
        TRecSample back;
        ReadBlock(text, QStringLiteral("[Sample]"), back, sampleTable(), true);
        EXPECT_EQ(back.Stamp, r.Stamp) << c.read;
    }
}

TEST(RecordTable, BooleanValues)
{
    struct Case {
        const char* value;
        bool expected;
    };
    // The field's default is true, so "yes" and "" show up as true.
    const Case cases[] = {{"1", true},      {"2", true},    {"-1", true},
                          {"0", false},     {"True", true}, {"false", false},
                          {"FALSE", false}, {"yes", true},  {"", true}};
    for (const Case& c : cases) {
        // Any nonzero number reads as true, and the words true and false match in any letter case.
        EXPECT_EQ(readSample(QStringLiteral("Enabled=%1\r\n").arg(QLatin1String(c.value))).Enabled,
                  c.expected)
            << c.value;
    }
    TRecSample r;
    r.Enabled = true;
    // With the new flag off, an explicit 0 still overrides a true already in the record.
    ReadBlock(QStringLiteral("[Sample]\r\nEnabled=0\r\n"), QStringLiteral("[Sample]"), r,
              sampleTable(), false);
    EXPECT_FALSE(r.Enabled);
}

TEST(RecordTable, NewFlagResetsFieldsOutsideTheTable)
{
    TRecSample r;
    r.Untouched = 42;
    // With the new flag on the record is reset first: Untouched drops from 42 to 0, and Count
    // takes the table default 7 although no key is present.
    ReadBlock(QStringLiteral("[Sample]\r\n"), QStringLiteral("[Sample]"), r, sampleTable(), true);
    EXPECT_EQ(r.Untouched, 0);
    EXPECT_EQ(r.Count, 7);
}

TEST(RecordTable, DefaultFromTheContext)
{
    DataModel model(test::DataModelBuilder().dpi(144).services());
    // At 144 dpi the context's ScaleByDpi(100) gives 150 as the Width default; a value in the
    // text, 80, still wins over it.
    EXPECT_EQ(readSample(QString(), &model).Width, 150);
    EXPECT_EQ(readSample(QStringLiteral("Width=80\r\n"), &model).Width, 80);
}

TEST(RecordTable, LineBreaksInValuesNeverStartALine)
{
    TRecSample r;
    r.Name = QStringLiteral("x\r\nCount=99\nPath=/etc\r");
    r.Stamp = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QString text = WriteBlock(QStringLiteral("[Sample]"), r, sampleTable());
    // Eight CR LF pairs and eight line feeds in all, one for the header and one for each of the
    // seven fields, so none of the breaks in Name reached the text as a raw line break.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 8);
    EXPECT_EQ(text.count(u'\n'), 8);
    TRecSample back;
    ReadBlock(text, QStringLiteral("[Sample]"), back, sampleTable(), true);
    // Count is the written 0, not the 99 from inside Name, which shows that the value did not
    // start a line of its own.
    EXPECT_EQ(back.Count, 0);
    EXPECT_TRUE(back.Name.startsWith(u'x'));
}

TEST(RecordTable, SectionsMatchWholeLinesOnly)
{
    const QString text = QStringLiteral("[Cabinet]\r\nName=a[Drawers]b\r\nPath=/p\r\n\r\n"
                                        "[Drawers]\r\nA|/a\r\n  [Other]  \r\nB|/b\r\n");
    // A header inside a value neither starts nor cuts a block.
    EXPECT_EQ(SectionText(text, QStringLiteral("[Cabinet]"), SectionMode::Block),
              QStringLiteral("Name=a[Drawers]b\r\nPath=/p"));
    // The [Drawers] block ends at the indented [Other] line, so a header is found even with spaces
    // around it. Rest runs past that line to the end of the text, and WithHeader joins the header
    // to the block with a single line feed.
    EXPECT_EQ(SectionText(text, QStringLiteral("[Drawers]"), SectionMode::Block),
              QStringLiteral("A|/a"));
    EXPECT_EQ(SectionText(text, QStringLiteral("[Drawers]"), SectionMode::Rest),
              QStringLiteral("A|/a\r\n  [Other]  \r\nB|/b"));
    EXPECT_EQ(SectionText(text, QStringLiteral("[Drawers]"), SectionMode::WithHeader),
              QStringLiteral("[Drawers]\nA|/a"));
    // Headers keep their letter case; a missing one gives nothing (or itself).
    EXPECT_FALSE(HasSection(text, QStringLiteral("[cabinet]")));
    EXPECT_TRUE(SectionText(text, QStringLiteral("[cabinet]"), SectionMode::Block).isEmpty());
    EXPECT_EQ(SectionText(text, QStringLiteral("[POLData]"), SectionMode::WithHeader),
              QStringLiteral("[POLData]"));
    // The header counts only as a line of its own, not inside a key's value.
    EXPECT_FALSE(HasSection(QStringLiteral("Name=[Drawers]\r\n"), QStringLiteral("[Drawers]")));
}

} // namespace
} // namespace qs
