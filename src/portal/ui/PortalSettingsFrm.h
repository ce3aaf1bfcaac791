#pragma once

#include "frame/ui/AppCoreForms.h"

#include <QString>

#include <memory>

namespace Ui {
class PortalSettingsFrm;
}

namespace qs {

class TRaRavadu;

namespace PortalSettingsText {
inline const QString CouldNotSave =
    QStringLiteral("Could not save the settings to \"%1\". Please try again.");
// The same under that caption, where the file is a link that is not followed.
inline const QString RefusedLink = QStringLiteral(
    "Could not save the settings to \"%1\". It is a link in a folder that others may write, or "
    "another user's link, so the settings are not written through it.");
inline const QString CouldNotSaveCaption = QStringLiteral("Could Not Save Settings");
} // namespace PortalSettingsText

// Display and e-mail settings of "RaRavadu.ini".
class TfrmPortalSettings : public TEscForm {
    Q_OBJECT
public:
    TfrmPortalSettings(QWidget* AOwner, TRaRavadu* APortal);
    ~TfrmPortalSettings() override;

    // Copies the check boxes into the client's settings.
    void StoreSettings();

private:
    // Stores and writes the settings; closes only once they are written.
    void btnOKClick();

    std::unique_ptr<Ui::PortalSettingsFrm> ui;
    TRaRavadu* FPortal;
};

// Shows the dialog; OK stores the settings and writes "RaRavadu.ini" (a
// file that could not be written is named in a message box and the dialog
// stays open).
bool PortalSettingsDialog(QWidget* AOwner, TRaRavadu* APortal);

} // namespace qs
