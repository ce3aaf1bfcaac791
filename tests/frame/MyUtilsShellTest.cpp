/*
 * Tests the shell-style move, copy, rename, delete, open, elevated-run and shortcut helpers on
 * real files under the test temp folder. Message boxes and the desktop side come from test fakes.
 * Each messages().expect call gives a piece of a message box's text, the button used to answer it
 * and its title, and the answer decides whether the operation goes ahead. test::shell() records
 * trash requests, opened files and program runs, and its openResult and hasApplication fields
 * steer how opening turns out.
 */
#include "frame/MyUtilsShell.h"

#include "platform/MessageService.h"
#include "support/FakeShell.h"
#include "support/OtherUser.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace qs;
using qs::test::messages;
using qs::test::tempPath;
using qs::test::writeFile;

TEST(MyUtilsShell, MoveAndCopy)
{
    const QString dir = tempPath("ops");
    const QString a = writeFile("ops/a.txt", "A");
    const QString target = tempPath("ops/target");

    // Into an existing folder, or to a new name (missing folders are made).
    EXPECT_TRUE(ShellMoveQuiet(a, target, true));
    EXPECT_EQ(test::readFile(target + "/a.txt"), QByteArray("A"));
    // The move also renames the file, and the new folder is created on the way.
    EXPECT_TRUE(ShellMoveQuiet(target + "/a.txt", dir + "/new/b.txt", true));
    EXPECT_FALSE(QFileInfo::exists(target + "/a.txt"));

    writeFile("ops/tree/.hidden", "h");
    writeFile("ops/tree/sub/x.txt", "x");
    // Copying a folder brings along hidden files and subfolders and leaves the source in place.
    EXPECT_TRUE(ShellCopy(dir + "/tree", target, true, false, false));
    EXPECT_EQ(test::readFile(target + "/tree/.hidden"), QByteArray("h"));
    EXPECT_EQ(test::readFile(target + "/tree/sub/x.txt"), QByteArray("x"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/tree/sub/x.txt"));

    // With FO_RENAME the bare new name is taken within the file's own folder.
    EXPECT_TRUE(ShellFileOperation(dir + "/new/b.txt", "c.txt", FOF_NOERRORUI | FOF_NOCONFIRMATION,
                                   FO_RENAME));
    EXPECT_TRUE(QFileInfo::exists(dir + "/new/c.txt"));
}

// A copy into a folder that an office's accounts write through their group
// is theirs too, whatever the copier's umask: its folders take the group's
// rights, its files as far as the source's rights ask.
TEST(MyUtilsShell, CopiesIntoAGroupFolderTakeItsGroupRights)
{
    // The copy runs as user 4301 in this group, with umask 077 set inside the run, which by itself
    // would strip every group bit.
    constexpr gid_t kOffice = 4300;
    const QString tree = tempPath("mine/tree");
    const QString x = writeFile("mine/tree/sub/x.txt", "x");
    for (const QString& folder : {tree, tree + "/sub"})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(x).constData(), 0664), 0);
    const QString office = tempPath("office");
    // Changing the owner to root requires the test to run with the rights to do so.
    ASSERT_EQ(::chown(QFile::encodeName(office).constData(), 0, kOffice), 0);
    // The setgid bit makes entries created in office take its group.
    ASSERT_EQ(::chmod(QFile::encodeName(office).constData(), 02770), 0);
    test::letOtherUserReach(x);
    test::letOtherUserReach(office);
    // The lambda's 0 or 1 becomes the result of runAsUser, so a failed copy fails this assertion.
    ASSERT_EQ(test::runAsUser(4301, kOffice,
                              [&] {
                                  ::umask(077);
                                  return ShellCopy(tree, office, false, false, false) ? 0 : 1;
                              }),
              0);
    // Returns the permission bits, setgid included, or 0 when stat fails.
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    for (const QString& folder : {office + "/tree", office + "/tree/sub"})
        EXPECT_EQ(mode(folder), mode_t(02770)) << folder.toStdString();
    // The file keeps its source's 0664 rather than being widened to match the folder.
    EXPECT_EQ(mode(office + "/tree/sub/x.txt"), mode_t(0664));
}

TEST(MyUtilsShell, ReplacingAsksWhenTold)
{
    const QString a = writeFile("rep/a.txt", "new");
    const QString b = writeFile("rep/b.txt", "old");
    // With the last argument true, a replacement asks first; answering no stops the move and
    // leaves b as it was.
    messages().expect("already exists", IDNO, "Confirm Replace");
    EXPECT_FALSE(ShellMove(a, b, true, false, true));
    EXPECT_EQ(test::readFile(b), QByteArray("old"));

    messages().expect("already exists", IDYES, "Confirm Replace");
    EXPECT_TRUE(ShellCopy(a, b, true, false, true));
    EXPECT_EQ(test::readFile(b), QByteArray("new"));

    writeFile("rep/a.txt", "newer");
    // The quiet move replaces b without showing any message.
    EXPECT_TRUE(ShellMoveQuiet(a, b, true)); // no confirmation asked for
    EXPECT_EQ(test::readFile(b), QByteArray("newer"));
}

TEST(MyUtilsShell, ErrorsShowOnlyWhenAskedFor)
{
    const QString dir = tempPath("err");
    const QString missing = dir + "/missing.txt";
    // The quiet move fails on a missing source without showing any message.
    EXPECT_FALSE(ShellMoveQuiet(missing, dir + "/x.txt", false));
    messages().expect("Cannot find '" + missing + "'.", IDOK, "Error");
    // With the third argument true the same failure shows an error naming the missing path.
    EXPECT_FALSE(ShellCopy(missing, dir + "/x.txt", true, false, false));

    QDir().mkpath(dir + "/folder/sub");
    messages().expect("into itself", IDOK, "Error");
    // A folder cannot be moved into its own subfolder; the error is shown and the tree stays
    // whole.
    EXPECT_FALSE(ShellMove(dir + "/folder", dir + "/folder/sub", true, false, false));
    EXPECT_TRUE(QFileInfo(dir + "/folder/sub").isDir());

    // Folders are never merged.
    QDir().mkpath(dir + "/other/folder");
    // Moving a folder where a folder of the same name already exists fails rather than merging the
    // two.
    EXPECT_FALSE(ShellMoveQuiet(dir + "/folder", dir + "/other", false));
    EXPECT_TRUE(QFileInfo(dir + "/folder/sub").isDir());
}

TEST(MyUtilsShell, Delete)
{
    auto& fake = test::shell();
    const QString f = writeFile("d/f.txt", "x");
    // Answering no keeps the file and sends no trash request.
    messages().expect("move '" + f + "' to the trash", IDNO, "Delete File");
    EXPECT_FALSE(ShellDelete(f, true, false, false, true));
    EXPECT_TRUE(QFileInfo::exists(f));
    EXPECT_TRUE(fake.trashRequests.isEmpty());

    messages().expect("permanently delete", IDYES, "Delete Folder");
    // With the fourth argument true the folder is deleted for good, so the prompt speaks of
    // permanent deletion and nothing goes to the trash.
    EXPECT_TRUE(ShellDelete(tempPath("d") + "/", true, false, true, true));
    EXPECT_FALSE(QFileInfo::exists(tempPath("x") + "/../d"));
    EXPECT_TRUE(fake.trashRequests.isEmpty());

    messages().expect("cannot be deleted", IDOK, "Error");
    // The home folder is refused with an error message.
    EXPECT_FALSE(ShellDelete(QDir::homePath(), true, false, true, false));
    // The root is refused too; with the second argument false no message is expected.
    EXPECT_FALSE(ShellDelete("/", false, false, true, false));
    EXPECT_TRUE(QFileInfo(QDir::homePath()).isDir());
}

TEST(MyUtilsShell, OpenFileWithShell)
{
    auto& fake = test::shell();
    const QString doc = writeFile("open/report.pdf", "%PDF");
    EXPECT_TRUE(OpenFileWithShell(doc));
    // A relative name is resolved against the given folder, so the same document is opened.
    EXPECT_TRUE(OpenFileWithShell("report.pdf", tempPath("open")));
    // A URL is passed to the desktop as it is.
    EXPECT_TRUE(OpenFileWithShell("https://example.com/a?b=c"));
    EXPECT_EQ(fake.opened, (QStringList{doc, doc, "https://example.com/a?b=c"}));

    const QString script = writeFile("open/tool.sh", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An executable is run directly, not opened, with its arguments split at spaces but kept whole
    // inside double quotes.
    EXPECT_TRUE(OpenFileWithShell(script, tempPath("open"), "--name \"two words\" x"));
    ASSERT_EQ(fake.runs.size(), 1);
    EXPECT_EQ(fake.runs[0].program, script);
    EXPECT_EQ(fake.runs[0].args, (QStringList{"--name", "two words", "x"}));
    EXPECT_EQ(fake.runs[0].workingDir, tempPath("open"));

    // From here the desktop reports failure, and each failed open shows its own message.
    fake.openResult = false;
    messages().expect("Unable to open '" + doc + "'.", IDOK, "Cannot Open");
    EXPECT_FALSE(OpenFileWithShell(doc));
    fake.hasApplication = false;
    messages().expect("No application is specified to open this file.", IDOK,
                      "Unknown File Extension");
    EXPECT_FALSE(OpenFileWithShell(doc));
    const QString missing = doc + ".missing";
    messages().expect("Unable to open '" + missing + "'.", IDOK, "Cannot Open");
    EXPECT_FALSE(OpenFileWithShell(missing));
    // Two documents and a URL, plus the two refused attempts on doc, make five; the missing file
    // never got there.
    EXPECT_EQ(fake.opened.size(), 5); // the missing file never reached the desktop

    // RunElevated splits its arguments the same way and is recorded as a run.
    EXPECT_TRUE(RunElevated(nullptr, "/usr/bin/tool", "-a \"b c\""));
    EXPECT_EQ(fake.runs.last().args, (QStringList{"-a", "b c"}));
}

TEST(MyUtilsShell, Shortcuts)
{
    const QString target = writeFile("sc/target.txt", "x");
    const QString link = test::tempRoot() + "/sc/Target.LNK";
    // The shortcut resolves back to its target even though its extension is upper-case.
    CreateShortcut(link, target);
    EXPECT_EQ(ResolveShortcut(link), target);

    // Without a .lnk name no shortcut file is made.
    CreateShortcut(test::tempRoot() + "/sc/not-a-link.txt", target);
    EXPECT_FALSE(QFileInfo::exists(test::tempRoot() + "/sc/not-a-link.txt"));
    const QString renamed = test::tempRoot() + "/sc/copy.txt";
    QFile::copy(link, renamed);
    // A copy of the shortcut under another extension does not resolve, and a missing .lnk resolves
    // to an empty string.
    EXPECT_EQ(ResolveShortcut(renamed), ""); // only .lnk files are shortcuts
    EXPECT_EQ(ResolveShortcut(test::tempRoot() + "/sc/missing.lnk"), "");
}
