/*
 * Tests the system helpers: user and computer names, environment lookup, the system drive, the
 * known folders with a registry fallback, and how a message box type maps to buttons and caption.
 * Environment variables and the registry are process-wide, so each test puts back what it changed,
 * either by saving and restoring values or with a scope guard. The folder checks expect the test
 * environment to place the user and common folders under test::tempRoot(), and the message box
 * check talks to a stub from test::messages() that returns a primed answer and records each
 * request.
 */
#include "frame/MyUtilsRegistry.h"
#include "frame/MyUtilsSystem.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <pwd.h>
#include <unistd.h>

using namespace qs;

TEST(MyUtilsSystem, UserNameComesFromTheProcessNotTheEnvironment)
{
    // The expected name comes from the password database entry for the effective user ID, which
    // the test treats as the authority instead of any variable.
    const struct passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    const char* const vars[] = {"USER", "USERNAME", "LOGNAME"};
    // A null QByteArray marks a variable that was unset, so the restore loop can unset it again
    // instead of setting it to an empty value.
    QByteArray saved[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = qgetenv(vars[i]);
        // All three variables carry the same false name, so taking the name from any of them would
        // fail the comparison.
        qputenv(vars[i], "mallory");
    }
    EXPECT_EQ(GetWindowsUserName(), QString::fromLocal8Bit(pw->pw_name));
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull())
            qunsetenv(vars[i]);
        else
            qputenv(vars[i], saved[i]);
    }
    // Only non-emptiness is checked, since the host name differs between machines.
    EXPECT_FALSE(GetComputerNameStr().isEmpty());
}

TEST(MyUtilsSystem, EnvironmentAndSystemDrive)
{
    // The value has two leading blanks and a trailing blank and tab; only the trailing whitespace
    // is expected to go.
    qputenv("QS_TEST_VALUE", "  value \t ");
    EXPECT_EQ(GetEnvironmentVariableStr(QStringLiteral("QS_TEST_VALUE")), QStringLiteral("  value"));
    // An unset variable and an empty name both give a null QString.
    EXPECT_EQ(GetEnvironmentVariableStr(QStringLiteral("QS_TEST_UNSET_VALUE")), QString());
    EXPECT_EQ(GetEnvironmentVariableStr(QString()), QString());
    qunsetenv("QS_TEST_VALUE");

    // Where Windows falls back to "c:", the root (the empty text) stands in.
    const struct {
        const char* value;  // nullptr: unset
        const char* drive;
    } cases[] = {{nullptr, ""}, {"/", ""}, {"/mnt/c/", "/mnt/c"}};
    // A bare '/' maps to the empty text and a trailing slash is dropped, so '/mnt/c/' becomes
    // '/mnt/c'; with the variable unset the result is empty as well.
    for (const auto& c : cases) {
        if (c.value)
            qputenv("QS_SYSTEM_DRIVE", c.value);
        else
            qunsetenv("QS_SYSTEM_DRIVE");
        EXPECT_EQ(GetSystemDrive(), QString::fromUtf8(c.drive)) << (c.value ? c.value : "unset");
    }
}

TEST(MyUtilsSystem, FoldersComeFromTheHostWithARegistryFallback)
{
    // These four checks run before any registry is installed, so the paths come from the host
    // folders under the temp root.
    EXPECT_EQ(GetMyDocumentsFolder(), test::tempRoot() + QStringLiteral("/user/documents"));
    EXPECT_EQ(GetUserAppDataFolder(), test::tempRoot() + QStringLiteral("/user/appdata"));
    EXPECT_EQ(GetAppDataParentPath(), test::tempRoot() + QStringLiteral("/user"));
    EXPECT_EQ(GetCommonAppDataFolder(), test::tempRoot() + QStringLiteral("/common"));

    // The in-memory store replaces the process registry for the rest of the test; the guard resets
    // it to nullptr so later tests are not served from this store.
    MemoryRegistry store;
    setRegistry(&store);
    const auto restore = qScopeGuard([] { setRegistry(nullptr); });
    // Pointing the common folder at a path that does not exist makes the host value unusable, and
    // with the store still empty the result is empty.
    qputenv("QS_COMMON_APPDATA", (test::tempRoot() + QStringLiteral("/gone")).toUtf8());
    EXPECT_EQ(GetCommonAppDataFolder(), QString());
    ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE,
                               QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                               QStringLiteral("Common AppData"), QStringLiteral("/srv/common")));
    // Once the Shell Folders value is in the store, it is returned as the fallback.
    EXPECT_EQ(GetCommonAppDataFolder(), QStringLiteral("/srv/common"));
}

TEST(MyUtilsSystem, MessageBoxButtonsCaptionAndAnswer)
{
    // The type picks the buttons: 1 gives Yes/No/Cancel, 2 Yes/No, and 3 or 0 OK; an empty caption
    // is shown as 'Message', and no row shows an icon.
    const struct {
        int type;
        const char* caption;
        MessageButtons buttons;
        const char* shownCaption;
        int answer;
    } cases[] = {
        {1, "Ask", MessageButtons::YesNoCancel, "Ask", IDCANCEL},
        {2, "", MessageButtons::YesNo, "Message", IDYES},
        {3, "", MessageButtons::OK, "Message", IDOK},
        {0, "Note", MessageButtons::OK, "Note", IDOK},
    };
    for (const auto& c : cases) {
        // The stub is primed with the text it should receive, the answer to return and the caption
        // it should see; message 42 is expected to reach it as the text '42'.
        test::messages().expect(QStringLiteral("42"), c.answer, QString::fromUtf8(c.shownCaption));
        EXPECT_EQ(ShowMessageBox(42, QString::fromUtf8(c.caption), c.type), c.answer) << c.type;
        // The last request recorded by the stub holds the buttons and icon that were really asked
        // for.
        const MessageRequest& shown = test::messages().shown().last();
        EXPECT_EQ(shown.buttons, c.buttons) << c.type;
        EXPECT_EQ(shown.icon, MessageIcon::None) << c.type;
    }
}
