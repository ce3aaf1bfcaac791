// The bulk-guest dialog driven offscreen: columns, keys, marks, import.
#include "portal/ui/PortalAddMultiFrm.h"

#include "support/ChildWidget.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace qs {
namespace {

using test::child;

// Delivers a synchronous key press, with no release event, straight to the widget's event
// handling.
void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &event);
}

// Returns the indices of the columns that are not hidden, in ascending order.
QList<int> visible(const QTableWidget* grid)
{
    QList<int> columns;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            columns.append(c);
    return columns;
}

// Columns shown: 0 "Let Guest Set Password", 1 "Don't Use Password", 2 "I'll Set Password".
void setOptions(TfrmPortalAddMulti& d, int password, bool folders)
{
    // The option constants double as combo indices here.
    child<QComboBox>(d, "cbPassword")->setCurrentIndex(password);
    child<QCheckBox>(d, "cbxFolders")->setChecked(folders);
}

// A cell counts as marked only if it has an item whose kBulkFailedRole data is true; a cell
// without an item is unmarked.
bool marked(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item && item->data(kBulkFailedRole).toBool();
}

// A new dialog has five columns and one row named "New Name" with the cursor on it. The default
// password option shows only Name and Email.
TEST(PortalAddMulti, OpensWithOneNewNameRowAndTheDefaultColumns)
{
    TfrmPortalAddMulti d(nullptr, {});
    QTableWidget* grid = d.grid();
    ASSERT_EQ(grid->columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers.append(grid->horizontalHeaderItem(c)->text());
    EXPECT_EQ(headers, (QStringList{"Name", "Email", "Password", "Root Folder", "Upload"}));
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("New Name"));
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(child<QLabel>(d, "lblShares")->text(), QStringLiteral("Guests: 1"));
    EXPECT_EQ(child<QComboBox>(d, "cbPassword")->currentText(),
              QStringLiteral("Let Guest Set Password"));
    EXPECT_EQ(visible(grid), (QList<int>{0, 1}));
}

// The Password column appears only with bpoISet, and Root Folder and Upload only when folders are
// on. One dialog serves every case, so each switch must also hide columns shown by the case
// before.
TEST(PortalAddMulti, ColumnVisibilityPerOption)
{
    const struct {
        int password;
        bool folders;
        QList<int> columns;
    } cases[] = {
        {bpoGuestSets, false, {0, 1}},    {bpoNone, false, {0, 1}},
        {bpoISet, false, {0, 1, 2}},      {bpoGuestSets, true, {0, 1, 3, 4}},
        {bpoISet, true, {0, 1, 2, 3, 4}},
    };
    TfrmPortalAddMulti d(nullptr, {});
    for (const auto& c : cases) {
        setOptions(d, c.password, c.folders);
        EXPECT_EQ(visible(d.grid()), c.columns) << c.password << " " << c.folders;
    }
}

// A width set while a column is visible survives hiding and showing it again. Widths are also kept
// outside the dialog, so a later dialog starts with them; any test creating this dialog after this
// one sees 111 and 222.
TEST(PortalAddMulti, WidthsOfHiddenColumnsComeBackAndOutliveTheDialog)
{
    {
        TfrmPortalAddMulti d(nullptr, {});
        setOptions(d, bpoGuestSets, true);
        d.grid()->setColumnWidth(bcFolder, 222);
        setOptions(d, bpoGuestSets, false);
        setOptions(d, bpoGuestSets, true);
        EXPECT_EQ(d.grid()->columnWidth(bcFolder), 222);
        d.grid()->setColumnWidth(bcName, 111);
    }
    TfrmPortalAddMulti next(nullptr, {});
    EXPECT_EQ(next.grid()->columnWidth(bcName), 111);
    setOptions(next, bpoGuestSets, true);
    EXPECT_EQ(next.grid()->columnWidth(bcFolder), 222);
}

TEST(PortalAddMulti, TabAndArrowKeysMoveThroughVisibleCells)
{
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row, column, rows; // where the current cell is after the key, and the row count
    };
    const struct {
        const char* what;
        int password;
        bool folders;
        QList<Step> steps;
    } cases[] = {
        {"two columns",
         bpoGuestSets,
         false,
         {{Qt::Key_Tab, {}, 0, 1, 1},
          {Qt::Key_Right, {}, 0, 1, 1},   // nothing right of the last column
          {Qt::Key_Tab, {}, 1, 0, 2},     // last cell: a new row
          {Qt::Key_Backtab, {}, 0, 1, 2}, // to the row above's last column
          {Qt::Key_Tab, {}, 1, 0, 2},     // next row exists: no new row
          {Qt::Key_Tab, Qt::ShiftModifier, 0, 1, 2},
          {Qt::Key_Down, {}, 1, 1, 2},
          {Qt::Key_Down, {}, 2, 0, 3}}}, // Down in the last cell appends
        {"password hidden, folders shown",
         bpoNone,
         true,
         {{Qt::Key_Tab, {}, 0, 1, 1},
          {Qt::Key_Tab, {}, 0, 3, 1}, // Password is skipped
          {Qt::Key_Tab, {}, 0, 4, 1},
          {Qt::Key_Backtab, {}, 0, 3, 1},
          {Qt::Key_Backtab, {}, 0, 1, 1},
          {Qt::Key_Backtab, {}, 0, 0, 1},
          {Qt::Key_Backtab, {}, 0, 0, 1}}}, // not above the first row
    };
    // Each case uses a new dialog and starts from cell 0,0.
    for (const auto& c : cases) {
        TfrmPortalAddMulti d(nullptr, {});
        setOptions(d, c.password, c.folders);
        QTableWidget* grid = d.grid();
        grid->setCurrentCell(0, 0);
        for (const Step& s : c.steps) {
            // After every key the current cell and the row count are checked against the step.
            press(grid, s.key, s.mods);
            EXPECT_EQ(grid->currentRow(), s.row) << c.what << " key " << s.key;
            EXPECT_EQ(grid->currentColumn(), s.column) << c.what << " key " << s.key;
            EXPECT_EQ(grid->rowCount(), s.rows) << c.what << " key " << s.key;
        }
        // Rows appended by Tab or Down are named "New Name", and the guest label counts them.
        const int last = grid->rowCount() - 1;
        if (last > 0) {
            EXPECT_EQ(grid->item(last, 0)->text(), QStringLiteral("New Name"));
            EXPECT_EQ(child<QLabel>(d, "lblShares")->text(),
                      QStringLiteral("Guests: %1").arg(last + 1));
        }
    }
}

// Add appends a row and makes it current. Delete removes the current row and puts the cursor on
// column 0 of the row that takes its place, or on the new last row. Clear, or deleting the only
// row, leaves one row with every text empty.
TEST(PortalAddMulti, AddDeleteAndClear)
{
    TfrmPortalAddMulti d(nullptr, {});
    QTableWidget* grid = d.grid();
    d.setRows({{"A", "a@x.com"}, {"B", "b@x.com"}, {"C", "c@x.com"}});
    child<QToolButton>(d, "tbnItem_Add")->click();
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->currentRow(), 3);

    grid->setCurrentCell(1, 1);
    child<QToolButton>(d, "tbnItem_Delete")->click();
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("C"));
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
    grid->setCurrentCell(2, 0);
    child<QToolButton>(d, "tbnItem_Delete")->click(); // the last row: the new last one is current
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(child<QLabel>(d, "lblShares")->text(), QStringLiteral("Guests: 2"));

    child<QToolButton>(d, "tbnItem_Clear")->click();
    EXPECT_EQ(d.rows(), BulkGuestRows{BulkGuestRow{}});
    d.setRows({{"Only", "o@x.com"}});
    child<QToolButton>(d, "tbnItem_Delete")->click();
    EXPECT_EQ(d.rows(), BulkGuestRows{BulkGuestRow{}})
        << "deleting the only row leaves an empty one";
    EXPECT_EQ(child<QLabel>(d, "lblShares")->text(), QStringLiteral("Guests: 1"));
}

TEST(PortalAddMulti, MarksStayOnFailingCellsUntilTheyChange)
{
    TfrmPortalAddMulti d(nullptr, {});
    QTableWidget* grid = d.grid();
    setOptions(d, bpoISet, false);
    // Row 0 has the "New Name" name but no e-mail. Row 1's e-mail differs from row 2's only in
    // case, and row 1's password holds a blank.
    d.setRows({{"New Name", "", "pw"}, {"Ann", "ann@x.com", "a b"}, {"Ann 2", "Ann@X.com", "ok"}});

    child<QPushButton>(d, "btnValidate")->click();
    EXPECT_EQ(child<QLabel>(d, "lblValidateInfo")->text(), QStringLiteral("Validation Failed"));
    // Cells as (row, column); the name "New Name" itself is not a failure, and row and column 0 is
    // not in the list.
    const QList<std::pair<int, int>> failing{{0, 1}, {1, 1}, {1, 2}, {2, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(marked(grid, r, c), failing.contains({r, c})) << r << "," << c;
    // A marked cell says why in its hint.
    const auto hint = [grid](int r, int c) { return grid->item(r, c)->toolTip(); };
    EXPECT_EQ(hint(0, 1), QStringLiteral("This is not a valid e-mail address."));
    EXPECT_EQ(hint(1, 1), QStringLiteral("The same e-mail address is in row 3."));
    EXPECT_EQ(hint(1, 2), QStringLiteral("A password cannot hold blanks."));
    EXPECT_EQ(hint(2, 1), QStringLiteral("The same e-mail address is in row 2."));
    EXPECT_TRUE(hint(0, 0).isEmpty());

    // Painting again changes nothing; editing a cell clears only its mark.
    grid->grab();
    EXPECT_TRUE(marked(grid, 0, 1));
    // Marks follow changes of text, not every setText call.
    grid->item(1, 1)->setText(QStringLiteral("ann@x.com")); // same text: still marked
    EXPECT_TRUE(marked(grid, 1, 1));
    // Only the edited cell loses its mark and hint; row 1's marks stay, although its duplicate
    // partner is gone.
    grid->item(2, 1)->setText(QStringLiteral("ann2@x.com"));
    EXPECT_FALSE(marked(grid, 2, 1));
    EXPECT_TRUE(hint(2, 1).isEmpty()) << "the reason goes with its mark";
    EXPECT_TRUE(marked(grid, 1, 1));
    EXPECT_TRUE(marked(grid, 1, 2));

    // Fixed cells lose their marks at the next validation.
    grid->item(0, 1)->setText(QStringLiteral("nn@x.com"));
    grid->item(1, 2)->setText(QStringLiteral("ab"));
    // With every row passing, Validate() returns true, clears all marks and empties the info
    // label.
    EXPECT_TRUE(d.Validate());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_FALSE(marked(grid, r, c)) << r << "," << c;
    EXPECT_TRUE(child<QLabel>(d, "lblValidateInfo")->text().isEmpty());
}

// OK first validates and, on failure, shows the box and stays open without setting the info label.
// Valid rows lead to a confirmation, and No keeps the dialog open. Yes closes it, and
// AddMultipleGuestsDialog returns the rows as shares together with the chosen options.
TEST(PortalAddMulti, OkAsksBeforeAddingAndReturnsTheRows)
{
    // Failing rows: the dialog stays open.
    test::dialogs().expect(QStringLiteral("frmPortalAddMulti"), [](QDialog& dlg) {
        auto& d = static_cast<TfrmPortalAddMulti&>(dlg);
        test::messages().expect(
            QStringLiteral("Could not validate all the data. Please look at the items in red."),
            IDOK, QStringLiteral("Validation Failed"));
        child<QPushButton>(d, "btnOK")->click();
        EXPECT_EQ(d.result(), mrNone);
        EXPECT_TRUE(child<QLabel>(d, "lblValidateInfo")->text().isEmpty());

        // Row order is Name, Email, Password, Root Folder, Upload; "t" counts as an upload and
        // "yes" does not.
        d.setRows({{"Ann", "ann@x.com", "", "Ann", "t"}, {"Bob", "bob@x.com", "", "", "yes"}});
        // Only the start of the question is given here; the full text is expected at the final OK.
        test::messages().expect(QStringLiteral("Are you sure"), IDNO,
                                QStringLiteral("Confirm Add Guests"));
        child<QPushButton>(d, "btnOK")->click();
        EXPECT_EQ(d.result(), mrNone);

        // No password and folders on: the outputs below must report exactly this choice.
        setOptions(d, bpoNone, true);
        test::messages().expect(
            QStringLiteral("This action will add 2 new Guests to your portal.\n\n"
                           "Are you sure you want to continue?"),
            IDYES, QStringLiteral("Confirm Add Guests"));
        child<QPushButton>(d, "btnOK")->click();
        return d.result();
    });
    TRecShares shares;
    // Each flag starts opposite to the expected result, so the asserts prove the dialog wrote it.
    bool folders = false, doShares = false, passwords = true;
    ASSERT_TRUE(AddMultipleGuestsDialog(nullptr, shares, folders, doShares, passwords));
    EXPECT_TRUE(folders);
    EXPECT_TRUE(doShares);
    EXPECT_FALSE(passwords);
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares[0].GuestName, QStringLiteral("Ann"));
    EXPECT_EQ(shares[0].FolderName, QStringLiteral("Ann"));
    EXPECT_TRUE(shares[0].Uploads);
    EXPECT_EQ(shares[1].Email, QStringLiteral("bob@x.com"));
    EXPECT_FALSE(shares[1].Uploads);

    test::dialogs().expect(QStringLiteral("frmPortalAddMulti"), [](QDialog& d) {
        child<QPushButton>(d, "btnCancel")->click();
        return d.result();
    });
    // Cancel returns false.
    EXPECT_FALSE(AddMultipleGuestsDialog(nullptr, shares, folders, doShares, passwords));
}

// Each test gets its own dialog. chooseFile answers the import file dialog with the given path and
// then clicks Import, so the handler is in place before the dialog opens.
class PortalAddMultiImport : public testing::Test {
protected:
    void chooseFile(const QString& path)
    {
        test::dialogs().expect(QStringLiteral("dlgImportFile"), [path](QDialog& dlg) {
            auto& files = static_cast<QFileDialog&>(dlg);
            EXPECT_EQ(files.windowTitle(), QStringLiteral("Select a File to Import"));
            files.selectFile(path);
            return int(QDialog::Accepted);
        });
        child<QPushButton>(d, "btnImport")->click();
    }
    // Lists the texts of one mapping combo in order.
    QStringList entries(const char* list)
    {
        QStringList out;
        auto* combo = child<QComboBox>(d, list);
        for (int i = 0; i < combo->count(); ++i)
            out.append(combo->itemText(i));
        return out;
    }

    TfrmPortalAddMulti d{nullptr, {}};
};

// The mapping page disables OK and Validate. Each combo lists a blank entry, meaning not mapped,
// then the header's fields at indices 1 onward. Nothing is mapped at first, and the total leaves
// the header out until the first row is used.
TEST_F(PortalAddMultiImport, MappingPageThenGrid)
{
    const QString file =
        test::writeFile(QStringLiteral("guests.csv"),
                        "Name,Email,Folder\r\n\"Smith, Ann\",ann@x.com,Ann\r\nBob,bob@x.com\r\n");
    chooseFile(file);
    ASSERT_TRUE(d.onMappingPage());
    EXPECT_FALSE(child<QPushButton>(d, "btnOK")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(d, "btnValidate")->isEnabled());
    EXPECT_EQ(entries("cmbFolder"), (QStringList{"", "Name", "Email", "Folder"}));
    EXPECT_EQ(child<QComboBox>(d, "cmbName")->currentIndex(), 0);
    auto* total = child<QLabel>(d, "lblTotal");
    EXPECT_EQ(total->text(), QStringLiteral("Total Items: 2"));
    child<QCheckBox>(d, "cbxFirstRow")->setChecked(true);
    EXPECT_EQ(total->text(), QStringLiteral("Total Items: 3"));
    child<QCheckBox>(d, "cbxFirstRow")->setChecked(false);

    // Cancel on the mapping page goes back to the grid without applying.
    child<QPushButton>(d, "btnCancel")->click();
    EXPECT_FALSE(d.onMappingPage());
    EXPECT_EQ(d.result(), mrNone);
    EXPECT_TRUE(child<QPushButton>(d, "btnOK")->isEnabled());
    // The grid still holds only its starting row.
    EXPECT_EQ(d.rows().size(), 1);

    chooseFile(file);
    // Index k picks the file's k-th field, so Name, Email and Folder take fields 1, 2 and 3.
    child<QComboBox>(d, "cmbName")->setCurrentIndex(1);
    child<QComboBox>(d, "cmbEmail")->setCurrentIndex(2);
    child<QComboBox>(d, "cmbFolder")->setCurrentIndex(3);
    // Bob lacks the folder field: one box after the import names his line.
    test::messages().expect(
        QStringLiteral("1 line of the file was not imported: it holds fewer fields than the "
                       "chosen columns need.\n\nLine 3: 2 of 3 fields"),
        IDOK, QStringLiteral("Import"));
    child<QPushButton>(d, "btnApply")->click();
    EXPECT_FALSE(d.onMappingPage());
    EXPECT_TRUE(child<QPushButton>(d, "btnValidate")->isEnabled());
    EXPECT_EQ(d.rows(), (BulkGuestRows{{"Smith, Ann", "ann@x.com", "", "Ann", ""}}))
        << "no empty row is left";
    EXPECT_EQ(child<QLabel>(d, "lblShares")->text(), QStringLiteral("Guests: 1"));
}

TEST_F(PortalAddMultiImport, NothingChosenLeavesAnEmptyGrid)
{
    // A tab-separated file with nothing mapped gives a grid of one empty row.
    chooseFile(test::writeFile(QStringLiteral("g.txt"), "a\tb\nc\td\n"));
    child<QPushButton>(d, "btnApply")->click();
    EXPECT_EQ(d.rows(), BulkGuestRows{BulkGuestRow{}});
}

TEST_F(PortalAddMultiImport, EmptyFileFillsNoLists)
{
    // Only blank lines: no lines, so the combos stay empty and the total is 0.
    chooseFile(test::writeFile(QStringLiteral("empty.csv"), "\r\n  \r\n"));
    ASSERT_TRUE(d.onMappingPage());
    EXPECT_EQ(child<QLabel>(d, "lblTotal")->text(), QStringLiteral("Total Items: 0"));
    EXPECT_EQ(child<QComboBox>(d, "cmbName")->count(), 0);
    child<QPushButton>(d, "btnApply")->click();
    EXPECT_EQ(d.rows(), BulkGuestRows{BulkGuestRow{}});
}

// A file over the size limit is reported in a box titled "Import". The mapping page is not opened,
// and the rows already in the grid stay.
TEST_F(PortalAddMultiImport, RefusedFileIsReportedAndTheGridStays)
{
    d.setRows({{"Keep", "keep@x.com"}});
    test::messages().expect(QStringLiteral("larger than 10 MB"), IDOK, QStringLiteral("Import"));
    // One byte over kMaxImportBytes.
    chooseFile(test::writeFile(QStringLiteral("big.csv"), QByteArray(kMaxImportBytes + 1, 'x')));
    EXPECT_FALSE(d.onMappingPage());
    EXPECT_EQ(d.rows().value(0)[bcName], QStringLiteral("Keep"));

    // A cancelled file dialog changes nothing either.
    test::dialogs().expect(QStringLiteral("dlgImportFile"),
                           [](QDialog&) { return int(QDialog::Rejected); });
    child<QPushButton>(d, "btnImport")->click();
    EXPECT_FALSE(d.onMappingPage());
}

} // namespace
} // namespace qs
