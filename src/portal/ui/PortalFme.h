#pragma once

#include "frame/ImageList.h"
#include "portal/PortalCore.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QTimer;

namespace Ui {
class PortalFme;
class PortalProgressShell;
} // namespace Ui

namespace qs {

// A web address the frame may open: https, on a host that is one plain
// label (letters, digits, "-") under the service's web domain, no user
// information and no port. Everything else is refused.
bool IsSafePortalWebAddress(const QString& AUrl, const QString& AWebDomain);

// The whole portal user interface: tabs, tool bar, the pages for files,
// account, login and start-up, and the progress panel. The frame owns the
// main portal client and places its six lists.
//
// One portal operation runs at a time: while one runs (a command of the
// frame, or any operation that shows the progress panel) the controls that
// would start another are disabled; the progress panel's Cancel stays live.
class TfmePortal : public QWidget {
    Q_OBJECT
public:
    // How long typing in a filter box pauses before the list follows it.
    static constexpr int kFilterPauseMs = 300;

    // AOwner gets the frame as its only content.
    TfmePortal(QWidget* AOwner, bool AStandAlone);
    ~TfmePortal() override;

    TRaRavadu* Portal() const { return FPortal.get(); }
    int SharesHeight() const { return FSharesHeight; }
    bool StandAlone() const { return FStandAlone; }
    bool HasLoggedIn() const { return FHasLoggedIn; }

    TNotifyEvent OnChange;
    TNotifyEvent OnClose;
    TNotifyEvent OnTemplate;

    // The first call starts the sign-in (20 ms later); later calls do nothing.
    void Initialize();
    void Login();
    // Initialize with the progress panel (and its Cancel) up.
    void SignIn();
    // Fires once, 20 ms after Initialize: signs in and places the lists.
    void PortalStartupTimer();
    QTimer* startupTimer() const { return FTimer; }
    void Logout();
    void RefreshClick();
    // The portal settings dialog; on OK the strip and lists follow.
    void SettingsClick();
    // New folder: the dialog says where, the client creates it.
    void AddFolder();
    // After the settings dialog: the shares strip and lists follow the
    // values that changed since ABefore.
    void SettingsChanged(const TRecSettings& ABefore);
    void UpdateAccountPanel();
    void UpdateSharesPanel();
    void UpdateShareButton(bool AHover);
    void SetColors();
    void LoadSettings();
    void SaveSettings();
    void SelectPortalTab(int AIndex);

    void PortalProgress(const QString& AMsg, bool& ACancel, bool AResetCancel);
    void PortalChange(QObject* Sender = nullptr);

    // ---- one operation at a time ----
    // True while an operation runs (a command, or the progress panel shows).
    bool IsBusy() const { return FBusyDepth > 0 || FProgressShown; }
    // Runs AOperation unless another one runs; false when it was refused.
    bool RunOperation(const std::function<void()>& AOperation);
    // The owner asks to close: true when it may close now. Otherwise the
    // running operation is told to stop and AClose runs once it has unwound.
    bool RequestClose(const std::function<void()>& AClose);
    bool ProgressCancelled() const { return FProgressCancelled; }

    // For the owner and tests; loads the icons first (see finishLook()).
    Ui::PortalFme& ui();
    // The controls as they are: for reading sizes before the first paint,
    // which the icons and the sign-in (see finishLook()) wait for.
    const Ui::PortalFme& form() const { return *m_ui; }
    // The index of the tab in front.
    int currentTab() const;
    // Puts the focus in the user name box of the login page.
    void FocusUserName();
    // The login page's box to type into next: the user name, or the
    // password once the name is filled.
    QWidget* loginBox() const;
    QWidget* progressPanel() const;
    QMenu* pmFiles() const { return m_pmFiles; }
    QMenu* pmFolders() const { return m_pmFolders; }
    QMenu* pmGuests() const { return m_pmGuests; }
    QMenu* pmShares() const { return m_pmShares; }
    QMenu* pmUsers() const { return m_pmUsers; }
    QAction* action(const QString& objectName) const;
    // The help page; the query tells the service how the portal was opened.
    QString helpPageUrl() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeTrees();
    void ShowLoginResult(const QString& AText);
    // A sign-in (Login or Refresh) that did not end signed in: the login
    // page with "LOGIN FAILED"; UpdateAccountPanel afterwards adds the cause.
    void showSignInFailed();
    void tcMainChange(int AIndex);
    void spnlSharesResize();
    void edtFolderFilterChange();
    void edtGuestFilterChange();
    void buildMenus();
    void wireCommands();
    // The buttons and menu items of the client's operations.
    void wireOperations();
    void styleControls();
    // The lists' icons and the filter boxes' clear buttons, which the
    // start-up page does not show. Runs once: after the first paint, or
    // when another page comes to the front, the lists are placed or ui() is
    // asked for, whichever comes first.
    void finishLook();
    void buildFolderImages();
    void setBusyLook(bool ABusy);
    // Gives a control the keyboard; while the frame looks busy (its controls
    // disabled, so they cannot take it), when the busy look ends.
    void focusControl(QWidget* AControl);
    bool isTypedWhileBusy(QObject* watched, QEvent* event) const;
    void holdTypingWhileBusy();
    void replayTypingAfterBusy();
    void busyChanged();
    void centreProgressPanel();
    bool sharesFillSide() const;
    void fitAccountPane();
    // Opens a web address of the account, if it is one we trust.
    void openAccountPage(const QString& AUrl);
    void OpenPortalClick();
    void HelpClick();
    void InfoOpenClick();
    void LogoutClick();
    void ProgressCancelClick();
    void GuestRefreshClick();

    std::unique_ptr<Ui::PortalFme> m_ui;
    std::unique_ptr<Ui::PortalProgressShell> m_progressUi;
    QWidget* m_progressShell = nullptr;

    bool FStandAlone = true;
    bool FHasLoggedIn = false;
    std::unique_ptr<TRaRavadu> FPortal;
    bool FHasInitialized = false;
    QTimer* FTimer = nullptr;
    bool FProgressCancelled = false;
    int FSharesHeight = 150;
    QColor FShareBtnColor;
    QColor FShareBtnHoverColor;

    ImageList ilFolders;
    QMenu* m_pmFiles = nullptr;
    QMenu* m_pmFolders = nullptr;
    QMenu* m_pmGuests = nullptr;
    QMenu* m_pmShares = nullptr;
    QMenu* m_pmUsers = nullptr;

    int FBusyDepth = 0;
    bool FProgressShown = false;
    bool FBusyLook = false;
    QPointer<QWidget> m_focusBeforeBusy;
    QPointer<QWidget> m_focusWhileBusy;
    bool m_layoutShown = false;
    bool m_lookFinished = false;
    bool m_startAfterLook = false; // the start-up timer fired before the first paint
    std::function<void()> FPendingClose;
    // Keys typed into a filter box while an operation runs: held, and given
    // to the box once the operation has ended.
    QPointer<QLineEdit> m_typingInto;
    // Per list: the columns whose widths the user set, kept across sign-ins.
    QHash<int, std::shared_ptr<QSet<int>>> m_userSizedColumns;
    std::vector<std::unique_ptr<QKeyEvent>> m_typedWhileBusy;
};

} // namespace qs
