/*
 * Checks the path, name and marker-text helpers against tables of inputs and expected results.
 * Most tests loop over a local struct array and stream each row's inputs into the failure message,
 * so a failing row can be picked out. The first-level-name and system-folder tests work on real
 * folders under test::tempPath and on the system drive from sysfolders. The last test sets
 * QS_SYSTEM_DRIVE and puts back the value it read before.
 */
#include "frame/MyUtilsPaths.h"

#include "platform/SystemFolders.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace qs;

namespace {

// One input and the result expected from a helper that maps a QString to a QString.
struct TextCase {
    QString in;
    QString out;
};

} // namespace

TEST(MyUtilsPaths, PathPieces)
{
    // Each group pairs a QString-to-QString helper with a name, used only in failure messages, and
    // its rows; a helper of that signature is covered by adding a group here.
    const struct {
        QString (*fn)(const QString&);
        const char* name;
        std::vector<TextCase> cases;
    } groups[] = {
        {IncludePathDelimiter, "IncludePathDelimiter", {{"", "/"}, {"/a", "/a/"}, {"/a/", "/a/"}}},
        {ExcludePathDelimiter, "ExcludePathDelimiter", {{"/a//", "/a/"}, {"/a", "/a"}, {"", ""}}},
        {ExtractFileNameOnly,
         "ExtractFileNameOnly",
         {{"/home/u/Report.final.pdf", "Report.final"},
          {"Report", "Report"},
          {"/a.b/c", "c"},
          {" Doc 01.pdf ", "Doc 01"},
          {"/x/.profile", ""}}},
        {RemoveFileExtension,
         "RemoveFileExtension",
         {{"/a/b.txt", "/a/b"},
          {"/a.d/readme", "/a.d/readme"},
          {".txt", ".txt"},
          {"a.tar.gz", "a.tar"}}},
        {NormalizeExtension,
         "NormalizeExtension",
         {{"", ""}, {".", ""}, {"pdf", ".pdf"}, {".pdf", ".pdf"}}},
        {RemoveDots, "RemoveDots", {{"1.2.3", "123"}, {"...", ""}}},
        {RemoveInvalidChars,
         "RemoveInvalidChars",
         {{"  a:b*c  ", "abc"}, {"x\\/:*?\"<>|y", "xy"}, {"fine name", "fine name"}}},
    };
    // Every row of every group is run, and a failure prints the helper and its input, such as
    // "RemoveDots(1.2.3)".
    for (const auto& g : groups)
        for (const TextCase& c : g.cases)
            EXPECT_EQ(g.fn(c.in), c.out) << g.name << "(" << c.in.toStdString() << ")";

    // The suffix goes before the extension of the file name; with no extension it goes at the end.
    EXPECT_EQ(AddFileNameSuffix("/var/log/app.log", "_Last"), "/var/log/app_Last.log");
    EXPECT_EQ(AddFileNameSuffix("app.log", "_Last"), "app_Last.log");
    EXPECT_EQ(AddFileNameSuffix("/var/log/app", "_Last"), "/var/log/app_Last");
}

TEST(MyUtilsPaths, SameAndNestedPaths)
{
    // Surrounding spaces, a trailing delimiter and letter case do not make paths differ; two empty
    // paths count as the same.
    EXPECT_TRUE(SamePath("  /Data/Docs/ ", "/data/docs"));
    EXPECT_TRUE(SamePath("", ""));
    // A path that is only a text prefix of the other is a different path.
    EXPECT_FALSE(SamePath("/data/docs", "/data/doc"));

    // The two flags choose which direction of nesting counts: secondInFirst lets b lie inside a,
    // firstInSecond lets a lie inside b. Equal paths match even with both flags off, and an empty
    // path never matches.
    const struct {
        const char* a;
        const char* b;
        bool secondInFirst;
        bool firstInSecond;
        bool expected;
    } cases[] = {
        {"/data", "/data/x", true, false, true},
        {"/data", "/data/x", false, true, false},
        {"/data/x", "/data", false, true, true},
        {"/data", "/database", true, true, false}, // a prefix of the text is not a parent folder
        {"/Data/", "/data", false, false, true},
        {"/data/", "/data/x/y", true, false, true},
        {"", "", true, true, false},
        {"/data", "", true, true, false},
    };
    // Failure messages show both paths and the two flags as digits, for example "/data / /data/x
    // 10".
    for (const auto& c : cases)
        EXPECT_EQ(IsSameOrNestedPath(c.a, c.b, c.secondInFirst, c.firstInSecond), c.expected)
            << c.a << " / " << c.b << " " << c.secondInFirst << c.firstInSecond;
}

TEST(MyUtilsPaths, PathKinds)
{
    const struct {
        const char* path;
        bool full;
        bool valid;
    } cases[] = {
        {"/", true, true},
        {"/home/u/file.txt", true, true},
        {"//server/share/x", true, true},
        {"folder/file.txt", false, false},
        {"::{20D04FE0}", false, false},
        {"/a/b:c", true, false},
        {"/a/b\\c", true, false},
        {"/a/b*", true, false},
        {"/a/\"q\"", true, false},
        {"/a/<b>|c", true, false},
        {"/a/b?", true, false},
        {"..", false, false},
        {"c:/x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsFullPath(c.path), c.full) << c.path;
        EXPECT_EQ(IsValidPath(c.path), c.valid) << c.path;
        // No row counts as having a drive letter, not even "c:/x".
        EXPECT_FALSE(HasDriveLetter(c.path)) << c.path;
    }
    // The NUL is built with QChar(0) because a char literal would end at it; the NUL alone makes
    // the path invalid.
    EXPECT_FALSE(IsValidPath(QStringLiteral("/a/b") + QChar(0) + QStringLiteral("c")));
    // A shell namespace path needs the double-colon prefix; one colon is not enough.
    EXPECT_TRUE(IsShellNamespacePath("::{x}"));
    EXPECT_FALSE(IsShellNamespacePath(":x"));
}

TEST(MyUtilsPaths, NameChecks)
{
    // validWithBackslash is the result when the second argument of IsValidName allows a backslash;
    // IsValidFileName must agree with IsValidName(name, false) on every row.
    const struct {
        const char* name;
        bool valid;
        bool validWithBackslash;
    } cases[] = {
        {"Report 2024", true, true},
        {"con", true, true}, // reserved device names are not our
                             // business
        {" .. ", false, false},
        {".", false, false},
        {"a\\b", false, true},
        {"a/b", false, false},
        {"a:b", false, false},
        {"a*b", false, false},
        {"a?b", false, false},
        {"a\"b", false, false},
        {"a<b", false, false},
        {"a>b", false, false},
        {"a|b", false, false},
        {"...", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidName(c.name, false), c.valid) << c.name;
        EXPECT_EQ(IsValidFileName(c.name), c.valid) << c.name;
        EXPECT_EQ(IsValidName(c.name, true), c.validWithBackslash) << c.name;
    }
}

TEST(MyUtilsPaths, TextsBetweenMarkers)
{
    // Two pieces are enclosed in guillemets, which serve as start and end markers.
    const QString text = QStringLiteral("Name \u00ABDate\u00BB and \u00ABCounter\u00BB end");
    const QString open = QStringLiteral("\u00AB"), close = QStringLiteral("\u00BB");
    // With both flags set every piece is returned with its markers, each followed by "\r\n".
    EXPECT_EQ(GetTextsBetween(text, open, close, true, true),
              QStringLiteral("\u00ABDate\u00BB\r\n\u00ABCounter\u00BB\r\n"));
    // With the fourth argument false only the first piece is taken; with the fifth false the
    // markers are left out.
    EXPECT_EQ(GetTextsBetween(text, open, close, false, false), QStringLiteral("Date\r\n"));
    EXPECT_EQ(GetTextsBetween(text, open, close, true, false),
              QStringLiteral("Date\r\nCounter\r\n"));
    // A start marker without a later end marker ends the search.
    EXPECT_EQ(GetTextsBetween("<a> <b", "<", ">", true, false), "a\r\n");
    // Two start markers before one end: the piece runs from the first.
    EXPECT_EQ(GetTextsBetween("<a<b>", "<", ">", true, true), "<a<b>\r\n");
    // An empty start or end marker gives an empty result.
    EXPECT_EQ(GetTextsBetween("abc", "", ">", true, true), "");
    EXPECT_EQ(GetTextsBetween("abc", "a", "", true, true), "");
}

TEST(MyUtilsPaths, ReplaceTextBetween)
{
    // extra matters only when no end marker follows a start: then the start and extra more
    // characters are replaced, cut short at the end of the text.
    const struct {
        const char* text;
        const char* start;
        const char* end;
        const char* replacement;
        bool all;
        int extra;
        const char* expected;
    } cases[] = {
        {"a[x]b[y]c", "[", "]", "-", true, 0, "a-b-c"},
        {"a[x]b[y]c", "[", "]", "-", false, 0, "a-b[y]c"},
        {"a[x]b", "[", "]", "", true, 0, "ab"},
        {"a[xyz", "[", "]", "", true, 2, "az"},     // no end marker: the start plus two characters
        {"a[x", "[", "]", "", true, 5, "a"},        // extra beyond the end stops at the end
        {"a[x]b", "[", "", "<>", true, 1, "a<>]b"}, // no end marker given
        {"a[x]b[y]c", "[", "]", "[z]", true, 0, "a[z]b[z]c"}, // replacement holds the start marker
        {"a[x]b", "", "]", "-", true, 0, "a[x]b"},            // empty start marker: nothing found
    };
    // Each row is run in turn, and its text, markers and replacement go into the failure message.
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceTextBetween(c.text, c.start, c.end, c.replacement, c.all, c.extra),
                  c.expected)
            << c.text << " " << c.start << c.end << " -> " << c.replacement;
}

TEST(MyUtilsPaths, FirstLevelName)
{
    // The folders are really made, because the helper works on resolved absolute paths, as the
    // link case below checks.
    const QString root = test::tempPath("root");
    QDir().mkpath(root + "/Clients/Smith/2024");
    // The result is the name of the folder one level below the given root on the path.
    EXPECT_EQ(GetFirstLevelName(root + "/Clients/Smith/2024", root), "Clients");
    EXPECT_EQ(GetFirstLevelName(root + "/Clients/Smith/2024", root + "/Clients/"), "Smith");
    EXPECT_EQ(GetFirstLevelName(root + "/Clients", root), "Clients");
    // The root itself has no level below it, so the result is empty.
    EXPECT_EQ(GetFirstLevelName(root, root), "");
    // Outside the root there is no first-level name.
    QDir().mkpath(test::tempPath("other") + "/Clients/Smith");
    EXPECT_EQ(GetFirstLevelName(test::tempPath("other") + "/Clients/Smith", root), "");
    EXPECT_EQ(GetFirstLevelName("/x/Clients/Smith", root), "");
    // Paths are compared in their clean, absolute form.
    EXPECT_EQ(GetFirstLevelName(root + "/Clients/../Clients/Smith", root + "/./"), "Clients");
    // Through a link to the root the real folder is found.
    QFile::link(root, test::tempPath("link-parent") + "/link");
    // A path through the link resolves to the real root, so its first level is found as for the
    // root itself.
    EXPECT_EQ(GetFirstLevelName(test::tempPath("link-parent") + "/link/Clients/Smith", root),
              "Clients");
}

TEST(MyUtilsPaths, NetworkAndSystemFolders)
{
    // A "//server/share" path counts as network; a missing local path and a relative path do not.
    EXPECT_TRUE(IsNetworkPath("//server/share/file"));
    EXPECT_FALSE(IsNetworkPath(test::tempPath("local") + "/missing/file"));
    EXPECT_FALSE(IsNetworkPath("relative/file"));

    // The system folders lie below the system drive, which tests move.
    const QString drive = sysfolders::systemDrive();
    ASSERT_FALSE(drive.isEmpty());
    EXPECT_TRUE(IsInWindowsFolder(drive + "/usr/lib/x.so"));
    // Upper-casing the whole path, drive included, still matches, so the comparison ignores case.
    EXPECT_TRUE(IsInWindowsFolder((drive + "/ETC").toUpper()));
    // "/usrdata" only starts with the text "/usr"; it is not inside that folder.
    EXPECT_FALSE(IsInWindowsFolder(drive + "/usrdata/x"));
    EXPECT_FALSE(IsInWindowsFolder(drive + "/home/u/doc.txt"));
    EXPECT_FALSE(IsInWindowsFolder(""));
    // Only as a prefix on the system drive: a folder of the same name deeper
    // down, or the drive's path standing inside another path, is no system folder.
    EXPECT_FALSE(IsInWindowsFolder(drive + "/home/u/lib/notes.txt"));
    EXPECT_FALSE(IsInWindowsFolder("/elsewhere" + drive + "/usr/x"));
    // ".." is resolved first, so this path lies in boot and matches.
    EXPECT_TRUE(IsInWindowsFolder(drive + "/home/../boot/vmlinuz"));

    // With the system drive at the file-system root.
    const QByteArray saved = qgetenv("QS_SYSTEM_DRIVE");
    // With the drive at "/", the system folders are top-level ones, and a lib folder deeper down
    // still does not count.
    qputenv("QS_SYSTEM_DRIVE", "/");
    EXPECT_FALSE(IsInWindowsFolder("/home/u/lib/notes.txt"));
    EXPECT_TRUE(IsInWindowsFolder("/lib/x.so"));
    qputenv("QS_SYSTEM_DRIVE", saved);
}
