// The new-folder and portal settings dialogs, driven offscreen.
#include "portal/ui/PortalAddFolderFrm.h"
#include "portal/PortalCore.h"
#include "portal/ui/PortalSettingsFrm.h"
#include "portal/ui/PortalShareForms.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace qs {
namespace {

// Uses EXPECT rather than ASSERT, so a widget missing from the dialog is reported under its object
// name and the test carries on with a null pointer that the caller still dereferences.
template <class W> W* child(QDialog& d, const char* name)
{
    W* w = d.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Each case builds the dialog for one position and reads its state at once. With -1 only Top can
// be chosen, and it starts checked with sharing on. With 0 Child is offered but Sibling is not. A
// higher position offers both. Top is enabled in every case.
TEST(PortalAddFolder, PositionRules)
{
    // Each case gives the position passed in, whether Sibling and Child are enabled, which radio
    // button starts checked, and whether the share box starts ticked.
    const struct {
        int position;
        bool siblingEnabled, childEnabled;
        const char* checked;
        bool share;
    } cases[] = {
        {-1, false, false, "rbTop", true},
        {0, false, true, "rbChild", false},
        {7, true, true, "rbChild", false},
    };
    for (const auto& c : cases) {
        // Built directly rather than through AddFolderDialog, so no modal loop runs and the
        // widgets are read in their initial state.
        TfrmPortalAddFolder d(nullptr, c.position);
        EXPECT_TRUE(child<QRadioButton>(d, "rbTop")->isEnabled());
        EXPECT_EQ(child<QRadioButton>(d, "rbSibling")->isEnabled(), c.siblingEnabled) << c.position;
        EXPECT_EQ(child<QRadioButton>(d, "rbChild")->isEnabled(), c.childEnabled) << c.position;
        EXPECT_TRUE(child<QRadioButton>(d, c.checked)->isChecked()) << c.position;
        EXPECT_EQ(child<QCheckBox>(d, "cbxShare")->isChecked(), c.share) << c.position;
        EXPECT_EQ(child<QGroupBox>(d, "gbShare")->isHidden(), !c.share) << c.position;
        // Toggling turns the box from c.share to its opposite, so the group's hidden flag must
        // then equal c.share.
        child<QCheckBox>(d, "cbxShare")->toggle();
        EXPECT_EQ(child<QGroupBox>(d, "gbShare")->isHidden(), c.share) << "the box shows the group";
    }
}

// AddFolderDialog writes the chosen place into position as an afp value and hands back the name
// exactly as typed, blanks included. No guests were added, so the shares come back empty even when
// the share box starts ticked (position -1).
TEST(PortalAddFolder, EntryReturnsPlaceNameAndShares)
{
    const struct {
        int in;
        const char* choose;
        int out;
    } cases[] = {{-1, "rbTop", afpTop}, {3, "rbSibling", afpSibling}, {3, "rbChild", afpChild}};
    for (const auto& c : cases) {
        // The handler runs in place of the modal loop when the dialog with this object name opens,
        // and its return value is taken as the dialog's result.
        test::dialogs().expect(QStringLiteral("frmPortalAddFolder"), [&c](QDialog& d) {
            child<QRadioButton>(d, c.choose)->setChecked(true);
            child<QLineEdit>(d, "edtName")->setText(QStringLiteral(" Tax 2024 "));
            child<QPushButton>(d, "btnOK")->click();
            return d.result();
        });
        // position is both the dialog's input and its output.
        int position = c.in;
        QString name;
        TRecShares shares;
        ASSERT_TRUE(AddFolderDialog(nullptr, position, name, shares));
        EXPECT_EQ(position, c.out);
        EXPECT_EQ(name, QStringLiteral(" Tax 2024 "));
        EXPECT_TRUE(shares.isEmpty());
    }

    // On Cancel the function returns false and leaves position and name exactly as they were
    // passed in.
    test::dialogs().expect(QStringLiteral("frmPortalAddFolder"), [](QDialog& d) {
        child<QPushButton>(d, "btnCancel")->click();
        return d.result();
    });
    int position = 2;
    QString name = QStringLiteral("kept");
    TRecShares shares;
    EXPECT_FALSE(AddFolderDialog(nullptr, position, name, shares));
    EXPECT_EQ(position, 2);
    EXPECT_EQ(name, QStringLiteral("kept"));
}

// Each name must be rejected with the message box, and the result must stay mrNone so the dialog
// stays open. Empty, blank-only, slash, colon and ".." names all count as invalid.
TEST(PortalAddFolder, InvalidNamesKeepTheDialogOpen)
{
    for (const char* bad : {"", "   ", "a/b", "..", "x:y"}) {
        TfrmPortalAddFolder d(nullptr, -1);
        child<QLineEdit>(d, "edtName")->setText(QString::fromLatin1(bad));
        // The expected message is registered before the click. verifyAndReset then fails the test
        // if it was not shown for this name.
        test::messages().expect(QStringLiteral("Please enter a valid folder name"), IDOK,
                                QStringLiteral("Invalid Name"));
        child<QPushButton>(d, "btnOK")->click();
        EXPECT_EQ(d.result(), mrNone) << bad;
        test::messages().verifyAndReset();
    }
}

// shareFolderName() shows "[New Folder]" while the name is empty and the trimmed name otherwise.
// The group title counts the guests, singular only for one. Each list line is "<guest>  e-mail",
// with two blanks.
TEST(PortalAddFolder, SharesShowInTheGroupAndGoOnlyWhileSharing)
{
    TRecShare ann;
    ann.GuestName = QStringLiteral("Ann");
    ann.Email = QStringLiteral("ann@x.com");
    TRecShare bob = ann;
    bob.GuestName = QStringLiteral("Bob");
    bob.Email = QStringLiteral("bob@x.com");

    // Position -1, so the share box starts ticked and shares() returns what SetNewShares set.
    TfrmPortalAddFolder d(nullptr, -1);
    EXPECT_EQ(d.shareFolderName(), QStringLiteral("[New Folder]"));
    child<QLineEdit>(d, "edtName")->setText(QStringLiteral("  Clients "));
    EXPECT_EQ(d.shareFolderName(), QStringLiteral("Clients"));

    auto* group = child<QGroupBox>(d, "gbShare");
    auto* list = child<QListWidget>(d, "lbGuests");
    d.SetNewShares({ann});
    EXPECT_EQ(group->title(), QStringLiteral("Share with 1 Guest"));
    d.SetNewShares({ann, bob});
    EXPECT_EQ(group->title(), QStringLiteral("Share with 2 Guests"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("<Bob>  bob@x.com"));
    EXPECT_EQ(d.shares().size(), 2);

    // Unticking hides the guests from shares() without dropping them, so ticking again brings both
    // back.
    child<QCheckBox>(d, "cbxShare")->setChecked(false);
    EXPECT_TRUE(d.shares().isEmpty()) << "no sharing without the box";
    child<QCheckBox>(d, "cbxShare")->setChecked(true);
    EXPECT_EQ(d.shares().size(), 2);

    d.SetNewShares({});
    EXPECT_EQ(group->title(), QStringLiteral("Share with 0 Guests"));
    EXPECT_EQ(list->count(), 0);
}

// The share button opens the share dialog with a template share. Its folder is shareFolderName()
// for the current text, and its FolderID is 0 because the folder does not exist yet.
TEST(PortalAddFolder, ShareButtonOpensTheShareDialogForTheTypedName)
{
    TRecShare kept;
    kept.GuestName = QStringLiteral("Ann");
    kept.Email = QStringLiteral("ann@x.com");
    const struct {
        const char* typed;
        const char* folder;
    } cases[] = {{"", "[New Folder]"}, {"  Tax  ", "Tax"}};
    for (const auto& c : cases) {
        TfrmPortalAddFolder d(nullptr, -1);
        d.SetNewShares({kept});
        child<QLineEdit>(d, "edtName")->setText(QString::fromLatin1(c.typed));
        test::dialogs().expect(QStringLiteral("frmPortalAddShare"), [&c](QDialog& dlg) {
            // The cast relies on the handler receiving the share dialog itself.
            const TRecShare& tmpl = static_cast<TfrmPortalAddShare&>(dlg).share();
            EXPECT_EQ(tmpl.FolderName, QString::fromLatin1(c.folder));
            EXPECT_EQ(tmpl.FolderID, 0);
            return int(QDialog::Rejected);
        });
        child<QPushButton>(d, "btnShare")->click();
        // Fails the test if the share dialog was never opened.
        test::dialogs().verifyAndReset();
        // Cancelled: the guests chosen before stay, shown and returned.
        EXPECT_EQ(d.shares().size(), 1);
        EXPECT_EQ(child<QListWidget>(d, "lbGuests")->count(), 1);
        EXPECT_EQ(child<QGroupBox>(d, "gbShare")->title(), QStringLiteral("Share with 1 Guest"));
    }
}

// Cancel leaves the session's settings alone. OK stores the ticked values in the session and also
// persists them, so a client of a fresh session picks them up. A later dialog opens with the
// stored values.
TEST(PortalSettingsDialog, OkStoresAndWritesCancelKeepsAll)
{
    auto session = std::make_shared<PortalSession>();
    TRaRavadu client(session);
    // Snapshot taken after the client is built; every flag is expected to start true, so unticking
    // visibly changes each one.
    const TRecSettings before = session->PortalSettings;
    ASSERT_TRUE(before.ShowShares && before.ShowInherited && before.UploadEmail);

    test::dialogs().expect(QStringLiteral("frmPortalSettings"), [](QDialog& d) {
        EXPECT_TRUE(child<QCheckBox>(d, "cbxShowShares")->isChecked());
        child<QCheckBox>(d, "cbxShowShares")->setChecked(false);
        child<QCheckBox>(d, "cbxUploadEmail")->setChecked(false);
        child<QPushButton>(d, "btnCancel")->click();
        return d.result();
    });
    EXPECT_FALSE(PortalSettingsDialog(nullptr, &client));
    EXPECT_TRUE(session->PortalSettings.ShowShares && session->PortalSettings.UploadEmail);

    test::dialogs().expect(QStringLiteral("frmPortalSettings"), [](QDialog& d) {
        child<QCheckBox>(d, "cbxShowShares")->setChecked(false);
        child<QCheckBox>(d, "cbxUploadEmail")->setChecked(false);
        child<QPushButton>(d, "btnOK")->click();
        return d.result();
    });
    EXPECT_TRUE(PortalSettingsDialog(nullptr, &client));
    EXPECT_FALSE(session->PortalSettings.ShowShares);
    // ShowInherited was not touched in the dialog and must keep its value.
    EXPECT_TRUE(session->PortalSettings.ShowInherited);
    EXPECT_FALSE(session->PortalSettings.UploadEmail);

    // Written at once: a client of a fresh session reads the new values.
    auto fresh = std::make_shared<PortalSession>();
    TRaRavadu reader(fresh);
    EXPECT_FALSE(fresh->PortalSettings.ShowShares);
    EXPECT_TRUE(fresh->PortalSettings.ShowInherited);
    EXPECT_FALSE(fresh->PortalSettings.UploadEmail);

    test::dialogs().expect(QStringLiteral("frmPortalSettings"), [](QDialog& d) {
        EXPECT_FALSE(child<QCheckBox>(d, "cbxShowShares")->isChecked())
            << "opens with the settings";
        EXPECT_TRUE(child<QCheckBox>(d, "cbxShowInherited")->isChecked());
        // Returns without clicking, so nothing is stored; only the initial check states are under
        // test, and the call's result is ignored.
        return int(mrCancel);
    });
    PortalSettingsDialog(nullptr, &reader);
}

} // namespace
} // namespace qs
