// The settings pages of the Save/Open dialogs, the background agent and the
// conversion program, and the whole window opening every page it lists.
#include "DialogsFixture.h"

#include "data/cabinets/Cabinets.h"
#include "data/core/ComponentDetector.h"
#include "data/core/DataCore.h"
#include "data/settings/Settings.h"
#include "dialogs/settings/SettingsAgentPage.h"
#include "dialogs/settings/SettingsConvertPage.h"
#include "dialogs/settings/SettingsOutlookPage.h"
#include "dialogs/settings/SettingsPage.h"
#include "dialogs/settings/SettingsSAOPage.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsRegistry.h"
#include "frame/ProgressCore.h"
#include "frame/ui/SuiteMessages.h"
#include "platform/MessageService.h"
#include "platform/TextCodec.h"
#include "support/FakeComponents.h"
#include "support/FakeMailClient.h"
#include "support/FakeShell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace qs {
namespace {

// Looks up a child widget by object name. gtest's ASSERT macros need a void function, so a missing
// control is only a non-fatal failure that names it, and null is still returned to the caller.
template <class T> T* ctl(QWidget& AWindow, const char* AName)
{
    T* w = AWindow.findChild<T*>(QString::fromLatin1(AName));
    EXPECT_NE(w, nullptr) << AName;
    return w;
}

// Builds the request that Initialize takes. Only an administrator request gets a non-zero admin
// group ID; a user request carries 0.
TSetsRec request(TSetsGroupTypes AGroup, bool AIsAdmin = false)
{
    TSetsRec rec;
    rec.GroupType = AGroup;
    rec.IsAdmin = AIsAdmin;
    rec.AdminGroupID = AIsAdmin ? 3 : 0;
    return rec;
}

// The user's intercept file under the data root. userIntercepts writes it before a window loads,
// and the Save/Open page rewrites it on ApplySettings.
QString interceptsFile()
{
    return GetDataRootPath() + QStringLiteral("/Intercepts.ini");
}

// Tests compare files byte for byte against this, so expected text must be encoded the same way
// the page writes it.
QByteArray utf16(const QString& AText)
{
    return text::encode(AText, text::Encoding::Utf16LE);
}

// WriteOnly truncates, so each call replaces the whole file. ASSERT_TRUE here ends only this
// helper, not the calling test.
void writeUtf16(const QString& APath, const QString& AText)
{
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(utf16(AText));
}

// One entry per intercept row, in the order the widget shows: the program name plus "+" when
// checked or "-" when not, for example "excel.exe+".
QStringList listRows(QWidget& AWindow)
{
    QStringList out;
    auto* list = ctl<QListWidget>(AWindow, "lvIntercepts");
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
    return out;
}

// Installs the fake component detector, clears the fake shell's record and writes the default
// program list. In the tests below the rows come out in name order (excel, mytool, winword),
// whatever order the files use.
class SettingsProgramPages : public test::DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // The detector is the fixture's own member, so it lives exactly as long as the test.
        // Subclasses flip components.everything to make every component look present.
        GetDataModel().DataCore().SetComponentDetector(&components);
        test::shell().reset();
        // The defaults name two programs. These are the rows an intercept list shows when the user
        // file marks them, and both come back on after Restore Defaults.
        writeUtf16(GetDataRootPath() + QStringLiteral("/Filters.ini"),
                   QStringLiteral("[Intercepts]\r\nwinword.exe\r\nexcel.exe\r\n"));
    }
    void TearDown() override
    {
        // Any scripted message box or dialog that was never shown fails the test here, before the
        // base fixture tears down.
        test::messages().verifyAndReset();
        test::dialogs().verifyAndReset();
        DialogsFixture::TearDown();
    }

    // A user file with a level and one program switched off.
    static void userIntercepts(int ALevel)
    {
        // Switches excel on and winword off, so a test can tell loaded marks from the all-on
        // defaults. The level enum is written as its integer value.
        writeUtf16(interceptsFile(),
                   QStringLiteral("[General]\r\nInterceptLevel=%1\r\n\r\n[Intercepts]\r\n"
                                  "excel.exe=1\r\nwinword.exe=0\r\n")
                       .arg(ALevel));
    }

    // Shows APage in a window of AGroup and marks it entered.
    void open(TfrmSuiteSettings& AWindow, TSetsTabTypes APage, TSetsGroupTypes AGroup = sgtAll)
    {
        // Because of ASSERT_GE, a missing page ends only this helper. MarkCurrentPageChanged flags
        // the page as entered, so the tests then expect ApplySettings to store its values.
        AWindow.Initialize(request(AGroup));
        ASSERT_GE(AWindow.IndexOfTab(APage), 0);
        AWindow.SelectTab(APage);
        AWindow.MarkCurrentPageChanged();
    }

    // Off by default, which is why the agent test sees no indexer page.
    test::FakeComponents components;
};

// ---- conversion program --------------------------------------------------

TEST_F(SettingsProgramPages, ConvertPageRoundTripsAndClampsItsLimits)
{
    // The first three fields are stored in the COM data before the page loads. The last three are
    // what the spin boxes must show and what ApplySettings must write back.
    struct Case {
        int logExpiry, threads, maxQueue;
        int shownLog, shownThreads, shownQueue;
    };
    // The cases give these ranges. Log days run from 1 to 500 (501 becomes 500, -4 becomes 1), and
    // 0 shows the 30-day default. Threads run from 1 to 6 (7 becomes 6, 0 becomes 1). The queue
    // runs from 10 to 100000 (100001 becomes 100000, 5 becomes 10).
    const QList<Case> cases = {
        {45, 3, 500, 45, 3, 500},
        // Nothing chosen yet: logs are kept 30 days.
        {0, 1, 10, 30, 1, 10},
        {501, 7, 100001, 500, 6, 100000},
        {-4, 0, 5, 1, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logExpiry);
        TCOMData& com = GetCOMData();
        com.ConvertLogExpiry = c.logExpiry;
        com.ConvertThreads = c.threads;
        com.ConvertMaxQueue = c.maxQueue;
        com.ConvertBackupPath = QStringLiteral("/backups/convert");
        // Tying both flags to thread parity (3, 1, 7, 0) covers both states of each check box
        // across the cases.
        com.ConvertRunAsService = c.threads % 2 == 1;
        com.ConvertSkipLockCheck = c.threads % 2 == 0;
        // A copy is needed because com is a reference that ApplySettings overwrites.
        const TCOMData before = com;

        // A fresh window for each case, so the controls load this case's COM data.
        TfrmSuiteSettings w(nullptr);
        open(w, sttVellConvert, sgtVellConvert);
        EXPECT_EQ(ctl<QSpinBox>(w, "edtLogExpiry")->value(), c.shownLog);
        EXPECT_EQ(ctl<QSpinBox>(w, "edtCvtThreads")->value(), c.shownThreads);
        EXPECT_EQ(ctl<QSpinBox>(w, "edtCvtMaxQueue")->value(), c.shownQueue);
        EXPECT_EQ(ctl<QLineEdit>(w, "edtDefaultBackupPath")->text(), before.ConvertBackupPath);
        EXPECT_EQ(ctl<QCheckBox>(w, "cbxCvtRunAsService")->isChecked(), before.ConvertRunAsService);
        EXPECT_EQ(ctl<QCheckBox>(w, "cbxCvtSkipLockCheck")->isChecked(),
                  before.ConvertSkipLockCheck);

        // The stored limits are the clamped values shown, not the raw inputs, so out-of-range data
        // is fixed by one open and save.
        ASSERT_TRUE(w.ApplySettings());
        EXPECT_EQ(com.ConvertLogExpiry, c.shownLog);
        EXPECT_EQ(com.ConvertThreads, c.shownThreads);
        EXPECT_EQ(com.ConvertMaxQueue, c.shownQueue);
        EXPECT_EQ(com.ConvertBackupPath, before.ConvertBackupPath);
        EXPECT_EQ(com.ConvertRunAsService, before.ConvertRunAsService);
        EXPECT_EQ(com.ConvertSkipLockCheck, before.ConvertSkipLockCheck);
    }
}

TEST_F(SettingsProgramPages, RunAsServiceTellsAboutTheRestartOnlyWhenClicked)
{
    // The box starts checked, so the scripted click turns it off. The saved value is then false,
    // and the restart notice must come from the click alone.
    GetCOMData().ConvertRunAsService = true;
    TfrmSuiteSettings w(nullptr);
    // Loading a checked box shows nothing (an unscripted box would fail).
    open(w, sttVellConvert, sgtVellConvert);
    test::messages().expect(ConvertText::Restart, IDOK, ConvertText::RestartCaption);
    ctl<QCheckBox>(w, "cbxCvtRunAsService")->click();
    test::messages().verifyAndReset();
    ASSERT_TRUE(w.ApplySettings());
    EXPECT_FALSE(GetCOMData().ConvertRunAsService);
}

TEST_F(SettingsProgramPages, BackupBrowseAsksBeforeMovingTheFolder)
{
    // Both folders exist, so they pass the existence check. "other/gone" is never created and
    // stands for a missing pick.
    const QString current = test::tempPath(QStringLiteral("backups"));
    const QString other = test::tempPath(QStringLiteral("other"));
    QDir().mkpath(current);
    QDir().mkpath(other);
    struct Case {
        QString name;
        QString answer; // the folder picked
        // The reply mrYes moves the folder. mrNo and mrCancel both keep the current path.
        int question;   // 0: no question; else the reply
        bool moved;
    };
    // An empty answer means the browse was cancelled. With no pick, a missing folder or the same
    // folder, the question is never asked, and an unexpected dialog would fail in verifyAndReset.
    const QList<Case> cases = {
        {"cancelled", QString(), 0, false},
        {"missing folder", other + QStringLiteral("/gone"), 0, false},
        {"same folder", current, 0, false},
        {"yes", other, mrYes, true},
        {"no", other, mrNo, false},
        {"cancel", other, mrCancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        GetCOMData().ConvertBackupPath = current;
        TfrmSuiteSettings w(nullptr);
        open(w, sttVellConvert, sgtVellConvert);
        // The fake shell's folder browser returns this answer.
        test::shell().folderAnswer = c.answer;
        if (c.question) {
            // The question is a suite message dialog. Its text and caption are checked, and the
            // scripted reply is returned as the dialog's result.
            test::dialogs().expect(QStringLiteral("frmSuiteMessages"), [&c](QDialog& d) {
                EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblMessage"))->text(),
                          ConvertText::ChangeBackup);
                EXPECT_EQ(d.windowTitle(), ConvertText::ChangeBackupCaption);
                return c.question;
            });
        }
        ctl<QPushButton>(w, "btnBrowseBackup")->click();
        test::dialogs().verifyAndReset();
        // The browse title is recorded even when the browse is cancelled.
        EXPECT_EQ(test::shell().browseTitles.value(0), ConvertText::BrowseTitle);
        const QString expected = c.moved ? other : current;
        // Taken at once, before OK.
        EXPECT_EQ(GetCOMData().ConvertBackupPath, expected);
        EXPECT_EQ(ctl<QLineEdit>(w, "edtDefaultBackupPath")->text(), expected);
        // Clears the recorded titles so that index 0 belongs to the next case.
        test::shell().reset();
    }
}

// ---- agent ------------------------------------------------------------------

TEST_F(SettingsProgramPages, AgentPageShowsTheGroupsOfListedPagesAndCopiesTheirState)
{
    // The level here is All, so Save/Open is enabled and the agent's status reads "Enabled".
    userIntercepts(ilAll);
    TfrmSuiteSettings w(nullptr);
    TSetsRec rec = request(sgtVellAgent);
    // CannotInject controls the notice label. The missing-injector line is separately shown in
    // red.
    rec.CannotInject = true;
    int asked = 0;
    // Counts how often the page asks for the next index time. The callback sets a time, but the
    // label still reads NA.
    rec.OnUpdateNextIndexTime = [&asked](QTime& ATime) {
        ++asked;
        ATime = QTime(14, 30);
    };
    w.Initialize(rec);
    w.SelectTab(sttVellAgent);
    EXPECT_TRUE(ctl<QWidget>(w, "gbSAO")->isVisibleTo(&w));
    EXPECT_TRUE(ctl<QWidget>(w, "lblCannotInject")->isVisibleTo(&w));
    auto* injector = ctl<QLabel>(w, "lblAgentInjector");
    EXPECT_EQ(injector->text(), QStringLiteral("QsInjector32.exe is missing."));
    EXPECT_EQ(LabelTextColor(*injector), QColor(Qt::red));

    // The agent mirrors the Save/Open page's status, text and colour.
    auto* status = ctl<QLabel>(w, "lblAgentSAOStatus");
    EXPECT_EQ(status->text(), QStringLiteral("Enabled"));
    EXPECT_EQ(LabelTextColor(*status), StatusEnabledColor);
    // Clicking the Save/Open check box on its own page changes the agent's label at once, in the
    // same window, without saving.
    w.SelectTab(sttSAO);
    ctl<QCheckBox>(w, "cbxSAOEnabled")->click();
    EXPECT_EQ(status->text(), QStringLiteral("Disabled"));
    EXPECT_EQ(LabelTextColor(*status), StatusDisabledColor);

    // Without an indexer status the next run is not shown, though asked for.
    w.SelectTab(sttVellAgent);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(ctl<QLabel>(w, "lblNextIndex")->text(), QStringLiteral("NA"));

    // The links go to the page they describe, when it is listed.
    emit ctl<QLabel>(w, "lblSAOLinks")->linkActivated(QStringLiteral("edit"));
    EXPECT_EQ(w.CurrentTab(), sttSAO);

    // A group shows only with its page: no indexer here (no indexing
    // engine), and no Save/Open page for an administrator.
    EXPECT_EQ(w.IndexOfTab(sttIndexer), -1);
    EXPECT_FALSE(ctl<QWidget>(w, "gbIndexer")->isVisibleTo(&w));
    // Initialize can run again on the same window. An administrator request drops the Save/Open
    // group and the cannot-inject notice.
    w.Initialize(request(sgtVellAgent, true));
    EXPECT_FALSE(ctl<QWidget>(w, "gbSAO")->isVisibleTo(&w));
    EXPECT_FALSE(ctl<QWidget>(w, "lblCannotInject")->isVisibleTo(&w));
}

TEST_F(SettingsProgramPages, AgentButtonsCallBackOnlyWhenGiven)
{
    TfrmSuiteSettings w(nullptr);
    // These buttons map in order to the indexer, Save/Open monitor, transfer monitor and close
    // callbacks.
    const char* buttons[] = {"btnRunIndexer", "btnSAOMonitor", "btnTransMonitor", "btnShutDown"};
    // Nothing assigned: the buttons do nothing.
    open(w, sttVellAgent, sgtVellAgent);
    // With no callbacks assigned, every click must pass without a call or a crash.
    for (const char* b : buttons)
        ctl<QPushButton>(w, b)->click();

    QStringList calls;
    TSetsRec rec = request(sgtVellAgent);
    rec.OnRunAutoIndexer = [&calls] { calls << "indexer"; };
    rec.OnShowSAOMonitor = [&calls] { calls << "sao"; };
    rec.OnShowTransMonitor = [&calls] { calls << "trans"; };
    rec.OnCloseVellAgent = [&calls](bool AHard) { calls << (AHard ? "hard" : "soft"); };
    // Re-initializing the same window installs the new callbacks. Shut Down asks for a soft close,
    // so its callback gets false.
    w.Initialize(rec);
    for (const char* b : buttons)
        ctl<QPushButton>(w, b)->click();
    EXPECT_EQ(calls, QStringList({"indexer", "sao", "trans", "soft"}));
}

// ---- Save/Open dialogs ------------------------------------------------------

TEST_F(SettingsProgramPages, InterceptLevelAndControlsMapBothWays)
{
    // The level is encoded in two controls: the enabled box and the radio row. Disabled maps to
    // None whatever row is chosen, and None loads with row 0 selected.
    struct Case {
        bool enabled;
        int row;
        TSAOInterceptLevel level;
    };
    const QList<Case> cases = {
        {false, 0, ilNone}, {true, 0, ilAll}, {true, 1, ilSome}, {true, 2, ilQuillstack}};
    const char* rows[] = {"rbInterceptAll", "rbInterceptSome", "rbInterceptQuillstack"};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        EXPECT_EQ(InterceptLevelOf(c.enabled, c.row), c.level);
        // The file's level to the controls...
        userIntercepts(c.level);
        TfrmSuiteSettings w(nullptr);
        open(w, sttSAO);
        EXPECT_EQ(ctl<QCheckBox>(w, "cbxSAOEnabled")->isChecked(), c.enabled);
        EXPECT_TRUE(ctl<QRadioButton>(w, rows[c.row])->isChecked());
        EXPECT_EQ(ctl<QWidget>(w, "rgInterceptLevel")->isEnabled(), c.enabled);
        // Only the Some level lets the user pick programs. In that case the list fills with the
        // two default programs; otherwise it stays empty and disabled.
        EXPECT_EQ(ctl<QWidget>(w, "lvIntercepts")->isEnabled(), c.level == ilSome);
        EXPECT_EQ(ctl<QWidget>(w, "btnAddApp")->isEnabled(), c.level == ilSome);
        EXPECT_EQ(ctl<QListWidget>(w, "lvIntercepts")->count(), c.level == ilSome ? 2 : 0);
        EXPECT_EQ(ctl<QLabel>(w, "lblSAOStatus")->text(),
                  c.enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));

        // ...and the controls back to the file, from another level.
        userIntercepts(c.level == ilAll ? ilSome : ilAll);
        // Reloads the window from the rewritten file.
        w.Initialize(request(sgtAll));
        w.SelectTab(sttSAO);
        w.MarkCurrentPageChanged();
        ctl<QRadioButton>(w, rows[c.row])->click();
        // For None the file says All, so the box starts checked and this click clears it.
        if (!c.enabled)
            ctl<QCheckBox>(w, "cbxSAOEnabled")->click();
        ASSERT_TRUE(w.ApplySettings());
        // Checks a freshly constructed TSAOIntercepts rather than the page's copy, so it sees what
        // was written to disk.
        TSAOIntercepts stored;
        EXPECT_EQ(stored.InterceptLevel(), c.level);
    }
}

TEST_F(SettingsProgramPages, SynchronisationRowStandsForTwoFields)
{
    // One combo row covers two flags. Neither gives row 0, ignore gives row 1, and sync gives row
    // 2.
    struct Case {
        bool sync, ignore;
        int row;
        bool savedSync, savedIgnore;
    };
    const QList<Case> cases = {
        {false, false, 0, false, false},
        {false, true, 1, false, true},
        {true, false, 2, true, false},
        // Both on: synchronising wins and the other is cleared on save.
        {true, true, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        GetCOMData().SaoSyncLoc = c.sync;
        GetCOMData().SaoIgnoreLoc = c.ignore;
        TfrmSuiteSettings w(nullptr);
        open(w, sttSAO);
        EXPECT_EQ(ctl<QComboBox>(w, "cbSynchronize")->currentIndex(), c.row);
        ASSERT_TRUE(w.ApplySettings());
        EXPECT_EQ(GetCOMData().SaoSyncLoc, c.savedSync);
        EXPECT_EQ(GetCOMData().SaoIgnoreLoc, c.savedIgnore);
    }
}

TEST_F(SettingsProgramPages, DisablingKeepsTheMarksForALaterReenableAndSaveWritesTheFile)
{
    userIntercepts(ilSome);
    GetCOMData().SaoAllowThumbsEn = true;
    TfrmSuiteSettings w(nullptr);
    int updates = 0;
    TSetsRec rec = request(sgtAll);
    // Counts the intercept-update callback, which one apply must fire exactly once.
    rec.OnUpdateIntercepts = [&updates] { ++updates; };
    w.Initialize(rec);
    w.SelectTab(sttSAO);
    EXPECT_EQ(listRows(w), QStringList({"excel.exe+", "winword.exe-"}));
    // Loading is no change by the user.
    EXPECT_FALSE(w.GetItemData(w.IndexOfTab(sttSAO))->HasChanged);

    auto* list = ctl<QListWidget>(w, "lvIntercepts");
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(w.GetItemData(w.IndexOfTab(sttSAO))->HasChanged);
    auto* enabled = ctl<QCheckBox>(w, "cbxSAOEnabled");
    // Unchecking the box empties and disables the list. Checking it again brings back the user's
    // edited marks, not the file's.
    enabled->click();
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->isEnabled());
    enabled->click();
    EXPECT_EQ(listRows(w), QStringList({"excel.exe-", "winword.exe+"}));

    // Select All checks every row and Deselect All clears every row. Then only winword is checked,
    // which gives the final marks excel=0, winword=1.
    ctl<QPushButton>(w, "btnSelectAll")->click();
    EXPECT_EQ(listRows(w), QStringList({"excel.exe+", "winword.exe+"}));
    ctl<QPushButton>(w, "btnDeselectAll")->click();
    list->item(1)->setCheckState(Qt::Checked);
    ctl<QCheckBox>(w, "cbxUseThread")->setChecked(true);

    ASSERT_TRUE(w.ApplySettings());
    EXPECT_EQ(updates, 1);
    // No control on the page covers this flag, so it must survive the save untouched.
    EXPECT_TRUE(GetCOMData().SaoAllowThumbsEn);
    EXPECT_TRUE(GetCOMData().SaoUseThread);
    // UTF-16 with its mark, CR LF, an empty line between sections.
    EXPECT_EQ(test::readFile(interceptsFile()),
              utf16(QStringLiteral("[General]\r\nInterceptLevel=2\r\n\r\n[Intercepts]\r\n"
                                   "excel.exe=0\r\nwinword.exe=1\r\n\r\n"
                                   "[User Found Programs]\r\n")));
}

TEST_F(SettingsProgramPages, AddAppListsTheProgramSwitchedOnWithItsPath)
{
    userIntercepts(ilSome);
    // The picked file "apps/MyTool" is listed as "mytool.exe", and its full path is kept in the
    // user list.
    const QString program = test::writeFile(QStringLiteral("apps/MyTool"), "#!");
    TfrmSuiteSettings w(nullptr);
    open(w, sttSAO);
    auto* page = static_cast<TSettingsSAOPage*>(w.Page(sttSAO));

    // A rejected picker returns false and adds nothing.
    test::dialogs().expect(QStringLiteral("dlgSelectApplication"), [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), SAOText::AddAppTitle);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(page->BrowseForIntercept());

    // The picker is a QFileDialog. Selecting the file and accepting adds the program.
    test::dialogs().expect(QStringLiteral("dlgSelectApplication"), [program](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(program);
        return int(QDialog::Accepted);
    });
    // Unchecking excel first shows that adding a program keeps the marks already made.
    ctl<QListWidget>(w, "lvIntercepts")->item(0)->setCheckState(Qt::Unchecked);
    ctl<QPushButton>(w, "btnAddApp")->click();
    // The marks set before are kept; the new program comes in switched on.
    EXPECT_EQ(listRows(w), QStringList({"excel.exe-", "mytool.exe+", "winword.exe-"}));
    EXPECT_EQ(page->Intercepts()->UserInterceptList().lines(),
              QStringList({QStringLiteral("mytool.exe=") + program}));
    // A program with a known path shows its file's icon; the others none.
    auto* list = ctl<QListWidget>(w, "lvIntercepts");
    // Excel has no stored path, so its row has no icon.
    EXPECT_TRUE(list->item(0)->icon().isNull());

    ASSERT_TRUE(w.ApplySettings());
    TSAOIntercepts stored;
    EXPECT_EQ(stored.InterceptList().lines(),
              QStringList({"excel.exe=0", "mytool.exe=1", "winword.exe=0"}));
    EXPECT_EQ(stored.UserInterceptList().lines(),
              QStringList({QStringLiteral("mytool.exe=") + program}));
}

TEST_F(SettingsProgramPages, RestoreDefaultsAsksThenSwitchesEveryProgramOn)
{
    userIntercepts(ilSome);
    TfrmSuiteSettings w(nullptr);
    open(w, sttSAO);
    // Answering No leaves the loaded marks. Answering Yes checks every program from the defaults.
    test::messages().expect(SAOText::RestoreQuestion, IDNO, SAOText::RestoreCaption);
    ctl<QPushButton>(w, "btnRestoreDefaults")->click();
    EXPECT_EQ(listRows(w), QStringList({"excel.exe+", "winword.exe-"}));
    test::messages().expect(SAOText::RestoreQuestion, IDYES, SAOText::RestoreCaption);
    ctl<QPushButton>(w, "btnRestoreDefaults")->click();
    EXPECT_EQ(listRows(w), QStringList({"excel.exe+", "winword.exe+"}));
}

// ---- Outlook ------------------------------------------------------------------

class OutlookPage : public SettingsProgramPages {
protected:
    // The mail-client pages need every component present, a temporary cabinet root and a fake
    // helper program, found through QS_PROGRAM_DIR.
    void SetUp() override
    {
        SettingsProgramPages::SetUp();
        components.everything = true;
        GetCOMData().CabRootPath = test::tempPath(QStringLiteral("cabs"));
        // The companion program lives in a program folder of our own.
        m_oldProgramDir = qgetenv("QS_PROGRAM_DIR");
        programDir = test::tempPath(QStringLiteral("program"));
        qputenv("QS_PROGRAM_DIR", programDir.toUtf8());
        helper = test::writeFile(QStringLiteral("program/QsLog"), "#!");
        // The progress state is shared between tests, so it is reset here and each test starts
        // uncancelled.
        GetProgress().SetCancelled(false);
    }
    void TearDown() override
    {
        // Restores the saved value first, then unsets the variable if nothing was saved.
        qputenv("QS_PROGRAM_DIR", m_oldProgramDir);
        if (m_oldProgramDir.isEmpty())
            qunsetenv("QS_PROGRAM_DIR");
        SettingsProgramPages::TearDown();
    }

    // Writes two folders to the contact-folder file. In these tests status 0 loads as a checked
    // row and 1 as an unchecked one.
    static void contactFolders(int AClientsStatus, int AVendorsStatus)
    {
        TCabinets& cabs = GetCabinets();
        cabs.ContactFolders = {{QStringLiteral("Clients"), QStringLiteral("Mailbox"),
                                AClientsStatus, QStringLiteral("E1"), QStringLiteral("S1")},
                               {QStringLiteral("Vendors"), QStringLiteral("Mailbox"),
                                AVendorsStatus, QStringLiteral("E2"), QStringLiteral("S1")}};
        cabs.SaveContactFolders();
    }
    // Binds a cabinet named Docs to entry ID "e1". That ID differs from Clients' "E1" only in
    // case, yet the Clients row shows Docs.
    static void boundCabinet()
    {
        TCabinet* cab = GetCabinets().AddCabinet(
            QStringLiteral("Docs"), test::tempPath(QStringLiteral("cabs/Docs")), ctOutlook, false);
        cab->Data().EntryID = QStringLiteral("e1");
    }
    // Writes the add-in's LoadBehavior for the current user. With 3, the tests expect the enable
    // box to be usable and checked.
    static void addinLoads(int ABehavior)
    {
        RegWriteValue(HKEY_CURRENT_USER,
                      QStringLiteral("Software\\Microsoft\\Office\\Outlook\\AddIns\\"
                                     "QuillstackAddin.CoQuillstackAddin"),
                      QStringLiteral("LoadBehavior"), ABehavior, 4);
    }
    // Each row is written as name, mark and bound cabinet, for example "Clients - Mailbox+|Docs",
    // with an empty cabinet part when none is bound.
    static QStringList folderRows(QWidget& AWindow)
    {
        QStringList out;
        auto* list = ctl<QTreeWidget>(AWindow, "lvContactFolders");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            out << item->text(0) + (item->checkState(0) == Qt::Checked ? "+" : "-") + "|" +
                       item->text(1);
        }
        return out;
    }
    // Reloads from the file, so the statuses are those ApplySettings wrote.
    static QList<int> savedStatus()
    {
        GetCabinets().LoadContactFolders();
        QList<int> out;
        for (const TRecOutlookFolder& f : GetCabinets().ContactFolders)
            out << f.StatusID;
        return out;
    }

    QString programDir;
    QString helper;

private:
    QByteArray m_oldProgramDir;
};

TEST_F(OutlookPage, WithoutAMailClientTheBoxIsOffAndTheRegistrationPanelShows)
{
    // With no components, the page finds no mail client.
    components.everything = false;
    GetCOMData().OutlookDisable = false;
    loadGroups();
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtOutlook, true));
    w.SelectTab(sttOutlook);
    w.MarkCurrentPageChanged();
    auto* box = ctl<QCheckBox>(w, "cbxOutlookEnabled");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(ctl<QWidget>(w, "pnlNotRegistered")->isVisibleTo(&w));
    EXPECT_EQ(LabelTextColor(*ctl<QLabel>(w, "lblNotRegistered")), QColor(Qt::red));
    // No folders configured: no folder panel.
    EXPECT_FALSE(ctl<QWidget>(w, "pnlContactFolders")->isVisibleTo(&w));
    EXPECT_FALSE(ctl<QWidget>(w, "cbxIncludePublic")->isEnabled());

    // The registration runs the companion program with an argument list.
    ctl<QPushButton>(w, "btnRegisterAddin")->click();
    ASSERT_EQ(test::shell().runs.size(), 1);
    EXPECT_EQ(test::shell().runs[0].program, helper);
    EXPECT_EQ(test::shell().runs[0].args, QStringList({"-REGOL", "-MSG"}));
    EXPECT_EQ(test::shell().runs[0].workingDir, programDir);

    // Saving with the box off sets the disable flag and runs the helper with the off argument.
    ASSERT_TRUE(w.ApplySettings());
    EXPECT_TRUE(GetCOMData().OutlookDisable);
    EXPECT_EQ(test::shell().runs.last().args, QStringList({"-OLOFF"}));
    // Nothing listed, nothing written: the folders stay unconfigured.
    EXPECT_FALSE(QFileInfo::exists(GetCabinets().ContactFoldersFile()));
}

TEST_F(OutlookPage, ContactFoldersShowTheirCabinetAndStoreTheirMarks)
{
    contactFolders(0, 1);
    boundCabinet();
    addinLoads(3);
    GetCOMData().OutlookIncludePublic = true;
    TfrmSuiteSettings w(nullptr);
    open(w, sttOutlook, sgtOutlook);
    auto* box = ctl<QCheckBox>(w, "cbxOutlookEnabled");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(ctl<QWidget>(w, "pnlNotRegistered")->isVisibleTo(&w));
    EXPECT_TRUE(ctl<QCheckBox>(w, "cbxIncludePublic")->isChecked());
    EXPECT_EQ(folderRows(w), QStringList({"Clients - Mailbox+|Docs", "Vendors - Mailbox-|"}));
    auto* mapping = ctl<QPushButton>(w, "btnCabinetMapping");
    // Cabinet Mapping stays disabled until a row is selected.
    EXPECT_FALSE(mapping->isEnabled());
    auto* list = ctl<QTreeWidget>(w, "lvContactFolders");
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_TRUE(mapping->isEnabled());

    // The box switches the folder controls.
    box->setChecked(false);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(ctl<QWidget>(w, "cbxIncludePublic")->isEnabled());
    box->setChecked(true);
    EXPECT_TRUE(list->isEnabled());

    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    list->topLevelItem(1)->setCheckState(0, Qt::Checked);
    ctl<QCheckBox>(w, "cbxIncludePublic")->setChecked(false);
    ASSERT_TRUE(w.ApplySettings());
    // Clients is now unchecked and saved as 1. Vendors is now checked and saved as 0.
    EXPECT_EQ(savedStatus(), QList<int>({1, 0}));
    EXPECT_FALSE(GetCOMData().OutlookDisable);
    EXPECT_FALSE(GetCOMData().OutlookIncludePublic);
    ASSERT_FALSE(test::shell().runs.isEmpty());
    // Saving with the box on runs the helper last with the on argument.
    EXPECT_EQ(test::shell().runs.last().args, QStringList({"-OLON"}));
}

TEST_F(OutlookPage, CabinetMappingEditsTheBoundCabinetOrAddsOneForTheFolder)
{
    contactFolders(0, 0);
    boundCabinet();
    addinLoads(3);
    TfrmSuiteSettings w(nullptr);
    open(w, sttOutlook, sgtOutlook);
    auto* list = ctl<QTreeWidget>(w, "lvContactFolders");

    // A row with a bound cabinet opens the cabinet dialog filled with that cabinet's name.
    // Rejecting it changes nothing.
    list->setCurrentItem(list->topLevelItem(0));
    test::dialogs().expect(QStringLiteral("frmCabinetsAdd"), [](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtName"))->text(),
                  QStringLiteral("Docs"));
        return int(QDialog::Rejected);
    });
    ctl<QPushButton>(w, "btnCabinetMapping")->click();
    test::dialogs().verifyAndReset();

    const QString path = test::tempPath(QStringLiteral("cabs/Vendors"));
    list->setCurrentItem(list->topLevelItem(1));
    // An unbound row opens "Add Cabinet" with the folder's name. Accepting it with a path binds
    // the new cabinet, and the row shows it.
    test::dialogs().expect(QStringLiteral("frmCabinetsAdd"), [&path](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Add Cabinet"));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtName"))->text(),
                  QStringLiteral("Vendors"));
        d.findChild<QLineEdit*>(QStringLiteral("edtPath"))->setText(path);
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return d.result();
    });
    ctl<QPushButton>(w, "btnCabinetMapping")->click();
    EXPECT_EQ(folderRows(w),
              QStringList({"Clients - Mailbox+|Docs", "Vendors - Mailbox+|Vendors"}));
}

TEST_F(OutlookPage, UpdateReadsTheFoldersAndCancelKeepsTheList)
{
    contactFolders(1, 0);
    addinLoads(3);
    // The fake mailbox holds a deleted-items folder, the known Clients folder and a new Team
    // folder.
    const QByteArray tree = R"({"deletedItems": "DEL", "folders": [{"name": "Mailbox", "folders": [
        {"name": "Deleted Items", "entryId": "DEL"},
        {"name": "Clients", "entryId": "E1", "storeId": "S1", "type": 2},
        {"name": "Team", "entryId": "E3", "storeId": "S1", "type": 2}]}]})";
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "read");
        // The scoped installer makes the page read this fake client during this pass only.
        test::FakeMailClient client(tree);
        ScopedMailClient installed(client);
        TfrmSuiteSettings w(nullptr);
        open(w, sttOutlook, sgtOutlook);
        auto* update = ctl<QPushButton>(w, "btnUpdateFolders");
        auto* panel = ctl<QWidget>(w, "pnlUpdating");
        bool sawPanel = false;
        // When the update reads Team's name, the updating panel must be showing and the Update
        // button disabled. In the cancel pass, Cancel is clicked at that moment.
        client.onAccess = [&](const QString& node, const QString& call) {
            if (node != QStringLiteral("Team") || call != QStringLiteral("name"))
                return;
            sawPanel = panel->isVisibleTo(&w) && !update->isEnabled();
            if (cancel)
                ctl<QPushButton>(w, "btnCancelUpdate")->click();
        };
        update->click();
        EXPECT_TRUE(sawPanel);
        // Either way the update ends with the panel hidden and the button usable again.
        EXPECT_FALSE(panel->isVisibleTo(&w));
        EXPECT_TRUE(update->isEnabled());
        // A known folder keeps its mark; a new one comes in checked.
        EXPECT_EQ(folderRows(w), cancel
                                     ? QStringList({"Clients - Mailbox-|", "Vendors - Mailbox+|"})
                                     : QStringList({"Clients - Mailbox-|", "Team - Mailbox+|"}));
    }
}

// ---- the whole window ---------------------------------------------------------

TEST_F(SettingsProgramPages, EveryListedPageOpensAndSavesForAdministratorsAndLockedUsers)
{
    // Every component is present, so the window lists as many pages as it can.
    components.everything = true;
    // Folders the path checks accept without a question.
    GetCOMData().IndexRootPath = test::tempPath(QStringLiteral("indexes"));
    GetCOMData().CabRootPath = test::tempPath(QStringLiteral("cabs"));
    loadGroups();
    for (const bool admin : {true, false}) {
        SCOPED_TRACE(admin ? "administrator" : "user");
        TPOLData& pol = GetPOLData();
        // A user is denied every policy and an administrator none, so both the locked and the
        // editable form of each page are loaded.
        for (bool* deny : {&pol.DenySettingsEdit, &pol.DenySAOSettingsEdit, &pol.DenyScanning,
                           &pol.DenySeparators, &pol.DenyDtSearch, &pol.DenyIndexing,
                           &pol.DenyPreview, &pol.DenyEmail, &pol.DenySharedSettingsEdit,
                           &pol.DenySharedDirEdit, &pol.DenyRecycleBin, &pol.DenyPDFConversion})
            *deny = !admin;
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtAll, admin));
        ASSERT_FALSE(w.Tabs().isEmpty());
        w.show();
        // Each listed page must open when selected and be marked as entered. ApplySettings must
        // then succeed, and any unscripted message box it raises fails in TearDown.
        for (TSetsTabTypes t : w.Tabs()) {
            SCOPED_TRACE(SetsTabTitle(t).toStdString());
            w.SelectTab(t);
            EXPECT_EQ(w.CurrentTab(), t);
            w.MarkCurrentPageChanged();
        }
        EXPECT_TRUE(w.ApplySettings());
        w.hide();
    }
}

} // namespace
} // namespace qs
