#include "portal/PortalCore.h"

#include "frame/AppCore.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/CredentialStore.h"
#include "platform/Shell.h"
#include "platform/StringList.h"
#include "portal/PortalLog.h"
#include "portal/PortalPump.h"
#include "portal/PortalText.h"

#include <QFileInfo>
#include <QTreeView>

#include <optional>

namespace qs {

namespace {

const QString kSettingsHeader = QStringLiteral("[Settings]");

int readInt(const StringList& file, const QString& key, int def)
{
    bool ok = false;
    const int v = file.value(key).trimmed().toInt(&ok);
    return ok ? v : def;
}

bool readBool(const StringList& file, const QString& key)
{
    return readInt(file, key, 1) != 0;
}

QString boolText(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

// Nothing when the file is there but could not be read (logged).
std::optional<StringList> readSettingsFile(const QString& path)
{
    QString text;
    if (!TryLoadTextFileIfAny(path, text))
        return std::nullopt;
    return StringList::fromText(text);
}

// Nobody is there to tell when the settings are written (at start, on close
// and on sign-out), so a failed write is logged; the settings window tells.
bool writeSettingsFile(const QString& path, const QString& text)
{
    if (TrySaveTextFile(path, text))
        return true;
    qCWarning(lcPortal) << "Portal settings not written:" << path;
    return false;
}

// Likewise a password the credential store refused (never the password).
void storePassword(const QString& key, const QString& password)
{
    if (!credentialStore().write(key, password))
        qCWarning(lcPortal) << "portal password not saved: the credential store refused it";
}

} // namespace

QString portalCredentialKey(const QString& AUserName)
{
    return QStringLiteral("portal/") + AUserName.trimmed().toLower();
}

TRaRavadu::TRaRavadu(std::shared_ptr<PortalSession> session, const PortalConfig& config,
                     bool AIsMain)
    : FSession(session ? std::move(session) : portalSession()),
      FTransport(std::make_unique<PortalTransport>(config)), FIsMain(AIsMain)
{
    FAppDataDir = GetDataRootPath();
    // A 401 counts whether or not its body arrived whole (or was JSON).
    FTransport->setReplyObserver([this](const HttpResult& r) {
        if (r.httpStatus == 401)
            noteTokenRefused();
    });
    createTrees();
    LoadSettings();
}

TRaRavadu::~TRaRavadu()
{
    SaveSettings();
    // A view that had the focus loses it while being deleted; by then it is
    // no tree view any more, so the filter must not see that.
    for (auto& v : FViews)
        if (v) {
            v->removeEventFilter(this);
            v->viewport()->removeEventFilter(this);
        }
    for (auto& v : FViews)
        delete v.data();
}

QString TRaRavadu::settingsFilePath() const
{
    return IncludePathDelimiter(FAppDataDir) + QStringLiteral("RaRavadu.ini");
}

void TRaRavadu::LoadSettings()
{
    const QString path = settingsFilePath();
    if (!QFileInfo::exists(path))
        writeSettingsFile(path, kSettingsHeader + QStringLiteral("\r\n"));
    TRecSettings& s = FSession->PortalSettings;
    if (QFileInfo::exists(path)) {
        const std::optional<StringList> read = readSettingsFile(path);
        // Unreadable: every key takes its default, and no save writes them
        // until the main client reads the file again.
        if (!read)
            FSession->PortalSettingsUnread = true;
        else if (FIsMain)
            FSession->PortalSettingsUnread = false;
        StringList file = read.value_or(StringList());
        if (FIsMain)
            s.UserName = file.value(QStringLiteral("UserName"));
        s.FriendlyName = file.value(QStringLiteral("FriendlyName"));
        s.Subdomain = file.value(QStringLiteral("Subdomain"));
        s.WindowState = readInt(file, QStringLiteral("WindowState"), 0);
        s.Monitor = readInt(file, QStringLiteral("Monitor"), 0);
        s.AppHeight = readInt(file, QStringLiteral("AppHeight"), ScaleByDpi(700));
        s.AppWidth = readInt(file, QStringLiteral("AppWidth"), ScaleByDpi(700));
        s.FoldersWidth = readInt(file, QStringLiteral("FoldersWidth"), ScaleByDpi(300));
        s.SharesHeight = readInt(file, QStringLiteral("SharesHeight"), ScaleByDpi(100));
        s.ShellHeight = readInt(file, QStringLiteral("ShellHeight"), ScaleByDpi(200));
        s.ShellFoldersWidth = readInt(file, QStringLiteral("ShellFoldersWidth"), ScaleByDpi(300));
        s.ShellLastFolder = file.value(QStringLiteral("ShellLastFolder"));
        s.ShowShares = readBool(file, QStringLiteral("ShowShares"));
        s.ShowInherited = readBool(file, QStringLiteral("ShowInherited"));
        s.UploadEmail = readBool(file, QStringLiteral("UploadEmail"));

        // Only the main client owns the credentials; a dialog's client shares
        // the session's sign-in as it is (reading them again could empty the
        // password when no credential store answers).
        if (!FIsMain)
            return;
        // A password in the file is from an older version: it moves into the
        // credential store and leaves the file, also when no store answers.
        const QString oldPassword = file.value(QStringLiteral("Password"));
        if (file.indexOfName(QStringLiteral("Password")) >= 0) {
            if (!oldPassword.isEmpty() && !s.UserName.isEmpty())
                storePassword(portalCredentialKey(s.UserName), oldPassword);
            file.setValue(QStringLiteral("Password"), QString());
            writeSettingsFile(path, file.text());
        }
        if (!oldPassword.isEmpty())
            s.Password = oldPassword;
        else if (!s.UserName.isEmpty())
            s.Password =
                credentialStore().read(portalCredentialKey(s.UserName)).value_or(QString());
        else
            s.Password.clear();
    }
    if (!FIsMain)
        return;
    FSession->PortalUserName = s.UserName;
    FSession->PortalPassword = s.Password;
}

bool TRaRavadu::SaveSettings()
{
    const QString path = settingsFilePath();
    if (!QFileInfo::exists(path))
        writeSettingsFile(path, kSettingsHeader + QStringLiteral("\r\n"));
    TRecSettings& s = FSession->PortalSettings;
    const QString previousUser = s.UserName;
    // Credentials the service just refused are not worth keeping in place of
    // the saved ones.
    if (!FSession->PortalLoginFailed && FIsMain) {
        s.UserName = FSession->PortalUserName;
        s.Password = FSession->PortalPassword;
    }
    if (!QFileInfo::exists(path))
        return false;

    if (FIsMain) {
        CredentialStore& store = credentialStore();
        if (!previousUser.isEmpty() &&
            (portalCredentialKey(previousUser) != portalCredentialKey(s.UserName) ||
             s.Password.isEmpty()))
            store.remove(portalCredentialKey(previousUser));
        if (!s.UserName.isEmpty() && !s.Password.isEmpty() &&
            store.read(portalCredentialKey(s.UserName)).value_or(QString()) != s.Password)
            storePassword(portalCredentialKey(s.UserName), s.Password);
    }

    std::optional<StringList> read = readSettingsFile(path);
    if (!read || FSession->PortalSettingsUnread)
        return false;
    StringList& file = *read;
    const QString before = file.text();
    if (file.indexOf(kSettingsHeader) < 0)
        file.insert(0, kSettingsHeader);
    const auto num = [](int v) { return QString::number(v); };
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("UserName"), s.UserName},
        // Never written: the password lives in the credential store.
        {QStringLiteral("Password"), QString()},
        {QStringLiteral("FriendlyName"), s.FriendlyName},
        {QStringLiteral("Subdomain"), s.Subdomain},
        {QStringLiteral("WindowState"), num(s.WindowState)},
        {QStringLiteral("Monitor"), num(s.Monitor)},
        {QStringLiteral("AppHeight"), num(s.AppHeight)},
        {QStringLiteral("AppWidth"), num(s.AppWidth)},
        {QStringLiteral("FoldersWidth"), num(s.FoldersWidth)},
        {QStringLiteral("SharesHeight"), num(s.SharesHeight)},
        {QStringLiteral("ShellHeight"), num(s.ShellHeight)},
        {QStringLiteral("ShellFoldersWidth"), num(s.ShellFoldersWidth)},
        {QStringLiteral("ShellLastFolder"), s.ShellLastFolder},
        {QStringLiteral("ShowShares"), boolText(s.ShowShares)},
        {QStringLiteral("ShowInherited"), boolText(s.ShowInherited)},
        {QStringLiteral("UploadEmail"), boolText(s.UploadEmail)},
    };
    for (const auto& [key, value] : values)
        file.setValue(key, value);
    // The window, the frame and the client each save on close; only a
    // change is worth a write (and its sync to disk).
    return file.text() == before || writeSettingsFile(path, file.text());
}

namespace {

// The password itself was refused, not the service's own set-up (another
// OAuth error, such as an unknown client) nor the service at fault. Without
// an error object only a 401 says so: a 400 or 403 page comes as often from
// a gateway or a firewall in front of the service.
bool credentialsRefused(const HttpResult& ALast, const TRecError& AError)
{
    if (AError.IsError)
        return AError.Error.compare(QLatin1String("invalid_grant"), Qt::CaseInsensitive) == 0;
    return ALast.httpStatus == 401;
}

} // namespace

void TRaRavadu::Initialize()
{
    PortalSession& s = *FSession;
    if (s.PortalInitialized)
        return;
    // A batch of transfers signs in again once at most.
    if (FInBatch) {
        if (FBatchSignInUsed)
            return;
        FBatchSignInUsed = true;
    }
    s.PortalSignInFailure = SignInFailure::None;
    s.PortalSignInRefusal.clear();
    s.PortalSignInCause.clear();
    // Nothing to sign in with: no request, and no failed login either.
    if (s.PortalUserName.isEmpty()) {
        s.PortalAccessToken.clear();
        s.PortalLoginFailed = false;
        s.PortalSignInFailure = SignInFailure::NoUserName;
        return;
    }
    FSigningIn = true;
    FSignInCancelled = false;
    s.PortalAccessToken = RequestAccessToken();
    if (!s.PortalAccessToken.isEmpty() && !FSignInCancelled) {
        s.PortalAccount = RequestAccount();
        const bool accountArrived = FTransport->lastResult().answered();
        const bool accountUnreadable = lastListUnreadable();
        // Without an account every further path would name account 0.
        const bool haveAccount = s.PortalAccount.ID > 0;
        s.PortalQuota = TRecQuota{};
        s.PortalGroupID.clear();
        if (!FSignInCancelled && haveAccount)
            s.PortalQuota = RequestQuota();
        // Without the group every file path would lack it: no sign-in.
        bool groupMissing = false;
        bool groupUnreachable = false;
        if (!FSignInCancelled && haveAccount) {
            s.PortalGroupID = RequestGroup();
            groupUnreachable = !FTransport->lastResult().answered();
            groupMissing = groupUnreachable || lastListUnreadable();
        }
        s.PortalSettings.Subdomain = s.PortalAccount.Subdomain;
        s.PortalSettings.FriendlyName = s.PortalAccount.FriendlyName;
        s.PortalSignedInUser = s.PortalUserName;
        if (!haveAccount && (!accountArrived || accountUnreadable))
            s.PortalSignInFailure =
                accountArrived ? SignInFailure::ServiceError : SignInFailure::Unreachable;
        else if (!haveAccount || !s.PortalAccount.Enabled)
            s.PortalSignInFailure = SignInFailure::AccountDisabled;
        else if (groupMissing)
            s.PortalSignInFailure =
                groupUnreachable ? SignInFailure::Unreachable : SignInFailure::ServiceError;
    } else {
        const HttpResult& last = FTransport->lastResult();
        if (!last.answered())
            s.PortalSignInFailure = SignInFailure::Unreachable;
        else if (credentialsRefused(last, FRecError))
            s.PortalSignInFailure = SignInFailure::Rejected;
        else
            s.PortalSignInFailure = SignInFailure::ServiceError;
        // Another user's failed attempt must not show the last account's figures.
        if (s.PortalSignedInUser.compare(s.PortalUserName, Qt::CaseInsensitive) != 0) {
            s.PortalAccount = TRecAccount{};
            s.PortalQuota = TRecQuota{};
            s.PortalGroupID.clear();
            s.PortalSignedInUser.clear();
        }
    }
    FSigningIn = false;
    if (FSignInCancelled) {
        s.PortalAccessToken.clear();
        s.PortalSignInFailure = SignInFailure::Cancelled;
    }
    // Every failed step is the last request made.
    if (s.PortalSignInFailure == SignInFailure::Unreachable)
        s.PortalSignInRefusal = FTransport->lastResult().refusal;
    else if (s.PortalSignInFailure == SignInFailure::Rejected)
        s.PortalSignInCause = SignInRejectedCause(FRecError, s);
    else if (s.PortalSignInFailure == SignInFailure::ServiceError)
        s.PortalSignInCause = SignInServiceCause(FTransport->lastResult().httpStatus, FRecError, s);
    else if (s.PortalSignInFailure == SignInFailure::AccountDisabled)
        s.PortalSignInCause = s.PortalAccount.ID > 0
                                  ? QStringLiteral("The portal account is disabled.")
                                  : QStringLiteral("The service named no account for this user.");
    s.PortalLoginFailed = s.PortalAccessToken.isEmpty();
    s.PortalInitialized = !s.PortalAccessToken.isEmpty() && s.PortalAccount.ID > 0 &&
                          s.PortalAccount.Enabled && s.PortalSignInFailure == SignInFailure::None;
    if (s.PortalInitialized)
        s.PortalTokenRefused = false;
    if (s.PortalInitialized && FIsMain)
        deleteEntriesOfKilledUploads();
}

void TRaRavadu::CancelSignIn()
{
    if (!FSigningIn)
        return;
    FSignInCancelled = true;
    FTransport->cancel();
}

void TRaRavadu::ForgetSavedCredentials()
{
    TRecSettings& s = FSession->PortalSettings;
    if (!s.UserName.isEmpty())
        credentialStore().remove(portalCredentialKey(s.UserName));
    s.UserName.clear();
    s.Password.clear();
    // Written now: a later save may be skipped (after a failed sign-in), and
    // the next start must not sign in as the user who logged out.
    const QString path = settingsFilePath();
    if (std::optional<StringList> file = readSettingsFile(path); file && QFileInfo::exists(path)) {
        file->setValue(QStringLiteral("UserName"), QString());
        file->setValue(QStringLiteral("Password"), QString());
        writeSettingsFile(path, file->text());
    }
}

void TRaRavadu::ClearAll()
{
    FFolders->clear();
    FFiles->clear();
    FGuests->clear();
    FShares->clear();
    FUsers->clear();
    FItems->clear();
    FSession->clearFolders();
    FSession->clearGuests();
    FSession->PortalUsers.clear();
}

QString TRaRavadu::overviewPageUrl() const
{
    return QStringLiteral("https://www.") + FTransport->config().webDomain + u'/';
}

void TRaRavadu::GoToOverviewPage()
{
    shell().openDocument(overviewPageUrl());
}

void TRaRavadu::FireGetInfo(QString& AFolder, QString& AFilesAsText)
{
    if (OnGetInfo)
        OnGetInfo(AFolder, AFilesAsText);
}

void TRaRavadu::FireProgress(const QString& AMsg, bool& ACancel, bool AResetCancel)
{
    if (FSkipEndProgress && AMsg.isEmpty())
        return;
    if (OnProgress)
        OnProgress(AMsg, ACancel, AResetCancel);
    if (AMsg.isEmpty() && !FSession->PortalStatusText.isEmpty()) {
        // Cleared before the wait, so a hide request arriving meanwhile
        // does not show it a second time.
        const QString status = FSession->PortalStatusText;
        FSession->PortalStatusText.clear();
        if (OnProgress)
            OnProgress(status, ACancel, AResetCancel);
        WaitProcessingMessages(3000);
        if (OnProgress)
            OnProgress(QString(), ACancel, AResetCancel);
    }
}

void TRaRavadu::FireProgress(const QString& AMsg)
{
    FireProgress(AMsg, FCancel, false);
}

void TRaRavadu::FireChange(QObject* Sender)
{
    if (OnChange)
        OnChange(Sender);
}

} // namespace qs
