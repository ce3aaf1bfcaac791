// Guest and member commands against the emulator, driven through their
// dialogs and judged by the requests that reached it.
#include "support/PortalClientFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <iostream>

namespace qs {
namespace {

// Every expected request path in these tests starts with this account's resource.
const QString kAccount = QStringLiteral("/v2/accounts/4711");

// Sets the text of the dialog's line edit with this object name, leaving the value the dialog
// reads on OK.
void fill(QDialog& d, const char* name, const QString& text)
{
    d.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
}

// Returns d.result() after the click, so a handler given to dialogs().expect can hand it back as
// the dialog's outcome.
int pressOK(QDialog& d)
{
    d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d.result();
}

// Each test starts from the demo seed with guests and members loaded, and with the request log and
// progress emptied.
class E2ePortalPeopleOps : public test::PortalClientFixture {
protected:
    void SetUp() override
    {
        start(test::PortalEmulator::demoSeed());
        client->LoadGuests(true);
        client->LoadUsers(true);
        // The result is discarded so the requests made while loading do not show up in any test's
        // checks.
        requests();
        progress.clear();
    }
    // Looks a guest up by e-mail in column 1 of the guest list; a missing e-mail records a
    // non-fatal failure listing every e-mail and returns -1.
    int guestRow(const QString& email)
    {
        const QStringList emails = names(client->vstGuests(), {}, 1);
        const int row = static_cast<int>(emails.indexOf(email));
        EXPECT_GE(row, 0) << email.toStdString() << " in " << emails.join(u',').toStdString();
        return row;
    }
    // Looks a member up by the name in column 0 of the member list; a missing name records a
    // non-fatal failure and returns -1.
    int userRow(const QString& name)
    {
        const int row = static_cast<int>(names(client->vstUsers()).indexOf(name));
        EXPECT_GE(row, 0) << name.toStdString();
        return row;
    }
};

// Walks a guest through add, an edit with no change, an edit with only the placeholder password,
// and delete, checking the exact requests after each step.
TEST_F(E2ePortalPeopleOps, GuestAddEditDeleteThroughTheDialogs)
{
    // The demo seed holds three guests; after one is added and deleted the count is checked to be
    // three again.
    ASSERT_EQ(client->vstGuests()->rowCount(), 3);
    test::dialogs().expect(QStringLiteral("frmPortalAddGuest"), [](QDialog& d) {
        fill(d, "edtName", QStringLiteral("Jo Park"));
        fill(d, "edtEmail", QStringLiteral("jo@example.com"));
        d.findChild<QCheckBox*>(QStringLiteral("cbxPasswordEnabled"))->setChecked(true);
        return pressOK(d);
    });
    // Adding posts the guest and reads the list again; the new guest becomes the selection, and
    // because the password box was ticked a progress message names the e-mail and one 3000 ms wait
    // is recorded.
    client->AddGuest();
    EXPECT_EQ(requests(),
              (QStringList{"POST " + kAccount + "/guests", "GET " + kAccount + "/guests"}));
    EXPECT_EQ(client->GetSelectedGuest().Email, QStringLiteral("jo@example.com"));
    EXPECT_TRUE(progress.contains(QStringLiteral("Password email sent to jo@example.com")));
    EXPECT_EQ(waits, QList<int>{3000});

    // Nothing changed (a letter case of the name counts as nothing): nothing sent.
    selectRows(PortalTree::Guests, {guestRow(QStringLiteral("t.okafor@example.com"))});
    test::dialogs().expect(QStringLiteral("frmPortalAddGuest"), [](QDialog& d) {
        // Only the letter case differs from "Tomas Okafor", so the edit is treated as unchanged
        // and EditGuest sends nothing.
        fill(d, "edtName", QStringLiteral("TOMAS OKAFOR"));
        return pressOK(d);
    });
    client->EditGuest();
    EXPECT_TRUE(requests().isEmpty());

    // The placeholder password counts as a change and is left out of the request.
    selectRows(PortalTree::Guests, {guestRow(QStringLiteral("alice.brandt@example.com"))});
    // pressOK is passed as the handler itself: OK is pressed with every field as the dialog loaded
    // it.
    test::dialogs().expect(QStringLiteral("frmPortalAddGuest"), pressOK);
    client->EditGuest();
    // Read before requests(), because requests() empties the log these bodies come from.
    const QList<json> puts = bodiesOf("PUT");
    EXPECT_EQ(requests(),
              (QStringList{"PUT " + kAccount + "/guests/1", "GET " + kAccount + "/guests"}));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_FALSE(puts[0].contains("password"));
    EXPECT_EQ(puts[0]["passwordEnabled"], 1);

    // Delete: No sends nothing; Yes lists the guest's shares, then deletes it.
    const int jo = guestRow(QStringLiteral("jo@example.com"));
    // The id is taken before the delete, since the row is gone afterwards and the id builds the
    // expected paths.
    const qint32 joId = client->vstGuests()->record(jo).ID;
    selectRows(PortalTree::Guests, {jo});
    const QString question = QStringLiteral(
        "delete the Guest \"Jo Park\"?\n\nThis action will also remove all associated Shares.");
    test::messages().expect(question, IDNO, QStringLiteral("Confirm Guest Delete"));
    // Answered No: the log stays empty.
    client->DeleteSelectedGuests();
    EXPECT_TRUE(requests().isEmpty());
    test::messages().expect(question, IDYES, QStringLiteral("Confirm Guest Delete"));
    client->DeleteSelectedGuests();
    // Answered Yes: the guest's shares are listed first, then the guest is deleted, then the list
    // reloads; Jo has no shares, so no share DELETE appears between them.
    EXPECT_EQ(requests(), (QStringList{QStringLiteral("GET ") + kAccount + "/guests/" +
                                           QString::number(joId) + "/shares",
                                       QStringLiteral("DELETE ") + kAccount + "/guests/" +
                                           QString::number(joId),
                                       "GET " + kAccount + "/guests"}));
    // Gone from the session's cache too, and the list is back to the seed's three rows.
    EXPECT_EQ(session->IndexOfGuest(joId), -1);
    EXPECT_EQ(client->vstGuests()->rowCount(), 3);

    // Several guests: asked with their number.
    selectRows(PortalTree::Guests, {0, 1});
    // With two rows selected the question gives their count in place of a name.
    test::messages().expect(
        QStringLiteral(
            "delete the selected 2 Guests?\n\nThis action will also remove all associated Shares."),
        IDNO, QStringLiteral("Confirm Guest Delete"));
    client->DeleteSelectedGuests();
    EXPECT_TRUE(requests().isEmpty());
}

// Changing a guest's e-mail re-sends its cached shares under the new address and updates the
// cache; a refused update then leaves the cache as it was.
TEST_F(E2ePortalPeopleOps, GuestEmailChangeReachesTheCachedShares)
{
    // The share of "Okafor, Tomas" is in the folder cache.
    openFolder(QStringLiteral("Okafor, Tomas"), openFolder(QStringLiteral("Clients")));
    const qint32 okaforId = client->GetSelectedFolder().FileID;
    ASSERT_EQ(session->GetSharesFromFolderArray(okaforId).size(), 1);
    // Drops the requests of opening the two folders.
    requests();

    selectRows(PortalTree::Guests, {guestRow(QStringLiteral("t.okafor@example.com"))});
    test::dialogs().expect(QStringLiteral("frmPortalAddGuest"), [](QDialog& d) {
        fill(d, "edtEmail", QStringLiteral("tomas@okafor.example"));
        return pressOK(d);
    });
    client->EditGuest();
    const QStringList sent = requests();
    ASSERT_GE(sent.size(), 2);
    EXPECT_EQ(sent[0], "GET " + kAccount + "/guests/2/shares") << "listed before the guest changes";
    EXPECT_EQ(sent[1], "PUT " + kAccount + "/guests/2");
    // The guest's share goes again under the new e-mail.
    const QString shareOfOkafor =
        kAccount + "/groups/8801/files/" + QString::number(okaforId) + "/shares/";
    // escape turns the literal method and path into a prefix pattern; exactly one PUT to a share
    // of this folder is expected.
    EXPECT_EQ(
        sent.filter(QRegularExpression(u'^' + QRegularExpression::escape("PUT " + shareOfOkafor)))
            .size(),
        1)
        << sent.join(u'\n').toStdString();
    bool reshared = false;
    const json state = emu->state();
    // The emulator's own state is searched as JSON text: any share that mentions the new address
    // counts.
    for (const json& g : state["shares"])
        reshared = reshared || g.dump().find("tomas@okafor.example") != std::string::npos;
    EXPECT_TRUE(reshared) << "the service's share names the new e-mail";
    EXPECT_EQ(session->GetSharesFromFolderArray(okaforId)[0].Email,
              QStringLiteral("tomas@okafor.example"));
    EXPECT_EQ(session->PortalGuests()[session->IndexOfGuest(2)].Data.Email,
              QStringLiteral("tomas@okafor.example"));

    // A refused update leaves the cache alone.
    emu->injectFault({{"match", "/guests/2$"}, {"verb", "PUT"}, {"count", 1}, {"kind", "html500"}});
    // The guest is now found under the address the earlier edit gave it.
    selectRows(PortalTree::Guests, {guestRow(QStringLiteral("tomas@okafor.example"))});
    test::dialogs().expect(QStringLiteral("frmPortalAddGuest"), [](QDialog& d) {
        fill(d, "edtEmail", QStringLiteral("third@okafor.example"));
        return pressOK(d);
    });
    // The html500 fault makes this PUT fail, so the error box is expected before EditGuest runs.
    test::messages().expect(QStringLiteral("Error in Add/Update Guest"), IDOK,
                            QStringLiteral("Portal Error"));
    client->EditGuest();
    EXPECT_EQ(session->GetSharesFromFolderArray(okaforId)[0].Email,
              QStringLiteral("tomas@okafor.example"));
}

// Deleting a guest that has one share lists its shares, deletes that share under the group's
// files, and only then deletes the guest.
TEST_F(E2ePortalPeopleOps, DeletingAGuestDeletesItsSharesFirst)
{
    selectRows(PortalTree::Guests, {guestRow(QStringLiteral("t.okafor@example.com"))});
    test::messages().expect(QStringLiteral("delete the Guest \"Tomas Okafor\"?"), IDYES,
                            QStringLiteral("Confirm Guest Delete"));
    client->DeleteSelectedGuests();
    const QStringList sent = requests();
    ASSERT_GE(sent.size(), 3);
    EXPECT_EQ(sent[0], "GET " + kAccount + "/guests/2/shares");
    EXPECT_TRUE(sent[1].startsWith("DELETE " + kAccount + "/groups/8801/files/"))
        << sent[1].toStdString();
    EXPECT_TRUE(sent[1].contains(QStringLiteral("/shares/")));
    EXPECT_EQ(sent[2], "DELETE " + kAccount + "/guests/2");
    EXPECT_TRUE(progress.contains(QStringLiteral("Deleting Share t.okafor@example.com...")));
    // The seed's three shares drop to two on the emulator.
    EXPECT_EQ(emu->state()["shares"].size(), 2u);
}

// Adding a member is refused at a full quota and allowed below it; deleting the account creator is
// refused.
TEST_F(E2ePortalPeopleOps, MemberQuotaCreatorAndSelf)
{
    ASSERT_EQ(names(client->vstUsers()), (QStringList{"Dana Demo", "Marek Lind"}));
    // A full quota: the box names it and nothing is sent.
    emu->control("POST", "/_emulator/account", R"({"members": 2})");
    client->LoadUsers(true);
    requests();
    test::messages().expect(
        QStringLiteral("You cannot add a new User. You User quota of 2 has been reached.\n\n"
                       "Please contact Sales to increase your User quota."),
        IDOK, QStringLiteral("User Quota Reached"));
    // Two members against a quota of 2: the box gives the quota and AddUser sends nothing.
    client->AddUser();
    EXPECT_TRUE(requests().isEmpty());

    emu->control("POST", "/_emulator/account", R"({"members": 5})");
    client->LoadUsers(true);
    requests();
    test::dialogs().expect(QStringLiteral("frmPortalAddUser"), [](QDialog& d) {
        fill(d, "edtName", QStringLiteral("Lee Moss"));
        fill(d, "edtEmail", QStringLiteral("lee@harbourview.test"));
        fill(d, "edtPassword", QStringLiteral("Lee-pass-1"));
        return pressOK(d);
    });
    // Adding posts the member, reloads the members, reads the quota again, and selects the new
    // member.
    client->AddUser();
    EXPECT_EQ(requests(),
              (QStringList{"POST " + kAccount + "/members", "GET " + kAccount + "/members",
                           "GET " + kAccount + "/quota"}));
    EXPECT_EQ(client->GetSelectedUser().Name, QStringLiteral("Lee Moss"));

    // The creator alone is refused.
    selectRows(PortalTree::Users, {userRow(QStringLiteral("Dana Demo"))});
    // Dana Demo is the creator in the demo seed, so the box names that person and no DELETE is
    // sent.
    test::messages().expect(QStringLiteral("You cannot delete the Account Creator \"Dana Demo\"."),
                            IDOK, QStringLiteral("Cannot Delete User"));
    client->DeleteSelectedUsers();
    EXPECT_TRUE(requests().isEmpty());
}

// The signed-in member is recognised by user name: alone it is refused with a box, and within a
// group it is skipped without one.
TEST_F(E2ePortalPeopleOps, SignedInMemberIsKeptByUserName)
{
    // The sign-in name is a user name, not an e-mail; only the guard reads it.
    session->PortalUserName = QStringLiteral("marek.harbourview.test.31");
    selectRows(PortalTree::Users, {userRow(QStringLiteral("Marek Lind"))});
    test::messages().expect(QStringLiteral("You cannot delete the logged on User \"Marek Lind\"."),
                            IDOK, QStringLiteral("Cannot Delete User"));
    client->DeleteSelectedUsers();
    EXPECT_TRUE(requests().isEmpty());

    // In a group the creator and the signed-in member are skipped silently.
    TRecUser lee;
    lee.Name = QStringLiteral("Lee Moss");
    lee.Email = QStringLiteral("lee@harbourview.test");
    lee.Password = QStringLiteral("Lee-pass-1");
    // Lee is added by the request call directly, without a dialog, to give a third member that may
    // be deleted; a positive ID means the service accepted it.
    ASSERT_GT(client->RequestAddUpdateUser(lee).ID, 0);
    client->LoadUsers(true);
    ASSERT_EQ(client->vstUsers()->rowCount(), 3);
    requests();
    // Rows 0 to 2 select the creator, the signed-in member and Lee together.
    selectRows(PortalTree::Users, {0, 1, 2});
    test::messages().expect(QStringLiteral("delete the selected 3 Users?"), IDYES,
                            QStringLiteral("Confirm User Delete"));
    client->DeleteSelectedUsers();
    const QStringList deleted = requestsOf(QStringLiteral("DELETE"));
    ASSERT_EQ(deleted.size(), 1);
    // The single DELETE is Lee's; after the reload the list is back to the two seeded members.
    EXPECT_FALSE(deleted[0].contains(QStringLiteral("marek")));
    EXPECT_EQ(names(client->vstUsers()), (QStringList{"Dana Demo", "Marek Lind"}));
}

// Bulk-adding guests with folders passes over a known guest and a blank name, reports a refused
// row, and shares one folder between two rows whose folder names differ only in case.
TEST_F(E2ePortalPeopleOps, BulkGuestsSkipKnownAndFailedRows)
{
    auto row = [](const char* name, const char* email, const char* folder,
                  const char* password = "") {
        TRecShare s;
        s.GuestName = QString::fromUtf8(name);
        s.Email = QString::fromUtf8(email);
        s.FolderName = QString::fromUtf8(folder);
        s.Password = QString::fromUtf8(password);
        s.Uploads = true;
        return s;
    };
    const TRecShares rows{
        row("Alice again", "ALICE.BRANDT@example.com",
            "Alice 2"),                            // a known guest: no guest, no folder
        row("  ", "nobody@example.com", "Nobody"), // no name
        row("Broken", "broken@", "Broken Folder"), // the service refuses it
        row("Kim", "kim@example.com", "Shared Folder", " kim-pass-1 "),
        row("Lou", "lou@example.com", "shared folder"), // the same folder, another case
    };
    // The one expected box is the service's refusal of broken@, quoting that row's name and
    // address.
    test::messages().expect(QStringLiteral("Error in Add/Update Guest\n\nBroken <broken@>: The "
                                           "e-mail address \"broken@\" is not valid."),
                            IDOK, QStringLiteral("Portal Error"));
    client->AddMultipleGuests(rows, true, true, true);

    const QStringList posts = emu->readLog().with("POST").paths();
    const QString guests = kAccount + "/guests";
    const QString root = kAccount + "/groups/8801/files";
    // Only guest and root-folder POSTs are kept: Broken's guest, Kim's guest, Kim's folder, then
    // Lou's guest, whose "shared folder" matches the existing one and is not made again.
    QStringList created = posts;
    created.removeIf([&](const QString& p) { return p != guests && p != root; });
    EXPECT_EQ(created, (QStringList{guests, guests, root, guests}));
    EXPECT_EQ(posts.count(root), 1) << "one folder for both guests";
    const QList<json> bodies = bodiesOf("POST");
    // bodies[0] is Broken's refused guest, so bodies[1] is Kim's: the password arrives trimmed of
    // its spaces and turns passwordEnabled on, and bodies[2] is the new folder.
    EXPECT_EQ(bodies[1]["password"], "kim-pass-1");
    EXPECT_EQ(bodies[1]["passwordEnabled"], 1);
    EXPECT_EQ(bodies[2]["friendlyName"], "Shared Folder");
    // Both guests share the one folder, without password or e-mail.
    const QList<json> shares = emu->readLog().with("POST", "/shares").bodies();
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares[0]["email"], "kim@example.com");
    EXPECT_EQ(shares[1]["email"], "lou@example.com");
    for (const json& b : shares) {
        EXPECT_EQ(b["password"], "");
        EXPECT_EQ(b["suppressEmail"], 1);
        EXPECT_EQ(b["uploads"], 1);
    }
    // No status text and no progress message about a sent e-mail, matching suppressEmail in both
    // share bodies.
    EXPECT_TRUE(session->PortalStatusText.isEmpty());
    EXPECT_TRUE(progress.filter(QStringLiteral("email sent")).isEmpty());
    EXPECT_EQ(session->IndexOfGuestFromEmail(QStringLiteral("broken@")), -1);
    EXPECT_GE(session->IndexOfGuestFromEmail(QStringLiteral("lou@example.com")), 0);
    // A FileID of 0 means no folder by that name: none was made for Broken or for the known guest,
    // while the shared one is found in any letter case.
    EXPECT_EQ(client->GetFolderFromArrayEx(0, QStringLiteral("Broken Folder")).FileID, 0);
    EXPECT_EQ(client->GetFolderFromArrayEx(0, QStringLiteral("Alice 2")).FileID, 0);
    EXPECT_GT(client->GetFolderFromArrayEx(0, QStringLiteral("SHARED FOLDER")).FileID, 0);
}

// Cancel pressed on the second row's progress message ends the run after that row.
TEST_F(E2ePortalPeopleOps, BulkGuestsStopOnCancel)
{
    TRecShares rows;
    for (const char* n : {"One", "Two", "Three"}) {
        TRecShare s;
        s.GuestName = QString::fromUtf8(n);
        s.Email = QString::fromUtf8(n).toLower() + QStringLiteral("@example.com");
        rows.append(s);
    }
    // Must equal the progress message exactly, ellipsis included, or Cancel is never pressed.
    cancelOn = QStringLiteral("Adding Guest Two...");
    client->AddMultipleGuests(rows, false, false, false);
    // Two guest POSTs, for One and Two; Three is never sent, and the check below finds it missing
    // from the cache too.
    EXPECT_EQ(bodiesOf("POST").size(), 2) << "the row in progress still goes";
    EXPECT_EQ(session->IndexOfGuestFromEmail(QStringLiteral("three@example.com")), -1);
}

// Cancel pressed while the first guest's shares are being deleted: that guest is still deleted,
// and the second guest stays on the service.
TEST_F(E2ePortalPeopleOps, CancelWhileAGuestsSharesGoStopsTheRemainingGuests)
{
    selectRows(PortalTree::Guests, {guestRow(QStringLiteral("alice.brandt@example.com")),
                                    guestRow(QStringLiteral("t.okafor@example.com"))});
    test::messages().expect(QStringLiteral("delete the selected 2 Guests?"), IDYES,
                            QStringLiteral("Confirm Guest Delete"));
    cancelOn = QStringLiteral("Deleting Share alice.brandt@example.com...");
    client->DeleteSelectedGuests();
    // Judged by the emulator's state rather than by the client's cache.
    const json state = emu->state();
    QStringList left;
    for (const json& g : state["guests"])
        left.append(QString::fromStdString(g["email"].get<std::string>()));
    EXPECT_FALSE(left.contains(QStringLiteral("alice.brandt@example.com")))
        << "the guest in progress still goes";
    EXPECT_TRUE(left.contains(QStringLiteral("t.okafor@example.com")))
        << left.join(u',').toStdString();
}

// 100 rows, each with a folder shared with its guest, against lists of 25
// per page: the run reuses the lists it started with.
TEST_F(E2ePortalPeopleOps, BulkGuestsReloadTheListsOnceAtTheEnd)
{
    // The emulator is reset to the demo seed with pages of 25 entries.
    json seed = json::parse(test::PortalEmulator::demoSeed());
    seed["pageSize"] = 25;
    emu->reset(seed.dump());
    // PortalInitialized is cleared so Initialize signs in again against the reset emulator; then
    // folders and guests load and their requests are dropped.
    session->PortalInitialized = false;
    client->Initialize();
    client->LoadFolders({}, true);
    client->LoadGuests(true);
    requests();
    // More guests than one page holds (25), so the reload reads several
    // pages; a reload per row would read two pages per row, far past the
    // bound below. More rows only add requests.
    constexpr int kRows = 40;
    TRecShares rows;
    for (int i = 0; i < kRows; ++i) {
        TRecShare s;
        s.GuestName = QStringLiteral("Bulk %1").arg(i);
        s.Email = QStringLiteral("bulk%1@example.com").arg(i);
        s.FolderName = QStringLiteral("Bulk folder %1").arg(i);
        rows.append(s);
    }
    client->AddMultipleGuests(rows, true, true, false);
    const QStringList sent = requests();
    const json state = emu->state();
    // The seed's three shares plus one for each of the 40 rows.
    EXPECT_EQ(state["shares"].size(), 3u + kRows);
    const qsizetype guestPages =
        sent.filter(QRegularExpression(QStringLiteral("^GET .*/guests$"))).size();
    // Printed for the record only; the bounds below are what the test checks.
    std::cout << "bulk run of " << kRows << " rows: " << sent.size() << " requests, " << guestPages
              << " guest-list pages" << std::endl;
    // A guest, a folder, a share and the folder's (empty) content per row,
    // then one reload of the lists.
    EXPECT_LE(sent.size(), 4 * kRows + 40) << sent.mid(0, 40).join(u'\n').toStdString();
    // 3 seeded guests plus 40 new ones make 43, so (3 + 40) / 25 + 1 = 2 pages at most for one
    // reload.
    EXPECT_LE(guestPages, (3 + kRows) / 25 + 1);
    // The last one added, on the last page of the reloaded list.
    EXPECT_GE(session->IndexOfGuestFromEmail(QStringLiteral("bulk%1@example.com").arg(kRows - 1)),
              0);
}

} // namespace
} // namespace qs
