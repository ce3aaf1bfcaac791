/*
 * Checks the file helpers: sizes and ages read against the installed clock, header bytes, lock
 * detection, folder creation, the .hidden list, the write probe, listing and walking folders, and
 * deleting either to the trash or for good. The delete tests cover the guards for links, mounts,
 * protected roots, retries and age limits. Tests build files under the test temp root with
 * writeFile and tempPath, and the fake shell records trash requests in place of a real trash. Some
 * tests act as a second user through runAsOtherUser, or need mounts and are skipped when mounting
 * fails.
 */
#include "frame/MyUtilsFiles.h"

#include "frame/MyFile.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "platform/SystemFolders.h"
#include "support/BindMount.h"
#include "support/FakeShell.h"
#include "support/OtherUser.h"
#include "support/SmallFileSystem.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qs;
using qs::test::tempPath;
using qs::test::writeFile;

namespace {

// A local time. Tests set file times from it and place the manual clock relative to it.
QDateTime fixedTime()
{
    return QDateTime(QDate(2025, 6, 1), QTime(10, 0, 0));
}

void setModified(const QString& path, const QDateTime& t)
{
    // The file has to be open for writing before its modification time can be set.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

bool exists(const QString& p)
{
    return QFileInfo::exists(p);
}

} // namespace

TEST(MyUtilsFiles, SizesAndAges)
{
    const struct {
        QByteArray bytes;
        qint64 bytesResult;
        int kb;
    } cases[] = {
        {QByteArray(999, 'x'), 999, 1}, {QByteArray(2500, 'x'), 2500, 2}, {QByteArray(), 0, 0}};
    for (const auto& c : cases) {
        const QString f = writeFile("size.bin", c.bytes);
        EXPECT_EQ(GetFileSizeBytes(f), c.bytesResult);
        EXPECT_EQ(GetFileSizeKB(f), c.kb) << c.bytes.size();
    }
    const QString missing = test::tempRoot() + "/missing.bin";
    // A missing file and a folder both report -1 bytes.
    EXPECT_EQ(GetFileSizeBytes(missing), -1);
    EXPECT_EQ(GetFileSizeKB(missing), -1);
    EXPECT_EQ(GetFileSizeBytes(tempPath("folder")), -1);

    const QString f = writeFile("age.txt", "x");
    setModified(f, fixedTime());
    EXPECT_EQ(GetFileModifiedTime(f), fixedTime());
    EXPECT_FALSE(GetFileModifiedTime(missing).isValid());
    // GetFolderDateTime gives a valid time only for a folder.
    EXPECT_FALSE(GetFolderDateTime(f).isValid()); // not a folder
    EXPECT_TRUE(GetFolderDateTime(tempPath("folder")).isValid());
    EXPECT_TRUE(GetFileCreatedTime(f).isValid());

    // Now is two days, three hours and 59 seconds after the file's time.
    ManualClock clock(fixedTime().addDays(2).addSecs(3 * 3600 + 59));
    ScopedClock scoped(clock);
    // 2*86400 + 3*3600 + 59 = 183659 seconds. Minutes drop the 59 seconds, giving 3060, and days
    // give 2.
    EXPECT_EQ(GetFileAgeSeconds(f), 2 * 86400 + 3 * 3600 + 59);
    EXPECT_EQ(GetFileAgeMinutes(f), 2 * 1440 + 180);
    EXPECT_EQ(GetFileAgeDays(f), 2);
    EXPECT_EQ(GetFileAgeDays(missing), -1);
    clock.setNow(fixedTime().addSecs(-60)); // a file from the future is not "-1 = missing"
    // A modification time one minute ahead clamps the age to 0.
    EXPECT_EQ(GetFileAgeSeconds(f), 0);
}

TEST(MyUtilsFiles, FileFacts)
{
    const QString pdf = writeFile("doc.pdf", QByteArray("%PDF-1.7"));
    // Bytes come back as uppercase hex. The first 4 bytes give 8 digits, and asking for 100 bytes
    // from an 8-byte file gives all 16 digits.
    EXPECT_EQ(ReadFileHeaderHex(pdf, 4), "25504446");
    EXPECT_EQ(ReadFileHeaderHex(pdf, 100), "255044462D312E37");
    // A count of 0, or a missing file, gives an empty string.
    EXPECT_EQ(ReadFileHeaderHex(pdf, 0), "");
    EXPECT_EQ(ReadFileHeaderHex(pdf + ".missing", 4), "");

    EXPECT_FALSE(IsFileInUse(pdf + ".missing"));
    EXPECT_FALSE(IsFileInUse(pdf));
    const int fd = ::open(QFile::encodeName(pdf).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // An exclusive flock held on another descriptor makes the file in use; closing that descriptor
    // releases it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(IsFileInUse(pdf));
    ::close(fd);
    EXPECT_FALSE(IsFileInUse(pdf));

    // ForceFolder creates every missing level.
    EXPECT_TRUE(ForceFolder(test::tempRoot() + "/a/b/c"));
    EXPECT_TRUE(FolderExists(test::tempRoot() + "/a/b/c"));
    EXPECT_FALSE(FolderExists(pdf));
    // An empty path is not a folder.
    EXPECT_FALSE(FolderExists(""));
}

// Another user's file that this one may only read, or not open at all, is
// in use only while someone holds a lock on it.
TEST(MyUtilsFiles, AFileThisUserMayNotWriteIsNotInUse)
{
    const QString readable = writeFile("office/theirs.ini", "x");
    const QString closed = writeFile("office/private.ini", "x");
    // 0644 lets the other user read the file; 0600 keeps that user from opening it at all.
    ASSERT_EQ(::chmod(QFile::encodeName(readable).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0600), 0);
    test::letOtherUserReach(readable);
    const auto inUse = [](const QString& path) {
        // IsFileInUse runs as the other user, and its answer comes back as 1 or 0.
        return test::runAsOtherUser([&] { return IsFileInUse(path) ? 1 : 0; });
    };
    EXPECT_EQ(inUse(readable), 0);
    EXPECT_EQ(inUse(closed), 0);
    const int fd = ::open(QFile::encodeName(readable).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // This user's lock is visible to the other user's check.
    EXPECT_EQ(inUse(readable), 1);
    ::close(fd);
}

TEST(MyUtilsFiles, SetFileHiddenListsTheNameOnce)
{
    const QString f = writeFile("h/report.txt", "x");
    writeFile("h/.hidden", "other"); // no final line break
    EXPECT_TRUE(SetFileHidden(f));
    EXPECT_FALSE(SetFileHidden(f)); // already hidden
    // The name is added once, after a line break supplied for the unterminated last line.
    EXPECT_EQ(test::readFile(tempPath("h") + "/.hidden"), QByteArray("other\nreport.txt\n"));
    // A dot name is already hidden and a missing file cannot be listed, so both return false.
    EXPECT_FALSE(SetFileHidden(writeFile("h/.dot", "x")));
    EXPECT_FALSE(SetFileHidden(tempPath("h") + "/missing"));
}

// A folder that several users write: whoever made its ".hidden" list,
// another user adds a name to it. A list that only its owner may write (as
// older programs left it) is replaced whole where the folder lets the other
// user, since no append reaches it.
TEST(MyUtilsFiles, AnotherUserAddsToTheHiddenList)
{
    const struct {
        const char* what;
        mode_t folderMode; // the folder's group is the other user's
        QByteArray olderList;
    } cases[] = {
        {"everyone writes the folder", 0777, {}},
        {"the group writes the folder", 02770, {}},
        {"an older list only its owner writes", 0777, "old.pdf\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = tempPath(QStringLiteral("several%1").arg(++n));
        const QString mine = writeFile(folder + QStringLiteral("/mine.pdf"), "x");
        const QString theirs = writeFile(folder + QStringLiteral("/theirs.pdf"), "x");
        const QByteArray native = QFile::encodeName(folder);
        // Owner root and group the other user, so the folder mode decides whether that user may
        // write there.
        ASSERT_EQ(::chown(native.constData(), 0, test::kOtherUserId), 0);
        ASSERT_EQ(::chmod(native.constData(), c.folderMode), 0);
        test::letOtherUserReach(folder);
        if (!c.olderList.isEmpty()) {
            // The older list belongs to this user and is 0644, so the other user cannot append to
            // it and must replace it while keeping its content.
            writeFile(folder + QStringLiteral("/.hidden"), c.olderList);
            ASSERT_EQ(
                ::chmod(QFile::encodeName(folder + QStringLiteral("/.hidden")).constData(), 0644),
                0);
        }
        EXPECT_TRUE(SetFileHidden(mine));
        // The lambda maps success to 0 for runAsOtherUser.
        EXPECT_EQ(test::runAsOtherUser([&] { return SetFileHidden(theirs) ? 0 : 1; }), 0);
        // Both names follow any older content, in the order they were added.
        EXPECT_EQ(test::readFile(folder + QStringLiteral("/.hidden")),
                  c.olderList + "mine.pdf\ntheirs.pdf\n");
    }
}

TEST(MyUtilsFiles, CanWriteToFolderLeavesUsersFilesAlone)
{
    const QString folder = tempPath("probe");
    const QString users = writeFile("probe/CanAccess.txt", "my notes");
    // The probe leaves the user's CanAccess.txt untouched and leaves no file behind, hidden or
    // not.
    EXPECT_TRUE(CanWriteToFolder(folder));
    EXPECT_EQ(test::readFile(users), QByteArray("my notes"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"CanAccess.txt"});
    // An empty or missing folder is not writable.
    EXPECT_FALSE(CanWriteToFolder(""));
    EXPECT_FALSE(CanWriteToFolder(folder + "/missing"));
}

// A registered shared folder swapped for a link to a folder of the user's
// that holds the same names: a permanent delete, a list file's lock, the
// write probe and making folders below it act there on nothing. The user's own lock file of
// that name is neither waited on until taken over nor removed.
TEST(MyUtilsFiles, FileActionsBelowASwappedSharedFolderStayInIt)
{
    ManualClock clk;
    ScopedClock scoped(clk);
    const QString shared = tempPath(QStringLiteral("net/shared"));
    const QString victim = tempPath(QStringLiteral("home/ann/private"));
    for (const char* name : {"sub/old.txt", "sub/list.txt", "sub/list_Lock.tmp"}) {
        writeFile(QStringLiteral("net/shared/") + QLatin1String(name), "shared");
        writeFile(QStringLiteral("home/ann/private/") + QLatin1String(name), "mine");
    }
    // Registers the real folder, then swaps it for a link to victim, which holds the same names.
    addSharedFolder(shared);
    ASSERT_TRUE(QDir().rename(shared, shared + QStringLiteral(".old")));
    ASSERT_TRUE(QFile::link(victim, shared));
    const QString sub = shared + QStringLiteral("/sub");
    const auto entries = [&] {
        return QDir(victim + QStringLiteral("/sub"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    // Snapshot of victim/sub, hidden entries included, to prove nothing is added or removed.
    const QStringList before = entries();

    EXPECT_FALSE(DeleteFileOrFolder(sub + QStringLiteral("/old.txt"), true));
    // Adding a line to the list file needs its lock; the outcome is read from Sucess().
    GetMyFile().Add(sub + QStringLiteral("/list.txt"), QStringLiteral("added"), false);
    EXPECT_FALSE(GetMyFile().Sucess());
    EXPECT_FALSE(CanWriteToFolder(sub));
    EXPECT_FALSE(ForceFolder(sub + QStringLiteral("/made/below")));
    EXPECT_EQ(entries(), before);
    for (const char* name : {"sub/old.txt", "sub/list.txt", "sub/list_Lock.tmp"})
        EXPECT_EQ(test::readFile(victim + u'/' + QLatin1String(name)), QByteArray("mine")) << name;
}

TEST(MyUtilsFiles, Enumeration)
{
    const QString dir = tempPath("list");
    for (const char* name : {"b.txt", "A.TXT", "c.pdf", ".secret.txt", "noext", "Doc 01.txt"})
        writeFile(QStringLiteral("list/") + name, "x");
    QDir().mkpath(dir + "/Sub1");
    QDir().mkpath(dir + "/.hsub");
    QDir().mkpath(dir + "/Docs");

    QStringList folders;
    ListSubFolders(folders, dir);
    // Names, not paths, sorted and including the hidden folder.
    EXPECT_EQ(folders, (QStringList{".hsub", "Docs", "Sub1"}));
    QStringList firstOnly;
    int calls = 0;
    // The callback sets stop on its first call, which ends the listing.
    ListSubFolders(firstOnly, dir, [&](bool& stop) { stop = ++calls == 1; });
    EXPECT_EQ(calls, 1);

    QStringList matching;
    ListSubFoldersMatching(matching, dir, "sub");
    // Only Sub1 is expected, although .hsub also contains "sub".
    EXPECT_EQ(matching, QStringList{"Sub1"});

    const struct {
        const char* ext;
        QStringList names;
    } fileCases[] = {
        {"txt", {"A.TXT", "b.txt", "Doc 01.txt"}},
        {".pdf", {"c.pdf"}},
        {"", {"A.TXT", "b.txt", "c.pdf", "Doc 01.txt", "noext"}},
    };
    // Extensions match with or without a dot and regardless of case. The hidden .secret.txt is
    // never listed, and an empty extension lists every other file. Results are full paths, sorted
    // without regard to case.
    for (const auto& c : fileCases) {
        QStringList files;
        ListFiles(files, dir, c.ext);
        QStringList expected;
        for (const QString& n : c.names)
            expected << dir + "/" + n;
        EXPECT_EQ(files, expected) << c.ext;
    }

    QStringList names;
    ListFileNamesMatching(names, dir, "", ""); // "*.": names without extension
    EXPECT_EQ(names, QStringList{"noext"});
    names.clear();
    // The prefix "doc " matches Doc 01.txt regardless of case.
    ListFileNamesMatching(names, dir, "doc ", ".txt");
    EXPECT_EQ(names, QStringList{"Doc 01.txt"});

    QStringList seen;
    // Returns true when the walk finishes; only the three visible .txt files are reported.
    EXPECT_TRUE(ForEachFile(dir, "txt", [&](const QString& p, bool isFolder, bool&) {
        EXPECT_FALSE(isFolder);
        seen << QFileInfo(p).fileName();
    }));
    EXPECT_EQ(seen.size(), 3);
    // Stopping early, or a missing folder, makes it return false.
    EXPECT_FALSE(ForEachFile(dir, "txt", [](const QString&, bool, bool& stop) { stop = true; }));
    EXPECT_FALSE(ForEachFile(dir + "/missing", "txt", {}));
    QStringList none;
    ListFiles(none, dir + "/missing", "");
    EXPECT_TRUE(none.isEmpty());
}

TEST(MyUtilsFiles, ForEachFileRecursive)
{
    const QString root = tempPath("walk");
    writeFile("walk/top.txt", "x");
    writeFile("walk/a/.hidden.txt", "x");
    writeFile("walk/a/b/c/deep.txt", "x");
    writeFile("walk/a/b/c/deeper.txt", "x");
    writeFile("walk/skip/never.txt", "x");
    ASSERT_TRUE(QFile::link(root, root + "/a/loop")); // must not be entered

    QStringList visited;
    const auto record = [&](const QString& p, bool isFolder, bool&) {
        visited << (isFolder ? "D:" : "F:") + p.mid(root.size() + 1);
    };
    // The skip entry is upper-cased and ends with a slash, yet it still matches the skip folder,
    // which is neither reported nor entered.
    EXPECT_TRUE(ForEachFileRecursive(root, {root.toUpper() + "/SKIP/"}, record));
    // A folder's files come before its subfolders, and each subfolder is walked in full before the
    // next. Hidden files are included. The link a/loop is reported as a folder but not entered.
    EXPECT_EQ(visited, (QStringList{"F:top.txt", "D:a", "F:a/.hidden.txt", "D:a/b", "D:a/b/c",
                                    "F:a/b/c/deep.txt", "F:a/b/c/deeper.txt", "D:a/loop"}));

    visited.clear();
    EXPECT_FALSE(ForEachFileRecursive(root, {}, [&](const QString& p, bool isFolder, bool& stop) {
        record(p, isFolder, stop);
        // stop is set on deep.txt after the callback has already recorded it.
        stop = p.endsWith("deep.txt");
    }));
    EXPECT_EQ(visited.last(), "F:a/b/c/deep.txt");
    EXPECT_FALSE(visited.contains("D:skip")); // the walk ended at once
    EXPECT_FALSE(ForEachFileRecursive(root + "/missing", {}, record));
}

TEST(MyUtilsFiles, DeleteFileOrFolder)
{
    auto& fake = test::shell();
    // A blank path is refused; a path where nothing exists counts as deleted.
    EXPECT_FALSE(DeleteFileOrFolder("  ", false));
    EXPECT_TRUE(DeleteFileOrFolder(test::tempRoot() + "/nothing-here", false));

    const QString empty = tempPath("del/empty");
    EXPECT_TRUE(DeleteFileOrFolder(empty, false));
    EXPECT_FALSE(exists(empty));
    EXPECT_TRUE(fake.trashRequests.isEmpty()); // an empty folder is simply removed

    // Taken exactly as given: the blanks make another name, where nothing is.
    const QString file = writeFile("del/file.txt", "x");
    EXPECT_TRUE(DeleteFileOrFolder(file + " ", false));
    EXPECT_TRUE(exists(file));
    EXPECT_TRUE(DeleteFileOrFolder(file, false));
    // A single file goes to the trash through the shell when it is not deleted for good.
    EXPECT_EQ(fake.trashRequests, QStringList{file});

    writeFile("del/full/inner/x.txt", "x");
    QFile::link(tempPath("keep"), tempPath("del/full") + "/link-to-keep");
    writeFile("keep/precious.txt", "x");
    // true deletes for good: the folder and its link go without a trash request, and the link's
    // target is kept.
    EXPECT_TRUE(DeleteFileOrFolder(tempPath("del") + "/full", true));
    EXPECT_FALSE(exists(test::tempRoot() + "/del/full"));
    EXPECT_EQ(fake.trashRequests.size(), 1);
    EXPECT_TRUE(exists(test::tempRoot() + "/keep/precious.txt")); // links are removed, not followed
}

// Like "rm --one-file-system": what another file system or another mount
// shows inside the folder stays, and so does a folder that is a mount itself.
TEST(MyUtilsFiles, RecursiveDeleteStaysOnItsOwnMount)
{
    const QString outside = tempPath("mnt/outside");
    writeFile("mnt/outside/precious.txt", "x");
    writeFile("mnt/cabinet/contract.pdf", "x");

    writeFile("mnt/index/own.txt", "x");
    writeFile("mnt/index/sub/own.txt", "x");
    const QString index = tempPath("mnt/index");
    test::BindMount inner(outside, index + "/sub/bound");
    test::SmallFileSystem other(index + "/other");
    test::BindMount whole(tempPath("mnt/cabinet"), tempPath("mnt/bound-index"));
    // Needs the right to mount; without it the test is skipped.
    if (!inner.mounted() || !other.mounted() || !whole.mounted())
        GTEST_SKIP() << "this system cannot mount";
    writeFile("mnt/index/other/elsewhere.txt", "x");

    // Returns false because the mounted parts stay, yet the folder's own files are removed.
    EXPECT_FALSE(DeleteFileOrFolder(index, true));
    EXPECT_TRUE(exists(outside + "/precious.txt"));
    EXPECT_TRUE(exists(index + "/sub/bound/precious.txt"));
    EXPECT_TRUE(exists(index + "/other/elsewhere.txt"));
    EXPECT_FALSE(exists(index + "/own.txt"));
    EXPECT_FALSE(exists(index + "/sub/own.txt"));

    // A folder that is itself a mount point is left whole.
    EXPECT_FALSE(DeleteFileOrFolder(tempPath("mnt/bound-index"), true));
    EXPECT_TRUE(exists(test::tempRoot() + "/mnt/cabinet/contract.pdf"));
}

TEST(MyUtilsFiles, RecursiveDeleteRefusesProtectedRoots)
{
    writeFile("user/appdata/settings.ini", "x");
    const QString extra = tempPath("data-root");
    writeFile("data-root/item.txt", "x");
    // Roots can be added in code or through QS_PROTECTED_ROOTS.
    addProtectedRoot(extra);
    const QString viaEnv = tempPath("env-root");
    qputenv("QS_PROTECTED_ROOTS", viaEnv.toUtf8());

    const QString refused[] = {"/",
                               QDir::homePath(),
                               sysfolders::userAppData(),
                               sysfolders::commonAppData(),
                               sysfolders::userAppData() + "/",
                               sysfolders::appDataParent(),
                               test::tempRoot() + "/user/appdata/../appdata",
                               extra,
                               viaEnv,
                               test::tempRoot() + "/user" /* holds the application data */};
    // Each path is refused and survives, including a parent of the application data and a path
    // that reaches it through "..".
    for (const QString& p : refused) {
        EXPECT_TRUE(isProtectedPath(p)) << p.toStdString();
        EXPECT_FALSE(DeleteFileOrFolder(p, true)) << p.toStdString();
        EXPECT_TRUE(exists(p)) << p.toStdString();
    }
    EXPECT_TRUE(exists(extra + "/item.txt"));
    // Protection covers the root itself, not what lies inside it.
    EXPECT_FALSE(isProtectedPath(extra + "/item.txt"));
    // An empty path counts as protected.
    EXPECT_TRUE(isProtectedPath(""));
    // Unset so that later tests see no extra roots.
    qunsetenv("QS_PROTECTED_ROOTS");
}

TEST(MyUtilsFiles, DeleteRetriesWithPauses)
{
    ManualClock clock;
    ScopedClock scoped(clock);
    auto& fake = test::shell();

    const QString file = writeFile("retry/a.txt", "x");
    // The fake trash fails twice and then succeeds: three requests and two 250 ms pauses.
    fake.trashFailures = 2;
    EXPECT_TRUE(DeleteFileOrFolderRetry(file, 2, false));
    EXPECT_EQ(fake.trashRequests.size(), 3);
    EXPECT_EQ(clock.sleeps(), (QList<int>{250, 250}));

    const QString stuck = writeFile("retry/b.txt", "x");
    fake.trashRequests.clear();
    fake.trashFailures = 100;
    // With failures that never end, a retry count of 2 makes four requests and three more pauses.
    // That is five pauses in all, since the clock keeps the earlier two.
    EXPECT_FALSE(DeleteFileOrFolderRetry(stuck, 2, false));
    EXPECT_EQ(fake.trashRequests.size(), 4);
    EXPECT_EQ(clock.sleeps().size(), 2 + 3);
    EXPECT_TRUE(exists(stuck));
}

TEST(MyUtilsFiles, DeleteOldFiles)
{
    const QString dir = tempPath("old");
    for (const char* n : {"a.log", "b.log", "c.log", "d.txt"})
        setModified(writeFile(QStringLiteral("old/") + n, "x"), fixedTime());
    setModified(dir + "/b.log", fixedTime().addDays(9));
    ManualClock clock(fixedTime().addDays(10).addSecs(1));
    ScopedClock scoped(clock);
    // Now is ten days and one second after a, c and d were written. a and c are .log files older
    // than five days, b is one day old and d.txt is not a .log file.
    EXPECT_EQ(DeleteOldFiles(dir, "log", 5), 2); // a and c; b is one day old
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), (QStringList{"b.log", "d.txt"}));
    // Values below one day count as one.
    EXPECT_EQ(DeleteOldFiles(dir, "log", 0), 0);
    // Old files are removed for good, not sent to the trash.
    EXPECT_TRUE(test::shell().trashRequests.isEmpty()); // old files go for good
}
