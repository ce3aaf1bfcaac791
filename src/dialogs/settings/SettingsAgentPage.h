#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsAgentPage;
}

namespace qs {

// What the injector labels say: empty, or which injector programs are
// missing from the running program's folder.
QString QSInjectorMissingText();
// Sets an injector label (always red) to QSInjectorMissingText.
void UpdateQSInjectorLabel(QLabel& ALabel);

// The background agent's page: the state of the Save/Open dialogs and the
// indexer as the other pages show it, and buttons that call the agent back.
// It stores nothing.
class TSettingsAgentPage : public TSettingsPage {
    Q_OBJECT
public:
    explicit TSettingsAgentPage(TfrmSuiteSettings& AForm);
    ~TSettingsAgentPage() override;

    bool HasSave() const override { return false; }
    void Shown() override { SyncLabels(); }
    void SyncLabels() override;

protected:
    void LoadPage() override;

private:
    void showPage(TSetsTabTypes ATabType);

    std::unique_ptr<Ui::SettingsAgentPage> ui;
};

} // namespace qs
