/*
 * Shows the dialog that shares a folder with the checked guests, or edits one existing share and
 * its guest. The constructor makes a private TRaRavadu client on the caller's or the global
 * session, points its callbacks at the dialog's labels and buttons, and fills the controls from
 * the share. The guest and share lists are built once, after the first show, by a queued
 * FormActivate. Add, edit and delete of guests save the checked guests first and reload the lists
 * with them afterwards. OK copies the controls into FShare, and into FGuest or one FNewShares
 * entry per checked guest, then validates before accepting.
 */
#include "portal/PortalCore.h"
#include "portal/ui/PortalShareDialogs.h"
#include "portal/ui/PortalShareForms.h"

#include "frame/AppCore.h"
#include "frame/ui/AppCoreStyling.h"
#include "frame/ui/ColumnFitter.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "portal/PortalNames.h"
#include "portal/PortalPump.h"
#include "portal/PortalText.h"

#include "ui_PortalAddShare.h"

#include <algorithm>

#include <QFileIconProvider>
#include <QHeaderView>
#include <QPainter>
#include <QSet>
#include <QTreeView>

namespace qs {

namespace {

// Index in FImages; the constructor adds the folder image first, so it is 0.
constexpr int kImgFolder = 0;

// The folder's names from the top down, as the hint shows them.
QString folderPath(const PortalSession& session, qint32 folderId)
{
    // Walks up through ParentID; the seen set stops a parent loop, and a lookup that returns
    // FileID 0 ends the path. Example: folder 7 "B" with parent 3 "A" whose parent is 0 gives
    // "A/B".
    QStringList names;
    QSet<qint32> seen;
    while (folderId > 0 && !seen.contains(folderId)) {
        seen.insert(folderId);
        const TRecFile f = session.GetFolderFromArray(folderId);
        if (f.FileID == 0)
            break;
        names.prepend(f.Name);
        folderId = f.ParentID;
    }
    return names.join(u'/');
}

QImage iconImage(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage();
}

// A plain head-and-shoulders figure when the theme has no person icon.
QImage personImage(int size)
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("avatar-default"));
    if (!themed.isNull())
        return iconImage(themed, size);
    // Drawn fallback: for size 32 the head is a 12.8-pixel circle at (9.6, 1.6) and the body a
    // rounded rectangle from y 16, 15.36 high.
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 110, 160));
    const qreal s = size;
    p.drawEllipse(QRectF(s * 0.3, s * 0.05, s * 0.4, s * 0.4));
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.5, s * 0.76, s * 0.48), s * 0.2, s * 0.2);
    return img;
}

void refuse(QWidget* owner, const QString& text, const QString& caption)
{
    showMessage(text, caption, MessageButtons::OK, MessageIcon::None, owner);
}

} // namespace

TfrmPortalAddShare::TfrmPortalAddShare(QWidget* AOwner, const TRecShare& AShare,
                                       const TRecGuest& AGuest, TRaRavadu* AFrom)
    : TEscForm(AOwner), ui(std::make_unique<Ui::PortalAddShare>())
{
    ui->setupUi(this);
    FShare = AShare;
    FGuest = AGuest;
    // The original email, so that ValidateShare checks whether the address is free only when it
    // was changed.
    FIntEmail = FGuest.Email;
    FIsEdit = FShare.ID > 0;

    // Folder, guest and inherited share, scaled for the screen.
    FImages.add(iconImage(QFileIconProvider().icon(QFileIconProvider::Folder), FImages.width()));
    FImages.add(personImage(FImages.width()));
    // The greyed guest image is made from index 1, so the adding order fixes the indexes the lists
    // use.
    FImages.add(GreyedImage(FImages.image(1)));
    ScaleImageList(FImages);

    // With AFrom the client shares that caller's session and transport config; without it, the
    // global portal session and config.
    FPortal = AFrom ? std::make_unique<TRaRavadu>(AFrom->sharedSession(),
                                                  AFrom->transport().config(), false)
                    : std::make_unique<TRaRavadu>(portalSession(), portalConfig(), false);
    FPortal->setMessageOwner(this);
    FPortal->OnProgress = [this](const QString& AMsg, bool&, bool) { ShareDialogProgress(AMsg); };
    FPortal->OnChange = [this](QObject*) { UpdateGuestButtons(); };
    FPortal->OnChecked = [this](QObject*) { UpdateGuestsLabel(); };
    FPortal->vstGuests()->setImageList(&FImages);
    FPortal->vstShares()->setImageList(&FImages);
    ui->imgFolder->setPixmap(QPixmap::fromImage(FImages.image(kImgFolder)));

    ui->lblExpired->setVisible(FShare.Expired);
    ui->lblStatus->clear();
    // Computed once for the tooltip; the visible label shows FShare.FolderName instead.
    FFolderPath = folderPath(FPortal->session(), FShare.FolderID);
    ui->lblFolder->setToolTip(PlainToolTip(ShownName(FFolderPath)));
    showFolderName();

    const QDateTime now = clock().now();
    // The default expiry is 336 hours (14 days) ahead, taken as a date with the time set to
    // midnight.
    ui->dtExpiryDate->setDate(now.addSecs(336 * 3600).date());
    ui->dtExpiryTime->setTime(QTime(0, 0, 0));

    if (FIsEdit) {
        setWindowTitle(QStringLiteral("Edit Share"));
        ui->gbShareWith->setTitle(QStringLiteral("Share with"));
        ui->cbxSendEmail->setChecked(false);
        ui->cbxPermissions->setChecked(FShare.Uploads);
        ui->cbxExpiryDate->setChecked(FShare.DateExpire > 0);
        // DateExpire 0 means no expiry, so the pickers keep the 14-day default in that case.
        if (FShare.DateExpire > 0) {
            const QDateTime expiry = UnixMsToDateTime(FShare.DateExpire);
            ui->dtExpiryDate->setDate(expiry.date());
            ui->dtExpiryTime->setTime(expiry.time());
        }
        ui->edtEmail->setText(FGuest.Email);
        ui->edtName->setText(FGuest.Name);
        ui->pnlGuests->hide();
        ui->pnlShares->hide();
    } else {
        setWindowTitle(QStringLiteral("New Share"));
        ui->gbShareWith->setTitle(QStringLiteral("Share with (select a Guest below)"));
        ui->edtEmail->clear();
        ui->edtName->clear();
        ui->cbxSendEmail->setChecked(true);
        ui->gbShareWith->hide();
        // Enabled later by UpdateGuestsLabel once at least one guest is checked.
        ui->btnOK->setEnabled(false);
    }
    // Guests can be added or removed only while the share does not exist yet.
    const bool notCreated = FShare.TokenKey.isEmpty();
    ui->tbnAddGuest->setVisible(notCreated);
    ui->tbnDeleteGuest->setVisible(notCreated);
    ui->tbnRefreshGuests->setVisible(notCreated);
    for (QToolButton* b : ui->pnlGuestButtons->findChildren<QToolButton*>()) {
        StyleToolButton(*b, false);
        PadButtonCaption(*b);
    }
    adjustSize();

    connect(ui->edtGuestFilter, &QLineEdit::textEdited, this, [this] { edtGuestFilterChange(); });
    connect(ui->tbnAddGuest, &QToolButton::clicked, this, [this] { tbnAddGuestClick(); });
    connect(ui->tbnEditGuest, &QToolButton::clicked, this, [this] { tbnEditGuestClick(); });
    connect(ui->tbnDeleteGuest, &QToolButton::clicked, this, [this] { tbnDeleteGuestClick(); });
    connect(ui->tbnRefreshGuests, &QToolButton::clicked, this, [this] { tbnRefreshGuestsClick(); });
    connect(ui->tbnUncheck, &QToolButton::clicked, this, [this] { tbnUncheckClick(); });
    connect(ui->cbxExpiryDate, &QCheckBox::toggled, this, [this] { cbxExpiryDateClick(); });
    connect(ui->dtExpiryDate, &QDateEdit::dateChanged, this, [this] { UpdateExpiredState(); });
    connect(ui->dtExpiryTime, &QTimeEdit::timeChanged, this, [this] { UpdateExpiredState(); });
    connect(ui->btnAdvanced, &QPushButton::clicked, this, [this] { btnAdvancedClick(); });
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // toggled fires only on a change, so this call syncs the pickers' visibility and the expired
    // state with the initial checkbox state.
    cbxExpiryDateClick();
}

TfrmPortalAddShare::~TfrmPortalAddShare()
{
    // The client's views live in this dialog's panels; the client goes first.
    FPortal.reset();
}

void TfrmPortalAddShare::showEvent(QShowEvent* event)
{
    TEscForm::showEvent(event);
    // Elided again here because the label only has its real width once the dialog is laid out.
    showFolderName();
    // Filled once: a nested dialog closing must not drop the guests' checks.
    if (!FActivated) {
        FActivated = true;
        // Queued, so the lists are built and loaded after the show has finished.
        QMetaObject::invokeMethod(
            this, [this] { FormActivate(); }, Qt::QueuedConnection);
    }
}

void TfrmPortalAddShare::showFolderName()
{
    // Before layout the label can be narrower than its final size; 200 pixels is the smallest
    // width used for eliding.
    const int width = std::max(ui->lblFolder->width(), 200);
    ui->lblFolder->setText(ui->lblFolder->fontMetrics().elidedText(ShownName(FShare.FolderName),
                                                                   Qt::ElideMiddle, width));
}

void TfrmPortalAddShare::FormActivate()
{
    FActivated = true;
    // Each view is created only when the client has none yet, so calling this again only reloads.
    if (!FPortal->view(PortalTree::Guests)) {
        ui->lblLoadingGuests->hide();
        QTreeView* guests = FPortal->CreateTreeView(PortalTree::Guests, ui->pnlGuestsControl);
        ui->pnlGuestsControl->layout()->addWidget(guests);
        FPortal->vstGuests()->setCheckSupport(true);
        placeList(guests, ui->tbnRefreshGuests);
    }
    if (!FIsEdit) {
        if (!FPortal->view(PortalTree::Shares)) {
            ui->lblNoShares->hide();
            QTreeView* shares = FPortal->CreateTreeView(PortalTree::Shares, ui->pnlSharesControl);
            ui->pnlSharesControl->layout()->addWidget(shares);
            placeList(shares, ui->btnAdvanced);
        }
        // The first load passes no checked guests.
        FPortal->LoadGuests(false, 0, {});
        FPortal->LoadSharesFromFolderID(FShare.FolderID);
        ui->pnlShares->setVisible(FPortal->vstShares()->rowCount() > 0);
        PortalSharesModel* shares = FPortal->vstShares();
        // Columns 3 to 5 of the shares list are hidden in this dialog.
        for (int column : {3, 4, 5})
            shares->setColumnHidden(column, true);
    }
    UpdateGuestButtons();
}

void TfrmPortalAddShare::placeList(QTreeView* AList, QWidget* AAfter)
{
    // Made after the form's own controls, a list would come last in the Tab
    // order, after Cancel: it goes where it is read, after AAfter.
    setTabOrder(AAfter, AList);
    // Columns as wide as their names and dates, as the portal window's lists.
    // The dialog is too narrow for a column that takes the free width to
    // show its names whole, so every column is sized to its texts here and
    // the list scrolls sideways when they are wider than the dialog.
    QHeaderView* header = AList->header();
    // Only Stretch columns are switched to Interactive; the other resize modes are left as they
    // are.
    for (int c = 0; c < header->count(); ++c)
        if (header->sectionResizeMode(c) == QHeaderView::Stretch)
            header->setSectionResizeMode(c, QHeaderView::Interactive);
    new ColumnFitter(*AList);
}

void TfrmPortalAddShare::ShareDialogProgress(const QString& AMsg)
{
    ui->lblStatus->setText(AMsg);
}

void TfrmPortalAddShare::UpdateGuestButtons()
{
    // An ID above 0 means a guest row is selected; Edit and Delete need one.
    const bool selected = FPortal->GetSelectedGuest().ID > 0;
    ui->tbnEditGuest->setEnabled(selected);
    ui->tbnDeleteGuest->setEnabled(selected);
}

void TfrmPortalAddShare::UpdateGuestsLabel()
{
    if (FIsEdit)
        return;
    // Example: with 1 checked guest the label reads "Share with 1 Guest", with 3 "Share with 3
    // Guests"; with none, OK is disabled and the default button is left unchanged.
    const TRecGuests checked = FPortal->GetCheckedGuests();
    const int n = static_cast<int>(checked.size());
    ui->btnOK->setEnabled(n > 0);
    if (n > 0)
        ui->btnOK->setDefault(true);
    ui->lblGuests->setToolTip(PlainToolTip(GuestsToText(checked)));
    ui->lblGuests->setText(n == 1 ? QStringLiteral("Share with 1 Guest")
                                  : QStringLiteral("Share with %1 Guests").arg(n));
}

void TfrmPortalAddShare::edtGuestFilterChange()
{
    FPortal->LoadFilteredGuests(ui->edtGuestFilter->text());
    // The reload can take focus from the filter; focus and the cursor go back to the end of the
    // text so typing carries on.
    ui->edtGuestFilter->setFocus();
    ui->edtGuestFilter->setCursorPosition(ui->edtGuestFilter->text().size());
    UpdateGuestsLabel();
}

void TfrmPortalAddShare::refreshGuestsKeepingChecks(const QString& AChecked)
{
    // The guest operations refill the list without checks; put them back.
    FPortal->LoadGuests(false, 0, AChecked);
    // The shares list is reloaded as well; in new mode its panel is shown only while it has rows.
    FPortal->LoadSharesFromFolderID(FShare.FolderID);
    if (!FIsEdit)
        ui->pnlShares->setVisible(FPortal->vstShares()->rowCount() > 0);
    UpdateGuestsLabel();
    UpdateGuestButtons();
}

void TfrmPortalAddShare::tbnAddGuestClick()
{
    // Taken before the operation, because the reload that follows would otherwise lose the checks.
    const QString checked = FPortal->GetCheckedGuestStr();
    FPortal->AddGuest();
    refreshGuestsKeepingChecks(checked);
}

void TfrmPortalAddShare::tbnEditGuestClick()
{
    const QString checked = FPortal->GetCheckedGuestStr();
    FPortal->EditGuest();
    refreshGuestsKeepingChecks(checked);
}

void TfrmPortalAddShare::tbnDeleteGuestClick()
{
    const QString checked = FPortal->GetCheckedGuestStr();
    FPortal->DeleteSelectedGuests();
    refreshGuestsKeepingChecks(checked);
}

void TfrmPortalAddShare::tbnRefreshGuestsClick()
{
    // Unlike the add, edit and delete path, this passes no checked list back to the client.
    FPortal->LoadGuests(true, 0, {});
    UpdateGuestsLabel();
}

void TfrmPortalAddShare::tbnUncheckClick()
{
    FPortal->UncheckAllGuests();
    UpdateGuestsLabel();
}

QDateTime TfrmPortalAddShare::GetExpiryDateTime() const
{
    const QTime t = ui->dtExpiryTime->time();
    // Milliseconds are dropped: 10:15:30.250 becomes 10:15:30.
    return QDateTime(ui->dtExpiryDate->date(), QTime(t.hour(), t.minute(), t.second()));
}

void TfrmPortalAddShare::UpdateExpiredState()
{
    // Expired only while an expiry is switched on and lies before now, compared in Unix
    // milliseconds.
    const bool expired = ui->cbxExpiryDate->isChecked() &&
                         DateTimeToUnixMs(GetExpiryDateTime()) < DateTimeToUnixMs(clock().now());
    FShare.Expired = expired;
    ui->cbxSendEmail->setEnabled(!expired);
    // An expired share cannot send email: the box is cleared and disabled, and lblExpired follows
    // that disabled state.
    if (expired)
        ui->cbxSendEmail->setChecked(false);
    ui->lblExpired->setVisible(!ui->cbxSendEmail->isEnabled());
    // The guest password wins over the folder password; with neither set, none is used.
    if (FGuest.PasswordEnabled)
        ui->lblPassword->setText(QStringLiteral("Guest Password will be used."));
    else if (!FShare.Password.isEmpty())
        ui->lblPassword->setText(QStringLiteral("Folder Password will be used."));
    else
        ui->lblPassword->setText(QStringLiteral("No password will be used."));
}

void TfrmPortalAddShare::cbxExpiryDateClick()
{
    const bool on = ui->cbxExpiryDate->isChecked();
    ui->dtExpiryDate->setVisible(on);
    ui->dtExpiryTime->setVisible(on);
    UpdateExpiredState();
}

void TfrmPortalAddShare::btnAdvancedClick()
{
    // The advanced dialog receives FShare, and the password label reads FShare.Password, so the
    // state is worked out again.
    if (AdvancedShareDialog(this, FShare))
        UpdateExpiredState();
}

void TfrmPortalAddShare::btnOKClick()
{
    // Run first so that FShare.Expired reflects the time at which OK was pressed, not the time of
    // the last edit.
    UpdateExpiredState();
    FShare.SendEmail = ui->cbxSendEmail->isChecked();
    FShare.Uploads = ui->cbxPermissions->isChecked();
    FShare.DateExpire = ui->cbxExpiryDate->isChecked() ? DateTimeToUnixMs(GetExpiryDateTime()) : 0;
    if (FIsEdit) {
        FShare.Email = ui->edtEmail->text();
        FGuest.Email = ui->edtEmail->text();
        // Edit mode keeps at most 255 characters of the name; new shares keep at most 100
        // characters of each guest name.
        FGuest.Name = ui->edtName->text().left(255);
    } else {
        FNewShares.clear();
        for (const TRecGuest& g : FPortal->GetCheckedGuests()) {
            // Each new share is a copy of FShare, so all of them get the same expiry, upload and
            // email settings and differ only in guest.
            TRecShare s = FShare;
            s.Email = g.Email;
            s.GuestName = g.Name.left(100);
            FNewShares.append(s);
        }
    }
    if (ValidateShare())
        accept();
}

bool TfrmPortalAddShare::ValidateShare()
{
    if (FIsEdit) {
        // Checks run in this order: email already in use (only when it differs case-insensitively
        // from the original), empty name, then malformed email; the first failure is reported and
        // stops validation.
        if (FGuest.Email.compare(FIntEmail, Qt::CaseInsensitive) != 0 &&
            !FPortal->session().IsGuestEmailFree(FGuest.Email)) {
            refuse(this, QStringLiteral("You have entered an email that is already in use."),
                   QStringLiteral("Email Already Exists"));
            return false;
        }
        if (FGuest.Name.isEmpty()) {
            refuse(this, QStringLiteral("You must enter a Guest Name."),
                   QStringLiteral("Guest Name"));
            return false;
        }
        if (!IsValidEmail(FGuest.Email)) {
            refuse(this, QStringLiteral("You must enter an valid email address."),
                   QStringLiteral("Invalid Email"));
            return false;
        }
    } else {
        // The first checked guest whose email already has a share on this folder stops validation;
        // its address is shown.
        for (const TRecShare& s : std::as_const(FNewShares)) {
            if (FPortal->IsGuestInShareList(s.Email)) {
                refuse(
                    this,
                    QStringLiteral(
                        "The folder has already been shared with the following Guest email:\n\n") +
                        ShownName(s.Email),
                    QStringLiteral("Share Already Exists"));
                return false;
            }
        }
    }
    // Applies in both modes, after the mode-specific checks.
    if (FShare.Expired) {
        refuse(this, QStringLiteral("Please enter a valid expiration date."),
               QStringLiteral("Invalid Expiry Date"));
        return false;
    }
    return true;
}

// ---- entry functions -----------------------------------------------------

bool NewShareDialog(QWidget* AOwner, TRecShare& AShare, TRecShares& AShares, TRaRavadu* AFrom)
{
    bool ok = false;
    {
        // The dialog lives in its own scope, so it is destroyed before ProcessPendingMessages
        // runs; its results are copied out first. On cancel AShare and AShares are left unchanged.
        TfrmPortalAddShare dialog(AOwner, AShare, TRecGuest{}, AFrom);
        ok = modalRunner().run(dialog) == QDialog::Accepted;
        if (ok) {
            AShare = dialog.share();
            AShares = dialog.newShares();
        }
    }
    ProcessPendingMessages();
    return ok;
}

bool EditShareDialog(QWidget* AOwner, TRecShare& AShare, TRecGuest& AGuest, TRaRavadu* AFrom)
{
    bool ok = false;
    {
        // Edit mode starts from the caller's guest; on OK both the share and the guest are written
        // back.
        TfrmPortalAddShare dialog(AOwner, AShare, AGuest, AFrom);
        ok = modalRunner().run(dialog) == QDialog::Accepted;
        if (ok) {
            AShare = dialog.share();
            AGuest = dialog.guest();
        }
    }
    ProcessPendingMessages();
    return ok;
}

} // namespace qs
