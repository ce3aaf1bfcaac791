#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsHubPage;
}

namespace qs {

// How the Manage tab behaves: confirmations, inline editing, the default
// cabinet root, version numbering, file filters and colours.
class TSettingsHubPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsHubPage(TfrmSuiteSettings& AForm);
    ~TSettingsHubPage() override;

    bool Validate() override;
    // The cabinet root as typed.
    QString CabRootPath() const;

private:
    void btnCabRootBrowseClick();

    std::unique_ptr<Ui::SettingsHubPage> ui;
};

} // namespace qs
