#pragma once

#include "frame/ui/AppCoreForms.h"
#include "portal/PortalSession.h"
#include "portal/net/PortalRecords.h"

#include <memory>

namespace Ui {
class PortalAddGuestFrm;
}

namespace qs {

// Edits one guest: name, e-mail, password settings and a password reset.
// Sends nothing; the caller sends the record it returns.
class TfrmPortalAddGuest : public TEscForm {
    Q_OBJECT
public:
    // ASession holds the guests a new e-mail is checked against.
    TfrmPortalAddGuest(QWidget* AOwner, const TRecGuest& AGuest, const PortalSession& ASession);
    ~TfrmPortalAddGuest() override;

    const TRecGuest& guest() const { return FGuest; }
    // Reads the controls into the record and checks them, showing why a
    // value is refused.
    bool Validate();
    // An existing guest with the password enabled.
    bool CanResetPassword() const;
    // After a Yes: an empty password, the reset asked for, and OK pressed.
    void ResetPassword();

    void btnOKClick();
    void btnCancelClick();
    void cbxPasswordEnabledClick();
    void lblResetClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::PortalAddGuestFrm> ui;
    const PortalSession& FSession;
    TRecGuest FGuest;
    QString FIntEmail;
    bool FResetPassword = false;
};

// Both show the guest dialog; on OK AGuest takes the dialog's record.
bool AddGuestDialog(QWidget* AOwner, TRecGuest& AGuest,
                    const PortalSession& ASession = *portalSession());
bool EditGuestDialog(QWidget* AOwner, TRecGuest& AGuest,
                     const PortalSession& ASession = *portalSession());

} // namespace qs
