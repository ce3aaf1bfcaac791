/*
 * Checks LinuxShell and QtShell. It covers which paths and URLs may be opened, shortcut files
 * written and read back, content types by extension, and moving files to a trash under a
 * redirected home. The folder picker tests hand its QFileDialog to a scripted callback registered
 * through test::dialogs().
 */
#include "platform/Shell.h"
#include "platform/ui/QtShell.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

using namespace qs;

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Records whether name was set, and its old value, before overriding it, so the destructor
    // restores the exact prior state: names that were absent are unset rather than left empty.
    ScopedEnv(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Points at the caller's string; callers pass literals, which outlive the object.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// urlForDocument turns absolute paths, host-less file URLs and http/https URLs with a host into a
// normalised URL, and returns an empty string for anything else; openDocument and runProgram
// refuse bad input.
TEST(Shell, OnlyLocalFilesAndWebPagesAreOpened)
{
    // The expected results show the normalising: a space becomes %20, .. segments collapse and an
    // upper-case scheme is lowered. Relative paths, other schemes, file URLs naming a server and
    // https without a host all give an empty string.
    const struct {
        const char* in;
        const char* url;
    } cases[] = {
        {"/home/u/My Report.pdf", "file:///home/u/My%20Report.pdf"},
        {"/home/u/../u/a.txt", "file:///home/u/a.txt"},
        {"file:///tmp/a.txt", "file:///tmp/a.txt"},
        {"https://example.com/x?q=1", "https://example.com/x?q=1"},
        {"HTTP://example.com/", "http://example.com/"},
        {"relative/a.txt", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.com/a", ""},
        {"smb://server/share", ""},
        {"file://server/share/a.txt", ""},
        {"https:///nohost", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxShell::urlForDocument(c.in), c.url) << c.in;
    LinuxShell shell;
    EXPECT_FALSE(shell.openDocument("javascript:alert(1)"));
    // A program name made only of spaces is refused.
    EXPECT_FALSE(shell.runProgram("  ", {}, {}));
}

// A shortcut records its target and the target's folder as WorkingDir. A target containing a
// newline, which could start a new Target= line, is refused. Resolving gives an empty string for a
// file without the expected header, an oversized file or a missing file.
TEST(Shell, ShortcutFiles)
{
    LinuxShell shell;
    const QString target = test::writeFile("t/doc.txt", "x");
    const QString link = test::tempRoot() + "/doc.lnk";
    ASSERT_TRUE(shell.createShortcut(link, target));
    EXPECT_EQ(shell.resolveShortcut(link), target);
    EXPECT_TRUE(test::readFile(link).contains("WorkingDir=" + QFileInfo(target).path().toUtf8()));

    EXPECT_FALSE(shell.createShortcut(link, "/a\nTarget=/etc/passwd"));
    EXPECT_EQ(shell.resolveShortcut(test::writeFile("junk.lnk", "Target=/etc/passwd\n")), "");
    // The header is present but followed by 70000 more bytes, so only the size can cause the
    // refusal.
    EXPECT_EQ(shell.resolveShortcut(
                  test::writeFile("big.lnk", "[QuillstackShortcut]\n" + QByteArray(70000, 'x'))),
              "");
    EXPECT_EQ(shell.resolveShortcut(test::tempRoot() + "/missing.lnk"), "");
}

// Content types come from the extension regardless of case, with application/octet-stream when
// there is no extension.
TEST(Shell, ContentTypeAndTrash)
{
    LinuxShell shell;
    EXPECT_EQ(shell.contentTypeOf("a.pdf"), "application/pdf");
    EXPECT_EQ(shell.contentTypeOf("A.PNG"), "image/png");
    EXPECT_EQ(shell.contentTypeOf("noext"), "application/octet-stream");

    // The trash lives below the test folder: home and data folders point there.
    ScopedEnv home("HOME", test::tempPath("home"));
    // Both variables point into the temporary folder so the trash lands there; ScopedEnv restores
    // them when the test ends.
    ScopedEnv data("XDG_DATA_HOME", test::tempPath("home/.local/share"));
    const QString f = test::writeFile("home/work/old.txt", "x");
    EXPECT_TRUE(shell.moveToTrash(f));
    EXPECT_FALSE(QFileInfo::exists(f));
    // The file arrives under Trash/files with its own name.
    EXPECT_TRUE(QFileInfo::exists(test::tempRoot() + "/home/.local/share/Trash/files/old.txt"));
    // A second move fails because the file is no longer there.
    EXPECT_FALSE(shell.moveToTrash(f));
}

// On QtShell, browseForFolder shows a QFileDialog in directory mode with the given title. It
// returns the chosen folder when the dialog is accepted and an empty string when it is rejected; a
// plain LinuxShell returns an empty string.
TEST(Shell, BrowseForFolderRunsThroughTheModalRunner)
{
    QtShell shell;
    const QString chosen = test::tempPath("chosen");
    test::dialogs().expect("BrowseForFolder", [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        EXPECT_EQ(fd.windowTitle(), "Pick one");
        EXPECT_EQ(fd.fileMode(), QFileDialog::Directory);
        fd.setDirectory(chosen);
        fd.selectFile(chosen);
        return int(QDialog::Accepted);
    });
    // Compared after QDir::cleanPath, so only the folder must match, not its spelling.
    EXPECT_EQ(QDir::cleanPath(shell.browseForFolder(nullptr, "Pick one")), chosen);

    test::dialogs().expect("BrowseForFolder", [](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(shell.browseForFolder(nullptr, "Pick one"), "");
    EXPECT_EQ(LinuxShell().browseForFolder(nullptr, "Pick one"), "");
}

// The picker opens where the user's box points, else in the home folder;
// never in the program's working folder.
TEST(Shell, BrowseForFolderStartsAtTheGivenFolderOrHome)
{
    QtShell shell;
    const QString typed = test::tempPath("typed/path");
    const QString before = QDir::currentPath();
    // The working folder is moved into the temporary folder, so a picker that started there would
    // be seen.
    QDir::setCurrent(test::tempPath("work"));
    // Surrounding spaces are trimmed; a start folder that does not exist, or an empty one, falls
    // back to the home folder.
    const struct {
        QString start, expected;
    } cases[] = {
        {typed, typed},
        {" " + typed + " ", typed},
        {typed + "/missing", QDir::homePath()},
        {"", QDir::homePath()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        QString seen;
        // The callback records where the dialog opened and rejects it, so only the start folder is
        // checked.
        test::dialogs().expect("BrowseForFolder", [&seen](QDialog& d) {
            seen = static_cast<QFileDialog&>(d).directory().absolutePath();
            return int(QDialog::Rejected);
        });
        shell.browseForFolder(nullptr, "Pick one", c.start);
        EXPECT_EQ(QDir::cleanPath(seen), QDir::cleanPath(c.expected));
    }
    // Restores the working folder for the tests that follow.
    QDir::setCurrent(before);
}
