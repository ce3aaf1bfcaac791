// Files that are there but could not be read are never written over: not
// by a user who may write the folder but not read the file, and not after
// a read that failed for a moment (the program's values are defaults then).
#include "data/core/ConfigFile.h"
#include "data/core/DataCore.h"
#include "data/jobs/ConvertJobs.h"
#include "data/settings/Settings.h"
#include "platform/Clock.h"
#include "support/OtherUser.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

class ReadFailed : public testing::Test {
protected:
    void SetUp() override
    {
        model = test::DataModelBuilder()
                    .user(QStringLiteral("ann"))
                    .program(ProgramKind::Main)
                    .clock(clock)
                    .groups({1})
                    .build();
        test::letOtherUserReach(model->dataRoot());
    }

    // The file belongs to the other user, who may write but not read it,
    // in a folder the other user may write.
    void makeWriteOnlyForOther(const QString& path)
    {
        ASSERT_EQ(::chown(native(path).constData(), test::kOtherUserId, test::kOtherUserId), 0);
        ASSERT_EQ(::chmod(native(path).constData(), 0200), 0);
        ASSERT_EQ(::chmod(native(QFileInfo(path).path()).constData(), 0777), 0);
        test::letOtherUserReach(QFileInfo(path).path());
    }

    ManualClock clock;
    ScopedClock useClock{clock};
    std::unique_ptr<DataModel> model;
};

// "Bob, Mary" never becomes "ann" alone.
TEST_F(ReadFailed, AdministratorsListOfTheSharedFolder)
{
    const QString shared = test::tempPath(QStringLiteral("office"));
    TConfigFile(model->dataRoot()).SetSharedDir(shared);
    const QString admins =
        test::writeFile(QStringLiteral("office/Administrators.ini"), "Bob\r\nMary\r\n");
    ASSERT_EQ(model->DataCore().GetPathAdministratorsFile(), admins);
    // Another user's list: theirs to read, ours only to write into the folder.
    ASSERT_EQ(::chmod(native(admins).constData(), 0600), 0);
    ASSERT_EQ(::chmod(native(shared).constData(), 0777), 0);
    test::letOtherUserReach(shared);

    EXPECT_EQ(test::runAsOtherUser([&] {
                  model->DataCore().BecomeAdministrator();
                  return 0;
              }),
              0);
    EXPECT_EQ(test::readFile(admins), QByteArray("Bob\r\nMary\r\n"));
}

// A read that failed at start-up gives defaults; a later save, when the
// file is readable again, must not write them over the user's values.
TEST_F(ReadFailed, SettingsAndTheLastRangeList)
{
    TSettings& settings = model->Settings();
    settings.COMData.CabRootPath = QStringLiteral("/srv/cabinets");
    settings.SaveSettings(itCOMData);
    const QString com = settings.GetSettingsFileName(itCOMData);
    const QByteArray comBytes = test::readFile(com);
    ASSERT_TRUE(comBytes.size() > 2);

    TConvertJobs& jobs = model->ConvertJobs();
    const QString ranges = test::writeFile(jobs.GetPathLastRangeIDList(), "5=12\r\n9=40\r\n");

    makeWriteOnlyForOther(com);
    makeWriteOnlyForOther(ranges);
    EXPECT_EQ(test::runAsOtherUser([&] {
                  settings.LoadSettings(itCOMData);
                  jobs.LoadLastRangeIDList();
                  // Readable again a moment later.
                  ::chmod(native(com).constData(), 0600);
                  ::chmod(native(ranges).constData(), 0600);
                  // Refused, and the caller is told.
                  const bool saved = settings.SaveSettings(itCOMData);
                  jobs.SetLastRangeID(7, 1);
                  jobs.SaveLastRangeIDList();
                  return saved ? 1 : 0;
              }),
              0);
    EXPECT_EQ(test::readFile(com), comBytes);
    EXPECT_EQ(test::readFile(ranges), QByteArray("5=12\r\n9=40\r\n"));

    // Read after all: saves go on as usual.
    settings.LoadSettings(itCOMData);
    EXPECT_EQ(settings.COMData.CabRootPath, QStringLiteral("/srv/cabinets"));
    settings.COMData.CabRootPath = QStringLiteral("/srv/other");
    EXPECT_TRUE(settings.SaveSettings(itCOMData));
    settings.LoadSettingsEx(itCOMData);
    EXPECT_EQ(settings.COMData.CabRootPath, QStringLiteral("/srv/other"));
}

} // namespace
} // namespace qs
