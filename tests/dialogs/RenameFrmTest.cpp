// The rename dialog: what it shows for a path and a mode, its refusals in
// order, the bare-name call of the portal and the naming list.
#include "DialogsFixture.h"

#include "data/settings/Settings.h"
#include "dialogs/RenameFrm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace qs {
namespace {

using test::tempPath;
using test::writeFile;

// Fixture helpers that look up the rename dialog's controls by object name, plus one helper that
// runs the whole dialog through the scripted-dialog hook instead of a real event loop.
class RenameFrm : public test::DialogsFixture {
protected:
    // Returns the editable combo box whose edit text is the proposed name; the naming-rule rows
    // are its items.
    static QComboBox* nameBox(QDialog& d)
    {
        return d.findChild<QComboBox*>(QStringLiteral("cbName"));
    }
    static QLineEdit* extBox(QDialog& d)
    {
        return d.findChild<QLineEdit*>(QStringLiteral("edtExt"));
    }
    // Assumes a QLabel with that object name exists and dereferences the lookup directly.
    static QString label(QDialog& d, const char* name)
    {
        return d.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // isHidden reports only explicit hiding, so this works on a dialog that was built and
    // initialised but never shown.
    static bool shown(QDialog& d, const char* name)
    {
        return !d.findChild<QWidget*>(QString::fromLatin1(name))->isHidden();
    }
    // Runs the dialog on APath; AType decides the name and presses OK.
    static bool rename(QString& APath, TRenameItem AItem, const QString& AType)
    {
        // Registers a script for the next dialog named frmRename; the lambda copies AType by value
        // because it runs later, inside ShowRenameDialog, and the dialog's result is returned as
        // the exec result.
        test::dialogs().expect(QStringLiteral("frmRename"), [AType](QDialog& d) {
            nameBox(d)->setEditText(AType);
            d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            return d.result();
        });
        // The fourth argument is true for any bare item and false for a local path, matching how
        // the tests build TfrmRename directly; APath is passed by reference and read back by
        // callers.
        return ShowRenameDialog(nullptr, APath, false, AItem != riPath, false, nullptr, AItem);
    }
};

// Builds each dialog directly and calls Initialize without executing it, then reads every label,
// box and panel it prepared.
TEST_F(RenameFrm, ShowsThePathByModeAndItem)
{
    const QString docs = tempPath(QStringLiteral("Docs"));
    writeFile(QStringLiteral("Docs/Report.pdf"), "x");
    writeFile(QStringLiteral("Docs/A&B.txt"), "x");
    struct Case {
        QString path;
        TRenameItem item;
        int mode; // 0 rename, 1 duplicate, 2 convert, 3 clipboard save-as
        QString caption, prompt, subPrompt, name;
        bool extShown;
        QString ext;
    };
    // The same text can split differently by item: "Q1.2017" as a local path gives name "Q1" and
    // extension "2017", but as a portal folder stays whole with the extension box hidden; "notes."
    // gives "notes" and an empty extension.
    const QList<Case> cases = {
        {"Report.pdf", riBareFile, 0, "Rename File", "You are about to rename the following file:",
         "Old Name:    Report.pdf", "Report", true, "pdf"},
        // A portal folder keeps its dots; a local path is split at the last one.
        {"Q1.2017", riBareFolder, 0, "Rename", "You are about to rename the following item:",
         "Old Name:    Q1.2017", "Q1.2017", false, ""},
        {"Q1.2017", riPath, 0, "Rename File",
         "You are about to rename the following file:", "Old Name:    Q1.2017", "Q1", true, "2017"},
        {"notes.", riBareFile, 0, "Rename File",
         "You are about to rename the following file:", "Old Name:    notes.", "notes", true, ""},
        // An existing local file proposes the next free numbered name.
        {docs + "/Report.pdf", riPath, 0, "Rename File",
         "You are about to rename the following file:", "Old Name:    Report.pdf", "Report 01",
         true, "pdf"},
        // A plain label: "&" shows as it is, never doubled.
        {docs + "/A&B.txt", riPath, 0, "Rename File", "You are about to rename the following file:",
         "Old Name:    A&B.txt", "A&B 01", true, "txt"},
        {"Tom & Jerry.pdf", riBareFile, 0, "Rename File",
         "You are about to rename the following file:", "Old Name:    Tom & Jerry.pdf",
         "Tom & Jerry", true, "pdf"},
        {docs + "/A&B.txt", riPath, 2, "Convert Copy to JPG",
         "You are about to convert the following file:", "Name: A&B.tif", "A&B 01", true, "txt"},
        {docs + "/Report.pdf", riPath, 1, "Duplicate File",
         "You are about to duplicate the following file:", "Report.pdf", "Report 01", true, "pdf"},
        {docs + "/Report.pdf", riPath, 2, "Convert Copy to JPG",
         "You are about to convert the following file:", "Name: Report.tif", "Report 01", true,
         "pdf"},
        {docs + "/Scan", riPath, 3, "Save As",
         "Enter the name and file type for the new file to be created from the image on the "
         "clipboard.",
         "", "Scan", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " mode " + std::to_string(c.mode));
        // The three mode flags are globals and are all assigned on every case, so one case's mode
        // never leaks into the next.
        DuplicateMode = c.mode == 1;
        ConvertToJPGMode = c.mode == 2;
        ClipboardSaveAsMode = c.mode == 3;
        TfrmRename d(nullptr, c.path, false, c.item != riPath, false, nullptr, c.item);
        d.Initialize();
        EXPECT_EQ(d.windowTitle(), c.caption);
        EXPECT_EQ(label(d, "lblPrompt"), c.prompt);
        EXPECT_EQ(label(d, "lblSubPrompt"), c.subPrompt);
        // Rename and duplicate label the field "New Name:"; convert and clipboard save-as use
        // "Save As:".
        EXPECT_EQ(label(d, "lblName"), c.mode == 0 || c.mode == 1 ? QStringLiteral("New Name:")
                                                                  : QStringLiteral("Save As:"));
        EXPECT_EQ(nameBox(d)->currentText(), c.name);
        EXPECT_EQ(shown(d, "edtExt"), c.extShown);
        EXPECT_EQ(extBox(d)->text(), c.ext);
        // The extension can be edited only for a local path; bare items show theirs read-only.
        EXPECT_EQ(extBox(d)->isReadOnly(), c.item != riPath);
        EXPECT_EQ(shown(d, "pnlDuplicate"), c.mode == 1);
        EXPECT_EQ(shown(d, "cbExt"), c.mode == 3);
        // The whole proposed name is preselected, so the first keystroke replaces it.
        EXPECT_EQ(nameBox(d)->lineEdit()->selectedText(), c.name);
    }
}

TEST_F(RenameFrm, RefusesInOrderWithTheDesignedTexts)
{
    const QString docs = tempPath(QStringLiteral("Docs"));
    writeFile(QStringLiteral("Docs/Report.pdf"), "x");
    writeFile(QStringLiteral("Docs/Summary.pdf"), "x");
    // Creates a folder named like a file, used at the end of this test.
    tempPath(QStringLiteral("Docs/Folder.pdf"));
    struct Case {
        QString path;
        bool duplicate;
        QString typed, text, caption;
    };
    // Each case trips exactly one refusal, in the order the dialog checks them; whitespace-only
    // text counts as missing, and duplicating under the unchanged name is refused as the same
    // name.
    const QList<Case> cases = {
        {docs + "/Report.pdf", true, "Report", RenameText::SameName, RenameText::SameNameCaption},
        {docs + "/Report.pdf", false, "   ", RenameText::NameMissing,
         RenameText::NameMissingCaption},
        {docs + "/Notes", false, "", RenameText::NameMissing, RenameText::NameMissingCaption},
        {docs + "/Report.pdf", false, "Summary",
         "A file with the name \"Summary.pdf\" already exists. You must enter another name.",
         RenameText::FileExistsCaption},
        {docs + "/Report.pdf", false, "Tax: 2024", RenameText::InvalidName,
         RenameText::InvalidNameCaption},
        {docs + "/Notes", false, "..", RenameText::InvalidName, RenameText::InvalidNameCaption},
        {docs + "/Notes", false, "a|b", RenameText::InvalidName, RenameText::InvalidNameCaption},
        // No control character reaches a file system or a service.
        {docs + "/Notes", false, "a\tb", RenameText::ControlChar, RenameText::InvalidNameCaption},
        {docs + "/Report.pdf", false,
         "Tax\x1B"
         "2024",
         RenameText::ControlChar, RenameText::InvalidNameCaption},
        {docs + "/Notes", false,
         "a\x7F"
         "b",
         RenameText::ControlChar, RenameText::InvalidNameCaption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        DuplicateMode = c.duplicate;
        // Built with the default item argument; the bare-item flag is false, so names are checked
        // against the real folder, which is why "Summary" collides with Summary.pdf.
        TfrmRename d(nullptr, c.path, false, false, false, nullptr);
        d.Initialize();
        d.findChild<QComboBox*>(QStringLiteral("cbName"))->setEditText(c.typed);
        // The expected message box must be registered before Validate raises it; verifyAndReset
        // then checks that it appeared and clears the expectation.
        expectBox(c.text, c.caption);
        EXPECT_FALSE(d.Validate());
        test::dialogs().verifyAndReset();
        // The refusal keeps the user's text.
        EXPECT_EQ(nameBox(d)->currentText(), c.typed);
    }
    // Pins the end of the invalid-name text to the exact list of characters it names.
    EXPECT_TRUE(RenameText::InvalidName.endsWith(QStringLiteral("\\ / : * ? \" < > \u00A6")));

    // An existing folder of the new name is no refusal; the path comes back.
    DuplicateMode = false;
    QString path = docs + "/Report.pdf";
    // Typing "Folder" beside an existing folder called Folder.pdf is accepted, because only a
    // same-named file blocks a rename.
    EXPECT_TRUE(rename(path, riPath, QStringLiteral("Folder")));
    EXPECT_EQ(path, docs + "/Folder.pdf");
    // The dialog only reports the new path back; moving the file is left to the caller.
    EXPECT_TRUE(QFileInfo::exists(docs + "/Report.pdf"))
        << "nothing moved without renaming on disk";
}

TEST_F(RenameFrm, BareNamesAreNeverCheckedAgainstTheWorkingFolder)
{
    // A same-named file in the working folder: no refusal, no numbering.
    const QString work = tempPath(QStringLiteral("work"));
    // The working folder is switched to one holding Report.pdf and Summary.pdf, so any check of a
    // bare name against the current directory would show up as a refusal or numbering.
    const QString before = QDir::currentPath();
    QDir::setCurrent(work);
    writeFile(QStringLiteral("work/Report.pdf"), "x");
    writeFile(QStringLiteral("work/Summary.pdf"), "x");
    struct Case {
        QString name;
        TRenameItem item;
        QString typed, result;
    };
    // A typed extension equal to the item's own, in any case, is dropped and the original's
    // spelling kept, so "Summary.PDF" gives "Summary.pdf"; leading and trailing spaces are
    // trimmed.
    const QList<Case> cases = {
        {"Report.pdf", riBareFile, "Report", "Report.pdf"},
        {"Report.pdf", riBareFile, "Summary", "Summary.pdf"},
        {"Report.pdf", riBareFile, "Summary.pdf", "Summary.pdf"}, // no doubled extension
        {"Report.pdf", riBareFile, "Summary.PDF", "Summary.pdf"},
        {"Q1.2017", riBareFolder, "Q2.2017", "Q2.2017"},
        {"Clients", riBareFolder, "  Okafor, Tomás ", "Okafor, Tomás"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QString path = c.name;
        EXPECT_TRUE(rename(path, c.item, c.typed));
        EXPECT_EQ(path, c.result);
    }
    // Never split at a separator: the name is refused whole.
    for (const char* typed : {"a/b", "a\\b"}) {
        // A bare name holding a separator is split only at its last dot, so "x/y.txt" proposes
        // "x/y"; a typed separator is still refused.
        TfrmRename d(nullptr, QStringLiteral("x/y.txt"), false, true, false, nullptr, riBareFile);
        d.Initialize();
        EXPECT_EQ(nameBox(d)->currentText(), QStringLiteral("x/y"));
        nameBox(d)->setEditText(QString::fromUtf8(typed));
        expectBox(RenameText::InvalidName, RenameText::InvalidNameCaption);
        EXPECT_FALSE(d.Validate());
        test::dialogs().verifyAndReset();
    }
    QString path = QStringLiteral("Report.pdf");
    // Rejecting returns false and leaves the caller's path untouched.
    test::dialogs().expect(QStringLiteral("frmRename"), [](QDialog& d) {
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(ShowRenameDialog(nullptr, path, false, true, false, nullptr, riBareFile));
    EXPECT_EQ(path, QStringLiteral("Report.pdf"));
    // Restores the process-wide working folder so later tests are not affected.
    QDir::setCurrent(before);
}

TEST_F(RenameFrm, OffersTheNamingRulesOfTheItemsContext)
{
    // One rule for both contexts, one for folders only and one for files only; a file shows the
    // shared and file rules, a folder shows the shared and folder rules.
    addNaming(QStringLiteral("Invoice «ORIGINAL Name»"), ncBoth);
    addNaming(QStringLiteral("Folder «ORIGINAL Name»"), ncFolder);
    addNaming(QStringLiteral("File «ORIGINAL Name»"), ncFile);
    auto rows = [](QComboBox* box) {
        QStringList r;
        for (int i = 0; i < box->count(); ++i)
            r << box->itemText(i);
        return r;
    };
    {
        TfrmRename d(nullptr, QStringLiteral("Report.pdf"), false, true, false, nullptr,
                     riBareFile);
        d.Initialize();
        // Evaluated with the item's own name; the box keeps it.
        EXPECT_EQ(rows(nameBox(d)), (QStringList{"", "Invoice Report", "File Report"}));
        EXPECT_EQ(nameBox(d)->currentText(), QStringLiteral("Report"));
        // Index -1 shows the proposed name is edit text, not a selected row, even though a blank
        // first row exists.
        EXPECT_EQ(nameBox(d)->currentIndex(), -1);
    }
    {
        TfrmRename d(nullptr, QStringLiteral("Q1.2017"), false, true, false, nullptr, riBareFolder);
        d.Initialize();
        EXPECT_EQ(rows(nameBox(d)), (QStringList{"", "Invoice Q1.2017", "Folder Q1.2017"}));
    }
    // Once this policy flag is set the list is emptied, but the proposed name is still filled in.
    GetPOLData().DenyNamingOptions = true;
    TfrmRename d(nullptr, QStringLiteral("Report.pdf"), false, true, false, nullptr, riBareFile);
    d.Initialize();
    EXPECT_EQ(nameBox(d)->count(), 0);
    EXPECT_EQ(nameBox(d)->currentText(), QStringLiteral("Report"));
}

// A long portal name must not push "&...", the extension or Cancel off the
// screen: the width is bounded, the naming list elides in the middle and
// tells the whole entry in its tooltip, and the old name is cut the same way.
TEST_F(RenameFrm, ALongNameKeepsTheDialogOnTheScreen)
{
    addNaming(QStringLiteral("Invoice «ORIGINAL Name»"), ncFile);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // The owner covers the whole available screen area, so the dialog is placed relative to a
    // window that fills it.
    owner.setGeometry(area);
    owner.show();
    const QString words =
        QStringLiteral("Quarterly statement of the client account ").repeated(8).left(300);
    // A second 300-character stem with no spaces, so word breaks cannot help it fit.
    const QString solid = QString(u'x').repeated(300);
    for (const QString& stem : {words, solid}) {
        SCOPED_TRACE(stem.left(20).toStdString());
        const QString name = stem + QStringLiteral(".pdf");
        TfrmRename d(&owner, name, false, true, false, nullptr, riBareFile);
        d.Initialize();
        d.show();
        EXPECT_LE(d.frameGeometry().width(), area.width());
        EXPECT_TRUE(area.contains(d.frameGeometry()));
        // Every control of the name row stays within the dialog.
        for (const char* control : {"btnName", "edtExt", "btnCancel"}) {
            const QWidget* w = d.findChild<QWidget*>(QString::fromLatin1(control));
            // Maps each control's origin into dialog coordinates so its rectangle can be tested
            // against the dialog's own rect.
            EXPECT_TRUE(d.rect().contains(QRect(w->mapTo(&d, QPoint(0, 0)), w->size()))) << control;
        }
        EXPECT_EQ(nameBox(d)->currentText(), stem);
        // Two rows: the blank first row plus the single file rule.
        ASSERT_EQ(nameBox(d)->count(), 2);
        EXPECT_EQ(nameBox(d)->itemData(1, Qt::ToolTipRole).toString(),
                  QStringLiteral("Invoice ") + stem);
        EXPECT_EQ(nameBox(d)->view()->textElideMode(), Qt::ElideMiddle);
        const QLabel* old = d.findChild<QLabel*>(QStringLiteral("lblSubPrompt"));
        EXPECT_EQ(old->toolTip(), name);
        // The shortened old name keeps its start and its ".pdf" ending, so the cut falls in the
        // middle; the tooltip holds the full name.
        EXPECT_TRUE(old->text().startsWith(QStringLiteral("Old Name:    Quarterly")) ||
                    old->text().startsWith(QStringLiteral("Old Name:    xxx")));
        EXPECT_TRUE(old->text().endsWith(QStringLiteral(".pdf")));
        d.hide();
    }
}

TEST_F(RenameFrm, TypingSurvivesALaterActivation)
{
    test::dialogs().expect(QStringLiteral("frmRename"), [](QDialog& d) {
        nameBox(d)->setEditText(QStringLiteral("Typed"));
        // The first real show comes after the name was set in script, so activation must not reset
        // the edit text.
        d.show(); // the first real showing after the scripted preparation
        // Registered before OK is clicked with the colon name, which Validate refuses.
        expectBox(RenameText::InvalidName, RenameText::InvalidNameCaption);
        nameBox(d)->setEditText(QStringLiteral("Ty:ped"));
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        EXPECT_EQ(nameBox(d)->currentText(), QStringLiteral("Ty:ped"));
        d.hide();
        // Hiding and showing again must also keep the text the user typed.
        d.show();
        EXPECT_EQ(nameBox(d)->currentText(), QStringLiteral("Ty:ped"));
        nameBox(d)->setEditText(QStringLiteral("Typed"));
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return d.result();
    });
    QString path = QStringLiteral("Report.pdf");
    EXPECT_TRUE(ShowRenameDialog(nullptr, path, false, true, false, nullptr, riBareFile));
    // The bare file's extension is added back to the typed stem, giving "Typed.pdf".
    EXPECT_EQ(path, QStringLiteral("Typed.pdf"));
}

} // namespace
} // namespace qs
