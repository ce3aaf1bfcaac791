#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

class QComboBox;

namespace Ui {
class SettingsPreviewPage;
}

namespace qs {

// The values behind the previewer rows.
enum TPDFViewerValue { pvOracle = 0, pvAdobe = 1, pvDefault = 2, pvWindows = 3 };
enum TMainViewerValue { mvWindows = 0, mvOracle = 1, mvText = 2 };

// Where the preview shows and which viewers it uses; the lists offer only
// the viewers installed here.
class TSettingsPreviewPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsPreviewPage(TfrmSuiteSettings& AForm);
    ~TSettingsPreviewPage() override;

    // The value behind a list's selected row; -1 when none is selected.
    static int SelectedValue(const QComboBox& AList);

protected:
    void LoadPage() override;
    void SavePage() override;

private:
    void updateExcludes();

    std::unique_ptr<Ui::SettingsPreviewPage> ui;
};

} // namespace qs
