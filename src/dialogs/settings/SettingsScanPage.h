#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

class QComboBox;

namespace Ui {
class SettingsScanPage;
}

namespace qs {

namespace ScanText {
inline const QString BatchBrowseTitle = QStringLiteral("Select Folder");
inline const QString Integration = QStringLiteral("Enable %1 Integration");
} // namespace ScanText

// Scanner mode and transfer, the default scan and OCR profiles, the
// ScanSnap choices and the conversion program's batch folder.
class TSettingsScanPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsScanPage(TfrmSuiteSettings& AForm);
    ~TSettingsScanPage() override;

protected:
    void LoadPage() override;
    void SavePage() override;

private:
    void fillScanProfiles(const QString& ASelect);
    void fillOCRProfiles(QComboBox* AList, const QString& ASelect);
    void manageProfiles(bool AIsOCR);
    void updateEnabled();
    void browseBatchDir();

    std::unique_ptr<Ui::SettingsScanPage> ui;
};

} // namespace qs
