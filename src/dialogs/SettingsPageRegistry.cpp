// Which class builds each page of the settings window. A page type without
// a class would get an empty sheet, listed only when all pages are asked for.
#include "dialogs/SettingsAgentPage.h"
#include "dialogs/SettingsBarCodesPage.h"
#include "dialogs/SettingsConvertPage.h"
#include "dialogs/SettingsDocPage.h"
#include "dialogs/SettingsFormatsPage.h"
#include "dialogs/SettingsGeneralPage.h"
#include "dialogs/SettingsHubPage.h"
#include "dialogs/SettingsIndexerPage.h"
#include "dialogs/SettingsMiscPage.h"
#include "dialogs/SettingsOutlookPage.h"
#include "dialogs/SettingsPage.h"
#include "dialogs/SettingsPreviewPage.h"
#include "dialogs/SettingsSAOPage.h"
#include "dialogs/SettingsScanPage.h"
#include "dialogs/SettingsSearchPage.h"
#include "dialogs/SettingsSepPage.h"
#include "dialogs/SettingsSharedPage.h"

namespace qs {

namespace {

// Stands in for any tab type that the switch below has no case for. It keeps the base page's
// constructor, which also takes the tab type, unlike the named page classes.
class TSettingsPlaceholderPage : public TSettingsPage {
public:
    using TSettingsPage::TSettingsPage;
    // Reports unbuilt whatever the base page holds, since this class adds no controls of its own.
    bool Built() const override { return false; }
    // It has no settings of its own, so it never has anything to save.
    bool HasSave() const override { return false; }
};

} // namespace

// Allocates with new on every call and keeps nothing, so the caller owns the returned page. Each
// case passes the settings form, and only the placeholder also gets ATabType.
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
        // Any tab type without a case above gets the placeholder, so the function never returns
        // null.
        return new TSettingsPlaceholderPage(AForm, ATabType);
    }
}

} // namespace qs
