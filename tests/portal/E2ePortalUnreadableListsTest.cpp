// Lists whose reply comes but cannot be used, against the emulator: each
// shows its box once, whatever form the refusal takes.
#include "E2ePortalTransferFixture.h"

namespace qs {
namespace {

using namespace e2e;
using test::messages;

const QString kDenied = QStringLiteral("\n\nAccess to this item is denied.");

// A refusal as an error object, or JSON of the other kind (an object where a
// list is due, a list where a page is due): the list's box with the reason,
// for the lists that showed nothing before as for those that did. A refused
// token is the sign-in's to handle: no box.
TEST_F(E2ePortalTransfer, EveryListThatCannotBeReadShowsItsBox)
{
    start();
    selectFolder(QStringLiteral("Internal"));
    const QModelIndex internal = folderNode(QStringLiteral("Internal"));
    client->LoadGuests(true);
    ASSERT_FALSE(session->PortalGuests().isEmpty());
    const TRecGuest guest = session->PortalGuests()[0].Data;

    const QString users = QStringLiteral("Error in Loading Users. Check User Account Rights.");
    const QString shares = QStringLiteral("Error in Loading Shares. Check User Account Rights.");
    const QString folders = QStringLiteral("Error in Loading Folders. Check User Account Rights.");
    const QString accounts =
        QStringLiteral("Signing in to the Portal failed: the list of accounts could not be read.");
    const QString groups =
        QStringLiteral("Signing in to the Portal failed: the list of groups could not be read.");
    const auto signIn = [&] {
        session->PortalInitialized = false;
        client->Initialize();
    };
    const struct {
        const char* list;
        const char* match;
        const char* kind;
        std::function<void()> load;
        QString box; // empty: none
        bool signedIn;
    } cases[] = {
        {"members", "/members$", "forbidden", [&] { client->LoadUsers(true); }, users + kDenied,
         true},
        {"members", "/members$", "wrong_kind", [&] { client->LoadUsers(true); },
         users + QStringLiteral("\n\nJSON Object Failed"), true},
        {"members", "/members$", "expired_token", [&] { client->LoadUsers(true); }, {}, false},
        {"folder's shares", "/shares$", "forbidden",
         [&] { client->LoadSharesFromSelectedFolder(true); }, shares + kDenied, true},
        {"folder's shares", "/shares$", "wrong_kind",
         [&] { client->LoadSharesFromSelectedFolder(true); },
         shares + QStringLiteral("\n\nJSON Array Failed"), true},
        {"folder's shares",
         "/shares$",
         "expired_token",
         [&] { client->LoadSharesFromSelectedFolder(true); },
         {},
         false},
        {"guest's shares", "/shares$", "forbidden", [&] { client->RequestSharesFromGuest(guest); },
         shares + kDenied, true},
        {"folder's children", "/children$", "forbidden",
         [&] { client->LoadFolders(internal, true); }, folders + kDenied, true},
        {"folder's children", "/children$", "wrong_kind",
         [&] { client->LoadFolders(internal, true); }, folders, true},
        {"accounts", "^/v2/accounts$", "forbidden", signIn, accounts + kDenied, false},
        {"accounts", "^/v2/accounts$", "wrong_kind", signIn,
         accounts + QStringLiteral("\n\nJSON Array Failed"), false},
        {"groups", "/groups$", "forbidden", signIn, groups + kDenied, false},
        {"groups", "/groups$", "wrong_kind", signIn,
         groups + QStringLiteral("\n\nJSON Array Failed"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + ", " + c.kind);
        emu->injectFault({{"match", c.match}, {"verb", "GET"}, {"count", 1}, {"kind", c.kind}});
        if (!c.box.isEmpty())
            messages().expect(c.box, IDOK, QStringLiteral("Portal Error"));
        c.load();
        messages().verifyAndReset();
        bool faulted = false;
        for (const json& e : emu->readLog().entries())
            faulted = faulted || e.value("fault", std::string()) == c.kind;
        EXPECT_TRUE(faulted) << "the list was not asked for";
        EXPECT_EQ(session->PortalInitialized, c.signedIn);
        if (!session->PortalInitialized) {
            client->Initialize();
            ASSERT_TRUE(session->PortalInitialized);
            ASSERT_FALSE(session->PortalGroupID.isEmpty());
        }
        emu->clearRequestLog();
    }
}

} // namespace
} // namespace qs
