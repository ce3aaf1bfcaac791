// The naming picker: its rows on both tabs, keys, insertion, the most-recent
// file, OK results, what it remembers, and the way in from the rename dialog.
#include "DialogsFixture.h"

#include "data/naming/CustomLists.h"
#include "data/settings/Settings.h"
#include "dialogs/NamingsPickFrm.h"
#include "dialogs/RenameFrm.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "platform/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace qs {
namespace {

using test::tempPath;

// Fixture for the naming-picker tests. m_source is a temp path named "src", and the date formats
// are set to three fixed lines. Expected "[Dates]" rows depend on those lines and their order:
// 2025-11-30 lists as "2025-11-30", "11-30-2025", "November 30, 2025".
class NamingsPick : public test::DialogsFixture {
protected:
    void SetUp() override
    {
        // The base setup runs before the fixture changes its own settings, so the values set below
        // are what every picker in these tests reads.
        DialogsFixture::SetUp();
        m_source = tempPath(QStringLiteral("src"));
        // One format per CRLF-separated line. The "[Dates]" rows follow this order, so reordering
        // the lines changes the expected rows in several tests.
        GetCOMData().DateFormatsText = QStringLiteral("yyyy-mm-dd\r\nmm/dd/yyyy\r\nmmmm d, yyyy");
    }

    // A picker for Report.pdf in the source folder (none when ANoSource).
    std::unique_ptr<TfrmNamingsPick> picker(bool ANoSource = false, bool AIsExample = false,
                                            TNamingContext AContext = ncFile)
    {
        // Every picker here is for the name "Report" with extension ".pdf". Only the first folder
        // argument is dropped when ANoSource is set; the second stays m_source. prepare() is
        // called before returning, so callers inspect a picker that already shows its rows and
        // opening tab.
        auto d = std::make_unique<TfrmNamingsPick>(
            nullptr, QStringLiteral("Report"), QStringLiteral(".pdf"),
            ANoSource ? QString() : m_source, m_source, QString(), QString(), AContext, AIsExample,
            false);
        d->prepare();
        return d;
    }

    // The widget helpers find children by object name. findChild returns null when no child has
    // that name, so a renamed widget makes these tests dereference null rather than fail an
    // expectation.
    static QListWidget* lists(QWidget& d)
    {
        return d.findChild<QListWidget*>(QStringLiteral("lvLists"));
    }
    static QListWidget* items(QWidget& d)
    {
        return d.findChild<QListWidget*>(QStringLiteral("lvItems"));
    }
    static QTabBar* tabs(QWidget& d) { return d.findChild<QTabBar*>(QStringLiteral("tcTabs")); }
    static QLineEdit* nameBox(QWidget& d)
    {
        return d.findChild<QLineEdit*>(QStringLiteral("edtName"));
    }
    static QDateEdit* dateBox(QWidget& d)
    {
        return d.findChild<QDateEdit*>(QStringLiteral("dtpDateTime"));
    }
    // Looked up as QAbstractButton so the same helper reaches both the push buttons (btnOK,
    // btnInsert) and the tool buttons (tbnNew, tbnEdit).
    static QAbstractButton* button(QWidget& d, const char* name)
    {
        return d.findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    // Collects the row texts top to bottom; an empty list gives an empty QStringList, which
    // several tests compare against.
    static QStringList rows(const QListWidget* list)
    {
        QStringList r;
        for (int i = 0; i < list->count(); ++i)
            r << list->item(i)->text();
        return r;
    }
    // Reports the first selected row, or -1 when none is selected. Being selected is checked apart
    // from being current, because the picker treats only a selected row as chosen.
    static int selected(const QListWidget* list)
    {
        const QList<QListWidgetItem*> s = list->selectedItems();
        return s.isEmpty() ? -1 : list->row(s.first());
    }
    // Exact, case-sensitive match on the left caption, and exactly one hit is required. The ASSERT
    // only returns from this helper, so the calling test goes on even after a failed lookup.
    static void selectLeft(QWidget& d, const QString& caption)
    {
        const QList<QListWidgetItem*> found = lists(d)->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        lists(d)->setCurrentItem(found.first());
    }
    // Sends only a KeyPress, with no release, and sendEvent delivers it synchronously: the picker
    // has reacted by the time this returns.
    static void key(QWidget* target, int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, AKey, AModifiers);
        QCoreApplication::sendEvent(target, &press);
    }
    // The most-recent names file sits in the data model's data root; its lines are read back in
    // the most-recent tests.
    QString mruFile() const
    {
        return GetDataModel().dataRoot() + QStringLiteral("/MRUNamings.ini");
    }

    QString m_source;
};

// Each case sets the remembered tab, source presence and example mode, then checks which tab opens
// and which left rows appear. For example, {true, true, 0, 1, {M, C}}: with no source and in
// example mode the picker opens on tab 1 and lists only "[Most Recent]" and the custom list.
TEST_F(NamingsPick, LeftRowsFollowTheTabSourceFolderAndExampleMode)
{
    // One custom list is added so the last left row, "Clients", is present in every case.
    GetCustomLists().AddCustomList(QStringLiteral("Clients"), QStringLiteral("Smith"), false);
    const QString N = QStringLiteral("[Naming Options]"), D = QStringLiteral("[Dates]"),
                  M = QStringLiteral("[Most Recent]"), C = QStringLiteral("Clients");
    struct Case {
        bool noSource, example;
        int lastTab;
        int tab; // the tab shown
        QStringList left;
    };
    const QList<Case> cases = {
        {false, false, 0, 0, {N, D, M, C}},
        {false, false, 1, 1, {N, D, M, C}},
        {false, true, 0, 0, {N, D, M, C}},
        {false, true, 1, 1, {M, C}},
        // Without a source folder the first tab is hidden: the picker opens
        // on "Custom Lists" whatever was shown last.
        {true, false, 0, 1, {D, M, C}},
        {true, false, 1, 1, {D, M, C}},
        {true, true, 0, 1, {M, C}},
    };
    for (const Case& c : cases) {
        // The case index comes from pointer arithmetic over the contiguous QList storage, so a
        // failure names the row of the table.
        SCOPED_TRACE(std::to_string(&c - cases.data()));
        // LastPickerTab is global state that the picker reads when it is built, so it must be set
        // before picker() is called.
        LastPickerTab = c.lastTab;
        auto d = picker(c.noSource, c.example);
        EXPECT_EQ(d->TabIndex(), c.tab);
        EXPECT_EQ(tabs(*d)->isTabVisible(0), !c.noSource);
        EXPECT_EQ(rows(lists(*d)), c.left);
        // The left list and the name panel are hidden exactly when the first tab is shown, and
        // visible on "Custom Lists".
        EXPECT_EQ(lists(*d)->isHidden(), c.tab == 0);
        EXPECT_EQ(d->findChild<QWidget*>(QStringLiteral("pnlName"))->isHidden(), c.tab == 0);
        // Ctrl+N reaches the first tab only while it is there.
        key(items(*d), Qt::Key_N, Qt::ControlModifier);
        // Ctrl+N is sent to the right list. Without a source folder the tab stays at 1, because
        // the first tab is hidden.
        EXPECT_EQ(d->TabIndex(), c.noSource ? 1 : 0);
        // Ctrl+L always switches to "Custom Lists", whichever tab was shown.
        key(items(*d), Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(d->TabIndex(), 1);
    }
}

// The right rows are the namings or list values evaluated for Report.pdf and the date box. A date
// change re-evaluates them: "Dated «DATE yyyy» «ORIGINAL Name»" reads "Dated 2024 Report" for
// 2024-03-05 and "Dated 2025 Report" for 2025-11-30.
TEST_F(NamingsPick, RightRowsAreEvaluatedForTheItemAndTheChosenDate)
{
    // ncBoth, ncFolder and ncFile namings are added, so a file picker is expected to show the
    // ncBoth and ncFile ones and a folder picker the ncBoth and ncFolder ones.
    addNaming(QStringLiteral("Invoice «ORIGINAL Name»"), ncBoth);
    addNaming(QStringLiteral("Folder «ORIGINAL Name»"), ncFolder);
    addNaming(QStringLiteral("Dated «DATE yyyy» «ORIGINAL Name»"), ncFile);
    // The list has four lines: a dated value, an empty line, a field that evaluates to nothing
    // here, and " Jones " with surrounding blanks. Only the first and last give rows.
    GetCustomLists().AddCustomList(
        QStringLiteral("Clients"),
        QStringLiteral("Smith «DATE yyyy»\r\n\r\n«FOLDER Drawer»\r\n Jones "), false);
    LastPickerTab = 0;
    auto d = picker();
    dateBox(*d)->setDate(QDate(2024, 3, 5));
    EXPECT_EQ(rows(items(*d)), (QStringList{"Invoice Report", "Dated 2024 Report"}));
    // No row is selected when the picker opens with no remembered row.
    EXPECT_EQ(selected(items(*d)), -1);
    dateBox(*d)->setDate(QDate(2025, 11, 30));
    EXPECT_EQ(rows(items(*d)), (QStringList{"Invoice Report", "Dated 2025 Report"}));

    tabs(*d)->setCurrentIndex(1);
    selectLeft(*d, QStringLiteral("[Dates]"));
    // These three rows are the fixture's three formats evaluated on 2025-11-30, in the same order
    // as the lines.
    EXPECT_EQ(rows(items(*d)), (QStringList{"2025-11-30", "11-30-2025", "November 30, 2025"}));
    selectLeft(*d, QStringLiteral("Clients"));
    // Empty lines and fields that yield nothing give no row; values keep their blanks.
    EXPECT_EQ(rows(items(*d)), (QStringList{"Smith 2025", " Jones "}));
    dateBox(*d)->setDate(QDate(2023, 1, 2));
    EXPECT_EQ(rows(items(*d)), (QStringList{"Smith 2023", " Jones "}));

    // A folder sees the folder rules.
    auto f = picker(false, false, ncFolder);
    tabs(*f)->setCurrentIndex(0);
    dateBox(*f)->setDate(QDate(2024, 3, 5));
    // The folder picker shows "Folder Report" in place of the file-only "Dated" row.
    EXPECT_EQ(rows(items(*f)), (QStringList{"Invoice Report", "Folder Report"}));
}

// Formats that read alike on the chosen date give one row.
TEST_F(NamingsPick, DatesListEachDistinctExampleOnce)
{
    // On 2025-11-30, "m-d-yyyy" and "mm-dd-yyyy" both give "11-30-2025", so three rows remain. On
    // 2025-03-05 they give "3-5-2025" and "03-05-2025", so all four appear.
    GetCOMData().DateFormatsText = QStringLiteral("m-d-yyyy\r\nmm-dd-yyyy\r\nyyyy\r\nyyyy-m-d");
    LastPickerTab = 1;
    // No source folder, so the picker opens on "Custom Lists", where "[Dates]" is listed.
    auto d = picker(true);
    selectLeft(*d, QStringLiteral("[Dates]"));
    dateBox(*d)->setDate(QDate(2025, 11, 30));
    EXPECT_EQ(rows(items(*d)), (QStringList{"11-30-2025", "2025", "2025-11-30"}));
    dateBox(*d)->setDate(QDate(2025, 3, 5));
    EXPECT_EQ(rows(items(*d)), (QStringList{"3-5-2025", "03-05-2025", "2025", "2025-3-5"}));
}

// A list with no chosen row shows none as chosen, also once it has the
// focus: what looks chosen is what Enter and OK give.
TEST_F(NamingsPick, NoRowLooksChosenUnlessItIs)
{
    addNaming(QStringLiteral("Invoice «ORIGINAL Name»"), ncFile);
    addNaming(QStringLiteral("Other «ORIGINAL Name»"), ncFile);
    LastPickerTab = 0;
    auto d = picker();
    // The dialog is shown, activated and given an event pass so the right list really holds the
    // focus. Giving the focus to a list is the step that could otherwise make a row current.
    d->show();
    d->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(items(*d)->hasFocus());
    EXPECT_EQ(selected(items(*d)), -1);
    // Besides being unselected, the list has no current index, so nothing is drawn as current
    // either.
    EXPECT_FALSE(items(*d)->currentIndex().isValid());
    EXPECT_EQ(d->SelectedNaming(), nullptr);
    // A row the user picks is both current and selected.
    key(items(*d), Qt::Key_Down);
    EXPECT_EQ(selected(items(*d)), 0);
    EXPECT_EQ(items(*d)->currentRow(), 0);
    d->hide();
}

// The first picker records the tab, a selected row for the first tab and for each left row, and
// its size. The braces destroy it, and LastPickerTab is already 1 right after that. The second
// picker restores each row as its left row is chosen: Dates row 2, Clients row 1, first tab row 1.
TEST_F(NamingsPick, RemembersTabRowsAndWindowSizeAcrossPickers)
{
    addNaming(QStringLiteral("A «ORIGINAL Name»"), ncFile);
    addNaming(QStringLiteral("B «ORIGINAL Name»"), ncFile);
    GetCustomLists().AddCustomList(QStringLiteral("Clients"),
                                   QStringLiteral("Smith\r\nJones\r\nBrown"), false);
    // User settings are enabled so that the window size is written with the namings' user
    // settings, which is checked further down.
    GetNamings().IsUserSettingsEnabled = true;
    {
        auto d = picker();
        tabs(*d)->setCurrentIndex(0);
        items(*d)->setCurrentRow(1);
        tabs(*d)->setCurrentIndex(1);
        selectLeft(*d, QStringLiteral("[Dates]"));
        items(*d)->setCurrentRow(2);
        // "[Most Recent]" is passed through without choosing a row. Clients, chosen last, is the
        // left row the next picker opens on.
        selectLeft(*d, QStringLiteral("[Most Recent]"));
        selectLeft(*d, QStringLiteral("Clients"));
        items(*d)->setCurrentRow(1);
        d->resize(700, 460);
    }
    EXPECT_EQ(LastPickerTab, 1);
    {
        auto d = picker();
        EXPECT_EQ(d->TabIndex(), 1);
        EXPECT_EQ(lists(*d)->currentItem()->text(), QStringLiteral("Clients"));
        EXPECT_EQ(selected(items(*d)), 1);
        EXPECT_EQ(d->size(), QSize(700, 460));
        selectLeft(*d, QStringLiteral("[Dates]"));
        EXPECT_EQ(selected(items(*d)), 2);
        tabs(*d)->setCurrentIndex(0);
        EXPECT_EQ(selected(items(*d)), 1);
        EXPECT_EQ(d->SelectedNaming(), GetNamings().Naming(1));
    }
    // The size is stored with the namings' user settings.
    GetNamings().SetWidth2(0);
    GetNamings().SetHeight2(0);
    GetNamings().LoadUserSettings();
    EXPECT_EQ(GetNamings().Width2(), 700);
    EXPECT_EQ(GetNamings().Height2(), 460);

    // A remembered row that no longer exists selects nothing.
    GetCustomLists().CustomList(0)->Data().ListText = QStringLiteral("Smith");
    LastListIndex = 7;
    LastPickerTab = 1;
    auto d = picker();
    // An out-of-range left index selects no left row. The right side is then empty, and Insert and
    // Edit are disabled.
    EXPECT_EQ(selected(lists(*d)), -1);
    EXPECT_TRUE(rows(items(*d)).isEmpty());
    EXPECT_FALSE(button(*d, "btnInsert")->isEnabled());
    EXPECT_FALSE(button(*d, "tbnEdit")->isEnabled());
    // Choosing Clients enables Edit, but its remembered row 1 no longer exists, so no right row is
    // selected.
    selectLeft(*d, QStringLiteral("Clients"));
    EXPECT_EQ(selected(items(*d)), -1);
    EXPECT_TRUE(button(*d, "tbnEdit")->isEnabled());
}

TEST_F(NamingsPick, InsertsTheChosenRowIntoTheName)
{
    GetCustomLists().AddCustomList(QStringLiteral("Letters"), QStringLiteral("A"), false);
    LastPickerTab = 1;
    auto d = picker();
    selectLeft(*d, QStringLiteral("Letters"));
    items(*d)->setCurrentRow(0);
    QLineEdit* box = nameBox(*d);
    // The name box starts with the item's name, "Report".
    EXPECT_EQ(box->text(), QStringLiteral("Report"));
    struct Case {
        QString text;
        int caret, selLength;
        const char* how; // the way the insertion is asked for
        QString result;
        int caretAfter;
    };
    const QList<Case> cases = {
        {"xy", 1, 0, "button", "x Ay", 3},
        {"xyz", 1, 0, "ctrl+i", "x A yz", 4},
        {"", 0, 0, "enter", "A", 1},
        {"xy", 0, 0, "double-click", " A xy",
         3}, // at the start the first character stands before the caret
        {"one two", 4, 3, "button", "one A", 5}, // a selection is replaced by the caption alone
    };
    for (const Case& c : cases) {
        // The trace joins the way of inserting with the starting text, so a failure identifies the
        // table row.
        SCOPED_TRACE(c.how + (" " + c.text.toStdString()));
        box->setText(c.text);
        // A positive selection length selects from caret for that many characters; otherwise only
        // the caret is placed.
        if (c.selLength > 0)
            box->setSelection(c.caret, c.selLength);
        else
            box->setCursorPosition(c.caret);
        const QString how = QString::fromLatin1(c.how);
        if (how == "button")
            button(*d, "btnInsert")->click();
        else if (how == "ctrl+i")
            key(box, Qt::Key_I, Qt::ControlModifier);
        else if (how == "enter")
            key(items(*d), Qt::Key_Return);
        else
            emit items(*d)->itemDoubleClicked(items(*d)->item(0));
        // For {"one two", 4, 3}, "two" is selected and replaced by "A" alone, giving "one A" with
        // the caret at 5.
        EXPECT_EQ(box->text(), c.result);
        EXPECT_EQ(box->cursorPosition(), c.caretAfter);
        EXPECT_FALSE(box->hasSelectedText());
        // Every insertion, including Enter on the right list, leaves the dialog without an
        // accepted result.
        EXPECT_FALSE(d->result() == QDialog::Accepted)
            << "Enter on this tab does not close the picker";
    }
    // Activating the "lblClear" label's link empties the name box; the link text passed is not
    // used by the check.
    emit d->findChild<QLabel*>(QStringLiteral("lblClear"))->linkActivated(QString());
    EXPECT_EQ(box->text(), QString());

    // Without a chosen row nothing is inserted.
    items(*d)->clearSelection();
    box->setText(QStringLiteral("keep"));
    key(box, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("keep"));
    EXPECT_FALSE(button(*d, "btnInsert")->isEnabled());
}

TEST_F(NamingsPick, ArrowKeysMoveBetweenTheListsOnCustomLists)
{
    GetCustomLists().AddCustomList(QStringLiteral("Letters"), QStringLiteral("A\r\nB"), false);
    LastPickerTab = 1;
    auto d = picker();
    // The dialog is shown and activated so that hasFocus() reflects where the arrow keys moved the
    // focus.
    d->show();
    d->activateWindow();
    QCoreApplication::processEvents();
    selectLeft(*d, QStringLiteral("Letters"));
    lists(*d)->setFocus();
    // Right on the left list moves the focus to the right list, and Left on the right list moves
    // it back.
    key(lists(*d), Qt::Key_Right);
    EXPECT_TRUE(items(*d)->hasFocus());
    key(items(*d), Qt::Key_Left);
    EXPECT_TRUE(lists(*d)->hasFocus());
    // The keys are consumed: the left row stays where it was.
    EXPECT_EQ(lists(*d)->currentItem()->text(), QStringLiteral("Letters"));
    d->hide();
}

// Each case opens the picker through ShowNamingPicker with naming and text preset to invoice and
// "caller", then checks what OK or Enter hands back.
TEST_F(NamingsPick, OkOnEachTabGivesTheDesignedResult)
{
    TNaming* invoice = addNaming(QStringLiteral("Invoice «ORIGINAL Name»"), ncFile);
    addNaming(QStringLiteral("Other «ORIGINAL Name»"), ncFile);
    struct Case {
        int tab;
        int row;       // right row chosen on "Naming Options" (-1: none)
        QString typed; // the name typed on "Custom Lists"
        bool viaEnter;
        TNaming* naming;
        QString text;
    };
    // Row 0 on the first tab returns the Invoice naming and its evaluated text. With no row, OK
    // returns true but sets naming to null and keeps "caller". On "Custom Lists" the typed text is
    // returned unchanged.
    const QList<Case> cases = {
        {0, 0, {}, false, invoice, "Invoice Report"},
        {0, 0, {}, true, invoice, "Invoice Report"},
        // No row needed: the caller's text stays.
        {0, -1, {}, false, nullptr, "caller"},
        // Typed text comes back as typed, blanks included.
        {1, -1, "  Smith 2024 ", false, nullptr, "  Smith 2024 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases.data()));
        LastPickerTab = c.tab;
        // LastIndex is reset so a row chosen in one case is not restored as the selection in the
        // next.
        GetNamings().LastIndex = -1;
        // The handler runs when the picker is opened as a modal dialog, and its return value
        // stands for the dialog's result. verifyAndReset then checks that it was opened.
        test::dialogs().expect(QStringLiteral("frmNamingsPick"), [&c](QDialog& d) {
            if (c.row >= 0)
                items(d)->setCurrentRow(c.row);
            if (!c.typed.isNull())
                nameBox(d)->setText(c.typed);
            if (c.viaEnter)
                key(items(d), Qt::Key_Enter);
            else
                button(d, "btnOK")->click();
            return d.result();
        });
        TNaming* naming = invoice;
        QString text = QStringLiteral("caller");
        EXPECT_TRUE(ShowNamingPicker(nullptr, QStringLiteral("Report"), QStringLiteral(".pdf"),
                                     m_source, m_source, QString(), QString(), ncFile, naming, text,
                                     false, false));
        test::dialogs().verifyAndReset();
        EXPECT_EQ(naming, c.naming);
        EXPECT_EQ(text, c.text);
    }

    // A blank name is refused and the picker stays open; Cancel then keeps
    // the caller's values.
    LastPickerTab = 1;
    test::dialogs().expect(QStringLiteral("frmNamingsPick"), [](QDialog& d) {
        nameBox(d)->setText(QStringLiteral("   "));
        // The message box is expected before OK is clicked, so the refusal of the blank name "   "
        // is answered by the test.
        expectBox(QStringLiteral("A name is required. You must enter a name."),
                  QStringLiteral("Name Required"));
        button(d, "btnOK")->click();
        EXPECT_NE(d.result(), int(QDialog::Accepted));
        button(d, "btnCancel")->click();
        return d.result();
    });
    TNaming* naming = invoice;
    QString text = QStringLiteral("caller");
    // Cancel makes ShowNamingPicker return false and leave both out-parameters as they were.
    EXPECT_FALSE(ShowNamingPicker(nullptr, QStringLiteral("Report"), QStringLiteral(".pdf"),
                                  m_source, m_source, QString(), QString(), ncFile, naming, text,
                                  false, false));
    test::dialogs().verifyAndReset();
    EXPECT_EQ(naming, invoice);
    EXPECT_EQ(text, QStringLiteral("caller"));

    // "Skip Confirmation" shows only through PickNamingOption and is remembered.
    for (const bool show : {true, false}) {
        ShowSkipConfirm = show;
        SkipConfirmChecked = false;
        test::dialogs().expect(QStringLiteral("frmNamingsPick"), [show](QDialog& d) {
            auto* skip = d.findChild<QCheckBox*>(QStringLiteral("cbxSkipConfirm"));
            EXPECT_EQ(skip->isVisibleTo(&d), show);
            skip->setChecked(true);
            nameBox(d)->setText(QStringLiteral("x"));
            button(d, "btnOK")->click();
            return d.result();
        });
        EXPECT_TRUE(PickNamingOption(nullptr, QStringLiteral("Report"), QStringLiteral(".pdf"),
                                     m_source, m_source, QString(), QString(), ncFile, naming, text,
                                     false, false));
        test::dialogs().verifyAndReset();
        EXPECT_EQ(SkipConfirmChecked, show);
    }
}

// Each pick opens the picker with no folders, types a name and clicks OK. Twenty-two names are
// picked and "Name 10" is picked again. The list keeps Name 10 first, then 22 down to 3 without
// 10: twenty names, with Name 1 and Name 2 dropped.
TEST_F(NamingsPick, MostRecentNamesAreKeptNewestFirstUpToTwenty)
{
    auto pick = [this](const QString& AName) {
        LastPickerTab = 1;
        test::dialogs().expect(QStringLiteral("frmNamingsPick"), [AName](QDialog& d) {
            nameBox(d)->setText(AName);
            button(d, "btnOK")->click();
            return d.result();
        });
        // Out-parameters start empty; only the recorded most-recent name matters in this test.
        TNaming* naming = nullptr;
        QString text;
        EXPECT_TRUE(ShowNamingPicker(nullptr, QStringLiteral("Report"), QStringLiteral(".pdf"),
                                     QString(), QString(), QString(), QString(), ncFile, naming,
                                     text, false, false));
        test::dialogs().verifyAndReset();
    };
    for (int i = 1; i <= 22; ++i)
        pick(QStringLiteral("Name %1").arg(i));
    pick(QStringLiteral("Name 10")); // chosen again: moves to the top
    auto d = picker(true);
    selectLeft(*d, QStringLiteral("[Most Recent]"));
    QStringList expected{QStringLiteral("Name 10")};
    for (int i = 22; i >= 3; --i)
        if (i != 10)
            expected << QStringLiteral("Name %1").arg(i);
    EXPECT_EQ(rows(items(*d)), expected);
    // The most-recent rows open with none selected.
    EXPECT_EQ(selected(items(*d)), -1);
    d.reset();
    QFile f(mruFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The stored file has the same names in the same newest-first order as the rows.
    EXPECT_EQ(text::splitLines(text::decode(f.readAll())), expected);
}

// Each case writes a file holding "Café" in one encoding, adds a name through OK, and expects the
// new name before "Café" in the stated encoding. Three cases keep their encoding. The "Łódź" case
// turns an ANSI file into UTF-16LE.
TEST_F(NamingsPick, MostRecentFileKeepsItsEncoding)
{
    struct Case {
        text::Encoding encoding;
        QString added;
        text::Encoding after;
    };
    const QList<Case> cases = {
        {text::Encoding::Ansi, QStringLiteral("Müller"), text::Encoding::Ansi},
        {text::Encoding::Utf8Bom, QStringLiteral("Müller"), text::Encoding::Utf8Bom},
        {text::Encoding::Utf16LE, QStringLiteral("Müller"), text::Encoding::Utf16LE},
        // A name the ANSI code page cannot hold does not get lost.
        {text::Encoding::Ansi, QStringLiteral("Łódź"), text::Encoding::Utf16LE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added.toStdString());
        test::writeFile(QStringLiteral("data/MRUNamings.ini"),
                        text::encode(QStringLiteral("Café\r\n"), c.encoding));
        {
            auto d = picker(true);
            nameBox(*d)->setText(c.added);
            button(*d, "btnOK")->click();
            ASSERT_EQ(d->result(), int(QDialog::Accepted));
        }
        QFile f(mruFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The whole file is compared as bytes, so a byte-order mark or a line ending that differs
        // fails the case.
        EXPECT_EQ(bytes, text::encode(c.added + QStringLiteral("\r\nCafé\r\n"), c.after));
    }
}

TEST_F(NamingsPick, NewAndEditOpenTheEditorsAndSelectTheResult)
{
    addNaming(QStringLiteral("Invoice «ORIGINAL Name»"), ncFile);
    GetCustomLists().AddCustomList(QStringLiteral("Clients"), QStringLiteral("Smith"), false);
    LastPickerTab = 0;
    // The picker is shown so that the editors opened from it run with a visible parent.
    auto d = picker();
    d->show();
    QCoreApplication::processEvents();

    // A new naming option: its evaluated row is selected.
    test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [](QDialog& e) {
        e.findChild<QLineEdit*>(QStringLiteral("edtExpression"))
            ->setText(QStringLiteral("Memo «ORIGINAL Name»"));
        button(e, "btnOK")->click();
        return e.result();
    });
    // On the first tab, New opens the naming editor. The added naming's row, "Memo Report",
    // becomes current.
    button(*d, "tbnNew")->click();
    test::dialogs().verifyAndReset();
    EXPECT_EQ(rows(items(*d)), (QStringList{"Invoice Report", "Memo Report"}));
    EXPECT_EQ(items(*d)->currentItem()->text(), QStringLiteral("Memo Report"));

    // Editing the selected naming option.
    test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [](QDialog& e) {
        auto* expression = e.findChild<QLineEdit*>(QStringLiteral("edtExpression"));
        EXPECT_EQ(expression->text(), QStringLiteral("Memo «ORIGINAL Name»"));
        expression->setText(QStringLiteral("Note «ORIGINAL Name»"));
        button(e, "btnOK")->click();
        return e.result();
    });
    // Edit opens the naming currently selected, Memo, since its expression is expected in the box;
    // the changed row stays current.
    button(*d, "tbnEdit")->click();
    test::dialogs().verifyAndReset();
    EXPECT_EQ(rows(items(*d)), (QStringList{"Invoice Report", "Note Report"}));
    EXPECT_EQ(items(*d)->currentItem()->text(), QStringLiteral("Note Report"));

    // A new custom list is a local one and becomes the chosen left row.
    tabs(*d)->setCurrentIndex(1);
    test::dialogs().expect(QStringLiteral("frmCustomListsAdd"), [](QDialog& e) {
        EXPECT_EQ(e.findChild<QLineEdit*>(QStringLiteral("edtName"))->text(), QString());
        e.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("Towns"));
        e.findChild<QPlainTextEdit*>(QStringLiteral("memListText"))
            ->setPlainText(QStringLiteral("Berlin\nParis"));
        button(e, "btnOK")->click();
        return e.result();
    });
    // On "Custom Lists", New opens the list editor with an empty name. Its lines, given with "\n",
    // become two right rows.
    button(*d, "tbnNew")->click();
    test::dialogs().verifyAndReset();
    EXPECT_EQ(lists(*d)->currentItem()->text(), QStringLiteral("Towns"));
    EXPECT_EQ(rows(items(*d)), (QStringList{"Berlin", "Paris"}));
    ASSERT_NE(GetCustomLists().GetCustomList(QStringLiteral("Towns")), nullptr);
    EXPECT_FALSE(GetCustomLists().GetCustomList(QStringLiteral("Towns"))->Shared);

    // Renaming the chosen list keeps it chosen under its new name.
    test::dialogs().expect(QStringLiteral("frmCustomListsAdd"), [](QDialog& e) {
        e.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("Cities"));
        button(e, "btnOK")->click();
        return e.result();
    });
    // Edit acts on the chosen left row, Towns; after the rename the left row reads "Cities" and
    // its values are unchanged.
    button(*d, "tbnEdit")->click();
    test::dialogs().verifyAndReset();
    EXPECT_EQ(lists(*d)->currentItem()->text(), QStringLiteral("Cities"));
    EXPECT_EQ(rows(items(*d)), (QStringList{"Berlin", "Paris"}));

    // "[Dates]" opens the settings window on the date formats alone; a
    // format added there is listed at once.
    selectLeft(*d, QStringLiteral("[Dates]"));
    dateBox(*d)->setDate(QDate(2024, 3, 5));
    // Edit is enabled for "[Dates]" and opens the suite settings with the formats page as its only
    // page.
    EXPECT_TRUE(button(*d, "tbnEdit")->isEnabled());
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [](QDialog& e) {
        const QList<TSetsTabTypes> pages = static_cast<TfrmSuiteSettings&>(e).Tabs();
        EXPECT_EQ(std::vector<int>(pages.begin(), pages.end()), std::vector<int>{sttFormats});
        // Only a page the user entered is saved.
        auto* date = e.findChild<QLineEdit*>(QStringLiteral("edtDate"));
        // The window is shown and the date box gets mouse focus, with event passes in between, so
        // the formats page counts as entered and is saved.
        e.show();
        e.activateWindow();
        QCoreApplication::processEvents();
        date->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        date->setText(QStringLiteral("dd mmm yyyy"));
        button(e, "btnAdd")->click();
        button(e, "btnOK")->click();
        return e.result();
    });
    button(*d, "tbnEdit")->click();
    test::dialogs().verifyAndReset();
    // The added format comes first: "dd mmm yyyy" on 2024-03-05 reads "05 Mar 2024", followed by
    // the three fixture formats.
    EXPECT_EQ(rows(items(*d)),
              (QStringList{"05 Mar 2024", "2024-03-05", "03-05-2024", "March 5, 2024"}));

    // "[Most Recent]" has nothing to edit (an unexpected dialog would fail).
    selectLeft(*d, QStringLiteral("[Most Recent]"));
    // Edit is disabled for "[Most Recent]", while New stays enabled.
    EXPECT_FALSE(button(*d, "tbnEdit")->isEnabled());
    EXPECT_TRUE(button(*d, "tbnNew")->isEnabled());
    d->hide();
}

// Another program deleted the naming option and the list being edited. The
// editor's OK says so, naming the option as it was deleted, not as edited;
// after Cancel leaves it deleted, the picker's rows show what is stored:
// neither the option nor the list and its values.
TEST_F(NamingsPick, CancelAfterAnotherProgramDeletedTheEditedItemListsWhatIsStored)
{
    const QString memo = QStringLiteral("Memo «ORIGINAL Name»");
    addNaming(QStringLiteral("Invoice «ORIGINAL Name»"), ncFile);
    addNaming(memo, ncFile);
    GetCustomLists().AddCustomList(QStringLiteral("Clients"), QStringLiteral("Smith"), false);
    GetCustomLists().AddCustomList(QStringLiteral("Towns"), QStringLiteral("Berlin"), false);
    // A second data model on the same stored data loads it, then deletes the Memo naming and the
    // Clients list. This program's model still holds both, as the rows at the next check show.
    std::unique_ptr<DataModel> other = otherProgram();
    other->Namings().LoadNamings();
    other->CustomLists().LoadCustomLists();
    ASSERT_EQ(other->Namings().DeleteNaming(other->Namings().GetNamingOption(memo)),
              DeleteOutcome::Deleted);
    ASSERT_EQ(other->CustomLists().DeleteCustomList(
                  other->CustomLists().GetCustomList(QStringLiteral("Clients"))),
              DeleteOutcome::Deleted);

    LastPickerTab = 0;
    auto d = picker();
    d->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(rows(items(*d)), (QStringList{"Invoice Report", "Memo Report"}));
    items(*d)->setCurrentRow(1);
    // The handler edits Memo and clicks OK. The expected message quotes the Memo expression, not
    // "Note", and is answered with IDOK. The editor is then rejected.
    test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [&](QDialog& e) {
        e.findChild<QLineEdit*>(QStringLiteral("edtExpression"))
            ->setText(QStringLiteral("Note «ORIGINAL Name»"));
        test::messages().expect(SaveOutcomeText::Deleted.arg(u'"' + memo + u'"'), IDOK,
                                SaveOutcomeText::ChangedCaption);
        button(e, "btnOK")->click();
        test::messages().verifyAndReset();
        e.reject();
        return e.result();
    });
    button(*d, "tbnEdit")->click();
    test::dialogs().verifyAndReset();
    // After the editor closes, the rows are re-read from storage, so the deleted Memo row is gone.
    EXPECT_EQ(rows(items(*d)), QStringList{"Invoice Report"});

    tabs(*d)->setCurrentIndex(1);
    selectLeft(*d, QStringLiteral("Clients"));
    ASSERT_EQ(rows(items(*d)), QStringList{"Smith"});
    test::dialogs().expect(QStringLiteral("frmCustomListsAdd"), [](QDialog& e) {
        e.findChild<QPlainTextEdit*>(QStringLiteral("memListText"))
            ->setPlainText(QStringLiteral("Jones"));
        // The same check for the list: the message names "Clients", and afterwards neither the
        // left row nor its values "Smith" or "Jones" remain, while "Towns" does.
        test::messages().expect(SaveOutcomeText::Deleted.arg(QStringLiteral("\"Clients\"")), IDOK,
                                SaveOutcomeText::ChangedCaption);
        button(e, "btnOK")->click();
        test::messages().verifyAndReset();
        e.reject();
        return e.result();
    });
    button(*d, "tbnEdit")->click();
    test::dialogs().verifyAndReset();
    EXPECT_TRUE(lists(*d)->findItems(QStringLiteral("Clients"), Qt::MatchExactly).isEmpty());
    EXPECT_NE(lists(*d)->findItems(QStringLiteral("Towns"), Qt::MatchExactly).size(), 0);
    EXPECT_FALSE(rows(items(*d)).contains(QStringLiteral("Smith")));
    EXPECT_FALSE(rows(items(*d)).contains(QStringLiteral("Jones")));
    d->hide();
}

// The rename dialog's name button opens the picker on a bare file name. Each case types "Typed",
// selects it, opens the picker, then records the rename box's text and caret. A picked "Smith
// Report" replaces the text and leaves the caret at 12. An empty or cancelled result keeps "Typed"
// with the caret at 5.
TEST_F(NamingsPick, TheRenameDialogsButtonOpensThePickerOnItsName)
{
    GetCustomLists().AddCustomList(QStringLiteral("Clients"), QStringLiteral("Smith"), false);
    LastPickerTab = 0;
    struct Case {
        QString picked; // the picker's name box on OK; null: Cancel
        QString box;    // the rename dialog's name box afterwards
    };
    const QList<Case> cases = {
        {"Smith Report", "Smith Report"},
        {"", "Typed"}, // an empty result never empties the box
        {QString(), "Typed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked.toStdString());
        QString box;
        // -2 marks "handler never ran" and -1 marks "text still selected", so the final check
        // tells those apart from a caret position.
        int caret = -2;
        test::dialogs().expect(QStringLiteral("frmRename"), [&](QDialog& d) {
            auto* name = d.findChild<QComboBox*>(QStringLiteral("cbName"));
            name->setEditText(QStringLiteral("Typed"));
            name->lineEdit()->selectAll();
            test::dialogs().expect(QStringLiteral("frmNamingsPick"), [&c](QDialog& p) {
                // A bare name: no source folder, so the picker opens on
                // "Custom Lists" with the rename dialog's text.
                EXPECT_EQ(tabs(p)->currentIndex(), 1);
                EXPECT_FALSE(tabs(p)->isTabVisible(0));
                EXPECT_EQ(nameBox(p)->text(), QStringLiteral("Typed"));
                if (c.picked.isNull())
                    return int(QDialog::Rejected);
                nameBox(p)->setText(c.picked);
                // accept() is called directly so that an empty name can come back, which OK would
                // refuse.
                p.accept(); // OK without the refusal of a blank name
                return int(QDialog::Accepted);
            });
            d.findChild<QToolButton*>(QStringLiteral("btnName"))->click();
            box = name->currentText();
            caret = name->lineEdit()->hasSelectedText() ? -1 : name->lineEdit()->cursorPosition();
            return int(QDialog::Rejected);
        });
        QString path = QStringLiteral("Report.pdf");
        // The outer handler always rejects, so ShowRenameDialog returns false in every case; only
        // the recorded box and caret are checked.
        EXPECT_FALSE(ShowRenameDialog(nullptr, path, false, true, false, nullptr, riBareFile));
        test::dialogs().verifyAndReset();
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(caret, int(c.box.size())) << "the caret goes to the end, nothing selected";
    }

    // Denied naming options: the button opens nothing.
    GetPOLData().DenyNamingOptions = true;
    test::dialogs().expect(QStringLiteral("frmRename"), [](QDialog& d) {
        d.findChild<QToolButton*>(QStringLiteral("btnName"))->click();
        return int(QDialog::Rejected);
    });
    QString path = QStringLiteral("Report.pdf");
    EXPECT_FALSE(ShowRenameDialog(nullptr, path, false, true, false, nullptr, riBareFile));
    test::dialogs().verifyAndReset();
}

} // namespace
} // namespace qs
