// The portal frame: start-up, sign-in and sign-out, the account panel, the
// progress panel and the one-operation-at-a-time rule.
#include "portal/ui/PortalFme.h"

#include "ui_PortalFme.h"
#include "ui_PortalProgressShell.h"

#include "frame/AppCore.h"
#include "portal/PortalNames.h"
#include "portal/PortalPump.h"
#include "portal/PortalText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <utility>

namespace qs {

namespace {

constexpr int kTabFiles = 0;
constexpr int kTabAccount = 3;

} // namespace

// ---- one operation at a time -------------------------------------------------

class FrameBusyScope {
public:
    explicit FrameBusyScope(int& depth, const std::function<void()>& changed)
        : m_depth(depth), m_changed(changed)
    {
        if (m_depth++ == 0)
            m_changed();
    }
    ~FrameBusyScope()
    {
        if (--m_depth == 0)
            m_changed();
    }
    FrameBusyScope(const FrameBusyScope&) = delete;
    FrameBusyScope& operator=(const FrameBusyScope&) = delete;

private:
    int& m_depth;
    std::function<void()> m_changed;
};

bool TfmePortal::RunOperation(const std::function<void()>& AOperation)
{
    if (IsBusy() || FPendingClose)
        return false;
    // A Cancel pressed during an earlier operation does not stop this one.
    FProgressCancelled = false;
    FrameBusyScope busy(FBusyDepth, [this] { busyChanged(); });
    AOperation();
    return true;
}

bool TfmePortal::RequestClose(const std::function<void()>& AClose)
{
    if (!IsBusy() && !FPortal->transport().isBusy())
        return true;
    FPendingClose = AClose;
    FProgressCancelled = true;
    if (FPortal->isTransferring())
        FPortal->CancelTransfer();
    return false;
}

void TfmePortal::busyChanged()
{
    const bool busy = IsBusy();
    if (busy != FBusyLook) {
        setBusyLook(busy);
        if (OnChange)
            OnChange(this);
    }
    if (!busy && FPendingClose) {
        // Runs from the event loop once the operation's methods have returned;
        // a request still waiting (a load the frame did not start) delays it.
        QTimer::singleShot(0, this, [this] {
            if (!FPendingClose)
                return;
            if (IsBusy() || FPortal->transport().isBusy()) {
                QTimer::singleShot(50, this, [this] { busyChanged(); });
                return;
            }
            const std::function<void()> close = std::move(FPendingClose);
            FPendingClose = nullptr;
            close();
        });
    }
}

void TfmePortal::setBusyLook(bool ABusy)
{
    FBusyLook = ABusy;
    // Disabling takes the keyboard from the control that had it (a folder
    // tree whose selection started a load); it gets it back afterwards
    // unless the user has put the focus somewhere else meanwhile. The
    // window's own focus control counts, active or not: the sign-in runs
    // before the window is first activated, and activation hands the
    // keyboard to the first control that can take it (the local path's
    // edit box, the frame being disabled), which is no choice of the user.
    QWidget* const top = window();
    if (ABusy) {
        m_focusBeforeBusy = top->focusWidget();
        holdTypingWhileBusy();
    }
    // The progress panel is not inside these two, so its Cancel stays live.
    m_ui->pnlTop->setEnabled(!ABusy);
    m_ui->pgcMain->setEnabled(!ABusy);
    if (ABusy) {
        m_focusWhileBusy = top->focusWidget();
    } else if (m_focusBeforeBusy &&
               (!m_focusWhileBusy || top->focusWidget() == m_focusWhileBusy.data()) &&
               m_focusBeforeBusy->isEnabled() && m_focusBeforeBusy->isVisible()) {
        m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
    }
    if (!ABusy)
        replayTypingAfterBusy();
}

void TfmePortal::focusControl(QWidget* AControl)
{
    if (FBusyLook)
        m_focusBeforeBusy = AControl;
    else
        AControl->setFocus();
}

void TfmePortal::holdTypingWhileBusy()
{
    // A disabled box takes no keys, and a fast typist goes on typing while
    // the list reloads: the keys wait here instead of being lost.
    QWidget* focus = m_focusBeforeBusy.data();
    if (m_typingInto || (focus != m_ui->edtFolderFilter && focus != m_ui->edtGuestFilter))
        return;
    m_typingInto = static_cast<QLineEdit*>(focus);
    qApp->installEventFilter(this);
}

bool TfmePortal::isTypedWhileBusy(QObject* watched, QEvent* event) const
{
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
        !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    // With the box disabled the keys go to the window; the progress panel's
    // Cancel keeps its keys.
    if (w == m_progressShell || m_progressShell->isAncestorOf(w))
        return false;
    return w == window() || (isAncestorOf(w) && !w->isEnabled());
}

void TfmePortal::replayTypingAfterBusy()
{
    if (!m_typingInto && m_typedWhileBusy.empty())
        return;
    qApp->removeEventFilter(this);
    const QPointer<QLineEdit> into = std::exchange(m_typingInto, nullptr);
    const std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(m_typedWhileBusy);
    m_typedWhileBusy.clear();
    for (const auto& key : keys)
        if (into)
            QCoreApplication::sendEvent(into, key.get());
}

void TfmePortal::PortalProgress(const QString& AMsg, bool& ACancel, bool AResetCancel)
{
    m_progressUi->lblProgress->setText(AMsg);
    // Also with a message: a list's first page clears a Cancel that stopped
    // the operation before it (a reload after a cancelled upload).
    if (AResetCancel)
        FProgressCancelled = false;
    if (!AMsg.isEmpty()) {
        centreProgressPanel();
        m_progressShell->show();
        m_progressShell->raise();
        FProgressShown = true;
    } else {
        m_progressShell->hide();
        FProgressShown = false;
    }
    // Held busy while events run here, so a close request waits for the
    // operation that called us.
    {
        FrameBusyScope busy(FBusyDepth, [this] { busyChanged(); });
        ProcessPendingMessages();
    }
    ACancel = FProgressCancelled;
}

// ---- start-up and sign-in ------------------------------------------------------

void TfmePortal::Initialize()
{
    if (FHasInitialized)
        return;
    FHasInitialized = true;
    FTimer->start();
}

void TfmePortal::PortalStartupTimer()
{
    FTimer->stop();
    m_startAfterLook = false;
    FrameBusyScope busy(FBusyDepth, [this] { busyChanged(); });
    SignIn();
    PortalSession& s = FPortal->session();
    if (s.PortalInitialized) {
        SelectPortalTab(kTabFiles);
        FHasLoggedIn = true;
        placeTrees();
        FPortal->LoadFolders(QModelIndex(), true);
        FPortal->LoadGuests(false, 0, QString());
        FPortal->LoadUsers(true, 0);
        ShowLoginResult(QString());
    } else {
        SelectPortalTab(kTabAccount);
        m_ui->gbAccount->setVisible(s.PortalAccount.ID > 0);
        m_ui->pgcMain->setCurrentWidget(m_ui->tsLogin);
    }
    UpdateAccountPanel();
    PortalChange();
}

void TfmePortal::SelectPortalTab(int AIndex)
{
    const bool on = FPortal->session().PortalInitialized;
    for (int i = 0; i < kTabAccount; ++i)
        m_ui->tcMain->setTabEnabled(i, on);
    if (m_ui->tcMain->currentIndex() != AIndex)
        m_ui->tcMain->setCurrentIndex(AIndex);
}

void TfmePortal::Login()
{
    // The last attempt's cause is no word on this one.
    m_ui->lblLoginResultCause->clear();
    m_ui->lblLoginResultCause->hide();
    ShowLoginResult(QStringLiteral("Logging in..."));
    PortalSession& s = FPortal->session();
    s.PortalUserName = m_ui->edtUsername->text().trimmed();
    s.PortalPassword = m_ui->edtPassword->text();
    SignIn();
    if (s.PortalInitialized) {
        SelectPortalTab(kTabFiles);
        SaveSettings();
        FTimer->start();
    } else {
        showSignInFailed();
    }
    UpdateAccountPanel();
}

void TfmePortal::showSignInFailed()
{
    SelectPortalTab(kTabAccount);
    m_ui->gbAccount->setVisible(FPortal->session().PortalAccount.ID > 0);
    m_ui->pgcMain->setCurrentWidget(m_ui->tsLogin);
    // Every failed attempt says so, also after an earlier sign-in; the
    // account panel that follows shows the cause.
    ShowLoginResult(QStringLiteral("LOGIN FAILED"));
}

void TfmePortal::SignIn()
{
    // The progress panel's Cancel stops a sign-in that does not come back.
    FPortal->FireProgress(QStringLiteral("Logging in..."));
    FPortal->Initialize();
    FPortal->FireProgress();
}

void TfmePortal::ShowLoginResult(const QString& AText)
{
    m_ui->lblLoginResult->setText(AText);
    m_ui->lblLoginResult->repaint();
    ProcessPendingMessages();
}

void TfmePortal::Logout()
{
    ShowLoginResult(QString());
    m_ui->btnLogin->setDefault(true);
    PortalSession& s = FPortal->session();
    s.PortalInitialized = false;
    // The token goes with the sign-in it belongs to.
    s.PortalAccessToken.clear();
    s.PortalUserName.clear();
    s.PortalPassword.clear();
    // The account's figures belong to the sign-in that ended.
    s.PortalAccount = TRecAccount{};
    s.PortalQuota = TRecQuota{};
    FPortal->ForgetSavedCredentials();
    SelectPortalTab(kTabAccount);
    m_ui->pgcMain->setCurrentWidget(m_ui->tsLogin);
    UpdateAccountPanel();
    PortalChange();
    // The Logout button is disabled now: the login box takes the keyboard,
    // so what the user types next goes somewhere.
    focusControl(loginBox());
}

QWidget* TfmePortal::loginBox() const
{
    if (m_ui->edtUsername->text().trimmed().isEmpty())
        return m_ui->edtUsername;
    return m_ui->edtPassword;
}

void TfmePortal::RefreshClick()
{
    PortalSession& s = FPortal->session();
    if (!s.PortalInitialized)
        return;
    s.PortalInitialized = false;
    FPortal->Initialize();
    if (s.PortalInitialized) {
        FPortal->LoadFolders(QModelIndex(), true);
        FPortal->LoadUsers(true, 0);
        if (!FPortal->FolderFilter().isEmpty())
            FPortal->LoadFilteredFolders(FPortal->FolderFilter());
    } else {
        // Signed out by the failed sign-in: the login page says so and why,
        // as after the Login button.
        showSignInFailed();
    }
    UpdateAccountPanel();
    PortalChange();
    // The control that had the keyboard is hidden or disabled now; as after
    // Logout, the login box takes it (once the name is filled in).
    if (!s.PortalInitialized)
        focusControl(loginBox());
}

void TfmePortal::UpdateAccountPanel()
{
    Ui::PortalFme& u = *m_ui;
    PortalSession& s = FPortal->session();
    // The name stays offered for the next try (typed, or the saved one).
    u.edtUsername->setText(s.PortalInitialized ? QString() : s.PortalUserName);
    u.edtPassword->clear();
    if (s.PortalInitialized) {
        u.gbAccount->setVisible(true);
        u.gbAbout->setVisible(false);
        u.gbLogin->setVisible(false);
    } else {
        u.gbAccount->setVisible(s.PortalAccount.ID > 0 && !s.PortalUserName.isEmpty());
        u.gbLogin->setVisible(true);
        u.gbAbout->setVisible(!FHasLoggedIn && u.gbAccount->isHidden() &&
                              s.PortalSettings.FriendlyName.isEmpty());
        FPortal->ClearAll();
    }
    u.pnlUsers->setVisible(!s.PortalUsers.isEmpty());
    if (u.tcMain->currentIndex() == kTabAccount)
        u.pgcMain->setCurrentWidget(s.PortalInitialized ? u.tsAccount : u.tsLogin);
    // The strip speaks of the connection: only when no reply came at all.
    u.pnlNoInternet->setVisible(s.PortalLoginFailed &&
                                s.PortalSignInFailure == SignInFailure::Unreachable);
    // Under it, what refused the connection, when a certificate or proxy did.
    u.lblNoInternetCause->setText(s.PortalSignInRefusal);
    u.lblNoInternetCause->setVisible(!s.PortalSignInRefusal.isEmpty());
    // Under the login result, why the reply that came would not do.
    const bool cause = !s.PortalInitialized && !s.PortalSignInCause.isEmpty();
    u.lblLoginResultCause->setText(cause ? s.PortalSignInCause : QString());
    u.lblLoginResultCause->setVisible(cause);

    const TRecAccount& a = s.PortalAccount;
    u.lblAccountFriendlyName->setText(ShownName(a.FriendlyName));
    u.lblAccountFriendlyName->setToolTip(a.Subdomain);
    u.edtUserLogin->setText(a.Subdomain);
    u.edtGuestLogin->setText(a.Subdomain + QStringLiteral("/shares"));
    u.tbnOpen->setToolTip(QStringLiteral("Open account online at ") + a.Subdomain);
    if (a.ID > 0) {
        u.lblAccountMembers->setText(QString::number(s.PortalQuota.MembersUsed) +
                                     QStringLiteral(" of ") +
                                     QString::number(s.PortalQuota.Members));
        u.lblAccountStorage->setText(FormatStorageSize(s.PortalQuota.StorageUsed) +
                                     QStringLiteral(" of ") +
                                     FormatStorageSize(s.PortalQuota.Storage));
    } else {
        u.lblAccountMembers->clear();
        u.lblAccountStorage->clear();
    }
}

// ---- settings --------------------------------------------------------------------

void TfmePortal::LoadSettings()
{
    FPortal->LoadSettings();
    const TRecSettings& s = FPortal->session().PortalSettings;
    FSharesHeight = s.SharesHeight;
    m_ui->splMain->setSizes({s.FoldersWidth, std::max(1, width() - s.FoldersWidth)});
}

void TfmePortal::SaveSettings()
{
    TRecSettings& s = FPortal->session().PortalSettings;
    s.SharesHeight = FSharesHeight;
    // Widths are known once the frame has been laid out on screen.
    if (testAttribute(Qt::WA_WState_Created) && m_ui->spnlMainLeft->width() > 0 && m_layoutShown)
        s.FoldersWidth = m_ui->spnlMainLeft->width();
    FPortal->SaveSettings();
}

} // namespace qs
