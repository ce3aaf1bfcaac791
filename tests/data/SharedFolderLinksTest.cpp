// Links planted in folders that other users write (a cabinet folder, the
// common data folder): the suite's saves there never rewrite the file a
// link leads to elsewhere.
#include "data/CabinetFixture.h"
#include "data/jobs/ConvertJobs.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "platform/SystemFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace qs {
namespace {

TEST_F(CabinetTest, DrawerMapIsNotWrittenThroughALink)
{
    const QString victim =
        test::writeFile(QStringLiteral("home/ann/notes.ini"), "[Mine]\r\nA=1\r\n");
    TCabinet* c =
        cabs().AddCabinet(QStringLiteral("Clients"), folder("cabs/Clients"), ctStandard, false);
    ASSERT_TRUE(c);
    ASSERT_TRUE(QFile::link(victim, c->DrawerMapFilePath()));
    c->SetDrawerMap(QStringLiteral("K1"), QStringLiteral("V1"));
    EXPECT_EQ(test::readFile(victim), QByteArray("[Mine]\r\nA=1\r\n"));
    EXPECT_TRUE(QFileInfo(c->DrawerMapFilePath()).isSymLink());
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
