/*
 * Shows three check boxes for the portal session's display and e-mail settings and keeps them only
 * once they are written. The constructor copies the session's values into the boxes. OK copies
 * them back through StoreSettings and asks the portal to save. If saving fails, the previous
 * values are put back, the failure is explained, and the dialog stays open. PortalSettingsDialog
 * runs the form modally and reports whether it ended with mrOk.
 */
#include "portal/ui/PortalSettingsFrm.h"

#include "ui_PortalSettingsFrm.h"

#include "frame/MyUtilsFiles.h"
#include "platform/MessageService.h"
#include "portal/PortalCore.h"

namespace qs {

TfrmPortalSettings::TfrmPortalSettings(QWidget* AOwner, TRaRavadu* APortal)
    : TEscForm(AOwner), ui(std::make_unique<Ui::PortalSettingsFrm>()), FPortal(APortal)
{
    ui->setupUi(this);
    // Read straight from the session, so the boxes start from what the client holds now, whether
    // or not it has been saved.
    const TRecSettings& s = FPortal->session().PortalSettings;
    ui->cbxShowShares->setChecked(s.ShowShares);
    ui->cbxShowInherited->setChecked(s.ShowInherited);
    ui->cbxUploadEmail->setChecked(s.UploadEmail);
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfrmPortalSettings::~TfrmPortalSettings() = default;

void TfrmPortalSettings::StoreSettings()
{
    TRecSettings& s = FPortal->session().PortalSettings;
    s.ShowShares = ui->cbxShowShares->isChecked();
    s.ShowInherited = ui->cbxShowInherited->isChecked();
    s.UploadEmail = ui->cbxUploadEmail->isChecked();
}

void TfrmPortalSettings::btnOKClick()
{
    // Stored only once written: a file that was not read, or not written,
    // keeps the window open with the choice, as the suite's settings do.
    TRecSettings& s = FPortal->session().PortalSettings;
    // Taken before StoreSettings changes the session, so a failed save can put the old values back
    // and the session keeps nothing that is not on disk.
    const TRecSettings kept = s;
    StoreSettings();
    if (FPortal->SaveSettings()) {
        done(mrOk);
        return;
    }
    s = kept;
    const QString file = FPortal->settingsFilePath();
    // IsRefusedLink chooses between the link text and the general text. Both take the settings
    // path as %1.
    showMessage(
        (IsRefusedLink(file) ? PortalSettingsText::RefusedLink : PortalSettingsText::CouldNotSave)
            .arg(file),
        PortalSettingsText::CouldNotSaveCaption, MessageButtons::OK, MessageIcon::Warning, this);
}

bool PortalSettingsDialog(QWidget* AOwner, TRaRavadu* APortal)
{
    TfrmPortalSettings dialog(AOwner, APortal);
    return modalRunner().run(dialog) == mrOk;
}

} // namespace qs
