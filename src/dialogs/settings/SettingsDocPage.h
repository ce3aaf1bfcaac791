#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsDocPage;
}

namespace qs {

// PDF conversion choices. Nothing here is read or stored yet, so the
// controls are shown disabled rather than taking choices that would be lost.
class TSettingsDocPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsDocPage(TfrmSuiteSettings& AForm);
    ~TSettingsDocPage() override;

    bool HasSave() const override { return false; }

private:
    std::unique_ptr<Ui::SettingsDocPage> ui;
};

} // namespace qs
