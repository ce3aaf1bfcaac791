// "RaRavadu.ini", the credential store and the progress events of the client.
#include "portal/PortalCore.h"
#include "portal/PortalPump.h"

#include "frame/AppCore.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"

#include "support/LogCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

namespace qs {
namespace {

using test::credentials;

// Every test shares one session. A TRaRavadu built over it reads RaRavadu.ini and the credential
// store on construction and saves on destruction. The scoped blocks below rely on this to decide
// the moment of saving. The first test expects the file to be absent at the start.
class PortalSettings : public testing::Test {
protected:
    QString iniPath() const { return GetDataRootPath() + QStringLiteral("/RaRavadu.ini"); }
    QString iniText() const
    {
        QString text;
        // A failed load records a test failure but still returns, giving empty text.
        EXPECT_TRUE(TryLoadTextFile(iniPath(), text));
        return text;
    }
    // ASSERT in a void helper ends only this helper, not the calling test.
    void writeIni(const QString& text) { ASSERT_TRUE(TrySaveTextFile(iniPath(), text)); }
    // A unique_ptr lets a test keep the client alive across checks and end it with its scope.
    std::unique_ptr<TRaRavadu> makeClient() { return std::make_unique<TRaRavadu>(session); }

    std::shared_ptr<PortalSession> session = std::make_shared<PortalSession>();
};

// Constructing the client writes a file holding only the section header, in UTF-16LE with a
// byte-order mark. Sizes take defaults scaled by ScaleByDpi, and the flags default to true.
TEST_F(PortalSettings, FirstStartCreatesTheFileAndTakesDefaults)
{
    ASSERT_FALSE(QFile::exists(iniPath()));
    auto client = makeClient();
    const QByteArray raw = test::readFile(iniPath());
    EXPECT_TRUE(raw.startsWith("\xff\xfe")) << "UTF-16LE with byte-order mark";
    EXPECT_EQ(iniText(), QStringLiteral("[Settings]\r\n"));
    const TRecSettings& s = session->PortalSettings;
    EXPECT_TRUE(s.UserName.isEmpty());
    EXPECT_EQ(s.AppHeight, ScaleByDpi(700));
    EXPECT_EQ(s.SharesHeight, ScaleByDpi(100));
    EXPECT_TRUE(s.ShowShares && s.ShowInherited && s.UploadEmail);
    EXPECT_TRUE(session->PortalUserName.isEmpty());
    // No user name: no request is worth making and no login failed.
    client->Initialize();
    EXPECT_FALSE(session->PortalLoginFailed);
    EXPECT_FALSE(session->PortalInitialized);
    EXPECT_EQ(session->PortalSignInFailure, SignInFailure::NoUserName);
}

// Keys match in any case. The non-numeric AppWidth falls back to its scaled default of 700, and
// ShowInherited=7 reads as true. The value is split at the first "=", so "/home/a=b" survives
// whole. The user name is also copied into the session's PortalUserName.
TEST_F(PortalSettings, KeysIgnoreCaseAndBadNumbersTakeDefaults)
{
    writeIni(QStringLiteral(
        "[Settings]\r\nusername=ann\r\nshowshares=0\r\nAPPWIDTH=abc\r\nFoldersWidth=250\r\n"
        "ShowInherited=7\r\nShellLastFolder=/home/a=b\r\n"));
    auto client = makeClient();
    const TRecSettings& s = session->PortalSettings;
    EXPECT_EQ(s.UserName, QStringLiteral("ann"));
    EXPECT_FALSE(s.ShowShares);
    EXPECT_TRUE(s.ShowInherited);
    EXPECT_EQ(s.AppWidth, ScaleByDpi(700));
    EXPECT_EQ(s.FoldersWidth, 250);
    EXPECT_EQ(s.ShellLastFolder, QStringLiteral("/home/a=b"));
    EXPECT_EQ(session->PortalUserName, QStringLiteral("ann"));
}

// Saving rewrites existing keys where they stand and keeps comments and unknown keys. It removes a
// key whose value is now empty and writes keys not yet present after the existing lines.
TEST_F(PortalSettings, SaveRewritesKeysInPlaceAndDropsEmptyValues)
{
    writeIni(QStringLiteral(
        "[Settings]\r\n; kept\r\nFoldersWidth=1\r\nShellLastFolder=/old\r\nOther=x\r\n"));
    {
        auto client = makeClient();
        session->PortalSettings.FoldersWidth = 321;
        session->PortalSettings.ShellLastFolder.clear();
        session->PortalSettings.ShowShares = false;
    } // destroying the client saves
    const QString text = iniText();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("[Settings]\r\n; kept\r\nFoldersWidth=321\r\nOther=x\r\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ShellLastFolder")));
    EXPECT_TRUE(text.contains(QStringLiteral("ShowShares=0\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("UserName"))); // empty: no line
}

// The password is stored under portalCredentialKey of the user name. The file gets no Password key
// in any case.
TEST_F(PortalSettings, PasswordGoesToTheCredentialStoreNeverToTheFile)
{
    {
        auto client = makeClient();
        session->PortalUserName = QStringLiteral("Ann");
        session->PortalPassword = QStringLiteral("s3cret-Pw");
    }
    EXPECT_FALSE(iniText().contains(QStringLiteral("s3cret-Pw")));
    EXPECT_FALSE(iniText().contains(QStringLiteral("Password"), Qt::CaseInsensitive));
    EXPECT_TRUE(iniText().contains(QStringLiteral("UserName=Ann\r\n")));
    EXPECT_EQ(credentials().entries().value(portalCredentialKey(QStringLiteral("Ann"))),
              QStringLiteral("s3cret-Pw"));

    // The next start finds both again.
    auto session2 = std::make_shared<PortalSession>();
    {
        // A second client over a new session reads both the name and the stored password back.
        TRaRavadu again(session2);
    }
    EXPECT_EQ(session2->PortalUserName, QStringLiteral("Ann"));
    EXPECT_EQ(session2->PortalPassword, QStringLiteral("s3cret-Pw"));

    // Signing out (credentials emptied) forgets the saved password.
    {
        // Clearing both before the client is destroyed removes the stored entry and the UserName
        // line.
        TRaRavadu out(session2);
        session2->PortalUserName.clear();
        session2->PortalPassword.clear();
    }
    EXPECT_TRUE(credentials().entries().isEmpty());
    EXPECT_FALSE(iniText().contains(QStringLiteral("UserName")));
}

// Runs once with the credential store available and once without. The legacy Password key is
// removed from the file during construction, and its value stays in the session for this run. It
// reaches the store only when the store answers; otherwise the next start has no password.
TEST_F(PortalSettings, OldPlainTextPasswordMovesIntoTheStoreOnce)
{
    for (bool storeAvailable : {true, false}) {
        SCOPED_TRACE(storeAvailable);
        credentials().clear();
        credentials().setAvailable(storeAvailable);
        writeIni(
            QStringLiteral("[Settings]\r\nUserName=ann\r\nPassword=plain-Pw1\r\nAppWidth=800\r\n"));
        auto s = std::make_shared<PortalSession>();
        {
            TRaRavadu client(s);
            // The file is clean already while the program runs.
            EXPECT_FALSE(iniText().contains(QStringLiteral("plain-Pw1")));
            EXPECT_EQ(s->PortalPassword, QStringLiteral("plain-Pw1"));
        }
        EXPECT_FALSE(iniText().contains(QStringLiteral("Password")));
        EXPECT_TRUE(iniText().contains(QStringLiteral("UserName=ann")));
        EXPECT_TRUE(iniText().contains(QStringLiteral("AppWidth=800")));
        EXPECT_EQ(credentials().entries().size(), storeAvailable ? 1 : 0);
        // Without a secret service only the user name is kept.
        auto s2 = std::make_shared<PortalSession>();
        {
            TRaRavadu next(s2);
        }
        EXPECT_EQ(s2->PortalUserName, QStringLiteral("ann"));
        EXPECT_EQ(s2->PortalPassword, storeAvailable ? QStringLiteral("plain-Pw1") : QString());
    }
}

// With PortalLoginFailed set at destruction, the session's name and password are not saved. The
// old name and its stored password stay, and nothing is written for the new name.
TEST_F(PortalSettings, CredentialsOfAFailedSignInDoNotReplaceTheSavedOnes)
{
    writeIni(QStringLiteral("[Settings]\r\nUserName=ann\r\n"));
    credentials().write(portalCredentialKey(QStringLiteral("ann")), QStringLiteral("good-Pw1"));
    {
        auto client = makeClient();
        session->PortalUserName = QStringLiteral("bob");
        session->PortalPassword = QStringLiteral("typo");
        session->PortalLoginFailed = true;
    }
    EXPECT_TRUE(iniText().contains(QStringLiteral("UserName=ann")));
    EXPECT_EQ(credentials().entries().value(portalCredentialKey(QStringLiteral("ann"))),
              QStringLiteral("good-Pw1"));
    EXPECT_FALSE(credentials().entries().contains(portalCredentialKey(QStringLiteral("bob"))));
}

// ForgetSavedCredentials removes the name from the file at once, while the client still lives, and
// removes the stored entry too. The failed-login flag does not hold this back. A later client
// finds no name and no password.
TEST_F(PortalSettings, LogoutForgetsTheSavedCredentialsAtOnce)
{
    writeIni(QStringLiteral("[Settings]\r\nUserName=ann\r\n"));
    credentials().write(portalCredentialKey(QStringLiteral("ann")), QStringLiteral("good-Pw1"));
    {
        auto client = makeClient();
        // A failed sign-in (so no save of the session's values), then Logout.
        session->PortalLoginFailed = true;
        client->ForgetSavedCredentials();
        EXPECT_FALSE(iniText().contains(QStringLiteral("ann"))) << iniText().toStdString();
    }
    EXPECT_TRUE(credentials().entries().isEmpty());
    session = std::make_shared<PortalSession>();
    auto next = makeClient();
    EXPECT_TRUE(session->PortalUserName.isEmpty());
    EXPECT_TRUE(session->PortalPassword.isEmpty());
}

// A client built with false as its third argument reads the settings but leaves the credentials
// alone. It does not empty the session's password when the store is unavailable. On destruction it
// neither saves the changed password nor removes the stored one.
TEST_F(PortalSettings, OnlyTheMainClientTouchesTheCredentials)
{
    writeIni(QStringLiteral("[Settings]\r\nUserName=ann\r\n"));
    credentials().write(portalCredentialKey(QStringLiteral("ann")), QStringLiteral("good-Pw1"));
    auto main = makeClient();
    ASSERT_EQ(session->PortalPassword, QStringLiteral("good-Pw1"));
    // No secret service answers any more: a dialog's client must not empty
    // the session's password, nor save or remove anything.
    credentials().setAvailable(false);
    {
        TRaRavadu dialogClient(session, portalConfig(), false);
        EXPECT_EQ(session->PortalUserName, QStringLiteral("ann"));
        EXPECT_EQ(session->PortalPassword, QStringLiteral("good-Pw1"));
        session->PortalPassword = QStringLiteral("changed-Pw2");
    }
    credentials().setAvailable(true);
    EXPECT_EQ(credentials().entries().value(portalCredentialKey(QStringLiteral("ann"))),
              QStringLiteral("good-Pw1"));
    // The settings record still holds the password read at start, not the value the dialog client
    // set.
    EXPECT_EQ(session->PortalSettings.Password, QStringLiteral("good-Pw1"));
}

// Two warnings are expected: one when the old file's password cannot be moved into the store, and
// one on the explicit SaveSettings. Both passwords contain "-Pw", so checking every warning for it
// shows that no warning quotes a password.
TEST_F(PortalSettings, PasswordsTheStoreRefusesAreLogged)
{
    writeIni(QStringLiteral("[Settings]\r\nUserName=ann\r\nPassword=old-Pw1\r\n"));
    credentials().setAvailable(false);
    test::LogCapture log("qs.portal");
    auto client = makeClient(); // moves the old file's password
    session->PortalPassword = QStringLiteral("new-Pw2");
    client->SaveSettings();
    EXPECT_EQ(log.warnings().filter(QStringLiteral("password not saved")).size(), 2)
        << log.warnings().join(u'\n').toStdString();
    for (const QString& w : log.warnings())
        EXPECT_FALSE(w.contains(QStringLiteral("-Pw"))) << w.toStdString();
}

// When a status is queued, FireProgress hides the progress, shows the status, waits 3000 ms
// through the hook and hides again, then clears the text. With nothing queued, it only hides. With
// setSkipEndProgress(true), a call without text does nothing and leaves the queued status in
// place, while a call with text still shows.
TEST_F(PortalSettings, QueuedStatusStandsThreeSecondsWithoutBlocking)
{
    auto client = makeClient();
    QStringList shown;
    client->OnProgress = [&](const QString& msg, bool&, bool) {
        shown.append(msg.isEmpty() ? QStringLiteral("<hide>") : msg);
    };
    QList<int> waits;
    // The hook stands in for the real wait, so the test records the 3000 ms instead of sleeping.
    setPortalWaitHook([&](int ms) {
        waits.append(ms);
        shown.append(QStringLiteral("<wait>"));
    });
    session->PortalStatusText = QStringLiteral("Multiple emails sent.");
    client->FireProgress();
    EXPECT_EQ(shown, (QStringList{"<hide>", "Multiple emails sent.", "<wait>", "<hide>"}));
    EXPECT_EQ(waits, QList<int>{3000});
    EXPECT_TRUE(session->PortalStatusText.isEmpty());
    shown.clear();
    client->FireProgress();
    EXPECT_EQ(shown, QStringList{"<hide>"});

    // While nested operations run, hide requests are ignored.
    shown.clear();
    session->PortalStatusText = QStringLiteral("x");
    client->setSkipEndProgress(true);
    client->FireProgress();
    client->FireProgress(QStringLiteral("Working..."));
    EXPECT_EQ(shown, QStringList{"Working..."});
    EXPECT_EQ(session->PortalStatusText, QStringLiteral("x"));
}

TEST(PortalPump, RealWaitKeepsTheEventLoopRunning)
{
    // A short real wait: timers fire during it, so the window would repaint.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    // The wait runs the event loop, so the zero-delay timer queued before it fires during the
    // wait.
    WaitProcessingMessages(1);
    EXPECT_TRUE(fired);
}

} // namespace
} // namespace qs
