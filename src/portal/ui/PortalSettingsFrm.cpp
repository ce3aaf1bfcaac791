#include "portal/ui/PortalSettingsFrm.h"

#include "ui_PortalSettingsFrm.h"

#include "platform/MessageService.h"
#include "portal/PortalCore.h"

namespace qs {

TfrmPortalSettings::TfrmPortalSettings(QWidget* AOwner, TRaRavadu* APortal)
    : TEscForm(AOwner), ui(std::make_unique<Ui::PortalSettingsFrm>()), FPortal(APortal)
{
    ui->setupUi(this);
    const TRecSettings& s = FPortal->session().PortalSettings;
    ui->cbxShowShares->setChecked(s.ShowShares);
    ui->cbxShowInherited->setChecked(s.ShowInherited);
    ui->cbxUploadEmail->setChecked(s.UploadEmail);
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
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

bool PortalSettingsDialog(QWidget* AOwner, TRaRavadu* APortal)
{
    TfrmPortalSettings dialog(AOwner, APortal);
    if (modalRunner().run(dialog) != mrOk)
        return false;
    dialog.StoreSettings();
    APortal->SaveSettings();
    return true;
}

} // namespace qs
