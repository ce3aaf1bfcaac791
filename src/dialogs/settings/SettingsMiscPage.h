#pragma once

#include "dialogs/settings/SettingsPage.h"

#include <memory>

namespace Ui {
class SettingsMiscPage;
}

namespace qs {

namespace MiscText {
inline const QString NetworkRequired =
    QStringLiteral("The Recycle Bin Path must use a network path");
inline const QString NetworkRequiredCaption = QStringLiteral("Network Path Required");
inline const QString RootDrive = QStringLiteral("The Recycle Bin Path cannot be the Root Drive.");
inline const QString RootDriveCaption = QStringLiteral("Invalid Location");
// What RecyclePath holds for the first two choices.
inline const QString RecycleDelete = QStringLiteral(".");
inline const QString RecycleDefault = QStringLiteral("My Recycle Bin");
} // namespace MiscText

// The e-mail footer's file in the data root.
QString EmailSignatureFileName();
// The PDF viewer's stamps folder below the user's application data; empty
// when that folder is not the user's own.
QString CustomStampsFolder();

// Network deletes and the recycle bin, the e-mail footer, the portal
// button, the application bar and the stamps folder.
class TSettingsMiscPage : public TSettingsPage {
    Q_OBJECT
public:
    enum TRecycleRow { RecycleDelete = 0, RecycleDefault = 1, RecycleCustom = 2 };

    explicit TSettingsMiscPage(TfrmSuiteSettings& AForm);
    ~TSettingsMiscPage() override;

    bool Validate() override;

    int RecycleBinRow() const;
    QString RecycleBinPath() const;
    // The recycle-bin choice is shown and may be changed, so OK stores it.
    bool RecycleBinStored() const;
    bool EmailTagLineChanged() const { return FEmailTagLineChanged; }

protected:
    void LoadPage() override;
    void SavePage() override;

private:
    void updateRecycleBin();
    void updateEmail();
    void btnRecycleBinBrowseClick();
    void btnEditAppBarClick();
    void btnOpenStampsClick();

    std::unique_ptr<Ui::SettingsMiscPage> ui;
    bool FEmailTagLineChanged = false;
    bool FLoading = false;
};

} // namespace qs
