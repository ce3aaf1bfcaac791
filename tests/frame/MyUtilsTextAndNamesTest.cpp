/*
 * Tests the file helpers: saving and loading text files, text sections inside them, unique and
 * timestamped names, digit helpers and numbering of files in a folder. Waits go through the clock
 * installed with ScopedClock, so a ManualClock records every sleep instead of pausing; the tests
 * assert on that list to tell a retried failure from one refused at once. ActingClock adds a
 * callback after each sleep, which lets a test change the file system between two attempts of one
 * save. Files are created under the test temp root through writeFile and tempPath.
 */
#include "frame/MyUtilsFiles.h"

#include "platform/Clock.h"
#include "platform/SystemFolders.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/mount.h>

#include <functional>

using namespace qs;
using qs::test::tempPath;
using qs::test::writeFile;

namespace {

// A manual clock that does something while the program waits.
class ActingClock : public ManualClock {
public:
    // Receives the number of sleeps recorded so far, this one included; the count keeps growing
    // across several calls on the same clock.
    std::function<void(int sleepCount)> onSleep;
    void sleep(int ms) override
    {
        // The base sleep runs first so that sleeps() already holds this sleep when the callback
        // sees the count.
        ManualClock::sleep(ms);
        if (onSleep)
            onSleep(sleeps().size());
    }
};

// Builds the bytes a saved text is expected to have on disk: the FF FE byte-order mark followed by
// the UTF-16 code units in host byte order, two bytes each.
QByteArray utf16(const char16_t* s)
{
    const QString text = QString::fromUtf16(s);
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

TEST(MyUtilsTextFiles, SaveWritesUtf16WithCrLfAndLoadReadsAnyEncoding)
{
    const QString f = test::tempRoot() + "/t.txt";
    // Saving turns every line ending into CR LF, a bare LF included, and ends the last line with
    // one too, so 'c' gains a trailing CR LF.
    ASSERT_TRUE(TrySaveTextFile(f, QStringLiteral("a\u00E4\nb\r\nc")));
    EXPECT_EQ(test::readFile(f), utf16(u"a\u00E4\r\nb\r\nc\r\n"));
    EXPECT_EQ(QDir(test::tempRoot()).entryList(QDir::Files),
              QStringList{"t.txt"}); // no temp file left

    // Loading reads UTF-16 after its byte-order mark and UTF-8 otherwise; bare CR and LF both
    // become CR LF, a final line ending is added to non-empty text, and an empty file loads as
    // empty text.
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {utf16(u"x\ny"), QStringLiteral("x\r\ny\r\n")},
        {QByteArray("\xC3\xA4\rb\r\n"), QStringLiteral("\u00E4\r\nb\r\n")},
        {QByteArray("\xE4\x80"), QStringLiteral("\u00E4\u20AC\r\n")}, // not UTF-8: Windows-1252
        {QByteArray(), QString()},
    };
    for (const auto& c : cases) {
        const QString in = writeFile("in.txt", c.bytes);
        // The output starts non-empty so the empty-file row shows that a successful load replaces
        // the text rather than adding to it.
        QString text = QStringLiteral("stale");
        EXPECT_TRUE(TryLoadTextFile(in, text)) << c.bytes.toHex().constData();
        EXPECT_EQ(text, c.text) << c.bytes.toHex().constData();
    }
}

TEST(MyUtilsTextFiles, RefusesAtOnceWhatCanNeverWork)
{
    // The manual clock records any sleep, so an empty list at the end shows that none of these
    // failures waited.
    ManualClock clock;
    ScopedClock scoped(clock);
    QString text = QStringLiteral("stale");
    // A relative path is refused, and the output text is cleared even though the load fails.
    EXPECT_FALSE(TryLoadTextFile("relative.txt", text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(TryLoadTextFile(test::tempRoot() + "/missing.txt", text));
    EXPECT_FALSE(TryLoadTextFile(tempPath("a-folder"), text));
    EXPECT_FALSE(TrySaveTextFile("relative.txt", "x"));
    // Saving into a folder that does not exist fails instead of creating it.
    EXPECT_FALSE(TrySaveTextFile(test::tempRoot() + "/missing/x.txt", "x"));
    EXPECT_TRUE(clock.sleeps().isEmpty());
}

// A pause mends only a file that another program holds; anything else (a
// folder in the way, a read-only folder, a file that cannot be read) fails
// at once instead of holding the window for three seconds.
TEST(MyUtilsTextFiles, PermanentErrorsAreNotRetried)
{
    ManualClock clock;
    ScopedClock scoped(clock);
    EXPECT_FALSE(TrySaveTextFile(tempPath("blocked"), "x"));
    const QString folder = tempPath("read-only");
    const QString kept = folder + QStringLiteral("/kept.txt");
    ASSERT_TRUE(TrySaveTextFile(kept, "old"));
    {
        // ReadOnlyFolder makes the folder read-only for this scope; where that is not possible,
        // readOnly() is false and the check is skipped.
        test::ReadOnlyFolder readOnly(folder);
        if (readOnly.readOnly())
            EXPECT_FALSE(TrySaveTextFile(kept, "new"));
    }
    // The old content is still there, so the refused save did not truncate the file.
    EXPECT_EQ(test::readFile(kept), utf16(u"old\r\n"));
    // A file that exists but cannot be read, even by root.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    QString text;
    // The check runs only where that path exists as a file.
    if (QFileInfo(unreadable).isFile())
        EXPECT_FALSE(TryLoadTextFile(unreadable, text));
    EXPECT_TRUE(clock.sleeps().isEmpty()) << clock.sleeps().size();
}

// A file in use (here: another file mounted over it, which refuses the
// replacement with EBUSY) is tried sixteen times, and a save that finds it
// free on a later attempt succeeds.
TEST(MyUtilsTextFiles, SaveRetriesAFileInUseSixteenTimesAndRecovers)
{
    const QString target = test::writeFile(QStringLiteral("busy/target.txt"), "old");
    const QString over = test::writeFile(QStringLiteral("busy-over.txt"), "over");
    const QByteArray targetPath = QFile::encodeName(target);
    // Mounting another file over the target makes its replacement fail with EBUSY; where mounting
    // is not allowed the test is skipped.
    if (::mount(QFile::encodeName(over).constData(), targetPath.constData(), nullptr, MS_BIND,
                nullptr) != 0)
        GTEST_SKIP() << "no bind mount here";
    // MNT_DETACH unmounts lazily, and the guard runs on every way out of the test, the skip
    // excepted since the mount never happened.
    auto unmount = qScopeGuard([&] { ::umount2(targetPath.constData(), MNT_DETACH); });
    ActingClock clock;
    ScopedClock scoped(clock);
    EXPECT_FALSE(TrySaveTextFile(target, "x"));
    // Sixteen attempts with 200 ms between each pair make fifteen sleeps; the last failed attempt
    // does not sleep.
    EXPECT_EQ(clock.sleeps(), QList<int>(15, 200));

    // The file comes free while we wait: the third attempt works.
    clock.onSleep = [&](int n) {
        if (n == 17)
            ::umount2(targetPath.constData(), MNT_DETACH);
    };
    EXPECT_TRUE(TrySaveTextFile(target, "x"));
    EXPECT_EQ(clock.sleeps().size(), 17);
    EXPECT_EQ(test::readFile(target), utf16(u"x\r\n"));
}

TEST(MyUtilsTextFiles, Sections)
{
    const QString f = test::tempRoot() + "/sections.txt";
    // Writing a section to a file that does not exist creates the file with a blank line, the
    // header and the given lines.
    ASSERT_TRUE(WriteTextSection(f, "[Mail]", {"a=1", "b=2"}, false));
    EXPECT_EQ(test::readFile(f), utf16(u"\r\n[Mail]\r\na=1\r\nb=2\r\n"));

    // The header is found without regard to case, so '[mail]' finds '[MAIL]'; with false the new
    // lines go before the old ones, which stay, and the blank line that ends the section is not
    // read back.
    ASSERT_TRUE(TrySaveTextFile(f, "[Top]\nt=1\n[MAIL]\nold=1\nold=2\n\n[Other]\no=1"));
    ASSERT_TRUE(WriteTextSection(f, "[mail]", {"new=1"}, false));
    QStringList lines;
    ReadTextSection(f, "[Mail]", lines);
    EXPECT_EQ(lines, (QStringList{"new=1", "old=1", "old=2"}));

    // With true the old lines of the section are replaced by the given ones.
    ASSERT_TRUE(WriteTextSection(f, "[Mail]", {"only=1"}, true));
    lines.clear();
    ReadTextSection(f, "[Mail]", lines);
    EXPECT_EQ(lines, QStringList{"only=1"});
    lines.clear();
    ReadTextSection(f, "[Top]", lines); // ends at the next header
    EXPECT_EQ(lines, QStringList{"t=1"});
    lines.clear();
    // A missing section and a missing file both leave lines unchanged.
    ReadTextSection(f, "[Absent]", lines);
    ReadTextSection(f + ".missing", "[Top]", lines);
    EXPECT_TRUE(lines.isEmpty());
    QString text;
    ASSERT_TRUE(TryLoadTextFile(f, text));
    // The section after the rewritten one is kept at the end of the file.
    EXPECT_TRUE(text.endsWith("[Other]\r\no=1\r\n"));
}

TEST(MyUtilsNames, UniqueNames)
{
    const QString a = writeFile("u/a.txt", "x");
    // A taken name gets a suffix starting at _2, and each taken suffix moves the number up by one.
    EXPECT_EQ(GetUniqueFileName(a), tempPath("u") + "/a_2.txt");
    writeFile("u/a_2.txt", "x");
    EXPECT_EQ(GetUniqueFileName(a), tempPath("u") + "/a_3.txt");
    // The second argument names a path that counts as free; an upper-cased copy still matches, so
    // that comparison ignores case.
    EXPECT_EQ(GetUniqueFileName(a, a.toUpper()), a); // the excepted path itself
    // A name nobody has taken comes back unchanged.
    EXPECT_EQ(GetUniqueFileName(tempPath("u") + "/new.txt"), tempPath("u") + "/new.txt");

    const QString folder = tempPath("u/f");
    // Folder suffixes start at _1 rather than _2, a plain file with a candidate's name counts as
    // taken, and a trailing slash on the input is dropped.
    EXPECT_EQ(GetUniqueFolderName(folder), folder + "_1");
    writeFile("u/f_1", "a file is in the way too");
    EXPECT_EQ(GetUniqueFolderName(folder + "/"), folder + "_2");

    // A fixed clock makes the timestamp name predictable; the extension is accepted with or
    // without its dot, and a trailing slash on the folder is ignored.
    ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
    ScopedClock scoped(clock);
    EXPECT_EQ(GetTimestampFileName(tempPath("u"), "pdf"),
              tempPath("u") + "/2603040403050607089.pdf");
    // When the timestamp name is taken, it gets the same _2 suffix as GetUniqueFileName would
    // give.
    writeFile("u/2603040403050607089.pdf", "x");
    EXPECT_EQ(GetTimestampFileName(tempPath("u") + "/", ".pdf"),
              tempPath("u") + "/2603040403050607089_2.pdf");

    // The subfolder is created below the system temp folder and returned without the trailing
    // slash; with no argument the temp folder itself comes back.
    const QString temp = GetTempFolder("sub/inner/");
    EXPECT_EQ(temp, sysfolders::temp() + "/sub/inner");
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_EQ(GetTempFolder(), sysfolders::temp());
}

TEST(MyUtilsNames, DigitHelpers)
{
    // FindTrailingDigits gives the 0-based index where the trailing digits start, the length when
    // there are none ('abc' gives 3), and -1 for an empty or all-digit text. RemoveNumberSuffix
    // strips the trailing number only when it has exactly the given number of digits and something
    // comes before it: '07' goes, while '007', '7' and '42' stay.
    const struct {
        const char* text;
        int trailing;
        int digits;
        const char* removed;
    } cases[] = {
        {"Report 07", 7, 2, "Report "},
        {"Report 007", 7, 2, "Report 007"},
        {"Report 7", 7, 2, "Report 7"},
        {"42", -1, 2, "42"},
        {"", -1, 2, ""},
        {"abc", 3, 2, "abc"},
        {"v12", 1, 0, "v12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindTrailingDigits(c.text), c.trailing) << c.text;
        EXPECT_EQ(RemoveNumberSuffix(c.text, c.digits), c.removed) << c.text;
    }
    // The width counts the minus sign, so -7 padded to 3 is '-07', and a number wider than the
    // width is not cut.
    EXPECT_EQ(IntToStrZeroPadded(7, 3), "007");
    EXPECT_EQ(IntToStrZeroPadded(1234, 2), "1234");
    EXPECT_EQ(IntToStrZeroPadded(-7, 3), "-07");
}

TEST(MyUtilsNames, NextFreeNumbers)
{
    const QString dir = tempPath("num");
    // The folder mixes widths, another extension, a non-number and another prefix, so each case
    // shows which files count.
    for (const char* n : {"Doc 01.pdf", "Doc 02.pdf", "Doc 05.pdf", "Doc 007.pdf", "Doc 3.txt",
                          "Doc x.pdf", "Other 09.pdf"})
        writeFile(QStringLiteral("num/") + n, "x");
    // With two digits only two-digit numbers count, so the highest is 05 and the next is 06, while
    // with three digits 'Doc 007' gives 008; filling gaps takes the free 03 and 04 before going
    // past the highest; a count of 0 still gives one number; several numbers are joined with
    // commas.
    const struct {
        int digits;
        bool fillGaps;
        int count;
        const char* expected;
    } cases[] = {
        {2, false, 1, "06"},      {2, false, 3, "06,07,08"},
        {2, true, 3, "03,04,06"}, {2, false, 0, "06"},
        {3, false, 1, "008"},     {1, true, 2, "1,2"} /* "01" is two digits long */,
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetNextFreeNumbers("Doc ", dir, ".pdf", c.digits, c.fillGaps, false, c.count),
                  c.expected)
            << c.digits << c.fillGaps << c.count;

    // Numbers at or above the limit count whatever their length.
    writeFile("num/Doc 1000.pdf", "x");
    EXPECT_EQ(GetNextFreeNumbers("Doc ", dir, ".pdf", 3, false, false, 1), "1001");
    // Digit counts are clamped; numbers stay integers, not six-digit texts.
    writeFile("num/Doc 1234567.pdf", "x");
    EXPECT_EQ(GetNextFreeNumbers("Doc ", dir, ".pdf", 0, false, false, 1), "1234568");
    EXPECT_EQ(GetNextFreeNumbers("Doc ", dir, ".pdf", 10, false, false, 1), "0001234568");
    EXPECT_EQ(GetNextFreeNumbers("Doc ", dir, ".pdf", 12, false, false, 1), "0001234568");

    // A missing folder gives an empty result, while an empty folder argument starts the numbering
    // at 01.
    EXPECT_EQ(GetNextFreeNumbers("Doc ", dir + "/missing", ".pdf", 2, false, false, 1), "");
    EXPECT_EQ(GetNextFreeNumbers("Doc ", "", ".pdf", 2, false, false, 2), "01,02");
    // A prefix with no matching files also starts at 01.
    EXPECT_EQ(GetNextFreeNumbers("New ", dir, ".pdf", 2, false, false, 1), "01");

    // With the sixth argument set and an empty extension both folders count, 'case 02' despite its
    // lower-case prefix, so filling gaps gives 01 and 03.
    QDir().mkpath(dir + "/Case 04");
    QDir().mkpath(dir + "/case 02");
    EXPECT_EQ(GetNextFreeNumbers("Case ", dir, "", 2, true, true, 2), "01,03");
}

TEST(MyUtilsNames, NextNumberedName)
{
    const QString dir = tempPath("nn");
    // A name without a number gets the two-digit 01 after a blank, or after an underscore when the
    // fourth argument is true.
    EXPECT_EQ(GetNextNumberedName(dir + "/Report.pdf", 2, false, false, false, 1),
              dir + "/Report 01.pdf");
    EXPECT_EQ(GetNextNumberedName(dir + "/Report.pdf", 2, false, true, false, 1),
              dir + "/Report_01.pdf");
    // A name that already ends in a number goes on from it: 'Report 07' exists, so the next is 08.
    writeFile("nn/Report 07.pdf", "x");
    EXPECT_EQ(GetNextNumberedName(dir + "/Report 07.pdf", 2, false, false, false, 1),
              dir + "/Report 08.pdf");
    // A bare file name is numbered without any folder part.
    EXPECT_EQ(GetNextNumberedName("Report.pdf", 2, false, false, false, 1), "Report 01.pdf");
    // In a folder that does not exist no number is produced, and the separator blank is left
    // before the extension.
    EXPECT_EQ(GetNextNumberedName(dir + "/missing/Report.pdf", 2, false, false, false, 1),
              dir + "/missing/Report .pdf");
}
