/*
 * Shows one guest record for adding or editing, reads the controls back into it in Validate, and
 * returns it through AddGuestDialog or EditGuestDialog, which run the same dialog. For an existing
 * guest (ID above 0), the fields are filled and an enabled password shows as a placeholder.
 * FIntEmail keeps the starting e-mail, so an unchanged address is not checked against the session
 * again. A confirmed reset sets FResetPassword, empties the password and goes through the same OK
 * path, where Validate copies the flag into the record and then clears it.
 */
#include "portal/ui/PortalAddGuestFrm.h"

#include "platform/MessageService.h"
#include "portal/PortalText.h"

#include "ui_PortalAddGuestFrm.h"

#include <QPushButton>

namespace qs {

namespace {

const QLatin1String kPasswordPlaceholder("***");

void refuse(QWidget* owner, const QString& text, const QString& caption)
{
    showMessage(text, caption, MessageButtons::OK, MessageIcon::None, owner);
}

} // namespace

TfrmPortalAddGuest::TfrmPortalAddGuest(QWidget* AOwner, const TRecGuest& AGuest,
                                       const PortalSession& ASession)
    : TEscForm(AOwner), ui(std::make_unique<Ui::PortalAddGuestFrm>()), FSession(ASession),
      FGuest(AGuest)
{
    ui->setupUi(this);
    if (FGuest.ID > 0) {
        ui->edtName->setText(FGuest.Name);
        ui->edtEmail->setText(FGuest.Email);
        ui->cbxPasswordEnabled->setChecked(FGuest.PasswordEnabled);
        // The real password is never shown; the placeholder means "keep it".
        if (FGuest.PasswordEnabled)
            ui->edtPassword->setText(kPasswordPlaceholder);
    }
    FIntEmail = FGuest.Email;
    // Called once here, before the toggled signal is connected, so the password label and field
    // start enabled or disabled to match the box.
    cbxPasswordEnabledClick();
    ui->lblReset->setVisible(CanResetPassword());
    connect(ui->cbxPasswordEnabled, &QCheckBox::toggled, this,
            [this] { cbxPasswordEnabledClick(); });
    connect(ui->lblReset, &QLabel::linkActivated, this, [this] { lblResetClick(); });
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

TfrmPortalAddGuest::~TfrmPortalAddGuest() = default;

void TfrmPortalAddGuest::showEvent(QShowEvent* event)
{
    TEscForm::showEvent(event);
    ui->edtName->setFocus();
}

bool TfrmPortalAddGuest::CanResetPassword() const
{
    return FGuest.ID > 0 && FGuest.PasswordEnabled;
}

void TfrmPortalAddGuest::cbxPasswordEnabledClick()
{
    const bool on = ui->cbxPasswordEnabled->isChecked();
    ui->lblPassword->setEnabled(on);
    ui->edtPassword->setEnabled(on);
}

void TfrmPortalAddGuest::lblResetClick()
{
    ResetPassword();
}

void TfrmPortalAddGuest::ResetPassword()
{
    if (!CanResetPassword())
        return;
    if (showMessage(QStringLiteral("Are you sure you want to reset the Guest password?"),
                    QStringLiteral("Reset Password"), MessageButtons::YesNo, MessageIcon::None,
                    this) != IDYES)
        return;
    ui->edtPassword->clear();
    FResetPassword = true;
    btnOKClick();
}

bool TfrmPortalAddGuest::Validate()
{
    // Each field is cut to 255 characters; the e-mail and the password are trimmed first, but the
    // name is not.
    FGuest.Name = ui->edtName->text().left(255);
    FGuest.Email = ui->edtEmail->text().trimmed().left(255);
    FGuest.PasswordEnabled = ui->cbxPasswordEnabled->isChecked();
    FGuest.Password = ui->edtPassword->text().trimmed().left(255);
    FGuest.ResetPassword = FResetPassword;
    // A reset forces the password on and empty, whatever the box and the field hold.
    if (FResetPassword) {
        FGuest.PasswordEnabled = true;
        FGuest.Password.clear();
    }
    // The flag is cleared on every pass, so only the Validate call that ResetPassword starts asks
    // for a reset. If that call refuses the input, a later OK sends no reset.
    FResetPassword = false;

    // A new guest (ID 0) is always checked against the session. An existing guest is checked only
    // when the e-mail differs ignoring case, so a change of letter case alone is not checked.
    const bool emailChanged =
        FGuest.ID == 0 || FGuest.Email.compare(FIntEmail, Qt::CaseInsensitive) != 0;
    if (emailChanged && !FSession.IsGuestEmailFree(FGuest.Email)) {
        refuse(this, QStringLiteral("You have entered a Guest Email that is already in use."),
               QStringLiteral("Email Already Exists"));
        return false;
    }
    if (!IsValidEmail(FGuest.Email)) {
        refuse(this, QStringLiteral("You have entered an invalid email address."),
               QStringLiteral("Invalid Email"));
        return false;
    }
    // A disabled password passes, and so do an empty one and the untouched placeholder; only a
    // newly typed password must pass IsBlankFreePassword.
    if (FGuest.PasswordEnabled && !FGuest.Password.isEmpty() &&
        FGuest.Password != kPasswordPlaceholder && !IsBlankFreePassword(FGuest.Password)) {
        refuse(this, QStringLiteral("You have entered an invalid password."),
               QStringLiteral("Invalid Password"));
        return false;
    }
    return true;
}

void TfrmPortalAddGuest::btnOKClick()
{
    if (Validate())
        accept();
}

void TfrmPortalAddGuest::btnCancelClick()
{
    reject();
}

namespace {

bool runGuestDialog(QWidget* AOwner, TRecGuest& AGuest, const PortalSession& ASession)
{
    TfrmPortalAddGuest dialog(AOwner, AGuest, ASession);
    // The record is copied back only on Accepted, so a cancelled dialog leaves AGuest as the
    // caller passed it.
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    AGuest = dialog.guest();
    return true;
}

} // namespace

bool AddGuestDialog(QWidget* AOwner, TRecGuest& AGuest, const PortalSession& ASession)
{
    return runGuestDialog(AOwner, AGuest, ASession);
}

bool EditGuestDialog(QWidget* AOwner, TRecGuest& AGuest, const PortalSession& ASession)
{
    return runGuestDialog(AOwner, AGuest, ASession);
}

} // namespace qs
