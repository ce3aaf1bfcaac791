#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsGeneralPage;
}

namespace qs {

namespace GeneralText {
inline const QString LargerFont = QStringLiteral(
    "You must restart Quillstack for this setting to take effect.\n\nNOTE: This setting should "
    "not be used in conjunction with the Windows large font or Windows high DPI settings.");
inline const QString LargerFontCaption = QStringLiteral("Quillstack");
} // namespace GeneralText

// Start-up view, theme, toolbar button actions, default viewers and the
// PDF-opening choice.
class TSettingsGeneralPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsGeneralPage(TfrmSuiteSettings& AForm);
    ~TSettingsGeneralPage() override;

    // The suite's newer theme: its three controls replace the older colour
    // list. Off in every program until one turns it on.
    static bool NewerTheme;

protected:
    void LoadPage() override;

private:
    void updatePDFOpen();

    std::unique_ptr<Ui::SettingsGeneralPage> ui;
};

} // namespace qs
