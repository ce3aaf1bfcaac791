#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsOutlookPage;
}

namespace qs {

// The mail client's add-in and the contact folders searched when mail is
// filed: which folders count and which cabinet each is bound to.
class TSettingsOutlookPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsOutlookPage(TfrmSuiteSettings& AForm);
    ~TSettingsOutlookPage() override;

    void FillOutlookCabs();
    // Reads the folders from the mail client afresh (Cancel stops it).
    void UpdateOutlookFolders();
    // Edits the selected folder's cabinet, or adds one for it.
    void CabinetMapping();

protected:
    void LoadPage() override;
    void SavePage() override;

private:
    void enableRule();
    void selectionChanged();
    void registerAddin();

    std::unique_ptr<Ui::SettingsOutlookPage> ui;
    // The contact folders were listed (configured, or asked for with Ctrl).
    bool FFoldersShown = false;
};

} // namespace qs
