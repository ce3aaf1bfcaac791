// The bulk-guest import without widgets: splitting lines, reading files,
// mapping fields to grid columns, and validating grid rows.
#include "portal/PortalAddMultiImport.h"

#include "platform/TextCodec.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// Collects the field texts of one parsed line, in order.
QStringList values(const TRecLine& line)
{
    QStringList out;
    for (const TRecLineItem& item : line.Items)
        out.append(item.Value);
    return out;
}

// Applies the one-line overload to every line.
QList<QStringList> values(const TRecLines& lines)
{
    QList<QStringList> out;
    for (const TRecLine& line : lines)
        out.append(values(line));
    return out;
}

TEST(BulkImportSplit, FieldsOfOneLine)
{
    const struct {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"Ann\tSmith, Jr.\tann@x.com", {"Ann", "Smith, Jr.", "ann@x.com"}}, // tab wins over comma
        {"\"Smith, Ann\",ann@x.com", {"Smith, Ann", "ann@x.com"}},
        {"\"say \"\"hi\"\"\",b", {"say \"hi\"", "b"}},
        {"\"a\tb\"\tc", {"a\tb", "c"}},
        {" a , b ", {" a ", " b "}},   // blanks do not separate
        {"a,,b,", {"a", "", "b", ""}}, // empty fields keep their place
        {"ab\"c,d", {"ab\"c", "d"}},   // a quote inside a field is text
        {"\"open,d", {"open,d"}},      // unclosed quote runs to the end
        {"\"q\"x,y", {"qx", "y"}},     // text after the closing quote is kept
        {"\"\",x", {"", "x"}},
        {"", {""}},
    };
    // Each line is split on its own; the separator and quoting rules are those shown in the table.
    for (const auto& c : cases)
        EXPECT_EQ(values(SplitImportLine(QString::fromUtf8(c.line))), c.fields) << c.line;
}

TEST(BulkImportSplit, ALineBeyondTheFieldLimitIsNotSplitFurther)
{
    // A megabyte of commas yields one field past the limit, not a million.
    const TRecLine line = SplitImportLine(QString(1024 * 1024, u','));
    EXPECT_EQ(line.Items.size(), kMaxImportFields + 1);
    // The second argument sets the limit; four fields with a limit of 2 end as three items.
    EXPECT_EQ(SplitImportLine(QStringLiteral("a,b,c,d"), 2).Items.size(), 3);
    // One over-long line makes the whole text fail, even after a valid line.
    EXPECT_EQ(ParseImportText(QStringLiteral("a,b\n") + QString(1024 * 1024, u',')).error,
              ImportError::TooManyFields);
}

// Lines end at \r\n, \r or \n. Blank-only lines are dropped, and a kept line is trimmed at its
// ends before splitting, although blanks inside fields stay. A quote never joins two lines.
TEST(BulkImportSplit, WholeText)
{
    const struct {
        const char* text;
        QList<QStringList> lines;
    } cases[] = {
        {"", {}},
        {" \r\n\r\n", {}},
        {"\r\n\r\n  a,b  \r\n\r\n", {{"a", "b"}}},
        {"a\r\nb\rc\nd", {{"a"}, {"b"}, {"c"}, {"d"}}},          // mixed line ends
        {"a,b\n\n   \nc,d", {{"a", "b"}, {"c", "d"}}},           // blank lines carry no guest
        {"a,b,c\nd\ne,f", {{"a", "b", "c"}, {"d"}, {"e", "f"}}}, // ragged rows
        {"x\t\"y\nz", {{"x", "y"}, {"z"}}},                      // a stray quote stays in its line
    };
    for (const auto& c : cases) {
        const ImportResult r = ParseImportText(QString::fromUtf8(c.text));
        EXPECT_EQ(r.error, ImportError::None) << c.text;
        EXPECT_EQ(values(r.lines), c.lines) << c.text;
    }
}

// Each file holds the same two lines in another encoding: UTF-8 with or without a BOM, UTF-16 in
// either byte order, and the ANSI code page. Every one must decode to the same fields, non-ASCII
// letters included.
TEST(BulkImportFile, EncodingFromByteOrderMarkElseUtf8ElseWindows1252)
{
    const QString name = QStringLiteral("Zoë Müller");
    const QString text = QStringLiteral("Name,Email\r\n") + name + QStringLiteral(",zoe@x.com\r\n");
    const struct {
        const char* file;
        QByteArray bytes;
    } cases[] = {
        {"utf8.csv", text.toUtf8()},
        {"utf8bom.csv", text::encode(text, text::Encoding::Utf8Bom)},
        {"utf16le.txt", text::encode(text, text::Encoding::Utf16LE)},
        {"utf16be.txt", text::encode(text, text::Encoding::Utf16BE)},
        {"ansi.csv", text::toAnsi(text)},
    };
    for (const auto& c : cases) {
        const ImportResult r =
            ReadImportFile(test::writeFile(QString::fromLatin1(c.file), c.bytes));
        ASSERT_EQ(r.error, ImportError::None) << c.file;
        EXPECT_EQ(values(r.lines), (QList<QStringList>{{"Name", "Email"}, {name, "zoe@x.com"}}))
            << c.file;
    }
}

// Exactly kMaxImportBytes is accepted and one byte more is TooLarge. kMaxImportLines + 1 lines is
// too many. A line of kMaxImportFields + 1 fields fails, while one of exactly kMaxImportFields
// passes. Any error comes with no lines and a non-empty message.
TEST(BulkImportFile, RefusesWhatIsTooBigOrUnreadable)
{
    QByteArray atLimit(kMaxImportBytes, 'a');
    for (qsizetype i = 1000; i < atLimit.size(); i += 1000)
        atLimit[i] = '\n';
    QByteArray manyLines;
    // The loop runs kMaxImportLines + 1 times, one line each.
    for (int i = 0; i <= kMaxImportLines; ++i)
        manyLines += "a,b\n";
    const struct {
        const char* file;
        QByteArray bytes;
        ImportError error;
    } cases[] = {
        {"limit.csv", atLimit, ImportError::None},
        {"over.csv", atLimit + 'a', ImportError::TooLarge},
        {"lines.csv", manyLines, ImportError::TooManyLines},
        {"fields.csv", "a,b\n" + QByteArray(kMaxImportFields, ','), ImportError::TooManyFields},
        {"fieldsok.csv", QByteArray(kMaxImportFields - 1, ','), ImportError::None},
    };
    for (const auto& c : cases) {
        const ImportResult r =
            ReadImportFile(test::writeFile(QString::fromLatin1(c.file), c.bytes));
        EXPECT_EQ(r.error, c.error) << c.file;
        if (r.error != ImportError::None) {
            EXPECT_TRUE(r.lines.isEmpty()) << c.file;
            EXPECT_FALSE(ImportErrorText(r.error).isEmpty());
        }
    }
    // A file under a folder that is not created must come back Unreadable.
    EXPECT_EQ(
        ReadImportFile(test::tempPath(QStringLiteral("none")) + QStringLiteral("/x.csv")).error,
        ImportError::Unreadable);
}

// ImportTotal(lines, useFirstRow) leaves out the header line unless the first row is used, and
// never goes below 0: one line without the header counts 0.
TEST(BulkImportMapping, TotalCountsTheHeaderOnlyWhenTheFirstRowIsUsed)
{
    EXPECT_EQ(ImportTotal(0, false), 0);
    EXPECT_EQ(ImportTotal(0, true), 0);
    EXPECT_EQ(ImportTotal(1, false), 0);
    EXPECT_EQ(ImportTotal(3, false), 2);
    EXPECT_EQ(ImportTotal(3, true), 3);
}

TEST(BulkImportMapping, LinesBecomeRows)
{
    // Blank lines before the header still count in the lines' numbers.
    const TRecLines lines =
        ParseImportText(QStringLiteral("\r\n\nName,Email,Folder,Up\n"
                                       "Ann,ann@x.com,Ann's,T\n"
                                       "Bob,bob@x.com\n" // line 5 lacks the folder field
                                       "\n"
                                       "Cy,cy@x.com,Cy,no\n"))
            .lines;
    using Rows = BulkGuestRows;
    using Skipped = QList<SkippedImportLine>;
    const auto mapping = [](std::array<int, kBulkColumnCount> f, bool first) {
        ImportMapping m;
        m.field = f;
        m.useFirstRow = first;
        return m;
    };
    // field gives each grid column a 1-based field of the line, with 0 meaning unmapped. A line
    // lacking the highest field asked for is skipped and reported as {line, fields held, fields
    // needed}. Bob holds 2 fields but Upload asks for field 4, which gives {5, 2, 4}. One field
    // may fill several columns.
    const struct {
        const char* what;
        ImportMapping m;
        Rows rows;
        Skipped skipped;
    } cases[] = {
        {"nothing chosen", mapping({0, 0, 0, 0, 0}, false), {}, {}},
        {"name and e-mail, header skipped",
         mapping({1, 2, 0, 0, 0}, false),
         {{"Ann", "ann@x.com", "", "", ""},
          {"Bob", "bob@x.com", "", "", ""},
          {"Cy", "cy@x.com", "", "", ""}},
         {}},
        {"header used",
         mapping({1, 2, 0, 0, 0}, true),
         {{"Name", "Email", "", "", ""},
          {"Ann", "ann@x.com", "", "", ""},
          {"Bob", "bob@x.com", "", "", ""},
          {"Cy", "cy@x.com", "", "", ""}},
         {}},
        {"short line skipped and named, no row left empty",
         mapping({1, 2, 0, 3, 4}, false),
         {{"Ann", "ann@x.com", "", "Ann's", "T"}, {"Cy", "cy@x.com", "", "Cy", "no"}},
         {{5, 2, 4}}},
        {"one field to two columns, swapped order",
         mapping({2, 1, 2, 0, 0}, false),
         {{"ann@x.com", "Ann", "ann@x.com", "", ""},
          {"bob@x.com", "Bob", "bob@x.com", "", ""},
          {"cy@x.com", "Cy", "cy@x.com", "", ""}},
         {}},
    };
    // Every case maps the same parsed lines.
    for (const auto& c : cases) {
        const ImportRows imported = MapImportLines(lines, c.m);
        EXPECT_EQ(imported.rows, c.rows) << c.what;
        EXPECT_EQ(imported.skipped, c.skipped) << c.what;
    }

    // A header alone, or only short lines, still give the grid its one row.
    EXPECT_EQ(MapImportLines(ParseImportText(QStringLiteral("Name,Email")).lines,
                             mapping({1, 2, 0, 0, 0}, false))
                  .rows,
              Rows{BulkGuestRow{}});
    // "Ann" holds one field where two are needed, so it is skipped and only the empty row is left.
    EXPECT_EQ(MapImportLines(ParseImportText(QStringLiteral("Name,Email\nAnn")).lines,
                             mapping({1, 2, 0, 0, 0}, false))
                  .rows,
              Rows{BulkGuestRow{}});
}

TEST(BulkImportMapping, SkippedLinesAreNamedUpToALimit)
{
    EXPECT_EQ(
        SkippedLinesText({{4, 2, 3}}),
        QStringLiteral(
            "1 line of the file was not imported: it holds fewer fields than the chosen columns "
            "need.\n\nLine 4: 2 of 3 fields"));
    QList<SkippedImportLine> many;
    for (int i = 1; i <= 25; ++i)
        many.append({i + 1, 1, 2});
    const QString text = SkippedLinesText(many);
    EXPECT_TRUE(text.startsWith(QStringLiteral("25 lines of the file were not imported")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nLine 21: 1 of 2 fields\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Line 22:"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n... and 5 more"))) << text.toStdString();
}

// "true" in any case, "t" in any case, or exactly "1" count as an upload; nothing is trimmed, so "
// t" and "11" do not.
TEST(BulkValidation, UploadText)
{
    for (const char* yes : {"True", "true", "TRUE", "T", "t", "1"})
        EXPECT_TRUE(IsUploadText(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"yes", "0", "", " t", "False", "11"})
        EXPECT_FALSE(IsUploadText(QString::fromLatin1(no))) << no;
}

// Each row yields one flag per column. A blank name fails, while "New Name" itself does not. An
// empty e-mail fails. A password is checked only while its column is shown, and fails when empty
// or holding a blank. A folder is checked only with folders on, and an empty one passes. The
// upload text never fails. ok is true exactly when nothing is flagged.
TEST(BulkValidation, FailingCellsPerRowAndColumn)
{
    using Marks = std::array<bool, kBulkColumnCount>;
    const Marks none{};
    const struct {
        const char* what;
        BulkGuestRow row;
        bool password, folders;
        Marks failed;
    } cases[] = {
        {"valid", {"Ann", "ann@x.com", "", "", ""}, false, false, none},
        {"new name without e-mail",
         {"New Name", "", "", "", ""},
         false,
         false,
         {false, true, false, false, false}},
        {"blank name",
         {"  ", "ann@x.com", "", "", ""},
         false,
         false,
         {true, false, false, false, false}},
        {"blank in password",
         {"Ann", "ann@x.com", "a b", "", ""},
         true,
         false,
         {false, false, true, false, false}},
        {"empty password",
         {"Ann", "ann@x.com", "", "", ""},
         true,
         false,
         {false, false, true, false, false}},
        {"blanks for a password",
         {"Ann", "ann@x.com", "  ", "", ""},
         true,
         false,
         {false, false, true, false, false}},
        {"hidden password is not checked", {"Ann", "ann@x.com", "a b", "", ""}, false, false, none},
        {"hidden empty password is not checked",
         {"Ann", "ann@x.com", "", "", ""},
         false,
         false,
         none},
        {"bad folder",
         {"Ann", "ann@x.com", "", "a/b", ""},
         false,
         true,
         {false, false, false, true, false}},
        {"empty folder passes", {"Ann", "ann@x.com", "", "", "x"}, false, true, none},
        {"hidden folder is not checked", {"Ann", "ann@x.com", "", "a/b", ""}, false, false, none},
    };
    for (const auto& c : cases) {
        const BulkValidation v = ValidateBulkRows({c.row}, c.password, c.folders);
        ASSERT_EQ(v.failed.size(), 1);
        EXPECT_EQ(v.failed[0], c.failed) << c.what;
        EXPECT_EQ(v.ok, c.failed == none) << c.what;
        ASSERT_EQ(v.shares.size(), 1) << "failing rows are kept too";
    }
    // A three-field row still validates, and the empty password gets its own reason.
    const BulkValidation empty = ValidateBulkRows({{"Ann", "ann@x.com", ""}}, true, false);
    EXPECT_EQ(empty.reasons[0][bcPassword], QStringLiteral("The guest needs a password."));
}

// Hidden columns are read as empty. The name is cut to 100 characters and the folder to 255. Every
// share gets FolderID 0 and SendEmail false.
TEST(BulkValidation, SharesReadOnlyVisibleColumnsAndCutTexts)
{
    const QString longName(150, u'n');
    const QString longFolder(300, u'f');
    const BulkGuestRows rows{{longName, "ann@x.com", "secret", longFolder, "t"}};

    const TRecShare hidden = ValidateBulkRows(rows, false, false).shares.value(0);
    EXPECT_EQ(hidden.GuestName, longName.left(100));
    EXPECT_EQ(hidden.Email, QStringLiteral("ann@x.com"));
    EXPECT_TRUE(hidden.Password.isEmpty());
    EXPECT_TRUE(hidden.FolderName.isEmpty());
    EXPECT_FALSE(hidden.Uploads);

    const TRecShare shown = ValidateBulkRows(rows, true, true).shares.value(0);
    EXPECT_EQ(shown.Password, QStringLiteral("secret"));
    EXPECT_EQ(shown.FolderName, longFolder.left(255));
    EXPECT_TRUE(shown.Uploads);
    EXPECT_EQ(shown.FolderID, 0);
    EXPECT_FALSE(shown.SendEmail);
}

// E-mails are compared without case. Each duplicate row is flagged, and its reason lists the other
// rows by 1-based number; a row with a unique address gets no mark and an empty reason.
TEST(BulkValidation, RowsWithTheSameEmailAreAllMarked)
{
    const BulkGuestRows rows{{"Ann", "ann@x.com", "", "", ""},
                             {"Bob", "bob@x.com", "", "", ""},
                             {"Ann 2", "ANN@x.com", "", "", ""},
                             {"Ann 3", "ann@x.com", "", "", ""}};
    const BulkValidation v = ValidateBulkRows(rows, false, false);
    EXPECT_FALSE(v.ok);
    QList<bool> emailMarks;
    QStringList reasons;
    for (qsizetype r = 0; r < v.failed.size(); ++r) {
        emailMarks.append(v.failed[r][bcEmail]);
        reasons.append(v.reasons[r][bcEmail]);
    }
    EXPECT_EQ(emailMarks, (QList<bool>{true, false, true, true}));
    EXPECT_EQ(reasons, (QStringList{"The same e-mail address is in rows 3, 4.", "",
                                    "The same e-mail address is in rows 1, 4.",
                                    "The same e-mail address is in rows 1, 3."}));
}

} // namespace
} // namespace qs
