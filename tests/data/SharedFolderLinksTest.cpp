// Links planted in folders that other users write (a cabinet folder, the
// common data folder): the suite's saves there never rewrite the file a
// link leads to elsewhere.
#include "data/CabinetFixture.h"
#include "data/jobs/ConvertJobs.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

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

} // namespace
} // namespace qs
