/*
 * Implements the folder-password and e-mail-confirmation dialogs and their entry functions. Each
 * form works on its own copy of the share. Its entry function runs the form modally and copies the
 * result back into the caller's share only on Accepted, so Cancel leaves the caller's record as it
 * was. The password form shows its edit box only while the check box is on. The message form words
 * its labels for one guest or several, and turns the typed text into CR LF lines.
 */
#include "portal/ui/PortalShareDialogs.h"
#include "portal/ui/PortalShareForms.h"

#include "platform/MessageService.h"
#include "portal/PortalNames.h"

#include "ui_PortalAdvanced.h"
#include "ui_PortalMsg.h"

namespace qs {

// ---- folder password -----------------------------------------------------

TfrmPortalAdvanced::TfrmPortalAdvanced(QWidget* AOwner, const TRecShare& AShare)
    : TEscForm(AOwner), ui(std::make_unique<Ui::PortalAdvanced>()), FShare(AShare)
{
    ui->setupUi(this);
    // A stored password starts with the check box on. An empty one leaves it off, and the
    // cbxPasswordClick call below then hides the edit box.
    ui->cbxPassword->setChecked(!FShare.Password.isEmpty());
    ui->edtPassword->setText(FShare.Password);
    connect(ui->cbxPassword, &QCheckBox::toggled, this, [this] { cbxPasswordClick(); });
    // Validate runs before accept, so share() already holds the checked password when
    // AdvancedShareDialog reads it.
    connect(ui->btnOK, &QPushButton::clicked, this, [this] {
        Validate();
        accept();
    });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    cbxPasswordClick();
}

TfrmPortalAdvanced::~TfrmPortalAdvanced() = default;

void TfrmPortalAdvanced::showEvent(QShowEvent* event)
{
    TEscForm::showEvent(event);
    // Run again once the form is shown, so the box's visibility and focus are set with the window
    // on screen.
    cbxPasswordClick();
}

void TfrmPortalAdvanced::cbxPasswordClick()
{
    const bool on = ui->cbxPassword->isChecked();
    ui->edtPassword->setVisible(on);
    if (on) {
        ui->edtPassword->setFocus();
        ui->edtPassword->deselect();
        ui->edtPassword->setCursorPosition(0);
    }
}

void TfrmPortalAdvanced::Validate()
{
    const QString password = ui->edtPassword->text().trimmed();
    // Blanks are trimmed: "  abc " stores "abc". If the box is on but holds only blanks, the
    // password is empty, the same as with the box off.
    FShare.Password = ui->cbxPassword->isChecked() && !password.isEmpty() ? password : QString();
}

bool AdvancedShareDialog(QWidget* AOwner, TRecShare& AShare)
{
    TfrmPortalAdvanced dialog(AOwner, AShare);
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    AShare = dialog.share();
    return true;
}

// ---- e-mail confirmation -------------------------------------------------

TfrmPortalMsg::TfrmPortalMsg(QWidget* AOwner, const TRecShare& AShare)
    : TEscForm(AOwner), ui(std::make_unique<Ui::PortalMsg>()), FShare(AShare)
{
    ui->setupUi(this);
    // A share with an e-mail names that single guest. A share without one is worded for several
    // guests.
    if (!FShare.Email.trimmed().isEmpty()) {
        ui->lblGuest->setText(QStringLiteral("Send To:  ") + ShownName(FShare.GuestName) +
                              QStringLiteral(" <") + ShownName(FShare.Email) + QStringLiteral(">"));
        ui->lblConfirm->setText(QStringLiteral(
            "Are you sure you want to send an email notification to the selected Guest?"));
    } else {
        ui->lblGuest->setText(QStringLiteral("Send To:  Multiple Guests"));
        ui->lblConfirm->setText(QStringLiteral(
            "Are you sure you want to send an email notification to the selected Guests?"));
    }
    ui->lblFolder->setText(QStringLiteral("Shared Folder:  ") + ShownName(FShare.FolderName));
    // The folder line is hidden when the folder name is blank after trimming.
    ui->lblFolder->setVisible(!FShare.FolderName.trimmed().isEmpty());
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->memMessage->setFocus();
}

TfrmPortalMsg::~TfrmPortalMsg() = default;

QString TfrmPortalMsg::messageText() const
{
    // An empty memo gives an empty message, with no lone CR LF.
    QString text = ui->memMessage->toPlainText();
    if (text.isEmpty())
        return {};
    // A final line break ends the last line; it does not start another.
    if (text.endsWith(u'\n'))
        text.chop(1);
    QString out;
    // Each line gets CR LF whatever break the memo used. For example, "a\nb\n" becomes "a\nb"
    // after the chop and then "a\r\nb\r\n", while "a\n\n" becomes "a\r\n\r\n".
    for (const QString& line : text.split(u'\n'))
        out += line + QStringLiteral("\r\n");
    return out;
}

bool ConfirmShareEmailDialog(QWidget* AOwner, TRecShare& AShare)
{
    TfrmPortalMsg dialog(AOwner, AShare);
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    AShare = dialog.share();
    // Set after the share is copied back, so it replaces any Msg the caller passed in.
    AShare.Msg = dialog.messageText();
    return true;
}

} // namespace qs
