// Links planted in folders that other users write (a cabinet folder, the
// common data folder): the suite's saves there never rewrite the file a
// link leads to elsewhere.
#include "data/CabinetFixture.h"
#include "data/jobs/ConvertJobs.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyFile.h"
#include "support/OtherUser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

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

// What another user may plant as a cabinet folder's ".hidden" list: the
// drawer map is written all the same, and the plant is not followed, not
// waited on and not read without end; it stays as it was.
TEST_F(CabinetTest, PlantedHiddenListIsLeftAlone)
{
    const QString victim = test::writeFile(QStringLiteral("home/ann/.bashrc"), "alias ll='ls'\n");
    const QByteArray victimName = QFile::encodeName(victim);
    const struct {
        const char* what;
        std::function<int(const char*)> plant;
    } plants[] = {
        {"link to the user's file",
         [&](const char* at) { return ::symlink(victimName.constData(), at); }},
        {"FIFO", [](const char* at) { return ::mkfifo(at, 0666); }},
        {"link to /dev/zero", [](const char* at) { return ::symlink("/dev/zero", at); }},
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
        const QByteArray list = QFile::encodeName(cabinet + QStringLiteral("/.hidden"));
        ASSERT_EQ(test::runAsOtherUser([&] { return plant.plant(list.constData()) == 0 ? 0 : 1; }),
                  0);
        struct stat planted {};
        ASSERT_EQ(::lstat(list.constData(), &planted), 0);

        // In a child: a call that hangs or grows without end fails here
        // instead of taking the test run with it.
        EXPECT_EQ(test::runInChild([&] {
                      c->SetDrawerMap(QStringLiteral("K1"), QStringLiteral("V1"));
                      return 0;
                  }),
                  0);
        EXPECT_EQ(c->GetDrawerFromMap(QStringLiteral("K1")), QStringLiteral("V1"));
        EXPECT_EQ(test::readFile(victim), QByteArray("alias ll='ls'\n"));
        struct stat after {};
        ASSERT_EQ(::lstat(list.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, planted.st_ino);
        EXPECT_EQ(after.st_mode, planted.st_mode);
    }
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

} // namespace
} // namespace qs
