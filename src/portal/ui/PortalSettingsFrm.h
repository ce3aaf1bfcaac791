#pragma once

#include "frame/ui/AppCoreForms.h"

#include <memory>

namespace Ui {
class PortalSettingsFrm;
}

namespace qs {

class TRaRavadu;

// Display and e-mail settings of "RaRavadu.ini".
class TfrmPortalSettings : public TEscForm {
    Q_OBJECT
public:
    TfrmPortalSettings(QWidget* AOwner, TRaRavadu* APortal);
    ~TfrmPortalSettings() override;

    // Copies the check boxes into the client's settings.
    void StoreSettings();

private:
    std::unique_ptr<Ui::PortalSettingsFrm> ui;
    TRaRavadu* FPortal;
};

// Shows the dialog; on OK stores the settings and writes "RaRavadu.ini".
bool PortalSettingsDialog(QWidget* AOwner, TRaRavadu* APortal);

} // namespace qs
