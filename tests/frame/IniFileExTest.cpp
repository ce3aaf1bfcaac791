/*
 * Tests TIniFileEx against real files: how it looks up sections and keys, trims and unquotes
 * values and picks the first match, and how it rewrites a file while leaving untouched lines as
 * they were. Further tests cover keeping the file's text encoding, refusing names and values that
 * would add lines, reading and writing whole sections, and concurrent writers. Most tests
 * overwrite one file at iniPath() with known bytes before building a fresh TIniFileEx on it. Other
 * tests check results through the raw bytes, through text::decode or by reading back through
 * TIniFileEx.
 */
#include "frame/IniFileEx.h"
#include "frame/TextFileEncoding.h"
#include "platform/TextCodec.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

using namespace qs;
using qs::test::readFile;
using qs::test::writeFile;

namespace {

QString iniPath()
{
    return qs::test::tempRoot() + QStringLiteral("/test.ini");
}

// Decodes the file's bytes and, when asked, reports which encoding was detected.
QString readText(const QString& path, text::Encoding* found = nullptr)
{
    return text::decode(readFile(path), found);
}

// Builds a StringList from UTF-8 literals for the section readers and writers.
StringList lines(std::initializer_list<const char*> l)
{
    StringList s;
    for (const char* x : l)
        s.append(QString::fromUtf8(x));
    return s;
}

} // namespace

TEST(IniFileEx, ReadsLikeTheProfileFunctions)
{
    writeFile(iniPath(), "; top comment\r\n"
                         "[General]\r\n"
                         "  Name =  \"quoted value\"  \r\n"
                         "Single='x'\r\n"
                         "Mixed=\"a'\r\n"
                         "Blank=\r\n"
                         "Num = 42\r\n"
                         "Bad=4x\r\n"
                         "No equals here\r\n"
                         ";Commented=1\r\n"
                         "Dup=first\r\n"
                         "dup=second\r\n"
                         "[general]\r\n"
                         "Later=in second copy\r\n"
                         "[Other]\r\n"
                         "Zero=0\r\n"
                         "Two=2\r\n"
                         "Minus=-1");
    TIniFileEx ini(iniPath());
    struct Case {
        const char* section;
        const char* ident;
        const char* expected;
    } cases[] = {
        {"GENERAL", "name", "quoted value"},
        {"general", "SINGLE", "x"},
        {"General", "Mixed", "\"a'"},      // quotes that do not pair stay
        {"General", "Blank", ""},          // present but empty: not the default
        {"General", "DUP", "first"},       // first key wins
        {"General", "Later", "<default>"}, // only the first section counts
        {"General", "No equals here", "<default>"},
        {"General", ";Commented", "<default>"},
        {"General", "Zero", "<default>"}, // key of another section
        {" Other ", "Minus", "-1"},
        {"Missing", "Name", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadStringEx(c.section, c.ident, QStringLiteral("<default>")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.ident;

    EXPECT_EQ(ini.ReadIntegerEx("General", "Num", 7), 42);
    // "4x" is not a whole number, and an empty value is not one either, so both give the default.
    EXPECT_EQ(ini.ReadIntegerEx("General", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadIntegerEx("General", "Blank", 7), 7);
    EXPECT_FALSE(ini.ReadBoolEx("Other", "Zero", true));
    // Any non-zero number reads as true (2 and -1), 0 as false, and a value that is not a number
    // gives the default.
    EXPECT_TRUE(ini.ReadBoolEx("Other", "Two", false));
    EXPECT_TRUE(ini.ReadBoolEx("Other", "Minus", false));
    EXPECT_TRUE(ini.ReadBoolEx("General", "Name", true)); // not a number: default
    EXPECT_FALSE(ini.ReadBoolEx("General", "Name", false));

    StringList sections;
    ini.ReadSectionsEx(sections);
    // Repeated sections are listed once, under the first spelling met: "General", not "general".
    EXPECT_EQ(sections.lines(), QStringList({"General", "Other"}));

    // A file that does not exist just gives the defaults.
    TIniFileEx missing(qs::test::tempRoot() + QStringLiteral("/none.ini"));
    EXPECT_EQ(missing.ReadStringEx("General", "Name", "d"), QStringLiteral("d"));
    EXPECT_EQ(missing.ReadIntegerEx("General", "Num", 3), 3);
}

TEST(IniFileEx, RewriteChangesOnlyTheLinesItTouches)
{
    // LF line ends, comments, a foreign line and no final line end must all survive.
    writeFile(iniPath(), "; keep me\n"
                         "garbage line\n"
                         "[A]\n"
                         "Key = old ; not a comment\n"
                         "; comment in A\n"
                         "\n"
                         "[B]\n"
                         "x=1");
    TIniFileEx ini(iniPath());
    // "a"/"KEY" finds [A]/Key; the text up to and including '=' stays as written and only the
    // value after it is replaced, so "; not a comment" goes with the old value.
    ASSERT_TRUE(ini.WriteStringEx("a", "KEY", "new"));
    ASSERT_TRUE(ini.WriteIntegerEx("A", "Added", 5));
    ASSERT_TRUE(ini.WriteBoolEx("C", "Flag", true));
    ASSERT_TRUE(ini.WriteBoolEx("b", "y", false));
    // A new key goes after the section's last non-blank line, above the blank line; a new section
    // goes at the end; line ends follow the file's LF, and the missing final one is added.
    EXPECT_EQ(readFile(iniPath()), QByteArray("; keep me\n"
                                              "garbage line\n"
                                              "[A]\n"
                                              "Key =new\n"
                                              "; comment in A\n"
                                              "Added=5\n"
                                              "\n"
                                              "[B]\n"
                                              "x=1\n"
                                              "y=0\n"
                                              "[C]\n"
                                              "Flag=1\n"));

    // Writing the value that is already there leaves the file as it is.
    const QByteArray before = readFile(iniPath());
    // The same value under a key of another case is found as already present, so the bytes stay as
    // they were.
    ASSERT_TRUE(ini.WriteStringEx("B", "X", "1"));
    EXPECT_EQ(readFile(iniPath()), before);
}

TEST(IniFileEx, KeepsTheFileEncodingOnRewrite)
{
    const QString original = QStringLiteral("[S]\r\nOld=Gr\u00FC\u00DFe\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
        text::Encoding expected;
    } cases[] = {
        {"utf16le", text::encode(original, text::Encoding::Utf16LE), text::Encoding::Utf16LE},
        {"utf8bom", text::encode(original, text::Encoding::Utf8Bom), text::Encoding::Utf8Bom},
        {"utf8", text::encode(original, text::Encoding::Utf8), text::Encoding::Utf8},
        {"ansi", text::encode(original, text::Encoding::Ansi), text::Encoding::Ansi},
        // Bytes that Windows-1252 leaves unassigned come back unchanged.
        {"ansi-unassigned", QByteArray("[S]\r\nOld=\x81\x8D\x8F\x90\x9D\xE4\r\n"),
         text::Encoding::Ansi},
    };
    // Each case appends a key; the file must still start with its original bytes, so only the new
    // line is added and the old text is not re-encoded.
    for (const Case& c : cases) {
        const QString path = writeFile(QStringLiteral("enc/%1.ini").arg(c.name), c.bytes);
        TIniFileEx ini(path);
        ASSERT_TRUE(ini.WriteStringEx("S", "New", QStringLiteral("Stra\u00DFe \u20AC"))) << c.name;
        const QByteArray after = readFile(path);
        EXPECT_TRUE(after.startsWith(c.bytes)) << c.name;
        text::Encoding found{};
        const QString t = text::decode(after, &found);
        EXPECT_EQ(found, c.expected) << c.name;
        EXPECT_TRUE(t.endsWith(QStringLiteral("New=Stra\u00DFe \u20AC\r\n"))) << c.name;
        EXPECT_EQ(ini.ReadStringEx("s", "new", {}), QStringLiteral("Stra\u00DFe \u20AC")) << c.name;
    }

    // A new file is ANSI; a character ANSI lacks turns it to UTF-16LE rather than to "?".
    const QString fresh = qs::test::tempRoot() + QStringLiteral("/fresh.ini");
    TIniFileEx ini(fresh);
    ASSERT_TRUE(ini.WriteStringEx("S", "K", QStringLiteral("\u00E4")));
    // A new file is written as ANSI, one byte per character here.
    EXPECT_EQ(readFile(fresh), QByteArray("[S]\r\nK=\xE4\r\n"));
    // A character ANSI cannot hold turns the whole file to UTF-16LE, the older key included, as
    // the decoded text shows.
    ASSERT_TRUE(ini.WriteStringEx("S", "L", QStringLiteral("\u4E2D")));
    text::Encoding found{};
    EXPECT_EQ(readText(fresh, &found), QStringLiteral("[S]\r\nK=\u00E4\r\nL=\u4E2D\r\n"));
    EXPECT_EQ(found, text::Encoding::Utf16LE);
}

TEST(IniFileEx, NeverWritesAFormThatReadsBackDifferently)
{
    // A new file kept ANSI: "\u00C3\u00A9" as ANSI bytes is valid UTF-8.
    const QString fresh = qs::test::tempRoot() + QStringLiteral("/fresh.ini");
    // These two characters, written as ANSI bytes, would form valid UTF-8 and read back as one
    // other character, so the writer must pick another form for this file.
    ASSERT_TRUE(TIniFileEx(fresh).WriteStringEx("S", "K", QStringLiteral("\u00C3\u00A9")));
    EXPECT_EQ(TIniFileEx(fresh).ReadStringEx("S", "K", {}), QStringLiteral("\u00C3\u00A9"));

    // Erasing the section with the only non-UTF-8 byte must not change another's value.
    writeFile(iniPath(), "[A]\r\nk=\xFF\r\n[B]\r\nv=\xC3\xA9\r\n");
    ASSERT_EQ(TIniFileEx(iniPath()).ReadStringEx("B", "v", {}), QStringLiteral("\u00C3\u00A9"));
    ASSERT_TRUE(TIniFileEx(iniPath()).EraseSectionEx("A"));
    // After erasing [A], v must still read as the same two characters, so the rewrite cannot keep
    // those bytes as ANSI.
    EXPECT_EQ(TIniFileEx(iniPath()).ReadStringEx("B", "v", {}), QStringLiteral("\u00C3\u00A9"));

    // Any kept form is left only when the text would not read back from it.
    struct Case {
        QString text;
        text::Encoding kept;
        bool keeps;
    } cases[] = {
        {QStringLiteral("a=\u00E9"), text::Encoding::Ansi, true},
        {QStringLiteral("a=\u00C3\u00A9"), text::Encoding::Ansi, false},
        {QStringLiteral("a=\u4E2D"), text::Encoding::Ansi, false},
        {QStringLiteral("a=\u00E9"), text::Encoding::Utf8, true},
        {QStringLiteral("\uFEFFa=1"), text::Encoding::Utf8, false},
        {QStringLiteral("\uFEFFa=1"), text::Encoding::Ansi, false},
        {QStringLiteral("\uFEFFa=1"), text::Encoding::Utf16LE, true},
    };
    for (const Case& c : cases) {
        // encodingToWrite returns the kept encoding when the text reads back unchanged from it,
        // and another one otherwise; the round trip must hold either way.
        const text::Encoding e = encodingToWrite(c.text, c.kept);
        EXPECT_EQ(text::decode(text::encode(c.text, e)), c.text) << c.text.toStdString();
        EXPECT_EQ(e == c.kept, c.keeps) << c.text.toStdString();
    }
}

TEST(IniFileEx, ALoneCarriageReturnNeverSwallowsABlankLine)
{
    struct Case {
        const char* name;
        const char* before;
        std::function<bool(TIniFileEx&)> change;
        const char* after;
    } cases[] = {
        // The first line ends in a lone CR; the new key goes above a blank LF line.
        {"insert", "[A]\ra=1\r\n\n[B]\nb=1\n",
         [](TIniFileEx& i) { return i.WriteStringEx("A", "n", "2"); },
         "[A]\ra=1\r\nn=2\r\n\n[B]\nb=1\n"},
        // Deleting the line between a lone CR and a blank LF line.
        {"delete", "[A]\rk=1\rj=2\r\n\n[B]\nb=1\n",
         [](TIniFileEx& i) { return i.DeleteKeyEx("A", "j"); }, "[A]\rk=1\r\n\n[B]\nb=1\n"},
    };
    for (const Case& c : cases) {
        writeFile(iniPath(), c.before);
        TIniFileEx ini(iniPath());
        ASSERT_TRUE(c.change(ini)) << c.name;
        EXPECT_EQ(readFile(iniPath()), QByteArray(c.after)) << c.name;
    }
}

TEST(IniFileEx, LineBreaksAndBadNamesNeverAddLines)
{
    TIniFileEx ini(iniPath());
    // Line breaks in a value become single blanks (a CRLF pair gives one blank), so the value
    // cannot start a new section or key.
    ASSERT_TRUE(ini.WriteStringEx("S", "K", QStringLiteral("a\r\n[Evil]\nX=1")));
    EXPECT_EQ(readText(iniPath()), QStringLiteral("[S]\r\nK=a [Evil] X=1\r\n"));
    EXPECT_EQ(ini.ReadStringEx("S", "K", {}), QStringLiteral("a [Evil] X=1"));

    const QByteArray before = readFile(iniPath());
    // Key names that are empty or blank, contain '=' or a line break, or start with '[' or ';' are
    // refused.
    for (const char* ident : {"", "  ", "a=b", "[x]", "two\nlines", ";c"})
        EXPECT_FALSE(ini.WriteStringEx("S", ident, "v")) << ident;
    // Section names that are empty or contain ']' or a line break are refused, and no refused
    // write changes the file.
    for (const char* section : {"", "a]b", "x\ny"})
        EXPECT_FALSE(ini.WriteStringEx(section, "K", "v")) << section;
    EXPECT_EQ(readFile(iniPath()), before);

    // The fast section writer flattens line breaks inside each line the same way.
    ASSERT_TRUE(ini.WriteSectionValuesFast("T", lines({"x=1\r\ny=2", "plain"})));
    StringList back;
    ASSERT_TRUE(ini.ReadSectionValuesFast("T", back));
    EXPECT_EQ(back.lines(), QStringList({"x=1 y=2", "plain"}));
}

TEST(IniFileEx, SectionValuesDeletionAndErasure)
{
    writeFile(iniPath(), "[A]\r\nk1= v1 \r\nk2=\"v2\"\r\n; note\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n");
    TIniFileEx ini(iniPath());

    StringList values = lines({"untouched"});
    // A blank section name leaves the list untouched; a real one replaces its contents with
    // trimmed, unquoted name=value pairs and no comments.
    ini.ReadSectionValuesEx("  ", values);
    EXPECT_EQ(values.lines(), QStringList({"untouched"}));
    ini.ReadSectionValuesEx("a", values);
    EXPECT_EQ(values.lines(), QStringList({"k1=v1", "k2=v2"}));

    // Lines without a name are dropped; the rewritten section goes to the end.
    ASSERT_TRUE(ini.WriteSectionValuesEx(
        "B", lines({"no equals", "=blank name", " =blank", "n1=1", "N2==x"})));
    ini.ReadSectionValuesEx("B", values);
    EXPECT_EQ(values.lines(), QStringList({"n1=1", "N2==x"}));
    StringList sections;
    ini.ReadSectionsEx(sections);
    EXPECT_EQ(sections.lines(), QStringList({"A", "C", "B"}));

    // Only lines without a name: the section is gone.
    ASSERT_TRUE(ini.WriteSectionValuesEx("B", lines({"nothing", "=x"})));
    ini.ReadSectionsEx(sections);
    EXPECT_EQ(sections.lines(), QStringList({"A", "C"}));

    ASSERT_TRUE(ini.DeleteKeyEx("A", "K1"));
    ASSERT_TRUE(ini.EraseSectionEx("c"));
    // Erasing a section that is not there still succeeds.
    ASSERT_TRUE(ini.EraseSectionEx("never there"));
    EXPECT_EQ(readText(iniPath()), QStringLiteral("[A]\r\nk2=\"v2\"\r\n; note\r\n"));

    // Deleting from a file that does not exist creates none.
    const QString none = qs::test::tempRoot() + QStringLiteral("/none.ini");
    // Deleting from a file that does not exist succeeds without creating it.
    TIniFileEx missing(none);
    EXPECT_TRUE(missing.DeleteKeyEx("A", "k"));
    EXPECT_TRUE(missing.EraseSectionEx("A"));
    EXPECT_FALSE(QFile::exists(none));
}

TEST(IniFileEx, FastReadAndWrite)
{
    writeFile(iniPath(), "[Top]\r\nt=1\r\n[Sec]\r\n; comment\r\n  a = 1  \r\n\r\nfree text\r\n"
                         "[sec]\r\nb=2\r\n[End]\r\ne=1");
    TIniFileEx ini(iniPath());

    StringList got = lines({"kept"});
    // The fast reader appends to the list ("kept" stays) and reads only the first copy of the
    // section, giving its lines trimmed, comments and free text included, with blank lines
    // dropped.
    ASSERT_TRUE(ini.ReadSectionValuesFast("SEC", got));
    EXPECT_EQ(got.lines(), QStringList({"kept", "; comment", "a = 1", "free text"}));

    // Every copy of the section goes; the new one is last, the rest keep their order.
    ASSERT_TRUE(ini.WriteSectionValuesFast("Sec", lines({"x=1", "; c", ""})));
    EXPECT_EQ(readText(iniPath()),
              QStringLiteral("[Top]\r\nt=1\r\n[End]\r\ne=1\r\n[Sec]\r\nx=1\r\n; c\r\n\r\n"));

    const QString none = qs::test::tempRoot() + QStringLiteral("/none.ini");
    TIniFileEx missing(none);
    StringList empty;
    // On a file that does not exist both fast calls fail, and neither the file nor any temporary
    // "none*" file is left.
    EXPECT_FALSE(missing.ReadSectionValuesFast("Sec", empty));
    EXPECT_FALSE(missing.WriteSectionValuesFast("Sec", lines({"x=1"})));
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_TRUE(
        QDir(qs::test::tempRoot()).entryList({"none*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST(IniFileEx, AddEmptyLineBeforeSections)
{
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        // A header on the second line stays where it is.
        {"k=1\r\n[A]\r\na=1\r\n[B]\r\nb=1\r\n\r\n[C]\r\n",
         "k=1\r\n[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n\r\n[C]\r\n"},
        {"[A]\r\na=1\r\n[B]\r\n", "[A]\r\na=1\r\n\r\n[B]\r\n"},
        {"[Only]\r\na=1\r\nb=2\r\n[only]\r\n", "[Only]\r\na=1\r\nb=2\r\n[only]\r\n"}, // one name
    };
    for (const Case& c : cases) {
        writeFile(iniPath(), c.before);
        TIniFileEx ini(iniPath());
        ini.AddEmptyLineBeforeSections();
        EXPECT_EQ(readFile(iniPath()), QByteArray(c.after)) << c.before;
    }
    TIniFileEx missing(qs::test::tempRoot() + QStringLiteral("/none.ini"));
    // On a missing file the call does nothing and creates no file.
    missing.AddEmptyLineBeforeSections(); // errors are ignored
    EXPECT_FALSE(QFile::exists(missing.FileName()));
}

TEST(IniFileEx, WritersOnSeparateObjectsLoseNoKey)
{
    constexpr int kThreads = 4;
    constexpr int kKeys = 40;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread has its own TIniFileEx on the same file; threads 0 and 2 write to T0 and
        // threads 1 and 3 to T1, each under key names no other thread uses.
        threads.emplace_back(QThread::create([t] {
            TIniFileEx own(iniPath());
            for (int k = 0; k < kKeys; ++k)
                own.WriteIntegerEx(QStringLiteral("T%1").arg(t % 2),
                                   QStringLiteral("k%1_%2").arg(t).arg(k), k);
        }));
        threads.back()->start();
    }
    for (auto& th : threads)
        th->wait();

    // All 160 keys must be present, so writes from separate objects never overwrite one another's
    // changes.
    TIniFileEx ini(iniPath());
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(ini.ReadIntegerEx(QStringLiteral("T%1").arg(t % 2),
                                        QStringLiteral("k%1_%2").arg(t).arg(k), -1),
                      k)
                << t << "/" << k;
    // Whatever lock the writers take leaves no ".lock" file behind.
    EXPECT_FALSE(QFile::exists(iniPath() + QStringLiteral(".lock")));
}
