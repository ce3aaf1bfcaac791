// The custom-list editor: its refusals, what OK stores, Sort and Add Field.
#include "DialogsFixture.h"

#include "data/naming/CustomLists.h"
#include "data/settings/Settings.h"
#include "dialogs/CustomListsAddFrm.h"
#include "dialogs/SaveOutcomeBox.h"
#include "support/ReadOnlyFolder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qs {
namespace {

// Adds to the dialogs fixture one helper that drives the list editor through a single OK, plus the
// two refusal texts the name check can show.
class CustomListsAdd : public test::DialogsFixture {
protected:
    // Runs the editor: the name and values are typed and OK is pressed
    // once; ABox is the refusal expected then (none when empty).
    static bool run(bool AAdd, QString& AName, const QString& ATyped, const QString& AValues,
                    const QString& ABox = {})
    {
        // The handler's return value stands for the dialog's result. A refused OK leaves the
        // result unaccepted, so the Show call returns false without a second try.
        test::dialogs().expect(QStringLiteral("frmCustomListsAdd"), [ATyped, AValues](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(ATyped);
            // A null AValues leaves the memo as the editor filled it. An empty but non-null string
            // would clear it instead.
            if (!AValues.isNull())
                d.findChild<QPlainTextEdit*>(QStringLiteral("memListText"))->setPlainText(AValues);
            d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            return d.result();
        });
        // The caption depends only on which text is expected: the required-name text gets "Name
        // Required" and any other text gets "Item Already Exists".
        if (!ABox.isEmpty())
            expectBox(ABox, ABox == kRequired ? QStringLiteral("Name Required")
                                              : QStringLiteral("Item Already Exists"));
        // AName is passed by reference, so after an accepted add it holds the stored name, such as
        // "Towns" for " Towns ".
        return AAdd ? ShowAddCustomList(nullptr, false, AName)
                    : ShowEditCustomList(nullptr, false, AName);
    }
    static const QString kRequired;
    static const QString kExists;
};
const QString CustomListsAdd::kRequired =
    QStringLiteral("A name is required. You must enter a name.");
// %1 takes the typed text unchanged, trailing blank included, as in "YEARS ".
const QString CustomListsAdd::kExists =
    QStringLiteral("An item with the name '%1' already exists. You must enter another name.");

TEST_F(CustomListsAdd, ValidatesTheNameAndStoresTrimmedValues)
{
    // Values are kept with \r\n between them, the same form ListText() returns later.
    GetCustomLists().AddCustomList(QStringLiteral("Clients"), QStringLiteral("Smith\r\nJones"),
                                   false);
    GetCustomLists().AddCustomList(QStringLiteral("Years"), QStringLiteral("2024"), false);
    // Saved by another program since this one loaded: in the folder only.
    std::unique_ptr<DataModel> other = otherProgram();
    // The other model loads and then adds "Offices", so only the folder has it. The cases below
    // still expect "Offices" to be refused in both modes.
    other->CustomLists().LoadCustomLists();
    ASSERT_NE(other->CustomLists().AddCustomList(QStringLiteral("Offices"), QString(), false),
              nullptr);
    struct Case {
        bool add;
        QString given, typed;
        QString box; // the refusal's text; empty: accepted
    };
    // The refusals show that names match regardless of case ("clients" against "Clients") and that
    // a trailing blank is ignored in matching ("YEARS " against "Years"). The last two cases
    // rename the edited list to itself.
    const QList<Case> cases = {
        {true, "", "   ", kRequired},
        {true, "", "clients", kExists.arg("clients")},
        {true, "Clients", "Clients", kExists.arg("Clients")}, // add mode given an existing name
        {false, "Clients", "", kRequired},
        {false, "Clients", "YEARS ", kExists.arg("YEARS ")},
        {true, "", "offices", kExists.arg("offices")},
        {false, "Clients", "Offices", kExists.arg("Offices")},
        // The edited list keeps its own name in another case or with a blank.
        {false, "Clients", "CLIENTS", ""},
        {false, "Clients", "CLIENTS ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QString name = c.given;
        // run returns true exactly when no box is expected, so each case checks both the outcome
        // and the box.
        EXPECT_EQ(run(c.add, name, c.typed, QString(), c.box), c.box.isEmpty());
        // Resetting after each case keeps one case's unmet or extra expectation from leaking into
        // the next.
        test::dialogs().verifyAndReset();
    }
    // Both accepted renames ran; the final one, "CLIENTS ", is stored trimmed, and lookup by
    // "clients" still finds it.
    EXPECT_EQ(GetCustomLists().GetCustomList(QStringLiteral("clients"))->Data().Name,
              QStringLiteral("CLIENTS"));

    QString name;
    ASSERT_TRUE(
        run(true, name, QStringLiteral(" Towns "), QStringLiteral("\nBerlin\n\nParis\n\n\n")));
    EXPECT_EQ(name, QStringLiteral("Towns"));
    TCustomList* towns = GetCustomLists().GetCustomList(QStringLiteral("Towns"));
    ASSERT_NE(towns, nullptr);
    EXPECT_EQ(towns->ListText(), QStringLiteral("Berlin\r\n\r\nParis"));

    // Unknown names are not edited; nothing is shown.
    name = QStringLiteral("Nowhere");
    // No dialog expectation is registered here, so the false result comes without the editor being
    // run.
    EXPECT_FALSE(ShowEditCustomList(nullptr, false, name));
}

// Other programs changed, renamed or deleted the list after this one loaded
// it (another list may have taken its file): OK writes nothing and says so,
// the editor stays open with the values, and the next OK saves them over
// what is there, or anew, never over the other list; every load lists the
// list once, under its own name, beside the other list.
TEST_F(CustomListsAdd, OkOnAListAnotherProgramChangedOrDeletedSaysSoAndTheNextOkSavesIt)
{
    const QString list = QStringLiteral("Clients");
    // theirs is the name under which the other program's list is looked up after the Renamed and
    // Replaced cases.
    const QString theirs = otherName(list);
    for (const Stale how :
         {Stale::Changed, Stale::Deleted, Stale::ThreePrograms, Stale::Renamed, Stale::Replaced}) {
        SCOPED_TRACE(staleName(how));
        // In the two cases where another list is left beside ours, both lists must survive, so two
        // are counted.
        const bool other = how == Stale::Renamed || how == Stale::Replaced;
        // Each pass adds the list anew; the cleanup at the end of the loop removes whatever is
        // left.
        TCustomList* clients = GetCustomLists().AddCustomList(list, QStringLiteral("Smith"), false);
        ASSERT_NE(clients, nullptr);
        const QString file = clients->GetDataFileName();
        // makeStale gets a loader, the list's name, a change that sets the values to "Theirs", and
        // an adder that creates a list with those values under a given name.
        makeStale(
            how,
            [](DataModel& m) -> TDataItems& {
                m.CustomLists().LoadCustomLists();
                return m.CustomLists();
            },
            list,
            [](TDataItem* item) {
                static_cast<TCustomList*>(item)->Data().ListText = QStringLiteral("Theirs");
            },
            [](DataModel& m, const QString& AName) {
                m.CustomLists().AddCustomList(AName, QStringLiteral("Theirs"), false);
            });
        // makeStale's fatal assertions only end that helper, so the test must stop here itself.
        if (HasFatalFailure())
            return;
        // These are the file's bytes after the other program's change; both OK clicks are compared
        // against them.
        const QByteArray stored = test::readFile(file);

        QString name = list;
        test::dialogs().expect(QStringLiteral("frmCustomListsAdd"), [&](QDialog& d) {
            d.findChild<QPlainTextEdit*>(QStringLiteral("memListText"))
                ->setPlainText(QStringLiteral("Ours"));
            // The box is expected before the click because it appears during the first OK, while
            // the editor is still running.
            test::messages().expect(staleBox(how, list), IDOK, SaveOutcomeText::ChangedCaption);
            d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            test::messages().verifyAndReset();
            EXPECT_NE(d.result(), QDialog::Accepted) << "the editor stays open";
            EXPECT_EQ(test::readFile(file), stored) << "nothing written";
            // The second OK on the same open dialog is the one that saves.
            d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            return d.result();
        });
        EXPECT_TRUE(ShowEditCustomList(nullptr, false, name));
        EXPECT_EQ(name, list);
        // When the file now holds the other list, ours is saved somewhere else and that file stays
        // untouched.
        if (other) {
            EXPECT_EQ(test::readFile(file), stored) << "the other list stays";
        }

        std::unique_ptr<DataModel> fresh = otherProgram();
        // This program, reloaded, and a fresh program must see the same lists.
        for (TCustomLists* lists : {&GetCustomLists(), &fresh->CustomLists()}) {
            lists->LoadCustomLists();
            EXPECT_EQ(lists->TempItems.Count(), 0);
            EXPECT_EQ(lists->Count(), other ? 2 : 1);
            // Saving anew must not create a suffixed duplicate of the name.
            EXPECT_EQ(lists->GetCustomList(QStringLiteral("Clients_1")), nullptr);
            const TCustomList* saved = lists->GetCustomList(list);
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->ListText(), QStringLiteral("Ours"));
            if (other) {
                const TCustomList* kept = lists->GetCustomList(theirs);
                ASSERT_NE(kept, nullptr);
                EXPECT_EQ(kept->ListText(), QStringLiteral("Theirs"));
            }
        }
        // Deleting both names lets the next stale kind start with no lists.
        for (const QString& left : {list, theirs}) {
            if (TCustomList* l = GetCustomLists().GetCustomList(left)) {
                ASSERT_EQ(GetCustomLists().DeleteCustomList(l), DeleteOutcome::Deleted);
            }
        }
    }
}

// A list whose folder cannot be written is named with its file, the editor
// stays open, and the list stays as its file has it (a new one is not
// added).
TEST_F(CustomListsAdd, OkOnAListThatCannotBeSavedSaysSoAndStaysOpen)
{
    TCustomList* clients =
        GetCustomLists().AddCustomList(QStringLiteral("Clients"), QStringLiteral("Smith"), false);
    ASSERT_NE(clients, nullptr);
    // Every result other than accepted is turned into rejected, so after the single refused OK the
    // Show call returns false. The name is set only when the box is empty, which is add mode.
    const auto runOnce = [](bool AAdd, QString& AName, const QString& AValues) {
        test::dialogs().expect(QStringLiteral("frmCustomListsAdd"), [AValues](QDialog& d) {
            if (d.findChild<QLineEdit*>(QStringLiteral("edtName"))->text().isEmpty())
                d.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("New"));
            d.findChild<QPlainTextEdit*>(QStringLiteral("memListText"))->setPlainText(AValues);
            d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            const int result = d.result();
            return result == QDialog::Accepted ? result : int(QDialog::Rejected);
        });
        const bool ok = AAdd ? ShowAddCustomList(nullptr, false, AName)
                             : ShowEditCustomList(nullptr, false, AName);
        // Checking both mocks on each run ties every save failure to the run that caused it.
        test::dialogs().verifyAndReset();
        test::messages().verifyAndReset();
        return ok;
    };
    QString name = QStringLiteral("Clients");
    const QString dir = GetCustomLists().GetSettingsDir(false, false);
    test::ReadOnlyFolder readOnly(dir);
    // Without a read-only folder no save can fail, so the test cannot run.
    if (!readOnly.readOnly())
        GTEST_SKIP() << "no read-only folder here (root without the right to mount)";
    // For an existing list, the message names the list in quotes together with its own file.
    test::messages().expect(SaveOutcomeText::CouldNotSave.arg(QStringLiteral("\"Clients\""),
                                                              clients->GetDataFileName()),
                            IDOK, SaveOutcomeText::CouldNotSaveCaption);
    EXPECT_FALSE(runOnce(false, name, QStringLiteral("Lost")));
    // The refused save leaves the list in memory with its earlier values.
    EXPECT_EQ(clients->ListText(), QStringLiteral("Smith"));
    QString added;
    // For a new list, the expected text names the settings folder rather than a file.
    test::messages().expect(QStringLiteral("Could not save \"New\" to \"") + dir, IDOK,
                            SaveOutcomeText::CouldNotSaveCaption);
    EXPECT_FALSE(runOnce(true, added, QStringLiteral("Lost")));
    EXPECT_EQ(GetCustomLists().GetCustomList(QStringLiteral("New")), nullptr);
}

TEST_F(CustomListsAdd, SortsAndAddsFieldsAtTheRememberedCaret)
{
    // Each line of the date formats becomes one DATE entry in the fields box.
    GetCOMData().DateFormatsText = QStringLiteral("yyyy-mm-dd\r\nmmm d, yyyy");
    GetCustomLists().AddCustomList(QStringLiteral("Clients"), QStringLiteral("a «FOLDER Drawer» b"),
                                   false);
    // The form is built directly instead of through a Show call, so SortText can be called on it.
    TfrmCustomListsAdd d(nullptr, QStringLiteral("Clients"), false, false);
    auto* fields = d.findChild<QComboBox*>(QStringLiteral("cbFields"));
    QStringList entries;
    for (int i = 0; i < fields->count(); ++i)
        entries << fields->itemText(i);
    EXPECT_EQ(entries, (QStringList{" ", "FOLDER Parent 1", "FOLDER Parent 2", "FOLDER Drawer",
                                    "FOLDER Level 1", "FOLDER Level 2", "DATE yyyy-mm-dd",
                                    "DATE mmm d, yyyy"}));
    auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("memListText"));
    // Showing the form and processing events makes the later focus changes take effect.
    d.show();
    d.activateWindow();
    QCoreApplication::processEvents();
    memo->setFocus();
    QTextCursor c = memo->textCursor();
    // In "a «FOLDER Drawer» b", position 5 falls inside the field, which runs from 2 to 17.
    c.setPosition(5); // inside «FOLDER Drawer»
    memo->setTextCursor(c);
    // Moving focus away tests that Add uses the caret the memo last had.
    d.findChild<QLineEdit*>(QStringLiteral("edtName"))->setFocus(); // the caret is remembered here
    // Index 6 is "DATE yyyy-mm-dd", because the blank entry at index 0 shifts everything down by
    // one.
    fields->setCurrentIndex(6);
    d.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
    // The insert moves past the field's end at 17 and adds a blank before the new field. The caret
    // lands after it: 17 + 18 = 35.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a «FOLDER Drawer» «DATE yyyy-mm-dd» b"));
    EXPECT_EQ(memo->textCursor().position(), 35);

    memo->setPlainText(QStringLiteral("\nbeta\nAlpha\n\ngamma\n"));
    // Sorting drops the blank lines and leaves no trailing line break.
    d.SortText();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Alpha\nbeta\ngamma"));
}

} // namespace
} // namespace qs
