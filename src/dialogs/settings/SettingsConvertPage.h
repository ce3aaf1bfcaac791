#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsConvertPage;
}

namespace qs {

namespace ConvertText {
inline const QString BrowseTitle = QStringLiteral("VellConvert Default Backups");
inline const QString ChangeBackup =
    QStringLiteral("You are about to change the location of the Default Backup Directory. Are "
                   "you sure you want to continue?");
inline const QString ChangeBackupCaption = QStringLiteral("Change Location");
inline const QString Restart =
    QStringLiteral("You must restart your computer for this setting to take effect.\n\nPlease "
                   "click the Help button for more details about running as a service.");
inline const QString RestartCaption = QStringLiteral("Must Restart Computer");
} // namespace ConvertText

// The conversion program's own settings: log expiry, backup folder, how
// many documents run at once, the queue limit and the service switches.
class TSettingsConvertPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsConvertPage(TfrmSuiteSettings& AForm);
    ~TSettingsConvertPage() override;

    // Asks for a backup folder; a different one is taken at once.
    void BrowseBackupPath();

protected:
    void LoadPage() override;

private:
    std::unique_ptr<Ui::SettingsConvertPage> ui;
};

} // namespace qs
