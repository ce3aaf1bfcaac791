/*
 * Builds a PDF options panel whose JPEG slider and number box mirror each other, then disables the
 * panel whole.
 */
#include "dialogs/settings/SettingsDocPage.h"

#include "ui_SettingsDocPage.h"

namespace qs {

TSettingsDocPage::TSettingsDocPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttDoc), ui(std::make_unique<Ui::SettingsDocPage>())
{
    QWidget* panel = NewPanel();
    ui->setupUi(panel);
    ui->rbPageSizeUse->setChecked(true);
    // The pair cannot loop: setValue emits valueChanged only when the value changes.
    connect(ui->tbJPEGQuality, &QSlider::valueChanged, ui->edtJPEGQuality, &QSpinBox::setValue);
    connect(ui->edtJPEGQuality, &QSpinBox::valueChanged, ui->tbJPEGQuality, &QSlider::setValue);
    panel->setEnabled(false);
}

TSettingsDocPage::~TSettingsDocPage() = default;

} // namespace qs
