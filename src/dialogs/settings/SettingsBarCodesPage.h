#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsBarCodesPage;
}

namespace qs {

// The barcode types the scanning programs look for, and whether images are
// dilated first.
class TSettingsBarCodesPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsBarCodesPage(TfrmSuiteSettings& AForm);
    ~TSettingsBarCodesPage() override;

    QStringList BarCodes() const;

protected:
    void LoadPage() override;
    void SavePage() override;

private:
    void fill(const QString& AText);

    std::unique_ptr<Ui::SettingsBarCodesPage> ui;
    QWidget* FPanel = nullptr;
};

} // namespace qs
