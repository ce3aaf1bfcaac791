// The share commands through their dialogs, driven by the modal runner's
// script, judged by the emulator's request log and outbox.
#include "PortalFrameSupport.h"
#include "ShareFixture.h"
#include "support/ChildWidget.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "platform/Clock.h"
#include "portal/ui/PortalShareDialogs.h"
#include "portal/ui/PortalShareForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeView>

namespace qs {
namespace {

using test::child;

using nlohmann::json;
using test::dialogs;
using test::messages;

// Every Qt message text captured while the fixture's handler is installed lands in this one
// function-local list, which outlives each test. SetUp clears it, so a test reads only its own
// messages. The password test scans it for the typed secret.
QStringList& qtLog()
{
    static QStringList lines;
    return lines;
}

// Keeps only the text and drops the type and context. It never forwards to the handler it
// replaced, so while a test runs, Qt messages reach only qtLog().
void keepQtMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    qtLog().append(text);
}

// Adds Qt-message capture on top of ShareFixture, plus helpers that drive a TfrmPortalAddShare
// from inside a scripted dialog handler.
class E2ePortalShareDialogs : public test::ShareFixture {
protected:
    void SetUp() override
    {
        ShareFixture::SetUp();
        // Cleared before the handler goes in, so nothing from an earlier test is counted.
        qtLog().clear();
        // The replaced handler is kept so TearDown can put it back.
        m_previous = qInstallMessageHandler(keepQtMessage);
    }
    void TearDown() override
    {
        // The base teardown runs while capture is still on, so messages it emits also go to
        // qtLog(). The old handler is restored only after it.
        ShareFixture::TearDown();
        qInstallMessageHandler(m_previous);
    }

    // Shows the dialog as the modal run would, so its lists fill.
    static TfrmPortalAddShare& opened(QDialog& d)
    {
        // Callers must pass only the dialog the runner opened for "frmPortalAddShare", because the
        // cast below is unchecked.
        d.show();
        ProcessPendingMessages();
        return static_cast<TfrmPortalAddShare&>(d);
    }
    static void check(TfrmPortalAddShare& d, const QString& email, bool on = true)
    {
        // Scans the guest rows for an exact Email match and sets column 0's check state through
        // the model. The dialog's guest count label and OK button then react, as the share test
        // shows. A missing address is a non-fatal failure, and the test goes on.
        PortalGuestsModel* m = d.portal().vstGuests();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->record(r).Email == email) {
                m->setData(m->index(r, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
                return;
            }
        ADD_FAILURE() << "no guest " << email.toStdString();
    }
    static int press(QDialog& d)
    {
        // Resetting the result first means the value returned reflects this click alone. If OK's
        // handler refuses and keeps the dialog open, the result stays 0 (Rejected) instead of an
        // earlier Accepted.
        d.setResult(0);
        child<QPushButton>(d, "btnOK")->click();
        return d.result();
    }
    // The share-e-mail confirmation: checks whom it names, types the
    // message and answers.
    void expectConfirmation(const QString& sendTo, const QString& message, int answer)
    {
        // The handler captures by value because the runner calls it later, after this function has
        // returned. The message is typed even when the answer is Rejected, and then OK is not
        // clicked.
        dialogs().expect(QStringLiteral("frmPortalMsg"), [=](QDialog& d) {
            EXPECT_EQ(child<QLabel>(d, "lblGuest")->text(), sendTo);
            child<QPlainTextEdit>(d, "memMessage")->setPlainText(message);
            if (answer == QDialog::Accepted)
                return press(d);
            return int(QDialog::Rejected);
        });
    }

private:
    // Whatever handler was active before SetUp. It stays nullptr if that was Qt's default, and
    // reinstalling nullptr brings the default back.
    QtMessageHandler m_previous = nullptr;
};

// Tab runs in reading order: the guest list right after its buttons, the
// folder's shares after the share's settings, OK and Cancel last. The lists'
// names and dates show whole.
TEST_F(E2ePortalShareDialogs, NewShareTabsInReadingOrderAndShowsWholeTexts)
{
    start();
    selectFolder(QStringLiteral("Clients/Okafor, Tomas"));
    // The expectation must be registered before AddFolderShare below opens the dialog, because the
    // runner answers the modal dialog from this script.
    dialogs().expect(QStringLiteral("frmPortalAddShare"), [&](QDialog& dlg) {
        // A larger font than the columns' widths were laid out for, as at
        // 150% or with a large system font: the test font fits them anyway.
        QFont large = dlg.font();
        // A font 1.5 times the dialog's own. The column-width check further down must still hold
        // at this size.
        large.setPointSizeF(large.pointSizeF() * 1.5);
        dlg.setFont(large);
        TfrmPortalAddShare& d = opened(dlg);
        d.activateWindow();
        QTreeView* guests = d.portal().view(PortalTree::Guests);
        QTreeView* shares = d.portal().view(PortalTree::Shares);
        // QApplication::focusWidget() reports focus only within the active window, so the Tab walk
        // waits until the dialog is active.
        EXPECT_TRUE(test::processEventsUntil([&] { return d.isActiveWindow(); }));
        // If a list is missing, the test records a failure and rejects, so the command still
        // returns.
        if (!guests || !shares || !shares->isVisible()) {
            ADD_FAILURE() << "the guest list and the folder's one share show";
            return int(QDialog::Rejected);
        }
        auto* filter = child<QLineEdit>(d, "edtGuestFilter");
        filter->setFocus(Qt::TabFocusReason);
        QStringList order;
        // Focus starts on the filter, so the `order.isEmpty()` condition forces at least one Tab.
        // The loop ends when focus wraps back to the filter, or after 30 presses if it never does.
        // The last entry recorded is therefore edtGuestFilter.
        for (int i = 0; i < 30 && (order.isEmpty() || QApplication::focusWidget() != filter); ++i) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            QApplication::sendEvent(QApplication::focusWidget(), &tab);
            order << QApplication::focusWidget()->objectName();
        }
        const QString round = order.join(u' ');
        // The guest list must be the very next Tab stop after the refresh button. The folder's
        // shares must likewise follow btnAdvanced.
        EXPECT_EQ(order.indexOf(QStringLiteral("vstGuests")),
                  order.indexOf(QStringLiteral("tbnRefreshGuests")) + 1)
            << round.toStdString();
        EXPECT_EQ(order.indexOf(QStringLiteral("vstShares")),
                  order.indexOf(QStringLiteral("btnAdvanced")) + 1)
            << round.toStdString();
        // The final two stops are Cancel and then the wrap to the filter, so Cancel is the last
        // control in the cycle.
        EXPECT_EQ(order.mid(order.size() - 2), (QStringList{"btnCancel", "edtGuestFilter"}))
            << round.toStdString();

        // "Greenleaf Bakery Ltd", the guests' e-mail addresses and the share's
        // expiry date and time; every column, the last one too.
        ProcessPendingMessages();
        // Each visible column must be at least as wide as the view's size hint for that column,
        // which is its widest content. Hidden columns are skipped.
        for (QTreeView* list : {guests, shares}) {
            QHeaderView* header = list->header();
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                // sizeHintForColumn is public only on QAbstractItemView, so the cast reaches the
                // tree's override through the base.
                EXPECT_GE(header->sectionSize(c),
                          static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c))
                    << list->objectName().toStdString() << " column " << c;
            }
        }
        // Rejected, so nothing is shared.
        return int(QDialog::Rejected);
    });
    client->AddFolderShare();
}

TEST_F(E2ePortalShareDialogs, ShareWithThreeGuestsSendsThreeSharesAndTheirPermissions)
{
    start();
    // The returned folder id is used to build the expected /shares URL.
    const qint32 templates = selectFolder(QStringLiteral("Templates"));
    // Drains the request log so the requests read later come only from the share command.
    requests();
    dialogs().expect(QStringLiteral("frmPortalAddShare"), [&](QDialog& dlg) {
        TfrmPortalAddShare& d = opened(dlg);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("New Share"));
        // OK stays disabled until at least one guest is checked.
        EXPECT_FALSE(child<QPushButton>(d, "btnOK")->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(d, "cbxSendEmail")->isChecked());
        EXPECT_FALSE(child<QWidget>(d, "pnlShares")->isVisible()) << "Templates has no shares";
        EXPECT_EQ(d.portal().vstGuests()->rowCount(), 3);
        check(d, QStringLiteral("alice.brandt@example.com"));
        // One checked guest gives the singular label; three give the plural.
        EXPECT_EQ(child<QLabel>(d, "lblGuests")->text(), QStringLiteral("Share with 1 Guest"));
        EXPECT_TRUE(child<QPushButton>(d, "btnOK")->isEnabled());
        check(d, QStringLiteral("t.okafor@example.com"));
        check(d, QStringLiteral("office@greenleaf.example"));
        EXPECT_EQ(child<QLabel>(d, "lblGuests")->text(), QStringLiteral("Share with 3 Guests"));
        // With permissions on, each created share should be followed by its grant requests.
        child<QCheckBox>(d, "cbxPermissions")->setChecked(true);
        return press(d);
    });
    // Three guests are checked, so the confirmation names "Multiple Guests" rather than one
    // address.
    expectConfirmation(QStringLiteral("Send To:  Multiple Guests"),
                       QStringLiteral("Hello\nSecond line"), QDialog::Accepted);
    client->AddFolderShare();

    const QStringList r = requests();
    const QString post =
        QStringLiteral("POST ") + base() + QString::number(templates) + QStringLiteral("/shares");
    // One POST per checked guest.
    EXPECT_EQ(r.count(post), 3);
    // Each creation is followed by the grants on the folder's two files.
    for (int i = 0, at = r.indexOf(post); i < 3; ++i, at = r.indexOf(post, at + 1)) {
        ASSERT_GE(at, 0);
        ASSERT_LT(at + 3, r.size());
        EXPECT_TRUE(r[at + 2].endsWith(QStringLiteral("/permission")) &&
                    r[at + 3].endsWith(QStringLiteral("/permission")))
            << r.join(u'\n').toStdString();
    }
    const json outbox = emu->outbox();
    ASSERT_EQ(outbox.size(), 3u);
    for (const json& mail : outbox)
        EXPECT_EQ(mail["message"], "Hello Second line ");
    EXPECT_TRUE(progress.contains(QStringLiteral("Multiple emails sent.")));
    // Only one 3000 wait, because the status is shown once at the end rather than once per share.
    EXPECT_EQ(waits, QList<int>{3000}) << "the status shows once, at the end";
    EXPECT_EQ(client->vstShares()->rowCount(), 3);
}

TEST_F(E2ePortalShareDialogs, CancelledConfirmationStillSharesWithoutEmail)
{
    start();
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    requests();
    // One guest is checked, so the confirmation below names that guest.
    dialogs().expect(QStringLiteral("frmPortalAddShare"), [&](QDialog& dlg) {
        TfrmPortalAddShare& d = opened(dlg);
        check(d, QStringLiteral("t.okafor@example.com"));
        return press(d);
    });
    // An empty message, and the confirmation is cancelled.
    expectConfirmation(QStringLiteral("Send To:  Tomas Okafor <t.okafor@example.com>"), QString(),
                       QDialog::Rejected);
    client->AddFolderShare();
    requests();
    // logged() returns the request entries matching the method and path, each with its body.
    const auto posts = logged("POST", "/shares");
    ASSERT_EQ(posts.size(), 1u);
    // Cancelling the confirmation still creates the share, but with suppressEmail set to 1.
    EXPECT_EQ(json::parse(posts[0]["body"].get<std::string>())["suppressEmail"], 1);
    EXPECT_TRUE(emu->outbox().empty());
    // The share exists on the emulator even though no mail went out.
    EXPECT_FALSE(shareOnService(internal, "t.okafor@example.com").is_null());

    // No folder selected: told so, nothing opened.
    client->selectionModel(PortalTree::Folders)->clear();
    // With no folder selected, only this message box is expected. No add-share dialog is scripted.
    messages().expect(QStringLiteral("You must first select a folder to share."), IDOK,
                      QStringLiteral("Folder Not Selected"));
    client->AddFolderShare();
}

TEST_F(E2ePortalShareDialogs, NewShareRefusalsInOrder)
{
    start();
    selectFolder(QStringLiteral("Clients/Greenleaf Bakery"));
    requests();
    // Typed with surrounding spaces later, to check trimming and that the secret never reaches the
    // ini file or the Qt log.
    const QString secret = QStringLiteral("Fold3r-Secret");
    dialogs().expect(QStringLiteral("frmPortalAddShare"), [&](QDialog& dlg) {
        TfrmPortalAddShare& d = opened(dlg);
        EXPECT_TRUE(child<QWidget>(d, "pnlShares")->isVisible());
        // The folder's own shares: no folder, password or upload column.
        auto* shares = child<QTreeView>(d, "vstShares");
        for (int column : {3, 4, 5})
            EXPECT_TRUE(shares->isColumnHidden(column)) << column;
        EXPECT_FALSE(shares->isColumnHidden(1));
        // The folder already has a share, so the panel listing it shows and gbShareWith does not.
        EXPECT_FALSE(child<QWidget>(d, "gbShareWith")->isVisible());
        EXPECT_EQ(child<QLabel>(d, "lblPassword")->text(),
                  QStringLiteral("No password will be used."));
        check(d, QStringLiteral("t.okafor@example.com"));
        check(d, QStringLiteral("office@greenleaf.example"));

        // An expiry one minute ago: no e-mail, "Expired", refused.
        const QDateTime past = clock().now().addSecs(-60);
        // The expiry box is checked before the date and time are set to 60 seconds ago. That past
        // expiry disables and clears the send-email box and shows lblExpired.
        child<QCheckBox>(d, "cbxExpiryDate")->setChecked(true);
        child<QDateEdit>(d, "dtExpiryDate")->setDate(past.date());
        child<QTimeEdit>(d, "dtExpiryTime")->setTime(past.time());
        EXPECT_FALSE(child<QCheckBox>(d, "cbxSendEmail")->isEnabled());
        EXPECT_FALSE(child<QCheckBox>(d, "cbxSendEmail")->isChecked());
        EXPECT_TRUE(child<QLabel>(d, "lblExpired")->isVisible());

        // The existing share comes first, then the date.
        messages().expect(
            QStringLiteral("The folder has already been shared with the following Guest email:\n\n"
                           "office@greenleaf.example"),
            IDOK, QStringLiteral("Share Already Exists"));
        // The duplicate-guest refusal comes before the date check. Each press must not accept, and
        // each expects exactly one queued box.
        EXPECT_NE(press(d), int(QDialog::Accepted));
        // Unchecking the already-shared guest lets the next press reach the expiry check.
        check(d, QStringLiteral("office@greenleaf.example"), false);
        messages().expect(QStringLiteral("Please enter a valid expiration date."), IDOK,
                          QStringLiteral("Invalid Expiry Date"));
        EXPECT_NE(press(d), int(QDialog::Accepted));
        // Unchecking the expiry re-enables send-email but does not re-check it. That is why
        // SendEmail is still false after the dialog.
        child<QCheckBox>(d, "cbxExpiryDate")->setChecked(false);
        EXPECT_TRUE(child<QCheckBox>(d, "cbxSendEmail")->isEnabled());
        EXPECT_FALSE(child<QLabel>(d, "lblExpired")->isVisible());

        // The folder password, typed in password mode.
        dialogs().expect(QStringLiteral("frmPortalAdvanced"), [&](QDialog& a) {
            auto* edit = child<QLineEdit>(a, "edtPassword");
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            child<QCheckBox>(a, "cbxPassword")->setChecked(true);
            // Two leading spaces and one trailing space around the secret, which the result must
            // drop.
            edit->setText(QStringLiteral("  ") + secret + QStringLiteral(" "));
            return press(a);
        });
        // btnAdvanced opens the nested frmPortalAdvanced dialog, whose handler was registered just
        // above.
        child<QPushButton>(d, "btnAdvanced")->click();
        EXPECT_EQ(child<QLabel>(d, "lblPassword")->text(),
                  QStringLiteral("Folder Password will be used."));
        return press(d);
    });
    // NewShareDialog is called directly rather than through AddFolderShare, so the collected
    // shares reach the test before the sharing core runs on them.
    TRecShare tmpl;
    tmpl.FolderID = client->GetSelectedFolder().FileID;
    tmpl.FolderName = client->GetSelectedFolder().Name;
    TRecShares shares;
    // True when the dialog was accepted. It fills one share per checked guest.
    ASSERT_TRUE(NewShareDialog(nullptr, tmpl, shares, client.get()));
    ASSERT_EQ(shares.size(), 1);
    EXPECT_EQ(shares[0].Email, QStringLiteral("t.okafor@example.com"));
    EXPECT_EQ(shares[0].GuestName, QStringLiteral("Tomas Okafor"));
    EXPECT_EQ(shares[0].Password, secret) << "trimmed";
    // The expiry box was unchecked, so no expiry date is kept.
    EXPECT_EQ(shares[0].DateExpire, 0);
    EXPECT_FALSE(shares[0].SendEmail) << "the past expiry cleared it";

    client->AddFolderShareCore(shares);
    client.reset(); // writes RaRavadu.ini
    QString ini;
    TryLoadTextFile(GetDataRootPath() + QStringLiteral("/RaRavadu.ini"), ini);
    EXPECT_FALSE(ini.contains(secret));
    // Every Qt message captured during the test, including those from the client's destruction,
    // must be free of the secret.
    for (const QString& line : qtLog())
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

// Names from the service are text, never markup, wherever they show.
TEST_F(E2ePortalShareDialogs, ServiceNamesShowAsPlainText)
{
    // The demo seed is edited before start: one guest gets the name "<b>", and the Payroll folder
    // becomes "<i>Payroll".
    json seed = json::parse(test::PortalEmulator::demoSeed());
    for (json& guest : seed["guests"])
        if (guest["email"] == "alice.brandt@example.com")
            guest["name"] = "<b>";
    for (json& folder : seed["files"][0]["children"][1]["children"])
        if (folder["name"] == "Payroll")
            folder["name"] = "<i>Payroll";
    start(seed.dump());
    selectFolder(QStringLiteral("Clients/Greenleaf Bakery/<i>Payroll"));
    dialogs().expect(QStringLiteral("frmPortalAddShare"), [&](QDialog& dlg) {
        TfrmPortalAddShare& d = opened(dlg);
        auto* folder = child<QLabel>(d, "lblFolder");
        // shownText renders the label text under its text format. Equality with the raw name means
        // the angle brackets were shown as characters, not read as markup.
        EXPECT_EQ(test::shownText(folder->text(), folder->textFormat()),
                  QStringLiteral("<i>Payroll"));
        EXPECT_EQ(test::shownText(folder->toolTip()),
                  QStringLiteral("Clients/Greenleaf Bakery/<i>Payroll"));
        check(d, QStringLiteral("alice.brandt@example.com"));
        // The guest tooltip must show the markup-like name literally as well.
        EXPECT_EQ(test::shownText(child<QLabel>(d, "lblGuests")->toolTip()),
                  QStringLiteral("<<b>>  alice.brandt@example.com"));
        return int(QDialog::Rejected);
    });
    client->AddFolderShare();
}

TEST_F(E2ePortalShareDialogs, EditShareRefusalsAndUploadsChange)
{
    start();
    const qint32 brandt = selectFolder(QStringLiteral("Clients/Brandt, Alice"));
    selectShares({QStringLiteral("alice.brandt@example.com")});
    requests();
    // Each row gives the name and e-mail to type, then the expected refusal text and caption. The
    // first row uses another guest's address in capitals, so the clash check ignores case.
    struct Row {
        const char* name;
        const char* email;
        const char* text;
        const char* caption;
    } refusals[] = {
        {"Alice Brandt", "T.OKAFOR@example.com",
         "You have entered an email that is already in use.", "Email Already Exists"},
        {"", "alice.brandt@example.com", "You must enter a Guest Name.", "Guest Name"},
        {"Alice Brandt", "alice.brandt-example.com", "You must enter an valid email address.",
         "Invalid Email"},
    };
    dialogs().expect(QStringLiteral("frmPortalAddShare"), [&](QDialog& dlg) {
        TfrmPortalAddShare& d = opened(dlg);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Share"));
        // Editing one share hides both the guest list and the folder's share list.
        EXPECT_FALSE(child<QWidget>(d, "pnlGuests")->isVisible());
        EXPECT_FALSE(child<QWidget>(d, "pnlShares")->isVisible());
        EXPECT_FALSE(child<QCheckBox>(d, "cbxSendEmail")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(d, "cbxPermissions")->isChecked());
        EXPECT_EQ(child<QLabel>(d, "lblPassword")->text(),
                  QStringLiteral("Guest Password will be used."));
        EXPECT_EQ(child<QLineEdit>(d, "edtName")->text(), QStringLiteral("Alice Brandt"));
        // Every row must raise its own box and keep the dialog open.
        for (const Row& row : refusals) {
            child<QLineEdit>(d, "edtName")->setText(QString::fromLatin1(row.name));
            child<QLineEdit>(d, "edtEmail")->setText(QString::fromLatin1(row.email));
            messages().expect(QString::fromLatin1(row.text), IDOK,
                              QString::fromLatin1(row.caption));
            EXPECT_NE(press(d), int(QDialog::Accepted)) << row.text;
        }
        // The guest's own address in other letters is no clash.
        child<QLineEdit>(d, "edtName")->setText(QStringLiteral("Alice Brandt"));
        child<QLineEdit>(d, "edtEmail")->setText(QStringLiteral("alice.brandt@example.com"));
        // Turning uploads off is the one change that must reach the service.
        child<QCheckBox>(d, "cbxPermissions")->setChecked(false);
        return press(d);
    });
    client->EditShare();
    QStringList r = requests();
    ASSERT_FALSE(r.isEmpty());
    // The name and address typed back are the stored ones, so no guest request precedes the share
    // PUT.
    EXPECT_TRUE(r.first().startsWith(QStringLiteral("PUT ") + base() + QString::number(brandt) +
                                     QStringLiteral("/shares/")))
        << "the unchanged guest is not sent";
    const auto grants = logged("POST", "/permission");
    // Only the sub-folder is re-granted, with permission 1 once uploads are off.
    ASSERT_EQ(grants.size(), 1u) << "the uploads change re-grants on the sub-folder only";
    EXPECT_EQ(grants[0]["query"]["permission"], "1");
    // The service's share now carries permission mask 1.
    EXPECT_EQ(shareOnService(brandt, "alice.brandt@example.com")["permission"]["mask"], 1);

    // A renamed guest is sent; unchanged uploads send no grants.
    selectShares({QStringLiteral("alice.brandt@example.com")});
    dialogs().expect(QStringLiteral("frmPortalAddShare"), [&](QDialog& dlg) {
        TfrmPortalAddShare& d = opened(dlg);
        child<QLineEdit>(d, "edtName")->setText(QStringLiteral("Alice Brandt-Lowe"));
        return press(d);
    });
    client->EditShare();
    requests();
    // Two PUTs: one for the share and one for the renamed guest.
    EXPECT_EQ(logged("PUT", "").size(), 2u);
    EXPECT_TRUE(logged("POST", "/permission").empty());
    // The session's cached guest record holds the new name after the edit.
    EXPECT_GE(session->IndexOfGuestFromEmail(QStringLiteral("alice.brandt@example.com")), 0);
    EXPECT_EQ(session
                  ->PortalGuests()[session->IndexOfGuestFromEmail(
                      QStringLiteral("alice.brandt@example.com"))]
                  .Data.Name,
              QStringLiteral("Alice Brandt-Lowe"));
}

TEST_F(E2ePortalShareDialogs, EditShareOfAGuestNotYetListedFetchesTheGuestsFirst)
{
    start();
    const qint32 brandt = selectFolder(QStringLiteral("Clients/Brandt, Alice"));
    // Another program shared the folder with a new address meanwhile.
    TRecShare other;
    other.FolderID = brandt;
    other.Email = QStringLiteral("late@example.com");
    {
        // A second client adds the share on its own. It is destroyed at the closing brace, before
        // this client reloads.
        auto second = makeClient();
        ASSERT_GT(second->RequestAddUpdateShare(other, false).ID, 0);
    }
    client->LoadSharesFromSelectedFolder(true);
    // The session does not know the new address yet.
    ASSERT_LT(session->IndexOfGuestFromEmail(QStringLiteral("late@example.com")), 0);
    selectShares({QStringLiteral("late@example.com")});
    requests();
    dialogs().expect(QStringLiteral("frmPortalAddShare"), [&](QDialog& dlg) {
        TfrmPortalAddShare& d = opened(dlg);
        // With no guest record, the name field shows the address itself.
        EXPECT_EQ(child<QLineEdit>(d, "edtName")->text(), QStringLiteral("late@example.com"));
        return press(d);
    });
    client->EditShare();
    const QStringList r = requests();
    // The command fetches the guest list before anything else and then finds the guest the service
    // made, so no guest is created.
    EXPECT_EQ(r.first(), QStringLiteral("GET /v2/accounts/4711/guests"));
    EXPECT_TRUE(logged("POST", "/guests").empty()) << "no second guest";
}

TEST_F(E2ePortalShareDialogs, ResendAsksFirst)
{
    start();
    const qint32 okafor = selectFolder(QStringLiteral("Clients/Okafor, Tomas"));
    selectShares({QStringLiteral("t.okafor@example.com")});
    requests();
    // Cancelling the confirmation sends nothing.
    expectConfirmation(QStringLiteral("Send To:  Tomas Okafor <t.okafor@example.com>"),
                       QStringLiteral("x"), QDialog::Rejected);
    client->ResendShare();
    EXPECT_TRUE(requests().isEmpty());

    expectConfirmation(QStringLiteral("Send To:  Tomas Okafor <t.okafor@example.com>"),
                       QStringLiteral("Again"), QDialog::Accepted);
    client->ResendShare();
    // Exactly one PUT, on the selected share's token key.
    EXPECT_EQ(requests(),
              QStringList{QStringLiteral("PUT ") + base() + QString::number(okafor) +
                          QStringLiteral("/shares/") + client->GetSelectedShare().TokenKey});
    // The logged entry of the PUT just read.
    const json body = json::parse(lastLog[0]["body"].get<std::string>());
    EXPECT_EQ(body["suppressEmail"], 0);
    // "Again" is sent with a trailing space, as the share dialog's messages are.
    EXPECT_EQ(body["message"], "Again ");
    // The share's existing expiry is sent back as a string, unchanged.
    EXPECT_EQ(body["dateExpire"], "1893456000000");
    ASSERT_EQ(emu->outbox().size(), 1u);
    EXPECT_TRUE(progress.contains(QStringLiteral("Share email sent to t.okafor@example.com")));
}

TEST_F(E2ePortalShareDialogs, ConfirmationTexts)
{
    struct Row {
        const char* email;
        const char* folder;
        const char* guestLine;
        const char* confirm;
        bool folderShown;
    } rows[] = {
        {"a@example.com", "Tax", "Send To:  Ann <a@example.com>",
         "Are you sure you want to send an email notification to the selected Guest?", true},
        {"  ", "  ", "Send To:  Multiple Guests",
         "Are you sure you want to send an email notification to the selected Guests?", false},
    };
    for (const Row& row : rows) {
        TRecShare s;
        // The first row has an address and a folder, so it names one guest and shows the folder.
        // The second row's address and folder are only spaces, which gives "Multiple Guests", the
        // plural question and a hidden folder label.
        s.Email = QString::fromLatin1(row.email);
        s.GuestName = QStringLiteral("Ann");
        s.FolderName = QString::fromLatin1(row.folder);
        TfrmPortalMsg d(nullptr, s);
        d.show();
        EXPECT_EQ(child<QLabel>(d, "lblGuest")->text(), QString::fromLatin1(row.guestLine));
        EXPECT_EQ(child<QLabel>(d, "lblConfirm")->text(), QString::fromLatin1(row.confirm));
        EXPECT_EQ(child<QLabel>(d, "lblFolder")->isVisible(), row.folderShown);
    }
}

} // namespace
} // namespace qs
