#pragma once

#include "frame/ui/AppCoreForms.h"
#include "portal/PortalSession.h"
#include "portal/net/PortalRecords.h"

#include <memory>

namespace Ui {
class PortalAddUserFrm;
}

namespace qs {

// Edits one member of the account: name, e-mail, password, admin right.
// Sends nothing; the caller sends the record it returns.
class TfrmPortalAddUser : public TEscForm {
    Q_OBJECT
public:
    // ASession holds the members a new e-mail is checked against.
    TfrmPortalAddUser(QWidget* AOwner, const TRecUser& AUser, const PortalSession& ASession);
    ~TfrmPortalAddUser() override;

    const TRecUser& user() const { return FUser; }
    bool Validate();
    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::PortalAddUserFrm> ui;
    const PortalSession& FSession;
    TRecUser FUser;
    QString FIntEmail;
};

// Both show the member dialog; on OK AUser takes the dialog's record.
bool AddUserDialog(QWidget* AOwner, TRecUser& AUser,
                   const PortalSession& ASession = *portalSession());
bool EditUserDialog(QWidget* AOwner, TRecUser& AUser,
                    const PortalSession& ASession = *portalSession());

} // namespace qs
