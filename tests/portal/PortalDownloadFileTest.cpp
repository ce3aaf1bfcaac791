// Local names of downloads and the part file that becomes the download.
#include "portal/net/PortalDownloadFile.h"
#include "portal/PortalCore.h"

#include "KilledDownloadPart.h"

#include "support/ReadOnlyFolder.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

// Every entry of the folder in name order, hidden and system entries included, so a test can
// compare the whole contents of a directory at once.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Takes the lock of a file, as a running download holds its part file's.
class LockedFile {
public:
    // Opens the file read-only and asks for a non-blocking exclusive lock. When another open file
    // already holds the lock, locked() is false at once instead of waiting.
    explicit LockedFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        // True only when the open succeeded and the lock was granted.
        m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    // Closing the descriptor also drops any lock it holds.
    ~LockedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is deleted so that one descriptor is never closed twice.
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

// Each name keeps only what follows its last slash or backslash. Control characters, DEL, U+0085
// and ?"<>|*: become underscores. "." and ".." become the same number of underscores, and an empty
// result becomes "_".
TEST(PortalDownloadName, KeepsOnlyACleanLastComponent)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Report 2023.pdf"), QStringLiteral("Report 2023.pdf")},
        {QStringLiteral("../../x"), QStringLiteral("x")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("..\\..\\boot.ini"), QStringLiteral("boot.ini")},
        {QStringLiteral("a\u0001b"), QStringLiteral("a_b")},
        {QStringLiteral("tab\there\u007f\u0085"), QStringLiteral("tab_here__")},
        {QStringLiteral("what? \"why\" <a|b>*:"), QStringLiteral("what_ _why_ _a_b___")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral("folder/.."), QStringLiteral("__")},
        {QStringLiteral("trailing/"), QStringLiteral("_")},
        {QString(), QStringLiteral("_")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRaRavadu::LocalDownloadName(c.in), c.out) << c.in.toStdString();
}

TEST(PortalDownloadPart, CommitNeverReplacesAndTakesTheNextNumber)
{
    const QString dir = test::tempPath(QStringLiteral("dl"));
    test::writeFile(QStringLiteral("dl/a.txt"), "first");
    test::writeFile(QStringLiteral("dl/a_2.txt"), "second");
    // A dangling link counts as taken: nothing is written through it.
    ASSERT_TRUE(
        QFile::link(dir + QStringLiteral("/../outside.txt"), dir + QStringLiteral("/a_3.txt")));
    // The part file of a download running now (it holds the lock) stays untouched.
    DownloadPartFile running(dir, QStringLiteral("a.txt"));
    ASSERT_TRUE(running.open());
    running.device()->write("other");
    // Flushed so that the running part's bytes are on disk before the second part is opened.
    ASSERT_TRUE(static_cast<QFile*>(running.device())->flush());

    // The first part name is held by the running download, so this part takes number 2.
    DownloadPartFile part(dir, QStringLiteral("a.txt"));
    ASSERT_TRUE(part.open());
    EXPECT_EQ(part.partPath(), dir + QStringLiteral("/a.txt.2.qsportal.part"));
    part.device()->write("new");
    // a.txt, a_2.txt and the link a_3.txt are all taken, so commit moves the part to a_4.txt and
    // returns that path.
    EXPECT_EQ(part.commit(), dir + QStringLiteral("/a_4.txt"));
    EXPECT_EQ(test::readFile(dir + QStringLiteral("/a_4.txt")), QByteArray("new"));
    EXPECT_EQ(test::readFile(dir + QStringLiteral("/a.txt")), QByteArray("first"));
    EXPECT_EQ(test::readFile(running.partPath()), QByteArray("other"));
    EXPECT_FALSE(QFileInfo::exists(test::tempRoot() + QStringLiteral("/outside.txt")));
    // The committed part leaves no part file behind; only the running download's part remains.
    EXPECT_EQ(entries(dir),
              (QStringList{"a.txt", "a.txt.qsportal.part", "a_2.txt", "a_3.txt", "a_4.txt"}));
}

// Only a part file that a killed download of this program left makes way;
// the user's own "<name>.part", a browser's download, a file by our name
// without our mark, another user's, links and folders all stay untouched.
TEST(PortalDownloadPart, OnlyAnAbandonedPartFileIsReplaced)
{
    const QString dir = test::tempPath(QStringLiteral("dl"));
    test::writeFile(QStringLiteral("dl/a.txt.part"), "the user's half");
    // Plants the part file that a killed download of this program leaves, with its mark.
    test::plantKilledDownloadsPart(dir, QStringLiteral("a.txt.qsportal.part"));
    test::writeFile(QStringLiteral("dl/b.txt.qsportal.part"), "not ours");
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/../elsewhere"),
                            dir + QStringLiteral("/c.txt.qsportal.part")));
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("d.txt.qsportal.part")));

    DownloadPartFile a(dir, QStringLiteral("a.txt"));
    ASSERT_TRUE(a.open());
    EXPECT_EQ(a.partPath(), dir + QStringLiteral("/a.txt.qsportal.part"));
    EXPECT_FALSE(LockedFile(a.partPath()).locked()) << "held while the download runs";
    a.device()->write("new");
    // The abandoned part was reused, so the download keeps its plain name.
    EXPECT_EQ(a.commit(), dir + QStringLiteral("/a.txt"));
    EXPECT_EQ(test::readFile(dir + QStringLiteral("/a.txt")), QByteArray("new"));
    EXPECT_EQ(test::readFile(dir + QStringLiteral("/a.txt.part")), QByteArray("the user's half"));

    // The unmarked file, the link and the folder each block the first part name, so each new part
    // takes number 2.
    for (const QString& name :
         {QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt")}) {
        DownloadPartFile other(dir, name);
        ASSERT_TRUE(other.open());
        EXPECT_EQ(other.partPath(), dir + u'/' + name + QStringLiteral(".2.qsportal.part"));
    }
    EXPECT_EQ(test::readFile(dir + QStringLiteral("/b.txt.qsportal.part")), QByteArray("not ours"));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/c.txt.qsportal.part")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/d.txt.qsportal.part")).isDir());
    EXPECT_FALSE(QFileInfo::exists(test::tempRoot() + QStringLiteral("/elsewhere")));
    // The parts opened in the loop were never committed and left nothing behind when they went out
    // of scope.
    EXPECT_EQ(entries(dir), (QStringList{"a.txt", "a.txt.part", "b.txt.qsportal.part",
                                         "c.txt.qsportal.part", "d.txt.qsportal.part"}));

    // Marked but another user's: not ours to remove.
    test::plantKilledDownloadsPart(dir, QStringLiteral("e.txt.qsportal.part"));
    // Changing a file's owner needs root, so the rest of the test runs only as root.
    if (::geteuid() != 0)
        return;
    ASSERT_EQ(::chown(QFile::encodeName(dir + QStringLiteral("/e.txt.qsportal.part")).constData(),
                      65534, 65534),
              0);
    DownloadPartFile e(dir, QStringLiteral("e.txt"));
    ASSERT_TRUE(e.open());
    // A marked part owned by someone else blocks the name just as a foreign file does.
    EXPECT_EQ(e.partPath(), dir + QStringLiteral("/e.txt.2.qsportal.part"));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/e.txt.qsportal.part")));
}

// A download gets the mode of any new file: 0666 less the umask.
TEST(PortalDownloadPart, TheDownloadFollowsTheUmask)
{
    const struct {
        mode_t umask;
        int mode;
    } cases[] = {{022, 0644}, {002, 0664}, {077, 0600}, {0, 0666}};
    const QString dir = test::tempPath(QStringLiteral("modes"));
    // The umask is process-wide, so the old value is saved and restored after every case.
    const mode_t saved = ::umask(022);
    int n = 0;
    for (const auto& c : cases) {
        ::umask(c.umask);
        DownloadPartFile part(dir, QStringLiteral("f%1.txt").arg(++n));
        const bool opened = part.open();
        part.device()->write("x");
        // commit runs only after a successful open, and the umask is restored before the ASSERT,
        // so a failure cannot leave it changed.
        const QString done = opened ? part.commit() : QString();
        ::umask(saved);
        ASSERT_FALSE(done.isEmpty());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(done).constData(), &st), 0);
        // Only the permission bits are compared: umask 022 gives 0666 & ~022 = 0644.
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.mode))
            << "umask 0" << std::oct << c.umask;
    }
}

TEST(PortalDownloadPart, UncommittedPartLeavesNothing)
{
    const QString dir = test::tempPath(QStringLiteral("dl"));
    {
        // Destroyed without a commit, this part removes its file, as the empty folder afterwards
        // shows.
        DownloadPartFile part(dir, QStringLiteral("b.bin"));
        ASSERT_TRUE(part.open());
        part.device()->write("half");
    }
    EXPECT_TRUE(entries(dir).isEmpty());
    DownloadPartFile part(dir, QStringLiteral("c.bin"));
    ASSERT_TRUE(part.open());
    // discard removes the part at once, and a later commit returns an empty path.
    part.discard();
    EXPECT_TRUE(part.commit().isEmpty()) << "a discarded part cannot be committed";
    EXPECT_TRUE(entries(dir).isEmpty());

    // A folder that cannot be written: no part, no file.
    const QString lockedPath = test::tempPath(QStringLiteral("locked"));
    test::ReadOnlyFolder locked(lockedPath);
    // A process that can write to a read-only folder cannot show the refusal, so the case is
    // skipped.
    if (!locked.readOnly())
        GTEST_SKIP() << "this process writes read-only folders and may not mount (root)";
    DownloadPartFile refused(lockedPath, QStringLiteral("d.bin"));
    EXPECT_FALSE(refused.open());
    EXPECT_TRUE(entries(lockedPath).isEmpty());
}

TEST(PortalDownloadPart, RenameNoReplaceReportsATakenName)
{
    const QString from = test::writeFile(QStringLiteral("r/from"), "1");
    const QString to = test::writeFile(QStringLiteral("r/to"), "2");
    // renameNoReplace returns an errno value: EEXIST when the target exists, which it leaves as it
    // was, and 0 when the file has moved.
    EXPECT_EQ(renameNoReplace(from, to), EEXIST);
    EXPECT_EQ(test::readFile(to), QByteArray("2"));
    EXPECT_EQ(renameNoReplace(from, to + QStringLiteral("-new")), 0);
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(test::readFile(to + QStringLiteral("-new")), QByteArray("1"));
}

} // namespace
} // namespace qs
