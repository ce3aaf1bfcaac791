#pragma once

#include "data/settings/SAOIntercepts.h"
#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsSAOPage;
}

namespace qs {

namespace SAOText {
inline const QString AddAppTitle = QStringLiteral("Quillstack: Select Application");
inline const QString RestoreQuestion =
    QStringLiteral("Are you sure you want to restore the default intercepts?");
inline const QString RestoreCaption = QStringLiteral("Restore Default Intercepts?");
} // namespace SAOText

// The level the "Enable" box and the "Enable for" row stand for, and back
// (ilNone shows row 0).
TSAOInterceptLevel InterceptLevelOf(bool AEnabled, int ARow);
void InterceptControlsOf(TSAOInterceptLevel ALevel, bool& AEnabled, int& ARow);

// The suite's own Save and Open dialogs: where they replace the standard
// ones, and in which programs.
class TSettingsSAOPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsSAOPage(TfrmSuiteSettings& AForm);
    ~TSettingsSAOPage() override;

    QLabel* StatusLabel() const override;
    // Made on the first load and kept with the window.
    TSAOIntercepts* Intercepts() const { return FIntercepts.get(); }

    // Asks for a program and adds it switched on; true when one was added.
    bool BrowseForIntercept();
    void RestoreDefaults();

protected:
    void LoadPage() override;
    void SavePage() override;

private:
    TSAOInterceptLevel levelOfControls() const;
    void InitInterceptControls();
    void levelRule();
    void cbxSAOEnabledClick();
    void FillInterceptList();
    void UpdateInterceptList();
    void addRow(const QString& AName, bool AChecked, const QString& APath);
    void checkAll(bool AChecked);
    void addAppClick();

    std::unique_ptr<Ui::SettingsSAOPage> ui;
    std::unique_ptr<TSAOIntercepts> FIntercepts;
    // Set while the page fills its own controls.
    bool FLoading = false;
};

} // namespace qs
