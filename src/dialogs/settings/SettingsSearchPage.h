#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsSearchPage;
}

namespace qs {

// The engine values behind the rows of the default search engine list.
enum TSearchEngineValue { seDtSearch = 0, seWindowsSearch = 1 };

// Search results limit, the DtSearch switch (which lists or unlists the
// DtSearch page at once) and the default engine.
class TSettingsSearchPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsSearchPage(TfrmSuiteSettings& AForm);
    ~TSettingsSearchPage() override;

    // Lists the engines this computer and the DtSearch switch allow and
    // selects the stored one (the first row when it is not listed).
    void UpdateDefaultSearchEngine();
    // The values behind the engine rows, in row order.
    QList<int> EngineValues() const { return FEngineValues; }

protected:
    void LoadPage() override;
    void SavePage() override;

private:
    void cbxDtSearchClick();

    std::unique_ptr<Ui::SettingsSearchPage> ui;
    QList<int> FEngineValues;
};

} // namespace qs
