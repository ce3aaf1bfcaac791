/*
 * A dialog that edits one member record and hands back the edited copy only when it passes its
 * checks. The constructor copies the given record into FUser and fills the boxes only when its ID
 * is above 0, which also makes the title "Edit User". OK runs Validate, which copies the boxes
 * back into FUser and stops at the first failed check with a message box. runUserDialog shows the
 * dialog modally and writes user() into the caller's record only on Accepted. Add and edit take
 * the same path: the record's ID alone decides which.
 */
#include "portal/ui/PortalAddUserFrm.h"

#include "platform/MessageService.h"
#include "portal/PortalText.h"

#include "ui_PortalAddUserFrm.h"

#include <QPushButton>

namespace qs {

namespace {

// Text equal to this after trimming, even if typed by hand, counts as "no new password" in
// Validate.
const QLatin1String kPasswordPlaceholder("***");

// Shows a message box with a single OK and no icon, parented to the dialog.
void refuse(QWidget* owner, const QString& text, const QString& caption)
{
    showMessage(text, caption, MessageButtons::OK, MessageIcon::None, owner);
}

} // namespace

TfrmPortalAddUser::TfrmPortalAddUser(QWidget* AOwner, const TRecUser& AUser,
                                     const PortalSession& ASession)
    : TEscForm(AOwner), ui(std::make_unique<Ui::PortalAddUserFrm>()), FSession(ASession),
      FUser(AUser)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Add User"));
    if (FUser.ID > 0) {
        ui->edtName->setText(FUser.Name);
        ui->edtEmail->setText(FUser.Email);
        // The placeholder keeps the member's password unless it is replaced.
        ui->edtPassword->setText(kPasswordPlaceholder);
        ui->cbxAdmin->setChecked(FUser.IsAdmin);
        setWindowTitle(QStringLiteral("Edit User"));
    }
    // The e-mail as it was on entry: an edit looks the address up again only when it differs from
    // this, ignoring case.
    FIntEmail = FUser.Email;
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

TfrmPortalAddUser::~TfrmPortalAddUser() = default;

void TfrmPortalAddUser::showEvent(QShowEvent* event)
{
    TEscForm::showEvent(event);
    ui->edtName->setFocus();
}

bool TfrmPortalAddUser::Validate()
{
    // The name is stored untrimmed and trimmed only for the emptiness test, while the e-mail and
    // password are stored trimmed.
    FUser.Name = ui->edtName->text();
    FUser.Email = ui->edtEmail->text().trimmed();
    FUser.Password = ui->edtPassword->text().trimmed();
    FUser.IsAdmin = ui->cbxAdmin->isChecked();
    if (FUser.Password == kPasswordPlaceholder)
        FUser.Password.clear();

    if (FUser.Name.trimmed().isEmpty()) {
        refuse(this, QStringLiteral("You have entered an invalid name."),
               QStringLiteral("Invalid Name"));
        return false;
    }
    const bool emailChanged =
        FUser.ID == 0 || FUser.Email.compare(FIntEmail, Qt::CaseInsensitive) != 0;
    if (emailChanged && !FSession.IsUserEmailFree(FUser.Email)) {
        refuse(this, QStringLiteral("You have entered a User Email that is already in use."),
               QStringLiteral("Email Already Exists"));
        return false;
    }
    // The format check comes after the lookup, so a malformed address that the session reports as
    // taken gets the "already in use" message.
    if (!IsValidEmail(FUser.Email)) {
        refuse(this, QStringLiteral("You have entered an invalid email address."),
               QStringLiteral("Invalid Email"));
        return false;
    }
    // For an existing member, an empty box or the untouched placeholder keeps the current password
    // and skips the strength check. A new member always needs a strong one.
    if (FUser.ID > 0 && FUser.Password.isEmpty())
        return true;
    if (!IsStrongPassword(FUser.Password)) {
        refuse(
            this,
            QStringLiteral(
                "You have entered an invalid password.\n\nYour password must contain at least one "
                "lowercase letter, at least one uppercase letter, and at least one digit."),
            QStringLiteral("Invalid Password"));
        return false;
    }
    return true;
}

void TfrmPortalAddUser::btnOKClick()
{
    if (Validate())
        accept();
}

void TfrmPortalAddUser::btnCancelClick()
{
    reject();
}

namespace {

bool runUserDialog(QWidget* AOwner, TRecUser& AUser, const PortalSession& ASession)
{
    // The dialog lives on the stack for this call only. On any result other than Accepted, AUser
    // is left exactly as it was.
    TfrmPortalAddUser dialog(AOwner, AUser, ASession);
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    // user() holds the values that the last successful Validate copied in.
    AUser = dialog.user();
    return true;
}

} // namespace

bool AddUserDialog(QWidget* AOwner, TRecUser& AUser, const PortalSession& ASession)
{
    return runUserDialog(AOwner, AUser, ASession);
}

bool EditUserDialog(QWidget* AOwner, TRecUser& AUser, const PortalSession& ASession)
{
    return runUserDialog(AOwner, AUser, ASession);
}

} // namespace qs
