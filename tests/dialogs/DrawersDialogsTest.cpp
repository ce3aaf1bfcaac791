// The drawer editor's refusals in order and its folder creation; the drawer
// creation window's rows and results.
#include "DrawersFixture.h"

#include "dialogs/DrawersAddFrm.h"
#include "dialogs/DrawersConfirmFrm.h"
#include "frame/MyUtilsFiles.h"
#include "support/FakeShell.h"

#include <QCheckBox>
#include <QTreeWidget>

namespace qs {
namespace {

using test::dialogs;
using test::messages;
using test::tempPath;

class DrawerDialogs : public test::DrawersFixture {};

// Each row gives a typed name and path and the box that OK must bring up. An empty text means the
// edit is accepted. The rows follow the editor's order of checks: name checks come before location
// checks, so "BOB" with "D:" gets the clash box, not the location box.
TEST_F(DrawerDialogs, EditorRefusesInOrderAndCreatesTheFolder)
{
    TCabinet* c = cabinet("Clients", ctAdvanced, {{"Ann", ""}, {"Bob", ""}});
    const QString work = tempPath(QStringLiteral("work"));
    // A file at work/file means work/file/sub cannot be created, because a file stands where a
    // folder is needed.
    test::writeFile(QStringLiteral("work/file"), "x");
    struct Case {
        QString typedName, typedPath;
        QString text, caption; // empty: accepted
    };
    const QList<Case> cases = {
        {"   ", "D:", "Please enter a valid field name.", "Invalid Name"},
        // The cabinet file's drawer line would split at the "|".
        {"Smith|Jones", work + "/sj", "Please enter a valid field name.", "Invalid Name"},
        {"BOB", "D:", "The Drawer \"BOB\" already exists. Please enter another name.",
         "Drawer Already Exists"},
        {"Cid", "D:", "You must enter a valid location", "Location Required"},
        {"Cid", "relative/folder", "You must enter a valid location", "Location Required"},
        {"Cid", "", "You must enter a valid location", "Location Required"},
        {"Cid", work + "/file/sub", "Could not create the directory:\n\n" + work + "/file/sub",
         "Could Not Create Director"},
        // Its own name in another case is no clash.
        {"ANN", work + "/ann/deep", "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typedName.toStdString() + " " + k.typedPath.toStdString());
        // The name and path are passed in and out. Each row starts the editor on "Ann" with no
        // path, and only an accepted row writes new values back.
        QString name = QStringLiteral("Ann");
        QString path;
        // The handler types both boxes, answers the expected box if there is one, and checks that
        // a refusal leaves the typed text in place.
        dialogs().expect(QStringLiteral("frmDrawersAdd"), [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Drawer"));
            EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtName"))->text(),
                      QStringLiteral("Ann"));
            d.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(k.typedName);
            d.findChild<QLineEdit*>(QStringLiteral("edtPath"))->setText(k.typedPath);
            if (!k.text.isEmpty())
                messages().expect(k.text, IDOK, k.caption);
            d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            messages().verifyAndReset();
            // A refusal keeps what was typed.
            EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtName"))->text(), k.typedName);
            // A refusal leaves the dialog open, so the handler closes it as Rejected. Otherwise it
            // returns whatever result the OK click left.
            return k.text.isEmpty() ? d.result() : int(QDialog::Rejected);
        });
        const bool ok = EditDrawerDialog(nullptr, c, name, path);
        EXPECT_EQ(ok, k.text.isEmpty());
        // Only the last row gets here. The name keeps its typed case, and the missing parent "ann"
        // is created along with "deep".
        if (ok) {
            EXPECT_EQ(name, QStringLiteral("ANN"));
            EXPECT_EQ(path, work + "/ann/deep");
            EXPECT_TRUE(FolderExists(path));
        }
    }
}

TEST_F(DrawerDialogs, BrowseTakesOnlyAnExistingFolder)
{
    TCabinet* c = cabinet("Clients", ctAdvanced);
    const QString there = tempPath(QStringLiteral("there"));
    // The fake folder picker answers with an existing folder, then a missing one, then nothing (a
    // cancel). Only the existing folder replaces "/before".
    for (const QString& answer : {there, there + QStringLiteral("/missing"), QString()}) {
        TfrmDrawersAdd d(nullptr, c, QStringLiteral("Ann"), QStringLiteral("/before"));
        test::shell().folderAnswer = answer;
        d.findChild<QPushButton*>(QStringLiteral("btnBrowse"))->click();
        EXPECT_EQ(d.DrawerPath(), answer == there ? there : QStringLiteral("/before"));
        EXPECT_EQ(test::shell().browseTitles.last(), QStringLiteral("Select Location"));
    }
}

class ConfirmDrawers : public test::DrawersFixture {
protected:
    // Reads column AColumn of every top-level row of lvDrawers, top to bottom.
    static QStringList column(QDialog& d, int AColumn)
    {
        QStringList texts;
        auto* list = d.findChild<QTreeWidget*>(QStringLiteral("lvDrawers"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.append(list->topLevelItem(i)->text(AColumn));
        return texts;
    }
    static QPushButton* button(QDialog& d, const char* AName)
    {
        return d.findChild<QPushButton*>(QString::fromLatin1(AName));
    }
};

TEST_F(ConfirmDrawers, ReportsSkippedFailedAndCreatedRowsAndStaysOpenWithDone)
{
    TCabinet* c = cabinet("Contacts", ctOutlook);
    // Creating "Adams, Ann" beforehand makes its row show as already existing, and the run skips
    // it.
    ASSERT_TRUE(ForceFolder(c->Path() + QStringLiteral("/Adams, Ann")));
    // One name already exists, one contains ':', one is valid, and one is ".."; the expected
    // results below show that both ':' and ".." fail as invalid characters.
    const QStringList names{"Adams, Ann", "Baker: Bob", "Carter, Cid", ".."};
    dialogs().expect(QStringLiteral("frmDrawersConfirm"), [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Drawer Creation - Contacts"));
        EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("cbxGoToQuillstack"))->isHidden());
        EXPECT_EQ(column(d, 0), names);
        // Before the run, only the existing drawer has a status; every other row shows "-".
        EXPECT_EQ(column(d, 1), QStringList({"Drawer already exists", "-", "-", "-"}));
        EXPECT_EQ(button(d, "btnOK")->text(), QStringLiteral("Create Drawers"));
        EXPECT_TRUE(button(d, "btnOK")->isEnabled());

        button(d, "btnOK")->click();
        // After the run, each row carries its own outcome. Only "Carter, Cid" is created.
        EXPECT_EQ(column(d, 1), QStringList({"Skipped: Drawer already exists",
                                             "FAILED: Contact name contains invalid characters",
                                             "Success: Drawer created",
                                             "FAILED: Contact name contains invalid characters"}));
        EXPECT_FALSE(button(d, "btnOK")->isEnabled());
        EXPECT_EQ(button(d, "btnCancel")->text(), QStringLiteral("Done"));
        // Because a row failed, the window stays open: OK is disabled and Cancel becomes Done.
        EXPECT_NE(d.result(), int(QDialog::Accepted)) << "closed although a row failed";
        button(d, "btnCancel")->click();
        return d.result();
    });
    // Closing with Done after a run still returns true, whereas Cancel on the all-existing list
    // below returns false.
    EXPECT_TRUE(ConfirmDrawersDialog(nullptr, c, names));
    EXPECT_TRUE(FolderExists(c->Path() + QStringLiteral("/Carter, Cid")));
    EXPECT_FALSE(FolderExists(c->Path() + QStringLiteral("/Baker: Bob")));
}

TEST_F(ConfirmDrawers, ClosesAtOnceWhenEveryFolderWasMadeAndOffersNothingWhenAllExist)
{
    TCabinet* c = cabinet("Contacts", ctOutlook);
    dialogs().expect(QStringLiteral("frmDrawersConfirm"), [&](QDialog& d) {
        // With a single row the button reads "Create Drawer" rather than "Create Drawers". Once
        // every folder is made, the click alone closes the window.
        EXPECT_EQ(button(d, "btnOK")->text(), QStringLiteral("Create Drawer"));
        button(d, "btnOK")->click();
        return d.result();
    });
    EXPECT_TRUE(ConfirmDrawersDialog(nullptr, c, {QStringLiteral("Dunn, Dan")}));
    EXPECT_TRUE(FolderExists(c->Path() + QStringLiteral("/Dunn, Dan")));

    // The same name now exists, so there is nothing to create. OK is disabled, only Cancel is
    // left, and the call returns false.
    dialogs().expect(QStringLiteral("frmDrawersConfirm"), [&](QDialog& d) {
        EXPECT_EQ(column(d, 1), QStringList{"Drawer already exists"});
        EXPECT_FALSE(button(d, "btnOK")->isEnabled());
        button(d, "btnCancel")->click();
        return d.result();
    });
    EXPECT_FALSE(ConfirmDrawersDialog(nullptr, c, {QStringLiteral("Dunn, Dan")}));
}

} // namespace
} // namespace qs
