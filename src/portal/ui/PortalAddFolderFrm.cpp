/*
 * Builds the add-folder dialog from the current folder selection and returns the chosen place,
 * name and guests through AddFolderDialog. The constructor enables only the places that APosition
 * allows. The share button passes the share dialog's result to SetNewShares, which keeps
 * FNewShares and redraws the guest list and the group caption. OK closes the dialog only for a
 * non-empty, valid trimmed name. The getters are read after the modal run returns mrOk.
 */
#include "portal/ui/PortalAddFolderFrm.h"

#include "ui_PortalAddFolderFrm.h"

#include "platform/MessageService.h"
#include "platform/TextCodec.h"
#include "portal/PortalText.h"
#include "portal/ui/PortalShareDialogs.h"

#include <QIcon>
#include <QStyle>

namespace qs {

TfrmPortalAddFolder::TfrmPortalAddFolder(QWidget* AOwner, int APosition)
    : TEscForm(AOwner), ui(std::make_unique<Ui::PortalAddFolderFrm>())
{
    ui->setupUi(this);
    const int iconSize = ScaleByDpi(16);
    const QIcon guest = QIcon::fromTheme(QStringLiteral("avatar-default"),
                                         style()->standardIcon(QStyle::SP_FileDialogInfoView));
    ui->imgGuest->setPixmap(guest.pixmap(iconSize, iconSize));

    ui->rbTop->setEnabled(true);
    // Beside is offered only when the selected folder has a parent (ParentID above 0), and inside
    // needs any selected folder. With no selection (-1), only the top level stays enabled, and it
    // is checked.
    ui->rbSibling->setEnabled(APosition > 0);
    ui->rbChild->setEnabled(APosition >= 0);
    (APosition >= 0 ? ui->rbChild : ui->rbTop)->setChecked(true);
    // With no folder selected, the share group starts ticked and shown; the toggled connection
    // below keeps the group's visibility in step with the box.
    ui->cbxShare->setChecked(APosition == -1);
    ui->gbShare->setVisible(ui->cbxShare->isChecked());

    connect(ui->cbxShare, &QCheckBox::toggled, ui->gbShare, &QWidget::setVisible);
    connect(ui->btnShare, &QPushButton::clicked, this, &TfrmPortalAddFolder::btnShareClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmPortalAddFolder::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfrmPortalAddFolder::~TfrmPortalAddFolder() = default;

void TfrmPortalAddFolder::showEvent(QShowEvent* event)
{
    TEscForm::showEvent(event);
    ui->edtName->setFocus();
}

int TfrmPortalAddFolder::position() const
{
    if (ui->rbChild->isChecked())
        return afpChild;
    return ui->rbSibling->isChecked() ? afpSibling : afpTop;
}

QString TfrmPortalAddFolder::folderName() const
{
    return ui->edtName->text();
}

TRecShares TfrmPortalAddFolder::shares() const
{
    // Guests chosen earlier stay in FNewShares while the box is cleared, so ticking it again
    // brings them back.
    return ui->cbxShare->isChecked() ? FNewShares : TRecShares();
}

QString TfrmPortalAddFolder::shareFolderName() const
{
    const QString name = ui->edtName->text().trimmed();
    return name.isEmpty() ? QStringLiteral("[New Folder]") : name;
}

void TfrmPortalAddFolder::SetNewShares(const TRecShares& AShares)
{
    FNewShares = AShares;
    ui->lbGuests->clear();
    const QString lines = SharesToText(FNewShares);
    if (!lines.isEmpty())
        ui->lbGuests->addItems(text::splitLines(lines));
    const qsizetype n = FNewShares.size();
    // Worked captions: one share gives "Share with 1 Guest", and three give "Share with 3 Guests".
    ui->gbShare->setTitle(QStringLiteral("Share with %1 %2")
                              .arg(n)
                              .arg(n == 1 ? QStringLiteral("Guest") : QStringLiteral("Guests")));
}

void TfrmPortalAddFolder::btnShareClick()
{
    // No folder id yet, so the share dialog lists no existing shares.
    TRecShare tmpl;
    tmpl.FolderName = shareFolderName();
    TRecShares chosen;
    // A cancelled share dialog keeps the guests chosen before, list included.
    SetNewShares(NewShareDialog(this, tmpl, chosen) ? chosen : FNewShares);
}

void TfrmPortalAddFolder::btnOKClick()
{
    const QString name = ui->edtName->text().trimmed();
    // The trimmed name is only checked here; folderName later returns the text as typed,
    // untrimmed.
    if (!name.isEmpty() && IsValidFolderName(name)) {
        done(mrOk);
        return;
    }
    showMessage(QStringLiteral("Please enter a valid folder name"), QStringLiteral("Invalid Name"));
}

bool AddFolderDialog(QWidget* AOwner, int& APosition, QString& AName, TRecShares& AShares)
{
    TfrmPortalAddFolder dialog(AOwner, APosition);
    if (modalRunner().run(dialog) != mrOk)
        return false;
    APosition = dialog.position();
    AName = dialog.folderName();
    AShares = dialog.shares();
    return true;
}

} // namespace qs
