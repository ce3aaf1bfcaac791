// The naming editor: field kinds by Files/Folders, insertion, validation,
// what OK stores and that Cancel leaves the rule as it was.
#include "DialogsFixture.h"
#include "support/ChildWidget.h"

#include "data/settings/Settings.h"
#include "dialogs/NamingsAddFrm.h"
#include "dialogs/SaveOutcomeBox.h"
#include "platform/Clock.h"
#include "platform/FolderLock.h"
#include "support/NamesLockHold.h"
#include "support/ReadOnlyFolder.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include <functional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qs {
namespace {

using test::child;

// Texts of the boxes that refuse a name. kExists takes the refused name at %1.
const QString kRequired = QStringLiteral("A name is required. You must enter a name.");
const QString kExists =
    QStringLiteral("An item with the name '%1' already exists. You must enter another name.");
const QString kInvalid =
    QStringLiteral("You have entered an invalid name. A name cannot be \".\" or \"..\" nor can it "
                   "include any of the following characters:\n\n\\ / : * ? \" < > \u00A6");

// Naming editor fixture: helpers read the field option list and insert a field by kind radio and
// row.
class NamingsAdd : public test::DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // The two date formats, separated by CRLF, are what "rbToday" lists once the rule applies
        // to folders.
        GetCOMData().DateFormatsText = QStringLiteral("yyyy\r\nyyyy-mm-dd");
    }
    static QStringList options(QDialog& d)
    {
        QStringList r;
        auto* list = child<QListWidget>(d, "lbFieldOptions");
        for (int i = 0; i < list->count(); ++i)
            r << list->item(i)->text();
        return r;
    }
    static void pick(QDialog& d, const char* kind, int row)
    {
        child<QRadioButton>(d, kind)->click();
        child<QListWidget>(d, "lbFieldOptions")->setCurrentRow(row);
        child<QPushButton>(d, "bbnInsertField")->click();
    }
};

TEST_F(NamingsAdd, FieldKindsFollowFilesOrFolders)
{
    TNaming* n = GetNamings().CreateTemp();
    TfrmNamingsAdd d(nullptr, n, nodAdd, {}, false);
    // The field list stays disabled until a field kind is chosen. rbZone is hidden because there
    // is no zone handler.
    EXPECT_FALSE(child<QListWidget>(d, "lbFieldOptions")->isEnabled()) << "no kind checked yet";
    EXPECT_TRUE(child<QRadioButton>(d, "rbZone")->isHidden()) << "no zone handler";
    child<QRadioButton>(d, "rbGeneral")->click();
    EXPECT_EQ(options(d), (QStringList{"ORIGINAL Name", "USER Name", "COMPUTER Name"}));
    child<QRadioButton>(d, "rbFolder")->click();
    EXPECT_EQ(options(d).size(), 7);
    EXPECT_TRUE(child<QWidget>(d, "lblEditDates")->isHidden());
    child<QRadioButton>(d, "rbIncr")->click();
    // Row 2 of the increment kinds is "001, 002"; InsertsFieldsAndIncrementStyles relies on that
    // row.
    EXPECT_EQ(options(d).at(2), QStringLiteral("001, 002"));

    child<QRadioButton>(d, "rbAppliesToFolders")->click();
    EXPECT_TRUE(child<QRadioButton>(d, "rbToday")->isChecked());
    EXPECT_EQ(options(d), (QStringList{"yyyy", "yyyy-mm-dd"}));
    EXPECT_FALSE(child<QWidget>(d, "lblEditDates")->isHidden());
    // A rule for folders keeps only Today and Increment. General, Folder, Created and Modified are
    // disabled, and switching back to files enables them again.
    for (const char* off : {"rbGeneral", "rbFolder", "rbCreated", "rbModified"})
        EXPECT_FALSE(child<QRadioButton>(d, off)->isEnabled()) << off;
    for (const char* on : {"rbToday", "rbIncr"})
        EXPECT_TRUE(child<QRadioButton>(d, on)->isEnabled()) << on;
    child<QRadioButton>(d, "rbAppliesToFiles")->click();
    EXPECT_TRUE(child<QRadioButton>(d, "rbGeneral")->isEnabled());
}

TEST_F(NamingsAdd, InsertsFieldsAndIncrementStyles)
{
    TNaming* n = GetNamings().CreateTemp();
    TfrmNamingsAdd d(nullptr, n, nodAdd, {}, false);
    auto* expr = child<QLineEdit>(d, "edtExpression");
    expr->setText(QStringLiteral("Scan «DATE yyyy» x"));
    // Position 9 lies inside «DATE yyyy». The new field goes after that field's closing mark with
    // a blank before it, so fields are never split.
    expr->setCursorPosition(9); // inside «DATE yyyy»
    pick(d, "rbGeneral", 0);
    EXPECT_EQ(expr->text(), QStringLiteral("Scan «DATE yyyy» «ORIGINAL Name» x"));
    // Traced: "Scan «DATE yyyy»" is 16 characters, the blank brings it to 17, and "«ORIGINAL
    // Name»" adds 15, so the cursor sits at 32, right after the inserted field.
    EXPECT_EQ(expr->cursorPosition(), 32);
    pick(d, "rbModified", 1);
    EXPECT_EQ(expr->text(),
              QStringLiteral("Scan «DATE yyyy» «ORIGINAL Name» «DATE MODIFIED yyyy-mm-dd» x"));

    // "001, 002": style 3, a blank appended, the example follows.
    expr->setText(QStringLiteral("Report"));
    pick(d, "rbIncr", 2);
    // Choosing row 2 stores increment style 3. Only a blank is added to the expression, while the
    // increment box shows the style and the example is filled in.
    EXPECT_EQ(d.WorkData().IncrementID, 3);
    EXPECT_EQ(expr->text(), QStringLiteral("Report "));
    EXPECT_EQ(child<QLineEdit>(d, "edtIncrement")->text(), QStringLiteral("001, 002"));
    EXPECT_EQ(child<QLineEdit>(d, "edtExample")->text(), d.WorkData().Example);
    EXPECT_FALSE(d.WorkData().Example.isEmpty());
    // The clear link resets the style to 0 and empties the increment box.
    Q_EMIT child<QLabel>(d, "lblClearIncrement")->linkActivated(QString());
    EXPECT_EQ(d.WorkData().IncrementID, 0);
    EXPECT_TRUE(child<QLineEdit>(d, "edtIncrement")->text().isEmpty());
}

// Each editor's scratch copy goes with the editor, whether OK or Cancel
// closed it, rather than piling up until the program ends.
TEST_F(NamingsAdd, ScratchCopiesAreFreedWithTheirEditor)
{
    addNaming(QStringLiteral("Invoice «ORIGINAL Name»"), ncFile);
    // Rejected, Accepted, Rejected: whichever way each editor closes, no scratch copy may remain.
    for (int result : {int(QDialog::Rejected), int(QDialog::Accepted), int(QDialog::Rejected)}) {
        QString name = QStringLiteral("Invoice «ORIGINAL Name»");
        test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [result](QDialog& d) {
            if (result == QDialog::Accepted)
                child<QPushButton>(d, "btnOK")->click();
            // For Accepted, OK is clicked so that the editor itself accepts. For Rejected, the
            // result is returned without clicking anything.
            return result == QDialog::Accepted ? d.result() : result;
        });
        ShowEditNamingOption(nullptr, name);
        EXPECT_EQ(GetNamings().TempCount(), 0);
    }
}

TEST_F(NamingsAdd, ValidatesAndStores)
{
    addNaming(QStringLiteral("Invoice «ORIGINAL Name»"), ncFile);
    addNaming(QStringLiteral("Letter «ORIGINAL Name»"), ncFile);
    struct Case {
        QString typed;
        bool folders;
        QString box; // empty: accepted
        QString caption;
    };
    // Traced: a blank name is required. Another rule's expression in another case already exists,
    // so the comparison ignores case. A backslash is invalid for files; a colon is invalid even
    // for folders. The rule's own expression in another case is accepted.
    const QList<Case> cases = {
        {"   ", false, kRequired, "Name Required"},
        {"letter «original name»", false,
         "An item with the name 'letter «original name»' already exists. You must enter another "
         "name.",
         "Item Already Exists"},
        {"a\\b «ORIGINAL Name»", false, kInvalid, "Invalid Name"},
        {"a:b", true, kInvalid, "Invalid Name"},
        {"a\\b «ORIGINAL Name»", true, "", ""},     // a backslash is a folder path
        {"INVOICE «ORIGINAL NAME»", false, "", ""}, // its own name in another case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QString name = QStringLiteral("Invoice «ORIGINAL Name»");
        test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [&c](QDialog& d) {
            if (c.folders)
                child<QRadioButton>(d, "rbAppliesToFolders")->click();
            child<QLineEdit>(d, "edtExpression")->setText(c.typed);
            child<QPushButton>(d, "btnOK")->click();
            return d.result();
        });
        if (!c.box.isEmpty())
            expectBox(c.box, c.caption);
        // ShowEditNamingOption returns true only when the edit is stored, and it writes the stored
        // expression back into name.
        EXPECT_EQ(ShowEditNamingOption(nullptr, name, {}), c.box.isEmpty());
        test::dialogs().verifyAndReset();
        if (c.box.isEmpty()) {
            EXPECT_EQ(name, c.typed);
            TNaming* saved = GetNamings().GetNamingOption(c.typed);
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->ContextID(), c.folders ? int(ncFolder) : int(ncFile));
            // Back to the name the next case opens.
            saved->Data().Name = QStringLiteral("Invoice «ORIGINAL Name»");
            saved->Data().ContextID = ncFile;
            GetNamings().AddUpdateNaming(saved);
        } else {
            // A refused or cancelled edit leaves the rule as it was.
            TNaming* kept = GetNamings().GetNamingOption(QStringLiteral("Invoice «ORIGINAL Name»"));
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->ContextID(), int(ncFile));
        }
    }
    QString unknown = QStringLiteral("Nothing «here»");
    // A name with no rule returns false; no dialog is queued for it.
    EXPECT_FALSE(ShowEditNamingOption(nullptr, unknown, {}));

    // Add stores a new rule; Cancel stores nothing.
    TNaming* scratch = GetNamings().CreateTemp();
    test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [](QDialog& d) {
        child<QLineEdit>(d, "edtExpression")->setText(QStringLiteral("Memo «USER Name»"));
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(ShowAddNamingOption(nullptr, scratch));
    EXPECT_EQ(GetNamings().GetNamingOption(QStringLiteral("Memo «USER Name»")), nullptr);
    // A cancelled add leaves the scratch copy's name empty.
    EXPECT_TRUE(scratch->Data().Name.isEmpty());
    test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [](QDialog& d) {
        // The leading blanks are dropped on store, so the rule is found under "Memo «USER Name»".
        child<QLineEdit>(d, "edtExpression")->setText(QStringLiteral("  Memo «USER Name»"));
        child<QPushButton>(d, "btnOK")->click();
        return d.result();
    });
    EXPECT_TRUE(ShowAddNamingOption(nullptr, scratch));
    ASSERT_NE(GetNamings().GetNamingOption(QStringLiteral("Memo «USER Name»")), nullptr);
}

// Other programs changed, renamed or deleted the rule after this one loaded
// it (another rule may have taken its file). OK writes nothing and says so,
// naming the rule as it is now, or both rules; the editor stays open with
// the edit, and the next OK saves it over what is there, or anew, never over
// the other rule. Every load then lists the rule once, under its own
// expression, with the edit, and the other rule as its program left it.
TEST_F(NamingsAdd, OkOnARuleAnotherProgramChangedOrDeletedSaysSoAndTheNextOkSavesIt)
{
    const QString rule = QStringLiteral("Invoice «ORIGINAL Name»");
    const QString theirs = otherName(rule);
    for (const Stale how :
         {Stale::Changed, Stale::Deleted, Stale::ThreePrograms, Stale::Renamed, Stale::Replaced}) {
        SCOPED_TRACE(staleName(how));
        // Renamed and Replaced leave another rule in this rule's old file. That file must then
        // stay untouched, and two rules must load.
        const bool other = how == Stale::Renamed || how == Stale::Replaced;
        TNaming* ours = addNaming(rule, ncFile);
        ASSERT_NE(ours, nullptr);
        const QString file = ours->GetDataFileName();
        // makeStale is given a loader for the other program's rules, the rule's expression, a
        // change that writes "Theirs", and an add that creates a rule under a given name.
        makeStale(
            how,
            [](DataModel& m) -> TDataItems& {
                m.Namings().LoadNamings();
                return m.Namings();
            },
            rule,
            [](TDataItem* item) {
                static_cast<TNaming*>(item)->Data().FoldersText = QStringLiteral("Theirs");
            },
            [](DataModel& m, const QString& AName) {
                TRecNaming rec;
                rec.Name = AName;
                rec.FoldersText = QStringLiteral("Theirs");
                m.Namings().AddNamingEx(rec, false);
            });
        if (HasFatalFailure())
            return;
        const QByteArray stored = test::readFile(file);

        QString name = rule;
        test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [&](QDialog& d) {
            child<QPlainTextEdit>(d, "memFolders")->setPlainText(QStringLiteral("Ours"));
            // The box is queued inside the lambda because it comes up while the editor is still
            // open, on the first OK.
            test::messages().expect(staleBox(how, rule), IDOK, SaveOutcomeText::ChangedCaption);
            child<QPushButton>(d, "btnOK")->click();
            test::messages().verifyAndReset();
            EXPECT_NE(d.result(), QDialog::Accepted) << "the editor stays open";
            EXPECT_EQ(test::readFile(file), stored) << "nothing written";
            EXPECT_EQ(child<QPlainTextEdit>(d, "memFolders")->toPlainText(),
                      QStringLiteral("Ours"));
            // The second OK finds nothing stale and saves "Ours".
            child<QPushButton>(d, "btnOK")->click();
            return d.result();
        });
        EXPECT_TRUE(ShowEditNamingOption(nullptr, name));
        EXPECT_EQ(name, rule);
        if (other) {
            EXPECT_EQ(test::readFile(file), stored) << "the other rule stays";
        }

        std::unique_ptr<DataModel> fresh = otherProgram();
        for (TNamings* namings : {&GetNamings(), &fresh->Namings()}) {
            namings->LoadNamings();
            EXPECT_EQ(namings->TempItems.Count(), 0);
            EXPECT_EQ(namings->Count(), other ? 2 : 1);
            // No copy saved under a "_1" suffix may appear, so the rule is listed once under its
            // own expression.
            EXPECT_EQ(namings->GetNamingOption(rule + QStringLiteral("_1")), nullptr);
            const TNaming* saved = namings->GetNamingOption(rule);
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->Data().FoldersText.trimmed(), QStringLiteral("Ours"));
            if (other) {
                const TNaming* kept = namings->GetNamingOption(theirs);
                ASSERT_NE(kept, nullptr);
                EXPECT_EQ(kept->Data().FoldersText.trimmed(), QStringLiteral("Theirs"));
            }
        }
        // Deletes whatever each case left, so the next case adds the rule afresh.
        for (const QString& left : {rule, theirs}) {
            if (TNaming* n = GetNamings().GetNamingOption(left)) {
                ASSERT_EQ(GetNamings().DeleteNaming(n), DeleteOutcome::Deleted);
            }
        }
    }
}

// A rule another program added since this one loaded: Add refuses its
// expression as it refuses a listed one, so neither rule would wait unseen
// behind the other.
TEST_F(NamingsAdd, AddRefusesAnExpressionAnotherProgramSavedMeanwhile)
{
    const QString rule = QStringLiteral("Memo «USER Name»");
    std::unique_ptr<DataModel> other = otherProgram();
    other->Namings().LoadNamings();
    TRecNaming rec;
    rec.Name = rule;
    ASSERT_NE(other->Namings().AddNamingEx(rec, false), nullptr);
    // This program has not reloaded, so the other program's rule is unknown here until OK checks
    // the folder.
    ASSERT_EQ(GetNamings().GetNamingOption(rule), nullptr) << "not loaded here";

    TNaming* scratch = GetNamings().CreateTemp();
    test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [&](QDialog& d) {
        child<QLineEdit>(d, "edtExpression")->setText(rule);
        child<QPushButton>(d, "btnOK")->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
        // OK was refused and left the editor open, so the lambda closes it.
        d.reject();
        return d.result();
    });
    expectBox(kExists.arg(rule), QStringLiteral("Item Already Exists"));
    EXPECT_FALSE(ShowAddNamingOption(nullptr, scratch));
    test::dialogs().verifyAndReset();
    GetNamings().LoadNamings();
    EXPECT_EQ(GetNamings().TempItems.Count(), 0);
}

// Another program was renaming one of its rules to the expression typed
// here when OK was pressed on an edit (its lock on the names of the folder
// of rules was held), and its rename ends while this one waits: OK says
// the name exists, the editor stays open, and the rule keeps its file as
// it was; every load lists the name once, the other program's rule.
TEST_F(NamingsAdd, ARenameThatMeetsAnotherProgramsRenameToItsNameIsRefused)
{
    TNaming* rule = addNaming(QStringLiteral("Memo"), ncFile);
    ASSERT_NE(rule, nullptr);
    const QString file = rule->GetDataFileName();
    const QByteArray before = test::readFile(file);
    std::unique_ptr<DataModel> other = otherProgram();
    other->Namings().LoadNamings();
    TRecNaming rec;
    rec.Name = QStringLiteral("Fax");
    TNaming* theirs = other->Namings().AddNamingEx(rec, false);
    ASSERT_NE(theirs, nullptr);
    // The other program holds the lock, as its rename takes it.
    const QString dir = GetNamings().GetSettingsDir(false, false);
    bool theirsStored = false;
    // While this program waits for the lock, the lambda renames the other program's rule to
    // "Letter". The object also serves as the clock, so waiting runs that code instead of
    // sleeping.
    test::OtherProgramHoldsNames clock(dir, [&] {
        theirs->Data().Name = QStringLiteral("Letter");
        theirsStored = other->Namings().AddUpdateNaming(theirs).stored();
    });
    ASSERT_TRUE(clock.held());
    const ScopedClock useClock(clock);

    QString name = QStringLiteral("Memo");
    test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [&](QDialog& d) {
        child<QLineEdit>(d, "edtExpression")->setText(QStringLiteral("letter"));
        child<QPushButton>(d, "btnOK")->click();
        EXPECT_NE(d.result(), QDialog::Accepted) << "the editor stays open";
        return int(QDialog::Rejected);
    });
    // "letter" meets the just-stored "Letter" without case, and the box quotes the text as typed.
    expectBox(kExists.arg(QStringLiteral("letter")), QStringLiteral("Item Already Exists"));
    EXPECT_FALSE(ShowEditNamingOption(nullptr, name));
    test::dialogs().verifyAndReset();
    EXPECT_TRUE(clock.theirsRan()) << "theirs ran while this one waited";
    EXPECT_TRUE(theirsStored);
    EXPECT_EQ(test::readFile(file), before);
    // The rule in memory keeps its old name, and its file is unchanged.
    EXPECT_EQ(rule->Data().Name, QStringLiteral("Memo"));

    GetNamings().LoadNamings();
    EXPECT_EQ(GetNamings().TempItems.Count(), 0);
    EXPECT_NE(GetNamings().GetNamingOption(QStringLiteral("Letter")), nullptr);
    EXPECT_NE(GetNamings().GetNamingOption(QStringLiteral("Memo")), nullptr);
}

// A rule whose file cannot be written: OK names the rule and its file and
// keeps the editor open; Cancel then leaves the rule as it was. A new rule
// that cannot be written is not added.
TEST_F(NamingsAdd, OkOnARuleThatCannotBeSavedSaysSoAndStaysOpen)
{
    TNaming* rule = addNaming(QStringLiteral("Memo"), ncFile);
    ASSERT_NE(rule, nullptr);
    const QString dir = GetNamings().GetSettingsDir(false, false);
    const QString file = rule->GetDataFileName();
    const QByteArray before = test::readFile(file);
    test::ReadOnlyFolder readOnly(dir);
    if (!readOnly.readOnly())
        GTEST_SKIP() << "no read-only folder here (root without the right to mount)";

    QString name = QStringLiteral("Memo");
    test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [&](QDialog& d) {
        child<QPlainTextEdit>(d, "memFolders")->setPlainText(QStringLiteral("Letters"));
        // Exactly one box names the quoted rule and its file, and the editor stays open after it.
        test::messages().expect(SaveOutcomeText::CouldNotSave.arg(QStringLiteral("\"Memo\""), file),
                                IDOK, SaveOutcomeText::CouldNotSaveCaption);
        child<QPushButton>(d, "btnOK")->click();
        EXPECT_NE(d.result(), QDialog::Accepted) << "the editor stays open";
        EXPECT_EQ(test::messages().shown().size(), 1);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ShowEditNamingOption(nullptr, name));
    test::messages().verifyAndReset();
    EXPECT_EQ(GetNamings().GetNamingOption(QStringLiteral("Memo")), rule);
    // Cancelling after the failed OK leaves the rule without the typed folder filter.
    EXPECT_TRUE(rule->Data().FoldersText.isEmpty());
    EXPECT_EQ(test::readFile(file), before);

    TNaming* scratch = GetNamings().CreateTemp();
    test::dialogs().expect(QStringLiteral("frmNamingsAdd"), [&](QDialog& d) {
        child<QLineEdit>(d, "edtExpression")->setText(QStringLiteral("Fax"));
        // A new rule has no file yet; the expectation covers the text up to the folder.
        test::messages().expect(QStringLiteral("Could not save \"Fax\" to \"") + dir, IDOK,
                                SaveOutcomeText::CouldNotSaveCaption);
        child<QPushButton>(d, "btnOK")->click();
        EXPECT_NE(d.result(), QDialog::Accepted) << "the editor stays open";
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ShowAddNamingOption(nullptr, scratch));
    test::messages().verifyAndReset();
    EXPECT_EQ(GetNamings().GetNamingOption(QStringLiteral("Fax")), nullptr);
    EXPECT_TRUE(scratch->Data().Name.isEmpty());
}

TEST_F(NamingsAdd, ASharedRuleKeepsAllButItsFolderFilterForNonAdministrators)
{
    TNaming* n = addNaming(QStringLiteral("Shared «ORIGINAL Name»"), ncFile);
    // Marked shared in memory only; the last constructor argument is false.
    n->Shared = true;
    TfrmNamingsAdd d(nullptr, n, nodEdit, {}, false);
    // Everything that shapes the name is disabled. Only the folder filter stays editable, and the
    // tips label names it.
    for (const char* off :
         {"edtExpression", "rbAppliesToFiles", "rbAppliesToFolders", "pnlFieldTypes",
          "lbFieldOptions", "bbnInsertField", "lblClearExpression", "lblClearIncrement"})
        EXPECT_FALSE(child<QWidget>(d, off)->isEnabled()) << off;
    EXPECT_TRUE(child<QWidget>(d, "memFolders")->isEnabled());
    EXPECT_EQ(child<QLabel>(d, "lblTips")->text(), QStringLiteral("Filter on Folders:"));
}

} // namespace
} // namespace qs
