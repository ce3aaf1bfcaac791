// "RaRavadu.ini" that is there but could not be read: the client runs on
// defaults and never saves them over the user's name and layout.
#include "portal/PortalCore.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "support/OtherUser.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

TEST(PortalSettingsUnread, DefaultsAreNeverSavedOverTheFile)
{
    const QString ini = GetDataRootPath() + QStringLiteral("/RaRavadu.ini");
    ASSERT_TRUE(
        TrySaveTextFile(ini, QStringLiteral("[Settings]\r\nUserName=ann\r\nAppWidth=1234\r\n")));
    const QByteArray before = test::readFile(ini);
    const QByteArray native = QFile::encodeName(ini);
    // The other user's own file, unreadable for a moment (a file server's
    // passing error looks the same to the program).
    ASSERT_EQ(::chown(native.constData(), test::kOtherUserId, test::kOtherUserId), 0);
    ASSERT_EQ(::chmod(native.constData(), 0200), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(GetDataRootPath()).constData(), 0777), 0);
    test::letOtherUserReach(GetDataRootPath());

    auto session = std::make_shared<PortalSession>();
    EXPECT_EQ(test::runAsOtherUser([&] {
                  {
                      TRaRavadu client(session);
                      if (!session->PortalSettings.UserName.isEmpty())
                          return 2;
                      // Readable again before the client saves on its way out.
                      ::chmod(native.constData(), 0600);
                  }
                  return 0;
              }),
              0);
    EXPECT_EQ(test::readFile(ini), before);
}

} // namespace
} // namespace qs
