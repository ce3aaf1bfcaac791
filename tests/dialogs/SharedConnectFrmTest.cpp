// The shared-folder connect dialog over temporary folders, with a write test
// that refuses chosen folders (the tests may run as root, who can write
// anywhere).
#include "DialogsFixture.h"

#include "data/core/ConfigFile.h"
#include "data/core/DataCore.h"
#include "data/settings/Settings.h"
#include "dialogs/SharedConnectFrm.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/MyUtilsSystem.h"
#include "frame/TalkCore.h"
#include "platform/FileLock.h"
#include "support/ChildWidget.h"
#include "support/FakeShell.h"
#include "support/OtherUser.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <sys/stat.h>

namespace qs {
namespace {

using test::child;

using test::tempPath;

// Each test starts from a fresh set of folders under the test root, a stubbed write test and a
// stopped reload timer. The tests then read the timer to see whether the dialog asked for a
// reload.
class SharedConnectFrm : public test::DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // writable, other, locked and locked2 come from tempPath, and the cases treat them as
        // existing directories. missing is only a path string under the root, so nothing exists
        // there.
        writable = tempPath(QStringLiteral("office/settings"));
        other = tempPath(QStringLiteral("office/other"));
        locked = tempPath(QStringLiteral("office/locked"));
        locked2 = tempPath(QStringLiteral("office/locked2"));
        missing = test::tempRoot() + QStringLiteral("/office/missing");
        // A folder passes the stubbed write test only if it is a directory and is neither locked
        // path. For example, writable passes, locked fails though it exists, and missing fails
        // because isDir() is false for it.
        SetSharedDirWriteTest([this](const QString& AFolder) {
            return QFileInfo(AFolder).isDir() && AFolder != locked && AFolder != locked2;
        });
        // A stopped timer means "no reload asked". Anything left running by the fixture's own
        // setup would otherwise read as a request made by the dialog.
        GetRefresher().Timer()->stop();
    }

    // Sets the stored folder and the switch first, then resets the data core's shared-folder info,
    // so the reset sees the new pair rather than the previous case's.
    static void configure(const QString& ADir, bool ADisabled)
    {
        GetConfigFile().SetSharedDir(ADir);
        GetConfigFile().SetSharedDisabled(ADisabled);
        GetDataCore().ResetSharedDirInfo();
    }
    static QLineEdit* edit(QDialog& d) { return child<QLineEdit>(d, "edtSharedDir"); }
    static QPushButton* ok(QDialog& d) { return child<QPushButton>(d, "btnOK"); }
    // Reads isHidden rather than isVisible. Dialogs built directly are never shown, and an unshown
    // widget's isVisible is always false, which would hide the warning state.
    static bool warned(QDialog& d) { return !child<QLabel>(d, "lblNoAccess")->isHidden(); }
    // The user leaves the folder box.
    static void leave(QDialog& d)
    {
        // A synthetic focus-out sent straight to the edit runs the dialog's on-leave check. It
        // needs neither a shown window nor real keyboard focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit(d), &out);
    }
    // The dialog asks for a reload by starting the refresher's timer, so an active timer after OK
    // means a reload was requested.
    static bool reloadRequested() { return GetRefresher().Timer()->isActive(); }

    QString writable, other, locked, locked2, missing;
};

TEST_F(SharedConnectFrm, OkStoresTheFolderAndSwitchAndAsksForAReloadOnlyOnChange)
{
    // One row per scenario: the starting folder and switch, what the user does, the message box
    // expected on OK, and the stored result with or without a reload.
    struct Case {
        const char* what;
        QString start;
        bool startDisabled;
        QString typed; // null: the box is left alone
        bool clearPath, toggle;
        // Empty means no box is expected, and the "unwritable folder" case shows a refusal can
        // come without one.
        QString box; // refusal shown on OK; then the dialog is cancelled
        bool accepted;
        QString storedDir;
        bool storedDisabled;
        bool reload;
    };
    const QString noFolder = QStringLiteral("Directory does not exist.");
    // Trace of "new folder": the dialog starts on writable, other is typed, and OK accepts. The
    // config then holds other with sharing on, and the reload timer runs because the folder
    // changed. "unchanged" stores the same values and asks for no reload.
    const QList<Case> cases = {
        {"unchanged", writable, false, {}, false, false, {}, true, writable, false, false},
        {"unchanged and off", writable, true, {}, false, false, {}, true, writable, true, false},
        {"new folder", writable, false, other, false, false, {}, true, other, false, true},
        {"first folder", "", false, writable, false, false, {}, true, writable, false, true},
        {"path cleared", writable, false, {}, true, false, {}, true, "", false, true},
        {"switch only", writable, false, {}, false, true, {}, true, writable, true, true},
        // An unreachable folder is no choice to switch sharing off.
        {"unreachable folder cleared", missing, false, {}, true, false, {}, true, "", false, true},
        {"missing folder", writable, false, missing, false, false, noFolder, false, writable, false,
         false},
        // Typed but never left: OK tests the folder itself and stays.
        {"unwritable folder",
         writable,
         false,
         locked,
         false,
         false,
         {},
         false,
         writable,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its own start state. The timer is then stopped again because the
        // previous case's OK may have started it.
        configure(c.start, c.startDisabled);
        GetRefresher().Timer()->stop();
        // The scripted callback stands in for the dialog's modal run, and the value it returns
        // becomes that run's result.
        test::dialogs().expect(QStringLiteral("frmSharedConnect"), [&](QDialog& d) {
            EXPECT_EQ(edit(d)->text(), c.start);
            EXPECT_EQ(child<QCheckBox>(d, "cbxSharedDisabled")->isChecked(), c.startDisabled);
            // A stored missing folder is tested when the dialog opens, so OK starts disabled. In
            // the "unreachable folder cleared" case, only clearing the path lets OK through.
            EXPECT_EQ(ok(d)->isEnabled(), c.start != missing);
            if (!c.typed.isNull())
                edit(d)->setText(c.typed);
            if (c.clearPath)
                emit child<QLabel>(d, "lblClearAll")->linkActivated(QStringLiteral("clear"));
            if (c.toggle)
                child<QCheckBox>(d, "cbxSharedDisabled")->click();
            // A refused OK leaves the dialog open. Rejecting it here turns the case into a cancel,
            // so ConnectSharedSettings returns false and nothing is stored.
            ok(d)->click();
            if (d.result() != QDialog::Accepted)
                d.reject();
            return d.result();
        });
        // The box is registered before the dialog runs because it appears during the OK click
        // inside the scripted callback.
        if (!c.box.isEmpty())
            expectBox(c.box, QStringLiteral("Invalid Directory"));
        EXPECT_EQ(ConnectSharedSettings(nullptr), c.accepted);
        // Checks that the scripted dialog was actually used, and clears the script so the next
        // case starts empty.
        test::dialogs().verifyAndReset();
        EXPECT_EQ(GetConfigFile().SharedDir(), c.storedDir);
        EXPECT_EQ(GetConfigFile().SharedDisabled(), c.storedDisabled);
        EXPECT_EQ(reloadRequested(), c.reload);
    }
    // The shared-folder settings live in the config file named QSKey.ini.
    EXPECT_TRUE(QFileInfo(GetConfigFile().FileName()).fileName() == QStringLiteral("QSKey.ini"));
}

// "QSKey.ini" that takes no write (something under its guard's name that no
// lock can be had on): OK says so and the window stays with what was
// entered; the next OK stores the folder and the switch together.
TEST_F(SharedConnectFrm, OkThatCannotStoreSaysSoAndStaysOpen)
{
    // A 50 ms lock wait makes the blocked save give up quickly. The scope guard puts the wait back
    // to 0 even when an assertion leaves the test early.
    setShortLockWaitMs(50);
    const auto restore = qScopeGuard([] { setShortLockWaitMs(0); });
    configure(writable, false);
    const QString file = GetConfigFile().FileName();
    // The guard is the config file's path with ".lock" appended. A directory made at that path
    // stands in the way of any lock.
    const QString guard = file + QStringLiteral(".lock");
    test::dialogs().expect(QStringLiteral("frmSharedConnect"), [&](QDialog& d) {
        edit(d)->setText(other);
        child<QCheckBox>(d, "cbxSharedDisabled")->click();
        EXPECT_TRUE(QDir().mkdir(guard));
        // The refusal names the config file's full path, and the scripted box answers IDOK.
        test::messages().expect(SuiteSettingsText::CouldNotSave.arg(file), IDOK,
                                SuiteSettingsText::CouldNotSaveCaption);
        ok(d)->click();
        test::messages().verifyAndReset();
        // After the refused save, the entries stay in the window and the config keeps writable
        // with sharing on. No reload is asked because nothing changed on disk.
        EXPECT_NE(d.result(), int(QDialog::Accepted));
        EXPECT_EQ(edit(d)->text(), other);
        EXPECT_TRUE(child<QCheckBox>(d, "cbxSharedDisabled")->isChecked());
        EXPECT_EQ(GetConfigFile().SharedDir(), writable);
        EXPECT_FALSE(GetConfigFile().SharedDisabled());
        EXPECT_FALSE(reloadRequested());
        // With the guard gone, the second OK has to store both the new folder and the switch in
        // one go.
        EXPECT_TRUE(QDir().rmdir(guard));
        ok(d)->click();
        return d.result();
    });
    EXPECT_TRUE(ConnectSharedSettings(nullptr));
    EXPECT_EQ(GetConfigFile().SharedDir(), other);
    EXPECT_TRUE(GetConfigFile().SharedDisabled());
    EXPECT_TRUE(reloadRequested());
}

TEST_F(SharedConnectFrm, WarnsAndDisablesOkWhileTheFolderCannotBeWritten)
{
    // The stored folder is locked, which the stubbed test refuses, so the warning is already due
    // when the dialog is built.
    configure(locked, false);
    TfrmSharedConnect d(nullptr);
    // The label shows the fixture's user name after "Username:" and two spaces.
    EXPECT_EQ(child<QLabel>(d, "lblUser")->text(), QStringLiteral("Username:  alice"));
    EXPECT_EQ(child<QLabel>(d, "lblNoAccess")->text(),
              QStringLiteral("WARNING: Cannot Access Shared Settings Folder"));
    // The folder stored before is tested when the dialog opens.
    EXPECT_TRUE(warned(d));
    EXPECT_FALSE(ok(d)->isEnabled());

    struct Step {
        QString typed;
        bool left;
        bool warning;
    };
    // Steps run in order on one dialog, each starting from the previous state. For example, typing
    // writable without leaving keeps the opening warning; leaving then clears it. Leaving on
    // locked2 or missing warns again, and leaving an empty box does not.
    const QList<Step> steps = {
        {writable, false, true}, // typing alone tests nothing
        {writable, true, false},
        {locked2, true, true},
        {missing, true, true},
        {"", true, false}, // no folder is allowed
        {other, true, false},
        // Back to the folder the dialog opened with: not tested again on leaving.
        {locked, true, false},
    };
    // After each step, OK is enabled exactly when no warning shows.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed.toStdString());
        edit(d)->setText(s.typed);
        if (s.left)
            leave(d);
        EXPECT_EQ(warned(d), s.warning);
        EXPECT_EQ(ok(d)->isEnabled(), !s.warning);
    }
    // OK tests it, though, and stays.
    ok(d)->click();
    EXPECT_NE(d.result(), int(QDialog::Accepted));
    EXPECT_TRUE(warned(d));
    EXPECT_FALSE(ok(d)->isEnabled());
    // The refused OK stores nothing, so the config still holds the folder the dialog opened with.
    EXPECT_EQ(GetConfigFile().SharedDir(), locked);
}

TEST_F(SharedConnectFrm, EnterWhileTypingAcceptsOnlyAWritableFolder)
{
    configure(writable, false);
    // locked is tried first and then other, each in a fresh dialog on the same stored writable
    // folder.
    for (const QString& typed : {locked, other}) {
        SCOPED_TRACE(typed.toStdString());
        TfrmSharedConnect d(nullptr);
        d.show();
        edit(d)->setText(typed);
        // Return is sent straight to the edit without any focus-out, so no on-leave check has run.
        // Whatever the dialog accepts, it must have tested itself.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(edit(d), &enter);
        // other passes the stubbed write test and locked does not, so only other may close the
        // dialog and reach the config.
        const bool good = typed == other;
        EXPECT_EQ(d.result() == QDialog::Accepted, good);
        EXPECT_EQ(warned(d), !good);
        EXPECT_EQ(GetConfigFile().SharedDir(), good ? other : writable);
    }
}

TEST_F(SharedConnectFrm, BrowseSwitchAndLock)
{
    configure(writable, false);
    {
        TfrmSharedConnect d(nullptr);
        auto* panel = child<QWidget>(d, "pnlFolder");
        EXPECT_TRUE(panel->isEnabled());
        // Ticking the switch disables the whole folder panel, and unticking it enables the panel
        // again.
        child<QCheckBox>(d, "cbxSharedDisabled")->click();
        EXPECT_FALSE(panel->isEnabled());
        child<QCheckBox>(d, "cbxSharedDisabled")->click();
        EXPECT_TRUE(panel->isEnabled());

        // A cancelled or vanished choice changes nothing; a chosen folder is tested.
        struct Pick {
            QString answer, text;
            bool warning;
        };
        // Trace: "" (a cancelled pick) and missing (a folder that is gone) both leave writable in
        // the box without a warning. locked is put in and warned about, and other is put in clean.
        const QList<Pick> picks = {{"", writable, false},
                                   {missing, writable, false},
                                   {locked, locked, true},
                                   {other, other, false}};
        for (const Pick& p : picks) {
            SCOPED_TRACE(p.answer.toStdString());
            // The answer must be set before Browse is clicked because the picker is asked during
            // the click.
            test::shell().folderAnswer = p.answer;
            child<QPushButton>(d, "btnBrowse")->click();
            EXPECT_EQ(edit(d)->text(), p.text);
            EXPECT_EQ(warned(d), p.warning);
            EXPECT_EQ(ok(d)->isEnabled(), !p.warning);
        }
        // value(0) reads the title of the first picker shown, or an empty string if none was
        // recorded.
        EXPECT_EQ(test::shell().browseTitles.value(0), QStringLiteral("Select Location"));
    }

    // An administrator's lock keeps the folder and the switch as they are.
    GetPOLData().DenySharedDirEdit = true;
    TfrmSharedConnect d(nullptr);
    EXPECT_TRUE(edit(d)->isReadOnly());
    for (const char* name : {"cbxSharedDisabled", "btnBrowse", "lblClearAll"})
        EXPECT_FALSE(child<QWidget>(d, name)->isEnabled()) << name;
    EXPECT_TRUE(ok(d)->isEnabled());
}

TEST_F(SharedConnectFrm, TheRealProbeLeavesTheFoldersFilesAlone)
{
    // Passing nullptr drops the stub, so the dialog uses its real write probe against the real
    // folder.
    SetSharedDirWriteTest(nullptr);
    configure(writable, false);
    // A file of the test's own is planted in the folder with the contents "mine". It must come
    // through the probe untouched and still be the only file there.
    const QString own = test::writeFile(QStringLiteral("office/settings/CanAccess.txt"), "mine");
    test::dialogs().expect(QStringLiteral("frmSharedConnect"), [](QDialog& d) {
        EXPECT_FALSE(warned(d));
        ok(d)->click();
        return d.result();
    });
    EXPECT_TRUE(ConnectSharedSettings(nullptr));
    EXPECT_EQ(test::readFile(own), QByteArray("mine"));
    // Listing only files checks that the probe left nothing new behind.
    EXPECT_EQ(QDir(writable).entryList(QDir::Files), QStringList{QStringLiteral("CanAccess.txt")});
}

// Another user planted a link in a folder everyone may write, to a folder
// of this user's: as the shared folder it is one no save goes to, so the
// dialog warns and keeps OK off, and the probe writes nothing there.
TEST_F(SharedConnectFrm, AFolderThroughAnotherUsersLinkCannotBeConnected)
{
    SetSharedDirWriteTest(nullptr);
    configure(writable, false);
    // office is the parent that becomes writable by everyone, and mine stands for the current
    // user's private folder.
    const QString office = tempPath(QStringLiteral("office"));
    const QString mine = tempPath(QStringLiteral("user/private"));
    const QString planted = office + QStringLiteral("/net");
    // Mode 0777 lets the other user create an entry inside office.
    ASSERT_EQ(::chmod(QFile::encodeName(office).constData(), 0777), 0);
    test::letOtherUserReach(office);
    const QByteArray target = QFile::encodeName(mine);
    const QByteArray link = QFile::encodeName(planted);
    // The link is made by the other user, so it is owned by someone else while pointing at this
    // user's folder. The callback returns 0 on success, which the assertion requires.
    ASSERT_EQ(test::runAsOtherUser(
                  [&] { return ::symlink(target.constData(), link.constData()) == 0 ? 0 : 1; }),
              0);
    TfrmSharedConnect d(nullptr);
    // The dialog opens on writable, so no warning shows before the planted path is tried.
    EXPECT_FALSE(warned(d));
    edit(d)->setText(planted);
    leave(d);
    EXPECT_TRUE(warned(d));
    EXPECT_FALSE(ok(d)->isEnabled());
    // Hidden entries are listed too, so even a probe file hidden by its name would show up in
    // mine.
    EXPECT_EQ(QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

} // namespace
} // namespace qs
