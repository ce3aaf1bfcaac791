#pragma once

#include "frame/ImageList.h"
#include "frame/ui/AppCoreForms.h"
#include "portal/net/PortalRecords.h"

#include <QDateTime>

#include <memory>

class QTreeView;

namespace Ui {
class PortalAddShare;
class PortalAdvanced;
class PortalMsg;
} // namespace Ui

namespace qs {

class TRaRavadu;

// New shares of one folder for checked guests, or one share and its guest.
// It has its own client over the shared session, whose guest and share
// lists it shows.
class TfrmPortalAddShare : public TEscForm {
    Q_OBJECT
public:
    TfrmPortalAddShare(QWidget* AOwner, const TRecShare& AShare, const TRecGuest& AGuest,
                       TRaRavadu* AFrom);
    ~TfrmPortalAddShare() override;

    const TRecShare& share() const { return FShare; }
    const TRecShares& newShares() const { return FNewShares; }
    const TRecGuest& guest() const { return FGuest; }
    TRaRavadu& portal() { return *FPortal; }

    // Places the lists and fills them; the first show runs it (once).
    void FormActivate();
    void UpdateGuestButtons();
    void UpdateGuestsLabel();
    void UpdateExpiredState();
    bool ValidateShare();
    QDateTime GetExpiryDateTime() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShareDialogProgress(const QString& AMsg);
    void edtGuestFilterChange();
    void tbnAddGuestClick();
    void tbnEditGuestClick();
    void tbnDeleteGuestClick();
    void tbnRefreshGuestsClick();
    void tbnUncheckClick();
    void cbxExpiryDateClick();
    void btnAdvancedClick();
    void btnOKClick();
    void refreshGuestsKeepingChecks(const QString& AChecked);
    void showFolderName();
    // A list placed in its panel: its Tab stop follows AAfter, its columns
    // fit their texts.
    void placeList(QTreeView* AList, QWidget* AAfter);

    std::unique_ptr<Ui::PortalAddShare> ui;
    std::unique_ptr<TRaRavadu> FPortal;
    ImageList FImages;
    TRecShare FShare;
    TRecShares FNewShares;
    TRecGuest FGuest;
    QString FIntEmail;
    QString FFolderPath;
    bool FIsEdit = false;
    bool FActivated = false;
};

// The share's folder password.
class TfrmPortalAdvanced : public TEscForm {
    Q_OBJECT
public:
    TfrmPortalAdvanced(QWidget* AOwner, const TRecShare& AShare);
    ~TfrmPortalAdvanced() override;
    const TRecShare& share() const { return FShare; }
    void Validate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cbxPasswordClick();

    std::unique_ptr<Ui::PortalAdvanced> ui;
    TRecShare FShare;
};

// Confirmation before a share e-mail goes out, with an optional message.
class TfrmPortalMsg : public TEscForm {
    Q_OBJECT
public:
    TfrmPortalMsg(QWidget* AOwner, const TRecShare& AShare);
    ~TfrmPortalMsg() override;
    const TRecShare& share() const { return FShare; }
    // The message's lines, each followed by CR LF.
    QString messageText() const;

private:
    std::unique_ptr<Ui::PortalMsg> ui;
    TRecShare FShare;
};

} // namespace qs
