// The Search, DtSearch and Preview pages of the settings window.
#include "SettingsPagesFixture.h"

#include "data/cabinets/Cabinets.h"
#include "dialogs/SaveOutcomeBox.h"
#include "dialogs/settings/SettingsIndexerPage.h"
#include "dialogs/settings/SettingsPreviewPage.h"
#include "dialogs/settings/SettingsSearchPage.h"
#include "frame/AppCoreEnvironment.h"
#include "support/ReadOnlyFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>

#include <functional>

namespace qs {
namespace {

using test::child;

using test::comboRows;
using test::SettingsPagesFixture;

// Plain fixture; each test chooses its own components.
class SearchPages : public SettingsPagesFixture {};

TEST_F(SearchPages, PagesStoreWhatTheyLoaded)
{
    // All components are installed so that the Search, Indexer and Preview pages all exist for the
    // round trip.
    components.all();
    const QString root1 = test::tempPath(QStringLiteral("idx1"));
    const QString root2 = test::tempPath(QStringLiteral("idx2"));
    const QList<RoundTrip> cases = {
        {sttSearch,
         [](TCOMData& c, int v) {
             // 1 and 50000 are two different limits for the search page's hit limit.
             c.SearchLimit = v == 1 ? 1 : 50000;
             c.DtSearch = v == 1;
             // In this settings field, 0 stands for DtSearch and 1 for Windows Search (see the
             // engine list cases below).
             c.SearchEngine = v == 1 ? 0 : 1;
         }},
        {sttIndexer,
         [&](TCOMData& c, int v) {
             c.IndexAutoDisabled = v == 1;
             // v - 1 gives 0 for variant 1 and 1 for variant 2, the hours and time options.
             // SearchPDFHits below is filled the same way, with 0 and 1.
             c.IndexAutoOption = v - 1;
             c.IndexInterval = v == 1 ? 1 : 48;
             // Both times are written as "h:mm AM/PM". Save writes that same form ("6:05 AM"
             // below), so a loaded time comes back unchanged.
             c.IndexTime = v == 1 ? QStringLiteral("3:15 AM") : QStringLiteral("11:45 PM");
             // Two temporary folders, captured by reference. The root changes between variants
             // without pointing at a folder the indexer page would question.
             c.IndexRootPath = v == 1 ? root1 : root2;
             c.IndexNetworkRootPath = v == 1 ? QStringLiteral("/net/a") : QString();
             c.IndexExcludes = v == 1 ? QStringLiteral("exe,dll") : QStringLiteral("mp3");
             c.SearchPDFHits = v - 1;
         }},
        {sttPreview,
         [](TCOMData& c, int v) {
             // Values the installed viewers all offer, so no combo falls back and rewrites them.
             c.ViewerLoc = v == 1 ? 0 : 2;
             c.ViewerPDF = v == 1 ? 3 : 0;
             c.ViewerMain = v == 1 ? 0 : 2;
             c.ViewerFormat = v == 1 ? 2 : 1;
             c.ViewerExcludes = v == 1 ? QStringLiteral("doc, xls") : QString();
         }},
    };
    expectRoundTrips(cases);
}

TEST_F(SearchPages, EngineListFollowsComponentsAndTheDtSearchSwitch)
{
    struct Case {
        bool windowsSearch, dtSearch, enabled;
        int stored;
        QStringList rows;
        int row, saved;
    };
    // Each case gives the installed engines, the DtSearch switch, the stored engine, and the
    // expected rows, shown row and saved value. Stored 0 shows "DtSearch", at row 1 after "Windows
    // Search". With the switch off only "Windows Search" is listed and 1 is saved. With neither
    // engine installed the list is empty, shows row -1 and saves 0.
    const QList<Case> cases = {
        {true, true, true, 0, {"Windows Search", "DtSearch"}, 1, 0},
        {true, true, true, 1, {"Windows Search", "DtSearch"}, 0, 1},
        {true, true, false, 0, {"Windows Search"}, 0, 1},
        {false, true, true, 1, {"DtSearch"}, 0, 0},
        {false, false, true, 1, {}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowsSearch << c.dtSearch << c.enabled << c.stored);
        components.installed.clear();
        if (c.windowsSearch)
            components.installed << Component::WindowsSearch;
        if (c.dtSearch)
            components.installed << Component::DtSearch;
        GetCOMData().DtSearch = c.enabled;
        GetCOMData().SearchEngine = c.stored;
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtAll));
        auto* engines = child<QComboBox>(w, "cbSearchEngine");
        EXPECT_EQ(comboRows(engines), c.rows);
        EXPECT_EQ(engines->currentIndex(), c.row);
        // -5 is stored before Save, so the checked value must come from the page and not from the
        // setting left from loading.
        GetCOMData().SearchEngine = -5;
        w.Page(sttSearch)->Save();
        EXPECT_EQ(GetCOMData().SearchEngine, c.saved);
    }
}

TEST_F(SearchPages, UncheckingDtSearchUnlistsItsPageAtOnce)
{
    components.all();
    GetCOMData().DtSearch = true;
    GetCOMData().SearchEngine = 0;
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtQuillstack));
    w.SelectTab(sttSearch);
    auto* box = child<QCheckBox>(w, "cbxDtSearch");
    auto* engines = child<QComboBox>(w, "cbSearchEngine");
    // The indexer tab sits right after the search tab. The checks below expect it to disappear on
    // unchecking and come back at the same place.
    const int search = w.IndexOfTab(sttSearch);
    ASSERT_EQ(w.IndexOfTab(sttIndexer), search + 1);
    EXPECT_EQ(engines->currentText(), QStringLiteral("DtSearch"));

    // Unchecking takes the indexer tab out of the list at once, before any save, and drops
    // "DtSearch" from the engines. The only row left, "Windows Search", is selected.
    box->click();
    EXPECT_EQ(w.IndexOfTab(sttIndexer), -1);
    EXPECT_EQ(comboRows(engines), QStringList({"Windows Search"}));
    EXPECT_EQ(engines->currentIndex(), 0);

    // Checking again puts the tab back at search + 1 and reselects "DtSearch", as stored engine 0
    // requires.
    box->click();
    EXPECT_EQ(w.IndexOfTab(sttIndexer), search + 1);
    EXPECT_EQ(engines->currentText(), QStringLiteral("DtSearch"));
}

TEST_F(SearchPages, DtSearchSwitchIsLockedWhereIndexingIsNot)
{
    components.all();
    struct Case {
        bool admin, forceNetworkRoot, denyIndexing, stored;
        bool enabled, checked;
    };
    // For a user, a forced network root or a denied indexer locks the switch and shows it checked,
    // whatever is stored. An administrator always gets an enabled switch showing the stored value,
    // even with both locks set.
    const QList<Case> cases = {
        {false, false, false, false, true, false}, {false, true, false, false, false, true},
        {false, false, true, false, false, true},  {true, true, true, false, true, false},
        {true, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.admin << c.forceNetworkRoot << c.denyIndexing);
        GetCOMData().ForceIndexNetworkRootPath = c.forceNetworkRoot;
        GetCOMData().DtSearch = c.stored;
        GetPOLData().DenyIndexing = c.denyIndexing;
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtQuillstack, c.admin));
        auto* box = child<QCheckBox>(w, "cbxDtSearch");
        EXPECT_EQ(box->isEnabled(), c.enabled);
        EXPECT_EQ(box->isChecked(), c.checked);
    }
}

// Holds one settings window for each test. open() can run Initialize again on the same window, so
// widget pointers taken before a reopen still name the same controls.
class IndexerPage : public SettingsPagesFixture {
protected:
    void SetUp() override
    {
        SettingsPagesFixture::SetUp();
        components.all();
        // Every indexer test needs the DtSearch component, or the indexer page would not be
        // offered.
        window = std::make_unique<TfrmSuiteSettings>(nullptr);
    }
    void TearDown() override
    {
        // The window is destroyed here, before the base fixture's own teardown runs.
        window.reset();
        SettingsPagesFixture::TearDown();
    }
    // Runs FormShow after Initialize, so the page is in the state it has when the window is shown,
    // and returns the indexer page.
    TSettingsIndexerPage& open(bool AAdmin = false)
    {
        window->Initialize(request(sgtIndexer, AAdmin));
        window->FormShow();
        return *static_cast<TSettingsIndexerPage*>(window->Page(sttIndexer));
    }
    QWidget* control(const char* AName) { return child<QWidget>(*window, AName); }

    std::unique_ptr<TfrmSuiteSettings> window;
};

TEST_F(IndexerPage, HoursBoxRewritesEveryEdit)
{
    GetCOMData().IndexAutoDisabled = false;
    // Option 0 is the hours schedule, which enables the hours box and its arrows.
    GetCOMData().IndexAutoOption = 0;
    TSettingsIndexerPage& page = open();
    auto* hours = child<QLineEdit>(*window, "edtIndexInterval");
    struct Case {
        QString typed, shown;
    };
    // Letters count as 3, numbers are held to 1..48.
    const QList<Case> cases = {{"12", "12"}, {"99", "48"}, {"0", "1"},  {"-4", "1"},
                               {"abc", "3"}, {"", "3"},    {"7x", "3"}, {"48", "48"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        hours->setText(c.typed);
        EXPECT_EQ(hours->text(), c.shown);
    }
    // The arrows step by one and stop at the limits: 47 up gives 48, 48 up stays 48, 2 down gives
    // 1, and 1 down stays 1.
    struct Step {
        QString start;
        const char* button;
        QString shown;
    };
    const QList<Step> steps = {{"47", "btnIndexIntervalUp", "48"},
                               {"48", "btnIndexIntervalUp", "48"},
                               {"2", "btnIndexIntervalDown", "1"},
                               {"1", "btnIndexIntervalDown", "1"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.start.toStdString() + s.button);
        hours->setText(s.start);
        child<QToolButton>(*window, s.button)->click();
        EXPECT_EQ(hours->text(), s.shown);
    }
    // Zeroed first, so the 30 read back can only come from Save.
    GetCOMData().IndexInterval = 0;
    hours->setText(QStringLiteral("30"));
    page.Save();
    EXPECT_EQ(GetCOMData().IndexInterval, 30);
    // A stored number out of range shows clamped.
    GetCOMData().IndexInterval = 200;
    // Reopening the same window reloads the page from the settings and shows the stored 200
    // clamped to 48.
    open();
    EXPECT_EQ(hours->text(), QStringLiteral("48"));
}

TEST_F(IndexerPage, ScheduleRuleAndStatusLabel)
{
    struct Case {
        bool disabled;
        int option;
        bool hours, time, cabinets;
        QString status;
        QColor colour;
    };
    // Option 0 enables the hours controls, and any other option enables the time, including an
    // unknown 5. Switching the indexer off disables both, the cabinet list and the option buttons.
    // It also turns the status into "Disabled" in dark red instead of "Enabled" in green.
    const QList<Case> cases = {
        {false, 0, true, false, true, "Enabled", QColor(0, 128, 0)},
        {false, 1, false, true, true, "Enabled", QColor(0, 128, 0)},
        {true, 0, false, false, false, "Disabled", QColor(128, 0, 0)},
        {true, 1, false, false, false, "Disabled", QColor(128, 0, 0)},
        {false, 5, false, true, true, "Enabled", QColor(0, 128, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.disabled << c.option);
        GetCOMData().IndexAutoDisabled = c.disabled;
        GetCOMData().IndexAutoOption = c.option;
        TSettingsIndexerPage& page = open();
        EXPECT_EQ(control("edtIndexInterval")->isEnabled(), c.hours);
        EXPECT_EQ(control("btnIndexIntervalUp")->isEnabled(), c.hours);
        EXPECT_EQ(control("dtedtIndexTime")->isEnabled(), c.time);
        EXPECT_EQ(control("lbAutoCabinets")->isEnabled(), c.cabinets);
        EXPECT_EQ(control("rbIndexAutoOption0")->isEnabled(), c.cabinets);
        EXPECT_EQ(page.StatusLabel()->text(), c.status);
        EXPECT_EQ(page.StatusLabel()->palette().color(QPalette::WindowText), c.colour);
    }
    // Switching the indexer off and on by hand runs the same rule.
    auto* box = child<QCheckBox>(*window, "cbxAutoIndexEnabled");
    // The window is still in the last case's state (enabled, option 5), so this click switches the
    // indexer off.
    box->click();
    EXPECT_FALSE(control("dtedtIndexTime")->isEnabled());
    EXPECT_EQ(static_cast<TSettingsIndexerPage*>(window->Page(sttIndexer))->StatusLabel()->text(),
              QStringLiteral("Disabled"));
    // Switching it back on restores option 5's rule, time on and hours off, until the hours option
    // is chosen by hand.
    box->click();
    EXPECT_TRUE(control("dtedtIndexTime")->isEnabled());
    EXPECT_FALSE(control("edtIndexInterval")->isEnabled());
    child<QRadioButton>(*window, "rbIndexAutoOption0")->click();
    EXPECT_TRUE(control("edtIndexInterval")->isEnabled());
    EXPECT_FALSE(control("dtedtIndexTime")->isEnabled());
}

TEST_F(IndexerPage, AgentPageMirrorsTheIndexerAndShowsTheNextRun)
{
    GetCOMData().IndexAutoDisabled = false;
    TSetsRec rec = request(sgtVellAgent);
    // The handler gives the next run time. The agent page shows it in the locale's short time
    // format.
    rec.OnUpdateNextIndexTime = [](QTime& ATime) { ATime = QTime(14, 30); };
    window->Initialize(rec);
    // The agent request also lists the indexer tab, which the second half switches between.
    ASSERT_GE(window->IndexOfTab(sttIndexer), 0);
    window->SelectTab(sttVellAgent);
    auto* status = child<QLabel>(*window, "lblAgentIndexStatus");
    auto* next = child<QLabel>(*window, "lblNextIndex");
    EXPECT_EQ(status->text(), QStringLiteral("Enabled"));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(next->text(), QLocale().toString(QTime(14, 30), QLocale::ShortFormat));

    // Switching the indexer off on its page follows on the agent page.
    window->SelectTab(sttIndexer);
    child<QCheckBox>(*window, "cbxAutoIndexEnabled")->click();
    // The agent labels follow the indexer checkbox without a save: "Disabled" in dark red, and
    // "NA" in place of a next run time.
    window->SelectTab(sttVellAgent);
    EXPECT_EQ(status->text(), QStringLiteral("Disabled"));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_EQ(next->text(), QStringLiteral("NA"));
}

TEST_F(IndexerPage, TimeTextParsesOrFallsBackToTwo)
{
    struct Case {
        QString text;
        QTime time;
    };
    // Anything that does not parse falls back to 2:00, whether empty, a word or an hour of 25.
    // Both cases of AM/PM are read, 24-hour text is read too, and seconds are kept, so "12:05:30
    // AM" is 00:05:30.
    const QList<Case> cases = {{"", QTime(2, 0)},          {"soon", QTime(2, 0)},
                               {"3:15 PM", QTime(15, 15)}, {"3:15 pm", QTime(15, 15)},
                               {"14:30", QTime(14, 30)},   {"12:05:30 AM", QTime(0, 5, 30)},
                               {"25:00", QTime(2, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TSettingsIndexerPage::ParseIndexTime(c.text), c.time);
    }
    GetCOMData().IndexTime = QStringLiteral("9:40 PM");
    TSettingsIndexerPage& page = open();
    EXPECT_EQ(child<QTimeEdit>(*window, "dtedtIndexTime")->time(), QTime(21, 40));
    child<QTimeEdit>(*window, "dtedtIndexTime")->setTime(QTime(6, 5));
    page.Save();
    // Save writes the 12-hour form with no leading zero on the hour: 06:05 becomes "6:05 AM".
    EXPECT_EQ(GetCOMData().IndexTime, QStringLiteral("6:05 AM"));
}

TEST_F(IndexerPage, CabinetListCheckAllAndSave)
{
    TCabinets& cabs = GetCabinets();
    // Two cabinets, and only Beta has AutoIndex. The list rows are expected in the cabinets' own
    // order, so rows are looked up by IndexOf.
    ASSERT_NE(cabs.AddCabinet("Alpha", test::tempPath("cabs/Alpha"), 0, false), nullptr);
    ASSERT_NE(cabs.AddCabinet("Beta", test::tempPath("cabs/Beta"), 0, false), nullptr);
    cabs.Get_Item(QStringLiteral("Beta"))->Data().AutoIndex = true;
    GetCOMData().IndexAutoDisabled = false;
    TSettingsIndexerPage& page = open();
    auto* list = child<QListWidget>(*window, "lbAutoCabinets");
    ASSERT_EQ(list->count(), cabs.Count());
    const int alpha = cabs.IndexOf(QStringLiteral("Alpha"));
    const int beta = cabs.IndexOf(QStringLiteral("Beta"));
    EXPECT_EQ(list->item(alpha)->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(list->item(alpha)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(beta)->checkState(), Qt::Checked);
    EXPECT_TRUE(list->item(alpha)->flags() & Qt::ItemIsEnabled);

    // The links are driven by emitting linkActivated directly. "#" is an arbitrary link text.
    emit child<QLabel>(*window, "lblCheckAll")->linkActivated(QStringLiteral("#"));
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
    emit child<QLabel>(*window, "lblUncheckAll")->linkActivated(QStringLiteral("#"));
    // After unchecking every row, only Alpha is ticked again. Save must therefore turn Beta's
    // AutoIndex off as well as Alpha's on.
    list->item(alpha)->setCheckState(Qt::Checked);
    page.Save();
    EXPECT_TRUE(cabs.Get_Item(QStringLiteral("Alpha"))->Data().AutoIndex);
    EXPECT_FALSE(cabs.Get_Item(QStringLiteral("Beta"))->Data().AutoIndex);
    // Stored with the cabinet, not only in memory.
    cabs.LoadCabinets();
    EXPECT_TRUE(cabs.Get_Item(QStringLiteral("Alpha"))->Data().AutoIndex);
    EXPECT_FALSE(cabs.Get_Item(QStringLiteral("Beta"))->Data().AutoIndex);

    // Rows are disabled with the indexer.
    child<QCheckBox>(*window, "cbxAutoIndexEnabled")->click();
    EXPECT_FALSE(list->item(alpha)->flags() & Qt::ItemIsEnabled);
}

// A cabinet whose file cannot be written: OK names it with its file and
// keeps the window open, the cabinet as its file has it; the next OK, once
// the file can be written, stores the choice.
TEST_F(IndexerPage, OkKeepsTheWindowOpenWhileACabinetCannotBeSaved)
{
    TCabinets& cabs = GetCabinets();
    TCabinet* alpha = cabs.AddCabinet("Alpha", test::tempPath("cabs/Alpha"), 0, false);
    ASSERT_NE(alpha, nullptr);
    GetCOMData().IndexAutoDisabled = false;
    GetCOMData().IndexRootPath = test::tempPath(QStringLiteral("indexes"));
    QDir().mkpath(GetCOMData().IndexRootPath);
    open();
    window->SelectTab(sttIndexer);
    window->MarkCurrentPageChanged();
    child<QListWidget>(*window, "lbAutoCabinets")->item(0)->setCheckState(Qt::Checked);
    {
        // The cabinets' settings folder is read-only only within this block. When the block ends
        // it can be written again, and the second OK below succeeds.
        test::ReadOnlyFolder readOnly(cabs.GetSettingsDir(false, false));
        if (!readOnly.readOnly())
            GTEST_SKIP() << "no read-only folder here (root without the right to mount)";
        // The expected box quotes the cabinet name and names its data file, and OK is its answer.
        test::messages().expect(SaveOutcomeText::CouldNotSave.arg(QStringLiteral("\"Alpha\""),
                                                                  alpha->GetDataFileName()),
                                IDOK, SaveOutcomeText::CouldNotSaveCaption);
        child<QPushButton>(*window, "btnOK")->click();
        test::messages().verifyAndReset();
        EXPECT_NE(window->result(), QDialog::Accepted) << "the window stays open";
        // After the failed save, the cabinet in memory keeps its old AutoIndex, as its file has
        // it.
        EXPECT_FALSE(alpha->Data().AutoIndex);
    }
    child<QPushButton>(*window, "btnOK")->click();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    cabs.LoadCabinets();
    EXPECT_TRUE(cabs.Get_Item(QStringLiteral("Alpha"))->Data().AutoIndex);
}

// Other programs changed or deleted a cabinet after this one loaded it: OK
// with its AutoIndex tick changed writes nothing and says so, the window
// stays open with the tick, and the next OK saves it over what is there, or
// anew; every load lists the cabinet once, under its own name.
TEST_F(IndexerPage, OkOnACabinetAnotherProgramChangedOrDeletedSaysSoAndTheNextOkSavesIt)
{
    TCabinets& cabs = GetCabinets();
    TCabinet* alpha = cabs.AddCabinet("Alpha", test::tempPath("cabs/Alpha"), 0, false);
    ASSERT_NE(alpha, nullptr);
    GetCOMData().IndexAutoDisabled = false;
    GetCOMData().IndexRootPath = test::tempPath(QStringLiteral("indexes"));
    QDir().mkpath(GetCOMData().IndexRootPath);
    for (const Stale how : {Stale::Changed, Stale::Deleted, Stale::ThreePrograms}) {
        SCOPED_TRACE(staleName(how));
        // Each round flips the cabinet's current tick. Every OK is then a real change, even after
        // the previous round saved.
        const bool tick = !alpha->Data().AutoIndex;
        const QString file = alpha->GetDataFileName();
        // makeStale is handed a loader that fills another model's cabinets, the cabinet name, and
        // a change made to that other copy (its NoDelete flag).
        makeStale(
            how,
            [](DataModel& m) -> TDataItems& {
                m.Cabinets().LoadCabinets();
                return m.Cabinets();
            },
            QStringLiteral("Alpha"),
            [](TDataItem* theirs) { static_cast<TCabinet*>(theirs)->Data().NoDelete = true; });
        // makeStale can fail fatally. Without this return, the rest would run on a cabinet that
        // was never made stale.
        if (HasFatalFailure())
            return;
        // The file's bytes are taken before the first OK, so "nothing written" can be checked byte
        // for byte.
        const QByteArray stored = test::readFile(file);

        window = std::make_unique<TfrmSuiteSettings>(nullptr);
        open();
        window->SelectTab(sttIndexer);
        window->MarkCurrentPageChanged();
        child<QListWidget>(*window, "lbAutoCabinets")
            ->item(0)
            ->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
        const QString named = QStringLiteral("\"Alpha\"");
        // A deleted cabinet gets the Deleted text and a changed one the Changed text, both under
        // the same caption.
        test::messages().expect(how == Stale::Deleted ? SaveOutcomeText::Deleted.arg(named)
                                                      : SaveOutcomeText::Changed.arg(named),
                                IDOK, SaveOutcomeText::ChangedCaption);
        child<QPushButton>(*window, "btnOK")->click();
        test::messages().verifyAndReset();
        EXPECT_NE(window->result(), QDialog::Accepted) << "the window stays open";
        EXPECT_EQ(test::readFile(file), stored) << "nothing written";
        // The second OK saves over the other program's file, or writes the file anew when it was
        // deleted, and the window is accepted.
        child<QPushButton>(*window, "btnOK")->click();
        EXPECT_EQ(window->result(), QDialog::Accepted);

        // The cabinets are reloaded both here and in a fresh model. Each load must show no
        // temporary items, no "Alpha_1" copy, and Alpha with the new tick.
        std::unique_ptr<DataModel> fresh = otherProgram();
        for (TCabinets* list : {&cabs, &fresh->Cabinets()}) {
            list->LoadCabinets();
            EXPECT_EQ(list->TempItems.Count(), 0);
            EXPECT_EQ(list->Get_Item(QStringLiteral("Alpha_1")), nullptr);
            const TCabinet* saved = list->Get_Item(QStringLiteral("Alpha"));
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->Data().AutoIndex, tick);
        }
    }
}

TEST_F(IndexerPage, ForcedAndDeniedControls)
{
    struct Case {
        bool admin, forceNet, forceExcl, denyIndexing;
        bool net, excl, local, red;
        bool autoOn;
    };
    // Forced network root and exclusions lock those boxes for a user and mark them forcedRed for
    // an administrator. The exclusions are marked for an administrator even when not forced.
    // Denied indexing locks everything for a user and unchecks the indexer. An administrator keeps
    // the checkbox on and everything but the network root enabled.
    const QList<Case> cases = {
        {false, false, false, false, true, true, true, false, true},
        {false, true, true, false, false, false, true, false, true},
        {true, true, true, false, true, true, true, true, true},
        {false, false, false, true, false, false, false, false, false},
        {true, false, false, true, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.admin << c.forceNet << c.forceExcl << c.denyIndexing);
        TCOMData& com = GetCOMData();
        com.ForceIndexNetworkRootPath = c.forceNet;
        com.ForceIndexExcludes = c.forceExcl;
        com.IndexAutoDisabled = false;
        com.IndexNetworkRootPath = QStringLiteral("/net/old");
        com.IndexExcludes = QStringLiteral("exe");
        GetPOLData().DenyIndexing = c.denyIndexing;
        TSettingsIndexerPage& page = open(c.admin);
        EXPECT_EQ(control("edtIndexNetworkRootPath")->isEnabled(), c.net);
        EXPECT_EQ(control("edtIndexExcludes")->isEnabled(), c.excl);
        EXPECT_EQ(control("edtIndexRootPath")->isEnabled(), c.local);
        EXPECT_EQ(control("btnBrowseIndexRoot")->isEnabled(), c.local);
        EXPECT_EQ(control("edtIndexExcludes")->property("forcedRed").toBool(), c.red);
        EXPECT_EQ(child<QCheckBox>(*window, "cbxAutoIndexEnabled")->isChecked(), c.autoOn);
        // Locked boxes keep what is stored.
        child<QLineEdit>(*window, "edtIndexNetworkRootPath")->setText(QStringLiteral("/net/new"));
        child<QLineEdit>(*window, "edtIndexExcludes")->setText(QStringLiteral("dll"));
        // A disabled box keeps the stored value. "/net/new" and "dll" reach the settings only
        // where the edit was enabled.
        page.Save();
        EXPECT_EQ(com.IndexNetworkRootPath, c.net ? "/net/new" : "/net/old");
        EXPECT_EQ(com.IndexExcludes, c.excl ? "dll" : "exe");
    }
}

TEST_F(IndexerPage, BrowsingTheRootAsksAboutTheOldIndexes)
{
    const QString oldRoot = test::tempPath(QStringLiteral("old-indexes"));
    const QString newRoot = test::tempPath(QStringLiteral("new-indexes"));
    QDir().mkpath(newRoot);
    struct Case {
        int answer;
        bool changed, deleted;
    };
    // Yes takes the new root and deletes Alpha's index under the old one. No takes the new root
    // and keeps the index. Cancel keeps the old root.
    const QList<Case> cases = {{IDYES, true, true}, {IDNO, true, false}, {IDCANCEL, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        GetCOMData().IndexRootPath = oldRoot;
        // The old root is written to the settings file. RestoreCOMData below can then show whether
        // the browse stored the new root to the file at once.
        GetSettings().SaveSettings(itCOMData);
        TCabinets& cabs = GetCabinets();
        // Alpha is added only once, because later rounds reuse the cabinet whose index folder was
        // deleted or kept.
        if (cabs.IndexOf(QStringLiteral("Alpha")) < 0)
            cabs.AddCabinet("Alpha", test::tempPath("cabs/Alpha"), 0, false);
        const QString index = cabs.Get_Item(QStringLiteral("Alpha"))->IndexPath();
        // The index folder must lie under the old root, or the question about the old indexes
        // would not concern it.
        ASSERT_TRUE(index.startsWith(oldRoot));
        ASSERT_TRUE(QDir().mkpath(index));
        // The indexer's log shows it is an index: nothing else is deleted.
        ASSERT_TRUE(QFile(cabs.Get_Item(QStringLiteral("Alpha"))->IndexLogFilePath())
                        .open(QIODevice::WriteOnly));
        open();
        test::shell().folderAnswer = newRoot;
        test::dialogs().expect(QStringLiteral("frmSuiteMessages"), [&c](QDialog& d) {
            EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblMessage"))->text(),
                      IndexerText::ChangeRoot);
            EXPECT_EQ(d.windowTitle(), IndexerText::ChangeRootCaption);
            return c.answer;
        });
        child<QPushButton>(*window, "btnBrowseIndexRoot")->click();
        test::dialogs().verifyAndReset();
        EXPECT_EQ(test::shell().browseTitles.last(), IndexerText::BrowseTitle);
        const QString expected = c.changed ? newRoot : oldRoot;
        EXPECT_EQ(child<QLineEdit>(*window, "edtIndexRootPath")->text(), expected);
        EXPECT_EQ(GetCOMData().IndexRootPath, expected);
        // Stored in the file at once: a cancelled window keeps it.
        window->RestoreCOMData();
        EXPECT_EQ(GetCOMData().IndexRootPath, expected);
        EXPECT_EQ(QDir(index).exists(), !c.deleted);
    }
    // The same folder in other letter case asks and changes nothing.
    GetCOMData().IndexRootPath = newRoot.toUpper();
    open();
    // No question is expected here, and folderAnswer still holds newRoot from the last round.
    child<QPushButton>(*window, "btnBrowseIndexRoot")->click();
    EXPECT_EQ(GetCOMData().IndexRootPath, newRoot.toUpper());
}

TEST_F(IndexerPage, ValidateIndexerChecksAndCreatesTheRoot)
{
    const QString existing = test::tempPath(QStringLiteral("roots/existing"));
    const QString missing = test::tempPath(QStringLiteral("roots")) + QStringLiteral("/missing");
    const QString blocker = test::writeFile(QStringLiteral("roots/file"), "x");
    const QString impossible = blocker + QStringLiteral("/below");
    struct Case {
        QString root;
        // Each box is expected by a part of its text and answered with the given button, in order.
        QList<std::pair<QString, int>> boxes; // text part, answer
        bool valid, created;
    };
    const QString ask = IndexerText::CreateRoot;
    // Blank text is refused with a box. An existing folder passes without a box. The default
    // indexes path passes without being created. A missing folder is refused on No and created on
    // Yes. A folder below a file is asked about, fails to be created, and is refused.
    const QList<Case> cases = {
        {"   ", {{IndexerText::RootRequired, IDOK}}, false, false},
        {existing, {}, true, true},
        {GetMyIndexesPath(), {}, true, false},
        {missing, {{ask.arg(missing), IDNO}}, false, false},
        {missing, {{ask.arg(missing), IDYES}}, true, true},
        {impossible,
         {{ask.arg(impossible), IDYES}, {IndexerText::CreateFailed.arg(impossible), IDOK}},
         false,
         false},
    };
    TSettingsIndexerPage& page = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        child<QLineEdit>(*window, "edtIndexRootPath")->setText(c.root);
        for (const auto& [text, answer] : c.boxes)
            test::messages().expect(text, answer);
        EXPECT_EQ(page.Validate(), c.valid);
        test::messages().verifyAndReset();
        // The default indexes path is skipped here: its existence is not part of what Validate
        // promises.
        if (c.root.trimmed() != GetMyIndexesPath()) {
            EXPECT_EQ(QDir(c.root).exists(), c.created);
        }
    }
}

// The settings' own default root, untouched, is accepted without existing:
// OK asks to create no folder the user never chose.
TEST_F(IndexerPage, UntouchedDefaultRootPassesWithoutABox)
{
    const QString root = GetCOMData().IndexRootPath;
    // The check below proves nothing if the default root already exists, hence the assert.
    ASSERT_FALSE(QDir(root).exists()) << "the test needs a missing default root";
    TSettingsIndexerPage& page = open();
    EXPECT_TRUE(page.Validate());
    EXPECT_TRUE(test::messages().shown().isEmpty());
    // Validate neither asked nor created the folder.
    EXPECT_FALSE(QDir(root).exists());
}

TEST_F(IndexerPage, RefusedRootKeepsTheWindowOpen)
{
    int applied = 0;
    TSetsRec rec = request(sgtIndexer);
    // Counts OnApplySettings calls. A refused OK must never reach them.
    rec.OnApplySettings = [&applied] { ++applied; };
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& d) {
        auto* root = d.findChild<QLineEdit*>(QStringLiteral("edtIndexRootPath"));
        // Showing the dialog and processing events lets the show and the focus change take effect
        // before the root field is cleared and OK is pressed.
        d.show();
        QApplication::processEvents();
        root->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        root->clear();
        test::messages().expect(IndexerText::RootRequired, IDOK, IndexerText::RootRequiredCaption);
        // OK with an empty root shows the RootRequired box and leaves the dialog without an
        // Accepted result. The handler then closes it as Rejected.
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ShowSuiteSettings(nullptr, rec));
    EXPECT_EQ(applied, 0);
}

TEST_F(SearchPages, PreviewListsOfferInstalledViewers)
{
    struct Case {
        QSet<Component> installed;
        QStringList pdfRows, mainRows;
        bool format;
    };
    // "Default" and "Windows" are always offered for PDFs, "Adobe" and "Oracle" only with their
    // components. The main list always offers "Windows", with "Oracle" from OutsideIn and "Text"
    // from DtSearch. The format group is shown only when DtSearch is installed.
    const QList<Case> cases = {
        {{}, {"Default", "Windows"}, {"Windows"}, false},
        {{Component::AdobeViewer, Component::OutsideIn, Component::DtSearch},
         {"Default", "Windows", "Adobe", "Oracle"},
         {"Windows", "Oracle", "Text"},
         true},
        {{Component::DtSearch}, {"Default", "Windows"}, {"Windows", "Text"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainRows.join(',').toStdString());
        components.installed = c.installed;
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtPreview));
        EXPECT_EQ(comboRows(child<QComboBox>(w, "cbPDFViewer")), c.pdfRows);
        EXPECT_EQ(comboRows(child<QComboBox>(w, "cbViewerMain")), c.mainRows);
        EXPECT_FALSE(child<QWidget>(w, "pnlViewerMain")->isHidden());
        EXPECT_EQ(!child<QWidget>(w, "rgViewerFormat")->isHidden(), c.format);
    }
}

TEST_F(SearchPages, PreviewValuesOutsideTheListsFallBack)
{
    struct Case {
        int pdf, main;
        QString pdfShown, mainShown;
        int pdfSaved, mainSaved;
        bool excludes;
    };
    // Adobe and Oracle are not installed here.
    const QList<Case> cases = {
        {1, 1, "Default", "Windows", 2, 0, true},
        {3, 0, "Windows", "Windows", 3, 0, true},
        {-1, 7, "Default", "Windows", 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pdf << " " << c.main);
        GetCOMData().ViewerPDF = c.pdf;
        GetCOMData().ViewerMain = c.main;
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtPreview));
        EXPECT_EQ(child<QComboBox>(w, "cbPDFViewer")->currentText(), c.pdfShown);
        EXPECT_EQ(child<QComboBox>(w, "cbViewerMain")->currentText(), c.mainShown);
        EXPECT_EQ(child<QWidget>(w, "edtViewerExcludes")->isEnabled(), c.excludes);
        w.Page(sttPreview)->Save();
        EXPECT_EQ(GetCOMData().ViewerPDF, c.pdfSaved);
        EXPECT_EQ(GetCOMData().ViewerMain, c.mainSaved);
    }
}

TEST_F(SearchPages, OracleAsDefaultPreviewerLocksTheExclusions)
{
    components.installed << Component::OutsideIn;
    // Main value 1 selects "Oracle", now that OutsideIn is installed. While it is chosen, the
    // exclusions and their label are disabled.
    GetCOMData().ViewerMain = 1;
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtPreview));
    auto* main = child<QComboBox>(w, "cbViewerMain");
    EXPECT_EQ(main->currentText(), QStringLiteral("Oracle"));
    EXPECT_FALSE(child<QWidget>(w, "edtViewerExcludes")->isEnabled());
    EXPECT_FALSE(child<QWidget>(w, "lblViewerExcludes")->isEnabled());
    // Row 0 is "Windows". Changing the combo unlocks the exclusions at once, without a save.
    main->setCurrentIndex(0);
    EXPECT_TRUE(child<QWidget>(w, "edtViewerExcludes")->isEnabled());
    EXPECT_TRUE(child<QWidget>(w, "lblViewerExcludes")->isEnabled());
}

} // namespace
} // namespace qs
