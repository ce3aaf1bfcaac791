#pragma once

#include "dialogs/SharedConnectFrm.h"
#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsSharedPage;
}

namespace qs {

namespace SharedText {
inline const QString Disabled = QStringLiteral("Disabled");
// The connect dialog warns in the same words.
inline const QString NoAccess = SharedConnectText::NoAccess;
inline const QString Connected = QStringLiteral("Connected");
} // namespace SharedText

// Where the office's shared settings live and how this computer reaches them.
class TSettingsSharedPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsSharedPage(TfrmSuiteSettings& AForm);
    ~TSettingsSharedPage() override;

    // Fills the computer, user, folder, groups, administrators and status.
    void UpdateShared();

protected:
    void LoadPage() override;

private:
    std::unique_ptr<Ui::SettingsSharedPage> ui;
    QWidget* FPanel = nullptr;
};

} // namespace qs
