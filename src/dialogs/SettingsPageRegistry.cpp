// Which class builds each page of the settings window. A page that is not
// built yet gets an empty sheet, listed only when all pages are asked for.
#include "dialogs/SettingsDocPage.h"
#include "dialogs/SettingsFormatsPage.h"
#include "dialogs/SettingsGeneralPage.h"
#include "dialogs/SettingsHubPage.h"
#include "dialogs/SettingsMiscPage.h"
#include "dialogs/SettingsSharedPage.h"
#include "dialogs/SettingsPage.h"

namespace qs {

namespace {

class TSettingsPlaceholderPage : public TSettingsPage {
public:
    using TSettingsPage::TSettingsPage;
    bool Built() const override { return false; }
    bool HasSave() const override { return false; }
};

} // namespace

TSettingsPage* CreateSettingsPage(TfrmSuiteSettings& AForm, TSetsTabTypes ATabType)
{
    switch (ATabType) {
    case sttGeneral:
        return new TSettingsGeneralPage(AForm);
    case sttHub:
        return new TSettingsHubPage(AForm);
    case sttDoc:
        return new TSettingsDocPage(AForm);
    case sttFormats:
        return new TSettingsFormatsPage(AForm);
    case sttMisc:
        return new TSettingsMiscPage(AForm);
    case sttShared:
        return new TSettingsSharedPage(AForm);
    default:
        return new TSettingsPlaceholderPage(AForm, ATabType);
    }
}

} // namespace qs
