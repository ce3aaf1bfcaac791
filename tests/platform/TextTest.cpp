/*
 * Checks the text helpers. decode picks an encoding from a byte-order mark, else from valid UTF-8,
 * else falls back to Windows-1252, and reports which one it chose. encode round-trips in each
 * encoding, line splitting accepts CR, LF and CRLF, and withCrLf normalises line ends. StringList
 * parses and edits name=value lines.
 */
#include "platform/StringList.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace qs;
using namespace qs::text;

// The mark is checked first, then the content: without a mark, bytes that are valid UTF-8 read as
// Utf8, and anything else reads as Windows-1252, called Ansi here.
TEST(TextCodec, DetectsEncodingFromMarkOrContent)
{
    struct Case {
        QByteArray bytes;
        Encoding expected;
        QString text;
    } cases[] = {
        {QByteArray("\xFF\xFE"
                    "a\0\xE4\0",
                    6),
         Encoding::Utf16LE, QStringLiteral("a\u00E4")},
        {QByteArray("\xFE\xFF\0a\0\xE4", 6), Encoding::Utf16BE, QStringLiteral("a\u00E4")},
        {QByteArray("\xEF\xBB\xBF"
                    "a\xC3\xA4"),
         Encoding::Utf8Bom, QStringLiteral("a\u00E4")},
        {QByteArray("a\xC3\xA4"), Encoding::Utf8, QStringLiteral("a\u00E4")},
        // Not valid UTF-8: read as Windows-1252 (0x80 is the euro sign there).
        {QByteArray("a\xE4\x80"), Encoding::Ansi, QStringLiteral("a\u00E4\u20AC")},
        // An overlong encoding of "/" is not UTF-8.
        {QByteArray("\xC0\xAF"), Encoding::Ansi, QStringLiteral("\u00C0\u00AF")},
    };
    for (const Case& c : cases) {
        // Filled in by decode through the out pointer.
        Encoding found{};
        // On failure the input bytes are shown as hex.
        EXPECT_EQ(decode(c.bytes, &found), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(found, c.expected) << c.bytes.toHex().constData();
    }
}

// Each encoding must decode back to the same text, the euro sign and curly quotes included, which
// Windows-1252 also has. A character Ansi lacks becomes ?, and Utf16LE output starts with the FF
// FE mark.
TEST(TextCodec, EncodeRoundTripsAndAnsiReplacesWhatItLacks)
{
    const QString s = QStringLiteral("Gr\u00FC\u00DFe \u20AC \u201Cq\u201D");
    for (Encoding e : {Encoding::Utf16LE, Encoding::Utf16BE, Encoding::Utf8Bom, Encoding::Ansi})
        EXPECT_EQ(decode(encode(s, e)), s);
    EXPECT_EQ(toAnsi(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
    EXPECT_EQ(encode(QStringLiteral("A"), Encoding::Utf16LE), QByteArray("\xFF\xFE"
                                                                         "A\0",
                                                                         4));
}

TEST(TextCodec, SplitLinesAcceptsEveryLineEnd)
{
    // CR, LF and CRLF each end one line; CRLF counts as a single end, not two.
    EXPECT_EQ(splitLines(QStringLiteral("a\r\nb\rc\nd")), QStringList({"a", "b", "c", "d"}));
    // A final line end adds no empty last line, but an empty line between two ends is kept.
    EXPECT_EQ(splitLines(QStringLiteral("a\r\n\r\nb\r\n")), QStringList({"a", "", "b"}));
    // Empty text gives no lines at all, not one empty line.
    EXPECT_TRUE(splitLines(QString()).isEmpty());
    // singleLine turns each line end into one space.
    EXPECT_EQ(singleLine(QStringLiteral("a\r\nb\nc")), QStringLiteral("a b c"));
}

// withCrLf must equal splitting into lines and ending each with CRLF. So every line, the last
// included, ends in CRLF, and empty text stays empty.
TEST(TextCodec, WithCrLfEndsEveryLineAsJoiningTheSplitLinesWould)
{
    // For a\n\r the LF ends a and the lone CR ends an empty line, so the expected result is a,
    // CRLF, CRLF.
    const QString cases[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("a\r\nb\r\n"),
        QStringLiteral("a\nb"),
        QStringLiteral("a\rb\r"),
        QStringLiteral("a\n\r"),
        QStringLiteral("\r\n"),
        QStringLiteral("\n\n\r\r\n"),
        QStringLiteral("a\r\n\rb\r\r\nc"),
    };
    for (const QString& c : cases) {
        QString joined;
        for (const QString& line : splitLines(c))
            joined += line + QStringLiteral("\r\n");
        // The input is shown as hex because its line ends are invisible.
        EXPECT_EQ(withCrLf(c), joined) << qPrintable(c.toUtf8().toHex());
    }
    // Text already in the form is not copied.
    const QString done = QStringLiteral("a\r\nb\r\n");
    // Compares data pointers: text that already ends every line with CRLF comes back sharing the
    // same buffer.
    EXPECT_EQ(withCrLf(done).constData(), done.constData());
}

// Lines split on any line end, and names match without regard to case. The value is everything
// after the first =. setValue flattens line ends to spaces, removes the line on an empty value and
// appends unknown names at the end. text() ends every line in CRLF.
TEST(StringList, NameValueRules)
{
    StringList l = StringList::fromText(QStringLiteral("User=ann\r\nuser=bob\nPath=a=b\rPlain"));
    EXPECT_EQ(l.count(), 4);
    EXPECT_EQ(l.value(QStringLiteral("USER")), QStringLiteral("ann")); // first match wins
    EXPECT_EQ(l.value(QStringLiteral("Path")), QStringLiteral("a=b"));
    EXPECT_EQ(l.value(QStringLiteral("Plain")), QString()); // no "=": no value
    EXPECT_EQ(l.indexOfName(QStringLiteral("missing")), -1);

    // The line at index 2 is replaced in place, taking the new spelling of the name, and the
    // newline becomes a space.
    l.setValue(QStringLiteral("path"), QStringLiteral("two\nlines"));
    EXPECT_EQ(l[2], QStringLiteral("path=two lines"));
    // With ann's line removed, bob's line is the first match for user.
    l.setValue(QStringLiteral("User"), QString()); // empty removes the line
    EXPECT_EQ(l.value(QStringLiteral("user")), QStringLiteral("bob"));
    l.setValue(QStringLiteral("New"), QStringLiteral("1"));
    EXPECT_EQ(l.text(), QStringLiteral("user=bob\r\npath=two lines\r\nPlain\r\nNew=1\r\n"));
}
