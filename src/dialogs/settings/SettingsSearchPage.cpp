/*
 * The search page binds the results limit through FBindings and handles the DtSearch box and the
 * default engine list itself. Checking or unchecking the box adds or removes the DtSearch indexing
 * tab in the owning form at once and rebuilds the engine list. FEngineValues maps each row of that
 * list to an engine value.
 */
#include "dialogs/settings/SettingsSearchPage.h"

#include "data/core/DataCore.h"
#include "data/settings/Settings.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCorePrograms.h"
#include "frame/MyUtilsShell.h"

#include "ui_SettingsSearchPage.h"

namespace qs {

TSettingsSearchPage::TSettingsSearchPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttSearch), ui(std::make_unique<Ui::SettingsSearchPage>())
{
    ui->setupUi(NewPanel());

    using B = TSettingsBinding;
    FBindings = {
        B::number(QStringLiteral("edtSearchLimit"), comInt(&TCOMData::SearchLimit)),
    };

    connect(ui->cbxDtSearch, &QCheckBox::clicked, this, &TSettingsSearchPage::cbxDtSearchClick);
    connect(ui->btnIndexingOptions, &QPushButton::clicked, this,
            [this] { ShowIndexingOptions(this); });
    connect(ui->lblInstructions, &QLabel::linkActivated, this,
            [this] { ShowHelpTopic(this, QStringLiteral("settings-search-adobe.htm")); });
}

TSettingsSearchPage::~TSettingsSearchPage() = default;

void TSettingsSearchPage::LoadPage()
{
    const TCOMData& com = GetCOMData();
    const TDataCore& core = GetDataCore();
    // Admins may always change the box; others may only when the network root path is not forced
    // and indexing is allowed. A disabled box is shown checked, so the engine list built next
    // includes DtSearch whenever AllowDtSearch permits it.
    const bool enabled = IsAdmin() || (!com.ForceIndexNetworkRootPath && core.AllowIndexing());
    ui->cbxDtSearch->setEnabled(enabled);
    ui->cbxDtSearch->setChecked(com.DtSearch || !enabled);
    UpdateDefaultSearchEngine();
}

void TSettingsSearchPage::SavePage()
{
    TCOMData& com = GetCOMData();
    com.DtSearch = ui->cbxDtSearch->isChecked();
    // value() gives 0 (seDtSearch) for an index outside the list, including -1 on an empty list.
    com.SearchEngine = FEngineValues.value(ui->cbSearchEngine->currentIndex(), 0);
}

void TSettingsSearchPage::UpdateDefaultSearchEngine()
{
    const TDataCore& core = GetDataCore();
    // Rows and values are cleared and appended together, so row i of the list matches
    // FEngineValues[i].
    FEngineValues.clear();
    ui->cbSearchEngine->clear();
    if (core.Components().isInstalled(Component::WindowsSearch)) {
        ui->cbSearchEngine->addItem(QStringLiteral("Windows Search"));
        FEngineValues << seWindowsSearch;
    }
    if (core.AllowDtSearch() && ui->cbxDtSearch->isChecked()) {
        ui->cbSearchEngine->addItem(QStringLiteral("DtSearch"));
        FEngineValues << seDtSearch;
    }
    // A stored engine that is not listed gives indexOf -1, which becomes row 0.
    if (!FEngineValues.isEmpty())
        ui->cbSearchEngine->setCurrentIndex(
            std::max(0, int(FEngineValues.indexOf(GetCOMData().SearchEngine))));
}

void TSettingsSearchPage::cbxDtSearchClick()
{
    TfrmSuiteSettings& form = Form();
    if (ui->cbxDtSearch->isChecked()) {
        const int search = form.IndexOfTab(sttSearch);
        // The DtSearch tab goes right after the Search tab. If Search is not listed, -1 makes
        // AddTab append it.
        form.AddTab(sttIndexer, search >= 0 ? search + 1 : -1);
    } else {
        form.RemoveTab(sttIndexer);
    }
    UpdateDefaultSearchEngine();
}

} // namespace qs
