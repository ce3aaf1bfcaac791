/*
 * Declares the separators location page and its texts: the title for the folder browse and the
 * confirmation asked before the data file location changes. LoadPage and SavePage override the
 * base page, while updateEnabled and browse serve the page's own controls.
 */
#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsSepPage;
}

namespace qs {

namespace SepText {
inline const QString BrowseTitle = QStringLiteral("Separators Location");
inline const QString ChangeLocation = QStringLiteral(
    "You are about to change the location of the Separators Data File. Are you sure you want "
    "to continue?");
inline const QString ChangeLocationCaption = QStringLiteral("Change Location");
} // namespace SepText

// Where the separator database lives, and the separator editor.
class TSettingsSepPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsSepPage(TfrmSuiteSettings& AForm);
    ~TSettingsSepPage() override;

protected:
    void LoadPage() override;
    void SavePage() override;

private:
    void updateEnabled();
    void browse();

    std::unique_ptr<Ui::SettingsSepPage> ui;
};

} // namespace qs
