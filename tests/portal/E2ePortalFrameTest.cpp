// The portal frame against the emulator: start-up, login, logout and what
// the login page tells the user.
#include "portal/PortalPump.h"
#include "portal/PortalText.h"
#include "portal/ui/PortalFme.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"

#include "PortalFrameSupport.h"
#include "support/BindMount.h"
#include "support/ConnectProxy.h"
#include "support/TestEnv.h"

#include "ui_PortalFme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

#include <nlohmann/json.hpp>

namespace qs {
namespace {

const QString kDemoPassword = QStringLiteral("demo-portal-1");
const QString kNoInternet =
    QStringLiteral("You must have a valid Internet connection to use the Client Portal.");

class E2ePortalFrame : public testing::Test {
protected:
    // host: the emulator's address when empty, a name alone with the emulator's port.
    void start(const QString& host = {},
               test::ServerCertificate certificate = test::ServerCertificate::Valid)
    {
        // Only the emulator's own certificate lets the seed in.
        emu = std::make_unique<test::PortalEmulator>(certificate == test::ServerCertificate::Valid
                                                         ? test::PortalEmulator::demoSeed()
                                                         : std::string(),
                                                     0, certificate);
        const QString address = host.isEmpty()        ? emu->host()
                                : host.contains(u':') ? host
                                                      : host + u':' + QString::number(emu->port());
        env = std::make_unique<test::PortalHostEnv>(address, emu->caFile());
        owner = std::make_unique<QWidget>();
        new QVBoxLayout(owner.get());
        frame = new TfmePortal(owner.get(), true);
        owner->resize(900, 600);
        owner->show();
    }
    void TearDown() override
    {
        owner.reset();
        env.reset();
        QString ini;
        TryLoadTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"), ini);
        EXPECT_FALSE(ini.contains(kDemoPassword)) << "the password stays out of the settings file";
    }
    // The start-up as the frame runs it, without waiting for its timer.
    void startUp()
    {
        frame->Initialize();
        ASSERT_TRUE(frame->startupTimer()->isActive());
        frame->PortalStartupTimer();
        EXPECT_FALSE(frame->startupTimer()->isActive());
    }
    void typeLogin(const QString& user, const QString& password)
    {
        frame->ui().edtUsername->setText(user);
        frame->ui().edtPassword->setText(password);
        frame->ui().btnLogin->click();
    }
    QStringList requests() { return emu->takeLog().lines(); }
    // Signed in with the lists placed.
    void signIn()
    {
        startUp();
        typeLogin(QStringLiteral("demo"), kDemoPassword);
        frame->PortalStartupTimer();
        ASSERT_TRUE(session().PortalInitialized);
    }
    // Selects "Clients/Brandt, Alice", whose one share is listed and selected.
    void selectAlicesShare()
    {
        TRaRavadu* p = frame->Portal();
        PortalFoldersModel* folders = p->vstFolders();
        QModelIndex clients;
        for (int r = 0; r < folders->rowCount(); ++r)
            if (folders->record(folders->index(r, 0)).Name == QStringLiteral("Clients"))
                clients = folders->index(r, 0);
        ASSERT_TRUE(clients.isValid());
        p->VstExpanding(clients);
        qint32 alice = 0;
        for (int r = 0; r < folders->rowCount(clients); ++r)
            if (folders->record(folders->index(r, 0, clients)).Name ==
                QStringLiteral("Brandt, Alice"))
                alice = folders->record(folders->index(r, 0, clients)).FileID;
        ASSERT_GT(alice, 0);
        p->SelectFolderNode(clients, alice);
        p->LoadSharesFromSelectedFolder(true);
        ASSERT_EQ(p->vstShares()->rowCount(), 1);
        p->SelectShareNode(p->vstShares()->record(0).ID);
        frame->PortalChange(p->vstShares());
    }
    // Keys as a fast typist's keyboard hands them over: all queued at once,
    // each to whatever has the keyboard (the window when nothing has).
    void postTyping(const QString& text)
    {
        for (QChar c : text) {
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : owner.get();
            const int key = c.toUpper().unicode();
            QApplication::postEvent(
                to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
            QApplication::postEvent(
                to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
        }
    }
    // The window active with the keyboard in AControl, as a user leaves it.
    void activeWithKeyboardIn(QWidget* AControl)
    {
        owner->activateWindow();
        ASSERT_TRUE(test::processEventsUntil([&] { return owner->isActiveWindow(); }));
        AControl->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(AControl->hasFocus());
    }
    PortalSession& session() { return frame->Portal()->session(); }
    QWidget* page() { return frame->ui().pgcMain->currentWidget(); }
    QString loginResult() { return frame->ui().lblLoginResult->text(); }
    bool noInternetShown() { return !frame->ui().pnlNoInternet->isHidden(); }
    // The line under the result that says why; empty when none shows.
    QString loginCause()
    {
        const auto* cause = frame->findChild<QLabel*>(QStringLiteral("lblLoginResultCause"));
        return cause && cause->isVisibleTo(frame) ? cause->text() : QString();
    }
    // The lines the no-connection strip shows.
    QStringList stripLines()
    {
        QStringList lines;
        for (const QLabel* l : frame->ui().pnlNoInternet->findChildren<QLabel*>())
            if (!l->isHidden())
                lines.append(l->text());
        return lines;
    }

    std::unique_ptr<test::PortalEmulator> emu;
    std::unique_ptr<test::PortalHostEnv> env;
    std::unique_ptr<QWidget> owner;
    TfmePortal* frame = nullptr;
};

TEST_F(E2ePortalFrame, NoSavedCredentialsShowTheLoginPageQuietly)
{
    start();
    EXPECT_EQ(page(), frame->ui().tsInit);
    startUp();
    EXPECT_TRUE(requests().isEmpty()) << "nothing to sign in with";
    EXPECT_EQ(page(), frame->ui().tsLogin);
    EXPECT_EQ(frame->ui().tcMain->currentIndex(), 3);
    EXPECT_TRUE(loginResult().isEmpty());
    EXPECT_FALSE(noInternetShown());
    EXPECT_FALSE(frame->ui().gbAccount->isVisibleTo(frame));
    EXPECT_TRUE(frame->ui().gbAbout->isVisibleTo(frame));
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_FALSE(frame->ui().tcMain->isTabEnabled(tab)) << tab;
    EXPECT_FALSE(frame->ui().tbnLogout->isEnabled());
    EXPECT_FALSE(frame->ui().tbnRefresh->isEnabled());
}

TEST_F(E2ePortalFrame, LoginPlacesTheListsAndLogoutForgetsTheCredentials)
{
    start();
    startUp();
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    EXPECT_TRUE(session().PortalInitialized);
    EXPECT_EQ(test::credentials().read(portalCredentialKey(QStringLiteral("demo"))), kDemoPassword);
    // The lists come with the timer the login switched on again.
    ASSERT_TRUE(frame->startupTimer()->isActive());
    frame->PortalStartupTimer();
    EXPECT_EQ(page(), frame->ui().tsMain);
    EXPECT_EQ(frame->ui().tcMain->currentIndex(), 0);
    EXPECT_TRUE(loginResult().isEmpty());
    EXPECT_TRUE(frame->HasLoggedIn());
    QTreeView* folders = frame->Portal()->view(PortalTree::Folders);
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(folders->parentWidget(), frame->ui().pnlFoldersControl);
    EXPECT_EQ(folders->model()->rowCount(), 3);
    EXPECT_EQ(frame->Portal()->view(PortalTree::Guests)->selectionMode(),
              QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(frame->ui().lblAccountFriendlyName->text(),
              QStringLiteral("Harbourview Tax & Advisory"));
    EXPECT_TRUE(frame->ui().tbnLogout->isEnabled());
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_TRUE(frame->ui().pgcMain->isEnabled());

    // Account tab: the account page while signed in.
    frame->ui().tcMain->setCurrentIndex(3);
    EXPECT_EQ(page(), frame->ui().tsAccount);

    // No keeps everything; Yes signs out and forgets the saved password.
    test::messages().expect(QStringLiteral("Are you sure you want to logout of your portal?"), IDNO,
                            QStringLiteral("Confirm Logout"));
    frame->ui().tbnLogout->click();
    EXPECT_TRUE(session().PortalInitialized);
    EXPECT_EQ(page(), frame->ui().tsAccount);

    test::messages().expect(QStringLiteral("Are you sure you want to logout of your portal?"),
                            IDYES);
    frame->ui().tbnLogout->click();
    EXPECT_FALSE(session().PortalInitialized);
    EXPECT_EQ(page(), frame->ui().tsLogin);
    EXPECT_EQ(frame->Portal()->vstFolders()->rowCount(), 0);
    EXPECT_FALSE(frame->ui().tbnLogout->isEnabled());
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_FALSE(frame->ui().tcMain->isTabEnabled(tab)) << tab;
    frame->SaveSettings();
    EXPECT_FALSE(test::credentials().read(portalCredentialKey(QStringLiteral("demo"))).has_value());

    // Refresh while signed out sends nothing.
    requests();
    frame->RefreshClick();
    EXPECT_TRUE(requests().isEmpty());
}

// Logout disables the button that had the keyboard; the login box takes it,
// so what the user types next lands there.
TEST_F(E2ePortalFrame, AfterLogoutTheLoginBoxHasTheKeyboard)
{
    start();
    signIn();
    ASSERT_NO_FATAL_FAILURE(activeWithKeyboardIn(frame->ui().tbnLogout));
    test::messages().expect(QStringLiteral("Are you sure you want to logout of your portal?"),
                            IDYES);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(frame->ui().tbnLogout, &space);
    QApplication::sendEvent(frame->ui().tbnLogout, &spaceUp);
    ASSERT_FALSE(session().PortalInitialized);
    EXPECT_EQ(QApplication::focusWidget(), frame->ui().edtUsername);
    postTyping(QStringLiteral("demo"));
    QApplication::processEvents();
    EXPECT_EQ(frame->ui().edtUsername->text(), QStringLiteral("demo"));
    // With the name filled, the password is next.
    EXPECT_EQ(frame->loginBox(), frame->ui().edtPassword);
}

// A sign-in on Refresh that fails brings the login page back with the
// keyboard in its box: the name is offered again, so the password is next.
TEST_F(E2ePortalFrame, AfterAFailedRefreshTheLoginBoxHasTheKeyboard)
{
    start();
    signIn();
    ASSERT_NO_FATAL_FAILURE(activeWithKeyboardIn(frame->ui().tbnRefresh));
    emu->injectFault({{"match", "/oauth/token$"}, {"count", 1}, {"kind", "html500"}});
    frame->ui().tbnRefresh->click();
    ASSERT_FALSE(session().PortalInitialized);
    ASSERT_EQ(page(), frame->ui().tsLogin);
    EXPECT_EQ(frame->ui().edtUsername->text(), QStringLiteral("demo"));
    EXPECT_EQ(QApplication::focusWidget(), frame->ui().edtPassword);
    postTyping(QStringLiteral("pw"));
    QApplication::processEvents();
    EXPECT_EQ(frame->ui().edtPassword->text(), QStringLiteral("pw"));
}

// A Refresh whose sign-in fails says on the login page what a failed Login
// says, cause and all, for each cause; a service at fault is not taken for
// a wrong password.
TEST_F(E2ePortalFrame, AFailedRefreshSaysWhatAFailedLoginSays)
{
    // The demo user's password, changed on the service since the sign-in.
    nlohmann::json changed = nlohmann::json::parse(test::PortalEmulator::demoSeed());
    for (nlohmann::json& m : changed["members"])
        if (m["username"] == "demo")
            m["password"] = "changed-on-the-service";
    const struct {
        const char* what;
        std::function<void()> fail;
        SignInFailure cause;
        bool strip;
        const char* detail; // under the result
    } cases[] = {
        {"the token call answers 500 with a page",
         [this] {
             emu->injectFault({{"match", "/oauth/token$"}, {"count", 1}, {"kind", "html500"}});
         },
         SignInFailure::ServiceError, false, "The service answered with an error (HTTP 500)."},
        {"the token call answers 500 with an error object",
         [this] {
             emu->injectFault({{"match", "/oauth/token$"}, {"count", 1}, {"kind", "server_error"}});
         },
         SignInFailure::ServiceError, false,
         "The service answered with an error (HTTP 500): The service is down for maintenance."},
        {"the password is refused", [&] { emu->reset(changed.dump()); }, SignInFailure::Rejected,
         false, "The user name or password was not accepted: Bad credentials"},
        {"the service does not answer",
         [this] {
             emu->injectFault({{"match", "/oauth/token$"}, {"count", 5}, {"kind", "drop"}});
         },
         SignInFailure::Unreachable, true, ""},
    };
    // Every text the login page shows.
    const auto loginPageSays = [this] {
        QStringList out;
        for (const QLabel* l : frame->ui().tsLogin->findChildren<QLabel*>())
            if (l->isVisibleTo(frame) && !l->text().isEmpty())
                out << l->objectName() + QStringLiteral(": ") + l->text();
        return out.join(u'\n').toStdString();
    };
    start();
    startUp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emu->reset(test::PortalEmulator::demoSeed());
        typeLogin(QStringLiteral("demo"), kDemoPassword);
        frame->PortalStartupTimer();
        ASSERT_TRUE(session().PortalInitialized);
        c.fail();
        frame->ui().tbnRefresh->click();
        EXPECT_FALSE(session().PortalInitialized);
        EXPECT_EQ(session().PortalSignInFailure, c.cause);
        EXPECT_EQ(page(), frame->ui().tsLogin);
        EXPECT_EQ(loginResult(), QStringLiteral("LOGIN FAILED"));
        EXPECT_EQ(noInternetShown(), c.strip);
        EXPECT_EQ(loginCause(), QString::fromUtf8(c.detail));
        const std::string afterRefresh = loginPageSays();

        c.fail();
        typeLogin(QStringLiteral("demo"), kDemoPassword);
        ASSERT_EQ(session().PortalSignInFailure, c.cause);
        EXPECT_EQ(afterRefresh, loginPageSays());
    }
}

// Refresh signs in again with the sign-in in hand; on the login page, where
// the last failure's cause stands, it is not offered, so no cause is taken
// for its answer.
TEST_F(E2ePortalFrame, RefreshIsNotOfferedOnTheLoginPage)
{
    nlohmann::json changed = nlohmann::json::parse(test::PortalEmulator::demoSeed());
    for (nlohmann::json& m : changed["members"])
        if (m["username"] == "demo")
            m["password"] = "changed-on-the-service";
    start();
    signIn();
    EXPECT_TRUE(frame->ui().tbnRefresh->isEnabled());
    emu->reset(changed.dump());
    frame->ui().tbnRefresh->click();
    ASSERT_EQ(page(), frame->ui().tsLogin);
    ASSERT_GT(session().PortalAccount.ID, 0) << "the account stays known";
    EXPECT_FALSE(frame->ui().tbnRefresh->isEnabled());
    requests();
    frame->ui().tbnRefresh->click();
    EXPECT_EQ(requests(), QStringList());

    // The login page's own button signs in, and Refresh is back.
    emu->reset(test::PortalEmulator::demoSeed());
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    ASSERT_TRUE(session().PortalInitialized);
    EXPECT_TRUE(frame->ui().tbnRefresh->isEnabled());
}

// The cause a failed sign-in names is what happened: the service's error
// where it answered, however large or plain its answer; a wrong password
// only where the service said so (a 401, or an error object), with what
// else it said.
TEST_F(E2ePortalFrame, AFailedSignInNamesTheTrueCause)
{
    const QString error = QStringLiteral("The service answered with an error");
    const QString rejected = QStringLiteral("The user name or password was not accepted");
    const struct {
        const char* what;
        const char* path;
        int status;
        std::string body;
        size_t fill;
        SignInFailure failure;
        QString cause;
        const char* box;
    } cases[] = {
        {"an error reply past the transport's bound", "/oauth/token$", 500,
         R"({"error":"server_error","error_description":"@FILL@"})", 9u << 20,
         SignInFailure::ServiceError, error + QStringLiteral(" (HTTP 500)."), nullptr},
        {"the account list's error reply past the bound", "/v2/accounts$", 502, "@FILL@", 9u << 20,
         SignInFailure::ServiceError, error + QStringLiteral(" (HTTP 502)."),
         "the list of accounts could not be read"},
        {"a locked account", "/oauth/token$", 400,
         R"({"error":"invalid_grant","error_description":"The account is locked after 5 failed )"
         R"(attempts; try again in 30 minutes"})",
         0, SignInFailure::Rejected,
         rejected + QStringLiteral(
                        ": The account is locked after 5 failed attempts; try again in 30 minutes"),
         nullptr},
        {"a gateway's page under 400", "/oauth/token$", 400,
         "<html><body><h1>400 Bad Request</h1></body></html>", 0, SignInFailure::ServiceError,
         error + QStringLiteral(" (HTTP 400)."), nullptr},
        {"a firewall's empty 403", "/oauth/token$", 403, "", 0, SignInFailure::ServiceError,
         error + QStringLiteral(" (HTTP 403)."), nullptr},
        {"an empty 401", "/oauth/token$", 401, "", 0, SignInFailure::Rejected, rejected + u'.',
         nullptr},
        {"another OAuth error under 401", "/oauth/token$", 401,
         R"({"error":"invalid_client","error_description":"Unknown client."})", 0,
         SignInFailure::ServiceError, error + QStringLiteral(" (HTTP 401): Unknown client."),
         nullptr},
    };
    start();
    startUp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emu->injectFault({{"match", c.path},
                          {"count", 1},
                          {"kind", "reply"},
                          {"status", c.status},
                          {"body", c.body},
                          {"fill", c.fill}});
        if (c.box)
            test::messages().expect(QString::fromLatin1(c.box), IDOK);
        typeLogin(QStringLiteral("demo"), kDemoPassword);
        test::messages().verifyAndReset();
        EXPECT_FALSE(session().PortalInitialized);
        EXPECT_EQ(session().PortalSignInFailure, c.failure);
        EXPECT_EQ(loginResult(), QStringLiteral("LOGIN FAILED"));
        EXPECT_FALSE(noInternetShown()) << "the service answered";
        EXPECT_EQ(loginCause(), c.cause);
    }
}

// The service's words at each step of a sign-in (token, account list,
// groups, quota), however long: on the login page and in its boxes they
// keep their bound, and where they quote the password or the token in any
// spelling they are left out.
TEST_F(E2ePortalFrame, TheServicesWordsAtEachStepOfASignInAreBoundedAndKeepTheSecrets)
{
    // Composed, with a blank and a plus: every encoding changes it.
    const QString password = QStringLiteral("P\u00e4ss wort+1");
    nlohmann::json seed = nlohmann::json::parse(test::PortalEmulator::demoSeed());
    for (nlohmann::json& m : seed["members"])
        if (m["username"] == "demo")
            m["password"] = password.toStdString();
    QString form = QString::fromLatin1(QUrl::toPercentEncoding(password));
    form.replace(QStringLiteral("%20"), QStringLiteral("+"));
    const QString basic =
        QStringLiteral("Basic ") +
        QString::fromLatin1((QByteArrayLiteral("demo:") + password.toUtf8()).toBase64());
    const QString decomposedUpper = password.toUpper().normalized(QString::NormalizationForm_D);
    const struct {
        const char* what;
        const char* path;
        int status;
        const char* box; // the box that tells of it, if any
        bool signsIn;
    } steps[] = {
        {"token", "/oauth/token$", 400, nullptr, false},
        {"accounts", "/v2/accounts$", 500, "the list of accounts could not be read", false},
        {"groups", "/groups$", 500, "the list of groups could not be read", false},
        {"quota", "/quota$", 500, nullptr, true},
    };
    const struct {
        const char* what;
        QString description;
        size_t fill;
        bool token;
    } words[] = {
        {"five megabytes", QStringLiteral("@FILL@"), 5'000'000, false},
        {"the password form-encoded", QStringLiteral("No user demo with password=") + form, 0,
         false},
        {"user:password in base64", QStringLiteral("Refused ") + basic, 0, false},
        {"the password upper-case and decomposed", decomposedUpper, 0, false},
        {"the token", QStringLiteral("Token @TOKEN@ is not valid here."), 0, true},
    };
    start();
    startUp();
    for (const auto& step : steps)
        for (const auto& w : words) {
            SCOPED_TRACE(std::string(step.what) + ": " + w.what);
            // The token request carries no token to quote.
            const bool quotesSecret = !(w.token && std::string(step.what) == "token");
            emu->reset(seed.dump());
            const nlohmann::json body = {{"error", "invalid_request"},
                                         {"error_description", w.description.toStdString()}};
            emu->injectFault({{"match", step.path},
                              {"count", 1},
                              {"kind", "reply"},
                              {"status", step.status},
                              {"body", body.dump()},
                              {"fill", w.fill}});
            if (step.box)
                test::messages().expect(QString::fromLatin1(step.box), IDOK);
            typeLogin(QStringLiteral("demo"), password);
            QStringList shown;
            for (const MessageRequest& box : test::messages().shown())
                shown << box.text;
            test::messages().verifyAndReset();
            ASSERT_EQ(session().PortalInitialized, step.signsIn);
            const QString token = session().PortalAccessToken;
            if (!step.signsIn) {
                EXPECT_FALSE(loginCause().isEmpty());
                EXPECT_LE(loginCause().size(), kMaxSignInCause);
                shown << loginCause();
            }
            for (const QString& text : shown) {
                EXPECT_LE(text.size(), kMaxServiceWords + 100) << "a line or box, not a page";
                for (const QString& secret : {password, form, basic, decomposedUpper, token}) {
                    if (!secret.isEmpty()) {
                        EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive))
                            << text.toStdString();
                    }
                }
                if (w.fill > 0) {
                    EXPECT_TRUE(text.endsWith(QStringLiteral("...")))
                        << text.left(80).toStdString();
                } else if (quotesSecret) {
                    EXPECT_TRUE(text.endsWith(ServiceWordsWithheld())) << text.toStdString();
                }
            }
            if (step.signsIn) {
                frame->startupTimer()->stop();
                test::messages().expect(QStringLiteral("logout"), IDYES);
                frame->ui().tbnLogout->click();
                test::messages().verifyAndReset();
            }
        }
}

// With a proxy set for http alone, a connection that was made and then
// failed is told as it is, with no word of the proxy.
TEST_F(E2ePortalFrame, ADroppedConnectionIsNoMatterOfAProxyForHttpAlone)
{
    // Straight to the name the service answers.
    test::PrivateHostsEntry hosts(test::kProxiedHostName);
    if (!hosts.active())
        GTEST_SKIP() << "no private hosts entry here";
    test::ProxyEnvironment environment;
    environment.set("https_proxy", QString());
    environment.set("http_proxy",
                    QStringLiteral("http://127.0.0.1:%1").arg(test::closedLocalPort()));
    start(test::kProxiedHostName);
    startUp();
    emu->injectFault({{"match", "/oauth/token$"}, {"count", 1}, {"kind", "drop"}});
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    EXPECT_EQ(session().PortalSignInFailure, SignInFailure::Unreachable);
    EXPECT_EQ(stripLines(), QStringList({kNoInternet}));
    EXPECT_FALSE(
        frame->Portal()->transport().lastResult().errorText.contains(QStringLiteral("http_proxy")));
    // And the next sign-in goes through the same way.
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    EXPECT_TRUE(session().PortalInitialized);
}

// A sign-in whose reply never ends is stopped by the progress panel's Cancel.
TEST_F(E2ePortalFrame, ASignInThatHangsCanBeCancelled)
{
    start();
    startUp();
    emu->injectFault({{"match", "/oauth/token$"}, {"count", 1}, {"kind", "trickle"}, {"ms", 20}});
    auto* cancel = frame->findChild<QToolButton*>(QStringLiteral("tbnProgressCancel"));
    ASSERT_NE(cancel, nullptr);
    bool shown = false;
    // Cancelled once the token request has reached the service, so the fault
    // is spent on it and not left for the next sign-in.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, frame, [&] {
        if (!emu->hasLogged("/oauth/token"))
            return;
        watch.stop();
        shown = cancel->isVisible();
        cancel->click();
    });
    watch.start();
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    EXPECT_FALSE(watch.isActive()) << "the token request reached the service";
    EXPECT_TRUE(shown) << "the Cancel is on screen while signing in";
    EXPECT_FALSE(session().PortalInitialized);
    EXPECT_EQ(session().PortalSignInFailure, SignInFailure::Cancelled);
    EXPECT_EQ(page(), frame->ui().tsLogin);
    EXPECT_FALSE(frame->IsBusy());

    // A cancelled sign-in leaves nothing in the way of the next.
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    EXPECT_TRUE(session().PortalInitialized);
    EXPECT_EQ(session().PortalSignInFailure, SignInFailure::None);
    EXPECT_FALSE(frame->IsBusy());
}

// A list that never ends is stopped by the progress panel's Cancel between
// two pages, and shows the pages it read.
TEST_F(E2ePortalFrame, AListThatNeverEndsCanBeCancelled)
{
    start();
    signIn();
    setPortalWaitHook([](int) {});
    emu->injectFault({{"match", "/v2/accounts/4711/groups/8801/files$"},
                      {"verb", "GET"},
                      {"count", 40},
                      {"kind", "endless_pages"}});
    auto* cancel = frame->findChild<QToolButton*>(QStringLiteral("tbnProgressCancel"));
    auto* label = frame->findChild<QLabel*>(QStringLiteral("lblProgress"));
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(label, nullptr);
    // Pressed once the second page is in, as a user who saw "(page 2)".
    QString shown;
    frame->Portal()->setPageReadHook([&](int page) {
        if (page != 2 || !cancel->isVisible())
            return;
        shown = label->text();
        cancel->click();
    });
    frame->ui().tbnRefresh->click();
    frame->Portal()->setPageReadHook(nullptr);
    setPortalWaitHook(nullptr);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("(page 2)"))) << shown.toStdString();
    EXPECT_EQ(frame->Portal()->vstFolders()->rowCount(), 50) << "two pages of 25";
    EXPECT_FALSE(frame->IsBusy());
}

// What the login page says after a failed login, by cause and history.
TEST_F(E2ePortalFrame, FailedLoginsSayWhy)
{
    // A saved name without its password: the login page offers the name.
    TrySaveTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"),
                    QStringLiteral("[Settings]\r\nUserName=demo\r\n"));
    start();
    startUp();
    ASSERT_FALSE(session().PortalInitialized);
    EXPECT_EQ(frame->ui().edtUsername->text(), QStringLiteral("demo"));

    // A wrong password is no connection problem; the name stays for the next try.
    typeLogin(QStringLiteral("demo"), QStringLiteral("wrong"));
    EXPECT_FALSE(session().PortalInitialized);
    EXPECT_EQ(loginResult(), QStringLiteral("LOGIN FAILED"));
    EXPECT_FALSE(noInternetShown());
    EXPECT_EQ(page(), frame->ui().tsLogin);
    EXPECT_EQ(frame->ui().edtUsername->text(), QStringLiteral("demo"));
    EXPECT_TRUE(frame->ui().edtPassword->text().isEmpty());

    // After a sign-in and a logout the old account's figures are gone, and
    // a wrong password still fails visibly.
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    ASSERT_TRUE(session().PortalInitialized);
    frame->PortalStartupTimer();
    ASSERT_FALSE(frame->ui().lblAccountStorage->text().isEmpty());
    test::messages().expect(QStringLiteral("logout"), IDYES);
    frame->ui().tbnLogout->click();
    for (QLabel* figure : {frame->ui().lblAccountFriendlyName, frame->ui().lblAccountMembers,
                           frame->ui().lblAccountStorage})
        EXPECT_TRUE(figure->text().isEmpty())
            << figure->objectName().toStdString() << ": " << figure->text().toStdString();
    EXPECT_FALSE(frame->ui().gbAccount->isVisibleTo(frame));
    typeLogin(QStringLiteral("demo"), QStringLiteral("still wrong"));
    EXPECT_EQ(loginResult(), QStringLiteral("LOGIN FAILED"));
    EXPECT_FALSE(noInternetShown());
    EXPECT_FALSE(frame->ui().gbAccount->isVisibleTo(frame));
    EXPECT_TRUE(frame->ui().lblAccountFriendlyName->text().isEmpty());
    EXPECT_EQ(frame->ui().edtUsername->text(), QStringLiteral("demo"));
}

// Names take the free width; widths the user set survive the next sign-in.
TEST_F(E2ePortalFrame, NameColumnsTakeTheFreeWidthAndKeepTheUsersWidths)
{
    start();
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    frame->PortalStartupTimer();
    QTreeView* files = frame->Portal()->view(PortalTree::Files);
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(test::processEventsUntil([&] { return files->viewport()->width() > 300; }));
    QHeaderView* header = files->header();
    EXPECT_EQ(header->length(), files->viewport()->width()) << "no empty space beside the columns";
    EXPECT_GE(header->sectionSize(0), files->viewport()->width() - header->sectionSize(1) -
                                          header->sectionSize(2) - header->sectionSize(3));

    // The account page's names are not cut.
    frame->ui().tcMain->setCurrentIndex(3);
    QTreeView* items = frame->Portal()->view(PortalTree::Items);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return items->isVisible() && items->viewport()->width() > 100; }));
    const PortalItemsModel* rows = frame->Portal()->vstItems();
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QString name = rows->record(r).Name;
        EXPECT_GE(items->header()->sectionSize(0), items->fontMetrics().horizontalAdvance(name))
            << name.toStdString();
        // Nor are the values (the account's web addresses).
        const QString value = rows->record(r).Value;
        EXPECT_GE(items->header()->sectionSize(1), items->fontMetrics().horizontalAdvance(value))
            << value.toStdString();
    }
    frame->ui().tcMain->setCurrentIndex(0);

    header->resizeSection(3, 160);
    test::messages().expect(QStringLiteral("logout"), IDYES);
    frame->ui().tbnLogout->click();
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    frame->PortalStartupTimer();
    files = frame->Portal()->view(PortalTree::Files);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return files->isVisible() && files->viewport()->width() > 300; }));
    EXPECT_EQ(files->header()->sectionSize(3), 160);
    EXPECT_EQ(files->header()->length(), files->viewport()->width());
}

TEST_F(E2ePortalFrame, UnreachableServiceShowsTheConnectionStrip)
{
    start(QStringLiteral("127.0.0.1:%1").arg(test::closedLocalPort()));
    startUp();
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    EXPECT_EQ(session().PortalSignInFailure, SignInFailure::Unreachable);
    EXPECT_EQ(loginResult(), QStringLiteral("LOGIN FAILED"));
    EXPECT_TRUE(noInternetShown());
}

// A proxy that does not answer looks like an unreachable service.
TEST_F(E2ePortalFrame, DeadProxyShowsTheConnectionStrip)
{
    test::ProxyEnvironment proxy;
    proxy.set("https_proxy", QStringLiteral("http://127.0.0.1:%1").arg(test::closedLocalPort()));
    // Straight to the service the name would work.
    test::PrivateHostsEntry hosts(test::kProxiedHostName);
    start(test::kProxiedHostName);
    startUp();
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    EXPECT_EQ(session().PortalSignInFailure, SignInFailure::Unreachable);
    EXPECT_EQ(loginResult(), QStringLiteral("LOGIN FAILED"));
    EXPECT_TRUE(noInternetShown());
    EXPECT_EQ(requests(), QStringList());
}

// A refused certificate or proxy still leaves the portal out of reach, and
// the strip names it under its own words: after Login and at start-up.
TEST_F(E2ePortalFrame, ARefusedCertificateIsNamedUnderTheConnectionStrip)
{
    start({}, test::ServerCertificate::Expired);
    startUp();
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    EXPECT_EQ(session().PortalSignInFailure, SignInFailure::Unreachable);
    EXPECT_EQ(loginResult(), QStringLiteral("LOGIN FAILED"));
    EXPECT_TRUE(noInternetShown());
    EXPECT_EQ(
        stripLines(),
        QStringList({kNoInternet, QStringLiteral("The certificate of 127.0.0.1 has expired.")}));
}

TEST_F(E2ePortalFrame, ARefusingProxyIsNamedUnderTheConnectionStripAtStartUp)
{
    test::ConnectProxy proxy(test::kProxiedHostName);
    ASSERT_TRUE(proxy.listening());
    proxy.requireCredentials("agent", "s3cret");
    test::ProxyEnvironment environment;
    environment.set("https_proxy", proxy.url());
    test::credentials().write(portalCredentialKey(QStringLiteral("demo")), kDemoPassword);
    TrySaveTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"),
                    QStringLiteral("[Settings]\r\nUserName=demo\r\n"));
    start(test::kProxiedHostName);
    startUp();
    EXPECT_EQ(session().PortalSignInFailure, SignInFailure::Unreachable);
    EXPECT_EQ(page(), frame->ui().tsLogin);
    EXPECT_TRUE(noInternetShown());
    EXPECT_EQ(
        stripLines(),
        QStringList({kNoInternet,
                     QStringLiteral("The proxy 127.0.0.1 asks for a user name and password.")}));
    // A later failure of another kind leaves no stale cause.
    environment.set("https_proxy",
                    QStringLiteral("http://127.0.0.1:%1").arg(test::closedLocalPort()));
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    EXPECT_TRUE(noInternetShown());
    EXPECT_EQ(stripLines(), QStringList({kNoInternet}));
}

// A proxy set for http alone leaves the portal's https without one; where
// the proxy alone reaches the service, the strip says so, after Refresh and
// after Login.
TEST_F(E2ePortalFrame, AProxyForHttpAloneIsNamedUnderTheConnectionStrip)
{
    // Straight to the name nothing listens; through the proxy the service does.
    test::PrivateHostsEntry hosts(test::kProxiedHostName, "127.0.0.2");
    if (!hosts.active())
        GTEST_SKIP() << "no private hosts entry here";
    test::ConnectProxy proxy(test::kProxiedHostName);
    ASSERT_TRUE(proxy.listening());
    test::ProxyEnvironment environment;
    environment.set("https_proxy", proxy.url());
    start(test::kProxiedHostName);
    signIn();
    environment.set("https_proxy", QString());
    environment.set("http_proxy", proxy.url());
    const QString hint =
        QStringLiteral(" is set, but no proxy is set for https (https_proxy or all_proxy).");
    // The transport's own words first, then the hint.
    const auto stripSays = [&](const QString& variable) {
        const QStringList lines = stripLines();
        ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines[0], kNoInternet);
        EXPECT_TRUE(lines[1].endsWith(u'.' + QString(u' ') + variable + hint))
            << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("onnect"))) << lines[1].toStdString();
        EXPECT_TRUE(frame->Portal()->transport().lastResult().errorText.contains(variable +
                                                                                 hint.chopped(1)))
            << frame->Portal()->transport().lastResult().errorText.toStdString();
    };

    frame->ui().tbnRefresh->click();
    EXPECT_EQ(session().PortalSignInFailure, SignInFailure::Unreachable);
    EXPECT_EQ(loginResult(), QStringLiteral("LOGIN FAILED"));
    stripSays(QStringLiteral("http_proxy"));
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    EXPECT_EQ(session().PortalSignInFailure, SignInFailure::Unreachable);
    stripSays(QStringLiteral("http_proxy"));
    EXPECT_EQ(loginCause(), QString()) << "the strip says it";
    // The upper-case variable is named as it is written.
    environment.set("http_proxy", QString());
    environment.set("HTTP_PROXY", proxy.url());
    typeLogin(QStringLiteral("demo"), kDemoPassword);
    EXPECT_EQ(session().PortalSignInFailure, SignInFailure::Unreachable);
    stripSays(QStringLiteral("HTTP_PROXY"));
}

TEST_F(E2ePortalFrame, SavedCredentialsSignInAtStartUp)
{
    test::credentials().write(portalCredentialKey(QStringLiteral("demo")), kDemoPassword);
    TrySaveTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"),
                    QStringLiteral("[Settings]\r\nUserName=demo\r\n"));
    start();
    startUp();
    EXPECT_TRUE(session().PortalInitialized);
    EXPECT_EQ(page(), frame->ui().tsMain);
    const QStringList sent = requests();
    EXPECT_TRUE(sent.contains(QStringLiteral("GET /oauth/token")));
    EXPECT_TRUE(sent.contains(QStringLiteral("GET /v2/accounts/4711/groups/8801/files")));

    // Refresh signs in again and reloads the folders.
    frame->RefreshClick();
    const QStringList again = requests();
    EXPECT_EQ(again.count(QStringLiteral("GET /oauth/token")), 1);
    EXPECT_TRUE(again.contains(QStringLiteral("GET /v2/accounts/4711/groups/8801/files")));
    EXPECT_EQ(frame->Portal()->vstFolders()->rowCount(), 3);
}

// The share commands of the frame reach the client's share operations.
TEST_F(E2ePortalFrame, ShareResendButtonResendsTheSelectedShare)
{
    start();
    signIn();
    selectAlicesShare();
    ASSERT_TRUE(frame->ui().tbnShare_Resend->isEnabled());
    requests();

    const size_t mailsBefore = emu->outbox().size();
    test::dialogs().expect(QStringLiteral("frmPortalMsg"), [](QDialog&) { return 1; });
    // The status after the request stays a while; counted, not waited for.
    QList<int> waits;
    setPortalWaitHook([&waits](int ms) { waits.append(ms); });
    frame->ui().tbnShare_Resend->click();
    setPortalWaitHook(nullptr);
    EXPECT_EQ(waits, QList<int>({3000}));
    const QStringList sent = requests();
    ASSERT_EQ(sent.filter(QStringLiteral("PUT ")).size(), 1) << sent.join(u'\n').toStdString();
    EXPECT_TRUE(sent.filter(QStringLiteral("PUT "))[0].contains(QStringLiteral("/shares/")));
    EXPECT_EQ(emu->outbox().size(), mailsBefore + 1);
}

// Columns are wide enough for their texts in the frame's font (a large
// file's size, a date, a long name); a width the user set stays.
TEST_F(E2ePortalFrame, ColumnsFitTheirTextsAndKeepTheUsersWidths)
{
    start();
    owner->resize(1280, 800);
    signIn();
    QTreeView* files = frame->Portal()->view(PortalTree::Files);
    ASSERT_TRUE(test::processEventsUntil([&] { return files->viewport()->width() > 600; }));
    TRecFile big;
    big.FileID = 901;
    big.Name = QStringLiteral("Scans 2023.zip");
    big.Size = 3145728000;
    big.LastModified = QDateTime(QDate(2026, 12, 31), QTime(23, 59)).toSecsSinceEpoch();
    big.UploadedName = QStringLiteral("Dana Demo (Harbourview Tax)");
    frame->Portal()->vstFiles()->setRows({big});
    QHeaderView* header = files->header();
    const auto whole = [&](int c) {
        return header->sectionSize(c) >=
               static_cast<const QAbstractItemView*>(files)->sizeHintForColumn(c);
    };
    EXPECT_TRUE(test::processEventsUntil([&] { return whole(1) && whole(2) && whole(3); }))
        << header->sectionSize(1) << " " << header->sectionSize(2) << " " << header->sectionSize(3);
    EXPECT_EQ(header->length(), files->viewport()->width()) << "the name takes what is left";

    // The user's width survives the next reload, even when it cuts.
    header->resizeSection(1, 30);
    frame->Portal()->vstFiles()->setRows({big});
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(1), 30);
}

// A click on the Share button opens one share dialog, on the label as
// beside it on its coloured panel.
TEST_F(E2ePortalFrame, OneClickOnShareOpensOneShareDialog)
{
    start();
    signIn();
    TRaRavadu* p = frame->Portal();
    p->selectionModel(PortalTree::Folders)
        ->setCurrentIndex(p->vstFolders()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(frame->ui().urlFolder_Share->isEnabled());
    for (QWidget* target : {static_cast<QWidget*>(frame->ui().urlFolder_Share),
                            static_cast<QWidget*>(frame->ui().pnlShareButton)}) {
        int opened = 0;
        test::dialogs().expect(QStringLiteral("frmPortalAddShare"), [&](QDialog&) {
            ++opened;
            return 0;
        });
        const QPointF at(2, 2);
        const QPointF global = target->mapToGlobal(at);
        QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(target, &down);
        QApplication::sendEvent(target, &up);
        EXPECT_EQ(opened, 1) << target->objectName().toStdString();
    }
}

// Reloading the share list leaves nothing selected: the commands that need a
// share are off, whichever way the list came back.
TEST_F(E2ePortalFrame, ShareCommandsFollowTheListAfterEachReload)
{
    start();
    signIn();
    TRaRavadu* p = frame->Portal();
    const struct {
        const char* what;
        std::function<void()> reload;
    } cases[] = {
        {"the same folder again", [p] { p->LoadSharesFromSelectedFolder(true); }},
        {"the last share deleted",
         [this] {
             test::messages().expect(
                 QStringLiteral("Are you sure you want to delete the selected Share?"), IDYES);
             // The status after the request stays a while; not spent here.
             setPortalWaitHook([](int) {});
             frame->ui().tbnShare_Delete->click();
             setPortalWaitHook(nullptr);
         }},
    };
    for (const auto& c : cases) {
        selectAlicesShare();
        for (QToolButton* b :
             {frame->ui().tbnShare_Edit, frame->ui().tbnShare_Delete, frame->ui().tbnShare_Resend})
            ASSERT_TRUE(b->isEnabled()) << c.what;
        c.reload();
        EXPECT_TRUE(p->GetSelectedShares().isEmpty()) << c.what;
        for (QToolButton* b :
             {frame->ui().tbnShare_Edit, frame->ui().tbnShare_Delete, frame->ui().tbnShare_Resend})
            EXPECT_FALSE(b->isEnabled()) << c.what << ": " << b->objectName().toStdString();
        for (const char* item : {"pmiShare_Edit", "pmiShare_Delete", "pmiShare_Resend"})
            EXPECT_FALSE(frame->action(QLatin1String(item))->isEnabled()) << c.what << ": " << item;
    }
}

// A burst of keys reaches a filter box whole, also keys that come while the
// list reloads, and the list follows the whole text.
TEST_F(E2ePortalFrame, FastTypingReachesTheFilterWhole)
{
    start();
    signIn();
    const struct {
        int tab;
        QLineEdit* Ui::PortalFme::*edit;
        QString (TRaRavadu::*filter)() const;
    } cases[] = {
        {0, &Ui::PortalFme::edtFolderFilter, &TRaRavadu::FolderFilter},
        {2, &Ui::PortalFme::edtGuestFilter, &TRaRavadu::GuestFilter},
    };
    owner->activateWindow();
    for (const auto& c : cases) {
        frame->ui().tcMain->setCurrentIndex(c.tab);
        QLineEdit* edit = frame->ui().*c.edit;
        const int width = edit->width();
        const QList<int> panes = frame->ui().splMain->sizes();
        const std::string name = edit->objectName().toStdString();
        edit->setFocus();
        ASSERT_TRUE(test::processEventsUntil([&] { return QApplication::focusWidget() == edit; }))
            << name;
        const auto filtered = [&](const QString& text) {
            return test::processEventsUntil(
                [&] { return (frame->Portal()->*c.filter)() == text && !frame->IsBusy(); });
        };

        postTyping(QStringLiteral("oka"));
        EXPECT_TRUE(filtered(QStringLiteral("oka"))) << name << ": " << edit->text().toStdString();

        // More keys while the list reloads.
        bool typedWhileBusy = false;
        frame->OnChange = [&](QObject*) {
            if (frame->IsBusy() && !typedWhileBusy) {
                typedWhileBusy = true;
                postTyping(QStringLiteral("or"));
            }
        };
        postTyping(QStringLiteral("f"));
        EXPECT_TRUE(filtered(QStringLiteral("okafor")))
            << name << ": " << edit->text().toStdString();
        frame->OnChange = nullptr;
        EXPECT_TRUE(typedWhileBusy) << name;
        EXPECT_EQ(edit->text(), QStringLiteral("okafor")) << name;
        EXPECT_EQ(edit->cursorPosition(), 6) << name;
        EXPECT_EQ(QApplication::focusWidget(), edit) << name;
        EXPECT_EQ(edit->width(), width) << name << ": the box keeps its width";
        EXPECT_EQ(frame->ui().splMain->sizes(), panes) << name << ": the panes stay";
    }
}

} // namespace
} // namespace qs
