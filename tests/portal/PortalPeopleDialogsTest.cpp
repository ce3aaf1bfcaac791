// The guest and member dialogs: what they accept, in which order they refuse.
#include "portal/ui/PortalAddGuestFrm.h"
#include "portal/ui/PortalAddUserFrm.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qs {
namespace {

// Fills a line edit found by object name. If the control is missing, ASSERT_NE ends only this
// helper: the calling test goes on, with the failure already recorded.
void setText(QDialog& d, const char* name, const QString& text)
{
    auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(e, nullptr) << name;
    e->setText(text);
}

QString text(QDialog& d, const char* name)
{
    return d.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
}

void setCheck(QDialog& d, const char* name, bool on)
{
    auto* c = d.findChild<QCheckBox*>(QString::fromLatin1(name));
    ASSERT_NE(c, nullptr) << name;
    c->setChecked(on);
}

// Clicks the dialog's own OK button, so the checks tied to that button run just as they would for
// a user.
void clickOK(QDialog& d)
{
    d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
}

// Each test gets a fresh session with two guests and one member, which the dialogs read to find
// e-mail addresses already in use.
class PortalPeopleDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        // Guest 7 has a password enabled; the edit cases below open the dialog with this record.
        session.AddGuestToArray(
            TRecGuest{7, QStringLiteral("Alice"), QStringLiteral("alice@example.com"), {}, true});
        // A stored e-mail the checks would call invalid: proves which check runs first.
        session.AddGuestToArray(
            TRecGuest{8, QStringLiteral("Odd"), QStringLiteral("odd"), {}, false});
        // Dana is the only member, so hers is the one used e-mail for the member dialog.
        TRecUser u;
        u.ID = 1;
        u.Name = QStringLiteral("Dana");
        u.Email = QStringLiteral("dana@example.com");
        session.PortalUsers = {u};
    }
    PortalSession session;
};

TEST_F(PortalPeopleDialogs, GuestValidationOrder)
{
    const QString alice = QStringLiteral("alice@example.com");
    // One row per case: the record the dialog opens with, the values to enter into its controls,
    // and the refusal expected.
    const struct {
        const char* what;
        TRecGuest guest; // the record the dialog opens with
        QString email;
        bool passwordEnabled;
        QString password;
        const char* message; // nullptr: accepted
        const char* caption;
    } cases[] = {
        {"e-mail of another guest, any case",
         {},
         "ALICE@example.com",
         true,
         "a b",
         "already in use",
         "Email Already Exists"},
        {"a used e-mail is refused before an invalid one",
         {},
         "odd",
         false,
         "",
         "already in use",
         "Email Already Exists"},
        {"invalid e-mail", {}, "bob@example", false, "", "invalid email address", "Invalid Email"},
        {"blank inside the password",
         {},
         "bob@example.com",
         true,
         " a b ",
         "invalid password",
         "Invalid Password"},
        {"a disabled password is not checked",
         {},
         "bob@example.com",
         false,
         "a b",
         nullptr,
         nullptr},
        {"the guest's own e-mail in another case",
         {7, "Alice", alice, {}, true},
         "Alice@Example.com",
         true,
         "***",
         nullptr,
         nullptr},
        {"an existing guest moving to a used e-mail",
         {7, "Alice", alice, {}, true},
         "odd",
         true,
         "",
         "already in use",
         "Email Already Exists"},
    };
    // The rows fix the order of the guest checks. A used e-mail, compared without regard to case,
    // is refused first, then an invalid address, then a password with blanks, which is checked
    // only while its box is ticked. A guest's own stored address in another case is no clash. For
    // example, "odd" is both taken by guest 8 and malformed, and the box reports the clash, so the
    // clash check runs first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so no control value carries over; {} as the record stands
        // for a guest not yet saved.
        TfrmPortalAddGuest d(nullptr, c.guest, session);
        setText(d, "edtEmail", c.email);
        setCheck(d, "cbxPasswordEnabled", c.passwordEnabled);
        setText(d, "edtPassword", c.password);
        // The message helper is given the text, the button that answers the box (IDOK) and the
        // caption; verifyAndReset after the click checks the expectation and clears it before the
        // next case.
        if (c.message)
            test::messages().expect(QString::fromUtf8(c.message), IDOK,
                                    QString::fromUtf8(c.caption));
        clickOK(d);
        test::messages().verifyAndReset();
        // A refused OK leaves the result at 0, QDialog's value before any accept; an accepted one
        // sets QDialog::Accepted.
        EXPECT_EQ(d.result(), c.message ? 0 : int(QDialog::Accepted));
        // Neither path shows the dialog, which this test never opens.
        EXPECT_FALSE(d.isVisible());
    }
}

TEST_F(PortalPeopleDialogs, GuestRecordFromTheControls)
{
    // A new guest: empty name accepted, e-mail trimmed, 255 characters at most.
    {
        TfrmPortalAddGuest d(nullptr, {}, session);
        // A new guest has no password to reset, so the reset label stays hidden and the password
        // field stays disabled until the box is ticked.
        EXPECT_TRUE(d.findChild<QLabel*>(QStringLiteral("lblReset"))->isHidden());
        EXPECT_FALSE(d.findChild<QLineEdit*>(QStringLiteral("edtPassword"))->isEnabled());
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edtPassword"))->echoMode(),
                  QLineEdit::Password);
        // Leading and trailing blanks, which the returned record drops.
        setText(d, "edtEmail", QStringLiteral("  bob@example.com "));
        setCheck(d, "cbxPasswordEnabled", true);
        EXPECT_TRUE(d.findChild<QLineEdit*>(QStringLiteral("edtPassword"))->isEnabled());
        // No message is expected here, so a question box would fail the test.
        d.ResetPassword(); // nothing to reset on a new guest: no question
        clickOK(d);
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
        EXPECT_EQ(d.guest().Name, QString());
        EXPECT_EQ(d.guest().Email, QStringLiteral("bob@example.com"));
        EXPECT_TRUE(d.guest().PasswordEnabled);
        EXPECT_FALSE(d.guest().ResetPassword);
    }
    // An existing guest shows the placeholder and gives it back untouched.
    const TRecGuest alice = session.PortalGuests()[0].Data;
    {
        TfrmPortalAddGuest d(nullptr, alice, session);
        EXPECT_EQ(text(d, "edtPassword"), QStringLiteral("***"));
        EXPECT_FALSE(d.findChild<QLabel*>(QStringLiteral("lblReset"))->isHidden());
        clickOK(d);
        EXPECT_EQ(d.guest().Password, QStringLiteral("***"));
        EXPECT_EQ(d.guest().ID, 7);
    }
    // Reset: No keeps the dialog open, Yes closes it with the reset asked for.
    {
        TfrmPortalAddGuest d(nullptr, alice, session);
        // Answering No leaves the result at 0 and keeps the placeholder in the field.
        test::messages().expect(QStringLiteral("reset the Guest password?"), IDNO,
                                QStringLiteral("Reset Password"));
        d.ResetPassword();
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(text(d, "edtPassword"), QStringLiteral("***"));
        test::messages().expect(QStringLiteral("reset the Guest password?"), IDYES,
                                QStringLiteral("Reset Password"));
        // The box is unticked before Yes, yet the record still comes back with PasswordEnabled and
        // ResetPassword set and an empty password rather than the placeholder.
        setCheck(d, "cbxPasswordEnabled", false);
        d.ResetPassword();
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
        EXPECT_TRUE(d.guest().ResetPassword);
        EXPECT_TRUE(d.guest().PasswordEnabled);
        EXPECT_EQ(d.guest().Password, QString());
    }
}

// For members, a blank name (spaces only) is refused before a used e-mail, a used e-mail before a
// malformed one, and a malformed one before a weak password. A password needs an upper-case
// letter; " Abc123 " with blanks around it is accepted. "***" is refused for a new member but kept
// untouched for an existing one, whose new passwords still go through the strength check.
TEST_F(PortalPeopleDialogs, MemberValidationOrder)
{
    TRecUser dana = session.PortalUsers[0];
    // Set so that the edit dialog below must open with cbxAdmin ticked.
    dana.IsAdmin = true;
    const struct {
        const char* what;
        TRecUser user;
        QString name;
        QString email;
        const char* password; // nullptr: leave the control as opened
        const char* message;
        const char* caption;
    } cases[] = {
        {"blank name before a used e-mail",
         {},
         "  ",
         "DANA@example.com",
         "x",
         "invalid name.",
         "Invalid Name"},
        {"used e-mail",
         {},
         "Bob",
         "DANA@example.com",
         "x",
         "User Email that is already in use",
         "Email Already Exists"},
        {"invalid e-mail before a weak password",
         {},
         "Bob",
         "bob@",
         "x",
         "invalid email address",
         "Invalid Email"},
        {"no upper-case letter",
         {},
         "Bob",
         "bob@example.com",
         "abc123",
         "at least one uppercase letter",
         "Invalid Password"},
        {"strong password", {}, "Bob", "bob@example.com", " Abc123 ", nullptr, nullptr},
        {"a new member's placeholder is no password",
         {},
         "Bob",
         "bob@example.com",
         "***",
         "invalid password",
         "Invalid Password"},
        {"an existing member keeps the password", dana, "Dana", "dana@EXAMPLE.com", nullptr,
         nullptr, nullptr},
        {"an existing member's new password is checked", dana, "Dana", "dana@example.com", "weak",
         "invalid password", "Invalid Password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmPortalAddUser d(nullptr, c.user, session);
        // The title follows the record's ID: an ID above zero means an edit.
        EXPECT_EQ(d.windowTitle(),
                  c.user.ID > 0 ? QStringLiteral("Edit User") : QStringLiteral("Add User"));
        setText(d, "edtName", c.name);
        setText(d, "edtEmail", c.email);
        // Without a password, the field keeps what the dialog opened with, which is the
        // placeholder for an existing member.
        if (c.password)
            setText(d, "edtPassword", QString::fromUtf8(c.password));
        if (c.message)
            test::messages().expect(QString::fromUtf8(c.message), IDOK,
                                    QString::fromUtf8(c.caption));
        clickOK(d);
        test::messages().verifyAndReset();
        EXPECT_EQ(d.result(), c.message ? 0 : int(QDialog::Accepted));
    }
    // Edit opens with the record and gives an empty password for "***".
    TfrmPortalAddUser d(nullptr, dana, session);
    EXPECT_EQ(text(d, "edtPassword"), QStringLiteral("***"));
    EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("cbxAdmin"))->isChecked());
    clickOK(d);
    EXPECT_EQ(d.user().Password, QString());
    EXPECT_TRUE(d.user().IsAdmin);
    EXPECT_EQ(d.user().ID, 1);
}

// The dialogs helper takes the object name of the dialog to expect and a function that drives it
// and returns its result. AddGuestDialog and AddUserDialog report true only when that result is an
// accept, and only then copy the dialog's record back.
TEST_F(PortalPeopleDialogs, EntryFunctionsReturnTheRecordOnlyOnOK)
{
    TRecGuest guest;
    guest.Name = QStringLiteral("unchanged");
    // Closing without OK leaves the record as it was.
    test::dialogs().expect(QStringLiteral("frmPortalAddGuest"), [](QDialog& d) {
        setText(d, "edtName", QStringLiteral("Bob"));
        d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        return d.result();
    });
    EXPECT_FALSE(AddGuestDialog(nullptr, guest, session));
    EXPECT_EQ(guest.Name, QStringLiteral("unchanged"));

    test::dialogs().expect(QStringLiteral("frmPortalAddGuest"), [](QDialog& d) {
        setText(d, "edtName", QStringLiteral("Bob"));
        setText(d, "edtEmail", QStringLiteral("bob@example.com"));
        clickOK(d);
        return d.result();
    });
    EXPECT_TRUE(AddGuestDialog(nullptr, guest, session));
    EXPECT_EQ(guest.Name, QStringLiteral("Bob"));

    TRecUser user;
    test::dialogs().expect(QStringLiteral("frmPortalAddUser"), [](QDialog& d) {
        setText(d, "edtName", QStringLiteral("Bob"));
        // Rejecting in code counts the same as Cancel.
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(AddUserDialog(nullptr, user, session));
    EXPECT_TRUE(user.Name.isEmpty());
}

} // namespace
} // namespace qs
