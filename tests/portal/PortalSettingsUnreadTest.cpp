// "RaRavadu.ini" that is there but could not be read: the client runs on
// defaults and never saves them over the user's name and layout.
#include "portal/PortalCore.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsRegistry.h"
#include "portal/ui/PortalSettingsFrm.h"
#include "support/ChildWidget.h"
#include "support/OtherUser.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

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

// The file as a link of the user's own (as dotfile managers leave them) is
// read through it, and the settings window's OK writes through it. Another
// user's link there is not read: OK says the settings could not be saved
// and keeps the window open, and nothing is written through the link.
TEST(PortalSettingsUnread, TheUsersOwnLinkIsReadAndWrittenThrough)
{
    // The user's own data folder, not the common one all users write.
    ASSERT_TRUE(RegWriteValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Quillstack"),
                              QStringLiteral("IsCurrentUser"), 1, 4));
    ASSERT_TRUE(GetIsCurrentUser());
    const QString ini = GetDataRootPath() + QStringLiteral("/RaRavadu.ini");
    const QString kept =
        test::writeFile(QStringLiteral("dotfiles/RaRavadu.ini"),
                        QStringLiteral("[Settings]\r\nUserName=ann\r\nShowShares=0\r\n").toUtf8());
    ASSERT_TRUE(QFile::link(kept, ini));
    const auto tickShowShares = [](QDialog& d) {
        test::child<QCheckBox>(d, "cbxShowShares")->setChecked(true);
        test::child<QPushButton>(d, "btnOK")->click();
        return d.result();
    };
    {
        auto session = std::make_shared<PortalSession>();
        TRaRavadu client(session);
        EXPECT_EQ(session->PortalSettings.UserName, QStringLiteral("ann"));
        EXPECT_FALSE(session->PortalSettings.ShowShares);
        test::dialogs().expect(QStringLiteral("frmPortalSettings"), tickShowShares);
        EXPECT_TRUE(PortalSettingsDialog(nullptr, &client));
        test::dialogs().verifyAndReset();
    }
    EXPECT_TRUE(QFileInfo(ini).isSymLink());
    QString text;
    ASSERT_TRUE(TryLoadTextFile(kept, text));
    EXPECT_TRUE(text.contains(QStringLiteral("ShowShares=1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("UserName=ann"))) << text.toStdString();

    ASSERT_EQ(::lchown(QFile::encodeName(ini).constData(), test::kOtherUserId, test::kOtherUserId),
              0);
    const QByteArray before = test::readFile(kept);
    {
        auto session = std::make_shared<PortalSession>();
        TRaRavadu client(session);
        EXPECT_TRUE(session->PortalSettingsUnread);
        test::dialogs().expect(QStringLiteral("frmPortalSettings"), [&](QDialog& d) {
            test::messages().expect(PortalSettingsText::RefusedLink.arg(ini), IDOK,
                                    PortalSettingsText::CouldNotSaveCaption);
            tickShowShares(d);
            EXPECT_NE(d.result(), mrOk) << "the window stays open";
            test::child<QPushButton>(d, "btnCancel")->click();
            return d.result();
        });
        EXPECT_FALSE(PortalSettingsDialog(nullptr, &client));
        test::dialogs().verifyAndReset();
        test::messages().verifyAndReset();
    }
    EXPECT_EQ(test::readFile(kept), before);
    EXPECT_TRUE(QFileInfo(ini).isSymLink());
}

} // namespace
} // namespace qs
