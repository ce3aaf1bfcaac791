/*
 * Tests file-kind checks and text helpers. IsPdfFile, IsTiffFile and IsJpegFile trust a known
 * extension in any case. A file without an extension is judged by its first bytes, and a file with
 * another extension is not judged at all. A missing file counts as no kind. The text helpers cover
 * regex group extraction, day names and folding lines into one.
 */
#include "frame/AppCoreFileKinds.h"
#include "frame/AppCoreText.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace qs;

TEST(AppCoreFileKinds, ByExtensionElseByFirstBytes)
{
    // "doc.dat" has a PDF header but is not a PDF, while "Report.PDF" with other content is one.
    // Of the three extensionless scans only the first two count as TIFF, so just those header
    // forms are accepted. A header cut to three bytes, or an empty file, is no kind.
    const struct {
        const char* name;
        QByteArray bytes;
        bool pdf, tiff, jpeg;
    } cases[] = {
        {"doc", QByteArray("%PDF-1.7\n"), true, false, false},
        {"doc.dat", QByteArray("%PDF-1.7\n"), false, false, false},
        {"Report.PDF", QByteArray("not a pdf"), true, false, false},
        {"scan", QByteArray("II*\0rest", 8), false, true, false},
        {"scan2", QByteArray("I I\x01", 4), false, true, false},
        {"scan3", QByteArray("MM\0*rest", 8), false, false, false},
        {"page.tiff", QByteArray(), false, true, false},
        {"photo", QByteArray("\xFF\xD8\xFF\xE0", 4), false, false, true},
        {"photo.Jpeg", QByteArray(), false, false, true},
        {"short", QByteArray("%PD"), false, false, false},
        {"empty", QByteArray(), false, false, false},
    };
    for (const auto& c : cases) {
        const QString path =
            test::writeFile(QStringLiteral("kinds/") + QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(IsPdfFile(path), c.pdf) << c.name;
        EXPECT_EQ(IsTiffFile(path), c.tiff) << c.name;
        EXPECT_EQ(IsJpegFile(path), c.jpeg) << c.name;
    }
    const QString missing = test::tempRoot() + QStringLiteral("/kinds/missing");
    EXPECT_FALSE(IsPdfFile(missing));
    EXPECT_FALSE(IsTiffFile(missing));
    EXPECT_FALSE(IsJpegFile(missing));
    // A dotted folder does not give a file an extension.
    const QString inDotted = test::writeFile(QStringLiteral("v1.pdf/doc"), "%PDF-1.4");
    // Only the file name's extension counts; the dotted folder "v1.pdf" leaves "doc"
    // extensionless, so its first bytes decide.
    EXPECT_TRUE(IsPdfFile(inDotted));
}

TEST(AppCoreFileKinds, ExtensionLists)
{
    // Image extensions are matched in any case. Only the last extension counts, so "a.bmp.txt" is
    // text, not an image, and svg is not in the list. For text only ".txt" counts, not ".text".
    for (const char* name : {"a.tif", "a.TIFF", "a.jpg", "a.Jpeg", "a.gif", "a.png", "a.BMP"})
        EXPECT_TRUE(IsImageFileExt(QString::fromLatin1(name))) << name;
    for (const char* name : {"a.pdf", "a", "a.svg", "a.bmp.txt"})
        EXPECT_FALSE(IsImageFileExt(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(IsTextFileExt(QStringLiteral("/x/Notes.TXT")));
    EXPECT_FALSE(IsTextFileExt(QStringLiteral("/x/Notes.text")));
}

TEST(AppCoreText, RegExGroupValue)
{
    // The lower-case pattern matches "Number", so matching ignores case. Its ^ and $ match around
    // the middle line, so they anchor at line breaks.
    const QString text = QStringLiteral("Invoice\nNumber: AB-1234\nTotal: 99");
    const QString pattern = QStringLiteral("^number: (\\w+)-(\\d+)$");
    const struct {
        int group;
        const char* expected;
    } cases[] = {
        {0, "Number: AB-1234"},  {1, "AB"}, {2, "1234"}, {5, "Number: AB-1234"},
        {-3, "Number: AB-1234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRegExGroupValue(pattern, text, c.group), QString::fromLatin1(c.expected))
            << c.group;
    // An optional group that took no part in the match gives an empty string. So do no match at
    // all and a pattern that does not compile.
    EXPECT_EQ(GetRegExGroupValue(QStringLiteral("(x)?(Total)"), text, 1), QString());
    EXPECT_EQ(GetRegExGroupValue(QStringLiteral("nothing"), text, 0), QString());
    EXPECT_EQ(GetRegExGroupValue(QStringLiteral("(unclosed"), text, 0), QString());
}

TEST(AppCoreText, CatastrophicPatternGivesNoMatch)
{
    // Exponential backtracking without a limit; the limit makes it fail.
    const QString text = QString(64, u'a') + u'!';
    EXPECT_EQ(GetRegExGroupValue(QStringLiteral("^(a+)+$"), text, 1), QString());
    EXPECT_EQ(GetRegExGroupValue(QStringLiteral("^(a|a)*$"), text, 0), QString());
    // The same pattern still matches where it should.
    EXPECT_EQ(GetRegExGroupValue(QStringLiteral("^(a+)+$"), QStringLiteral("aaa"), 0),
              QStringLiteral("aaa"));
}

TEST(AppCoreText, DayNamesAndOneLineText)
{
    EXPECT_EQ(GetDayName(1), QStringLiteral("Monday"));
    EXPECT_EQ(GetDayName(7), QStringLiteral("Sunday"));
    EXPECT_EQ(GetDayName(0), QString());
    EXPECT_EQ(GetDayName(8), QString());

    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"A\r\nB\r\nC", "A (B C)"}, {"A\nB\n", "A (B)"},    {"A\n\n", "A ()"},
        {"only one", "only one"},   {"one\r\n", "one\r\n"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatLinesAsOneLine(QString::fromLatin1(c.text)),
                  QString::fromLatin1(c.expected))
            << c.text;
}
