#include "frame/AppCorePrograms.h"

#include "frame/MyUtilsRegistry.h"
#include "support/FakeShell.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace qs;

namespace {

// Per-user key of the .pdf extension. OpenWithList holds lettered program names and their MRUList
// order; UserChoice holds the chosen Progid.
const QString kExts =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pdf");
const QString kList = kExts + QStringLiteral("\\OpenWithList");
const QString kChoice = kExts + QStringLiteral("\\UserChoice");

QString hkcu(const QString& key, const QString& name)
{
    QString value = QStringLiteral("<none>");
    RegReadString(HKEY_CURRENT_USER, key, name, value);
    return value;
}

void putHkcu(const QString& key, const QString& name, const QString& value)
{
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, key, name, value));
}

// The install root's Help folder, below the test's folder.
QString installHelpFolder()
{
    const QString root = test::tempPath(QStringLiteral("install"));
    // InstallRoot in the machine hive points at the test's install folder, so the help path
    // resolves below it. EXPECT is used because gtest's ASSERT macros need a void function, and
    // this helper returns a value.
    EXPECT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Quillstack"),
                               QStringLiteral("InstallRoot"), root));
    return test::tempPath(QStringLiteral("install/Help"));
}

} // namespace

TEST(AppCorePrograms, FindsEveryWindowOfAClassAndOnlyThat)
{
    // Window classes are looked up by index; 29 lies past the last one and gives an empty name.
    EXPECT_EQ(ProgramWindowClass(9), QStringLiteral("TfrmQuillstackPortal"));
    EXPECT_EQ(ProgramWindowClass(28), QStringLiteral("TfrmAgent"));
    EXPECT_EQ(ProgramWindowClass(29), QString());

    QList<HWND> found{123};
    // The list starts with a bogus entry; it comes back empty, so the output list is cleared
    // before the search.
    EXPECT_EQ(FindProgramWindows(pwSAO, found), 0u);
    EXPECT_TRUE(found.isEmpty());
    EXPECT_FALSE(PostToProgramWindows(pwSAO, WM_USER + 31, 0, 0));
    EXPECT_EQ(DebugTrace(QStringLiteral("nobody listens")), 0);

    WindowEndpoint first(QStringLiteral("TfrmSAO"));
    // Its class differs only by a longer name, and it is never found: classes must match exactly.
    WindowEndpoint other(QStringLiteral("TfrmQuillstackSAO"));
    WindowEndpoint second(QStringLiteral("TfrmSAO"));
    ASSERT_NE(first.handle(), 0u);
    ASSERT_NE(second.handle(), 0u);
    // Newest first, as the directory lists them.
    EXPECT_EQ(FindProgramWindows(pwSAO, found), first.handle());
    EXPECT_EQ(found, (QList<HWND>{second.handle(), first.handle()}));
    EXPECT_EQ(FindProgramWindow(pwSAO), second.handle());
    EXPECT_EQ(FindNextProgramWindow(0, second.handle(), pwSAO), first.handle());
    EXPECT_EQ(FindNextProgramWindow(0, first.handle(), pwSAO), 0u);
    // No window here has child windows.
    EXPECT_EQ(FindNextProgramWindow(other.handle(), 0, pwSAO), 0u);
    EXPECT_EQ(FindProgramWindow(200), 0u);
}

TEST(AppCorePrograms, HelpFileOpensOrExplainsWhyNot)
{
    const QString help = installHelpFolder();
    const QString chm = help + QStringLiteral("/quillstack.chm");
    auto& shell = test::shell();

    // Missing file: the box names the path, nothing is started.
    test::messages().expect(QStringLiteral("Cannot find help file: '%1'.").arg(chm), IDOK,
                            QStringLiteral("Help File Not Found"));
    // With no quillstack.chm, the box names the full path and nothing is opened or run.
    ShowHelpTopic(nullptr, QString());
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_TRUE(shell.runs.isEmpty());
    test::messages().verifyAndReset();

    test::writeFile(QStringLiteral("install/Help/quillstack.chm"), "ITSF");
    test::writeFile(QStringLiteral("install/Help/vellconvert.chm"), "ITSF");
    // The topic, with its spaces, does not change what is opened: only the chm path is recorded.
    ShowHelpTopic(nullptr, QStringLiteral(" find-files.htm "));
    ShowConvertHelpTopic(nullptr, QString());
    EXPECT_EQ(shell.opened, (QStringList{chm, help + QStringLiteral("/vellconvert.chm")}));
    EXPECT_TRUE(test::messages().shown().isEmpty());

    // The desktop refuses the file: the failed call is noticed and the user told.
    const struct {
        bool hasApplication;
        const char* text;
        const char* caption;
    } failures[] = {
        {true, "Unable to open '%1'.", "Cannot Open"},
        {false, "No application is specified to open this file.", "Unknown File Extension"},
    };
    for (const auto& f : failures) {
        shell.reset();
        shell.openResult = false;
        shell.hasApplication = f.hasApplication;
        const QString text = QString::fromUtf8(f.text);
        // Texts with a placeholder get the chm path filled in; the other text is shown as written.
        test::messages().expect(text.contains(u'%') ? text.arg(chm) : text, IDOK,
                                QString::fromUtf8(f.caption));
        ShowHelpFile(nullptr, QStringLiteral("quillstack.chm"), QStringLiteral("a.htm"));
        // The open was still attempted; its failure is what leads to the box.
        EXPECT_FALSE(shell.opened.isEmpty()) << f.caption;
        test::messages().verifyAndReset();
    }
}

TEST(AppCorePrograms, OpenWebPageJoinsTheQueryAndOpensOnlyWebPages)
{
    // Rows: the query is joined with one '?', one that already starts the query is not doubled,
    // and an empty query adds none. Only http and https in any case, with a host, are opened.
    // File, script, ftp and bare paths are refused, and so is a URL passed only as the query of an
    // empty base.
    const struct {
        const char* base;
        const char* query;
        const char* opened; // nullptr: refused, nothing reaches the desktop
    } cases[] = {
        {"https://portal.example.com/login", "a=1&b=2", "https://portal.example.com/login?a=1&b=2"},
        {"http://example.com/x", "?id=5", "http://example.com/x?id=5"},
        {"HTTPS://example.com/", "", "HTTPS://example.com/"},
        {"file:///etc/passwd", "", nullptr},
        {"javascript:alert(1)", "", nullptr},
        {"ftp://example.com/x", "a", nullptr},
        {"http:///no-host", "", nullptr},
        {"/usr/bin/xterm", "", nullptr},
        {"", "https://example.com", nullptr},
    };
    auto& shell = test::shell();
    for (const auto& c : cases) {
        shell.reset();
        const bool opened = OpenWebPage(QString::fromUtf8(c.base), QString::fromUtf8(c.query));
        EXPECT_EQ(opened, c.opened != nullptr) << c.base;
        EXPECT_EQ(shell.opened, c.opened ? QStringList{QString::fromUtf8(c.opened)} : QStringList{})
            << c.base;
        // Web pages go only through the open call, never as a program run.
        EXPECT_TRUE(shell.runs.isEmpty()) << c.base;
    }
}

TEST(AppCorePrograms, OpenWithChoiceIsTakenAndGivenBack)
{
    // Before: Reader under "a" and Viewer under "b", with "b" used last, and a user choice of
    // Reader.Document with its Hash.
    putHkcu(kList, QStringLiteral("a"), QStringLiteral("Reader.exe"));
    putHkcu(kList, QStringLiteral("b"), QStringLiteral("Viewer.exe"));
    putHkcu(kList, QStringLiteral("MRUList"), QStringLiteral("ba"));
    putHkcu(kChoice, QStringLiteral("Progid"), QStringLiteral("Reader.Document"));
    putHkcu(kChoice, QStringLiteral("Hash"), QStringLiteral("xyz"));

    // Enabling adds the program under the next free letter "c" and appends that letter to MRUList.
    // It copies the old Progid to LastUserChoice on the extension's key, then replaces UserChoice
    // with our Progid.
    SetExplorerOpenWith(QStringLiteral(".pdf"), true);
    EXPECT_EQ(hkcu(kList, QStringLiteral("c")), QStringLiteral("Quillstack.exe"));
    EXPECT_EQ(hkcu(kList, QStringLiteral("MRUList")), QStringLiteral("bac"));
    EXPECT_EQ(hkcu(kExts, QStringLiteral("LastUserChoice")), QStringLiteral("Reader.Document"));
    EXPECT_EQ(hkcu(kChoice, QStringLiteral("Progid")),
              QStringLiteral("Applications\\Quillstack.exe"));
    // The old choice key goes as a whole.
    EXPECT_EQ(hkcu(kChoice, QStringLiteral("Hash")), QStringLiteral("<none>"));

    // Again: already listed, and the saved choice is not overwritten by ours.
    SetExplorerOpenWith(QStringLiteral(".pdf"), true);
    EXPECT_EQ(hkcu(kList, QStringLiteral("d")), QStringLiteral("<none>"));
    EXPECT_EQ(hkcu(kList, QStringLiteral("MRUList")), QStringLiteral("bac"));
    EXPECT_EQ(hkcu(kExts, QStringLiteral("LastUserChoice")), QStringLiteral("Reader.Document"));

    // Disabling puts the saved Progid back and drops LastUserChoice.
    SetExplorerOpenWith(QStringLiteral(".pdf"), false);
    EXPECT_EQ(hkcu(kChoice, QStringLiteral("Progid")), QStringLiteral("Reader.Document"));
    EXPECT_EQ(hkcu(kExts, QStringLiteral("LastUserChoice")), QStringLiteral("<none>"));
    // The list keeps us, as the shell's own lists do.
    EXPECT_EQ(hkcu(kList, QStringLiteral("c")), QStringLiteral("Quillstack.exe"));
}

TEST(AppCorePrograms, OpenWithListEdgeCases)
{
    // Listed under "c" in another case: nothing in the list changes.
    putHkcu(kList, QStringLiteral("a"), QStringLiteral("Reader.exe"));
    // A value of another type still takes its letter.
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, kList, QStringLiteral("b"), 7, REG_DWORD));
    // The existing entry differs only in case, yet it counts as ours. The DWORD under "b" still
    // uses up that letter.
    putHkcu(kList, QStringLiteral("c"), QStringLiteral("QUILLSTACK.exe"));
    putHkcu(kList, QStringLiteral("MRUList"), QStringLiteral("ca"));
    SetExplorerOpenWith(QStringLiteral(".pdf"), true);
    EXPECT_EQ(hkcu(kList, QStringLiteral("d")), QStringLiteral("<none>"));
    EXPECT_EQ(hkcu(kList, QStringLiteral("MRUList")), QStringLiteral("ca"));
    // No earlier choice: disabling removes ours and leaves no choice behind.
    EXPECT_EQ(hkcu(kChoice, QStringLiteral("Progid")),
              QStringLiteral("Applications\\Quillstack.exe"));
    SetExplorerOpenWith(QStringLiteral(".pdf"), false);
    // With no saved choice to restore, the whole UserChoice key is removed.
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kChoice));

    // A full list stays as it is; the choice is still made.
    const QString full = kExts.left(kExts.size() - 4) + QStringLiteral(".tif\\OpenWithList");
    const QString tifChoice = kExts.left(kExts.size() - 4) + QStringLiteral(".tif\\UserChoice");
    // All 26 letters are taken, so there is no letter left for a new entry.
    for (char l = 'a'; l <= 'z'; ++l)
        putHkcu(full, QString(QChar::fromLatin1(l)), QStringLiteral("P%1.exe").arg(l));
    putHkcu(full, QStringLiteral("MRUList"), QStringLiteral("abc"));
    SetExplorerOpenWith(QStringLiteral(".tif"), true);
    for (char l = 'a'; l <= 'z'; ++l)
        EXPECT_EQ(hkcu(full, QString(QChar::fromLatin1(l))), QStringLiteral("P%1.exe").arg(l));
    EXPECT_EQ(hkcu(full, QStringLiteral("MRUList")), QStringLiteral("abc"));
    EXPECT_EQ(hkcu(tifChoice, QStringLiteral("Progid")),
              QStringLiteral("Applications\\Quillstack.exe"));

    // Someone else's choice is never taken away by disabling ours.
    putHkcu(tifChoice, QStringLiteral("Progid"), QStringLiteral("Other.Tiff"));
    SetExplorerOpenWith(QStringLiteral(".tif"), false);
    EXPECT_EQ(hkcu(tifChoice, QStringLiteral("Progid")), QStringLiteral("Other.Tiff"));
}
