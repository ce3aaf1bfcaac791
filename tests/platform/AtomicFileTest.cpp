// Whole-file saves: what a killed save leaves, names of the longest length,
// and saves below folders that other users write too.
#include "platform/AtomicFile.h"

#include "support/PeerProcess.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qs;

namespace {

class SaveHooks {
public:
    SaveHooks(std::function<void()> pause, bool namedOnly)
    {
        setSaveHooksForTests(std::move(pause), namedOnly);
    }
    ~SaveHooks() { setSaveHooksForTests({}, false); }
    SaveHooks(const SaveHooks&) = delete;
    SaveHooks& operator=(const SaveHooks&) = delete;
};

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(AtomicSave, NamesOfTheLongestLengthSave)
{
    for (const bool namedOnly : {false, true}) {
        SCOPED_TRACE(namedOnly ? "named temporary file" : "unnamed temporary file");
        SaveHooks hooks({}, namedOnly);
        const QString folder =
            test::tempPath(namedOnly ? QStringLiteral("named") : QStringLiteral("unnamed"));
        for (const int length : {243, 250, 255}) {
            const QString path = folder + u'/' + QString(length - 4, u'n') + QStringLiteral(".txt");
            QString error;
            EXPECT_TRUE(saveFileAtomically(path, "first", &error))
                << length << ' ' << error.toStdString();
            EXPECT_TRUE(saveFileAtomically(path, "second", &error))
                << length << ' ' << error.toStdString();
            EXPECT_EQ(test::readFile(path), QByteArray("second")) << length;
        }
        // Nothing beside the saved files.
        EXPECT_EQ(entriesOf(folder).size(), 3) << entriesOf(folder).join(u' ').toStdString();
    }
}

// A save killed midway (kill -9, a power cut for the process) leaves the old
// file and nothing else: no temporary file piles up beside it.
TEST(AtomicSave, KilledSaveLeavesOnlyTheOldFile)
{
    const QString folder = test::tempPath(QStringLiteral("docs"));
    const QString path =
        test::writeFile(QStringLiteral("docs/$QuillstackDrawers$.ini"), "[Drawers]\r\nK=V\r\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        SaveHooks hooks(
            [&] {
                // Written and synced; the parent kills us here.
                (void)::write(ready[1], "x", 1);
                for (;;)
                    ::pause();
            },
            false);
        saveFileAtomically(path, QByteArray(4 << 20, 'n'));
        ::_exit(0);
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    const bool paused = ::poll(&p, 1, test::processWaitMs()) == 1;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    ASSERT_TRUE(paused) << "the child never reached the middle of its save";
    EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("$QuillstackDrawers$.ini")});
    EXPECT_EQ(test::readFile(path), QByteArray("[Drawers]\r\nK=V\r\n"));
}

// Below a shared folder a planted link never carries a save out of it, and
// no link under a file's name is followed (reads do not follow it either);
// the user's own folders follow the user's links.
TEST(AtomicSave, SharedFolderSavesNeverLeaveIt)
{
    const QString shared = test::tempPath(QStringLiteral("shared"));
    const QString elsewhere = test::tempPath(QStringLiteral("home"));
    const QString victim = test::writeFile(QStringLiteral("home/notes.txt"), "plain ascii\n");
    addSharedFolder(shared);
    // Registered through a link of its own: the folder it leads to counts.
    const QString sharedByLink = test::tempRoot() + QStringLiteral("/office");
    ASSERT_TRUE(QFile::link(test::tempPath(QStringLiteral("office-real")), sharedByLink));
    addSharedFolder(sharedByLink);
    ASSERT_TRUE(QFile::link(victim, shared + QStringLiteral("/$QuillstackDrawers$.ini")));
    ASSERT_TRUE(QFile::link(elsewhere, shared + QStringLiteral("/Jobs")));
    ASSERT_TRUE(QFile::link(victim, sharedByLink + QStringLiteral("/7-Queue.txt")));
    const QString inner = test::writeFile(QStringLiteral("shared/real.ini"), "old");
    ASSERT_TRUE(QFile::link(inner, shared + QStringLiteral("/inner.ini")));

    const struct {
        const char* what;
        QString path;
        bool saved;
        QString lands; // where the bytes must be after a save
    } cases[] = {
        {"link to a file outside", shared + QStringLiteral("/$QuillstackDrawers$.ini"), false, {}},
        {"linked folder outside", shared + QStringLiteral("/Jobs/7-Queue.txt"), false, {}},
        {"link out of a folder registered by link",
         sharedByLink + QStringLiteral("/7-Queue.txt"),
         false,
         {}},
        {"link inside", shared + QStringLiteral("/inner.ini"), false, {}},
        {"plain file", shared + QStringLiteral("/Settings.ini"), true,
         shared + QStringLiteral("/Settings.ini")},
        {"plain file, folder registered by link", sharedByLink + QStringLiteral("/8-Queue.txt"),
         true, sharedByLink + QStringLiteral("/8-Queue.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        errno = 0;
        EXPECT_EQ(saveFileAtomically(c.path, "new", &error), c.saved) << error.toStdString();
        if (c.saved) {
            EXPECT_EQ(test::readFile(c.lands), QByteArray("new"));
        } else {
            EXPECT_EQ(errno, EACCES);
            EXPECT_FALSE(error.isEmpty());
        }
        EXPECT_EQ(test::readFile(victim), QByteArray("plain ascii\n"));
        EXPECT_EQ(entriesOf(elsewhere), QStringList{QStringLiteral("notes.txt")});
    }
    EXPECT_EQ(test::readFile(inner), QByteArray("old"));
    EXPECT_TRUE(QFileInfo(shared + QStringLiteral("/inner.ini")).isSymLink());
    EXPECT_TRUE(QFileInfo(shared + QStringLiteral("/$QuillstackDrawers$.ini")).isSymLink());

    // The user's own folder: the link leads the save to its file.
    const QString own = test::tempPath(QStringLiteral("own"));
    ASSERT_TRUE(QFile::link(victim, own + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(saveFileAtomically(own + QStringLiteral("/notes.txt"), "mine"));
    EXPECT_EQ(test::readFile(victim), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(own + QStringLiteral("/notes.txt")).isSymLink());
}
