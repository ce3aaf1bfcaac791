// Links planted in folders that other users write (a cabinet folder, the
// common data folder): the suite's saves there never rewrite the file a
// link leads to elsewhere.
#include "data/CabinetFixture.h"
#include "data/jobs/ConvertJobs.h"
#include "frame/AdvisoryFileLock.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "platform/FileLock.h"
#include "platform/SystemFolders.h"
#include "support/OtherUser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace qs {
namespace {

// A link in the drawer map's place is not the map, wherever it leads: to a
// file of the user's elsewhere, or to a document in the cabinet folder
// itself. It is neither read nor written through, and stays.
TEST_F(CabinetTest, DrawerMapIsNotWrittenThroughALink)
{
    const struct {
        const char* what;
        QString victim; // %1: the cabinet's folder
    } cases[] = {
        {"elsewhere", test::tempRoot() + QStringLiteral("/home/ann/notes.ini")},
        {"in the cabinet folder", QStringLiteral("%1/report.pdf")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Clients%1").arg(++n);
        TCabinet* cab =
            cabs().AddCabinet(name, folder(QStringLiteral("cabs/") + name), ctStandard, false);
        ASSERT_TRUE(cab);
        const QString victim = c.victim.contains(u'%') ? c.victim.arg(cab->StoredPath()) : c.victim;
        writeUtf8(victim, "[Drawers]\r\nK0=Mine\r\n");
        ASSERT_TRUE(QFile::link(victim, cab->DrawerMapFilePath()));
        EXPECT_EQ(cab->GetDrawerFromMap(QStringLiteral("K0")), QString());
        cab->SetDrawerMap(QStringLiteral("K1"), QStringLiteral("V1"));
        EXPECT_EQ(test::readFile(victim), QByteArray("[Drawers]\r\nK0=Mine\r\n"));
        EXPECT_TRUE(QFileInfo(cab->DrawerMapFilePath()).isSymLink());
    }
}

// What another user may plant in a cabinet folder, as its ".hidden" list
// or as the drawer map itself: the plant is not followed, not waited on and
// not read without end, and it stays as it was. Behind a planted list the
// drawer map is written all the same; a planted map counts as unreadable
// and is not written over.
TEST_F(CabinetTest, PlantedFilesAreNeitherFollowedNorWaitedOn)
{
    const QString victim = test::writeFile(QStringLiteral("home/ann/.bashrc"), "alias ll='ls'\n");
    const QByteArray victimName = QFile::encodeName(victim);
    const auto link = [&](const char* at) { return ::symlink(victimName.constData(), at); };
    const auto fifo = [](const char* at) { return ::mkfifo(at, 0666); };
    const auto zero = [](const char* at) { return ::symlink("/dev/zero", at); };
    const struct {
        const char* what;
        bool asList; // else as the drawer map
        std::function<int(const char*)> plant;
    } plants[] = {
        {"list: link to the user's file", true, link}, {"list: FIFO", true, fifo},
        {"list: link to /dev/zero", true, zero},       {"map: FIFO", false, fifo},
        {"map: link to /dev/zero", false, zero},
    };
    int n = 0;
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.what);
        const QString name = QStringLiteral("Clients%1").arg(++n);
        TCabinet* c =
            cabs().AddCabinet(name, folder(QStringLiteral("cabs/") + name), ctStandard, false);
        ASSERT_TRUE(c);
        const QString cabinet = c->StoredPath();
        ASSERT_EQ(::chmod(QFile::encodeName(cabinet).constData(), 0777), 0);
        test::letOtherUserReach(cabinet);
        QFile::remove(c->DrawerMapFilePath());
        const QByteArray at = QFile::encodeName(plant.asList ? cabinet + QStringLiteral("/.hidden")
                                                             : c->DrawerMapFilePath());
        ASSERT_EQ(test::runAsOtherUser([&] { return plant.plant(at.constData()) == 0 ? 0 : 1; }),
                  0);
        struct stat planted {};
        ASSERT_EQ(::lstat(at.constData(), &planted), 0);

        // In a child: a call that hangs or grows without end fails here
        // instead of taking the test run with it.
        EXPECT_EQ(test::runInChild([&] {
                      c->SetDrawerMap(QStringLiteral("K1"), QStringLiteral("V1"));
                      return 0;
                  }),
                  0);
        EXPECT_EQ(c->GetDrawerFromMap(QStringLiteral("K1")),
                  plant.asList ? QStringLiteral("V1") : QString());
        EXPECT_EQ(test::readFile(victim), QByteArray("alias ll='ls'\n"));
        struct stat after {};
        ASSERT_EQ(::lstat(at.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, planted.st_ino);
        EXPECT_EQ(after.st_mode, planted.st_mode);
    }
}

// Another user plants "cabs/Net" in a cabinet root that everyone may write,
// as a link to a folder of this user's (or to the home folder itself).
// Adding the cabinet "Net" there writes neither its shortcut, nor the drawer
// map, nor a ".hidden" list where the link leads.
TEST_F(CabinetTest, AnotherUsersLinkAsTheCabinetFolderIsNotWrittenThrough)
{
    const QString root = folder("cabs");
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0777), 0);
    test::letOtherUserReach(root);
    const struct {
        const char* name;
        QString target;
    } cases[] = {
        {"Net", test::tempPath(QStringLiteral("user/private"))},
        {"Home", test::tempPath(QStringLiteral("user"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QByteArray target = QFile::encodeName(c.target);
        const QByteArray link = QFile::encodeName(root + u'/' + name);
        ASSERT_EQ(test::runAsOtherUser(
                      [&] { return ::symlink(target.constData(), link.constData()) == 0 ? 0 : 1; }),
                  0);
        const QStringList before = QDir(c.target).entryList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);

        TRecCabinet rec;
        rec.Name = name;
        rec.ShowCabFiles = 1;
        TCabinet* cab = cabs().AddCabinetEx(rec, false);
        ASSERT_TRUE(cab);
        EXPECT_EQ(cab->StoredPath(), root + u'/' + name);
        cab->SetDrawerMap(QStringLiteral("K1"), QStringLiteral("V1"));
        EXPECT_EQ(QDir(c.target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                           QDir::NoDotAndDotDot),
                  before);
    }
}

// The cabinet-files link is removed in the cabinet folder as registered: with
// that folder swapped for a link to a folder of the user's holding files of
// those names, nothing there goes.
TEST_F(CabinetTest, CabinetFilesLinksAreRemovedOnlyInTheCabinetFolder)
{
    const QString victim = test::tempPath(QStringLiteral("home/ann/links"));
    const struct {
        const char* what;
        QString file; // %1: the cabinet's name
        std::function<void(TCabinet*)> remove;
    } cases[] = {
        {"CABINET FILES.lnk", kCabinetFilesLink, [](TCabinet* c) { c->UpdateLinkedDrawer(true); }},
        {"Files in <name>.lnk", QStringLiteral("Files in %1.lnk"),
         [&](TCabinet*) { cabs().UpdateLinkedDrawers(true); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Clients%1").arg(++n);
        const QString file = c.file.contains(u'%') ? c.file.arg(name) : c.file;
        TCabinet* cab =
            cabs().AddCabinet(name, folder(QStringLiteral("cabs/") + name), ctStandard, false);
        ASSERT_TRUE(cab);
        cab->Data().ShowCabFiles = 1;
        cabs().AddUpdateCabinet(cab);
        const QString cabinet = cab->StoredPath();
        ASSERT_TRUE(QFileInfo(cabinet + u'/' + kCabinetFilesLink).isFile());

        const QString mine = test::writeFile(QStringLiteral("home/ann/links/") + file, "mine");
        ASSERT_TRUE(QDir().rename(cabinet, cabinet + QStringLiteral(".old")));
        ASSERT_TRUE(QFile::link(victim, cabinet));
        c.remove(cab);
        EXPECT_EQ(test::readFile(mine), QByteArray("mine"));
        ASSERT_TRUE(QFile::remove(cabinet));
        ASSERT_TRUE(QDir().rename(cabinet + QStringLiteral(".old"), cabinet));
    }
}

// A lock guard planted by another user as a link to a name in this user's
// home: no guard is made or locked through it (that made empty files
// there), and after the bounded wait the link is taken over, so the drawer
// map and a list file in the cabinet folder are written all the same.
TEST_F(CabinetTest, PlantedLockGuardIsNeverFollowed)
{
    // Whatever the bound, the outcome is the same; a short one spares time.
    setShortLockWaitMs(300);
    const auto restore = qScopeGuard([] { setShortLockWaitMs(0); });
    TCabinet* c =
        cabs().AddCabinet(QStringLiteral("Clients"), folder("cabs/Clients"), ctStandard, false);
    ASSERT_TRUE(c);
    const QString cabinet = c->StoredPath();
    ASSERT_EQ(::chmod(QFile::encodeName(cabinet).constData(), 0777), 0);
    test::letOtherUserReach(cabinet);
    const QString home = test::tempPath(QStringLiteral("home/ann"));
    const QString list = cabinet + QStringLiteral("/Queue.txt");
    const struct {
        const char* what;
        QString guard;
        std::function<void()> write;
        std::function<bool()> written;
    } writers[] = {
        {"drawer map", AdvisoryFileLock::lockPathFor(c->DrawerMapFilePath()),
         [&] { c->SetDrawerMap(QStringLiteral("K1"), QStringLiteral("V1")); },
         [&] { return c->GetDrawerFromMap(QStringLiteral("K1")) == u"V1"; }},
        {"list file", AdvisoryFileLock::lockPathFor(TMyFile::LockFileName(list)),
         [&] { GetMyFile().Add(list, QStringLiteral("/in/a.pdf"), false); },
         [&] { return GetMyFile().LoadText(list).contains(QStringLiteral("/in/a.pdf")); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        const QByteArray made = QFile::encodeName(home + QStringLiteral("/made-") +
                                                  QString::fromLatin1(w.what).replace(u' ', u'-'));
        const QByteArray guard = QFile::encodeName(w.guard);
        ASSERT_EQ(test::runAsOtherUser(
                      [&] { return ::symlink(made.constData(), guard.constData()) == 0 ? 0 : 1; }),
                  0);
        w.write();
        EXPECT_TRUE(w.written());
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(made)));
    }
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST(SharedDataFolder, QueueIsNotWrittenThroughALink)
{
    ManualClock clock(QDateTime::currentDateTime());
    ScopedClock useClock(clock);
    // The common data folder, as every user of the computer has it.
    auto model = test::DataModelBuilder()
                     .dataRoot(GetDataRootPath())
                     .program(ProgramKind::Main)
                     .clock(clock)
                     .build();
    TRecConvertJob r;
    InitRecConvertJob(r);
    r.Name = QStringLiteral("Job");
    r.JobID = 7;
    r.SourceDir = test::tempPath(QStringLiteral("src"));
    r.SourceFileExts = QStringLiteral("PDF");
    TConvertJob* job = model->ConvertJobs().AddJob(r);
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->GetPathQueueList().startsWith(GetDataRootPath()));
    // A plain ASCII file of the user's, named by a link in the queue's place.
    const QString victim =
        test::writeFile(QStringLiteral("home/ann/list.txt"), "/gone/a.pdf\r\n/gone/b.pdf\r\n");
    QFile::remove(job->GetPathQueueList());
    ASSERT_TRUE(QFile::link(victim, job->GetPathQueueList()));

    TRecInput in;
    int count = 0;
    bool modified = false;
    job->GetNextInputInQueue(false, count, in, modified);
    EXPECT_EQ(test::readFile(victim), QByteArray("/gone/a.pdf\r\n/gone/b.pdf\r\n"));
    GetMyFile().Add(job->GetPathQueueList(), QStringLiteral("/src/c.pdf"), false);
    EXPECT_FALSE(GetMyFile().Sucess());
    EXPECT_EQ(test::readFile(victim), QByteArray("/gone/a.pdf\r\n/gone/b.pdf\r\n"));
}

// A cabinet or drawer at the user's home (an advanced cabinet's "Home"
// drawer, a path through "..", a link) is no shared folder: the user's own
// ~/.config, a link to the dotfiles, still takes the settings.
TEST(SharedCabinetFolders, UsersOwnLinksStillTakeTheSettings)
{
    ManualClock clock(QDateTime::currentDateTime());
    ScopedClock useClock(clock);
    MemoryRegistry registry;
    const QString home = test::tempPath(QStringLiteral("user"));
    const QString config = sysfolders::configHome();
    ASSERT_EQ(QFileInfo(config).path(), home);
    ASSERT_TRUE(QDir(config).removeRecursively());
    ASSERT_TRUE(QFile::link(test::tempPath(QStringLiteral("dotfiles/config")), config));
    ASSERT_TRUE(QFile::link(home, test::tempRoot() + QStringLiteral("/home-link")));
    auto model = test::DataModelBuilder()
                     .dataRoot(config + QStringLiteral("/Quillstack"))
                     .program(ProgramKind::Main)
                     .clock(clock)
                     .shell(test::shell())
                     .registry(registry)
                     .build();
    TSettings& settings = model->Settings();
    settings.COMData.CabRootPath = test::tempPath(QStringLiteral("cabs"));
    TCabinets& cabs = model->Cabinets();

    const struct {
        const char* what;
        std::function<void()> mark;
    } cases[] = {
        {"an advanced cabinet's drawer at home",
         [&] {
             TCabinet* c = cabs.AddCabinet(QStringLiteral("Work"), QString(), ctAdvanced, false);
             ASSERT_TRUE(c);
             ASSERT_TRUE(c->AddDrawer(QStringLiteral("Home"), home, true));
             c->SetDrawerMap(QStringLiteral("K1"), QStringLiteral("Home"));
         }},
        {"a cabinet at home through \"..\"",
         [&] {
             TCabinet* c = cabs.AddCabinet(
                 QStringLiteral("Docs"), home + QStringLiteral("/documents/.."), ctStandard, false);
             ASSERT_TRUE(c);
             c->SetDrawerMap(QStringLiteral("K2"), QStringLiteral("Cabinet Root"));
         }},
        {"a cabinet at a link to home",
         [&] {
             TCabinet* c = cabs.AddCabinet(QStringLiteral("Linked"),
                                           test::tempRoot() + QStringLiteral("/home-link"),
                                           ctStandard, false);
             ASSERT_TRUE(c);
             c->SetDrawerMap(QStringLiteral("K3"), QStringLiteral("Cabinet Root"));
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.mark();
        const QString value = QStringLiteral("/srv/cabinets/%1").arg(++n);
        settings.COMData.IndexRootPath = value;
        EXPECT_TRUE(settings.SaveSettings(itCOMData));
        QString text;
        EXPECT_TRUE(TryLoadTextFile(settings.GetSettingsFileName(itCOMData), text));
        EXPECT_TRUE(text.contains(value)) << text.toStdString();
    }
}

} // namespace
} // namespace qs
