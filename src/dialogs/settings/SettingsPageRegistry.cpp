// Which class builds each page of the settings window. A page type without
// a class would get an empty sheet, listed only when all pages are asked for.
#include "dialogs/settings/SettingsAgentPage.h"
#include "dialogs/settings/SettingsBarCodesPage.h"
#include "dialogs/settings/SettingsConvertPage.h"
#include "dialogs/settings/SettingsDocPage.h"
#include "dialogs/settings/SettingsFormatsPage.h"
#include "dialogs/settings/SettingsGeneralPage.h"
#include "dialogs/settings/SettingsHubPage.h"
#include "dialogs/settings/SettingsIndexerPage.h"
#include "dialogs/settings/SettingsMiscPage.h"
#include "dialogs/settings/SettingsOutlookPage.h"
#include "dialogs/settings/SettingsPage.h"
#include "dialogs/settings/SettingsPreviewPage.h"
#include "dialogs/settings/SettingsSAOPage.h"
#include "dialogs/settings/SettingsScanPage.h"
#include "dialogs/settings/SettingsSearchPage.h"
#include "dialogs/settings/SettingsSepPage.h"
#include "dialogs/settings/SettingsSharedPage.h"

namespace qs {

namespace {

// Reports itself as not built and as having nothing to store, so the window can leave the sheet
// empty and skip it when saving.
class TSettingsPlaceholderPage : public TSettingsPage {
public:
    using TSettingsPage::TSettingsPage;
    bool Built() const override { return false; }
    bool HasSave() const override { return false; }
};

} // namespace

// Each case builds the page class for one tab type. Every class is constructed from the form
// alone, and the base constructor parents the page under the form's page parent, so the form owns
// the result. A tab type with no class of its own falls through to the placeholder, which keeps
// the requested type so that TabType() still reports it.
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
    case sttSearch:
        return new TSettingsSearchPage(AForm);
    case sttIndexer:
        return new TSettingsIndexerPage(AForm);
    case sttPreview:
        return new TSettingsPreviewPage(AForm);
    case sttScan:
        return new TSettingsScanPage(AForm);
    case sttBarCodes:
        return new TSettingsBarCodesPage(AForm);
    case sttSep:
        return new TSettingsSepPage(AForm);
    case sttSAO:
        return new TSettingsSAOPage(AForm);
    case sttOutlook:
        return new TSettingsOutlookPage(AForm);
    case sttVellAgent:
        return new TSettingsAgentPage(AForm);
    case sttVellConvert:
        return new TSettingsConvertPage(AForm);
    case sttMisc:
        return new TSettingsMiscPage(AForm);
    case sttShared:
        return new TSettingsSharedPage(AForm);
    default:
        // The placeholder is the only page built with an explicit type, since it has no tab of its
        // own.
        return new TSettingsPlaceholderPage(AForm, ATabType);
    }
}

} // namespace qs
