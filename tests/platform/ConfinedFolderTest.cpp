// Acting inside a folder that others write too: what a planted link, FIFO,
// device or folder under a name, or a folder swapped for a link, does to
// each action.
#include "platform/ConfinedFolder.h"

#include "support/OtherUser.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qs;

namespace {

class WriteHooks {
public:
    WriteHooks(bool namedOnly, bool noLinks) { setFileWriteHooksForTests({}, namedOnly, noLinks); }
    ~WriteHooks() { setFileWriteHooksForTests({}, false, false); }
    WriteHooks(const WriteHooks&) = delete;
    WriteHooks& operator=(const WriteHooks&) = delete;
};

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder holding every kind of thing another user may plant under a name
// the program uses, and the user's own file the links lead to.
struct Plants {
    QString folder = test::tempPath(QStringLiteral("shared"));
    QString victim = test::writeFile(QStringLiteral("home/.bashrc"), "alias ll='ls -l'\n");
    QString missing = test::tempPath(QStringLiteral("home")) + QStringLiteral("/made-through-link");

    Plants()
    {
        EXPECT_TRUE(QFile::link(victim, folder + QStringLiteral("/link")));
        EXPECT_TRUE(QFile::link(missing, folder + QStringLiteral("/dangling")));
        EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero")));
        EXPECT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo")).constData(), 0666),
                  0);
        EXPECT_TRUE(QDir(folder).mkdir(QStringLiteral("dir")));
    }
    static QStringList names()
    {
        return {QStringLiteral("link"), QStringLiteral("dangling"), QStringLiteral("zero"),
                QStringLiteral("fifo"), QStringLiteral("dir")};
    }
    void expectUntouched() const
    {
        EXPECT_EQ(test::readFile(victim), QByteArray("alias ll='ls -l'\n"));
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/link")).isSymLink());
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/dangling")).isSymLink());
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/zero")).isSymLink());
    }
};

} // namespace

// Nothing planted under a name is opened, read, created through or
// written through, and nothing blocks (a FIFO would hang an open that
// waits for a writer; /dev/zero would never end a read).
TEST(ConfinedFolder, PlantedEntriesAreNeverFollowedOrOpened)
{
    const Plants plants;
    const ConfinedFolder dir(plants.folder);
    ASSERT_TRUE(dir.isOpen()) << dir.openErrorString().toStdString();
    for (const QString& name : Plants::names()) {
        SCOPED_TRACE(name.toStdString());
        QByteArray bytes = "left";
        EXPECT_EQ(dir.readRegular(name, 1 << 20, &bytes), ConfinedFolder::Read::NotRegular);
        EXPECT_TRUE(bytes.isEmpty());
        for (const int flags : {O_RDONLY, O_WRONLY, O_RDWR}) {
            errno = 0;
            EXPECT_EQ(dir.openRegular(name, flags), -1);
            EXPECT_NE(errno, 0);
            bool created = true;
            EXPECT_EQ(dir.openOrCreateRegular(name, flags, 0666, &created), -1);
            EXPECT_FALSE(created);
        }
        EXPECT_EQ(dir.createExclusive(name), -1);
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(dir.createFile(name, "new"), ConfinedFolder::Create::NameTaken);
        plants.expectUntouched();
    }
    // The names the user's own files are reached by are refused, not
    // resolved.
    for (const QString& name : {QStringLiteral("../home/.bashrc"), QStringLiteral(".."),
                                QStringLiteral("."), QString()}) {
        errno = 0;
        EXPECT_EQ(dir.openRegular(name, O_WRONLY), -1) << name.toStdString();
        EXPECT_EQ(errno, EINVAL);
        EXPECT_FALSE(dir.replaceFile(name, "new")) << name.toStdString();
    }
    plants.expectUntouched();
}

// Reads stop at their bound; a regular file opens and reads whole.
TEST(ConfinedFolder, ReadsAreBounded)
{
    const QString folder = test::tempPath(QStringLiteral("shared"));
    test::writeFile(QStringLiteral("shared/small"), "12345");
    test::writeFile(QStringLiteral("shared/empty"), "");
    const ConfinedFolder dir(folder);
    const struct {
        const char* name;
        qint64 max;
        ConfinedFolder::Read read;
        QByteArray bytes;
    } cases[] = {
        {"small", 5, ConfinedFolder::Read::Ok, "12345"},
        {"small", 4, ConfinedFolder::Read::TooLarge, {}},
        {"empty", 0, ConfinedFolder::Read::Ok, {}},
        {"none", 5, ConfinedFolder::Read::Missing, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        EXPECT_EQ(dir.readRegular(QString::fromLatin1(c.name), c.max, &bytes), c.read);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(ConfinedFolder::readRegularPath(folder + u'/' + QString::fromLatin1(c.name),
                                                  c.max, &bytes),
                  c.read);
        EXPECT_EQ(bytes, c.bytes);
    }
    // By path, the user's own link leads to its file; nothing else is read.
    const Plants plants;
    const struct {
        const char* name;
        ConfinedFolder::Read read;
    } byPath[] = {{"link", ConfinedFolder::Read::Ok},
                  {"dangling", ConfinedFolder::Read::Missing},
                  {"zero", ConfinedFolder::Read::NotRegular},
                  {"fifo", ConfinedFolder::Read::NotRegular},
                  {"dir", ConfinedFolder::Read::NotRegular}};
    for (const auto& c : byPath) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        EXPECT_EQ(ConfinedFolder::readRegularPath(
                      plants.folder + u'/' + QString::fromLatin1(c.name), 1 << 20, &bytes),
                  c.read);
    }
}

// The ways a new file is made, as the file system allows: written unnamed
// and linked, written under a temporary name and linked, or created under
// its name where there are no links.
namespace {
struct CreateWay {
    const char* way;
    bool namedOnly;
    bool noLinks;
};
constexpr CreateWay kCreateWays[] = {
    {"unnamed file", false, false}, {"temporary name", true, false}, {"no links", false, true}};
} // namespace

// A new file appears under its name only complete, and never in place of a
// name that exists, on every way the file system allows.
TEST(ConfinedFolder, CreateNeverReplacesAName)
{
    for (const CreateWay& way : kCreateWays) {
        SCOPED_TRACE(way.way);
        WriteHooks hooks(way.namedOnly, way.noLinks);
        const QString folder = test::tempPath(QString::fromLatin1(way.way));
        const ConfinedFolder dir(folder);
        FileStamp made;
        EXPECT_EQ(dir.createFile(QStringLiteral("Naming-00003.ini"), "first", {}, &made),
                  ConfinedFolder::Create::Created);
        EXPECT_EQ(made, dir.stamp(QStringLiteral("Naming-00003.ini")));
        FileStamp again;
        EXPECT_EQ(dir.createFile(QStringLiteral("Naming-00003.ini"), "second", {}, &again),
                  ConfinedFolder::Create::NameTaken);
        EXPECT_FALSE(again.valid());
        EXPECT_EQ(test::readFile(folder + QStringLiteral("/Naming-00003.ini")),
                  QByteArray("first"));
        EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("Naming-00003.ini")});
    }
}

// A new file whose write fails (here: past the process's file size limit)
// leaves nothing behind, on every way the file system allows.
TEST(ConfinedFolder, ACreateWhoseWriteFailsLeavesNothing)
{
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const CreateWay& way : kCreateWays) {
        SCOPED_TRACE(way.way);
        WriteHooks hooks(way.namedOnly, way.noLinks);
        const QString folder = test::tempPath(QString::fromLatin1(way.way));
        const ConfinedFolder dir(folder);
        struct rlimit small = was;
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const auto made = dir.createFile(QStringLiteral("Naming-00003.ini"),
                                         QByteArray(3 * 4096, 'x'), {}, nullptr, &error);
        ::setrlimit(RLIMIT_FSIZE, &was);
        EXPECT_EQ(made, ConfinedFolder::Create::Failed);
        EXPECT_TRUE(error.contains(QStringLiteral("Naming-00003.ini"))) << error.toStdString();
        EXPECT_EQ(entriesOf(folder), QStringList{});
    }
    std::signal(SIGXFSZ, oldHandler);
}

// A whole-file save replaces the name itself: a link there is replaced by
// the new file, never written through; the old file's mode stays.
TEST(ConfinedFolder, ReplaceTakesTheNameNotWhatItLeadsTo)
{
    const Plants plants;
    const ConfinedFolder dir(plants.folder);
    QString error;
    EXPECT_TRUE(dir.replaceFile(QStringLiteral("link"), "new", {}, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(plants.folder + QStringLiteral("/link")).isSymLink());
    EXPECT_EQ(test::readFile(plants.folder + QStringLiteral("/link")), QByteArray("new"));
    EXPECT_EQ(test::readFile(plants.victim), QByteArray("alias ll='ls -l'\n"));

    const QString own = test::writeFile(QStringLiteral("shared/own.ini"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0640), 0);
    EXPECT_TRUE(dir.replaceFile(QStringLiteral("own.ini"), "newer"));
    struct stat st {};
    ASSERT_TRUE(dir.stat(QStringLiteral("own.ini"), &st));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::readFile(own), QByteArray("newer"));
}

// The folder is the one opened and checked, whatever its name leads to by
// the time each action runs.
TEST(ConfinedFolder, ActionsStayInTheFolderOpened)
{
    const QString shared = test::tempPath(QStringLiteral("shared"));
    const QString items = test::tempPath(QStringLiteral("shared/Settings/Namings"));
    const QString elsewhere = test::tempPath(QStringLiteral("home"));
    test::writeFile(QStringLiteral("shared/Settings/Namings/Naming-00001.ini"), "one");
    addSharedFolder(shared);
    const ConfinedFolder dir(items);
    ASSERT_TRUE(dir.isOpen());
    QByteArray bytes;
    FileStamp one;
    ASSERT_EQ(dir.readRegular(QStringLiteral("Naming-00001.ini"), 1024, &bytes, &one),
              ConfinedFolder::Read::Ok);

    // Swapped for a link to the user's home after the open.
    ASSERT_TRUE(QDir().rename(items, shared + QStringLiteral("/Settings/Old")));
    ASSERT_TRUE(QFile::link(elsewhere, items));
    EXPECT_EQ(dir.createFile(QStringLiteral("Naming-00002.ini"), "two"),
              ConfinedFolder::Create::Created);
    EXPECT_TRUE(dir.replaceFile(QStringLiteral("Naming-00003.ini"), "three"));
    EXPECT_TRUE(dir.removeIfStill(QStringLiteral("Naming-00001.ini"), one));
    EXPECT_EQ(entriesOf(elsewhere), QStringList());
    EXPECT_EQ(
        entriesOf(shared + QStringLiteral("/Settings/Old")),
        (QStringList{QStringLiteral("Naming-00002.ini"), QStringLiteral("Naming-00003.ini")}));

    // Opened now, the link leads out of the shared folder: refused.
    const ConfinedFolder swapped(items);
    EXPECT_FALSE(swapped.isOpen());
    EXPECT_EQ(swapped.openError(), EACCES);
    EXPECT_TRUE(swapped.openErrorString().contains(QStringLiteral("leads out")));
    EXPECT_EQ(swapped.createFile(QStringLiteral("x.ini"), "x"), ConfinedFolder::Create::Failed);
    // Not following a link at the last step refuses it in any folder.
    const ConfinedFolder notFollowed(items, ConfinedFolder::LastStep::NoFollow);
    EXPECT_FALSE(notFollowed.isOpen());
    EXPECT_EQ(notFollowed.openError(), ELOOP);
    EXPECT_EQ(entriesOf(elsewhere), QStringList());
}

// A registered shared folder, or the folder above it, swapped for a link
// after it was registered (or planted where it was still missing): opening
// below it is refused, so nothing is made, replaced or removed where the
// link leads, though the same names lie there.
TEST(ConfinedFolder, ASharedFolderStaysWhereItLedWhenRegistered)
{
    const QString victim = test::tempPath(QStringLiteral("home/ann/private"));
    test::writeFile(QStringLiteral("home/ann/private/sub/list.txt"), "mine");
    test::writeFile(QStringLiteral("home/ann/private/shared/sub/list.txt"), "mine");
    const struct {
        const char* what;
        const char* net;
        bool swapAbove; // else the shared folder itself
        bool existedWhenRegistered;
    } cases[] = {
        {"the shared folder", "net1", false, true},
        {"the folder above", "net2", true, true},
        {"the shared folder, not there yet", "net3", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString net = test::tempPath(QString::fromLatin1(c.net));
        const QString shared = net + QStringLiteral("/shared");
        const QString swapped = c.swapAbove ? net : shared;
        const QString through = c.swapAbove ? victim + QStringLiteral("/shared") : victim;
        if (c.existedWhenRegistered)
            ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/sub")));
        addSharedFolder(shared);
        if (c.existedWhenRegistered)
            ASSERT_TRUE(QDir().rename(swapped, swapped + QStringLiteral(".old")));
        ASSERT_TRUE(QFile::link(victim, swapped));
        const QStringList before = entriesOf(through + QStringLiteral("/sub"));

        const ConfinedFolder sub(shared + QStringLiteral("/sub"));
        EXPECT_FALSE(sub.isOpen());
        EXPECT_EQ(sub.openError(), EACCES);
        EXPECT_TRUE(sub.openErrorString().contains(QStringLiteral("leads out")));
        EXPECT_FALSE(ConfinedFolder(shared).isOpen());
        EXPECT_FALSE(ConfinedFolder::openMaking(shared + QStringLiteral("/sub/new")).isOpen());
        EXPECT_FALSE(sub.replaceFile(QStringLiteral("list.txt"), "replaced"));
        EXPECT_EQ(sub.createFile(QStringLiteral("made.txt"), "made"),
                  ConfinedFolder::Create::Failed);
        EXPECT_FALSE(sub.remove(QStringLiteral("list.txt")));
        EXPECT_EQ(test::readFile(through + QStringLiteral("/sub/list.txt")), QByteArray("mine"));
        EXPECT_EQ(entriesOf(through + QStringLiteral("/sub")), before);
    }
}

// A link on the way to a shared folder that another user may have planted
// (theirs, in a folder others may write) makes the folder refused whole
// when it is registered; links of this user, or in folders only this user
// writes, are followed.
TEST(ConfinedFolder, ASharedFolderThroughAnotherUsersLinkIsRefused)
{
    const QString root = test::tempPath(QStringLiteral("links"));
    const QString victim = test::tempPath(QStringLiteral("home/ann/private"));
    const auto at = [&](const QString& name) { return root + u'/' + name; };
    const auto makeLink = [&](const QString& target, const QString& link, uid_t owner) {
        const QByteArray l = QFile::encodeName(link);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), l.constData()), 0);
        ASSERT_EQ(::lchown(l.constData(), owner, owner), 0);
    };
    const auto makeFolder = [&](const QString& path, mode_t mode) {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const uid_t other = test::kOtherUserId;
    makeFolder(at(QStringLiteral("open")), 0777);
    makeFolder(at(QStringLiteral("sticky")), 01777);
    makeFolder(at(QStringLiteral("own")), 0755);
    makeLink(victim, at(QStringLiteral("open/theirs")), other);
    makeLink(victim, at(QStringLiteral("sticky/theirs")), other);
    makeLink(victim, at(QStringLiteral("open/mine")), ::geteuid());
    makeLink(victim, at(QStringLiteral("own/given")), other);
    makeLink(at(QStringLiteral("open/theirs")), at(QStringLiteral("own/to-theirs")), ::geteuid());
    const struct {
        const char* path;
        const char* planted; // empty: followed
    } cases[] = {
        {"open/theirs", "open/theirs"},
        {"sticky/theirs", "sticky/theirs"},
        {"open/theirs/sub", "open/theirs"},
        {"own/to-theirs", "open/theirs"},
        {"open/mine", ""},
        {"own/given", ""},
    };
    ASSERT_TRUE(QDir().mkpath(victim + QStringLiteral("/sub")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = at(QString::fromLatin1(c.path));
        const QString planted = *c.planted ? at(QString::fromLatin1(c.planted)) : QString();
        EXPECT_EQ(foreignLinkOn(path), planted);
        addSharedFolder(path);
        const ConfinedFolder dir(path);
        EXPECT_EQ(dir.isOpen(), planted.isEmpty());
        if (!planted.isEmpty())
            EXPECT_TRUE(dir.openErrorString().contains(planted))
                << dir.openErrorString().toStdString();
    }
    // What the link leads to is no shared folder itself.
    EXPECT_TRUE(ConfinedFolder(victim).isOpen());
    EXPECT_EQ(entriesOf(victim), QStringList{QStringLiteral("sub")});
}

// A delete removes only the file that was looked at, never one that took
// its name since, even where the new file got the old one's inode number
// back (ext4 hands a freed number to the next file made).
TEST(ConfinedFolder, RemoveIfStillSparesAReplacedFile)
{
    struct Row {
        const char* what;
        QByteArray bytes;
        qint64 laterNs; // > 0: the new file's time set to the old one's plus this
    };
    const Row rows[] = {
        {"other bytes of another size", "NEW-B", 0},
        {"the same size, a nanosecond later", "NEW", 1},
    };
    const QString name = QStringLiteral("Naming-00003.ini");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString folder = test::tempPath(QStringLiteral("shared"));
        test::writeFile(QStringLiteral("shared/Naming-00003.ini"), "S-3");
        const QString file = folder + u'/' + name;
        const ConfinedFolder dir(folder);
        const FileStamp read = dir.stamp(name);
        ASSERT_TRUE(read.valid());
        ASSERT_TRUE(dir.remove(name));
        ASSERT_EQ(dir.createFile(name, row.bytes), ConfinedFolder::Create::Created);
        if (row.laterNs > 0) {
            const qint64 ns = read.mtimeNs + row.laterNs;
            const struct timespec times[2] = {{0, UTIME_OMIT}, {ns / 1000000000, ns % 1000000000}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        }
        for (const bool sameFileOnly : {true, false}) {
            errno = 0;
            EXPECT_FALSE(dir.removeIfStill(name, read, sameFileOnly)) << sameFileOnly;
            EXPECT_EQ(errno, ESTALE);
            EXPECT_EQ(test::readFile(file), row.bytes);
        }
        const FileStamp now = dir.stamp(name);
        EXPECT_TRUE(dir.removeIfStill(name, now, true));
        EXPECT_FALSE(QFileInfo::exists(file));
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
}

// A checked replace takes the name only while it still leads to the file
// that was read, looked at once the new bytes are written: another
// program's file that took the name meanwhile stays, and nothing is left
// beside it.
TEST(ConfinedFolder, ACheckedReplaceSparesAFileThatTookTheNameMeanwhile)
{
    const QString folder = test::tempPath(QStringLiteral("shared"));
    const QString file = test::writeFile(QStringLiteral("shared/Naming-00003.ini"), "S-3");
    const ConfinedFolder dir(folder);
    QByteArray bytes;
    FileStamp read;
    ASSERT_EQ(dir.readRegular(QStringLiteral("Naming-00003.ini"), 1024, &bytes, &read),
              ConfinedFolder::Read::Ok);

    FileStamp made;
    ASSERT_TRUE(dir.replaceFile(QStringLiteral("Naming-00003.ini"), "S-3 edited", {}, nullptr,
                                &read, &made));
    EXPECT_EQ(test::readFile(file), QByteArray("S-3 edited"));
    EXPECT_EQ(made, dir.stamp(QStringLiteral("Naming-00003.ini")));

    setFileWriteHooksForTests(
        [&] {
            QFile::remove(file);
            test::writeFile(QStringLiteral("shared/Naming-00003.ini"), "NEW-B");
        },
        false);
    errno = 0;
    EXPECT_FALSE(
        dir.replaceFile(QStringLiteral("Naming-00003.ini"), "S-3 stale", {}, nullptr, &made));
    setFileWriteHooksForTests({}, false);
    EXPECT_EQ(errno, ESTALE);
    EXPECT_EQ(test::readFile(file), QByteArray("NEW-B"));
    EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("Naming-00003.ini")});
}

// Some file systems give a file a new inode number while nothing in it
// changed (FUSE mounts without use_ino, some network mounts). A file under
// the name with a new number but the size, time and bytes of the one
// written is that file: a checked removal removes it and a checked replace
// replaces it. Other bytes of the same size and time are another file, and
// so is a link that matches in size and time, whatever it leads to.
TEST(ConfinedFolder, AFileNumberedAnewIsTheSameFileOnlyByItsBytes)
{
    const QByteArray written = "S-3 edited";
    // A link's size is the length of what it names: ten characters here.
    const QString copyName = QStringLiteral("copy-00003");
    ASSERT_EQ(copyName.size(), written.size());
    const struct {
        const char* what;
        QByteArray bytes; // what the new file under the name holds
        bool link;        // the name is a link to such a file
        bool same;
    } cases[] = {
        {"the same bytes", written, false, true},
        {"other bytes", "S-3 EDITED", false, false},
        {"a link to the same bytes", written, true, false},
    };
    for (const auto& c : cases) {
        for (const bool remove : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (remove ? ", remove" : ", replace"));
            const QString folder = test::tempPath(
                QStringLiteral("renumbered/%1%2").arg(QString::fromLatin1(c.what)).arg(remove));
            const QString name = QStringLiteral("Naming-00003.ini");
            const ConfinedFolder dir(folder);
            FileStamp made;
            ASSERT_TRUE(dir.replaceFile(name, written, {}, nullptr, nullptr, &made));

            // As cp -p and mv would put it there: a new file, the old time.
            const QString copy = test::writeFile(folder + u'/' + copyName, c.bytes);
            const QString moved = c.link ? folder + QStringLiteral("/alias") : copy;
            if (c.link)
                ASSERT_EQ(::symlink(QFile::encodeName(copyName).constData(),
                                    QFile::encodeName(moved).constData()),
                          0);
            const timespec times[2] = {
                {0, UTIME_OMIT},
                {time_t(made.mtimeNs / 1000000000), long(made.mtimeNs % 1000000000)}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(moved).constData(), times,
                                  AT_SYMLINK_NOFOLLOW),
                      0);
            ASSERT_EQ(::rename(QFile::encodeName(moved).constData(),
                               QFile::encodeName(folder + u'/' + name).constData()),
                      0);
            const FileStamp now = dir.stamp(name);
            ASSERT_FALSE(now.sameFile(made));
            ASSERT_EQ(now.size, made.size);
            ASSERT_EQ(now.mtimeNs, made.mtimeNs);

            errno = 0;
            const bool done = remove ? dir.removeIfStill(name, made)
                                     : dir.replaceFile(name, "S-3 again", {}, nullptr, &made);
            const int err = errno;
            EXPECT_EQ(done, c.same);
            if (!c.same)
                EXPECT_EQ(err, ESTALE);
            if (remove)
                EXPECT_EQ(dir.stamp(name).valid(), !c.same);
            else if (!c.link)
                EXPECT_EQ(test::readFile(folder + u'/' + name),
                          c.same ? QByteArray("S-3 again") : c.bytes);
            EXPECT_EQ(QFileInfo(folder + u'/' + name).isSymLink(), c.link);
            // What a link leads to is never touched.
            EXPECT_EQ(test::readFile(copy), c.link ? c.bytes : QByteArray());
        }
    }
}

// Many file systems keep whole seconds (network and FUSE mounts; FAT two):
// a file edited in place within the second of a look, keeping its size,
// keeps its time too. While a file's time is not older than the look at it,
// only its bytes tell that it is unchanged: a checked replace goes over the
// bytes that were read, never over others.
TEST(ConfinedFolder, ALookWithinTheFilesSecondTellsByTheBytes)
{
    const QString name = QStringLiteral("Naming-00003.ini");
    const struct {
        const char* what;
        QByteArray now; // what the file holds after the other program
        bool same;
    } cases[] = {
        {"the bytes read", "S-3 as read", true},
        {"edited in place", "S-3 AS READ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = test::writeFile(
            QStringLiteral("racy/%1/").arg(QString::fromLatin1(c.what)) + name, "S-3 as read");
        const QByteArray native = QFile::encodeName(path);
        const timespec second[2] = {{0, UTIME_OMIT},
                                    {time_t(FileStamp::lookTime() / 1000000000), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), second, 0), 0);
        const ConfinedFolder dir(QFileInfo(path).path());
        QByteArray bytes;
        FileStamp read;
        ASSERT_EQ(dir.readRegular(name, 1024, &bytes, &read), ConfinedFolder::Read::Ok);
        ASSERT_TRUE(read.racy());

        // The other program, within the same second.
        const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, c.now.constData(), size_t(c.now.size()), 0), c.now.size());
        ::close(fd);
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), second, 0), 0);
        ASSERT_EQ(dir.stamp(name), read) << "the look shows no change";

        EXPECT_EQ(dir.stillHolds(name, read), c.same);
        errno = 0;
        EXPECT_EQ(dir.replaceFile(name, "S-3 edited", {}, nullptr, &read), c.same);
        if (!c.same) {
            EXPECT_EQ(errno, ESTALE);
        }
        EXPECT_EQ(test::readFile(path), c.same ? QByteArray("S-3 edited") : c.now);
    }
}
