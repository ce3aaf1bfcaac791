// The settings window: which pages a request lists, the policy locks, what
// OK stores where, what Cancel leaves behind, and the Date Formats page.
#include "DialogsFixture.h"

#include "data/core/DataCore.h"
#include "data/core/Users.h"
#include "data/settings/Settings.h"
#include "data/settings/SettingsText.h"
#include "dialogs/NamingsAddFrm.h"
#include "dialogs/SaveOutcomeBox.h"
#include "dialogs/settings/SettingsFormatsPage.h"
#include "dialogs/settings/SettingsPage.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCore.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsRegistry.h"
#include "support/ChildWidget.h"
#include "support/FakeComponents.h"
#include "support/TestDataModel.h"
#include "support/VirtualScreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qs {
namespace {

using test::child;

// Builds a settings request from the group, the administrator flag and the administrator's group
// id, leaving every other field at its default.
TSetsRec request(TSetsGroupTypes AGroup, bool AIsAdmin = false, int AGroupID = 0)
{
    TSetsRec rec;
    rec.GroupType = AGroup;
    rec.IsAdmin = AIsAdmin;
    rec.AdminGroupID = AGroupID;
    return rec;
}

// Returns the page list's rows in display order, with their texts exactly as shown, leading spaces
// included.
QStringList rows(QWidget& AWindow)
{
    QStringList out;
    auto* list = child<QListWidget>(AWindow, "lbItems");
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Returns the date formats exactly as the page lists them, top to bottom.
QStringList formats(QWidget& AWindow)
{
    QStringList out;
    auto* list = child<QListWidget>(AWindow, "lbDateFormats");
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The user moves the focus into a control of the shown page.
void enter(QWidget* AControl)
{
    // The window is shown, activated and given a chance to process events before focus is set.
    // Focus given to a widget in an inactive or unshown window does not stick, and the assertion
    // checks that it did.
    QWidget* window = AControl->window();
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    AControl->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(AControl->hasFocus());
}

void click(QWidget& AWindow, const char* AButton)
{
    child<QPushButton>(AWindow, AButton)->click();
}

// Reads the user's COM settings file from disk, so tests can tell whether OK wrote to it.
QString userCOMFile()
{
    QString text;
    TryLoadTextFile(GetSettings().GetSettingsFileName(itCOMData), text);
    return text;
}

class SuiteSettings : public test::DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // The fake detector lets tests decide which optional components the data core finds,
        // through components.everything.
        GetDataModel().DataCore().SetComponentDetector(&components);
        // Three formats, joined with CRLF, are the start list every Date Formats test expects.
        GetCOMData().DateFormatsText = QStringLiteral("yyyy\r\nmm\r\ndd");
    }
    // Checks that every scripted message and dialog was used before the base tear-down. Each case
    // of PolicyLocksMarkPagesReadOnly calls this between rebuilds.
    void TearDown() override
    {
        test::messages().verifyAndReset();
        test::dialogs().verifyAndReset();
        DialogsFixture::TearDown();
    }

    test::FakeComponents components;
};

TEST_F(SuiteSettings, ListsTheGroupsPagesLessWhatPolicyAndAdministratorsTakeAway)
{
    const TSetsPolicy open;
    TSetsPolicy closed;
    // closed denies scanning and turns off separators, DtSearch, Outlook, search and preview.
    // noFeatures is closed with scanning and separators allowed again.
    closed.DenyScanning = true;
    closed.AllowSeparators = false;
    closed.AllowDtSearch = closed.AllowOutlook = closed.AllowSearch = closed.AllowPreview = false;
    TSetsPolicy noScan;
    noScan.DenyScanning = true;
    TSetsPolicy noFeatures = closed;
    noFeatures.DenyScanning = false;
    noFeatures.AllowSeparators = true;

    struct Case {
        TSetsGroupTypes group;
        bool admin;
        TSetsPolicy policy;
        QList<TSetsTabTypes> pages;
    };
    // Compare "open" with "noScan" for sgtQuillstack: denying scanning drops both Scan and
    // Separators. The administrator row lists its own set (no Scan, Save/Open or Shared page), but
    // Search, Preview, Separators and Outlook stay in spite of the closed policy.
    const QList<Case> cases = {
        {sgtQuillstack,
         false,
         open,
         {sttGeneral, sttHub, sttScan, sttSearch, sttIndexer, sttPreview, sttSAO, sttSep,
          sttOutlook, sttFormats, sttBarCodes, sttMisc, sttShared}},
        {sgtQuillstack,
         false,
         noScan,
         {sttGeneral, sttHub, sttSearch, sttIndexer, sttPreview, sttSAO, sttOutlook, sttFormats,
          sttBarCodes, sttMisc, sttShared}},
        {sgtQuillstack,
         false,
         noFeatures,
         {sttGeneral, sttHub, sttScan, sttSAO, sttSep, sttFormats, sttBarCodes, sttMisc,
          sttShared}},
        // An administrator editing a group is never limited by the policy.
        {sgtQuillstack,
         true,
         closed,
         {sttGeneral, sttHub, sttSearch, sttIndexer, sttPreview, sttSep, sttOutlook, sttFormats,
          sttBarCodes, sttMisc}},
        {sgtAll,
         false,
         open,
         {sttGeneral, sttHub, sttDoc, sttSearch, sttIndexer, sttPreview, sttScan, sttBarCodes,
          sttSAO, sttSep, sttOutlook, sttFormats, sttMisc, sttShared, sttVellConvert,
          sttVellAgent}},
        {sgtVellAgent, false, open, {sttVellAgent, sttSAO, sttSearch, sttIndexer}},
        {sgtVellAgent, true, open, {sttVellAgent, sttSearch, sttIndexer}},
        {sgtVellConvert, false, noScan, {sttVellConvert, sttFormats, sttBarCodes}},
        {sgtVellConvert, true, closed, {sttVellConvert, sttSep, sttFormats, sttBarCodes}},
        {sgtScan, false, noScan, {sttBarCodes}},
        {sgtScanAdv, true, open, {sttBarCodes}},
        {sgtIndexer, false, closed, {}},
        {sgtOutlook, true, closed, {sttOutlook}},
        {sgtPreview, false, closed, {}},
        {sgtSAO, true, open, {}},
        {sgtFormats, false, closed, {sttFormats}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << (c.admin ? " admin" : " user"));
        // Compared as vectors: Qt's list compare trips the sanitizer on empty lists.
        const QList<TSetsTabTypes> listed = SetsListedPages(request(c.group, c.admin), c.policy);
        EXPECT_EQ(std::vector<int>(listed.begin(), listed.end()),
                  std::vector<int>(c.pages.begin(), c.pages.end()));
    }
}

TEST_F(SuiteSettings, WindowAsksTheDataCoreAndShowsUnbuiltPagesOnlyForAll)
{
    TfrmSuiteSettings w(nullptr);
    // No optional component: no Search, DtSearch or Outlook page.
    w.Initialize(request(sgtAll));
    EXPECT_EQ(rows(w),
              QStringList({" General", " Manage Files", " PDF", " Preview", " Scan & OCR",
                           " Barcodes", " Save/Open Dialogs", " Separators", " Date Formats",
                           " Miscellaneous", " Shared Settings", " VellConvert", " VellAgent"}));
    // Named after its program only beside the suite's own "General" page.
    EXPECT_EQ(SetsTabTitle(sttVellConvert, SetsGroupPages(sgtVellConvert)),
              QStringLiteral("General"));
    // With every component present and preview denied, 15 rows are listed. Preview is missing and
    // the indexer page sits at row 4.
    components.everything = true;
    GetPOLData().DenyPreview = true;
    w.Initialize(request(sgtAll));
    EXPECT_EQ(rows(w).size(), 15);
    EXPECT_EQ(w.IndexOfTab(sttPreview), -1);
    EXPECT_EQ(w.IndexOfTab(sttIndexer), 4);

    // Elsewhere a page not built yet is left out.
    w.Initialize(request(sgtQuillstack));
    EXPECT_NE(w.IndexOfTab(sttFormats), -1);
    for (TSetsTabTypes t : w.Tabs())
        EXPECT_TRUE(w.Page(t)->Built()) << SetsTabTitle(t).toStdString();
    // Nothing to show (an administrator has no Save/Open page): the window
    // does not open (no dialog is scripted).
    EXPECT_FALSE(ShowSuiteSettings(nullptr, request(sgtSAO, true)));
}

TEST_F(SuiteSettings, PolicyLocksMarkPagesReadOnly)
{
    struct Case {
        ProgramKind program;
        bool denySettings, denySAO, admin;
        TSetsTabTypes tab;
        QString header;
        bool enabled;
    };
    // Trace: under DenySettingsEdit, the main program marks General, Preview and Barcodes
    // read-only in the header, but only General's page is disabled. The converter program shows
    // Barcodes unmarked, and Date Formats is never marked. An administrator sees General unmarked
    // and enabled under both denials.
    const QList<Case> cases = {
        {ProgramKind::Main, true, false, false, sttGeneral, " General (Read-Only)", false},
        {ProgramKind::Main, true, false, false, sttPreview, " Preview (Read-Only)", true},
        {ProgramKind::Main, true, false, false, sttBarCodes, " Barcodes (Read-Only)", true},
        {ProgramKind::Converter, true, false, false, sttBarCodes, " Barcodes", true},
        {ProgramKind::Main, true, false, false, sttFormats, " Date Formats", true},
        {ProgramKind::Main, false, true, false, sttSAO, " Save/Open Dialogs (Read-Only)", false},
        {ProgramKind::Main, false, true, false, sttGeneral, " General", true},
        {ProgramKind::Main, true, true, true, sttGeneral, " General", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        // Each case rebuilds the data model for its own program kind. The base tear-down comes
        // first so the previous model's scripts are checked and cleared.
        TearDown();
        test::DataModelBuilder()
            .user(QStringLiteral("alice"))
            .program(c.program)
            .groups({1})
            .initialize();
        // The denials are set after initialize(), on the freshly built model the window will read.
        GetPOLData().DenySettingsEdit = c.denySettings;
        GetPOLData().DenySAOSettingsEdit = c.denySAO;
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtAll, c.admin));
        w.SelectTab(c.tab);
        // The header label shows the selected page's title, with the read-only mark when it
        // applies.
        EXPECT_EQ(child<QLabel>(w, "lblTitle")->text(), c.header);
        EXPECT_EQ(w.Page(c.tab)->isEnabled(), c.enabled);
    }
}

TEST_F(SuiteSettings, PageControlIsLockedForDeniedGroups)
{
    GetPOLData().DenySettingsEdit = true;
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtQuillstack));
    // DenySettingsEdit disables the whole page control for a plain Quillstack request. It does not
    // for an administrator, or for the Date Formats group.
    EXPECT_FALSE(child<QWidget>(w, "pgcSettings")->isEnabled());
    w.Initialize(request(sgtQuillstack, true));
    EXPECT_TRUE(child<QWidget>(w, "pgcSettings")->isEnabled());
    w.Initialize(request(sgtFormats));
    EXPECT_TRUE(child<QWidget>(w, "pgcSettings")->isEnabled());
}

TEST_F(SuiteSettings, DateFormatsOperations)
{
    const QStringList start = {"yyyy", "mm", "dd"};
    struct Case {
        QString name;
        // A selected value of -1 means no row is selected before the button is pressed.
        int selected; // -1: none
        const char* button;
        QString entry;
        QStringList after;
        int selectedAfter;
        QString box, caption;
    };
    const QString exists = FormatsText::Exists, illegal = FormatsText::Illegal;
    // Trace of "add trimmed": row 2 is selected and "  d-m-yy " is typed. Add trims the entry and
    // puts it at the top whatever was selected, then selects row 0 and empties the box. "duplicate
    // in other case" refuses "MM" because "mm" is listed, so the check ignores case and keeps the
    // selection on row 1.
    const QList<Case> cases = {
        {"add as typed",
         -1,
         "btnAdd",
         "MMM dd, yyyy",
         {"MMM dd, yyyy", "yyyy", "mm", "dd"},
         0,
         {},
         {}},
        {"add trimmed", 2, "btnAdd", "  d-m-yy ", {"d-m-yy", "yyyy", "mm", "dd"}, 0, {}, {}},
        {"add every legal character",
         -1,
         "btnAdd",
         "ymdhnszap -,_",
         {"ymdhnszap -,_", "yyyy", "mm", "dd"},
         0,
         {},
         {}},
        {"duplicate in other case", 1, "btnAdd", "MM", start, 1, exists,
         FormatsText::ExistsCaption},
        {"slash", -1, "btnAdd", "dd/mm/yyyy", start, -1, illegal, FormatsText::IllegalCaption},
        {"time with colon", -1, "btnAdd", "hh:nn", start, -1, illegal, FormatsText::IllegalCaption},
        {"dot", -1, "btnAdd", "yyyy.mm", start, -1, illegal, FormatsText::IllegalCaption},
        {"blank entry", -1, "btnAdd", "   ", start, -1, illegal, FormatsText::IllegalCaption},
        {"remove middle", 1, "btnRemove", {}, {"yyyy", "dd"}, 1, {}, {}},
        {"remove last", 2, "btnRemove", {}, {"yyyy", "mm"}, -1, {}, {}},
        {"remove nothing selected", -1, "btnRemove", {}, start, -1, {}, {}},
        {"up from top", 0, "btnUp", {}, start, 0, {}, {}},
        {"up", 2, "btnUp", {}, {"yyyy", "dd", "mm"}, 1, {}, {}},
        {"down", 0, "btnDown", {}, {"mm", "yyyy", "dd"}, 1, {}, {}},
        {"down from bottom", 2, "btnDown", {}, start, 2, {}, {}},
        {"move nothing selected", -1, "btnDown", {}, start, -1, {}, {}},
        {"clear all", 1, "btnClear", {}, {}, -1, {}, {}},
    };
    // Each case gets a fresh window, so every case starts from the fixture's three formats.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtFormats));
        w.FormShow();
        auto* list = child<QListWidget>(w, "lbDateFormats");
        // setCurrentRow(-1) alone may leave a selected item behind, so the selection is cleared
        // explicitly for the no-selection cases.
        list->setCurrentRow(c.selected);
        if (c.selected < 0)
            list->clearSelection();
        child<QLineEdit>(w, "edtDate")->setText(c.entry);
        // Only refusals script a box. Any unexpected box shown by the click fails verifyAndReset.
        if (!c.box.isEmpty())
            test::messages().expect(c.box, IDOK, c.caption);
        click(w, c.button);
        test::messages().verifyAndReset();
        EXPECT_EQ(formats(w), c.after);
        const QList<QListWidgetItem*> selected = list->selectedItems();
        // selectedItems is empty when nothing is selected, and that is reported as -1 to match the
        // table.
        EXPECT_EQ(selected.isEmpty() ? -1 : list->row(selected.first()), c.selectedAfter);
        // An accepted entry empties the box; a refused one stays for mending.
        if (QString(c.button) == "btnAdd") {
            EXPECT_EQ(child<QLineEdit>(w, "edtDate")->text(),
                      c.box.isEmpty() ? QString() : c.entry);
        }
    }
    // Pins the exact wording the Illegal message carries.
    EXPECT_EQ(QStringLiteral("You have entered and illegal character for a date format."), illegal);
}

TEST_F(SuiteSettings, DateFormatsDefaultsAndEmptyLoad)
{
    // A stored list of nothing but blanks and a line break counts as empty.
    GetCOMData().DateFormatsText = QStringLiteral("  \r\n ");
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtFormats));
    const QStringList builtIn = formats(w);
    // An empty stored list is replaced by the 27 built-in formats, and the stored text becomes
    // DefaultDateFormats().
    ASSERT_EQ(builtIn.size(), 27);
    EXPECT_EQ(builtIn.first(), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(builtIn[4], QStringLiteral("mmm d, yyyy"));
    EXPECT_EQ(builtIn.last(), QStringLiteral("dd"));
    EXPECT_EQ(GetCOMData().DateFormatsText, DefaultDateFormats());

    // Reset restores the built-in list even after Clear has emptied it.
    click(w, "btnClear");
    click(w, "btnReset");
    EXPECT_EQ(formats(w), builtIn);
}

TEST_F(SuiteSettings, OkStoresOnlyEnteredPagesInTheUsersFile)
{
    int applied = 0;
    // applied counts calls to OnApplySettings, which OK makes only when it stores something.
    TSetsRec rec = request(sgtFormats);
    rec.OnApplySettings = [&applied] { ++applied; };

    // Looking without entering the page stores nothing: opening puts the
    // focus on the page list, not into the page.
    const QString before = userCOMFile();
    // The dialog is shown and activated so focus lands where opening puts it, on the page list. No
    // page control is entered, so OK must store and apply nothing.
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& d) {
        d.show();
        d.activateWindow();
        QApplication::processEvents();
        EXPECT_TRUE(child<QWidget>(d, "lbItems")->hasFocus());
        click(d, "btnOK");
        return d.result();
    });
    EXPECT_TRUE(ShowSuiteSettings(nullptr, rec));
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(userCOMFile(), before);

    // Entering is enough: the unchanged list is stored and applied.
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& d) {
        enter(child<QListWidget>(d, "lbDateFormats"));
        click(d, "btnOK");
        return d.result();
    });
    EXPECT_TRUE(ShowSuiteSettings(nullptr, rec));
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(userCOMFile().contains(QStringLiteral("yyyy\r\nmm\r\ndd")));

    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& d) {
        enter(child<QLineEdit>(d, "edtDate"));
        child<QLineEdit>(d, "edtDate")->setText(QStringLiteral("d mmm"));
        click(d, "btnAdd");
        click(d, "btnOK");
        return d.result();
    });
    EXPECT_TRUE(ShowSuiteSettings(nullptr, rec));
    EXPECT_EQ(applied, 2);
    // The added format goes first, and the list is kept as CRLF-joined text.
    EXPECT_EQ(GetCOMData().DateFormatsText, QStringLiteral("d mmm\r\nyyyy\r\nmm\r\ndd"));
    // Reloading from disk shows the new list reached the file and not just memory.
    GetSettings().LoadSettings(itCOMData);
    EXPECT_EQ(
        GetCOMData().DateFormatsText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).first(),
        QStringLiteral("d mmm"));
}

// Another program saved the settings after this one loaded them: OK writes
// what the window changed over the file as it is now, so the other
// program's keys stay.
TEST_F(SuiteSettings, OkKeepsWhatAnotherProgramSavedMeanwhile)
{
    GetSettings().LoadSettings(itCOMData);
    // A second data model on the same data root acts as another program working on the same files.
    auto other = test::DataModelBuilder()
                     .dataRoot(GetDataModel().dataRoot())
                     .program(ProgramKind::Main)
                     .build();
    other->Settings().LoadSettings(itCOMData);
    // The other program stores an index root that this program never loaded.
    other->Settings().COMData.IndexRootPath = QStringLiteral("/srv/indexes");
    ASSERT_TRUE(other->Settings().SaveSettings(itCOMData));

    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& d) {
        enter(child<QLineEdit>(d, "edtDate"));
        child<QLineEdit>(d, "edtDate")->setText(QStringLiteral("d mmm"));
        click(d, "btnAdd");
        click(d, "btnOK");
        return d.result();
    });
    EXPECT_TRUE(ShowSuiteSettings(nullptr, request(sgtFormats)));
    TCOMData saved;
    // The file is parsed afresh, so both the other program's key and the window's new first format
    // are checked as stored.
    TextToCOMData(userCOMFile(), saved);
    EXPECT_EQ(saved.IndexRootPath, QStringLiteral("/srv/indexes"));
    EXPECT_TRUE(saved.DateFormatsText.startsWith(QStringLiteral("d mmm\r\n")))
        << saved.DateFormatsText.toStdString();
}

// Enter in the entry box does what Add does; it never reaches OK, which
// would close the window and drop the typed format. With nothing typed in
// the box, Enter is the window's again: it presses OK.
TEST_F(SuiteSettings, EnterInTheFormatBoxAddsTheFormatOrPressesOK)
{
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& d) {
        auto* entry = child<QLineEdit>(d, "edtDate");
        enter(entry);
        // The key events carry "\r" as their text, like a real Return press.
        const auto pressIn = [entry](int key) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(entry, &press);
        };
        // Each key adds its entry to the top and empties the box while the window stays open.
        // Return adds "d mmm" and then Enter adds "yy-m", so "yy-m" ends up first.
        for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
            entry->setText(key == Qt::Key_Return ? QStringLiteral("d mmm")
                                                 : QStringLiteral("yy-m"));
            pressIn(key);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(entry->text(), QString());
        }
        EXPECT_EQ(formats(d), (QStringList{"yy-m", "d mmm", "yyyy", "mm", "dd"}));
        // Blanks count as nothing typed: Add would trim them away.
        d.setResult(0);
        entry->setText(QStringLiteral("  "));
        pressIn(Qt::Key_Return);
        EXPECT_FALSE(d.isVisible()) << "OK closes the window";
        return d.result();
    });
    EXPECT_TRUE(ShowSuiteSettings(nullptr, request(sgtFormats)));
    EXPECT_TRUE(GetCOMData().DateFormatsText.startsWith(QStringLiteral("yy-m\r\nd mmm")))
        << GetCOMData().DateFormatsText.toStdString();
}

TEST_F(SuiteSettings, AdministratorStoresIntoTheGroup)
{
    // Group settings go into the shared folder, so one is set under the test root before the
    // groups are loaded.
    GetDataCore().SetSharedDir(test::tempPath(QStringLiteral("shared")));
    GetDataModel().Groups().LoadGroups();
    ASSERT_NE(GetDataModel().Groups().GroupFromID(3), nullptr);
    const QString before = userCOMFile();
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& d) {
        enter(child<QLineEdit>(d, "edtDate"));
        child<QLineEdit>(d, "edtDate")->setText(QStringLiteral("yy"));
        click(d, "btnAdd");
        click(d, "btnOK");
        return d.result();
    });
    // An administrator request for group 3 stores into that group's data.
    EXPECT_TRUE(ShowSuiteSettings(nullptr, request(sgtFormats, true, 3)));
    TCOMData group;
    GetSettings().LoadGroupCOMData(3, &group);
    EXPECT_TRUE(group.DateFormatsText.startsWith(QStringLiteral("yy\r\n")));
    // The user's own COM file must stay byte-for-byte as it was.
    EXPECT_EQ(userCOMFile(), before);
}

// Another program saved group 3 after this one loaded the groups. OK says
// the group's settings changed meanwhile and were not saved, and the window
// stays open; the next OK saves over the group as read anew, keeping what
// the other program stored.
TEST_F(SuiteSettings, AdministratorsOkOnAGroupAnotherProgramChangedOrDeletedSavesOnlyTheNextTime)
{
    loadGroups();
    std::unique_ptr<DataModel> other = otherProgram();
    other->Groups().LoadGroups();
    // The other program renames group 3 and gives it a policy that denies scanning. This program's
    // loaded copy goes stale.
    TGroup* theirs = other->Groups().GroupFromID(3);
    theirs->SetName(QStringLiteral("Accounting"));
    TPOLData policy;
    policy.DenyScanning = true;
    theirs->Data().POLDataText = POLDataToText(policy);
    ASSERT_TRUE(other->Groups().AddUpdateItem(theirs, false, false));
    const QString file = GetDataModel().Groups().GroupFromID(3)->GetDataFileName();
    // The group file's bytes are kept so the refused OK can be shown to leave them alone.
    const QByteArray stored = test::readFile(file);

    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [&](QDialog& d) {
        enter(child<QLineEdit>(d, "edtDate"));
        child<QLineEdit>(d, "edtDate")->setText(QStringLiteral("yy"));
        click(d, "btnAdd");
        // The group as it is named now.
        test::messages().expect(SaveOutcomeText::Changed.arg(SuiteSettingsText::GroupByName.arg(
                                    QStringLiteral("Accounting"))),
                                IDOK, SaveOutcomeText::ChangedCaption);
        click(d, "btnOK");
        EXPECT_NE(d.result(), QDialog::Accepted) << "the window stays open";
        EXPECT_EQ(test::messages().shown().size(), 1);
        EXPECT_EQ(test::readFile(file), stored);
        // The second OK saves over the group as read anew from disk.
        click(d, "btnOK");
        return d.result();
    });
    EXPECT_TRUE(ShowSuiteSettings(nullptr, request(sgtFormats, true, 3)));
    std::unique_ptr<DataModel> fresh = otherProgram();
    fresh->Groups().LoadGroups();
    // A fresh model reads the file from disk. The other program's name and policy survive next to
    // this window's date formats.
    const TRecGroup& now = fresh->Groups().GroupFromID(3)->Data();
    EXPECT_EQ(now.Name, QStringLiteral("Accounting"));
    EXPECT_TRUE(now.POLDataText.contains(QStringLiteral("DenyScanning=1")));
    TCOMData group;
    TextToCOMData(now.COMDataText, group, &GetDataModel());
    EXPECT_TRUE(group.DateFormatsText.startsWith(QStringLiteral("yy\r\n")));

    // Its file deleted: told, and made anew in its slot at the next OK.
    ASSERT_TRUE(QFile::remove(file));
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [&](QDialog& d) {
        d.setResult(0); // as exec() starts: the window is the one shown before
        enter(child<QLineEdit>(d, "edtDate"));
        child<QLineEdit>(d, "edtDate")->setText(QStringLiteral("yy-mm"));
        click(d, "btnAdd");
        test::messages().expect(SaveOutcomeText::Deleted.arg(SuiteSettingsText::GroupByName.arg(
                                    QStringLiteral("Accounting"))),
                                IDOK, SaveOutcomeText::ChangedCaption);
        click(d, "btnOK");
        EXPECT_NE(d.result(), QDialog::Accepted) << "the window stays open";
        // The refused OK must not have written the file back.
        EXPECT_FALSE(QFileInfo::exists(file));
        click(d, "btnOK");
        return d.result();
    });
    EXPECT_TRUE(ShowSuiteSettings(nullptr, request(sgtFormats, true, 3)));
    fresh = otherProgram();
    fresh->Groups().LoadGroups();
    // The recreated group keeps group 3's id and the name "Accounting", and holds the newly added
    // "yy-mm" first.
    EXPECT_EQ(fresh->Groups().GroupFromID(3)->Name(), QStringLiteral("Accounting"));
    TextToCOMData(fresh->Groups().GroupFromID(3)->Data().COMDataText, group, &GetDataModel());
    EXPECT_TRUE(group.DateFormatsText.startsWith(QStringLiteral("yy-mm\r\n")));
}

TEST_F(SuiteSettings, RefusalStoresNothingAndCancelReloads)
{
    // Saving first puts the fixture's three formats on disk, so a reload from the file can be
    // checked against them.
    GetSettings().SaveSettings(itCOMData);
    int applied = 0;
    TSetsRec rec = request(sgtFormats);
    rec.OnApplySettings = [&applied] { ++applied; };
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& d) {
        enter(child<QListWidget>(d, "lbDateFormats"));
        // An empty list is refused on OK with its own box, and the window stays open.
        click(d, "btnClear");
        test::messages().expect(FormatsText::Empty, IDOK, FormatsText::EmptyCaption);
        click(d, "btnOK");
        EXPECT_NE(d.result(), QDialog::Accepted) << "the window stays open";
        // Something the window stored at once (a folder choice, say).
        GetCOMData().DateFormatsText = QStringLiteral("zz");
        GetCOMData().TipsOff = true;
        click(d, "btnCancel");
        return d.result();
    });
    // Cancel returns false and applies nothing. The settings are reloaded from the file, so the
    // list is back to three formats and TipsOff is false again.
    EXPECT_FALSE(ShowSuiteSettings(nullptr, rec));
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(GetCOMData().DateFormatsText.trimmed(), QStringLiteral("yyyy\r\nmm\r\ndd"));
    EXPECT_FALSE(GetCOMData().TipsOff);
    EXPECT_TRUE(userCOMFile().contains(QStringLiteral("yyyy\r\nmm\r\ndd")));
}

// A settings file that was there but could not be read is never written
// over: OK says so, naming the file, and the window stays open with what
// was entered.
TEST_F(SuiteSettings, OkNamesTheSettingsFileItCouldNotSave)
{
    TSettings& settings = GetSettings();
    ASSERT_TRUE(settings.SaveSettings(itCOMData));
    const QString com = settings.GetSettingsFileName(itCOMData);
    const QByteArray before = test::readFile(com);
    // Something that cannot be read stands at its name while it loads; the
    // file is back by the time OK is pressed.
    const QString aside = com + QStringLiteral(".aside");
    // While the settings load, a directory stands at the file's path, so the load cannot read the
    // file. The real file is back before OK is pressed.
    ASSERT_TRUE(QFile::rename(com, aside));
    ASSERT_TRUE(QDir().mkdir(com));
    settings.LoadSettings(itCOMData);
    ASSERT_TRUE(QDir().rmdir(com));
    ASSERT_TRUE(QFile::rename(aside, com));

    int applied = 0;
    TSetsRec rec = request(sgtFormats);
    rec.OnApplySettings = [&applied] { ++applied; };
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [&](QDialog& d) {
        enter(child<QListWidget>(d, "lbDateFormats"));
        // Twice: the file stays refused until a load reads it.
        for (int press = 0; press < 2; ++press) {
            test::messages().expect(SuiteSettingsText::CouldNotSave.arg(com), IDOK,
                                    SuiteSettingsText::CouldNotSaveCaption);
            click(d, "btnOK");
            EXPECT_NE(d.result(), QDialog::Accepted) << "the window stays open";
            EXPECT_EQ(test::messages().shown().size(), press + 1);
        }
        click(d, "btnCancel");
        return d.result();
    });
    EXPECT_FALSE(ShowSuiteSettings(nullptr, rec));
    EXPECT_EQ(applied, 0);
    // The settings file on disk still holds its bytes from before the dialog.
    EXPECT_EQ(test::readFile(com), before);
}

TEST_F(SuiteSettings, ForcedFormatsAreRedForAdministratorsAndLockedOtherwise)
{
    GetCOMData().ForceDateFormats = true;
    struct Case {
        bool admin, forced;
        bool enabled, red;
    };
    // Rows are admin, forced, enabled and red. A forced list locks the page for a user without
    // colouring it, is editable and red for an administrator, and an unforced list is plain and
    // editable.
    const QList<Case> cases = {
        {false, true, false, false}, {false, false, true, false}, {true, true, true, true}};
    // One window is re-initialized for every case, so Initialize itself has to set and clear the
    // forced state.
    TfrmSuiteSettings w(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.admin << c.forced);
        GetCOMData().ForceDateFormats = c.forced;
        w.Initialize(request(sgtFormats, c.admin));
        EXPECT_EQ(child<QWidget>(w, "btnAdd")->isEnabled(), c.enabled);
        EXPECT_EQ(child<QWidget>(w, "lbDateFormats")->isEnabled(), c.enabled);
        for (const char* name : {"lblDateFormats", "lbDateFormats", "edtDate"})
            EXPECT_EQ(child<QWidget>(w, name)->property("forcedRed").toBool(), c.red) << name;
        // The administrator label shows only for administrator requests.
        EXPECT_EQ(!child<QWidget>(w, "lblAdmin")->isHidden(), c.admin);
    }
}

TEST_F(SuiteSettings, ReopensOnTheLastPageItStillLists)
{
    // The Miscellaneous page is selected and the window is then cancelled.
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& d) {
        auto& w = static_cast<TfrmSuiteSettings&>(d);
        w.SelectTab(sttMisc);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ShowSuiteSettings(nullptr, request(sgtAll)));
    // The last page is remembered even when the window is cancelled.
    EXPECT_EQ(LastSettingsTab, sttMisc);
    // sgtAll still lists Miscellaneous and reopens on it. sgtFormats does not list it, so it opens
    // on Date Formats, which then becomes the remembered page.
    for (auto [group, header] :
         {std::pair{sgtAll, " Miscellaneous"}, std::pair{sgtFormats, " Date Formats"}}) {
        test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [header](QDialog& d) {
            EXPECT_EQ(child<QLabel>(d, "lblTitle")->text(), QString::fromLatin1(header));
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(ShowSuiteSettings(nullptr, request(group)));
    }
    EXPECT_EQ(LastSettingsTab, sttFormats);
}

// On a laptop's screen at 150 % text the window with its frame fits the
// available area at its first and at its smallest size, whichever pages it
// lists; a page taller than the room scrolls to its last control, a shorter
// one shows whole, and Help, OK and Cancel stay in sight. The screen is the
// platform's own: the case runs again in a process started on it.
TEST_F(SuiteSettings, WindowWithItsFrameFitsASmallScreenAtLargeText)
{
    // Outside the virtual screen, the test reruns itself in a child process on a 1280×720 screen
    // at 144 dpi, which is 1.5 times 96, that is 150 % text.
    if (!test::onVirtualScreen()) {
        test::runOnVirtualScreen({1280, 720, 144});
        return;
    }
    // Sets up the program's own scaling before any window is built.
    InitAppCoreGlobals(); // the program's own scaling, as at its start
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // The window that opens it, framed as the platform frames windows.
    QWidget owner;
    owner.resize(avail.size() / 2);
    owner.show();
    // A widget fits whole when its visible region's bounding box is its whole rect. Any clipping
    // by the window or the scroll area shrinks that box.
    const auto fitsWhole = [](QWidget* w) {
        return w->visibleRegion().boundingRect() == w->rect();
    };
    for (const TSetsGroupTypes group : {sgtAll, sgtFormats}) {
        SCOPED_TRACE(group == sgtAll ? "every page" : "the date formats");
        const auto check = [&](QDialog& d) {
            auto& w = static_cast<TfrmSuiteSettings&>(d);
            d.show();
            QApplication::processEvents();
            // The frame margins are the gaps between the client geometry and the frame geometry on
            // each side.
            const QMargins frame(d.geometry().left() - d.frameGeometry().left(),
                                 d.geometry().top() - d.frameGeometry().top(),
                                 d.frameGeometry().right() - d.geometry().right(),
                                 d.frameGeometry().bottom() - d.geometry().bottom());
            EXPECT_FALSE(frame.isNull()) << "the platform frames the window";
            EXPECT_TRUE(avail.contains(d.frameGeometry()));
            // The smallest size with its frame must still fit the available area, so shrinking the
            // window can never push it off the screen.
            const QSize smallest = d.minimumSize().grownBy(frame);
            EXPECT_TRUE(smallest.width() <= avail.width() && smallest.height() <= avail.height())
                << smallest.width() << "x" << smallest.height();
            for (const char* button : {"btnHelp", "btnOK", "btnCancel"})
                EXPECT_TRUE(fitsWhole(child<QWidget>(d, button))) << button;
            auto* scroll = d.findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            bool scrolls = false;
            for (const TSetsTabTypes tab : w.Tabs()) {
                w.SelectTab(tab);
                QApplication::processEvents();
                QWidget* page = w.Page(tab);
                // The control lowest on the page, as the user scrolls to it.
                QWidget* last = nullptr;
                for (QWidget* c : page->findChildren<QWidget*>()) {
                    if (!c->isVisibleTo(page) || !c->focusPolicy())
                        continue;
                    if (!last || c->mapTo(page, QPoint(0, c->height())).y() >
                                     last->mapTo(page, QPoint(0, last->height())).y())
                        last = c;
                }
                ASSERT_NE(last, nullptr) << SetsTabTitle(tab, w.Tabs()).toStdString();
                const QRect at(last->mapTo(scroll->widget(), QPoint()), last->size());
                // Margins of half the size plus one around the centre make ensureVisible scroll
                // the whole control into view, not just its centre.
                scroll->ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + 1,
                                      at.height() / 2 + 1);
                QApplication::processEvents();
                EXPECT_TRUE(fitsWhole(last)) << SetsTabTitle(tab, w.Tabs()).toStdString() << ": "
                                             << last->objectName().toStdString();
                scrolls = scrolls || scroll->verticalScrollBar()->isVisible();
                // The Date Formats page must fit without a scroll bar.
                if (tab == sttFormats)
                    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible())
                        << "a page that fits shows without scrolling";
            }
            // With every page listed, at least one page must need scrolling. The Date Formats
            // group alone never needs it.
            EXPECT_EQ(scrolls, group == sgtAll) << "some page is taller than the room";
        };
        test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [&](QDialog& d) {
            check(d);
            // The callback hides the window itself and returns Rejected in place of the modal run.
            d.hide();
            return int(QDialog::Rejected);
        });
        ShowSuiteSettings(&owner, request(group));
    }
}

TEST_F(SuiteSettings, ChangedDefaultViewerTakesTheOpenWithChoice)
{
    const QString exts =
        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\");
    // Reads value "a" of the extension's OpenWithList key under the current user's file-extension
    // settings. It gives an empty string when nothing is there.
    auto listed = [&exts](const char* ext) {
        QString value;
        RegReadString(HKEY_CURRENT_USER,
                      exts + QLatin1String(ext) + QStringLiteral("\\OpenWithList"),
                      QStringLiteral("a"), value);
        return value;
    };
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& d) {
        enter(child<QListWidget>(d, "lbDateFormats"));
        // What the General page stores for "default TIF viewer".
        GetCOMData().DefaultTIF = true;
        click(d, "btnOK");
        return d.result();
    });
    EXPECT_TRUE(ShowSuiteSettings(nullptr, request(sgtFormats)));
    // OK puts the program into the open-with list of .tif and .tiff only. .pdf gets nothing.
    EXPECT_EQ(listed(".tif"), QStringLiteral("Quillstack.exe"));
    EXPECT_EQ(listed(".tiff"), QStringLiteral("Quillstack.exe"));
    EXPECT_EQ(listed(".pdf"), QString());
}

TEST_F(SuiteSettings, NamingEditorEditsDateFormatsThroughTheWindow)
{
    GetSettings().SaveSettings(itCOMData);
    // The Today field gives three date options, taken from the date formats.
    TfrmNamingsAdd editor(nullptr, GetNamings().CreateTemp(), nodAdd, {}, false);
    editor.findChild<QRadioButton*>(QStringLiteral("rbToday"))->click();
    auto* options = editor.findChild<QListWidget*>(QStringLiteral("lbFieldOptions"));
    auto* link = editor.findChild<QLabel*>(QStringLiteral("lblEditDates"));
    ASSERT_EQ(options->count(), 3);

    for (bool ok : {false, true}) {
        // The editor's link opens the settings window with only the Date Formats page. "d-m" is
        // added there and the window is then cancelled or confirmed.
        test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [ok](QDialog& d) {
            EXPECT_EQ(rows(d), QStringList({" Date Formats"}));
            enter(child<QLineEdit>(d, "edtDate"));
            child<QLineEdit>(d, "edtDate")->setText(QStringLiteral("d-m"));
            click(d, "btnAdd");
            click(d, ok ? "btnOK" : "btnCancel");
            return d.result();
        });
        // The link is activated by emitting its signal, so no click on the label is needed.
        emit link->linkActivated(QStringLiteral("#"));
        test::dialogs().verifyAndReset();
        // Listed again only after OK.
        EXPECT_EQ(options->count(), ok ? 4 : 3);
        EXPECT_EQ(options->item(0)->text(), ok ? QStringLiteral("d-m") : QStringLiteral("yyyy"));
    }
}

// A page made of one control of each binding kind.
class BindingPage : public TSettingsPage {
public:
    // Builds one control per binding kind and names each control after the field it binds.
    // FBindings then maps those names to TCOMData fields, which Load and Save go through.
    explicit BindingPage(TfrmSuiteSettings& AForm) : TSettingsPage(AForm, sttGeneral)
    {
        auto* layout = new QVBoxLayout(this);
        auto add = [this, layout](QWidget* w, const char* name) {
            w->setObjectName(QString::fromLatin1(name));
            layout->addWidget(w);
        };
        add(new QCheckBox(this), "cbxTipsOff");
        add(new QCheckBox(this), "cbxEmailTagLine");
        auto* layouts = new QComboBox(this);
        layouts->addItems({"Manage", "Edit", "Inbox"});
        add(layouts, "rgStartupLayout");
        for (const char* name : {"rbOpen0", "rbOpen1", "rbOpen2"})
            add(new QRadioButton(this), name);
        auto* digits = new QComboBox(this);
        digits->addItems({"1", "01", "001"});
        add(digits, "cbVersionIncrement");
        auto* engines = new QComboBox(this);
        engines->addItems({"DtSearch", "Windows Search"});
        add(engines, "cbSearchEngine");
        auto* hours = new QSpinBox(this);
        hours->setRange(1, 48);
        add(hours, "edtIndexInterval");
        add(new QLineEdit(this), "edtCabRootPath");
        add(new QPlainTextEdit(this), "memFileFilters");
        add(new QLabel(this), "lblExpModeStart");
        auto* modes = new QComboBox(this);
        modes->addItems({"Cabinet", "Explorer"});
        add(modes, "rgExpModeStart");
        using B = TSettingsBinding;
        // checkInverted ticks its box when NoEmailTagLine is false. rowPlusOne shows value minus
        // one as the row. mappedRow shows stored 2 as row 0 and stored 0 as row 1. trimmedText
        // trims only on save. The last binding goes grey and red under ForceStartupMode, together
        // with its label, and saves only while enabled.
        FBindings = {
            B::check("cbxTipsOff", comBool(&TCOMData::TipsOff)),
            B::checkInverted("cbxEmailTagLine", comBool(&TCOMData::NoEmailTagLine)),
            B::row({"rgStartupLayout"}, comInt(&TCOMData::StartupLayout)),
            B::row({"rbOpen0", "rbOpen1", "rbOpen2"}, comInt(&TCOMData::PDFOpenID)),
            B::rowPlusOne("cbVersionIncrement", comInt(&TCOMData::VersionIncrement)),
            B::mappedRow({"cbSearchEngine"}, comInt(&TCOMData::SearchEngine), {2, 0}),
            B::number("edtIndexInterval", comInt(&TCOMData::IndexInterval)),
            B::trimmedText("edtCabRootPath", comText(&TCOMData::CabRootPath)),
            B::text("memFileFilters", comText(&TCOMData::FileFilters)),
            B::row({"rgExpModeStart"}, comInt(&TCOMData::StartupMode))
                .forced(&TCOMData::ForceStartupMode, {"lblExpModeStart"})
                .whileEnabled(),
        };
    }
};

TEST_F(SuiteSettings, BindingTableLoadsClampsAndSaves)
{
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtFormats));
    BindingPage page(w);
    auto* layouts = page.findChild<QComboBox*>(QStringLiteral("rgStartupLayout"));
    auto* digits = page.findChild<QComboBox*>(QStringLiteral("cbVersionIncrement"));
    auto* engines = page.findChild<QComboBox*>(QStringLiteral("cbSearchEngine"));
    auto* modes = page.findChild<QComboBox*>(QStringLiteral("rgExpModeStart"));
    auto radio = [&page](int i) {
        return page.findChild<QRadioButton*>(QStringLiteral("rbOpen%1").arg(i))->isChecked();
    };
    struct Case {
        int stored, layoutRow, radioRow, digitsRow, engineRow;
    };
    // Numbers beyond the rows are clamped on load, never refused.
    const QList<Case> cases = {{7, 2, 2, 2, 0}, {-1, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, {2, 2, 2, 1, 0}};
    TCOMData& com = GetCOMData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // All four number fields get the same stored value in each case.
        com.StartupLayout = com.PDFOpenID = com.VersionIncrement = com.SearchEngine = c.stored;
        page.Load();
        EXPECT_EQ(layouts->currentIndex(), c.layoutRow);
        EXPECT_TRUE(radio(c.radioRow));
        EXPECT_EQ(digits->currentIndex(), c.digitsRow);
        EXPECT_EQ(engines->currentIndex(), c.engineRow);
    }

    com.TipsOff = true;
    com.NoEmailTagLine = true;
    com.IndexInterval = 12;
    com.CabRootPath = QStringLiteral(" /srv/cabinets ");
    com.FileFilters = QStringLiteral(" *.tmp\n");
    com.StartupMode = 1;
    page.Load();
    EXPECT_TRUE(page.findChild<QCheckBox*>(QStringLiteral("cbxTipsOff"))->isChecked());
    // NoEmailTagLine set true leaves the inverted box unticked.
    EXPECT_FALSE(page.findChild<QCheckBox*>(QStringLiteral("cbxEmailTagLine"))->isChecked());
    EXPECT_EQ(page.findChild<QSpinBox*>(QStringLiteral("edtIndexInterval"))->value(), 12);
    // Load shows the path untrimmed, spaces and all.
    EXPECT_EQ(page.findChild<QLineEdit*>(QStringLiteral("edtCabRootPath"))->text(),
              com.CabRootPath);
    EXPECT_EQ(modes->currentIndex(), 1);

    page.findChild<QCheckBox*>(QStringLiteral("cbxTipsOff"))->setChecked(false);
    page.findChild<QCheckBox*>(QStringLiteral("cbxEmailTagLine"))->setChecked(true);
    layouts->setCurrentIndex(1);
    page.findChild<QRadioButton*>(QStringLiteral("rbOpen1"))->setChecked(true);
    digits->setCurrentIndex(2);
    engines->setCurrentIndex(0);
    page.findChild<QSpinBox*>(QStringLiteral("edtIndexInterval"))->setValue(30);
    modes->setCurrentIndex(0);
    // Row 2 of the digits saves 3, row 0 of the engines saves the mapped 2, and the path loses its
    // spaces.
    page.Save();
    EXPECT_FALSE(com.TipsOff);
    EXPECT_FALSE(com.NoEmailTagLine);
    EXPECT_EQ(com.StartupLayout, 1);
    EXPECT_EQ(com.PDFOpenID, 1);
    EXPECT_EQ(com.VersionIncrement, 3);
    EXPECT_EQ(com.SearchEngine, 2);
    EXPECT_EQ(com.IndexInterval, 30);
    EXPECT_EQ(com.CabRootPath, QStringLiteral("/srv/cabinets"));
    EXPECT_EQ(com.FileFilters, QStringLiteral(" *.tmp\n")) << "text kept untrimmed";
    EXPECT_EQ(com.StartupMode, 0);
}

TEST_F(SuiteSettings, ForcedBindingIsRedForAdministratorsAndKeptWhileLocked)
{
    struct Case {
        bool admin, forced;
        bool enabled, red;
        int saved; // StartupMode after choosing row 0 of a stored 1
    };
    // A user under a forced mode cannot change the control, so Save keeps the stored 1. An
    // administrator sees the control red but may still save row 0.
    const QList<Case> cases = {
        {false, false, true, false, 0},
        {false, true, false, false, 1},
        {true, true, true, true, 0},
    };
    TfrmSuiteSettings w(nullptr);
    // The page is built on a window that has not been initialized yet. Each case's Initialize then
    // sets the administrator flag the page reads.
    BindingPage page(w);
    auto* modes = page.findChild<QComboBox*>(QStringLiteral("rgExpModeStart"));
    auto* label = page.findChild<QLabel*>(QStringLiteral("lblExpModeStart"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.admin << c.forced);
        GetCOMData().ForceStartupMode = c.forced;
        GetCOMData().StartupMode = 1;
        w.Initialize(request(sgtFormats, c.admin));
        page.Load();
        EXPECT_EQ(modes->isEnabled(), c.enabled);
        EXPECT_EQ(label->isEnabled(), c.enabled);
        EXPECT_EQ(modes->property("forcedRed").toBool(), c.red);
        EXPECT_EQ(label->property("forcedRed").toBool(), c.red);
        // The label's text colour, not just its property, turns red when the forced state is
        // shown.
        EXPECT_EQ(label->palette().color(QPalette::WindowText) == QColor(Qt::red), c.red);
        modes->setCurrentIndex(0);
        page.Save();
        EXPECT_EQ(GetCOMData().StartupMode, c.saved);
    }
}

TEST_F(SuiteSettings, ClosingTheWindowClosesTheAgentHard)
{
    QList<bool> calls;
    TSetsRec rec = request(sgtFormats);
    // Every call is recorded with its hard-close flag.
    rec.OnCloseVellAgent = [&calls](bool AHardClose) { calls << AHardClose; };
    TfrmSuiteSettings w(nullptr);
    w.Initialize(rec);
    w.show();
    w.close();
    // Closing the shown window calls the agent callback exactly once, asking for a hard close.
    EXPECT_EQ(calls, QList<bool>({true}));
}

} // namespace
} // namespace qs
