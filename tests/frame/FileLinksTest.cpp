// Which links a whole-file read or save by path follows: the user's own, in
// a folder only the user writes, outside the shared folders; both sides
// agree, so nothing is saved where it could not be read back.
#include "frame/MyUtilsFiles.h"

#include "platform/ConfinedFolder.h"
#include "platform/SharedFolders.h"
#include "support/LogCapture.h"
#include "support/OtherUser.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

using test::tempPath;
using test::writeFile;

// Makes a symbolic link and, with lchown, sets the owner of the link itself rather than of its
// target; EXPECT is used so the path is still returned for the case table even when a step fails.
QString makeLink(const QString& target, const QString& link, uid_t owner = ::geteuid())
{
    EXPECT_TRUE(QFile::link(target, link)) << link.toStdString();
    EXPECT_EQ(::lchown(QFile::encodeName(link).constData(), owner, owner), 0);
    return link;
}

// ASSERT inside a void helper only ends the helper, not the calling test.
void setMode(const QString& folder, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
}

// lstat does not follow links, so this checks the path itself and never opens a FIFO, which could
// block.
bool isFifo(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

TEST(FileLinks, OnlyTheUsersOwnLinksInTheUsersOwnFoldersAreFollowed)
{
    const QString home = tempPath(QStringLiteral("home"));
    const QString dotfiles = tempPath(QStringLiteral("dotfiles"));
    const QString shared = tempPath(QStringLiteral("shared"));
    const QString open = tempPath(QStringLiteral("open"));
    // 0755 leaves home writable only by the user, while 0777 on open lets others write it.
    setMode(home, 0755);
    setMode(open, 0777);
    addSharedFolder(shared);
    const auto dot = [&](const char* name, const QByteArray& bytes) {
        return writeFile(QStringLiteral("dotfiles/") + QString::fromLatin1(name), bytes);
    };
    const QString fifo = dotfiles + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    // A link in home to a file in dotfiles, used below as the target of another link to test a
    // chain.
    const QString second =
        makeLink(dot("chained.ini", "chained"), home + QStringLiteral("/second.ini"));

    const struct {
        const char* what;
        QString link;
        QString target;
        FileRead read;
        // Whether a save writes the target; nothing: not tried.
        std::optional<bool> saved;
    } cases[] = {
        {"own link in own folder", makeLink(dot("app.ini", "mine"), home + "/app.ini"),
         dotfiles + "/app.ini", FileRead::Ok, true},
        {"own link to own link", makeLink(second, home + "/chain.ini"), dotfiles + "/chained.ini",
         FileRead::Ok, true},
        {"own link to no file yet", makeLink(dotfiles + "/new.ini", home + "/new.ini"),
         dotfiles + "/new.ini", FileRead::Missing, true},
        {"other user's link in own folder",
         makeLink(dot("other.ini", "theirs"), home + "/other.ini", test::kOtherUserId),
         dotfiles + "/other.ini", FileRead::NotRegular, false},
        {"own link in a shared folder",
         makeLink(writeFile(QStringLiteral("shared/real.ini"), "shared"), shared + "/own.ini"),
         shared + "/real.ini", FileRead::NotRegular, false},
        {"own link in a folder others write", makeLink(dot("open.ini", "open"), open + "/own.ini"),
         dotfiles + "/open.ini", FileRead::NotRegular, false},
        {"own link to a FIFO", makeLink(fifo, home + "/fifo.ini"), fifo, FileRead::NotRegular,
         false},
        {"own link to a huge file",
         makeLink(test::writeSparseFile(QStringLiteral("dotfiles/huge"), kTextFileMax + 1),
                  home + "/huge.ini"),
         dotfiles + "/huge", FileRead::TooLarge, std::nullopt},
    };
    // Each case reads through the link, checks the outcome, the refusal flag and the log, then
    // tries a save where one is given.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The target's old bytes are kept so a refused save can be shown to leave them, and a FIFO
        // is never read.
        const QByteArray before = isFifo(c.target) ? QByteArray() : test::readFile(c.target);
        // Starting with "left" shows a failed read clears the buffer rather than leaving stale
        // bytes.
        QByteArray bytes = "left";
        FileRead outcome = FileRead::Failed;
        test::LogCapture log("qs.frame");
        EXPECT_EQ(TryLoadFileBytes(c.link, bytes, kTextFileMax, &outcome), c.read == FileRead::Ok);
        EXPECT_EQ(outcome, c.read);
        // The log and the windows that could not save say why.
        const bool refused = c.read == FileRead::NotRegular && c.target != fifo;
        EXPECT_EQ(IsRefusedLink(c.link), refused);
        EXPECT_EQ(log.warnings()
                      .filter(QStringLiteral("a link in a folder that others may write"))
                      .size(),
                  refused ? 1 : 0)
            << log.warnings().join(u'\n').toStdString();
        EXPECT_EQ(log.warnings().filter(QStringLiteral("not a regular file")).size(),
                  c.target == fifo ? 1 : 0);
        EXPECT_EQ(bytes, c.read == FileRead::Ok ? before : QByteArray());
        // The INI reader's way by path agrees.
        EXPECT_EQ(ConfinedFolder::readRegularPath(c.link, kTextFileMax, &bytes), c.read);
        if (c.saved) {
            EXPECT_EQ(TrySaveFileBytes(c.link, "saved"), *c.saved);
            if (*c.saved)
                EXPECT_EQ(test::readFile(c.target), QByteArray("saved"));
            else if (!isFifo(c.target))
                EXPECT_EQ(test::readFile(c.target), before);
        }
        // Saves write through to the target, so the link itself is never replaced by a plain file.
        EXPECT_TRUE(QFileInfo(c.link).isSymLink()) << "the link stays";
    }
    // The FIFO and the middle link of the chain survive every case.
    EXPECT_TRUE(isFifo(fifo));
    EXPECT_TRUE(QFileInfo(second).isSymLink());
}

} // namespace
} // namespace qs
