// The settings window's General, Manage Files, PDF, Miscellaneous and
// Shared Settings pages: what they load and store, their own rules, and the
// folder checks run before OK stores them.
#include "DialogsFixture.h"

#include "data/core/DataCore.h"
#include "data/core/Users.h"
#include "data/settings/Settings.h"
#include "data/settings/SettingsText.h"
#include "dialogs/SharedConnectFrm.h"
#include "dialogs/settings/SettingsGeneralPage.h"
#include "dialogs/settings/SettingsMiscPage.h"
#include "dialogs/settings/SettingsPathChecks.h"
#include "dialogs/settings/SettingsSharedPage.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCore.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsRegistry.h"
#include "frame/MyUtilsSystem.h"
#include "frame/TalkCore.h"
#include "support/FakeShell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

namespace qs {
namespace {

// Builds a settings request for AGroup with only the group and the administrator flag set; every
// other field keeps its default, so no apply or app-bar callback is attached unless a test adds
// one.
TSetsRec request(TSetsGroupTypes AGroup, bool AIsAdmin = false)
{
    TSetsRec rec;
    rec.GroupType = AGroup;
    rec.IsAdmin = AIsAdmin;
    return rec;
}

// Looks up a named child of type T anywhere below AWindow. EXPECT_NE is non-fatal, so a missing
// control still returns null, and the streamed name in the failure message tells which lookup
// failed.
template <class T = QWidget> T* find(QWidget& AWindow, const QString& AName)
{
    T* w = AWindow.findChild<T*>(AName);
    EXPECT_NE(w, nullptr) << AName.toStdString();
    return w;
}

// Works for any checkable button, so the same helper reads check boxes and radio buttons.
bool checked(QWidget& AWindow, const QString& AName)
{
    return find<QAbstractButton>(AWindow, AName)->isChecked();
}

// The row a combo box or a radio row shows; -1 when none.
int shownRow(QWidget& AWindow, const QStringList& AControls)
{
    // A combo box is recognised by the first name alone. Otherwise every name is taken as a radio
    // button in row order, and the first checked one gives the row; for example, with
    // {"rbLayoutManage", "rbLayoutEdit", "rbLayoutInbox"} and Inbox checked, the result is 2.
    if (auto* combo = AWindow.findChild<QComboBox*>(AControls.first()))
        return combo->currentIndex();
    for (int i = 0; i < AControls.size(); ++i) {
        if (checked(AWindow, AControls[i]))
            return i;
    }
    return -1;
}

// Every deny switch of the policy turned on.
TPOLData everythingDenied()
{
    // Starts from the default policy's stored text and flips each value written as "=0" at the end
    // of a line, or at the end of the text, to "=1"; for example, "DenyRecycleBin=0" becomes
    // "DenyRecycleBin=1". No multiline flag is needed because the lookahead matches the line break
    // itself. A value such as "=10" has a digit between "=" and "0", so it is left alone.
    QString text = POLDataToText(TPOLData());
    text.replace(QRegularExpression(QStringLiteral("=0(?=\\r?\\n|$)")), QStringLiteral("=1"));
    TPOLData pol;
    TextToPOLData(text, pol);
    return pol;
}

// The next suite message must show AText with ACaption; it gets AResult.
void expectSuiteBox(const QString& AText, const QString& ACaption, int AResult)
{
    // Scripts the next dialog named frmSuiteMessages: the handler checks the label lblMessage and
    // the window title, and its return value becomes the dialog's result. The tests below queue
    // several of these in the order the boxes must appear.
    test::dialogs().expect(QStringLiteral("frmSuiteMessages"), [=](QDialog& d) {
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblMessage"))->text(), AText);
        EXPECT_EQ(d.windowTitle(), ACaption);
        return AResult;
    });
}

// Tests for the individual settings pages; each builds its own TfrmSuiteSettings and drives it
// through its named controls.
class SettingsPages : public test::DialogsFixture {
protected:
    // Checks that every scripted message and dialog was used up before the base fixture tears down
    // the data model, so a box that never appeared fails the test that expected it.
    void TearDown() override
    {
        test::messages().verifyAndReset();
        test::dialogs().verifyAndReset();
        DialogsFixture::TearDown();
    }
};

// Each stored record is loaded, the other record is put behind the window, and all five pages are
// saved; the loaded values must come back. Because the two records differ in every field listed, a
// page that skips a field leaves the wrong record's value and the text comparison shows it.
TEST_F(SettingsPages, EveryPlainSettingSurvivesLoadAndSave)
{
    TCOMData sample;
    sample.StartupLayout = 2;
    sample.StartupMode = 1;
    sample.ManageTabFirst = true;
    sample.Theme = 3;
    sample.ThemeID = 4;
    sample.ThemeAccentID = 2;
    sample.ThemeSmall = true;
    sample.ButtonSeparators = 1;
    sample.ButtonScan = 1;
    sample.DefaultPDF = true;
    sample.DefaultTIF = true;
    sample.TipsOff = true;
    sample.LargerFont = true;
    sample.PDFGenericThumbs = true;
    sample.PDFOpenID = 2;
    sample.OutlookDragDrop = true;
    sample.HideItemCount = true;
    sample.ConfirmDrop = true;
    sample.ConfirmDropToNo = true;
    sample.ConfirmFileIt = true;
    sample.InLineEditing = true;
    sample.FileHintsOn = true;
    sample.DoubleClickExpand = true;
    sample.FullFileRefresh = true;
    sample.ForceInboxFolders = true;
    sample.AdvShellRefreshOff = true;
    sample.CabRootPath = QStringLiteral("/srv/cabinets");
    sample.VersionIncrement = 4;
    sample.FillIncrementGaps = true;
    sample.UseUnderscore = true;
    sample.FileFilters = QStringLiteral("pdf,doc*");
    sample.FolderOverlay = 2;
    sample.FileWinColor = 1;
    sample.RecyclePath = QStringLiteral("//server/bin");
    sample.NoEmailTagLine = true;
    sample.UseSendMail = true;
    sample.HidePortalButton = true;
    sample.KeepSharedDBCn = true;

    // Every Boolean off, every row the first (one digit is the first row).
    TCOMData low;
    // The default record is the low side, except for VersionIncrement, which is set to 1 because
    // that value is the first row of its list.
    low.VersionIncrement = 1;
    for (const TCOMData& stored : {sample, low}) {
        GetCOMData() = stored;
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtAll));
        // Saved over other values, the pages give back what they loaded.
        GetCOMData() = stored == sample ? low : sample;
        for (TSetsTabTypes t : {sttGeneral, sttHub, sttDoc, sttMisc, sttShared})
            w.Page(t)->Save();
        TCOMData expected = stored;
        // An empty recycle path loads as the delete choice, and saving that choice stores
        // MiscText::RecycleDelete, not the empty text.
        if (stored.RecyclePath.isEmpty())
            expected.RecyclePath = MiscText::RecycleDelete;
        EXPECT_EQ(COMDataToText(GetCOMData()), COMDataToText(expected));
    }
}

// Out-of-range stored numbers show the nearest end of the list or radio row: with three layouts, 7
// shows row 2 and -3 shows row 0. VersionIncrement 9 showing row 5 means that list has six rows.
TEST_F(SettingsPages, NumbersBeyondTheRowsShowTheNearestEnd)
{
    const QStringList layouts = {"rbLayoutManage", "rbLayoutEdit", "rbLayoutInbox"};
    const QStringList modes = {"rbExpModeCabinet", "rbExpModeExplorer"};
    struct Case {
        // A pointer to member, so one table covers several int fields of TCOMData.
        int TCOMData::*field;
        int stored;
        QStringList controls;
        int row;
    };
    const QList<Case> cases = {
        {&TCOMData::StartupLayout, 7, layouts, 2},
        {&TCOMData::StartupLayout, -3, layouts, 0},
        {&TCOMData::StartupMode, 2, modes, 1},
        {&TCOMData::PDFOpenID, -1, {"cbPDFOpenID"}, 0},
        {&TCOMData::PDFOpenID, 3, {"cbPDFOpenID"}, 2},
        {&TCOMData::Theme, 9, {"cbTheme"}, 3},
        {&TCOMData::ButtonSeparators, 2, {"cbSeparatorButton"}, 1},
        {&TCOMData::ButtonScan, -1, {"cbScanButton"}, 0},
        {&TCOMData::VersionIncrement, 0, {"cbVersionIncrement"}, 0},
        {&TCOMData::VersionIncrement, 9, {"cbVersionIncrement"}, 5},
        {&TCOMData::FolderOverlay, 5, {"cbFolderOverlay"}, 2},
        {&TCOMData::FileWinColor, -2, {"cbFileWinColor"}, 0},
    };
    // One window is reused: each Initialize reloads the record, which is reset to defaults first
    // so only the field under test is out of range.
    TfrmSuiteSettings w(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controls.first().toStdString() + " " + std::to_string(c.stored));
        GetCOMData() = TCOMData();
        GetCOMData().*c.field = c.stored;
        w.Initialize(request(sgtAll));
        EXPECT_EQ(shownRow(w, c.controls), c.row);
    }
    // Also pins the wording of the first PDF opening row and of the third layout button.
    EXPECT_EQ(find<QComboBox>(w, "cbPDFOpenID")->itemText(0), QStringLiteral("Always prompt"));
    EXPECT_EQ(find<QRadioButton>(w, "rbLayoutInbox")->text(), QStringLiteral("Inbox"));
}

// Rules of the General page that depend on other controls, on the font warning, and on the static
// theme switch.
TEST_F(SettingsPages, GeneralPageRules)
{
    TfrmSuiteSettings w(nullptr);
    GetCOMData().DefaultPDF = true;
    w.Initialize(request(sgtAll));
    auto* defaultPDF = find<QCheckBox>(w, "cbxDefaultPDF");
    // The opening choice only matters while another program opens PDFs.
    EXPECT_FALSE(find(w, "cbPDFOpenID")->isEnabled());
    EXPECT_FALSE(find(w, "lblPDFOpenID")->isEnabled());
    defaultPDF->click();
    EXPECT_TRUE(find(w, "cbPDFOpenID")->isEnabled());
    EXPECT_TRUE(find(w, "lblPDFOpenID")->isEnabled());

    // Loading the font choice is silent; the user's click warns.
    GetCOMData().LargerFont = true;
    // Reloading with LargerFont on must raise no box, because none is scripted yet. Only the later
    // click, which turns the option off, must show the single warning, answered with IDOK.
    w.Initialize(request(sgtAll));
    test::messages().expect(GeneralText::LargerFont, IDOK, GeneralText::LargerFontCaption);
    find<QCheckBox>(w, "cbxLargerFont")->click();
    test::messages().verifyAndReset();

    // Older theme list unless the newer theme is on; no Outlook, no drag option.
    for (bool newer : {false, true}) {
        // NewerTheme is static and read when the page loads, so it is set before each Initialize.
        TSettingsGeneralPage::NewerTheme = newer;
        w.Initialize(request(sgtAll));
        EXPECT_EQ(find(w, "cbTheme")->isHidden(), newer);
        for (const char* name : {"cbThemeID", "cbThemeAccentID", "cbxThemeSmall"})
            EXPECT_EQ(find(w, name)->isHidden(), !newer) << name;
        // No Outlook value is written in this test, so the drag-and-drop option stays hidden in
        // both theme modes.
        EXPECT_TRUE(find(w, "cbxOutlookDragDrop")->isHidden());
    }
    // Restored because a static value would otherwise carry into later tests.
    TSettingsGeneralPage::NewerTheme = false;
}

TEST_F(SettingsPages, OutlookDragAndDropNeedsANewerOutlook)
{
    // Writes the Bitness value under the Office 16.0 Outlook key; with it present the page shows
    // the drag-and-drop option and names version 16 in the label.
    RegWriteString(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Office\\16.0\\Outlook"),
                   QStringLiteral("Bitness"), QStringLiteral("x64"));
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtAll));
    EXPECT_FALSE(find(w, "cbxOutlookDragDrop")->isHidden());
    EXPECT_EQ(find<QLabel>(w, "lblOutlookVersion")->text(), QStringLiteral("(Outlook Version 16)"));
}

// ForceStartupMode locks the choice for ordinary users only. For an administrator the choice stays
// editable, the group is marked with the forcedRed property, and the new value is stored.
TEST_F(SettingsPages, StartupModeForcedByTheGroup)
{
    struct Case {
        bool admin, forced;
        bool enabled, red;
        int saved; // after choosing Cabinet over a stored Explorer
    };
    const QList<Case> cases = {{false, false, true, false, 0},
                               {false, true, false, false, 1},
                               {true, true, true, true, 0}};
    TfrmSuiteSettings w(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.admin << c.forced);
        GetCOMData().ForceStartupMode = c.forced;
        // The stored mode is Explorer (1) on every round, so a saved 0 proves that the Cabinet
        // choice was taken.
        GetCOMData().StartupMode = 1;
        w.Initialize(request(sgtAll, c.admin));
        EXPECT_EQ(find(w, "rbExpModeCabinet")->isEnabled(), c.enabled);
        EXPECT_EQ(find(w, "rgExpModeStart")->property("forcedRed").toBool(), c.red);
        // setChecked works on a disabled button, so the forced case shows that Save ignores the
        // control, not merely that the user cannot click it.
        find<QRadioButton>(w, "rbExpModeCabinet")->setChecked(true);
        w.Page(sttGeneral)->Save();
        EXPECT_EQ(GetCOMData().StartupMode, c.saved);
    }
}

// Browse replaces the box only with a folder that exists: a cancelled picker (empty answer) and a
// missing subfolder both leave "/old".
TEST_F(SettingsPages, CabinetRootBrowseKeepsOnlyExistingFolders)
{
    const QString existing = test::tempPath(QStringLiteral("cabs"));
    GetCOMData().CabRootPath = QStringLiteral("/old");
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtAll));
    auto* edit = find<QLineEdit>(w, "edtCabRootPath");
    for (auto [answer, shown] :
         {std::pair{QString(), QStringLiteral("/old")},
          std::pair{existing + QStringLiteral("/missing"), QStringLiteral("/old")},
          std::pair{existing, existing}}) {
        // The fake shell returns folderAnswer from its folder picker and records each title and
        // start path.
        test::shell().folderAnswer = answer;
        find<QPushButton>(w, "btnCabRootBrowse")->click();
        EXPECT_EQ(edit->text(), shown);
    }
    EXPECT_EQ(test::shell().browseTitles.last(), QStringLiteral("Select Cabinet Root Folder"));
    // The picker opens at the path in the box.
    EXPECT_EQ(test::shell().browseStarts, (QStringList{"/old", "/old", "/old"}));
    // OK remains the default button after the Browse clicks.
    EXPECT_TRUE(find<QPushButton>(w, "btnOK")->isDefault());
    // Kept with the page until OK.
    EXPECT_EQ(GetCOMData().CabRootPath, QStringLiteral("/old"));
}

// The settings' own default cabinet root, untouched, passes the Manage
// Files check without a box and without being made.
TEST_F(SettingsPages, UntouchedDefaultCabinetRootPassesWithoutABox)
{
    // The root comes from a fresh settings record; the ASSERT stops the test when that folder
    // already exists, since the check would then prove nothing.
    const QString root = GetCOMData().CabRootPath;
    ASSERT_FALSE(QDir(root).exists()) << "the test needs a missing default root";
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtAll));
    EXPECT_EQ(find<QLineEdit>(w, "edtCabRootPath")->text(), root);
    // Validate must return true without any box, and the folder must still be missing afterwards,
    // so the default root is neither questioned nor created.
    EXPECT_TRUE(w.Page(sttHub)->Validate()); // a box would be unscripted
    EXPECT_FALSE(QDir(root).exists());
}

// The three radio buttons map to stored text. Only the exact text "My Recycle Bin" picks the
// default choice, so the lower-case form is treated as a custom path. Blank text or a lone "."
// picks delete, and a custom path is trimmed into the box.
TEST_F(SettingsPages, RecycleBinChoiceMapsToItsStoredText)
{
    struct Case {
        QString stored;
        int row;
        QString box;
    };
    const QList<Case> loads = {
        {"", 0, ""},
        {".", 0, ""},
        {" . ", 0, ""},
        {"My Recycle Bin", 1, ""},
        {"my recycle bin", 2, "my recycle bin"},
        {" //server/bin ", 2, "//server/bin"},
    };
    TfrmSuiteSettings w(nullptr);
    const QStringList rows = {"rbRecycleDelete", "rbRecycleDefault", "rbRecycleCustom"};
    for (const Case& c : loads) {
        SCOPED_TRACE(c.stored.toStdString());
        GetCOMData().RecyclePath = c.stored;
        w.Initialize(request(sgtAll));
        EXPECT_EQ(shownRow(w, rows), c.row);
        EXPECT_EQ(find<QLineEdit>(w, "edtRecycleBinPath")->text(), c.box);
        // The path and its Browse only with the custom choice.
        for (const char* name : {"edtRecycleBinPath", "btnRecycleBinBrowse", "lblRecycleBinPath"})
            EXPECT_EQ(find(w, name)->isEnabled(), c.row == 2) << name;
    }

    // The box holds "//server/other" on every save, but only the custom row stores it; the other
    // rows store their fixed texts.
    const QList<QString> saves = {".", "My Recycle Bin", "//server/other"};
    for (int row = 0; row < 3; ++row) {
        // A different stored value ("keep") before each load shows that Save really writes each
        // row's text.
        GetCOMData().RecyclePath = QStringLiteral("keep");
        w.Initialize(request(sgtAll));
        find<QLineEdit>(w, "edtRecycleBinPath")->setText(QStringLiteral("//server/other"));
        find<QRadioButton>(w, rows[row])->setChecked(true);
        w.Page(sttMisc)->Save();
        EXPECT_EQ(GetCOMData().RecyclePath, saves[row]);
    }
}

// A forced path disables the group for ordinary users, and the DenyRecycleBin policy hides it; in
// both cases Save keeps the stored path. An administrator sees the group enabled and red even with
// both set, and the choice is stored.
TEST_F(SettingsPages, RecycleBinHiddenOrForcedIsNotStored)
{
    struct Case {
        bool admin, forced, denied;
        bool shown, enabled, red, stored;
    };
    const QList<Case> cases = {
        {false, false, false, true, true, false, true},
        {false, true, false, true, false, false, false},
        {false, false, true, false, true, false, false},
        {true, true, true, true, true, true, true},
    };
    TfrmSuiteSettings w(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.admin << c.forced << c.denied);
        GetCOMData().ForceRecyclePath = c.forced;
        GetCOMData().RecyclePath = QStringLiteral("//server/bin");
        GetPOLData().DenyRecycleBin = c.denied;
        w.Initialize(request(sgtAll, c.admin));
        auto* group = find<QGroupBox>(w, "rgRecycleBin");
        EXPECT_EQ(!group->isHidden(), c.shown);
        EXPECT_EQ(group->isEnabled(), c.enabled);
        EXPECT_EQ(group->property("forcedRed").toBool(), c.red);
        // The path box is enabled whenever the group is, because the loaded "//server/bin" selects
        // the custom row.
        EXPECT_EQ(find(w, "edtRecycleBinPath")->isEnabled(), c.enabled);
        find<QRadioButton>(w, "rbRecycleDefault")->setChecked(true);
        w.Page(sttMisc)->Save();
        EXPECT_EQ(GetCOMData().RecyclePath,
                  c.stored ? MiscText::RecycleDefault : QStringLiteral("//server/bin"));
    }
}

TEST_F(SettingsPages, RecycleBinBrowseWantsANetworkFolderBelowItsRoot)
{
    // Prefixing "/" to an absolute local path gives "//tmp/...", which the page treats as a server
    // share even though it resolves to the local folder, so an existing share can be tested
    // without a network.
    const QString local = test::tempPath(QStringLiteral("bin"));
    // "//" names a server share; here it reaches the local root.
    const QString share = u'/' + local;
    struct Case {
        QString answer;
        QString box, caption;
        QString shown;
    };
    // Cases in order: picker cancelled; a local folder (network folder required); "//" alone (a
    // root is refused); a missing share folder (dropped silently); an existing share (accepted).
    const QList<Case> cases = {
        {"", {}, {}, "//server/old"},
        {local, MiscText::NetworkRequired, MiscText::NetworkRequiredCaption, "//server/old"},
        {"//", MiscText::RootDrive, MiscText::RootDriveCaption, "//server/old"},
        {share + "/missing", {}, {}, "//server/old"},
        {share, {}, {}, share},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        GetCOMData().RecyclePath = QStringLiteral("//server/old");
        // A fresh window for each case, so a path accepted in one case cannot become the old value
        // of the next.
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtAll));
        test::shell().folderAnswer = c.answer;
        if (!c.box.isEmpty())
            test::messages().expect(c.box, IDOK, c.caption);
        find<QPushButton>(w, "btnRecycleBinBrowse")->click();
        test::messages().verifyAndReset();
        EXPECT_EQ(find<QLineEdit>(w, "edtRecycleBinPath")->text(), c.shown);
        EXPECT_EQ(test::shell().browseTitles.last(), QStringLiteral("Select Recycle Bin Path"));
    }
}

// Runs Validate_Paths over the cabinet root and recycle path boxes with scripted answers to each
// box. A missing folder is offered for creation: a server recycle path ("//...") is kept even when
// declined or when creation fails, while a missing cabinet root or local recycle path then fails
// the check.
TEST_F(SettingsPages, FolderChecksBeforeStoring)
{
    const QString root = test::tempPath(QStringLiteral("paths"));
    const QString existing = test::tempPath(QStringLiteral("paths/there"));
    // Nothing, not even root, makes a folder in /proc.
    const QString unmakeable = QStringLiteral("/proc/qs-cannot-exist/bin");
    struct Box {
        QString text, caption;
        int answer;
        QString declined; // a folder the answer keeps from being made
    };
    struct Case {
        QString name;
        QString cabRoot;
        int recycleRow;
        QString recycle;
        QList<Box> boxes;
        bool passes;
        QString created; // a folder that must exist afterwards ("" for none)
    };
    // A creation question; answering mrNo records the path, so the test can confirm that nothing
    // was made there.
    auto ask = [](const QString& APath, int AAnswer) {
        return Box{PathsText::ConfirmCreate.arg(APath), PathsText::ConfirmCreateCaption, AAnswer,
                   AAnswer == mrNo ? APath : QString()};
    };
    // The box shown after a confirmed creation fails; it only takes OK.
    auto failed = [](const QString& APath) {
        return Box{
            PathsText::CouldNotCreate.arg(APath), PathsText::CouldNotCreateCaption, mrOk, {}};
    };
    // Two levels below the temp root, so creation must make the intermediate folder too.
    const QString missing = root + QStringLiteral("/new/cabs");
    const QList<Case> cases = {
        {"blank cabinet root",
         "  ",
         0,
         {},
         {{PathsText::CabRootRequired, PathsText::CabRootRequiredCaption, mrOk, {}}},
         false,
         {}},
        {"existing root", existing, 2, existing, {}, true, {}},
        {"default root need not exist", GetMyCabinetsPath(), 0, {}, {}, true, {}},
        {"missing root declined", missing, 0, {}, {ask(missing, mrNo)}, false, {}},
        {"missing root made", " " + missing + " ", 0, {}, {ask(missing, mrYes)}, true, missing},
        {"root cannot be made",
         unmakeable,
         0,
         {},
         {ask(unmakeable, mrYes), failed(unmakeable)},
         false,
         {}},
        {"other choices skip the recycle path", existing, 1, "", {}, true, {}},
        {"blank recycle bin",
         existing,
         2,
         " ",
         {{PathsText::BlankRecycle, PathsText::BlankRecycleCaption, mrOk, {}}},
         false,
         {}},
        {"relative recycle bin",
         existing,
         2,
         "bins/one",
         {{PathsText::InvalidRecycle, PathsText::InvalidRecycleCaption, mrOk, {}}},
         false,
         {}},
        {"recycle bin with a wildcard",
         existing,
         2,
         root + "/bin*",
         {{PathsText::InvalidRecycle, PathsText::InvalidRecycleCaption, mrOk, {}}},
         false,
         {}},
        {"missing recycle bin made",
         existing,
         2,
         root + "/bin",
         {ask(root + "/bin", mrYes)},
         true,
         root + "/bin"},
        {"server recycle bin kept after a failure",
         existing,
         2,
         "/" + unmakeable,
         {ask("/" + unmakeable, mrYes), failed("/" + unmakeable)},
         true,
         {}},
        {"server recycle bin kept when declined",
         existing,
         2,
         "/" + unmakeable,
         {ask("/" + unmakeable, mrNo)},
         true,
         {}},
        {"local recycle bin refused after a failure",
         existing,
         2,
         unmakeable,
         {ask(unmakeable, mrYes), failed(unmakeable)},
         false,
         {}},
        {"local recycle bin refused when declined",
         existing,
         2,
         root + "/bin2",
         {ask(root + "/bin2", mrNo)},
         false,
         {}},
    };
    const QStringList rows = {"rbRecycleDelete", "rbRecycleDefault", "rbRecycleCustom"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtAll));
        // The boxes are set after Initialize, so each case tests only what it types, whatever the
        // stored record holds.
        find<QLineEdit>(w, "edtCabRootPath")->setText(c.cabRoot);
        find<QRadioButton>(w, rows[c.recycleRow])->setChecked(true);
        find<QLineEdit>(w, "edtRecycleBinPath")->setText(c.recycle);
        // Boxes are queued in the order the check must raise them; an extra or missing box fails
        // at verifyAndReset.
        for (const Box& b : c.boxes)
            expectSuiteBox(b.text, b.caption, b.answer);
        EXPECT_EQ(Validate_Paths(w), c.passes);
        test::dialogs().verifyAndReset();
        // Only "missing root made" and "missing recycle bin made" expect a folder; the first shows
        // that the surrounding spaces were trimmed, since the question names the trimmed path.
        if (!c.created.isEmpty()) {
            EXPECT_TRUE(FolderExists(c.created));
        }
        // A declined question must leave its path absent, not merely report failure.
        for (const Box& b : c.boxes) {
            if (!b.declined.isEmpty()) {
                EXPECT_FALSE(QFileInfo::exists(b.declined)) << b.declined.toStdString();
            }
        }
    }
}

// OK runs the folder checks once per apply, even with both the Manage Files and Miscellaneous
// pages changed, and stops at the first refusal.
TEST_F(SettingsPages, OkRunsTheFolderChecksOnceForBothPages)
{
    const QString missing = test::tempPath(QStringLiteral("ok")) + QStringLiteral("/cabs");
    // A "//" path under /proc: the check treats it as a server path, and creation fails there.
    const QString server = QStringLiteral("//proc/qs-cannot-exist/bin");
    GetCOMData().CabRootPath = missing;
    GetCOMData().RecyclePath = server;
    int applied = 0;
    TSetsRec rec = request(sgtAll);
    // Counts calls to the apply callback, so the tests can tell whether the settings were stored.
    rec.OnApplySettings = [&applied] { ++applied; };
    TfrmSuiteSettings w(nullptr);
    w.Initialize(rec);
    for (TSetsTabTypes t : {sttHub, sttMisc}) {
        w.SelectTab(t);
        w.MarkCurrentPageChanged();
    }
    // Declined: the window stays open and nothing is stored.
    expectSuiteBox(PathsText::ConfirmCreate.arg(missing), PathsText::ConfirmCreateCaption, mrNo);
    // Only one box is scripted, so declining the root must end the checks before the recycle path
    // is asked about.
    EXPECT_FALSE(w.ApplySettings());
    EXPECT_EQ(applied, 0);
    test::dialogs().verifyAndReset();
    // Every question comes once, though both pages were entered.
    expectSuiteBox(PathsText::ConfirmCreate.arg(missing), PathsText::ConfirmCreateCaption, mrYes);
    expectSuiteBox(PathsText::ConfirmCreate.arg(server), PathsText::ConfirmCreateCaption, mrYes);
    expectSuiteBox(PathsText::CouldNotCreate.arg(server), PathsText::CouldNotCreateCaption, mrOk);
    // A failed server recycle path still passes, so OK stores the path unchanged and calls the
    // apply callback once.
    EXPECT_TRUE(w.ApplySettings());
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(FolderExists(missing));
    EXPECT_EQ(GetCOMData().RecyclePath, server);

    // The Miscellaneous page alone checks them too.
    GetCOMData().CabRootPath.clear();
    // Reloaded with a blank root, and this time only the Miscellaneous page is changed.
    w.Initialize(rec);
    w.SelectTab(sttMisc);
    w.MarkCurrentPageChanged();
    expectSuiteBox(PathsText::CabRootRequired, PathsText::CabRootRequiredCaption, mrOk);
    EXPECT_FALSE(w.ApplySettings());
}

// The footer switch is disabled while send mail is on. The footer text is enabled only when the
// footer is on and send mail is off, and it takes the window's Button colour when disabled and the
// Base colour when enabled.
TEST_F(SettingsPages, EmailFooterIsEditableOnlyWhenItIsSent)
{
    struct Case {
        bool footer, sendMail;
        bool footerEnabled, memoEnabled;
    };
    const QList<Case> cases = {
        {true, false, true, true},
        {false, false, true, false},
        {true, true, false, false},
        {false, true, false, false},
    };
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtAll));
    auto* memo = find<QPlainTextEdit>(w, "memEmailTagLine");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.footer << c.sendMail);
        // Toggling the boxes on one loaded window shows that the enablement follows the clicks,
        // not just the loaded values.
        find<QCheckBox>(w, "cbxEmailTagLine")->setChecked(c.footer);
        find<QCheckBox>(w, "cbxUseSendMail")->setChecked(c.sendMail);
        EXPECT_EQ(find(w, "cbxEmailTagLine")->isEnabled(), c.footerEnabled);
        EXPECT_EQ(memo->isEnabled(), c.memoEnabled);
        EXPECT_EQ(memo->palette().color(QPalette::Base),
                  w.palette().color(c.memoEnabled ? QPalette::Base : QPalette::Button));
    }
}

// The signature file is written on save only when the footer is on, send mail is off and the text
// was edited; loading turns CRLF into LF, and a written text ends with CRLF.
TEST_F(SettingsPages, EmailFooterFileIsWrittenOnlyWhenSentAndEdited)
{
    const QString file = EmailSignatureFileName();
    struct Case {
        bool footer, sendMail, edit;
        bool written;
    };
    const QList<Case> cases = {
        {true, false, false, false},
        {true, false, true, true},
        {false, false, true, false},
        {true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.footer << c.sendMail << c.edit);
        // The file is rewritten on each round, because the previous round removed it.
        ASSERT_TRUE(TrySaveTextFile(file, QStringLiteral("Regards\r\nAnn")));
        GetCOMData().NoEmailTagLine = !c.footer;
        GetCOMData().UseSendMail = c.sendMail;
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtAll));
        auto* memo = find<QPlainTextEdit>(w, "memEmailTagLine");
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Regards\nAnn"));
        if (c.edit)
            memo->setPlainText(QStringLiteral("Kind regards"));
        // Gone before saving: only a write brings it back.
        QFile::remove(file);
        w.Page(sttMisc)->Save();
        QString text;
        EXPECT_EQ(TryLoadTextFile(file, text), c.written);
        if (c.written) {
            EXPECT_EQ(text, QStringLiteral("Kind regards\r\n"));
        }
    }
    // With no signature file, the footer text loads empty.
    TfrmSuiteSettings w(nullptr);
    QFile::remove(file);
    w.Initialize(request(sgtAll));
    EXPECT_EQ(find<QPlainTextEdit>(w, "memEmailTagLine")->toPlainText(), QString());
}

// The app-bar button appears only when the request has an OnEditAppBar callback and, for an
// ordinary user, DenyAppBar is off; an administrator keeps it despite that policy. The portal
// group is hidden by DenyPortal for an ordinary user.
TEST_F(SettingsPages, MiscellaneousButtonsFollowTheRequestAndPolicy)
{
    struct Case {
        bool callback, admin, denyAppBar, denyPortal;
        bool appBar, portal;
    };
    const QList<Case> cases = {
        {false, false, false, false, false, true},
        {true, false, false, false, true, true},
        {true, false, true, true, false, false},
        {true, true, true, false, true, true},
    };
    int edits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.callback << c.admin << c.denyAppBar);
        GetPOLData().DenyAppBar = c.denyAppBar;
        GetPOLData().DenyPortal = c.denyPortal;
        TSetsRec rec = request(sgtAll, c.admin);
        if (c.callback)
            rec.OnEditAppBar = [&edits] { ++edits; };
        TfrmSuiteSettings w(nullptr);
        w.Initialize(rec);
        EXPECT_EQ(!find(w, "btnEditAppBar")->isHidden(), c.appBar);
        EXPECT_EQ(!find(w, "gbPortal")->isHidden(), c.portal);
        // Each click must call the request's callback exactly once.
        if (c.appBar) {
            const int before = edits;
            find<QPushButton>(w, "btnEditAppBar")->click();
            EXPECT_EQ(edits, before + 1);
        }
    }
}

TEST_F(SettingsPages, StampsFolderIsMadeBelowTheUsersApplicationData)
{
    // The stamps folder path under the user's application data; the button creates the whole path
    // and then asks the shell to open it.
    const QString stamps =
        GetUserAppDataFolder() + QStringLiteral("/Tracker Software/PDF-XChange Viewer/2.0/Stamps");
    // The parent is made first, and the stamps folder must be absent, so the click is what creates
    // it.
    ASSERT_TRUE(ForceFolder(GetUserAppDataFolder()));
    ASSERT_FALSE(FolderExists(stamps));
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtAll));
    find<QPushButton>(w, "btnOpenStamps")->click();
    EXPECT_TRUE(FolderExists(stamps));
    // The shell receives the cleaned path, with any doubled or trailing separators removed.
    EXPECT_EQ(test::shell().opened, QStringList({QDir::cleanPath(stamps)}));
}

// Entering only the PDF page, whose controls are all disabled, lets OK succeed without calling the
// apply callback or changing the stored file.
TEST_F(SettingsPages, OnlyThePdfPageEnteredStoresNothing)
{
    // Writes the current settings first, so a byte-for-byte comparison of the file is possible.
    GetSettings().SaveSettings(itCOMData);
    const QString file = GetSettings().GetSettingsFileName(itCOMData);
    const QByteArray before = test::readFile(file);
    int applied = 0;
    TSetsRec rec = request(sgtAll);
    rec.OnApplySettings = [&applied] { ++applied; };
    TfrmSuiteSettings w(nullptr);
    w.Initialize(rec);
    w.SelectTab(sttDoc);
    w.MarkCurrentPageChanged();
    // Shown, but nothing there can be changed.
    EXPECT_FALSE(find(w, "cbColorCompression")->isEnabled());
    EXPECT_FALSE(find(w, "tbJPEGQuality")->isEnabled());
    // The JPEG quality spin box shows 50, though the slider beside it is disabled.
    EXPECT_EQ(find<QSpinBox>(w, "edtJPEGQuality")->value(), 50);
    EXPECT_TRUE(w.ApplySettings());
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(test::readFile(file), before);
}

// Shows the shared folder and its state: no folder gives an empty status, and a folder that cannot
// be reached gives NoAccess in red with the folder label disabled. The user name and group names
// are shown in every case.
TEST_F(SettingsPages, SharedSettingsShowTheConnection)
{
    const QString shared = test::tempPath(QStringLiteral("shared"));
    struct Case {
        QString folder;
        bool disabled;
        QString status;
        bool warning;
    };
    const QList<Case> cases = {
        {"", false, "", false},
        {shared, false, SharedText::Connected, false},
        {shared, true, SharedText::Disabled, false},
        {shared + "/gone", false, SharedText::NoAccess, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        TDataCore& core = GetDataCore();
        core.SetSharedDir(c.folder);
        core.SetSharedDisabled(c.disabled);
        // Called after both setters, before each window is built.
        core.ResetSharedDirInfo();
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtAll));
        EXPECT_EQ(find<QLabel>(w, "lblFolder")->text(), c.folder);
        EXPECT_EQ(find<QLabel>(w, "lblStatus")->text(), c.status);
        EXPECT_EQ(find(w, "lblStatus")->property("forcedRed").toBool(), c.warning);
        EXPECT_EQ(find(w, "lblFolder")->isEnabled(), !c.warning);
        EXPECT_EQ(find<QLabel>(w, "lblUsername")->text(), GetWindowsUserName());
        EXPECT_EQ(find<QLabel>(w, "lblGroups")->text(), GetGroups().GetGroupNames());
    }
    // The policy that denies shared-folder edits also disables the keep-connection switch.
    GetPOLData().DenySharedDirEdit = true;
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtAll));
    EXPECT_FALSE(find(w, "cbxKeepSharedDBCn")->isEnabled());
}

// The window starts on an unreachable folder; choosing a reachable one in the connect dialog must
// update both labels without reopening the window.
TEST_F(SettingsPages, SharedFolderChosenThroughTheConnectDialogIsShownAtOnce)
{
    const QString shared = test::tempPath(QStringLiteral("shared"));
    GetDataCore().SetSharedDir(shared + QStringLiteral("/gone"));
    GetDataCore().ResetSharedDirInfo();
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtAll));
    ASSERT_EQ(find<QLabel>(w, "lblStatus")->text(), SharedText::NoAccess);
    // Scripts the connect dialog: it types the folder, refreshes its controls so OK is enabled,
    // presses OK, and returns the dialog's own result.
    test::dialogs().expect(QStringLiteral("frmSharedConnect"), [&shared](QDialog& d) {
        find<QLineEdit>(d, "edtSharedDir")->setText(shared);
        static_cast<TfrmSharedConnect&>(d).UpdateUI(true);
        find<QPushButton>(d, "btnOK")->click();
        return d.result();
    });
    find<QPushButton>(w, "btnSetSharedFolder")->click();
    // The refresher timer is stopped before the checks, so the labels below reflect the click and
    // not a later timer tick.
    GetRefresher().Timer()->stop();
    EXPECT_EQ(find<QLabel>(w, "lblFolder")->text(), shared);
    EXPECT_EQ(find<QLabel>(w, "lblStatus")->text(), SharedText::Connected);
}

// Every page in the list must open for an administrator under the default policy and for an
// ordinary user with every deny switch on.
TEST_F(SettingsPages, EveryPageOpensForAnAdministratorAndALockedDownUser)
{
    const TPOLData denied = everythingDenied();
    // Guards the text rewrite in everythingDenied by sampling three switches it must have turned
    // on.
    ASSERT_TRUE(denied.DenySettingsEdit && denied.DenyRecycleBin && denied.DenySearchTab);
    for (bool admin : {true, false}) {
        SCOPED_TRACE(admin ? "administrator" : "locked-down user");
        GetPOLData() = admin ? TPOLData() : denied;
        // ShowSuiteSettings runs the window as a scripted dialog. The handler selects each list
        // row in turn, processes events so the page switch happens, and checks that the shown tab
        // matches that row's item data.
        test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& d) {
            auto& w = static_cast<TfrmSuiteSettings&>(d);
            auto* list = find<QListWidget>(w, "lbItems");
            for (int i = 0; i < list->count(); ++i) {
                list->setCurrentRow(i);
                QApplication::processEvents();
                EXPECT_EQ(w.CurrentTab(), w.GetItemData(i)->TabType);
            }
            // Rejecting the window makes ShowSuiteSettings return false.
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(ShowSuiteSettings(nullptr, request(sgtAll, admin)));
        test::dialogs().verifyAndReset();
    }
}

} // namespace
} // namespace qs
