#pragma once

#include "frame/ui/AppCoreForms.h"

#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class SharedConnectFrm;
}

namespace qs {

namespace SharedConnectText {
inline const QString NoAccess = QStringLiteral("WARNING: Cannot Access Shared Settings Folder");
// %1: the user name.
inline const QString User = QStringLiteral("Username:  %1");
inline const QString BrowseTitle = QStringLiteral("Select Location");
inline const QString NoFolder = QStringLiteral("Directory does not exist.");
inline const QString NoFolderCaption = QStringLiteral("Invalid Directory");
} // namespace SharedConnectText

// Whether a folder can be written to. The dialog uses the file utilities'
// probe; tests install their own (a test run as root can write anywhere).
using TFolderWriteTest = std::function<bool(const QString& AFolder)>;
// Replaces the probe; an empty function restores the default.
void SetSharedDirWriteTest(TFolderWriteTest ATest);

// Sets or clears the office's shared settings folder and the switch that
// turns shared settings off on this computer, both kept in "QSKey.ini".
// The switch shown is the configured one (SharedSwitchedOff): an unreachable
// folder also reads as disabled, and OK would store that. OK tests the
// folder again, so Enter while typing never stores one that cannot be
// written to. Where "QSKey.ini" could not take them, OK says so in the
// settings window's "Could Not Save Settings" box and the window stays.
class TfrmSharedConnect : public TEscForm {
    Q_OBJECT
public:
    explicit TfrmSharedConnect(QWidget* AOwner);
    ~TfrmSharedConnect() override;

    // Shows or hides the red warning (re-testing the folder when AForeCheck
    // is set or the folder was changed) and enables OK only without it.
    void UpdateUI(bool AForeCheck);
    bool HasChanged() const { return FHasChanged; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edtSharedDirChange(const QString& AText);
    void edtSharedDirExit();
    void cbxSharedDisabledClick();
    void btnBrowseClick();
    void lblClearAllClick();
    void btnOKClick();
    void btnHelpClick();

    std::unique_ptr<Ui::SharedConnectFrm> ui;
    QString FStartDir;
    QString FNewDir;
    bool FStartDisabled = false;
    bool FHasChanged = false;
};

// True on OK. When OK changed the folder or the switch, every suite program,
// this one included, is asked to reload its data.
bool ConnectSharedSettings(QWidget* AOwner);

} // namespace qs
