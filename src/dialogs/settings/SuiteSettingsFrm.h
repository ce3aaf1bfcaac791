#pragma once

#include "data/settings/SettingsData.h"
#include "dialogs/settings/SuiteSettingsTypes.h"
#include "frame/ui/AppCoreForms.h"

#include <QSet>

#include <array>
#include <memory>

namespace Ui {
class SuiteSettingsFrm;
}

namespace qs {

namespace SuiteSettingsText {
inline const QString CouldNotSave =
    QStringLiteral("Could not save the settings to \"%1\". Please try again.");
// The same under that caption, where the file is a link that is not followed.
inline const QString RefusedLink = QStringLiteral(
    "Could not save the settings to \"%1\". It is a link in a folder that others may write, or "
    "another user's link, so the settings are not written through it.");
inline const QString CouldNotSaveCaption = QStringLiteral("Could Not Save Settings");
// How the save-outcome boxes name a group's settings.
inline const QString GroupByName = QStringLiteral("the settings of the group \"%1\"");
inline const QString GroupByID = QStringLiteral("the settings of group %1");
} // namespace SuiteSettingsText

class TSettingsPage;

// The page shown last; the window reopens on it when the group has it.
extern TSetsTabTypes LastSettingsTab;

// What stands behind one row of the page list.
struct TSetsItemData {
    TSetsTabTypes TabType = sttGeneral;
    bool HasChanged = false;
};

// The settings window shared by the suite's programs: a list of pages on the
// left, one page at a time on the right. Only pages the user entered are
// validated and saved; OK writes the common settings to the user's file, or
// to the group's when an administrator edits a group.
class TfrmSuiteSettings : public TEscForm {
    Q_OBJECT
public:
    explicit TfrmSuiteSettings(QWidget* AOwner);
    ~TfrmSuiteSettings() override;

    // Where the pages live: a page made there takes the window's font as it
    // is built rather than in a change afterwards.
    QWidget* PageParent() const;

    void Initialize(const TSetsRec& ASetsRec);
    void ReInitialize();
    // Saves the entered pages and applies them; false keeps the window open.
    bool ApplySettings();
    // Writes the common settings to the user's file, or to the group's when
    // an administrator edits a group. A file that was not written is named
    // in a message box; false then. So is a group that another program
    // changed meanwhile: it is read again, and the next call saves over it.
    bool SaveCOMData();
    void SelectTab(TSetsTabTypes ATabType);
    // Shows the page last shown (the first for the scan groups).
    void FormShow();

    const TSetsRec& Rec() const { return FRec; }
    // The listed pages in row order.
    QList<TSetsTabTypes> Tabs() const;
    int IndexOfTab(TSetsTabTypes ATabType) const;
    TSetsItemData* GetItemData(int AIndex) const;
    // Lists the page (once) and moves it to ARow when that is a row.
    void AddTab(TSetsTabTypes ATabType, int ARow);
    void RemoveTab(TSetsTabTypes ATabType);
    bool IsReadOnlyTab(TSetsTabTypes ATabType) const
    {
        return FSetOfReadOnlyTabs.contains(ATabType);
    }
    TSettingsPage* Page(TSetsTabTypes ATabType) const;
    // The page of the selected row; sttGeneral when none is selected.
    TSetsTabTypes CurrentTab() const;

    // Marks the selected row's page for validation and saving.
    void MarkCurrentPageChanged();
    // Pages set it while they refill their own controls.
    void SetStopMarkAsChanged(bool AValue) { FStopMarkAsChanged = AValue; }
    // A page being saved could not store something (and said so): OK
    // leaves the window open and saves that page again next time.
    void PageNotSaved() { FPageNotSaved = true; }
    bool HasValidated() const { return FHasValidated; }
    bool HasSaved() const { return FHasSaved; }
    // The common settings as they were when the pages were loaded.
    const TCOMData& InitCOMData() const { return FInitCOMData; }
    // Puts the common settings back as stored: what Cancel does.
    void RestoreCOMData();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyPolicyLocks();
    void FillListBox();
    void LoadSettings();
    void SaveSettings();
    void PageEnter();
    // The page area's size and scrolling follow APage alone.
    void showPageSize(TSettingsPage* APage);
    void lbItemsClick();
    void btnOKClick();
    void btnHelpClick();
    TSetsPolicy currentPolicy() const;

    std::unique_ptr<Ui::SuiteSettingsFrm> ui;
    TSetsRec FRec;
    QSet<TSetsTabTypes> FTabSet;
    bool FStopMarkAsChanged = false;
    bool FHasValidated = false;
    bool FHasSaved = false;
    // The pages were saved but their file was not written: OK tries again.
    bool FSavePending = false;
    bool FPageNotSaved = false;
    bool FPagesNotSaved = false;
    std::array<TSettingsPage*, SetsTabCount> FPages{};
    QSet<TSetsTabTypes> FSetOfReadOnlyTabs;
    bool FInitialized = false;
    TCOMData FInitCOMData;
};

// Runs the settings window (made on first use and kept); true on OK.
bool ShowSuiteSettings(QWidget* AOwner, const TSetsRec& ASetsRec);
// The help topic of a page.
QString SetsTabHelpTopic(TSetsTabTypes ATabType);

} // namespace qs
