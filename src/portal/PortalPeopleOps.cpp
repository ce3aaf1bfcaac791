// Guest and member commands of the portal client, and the bulk guest run.
#include "portal/PortalCore.h"

#include "frame/ui/AppCoreForms.h"
#include "platform/MessageService.h"
#include "portal/PortalNames.h"
#include "portal/PortalPump.h"
#include "portal/net/PortalUrls.h"
#include "portal/ui/PortalAddGuestFrm.h"
#include "portal/ui/PortalAddUserFrm.h"

#include <QItemSelectionModel>

namespace qs {

namespace {

// Added to the guest delete question; DeleteGuestShares removes those shares before each guest is
// deleted.
const QString kAssociatedShares =
    QStringLiteral("This action will also remove all associated Shares.");

// Compares without regard to case, so changing only the letter case of a name or e-mail does not
// count as an edit.
bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The selected rows of a flat list, in list order.
QModelIndexList sortedRows(QItemSelectionModel* sel)
{
    // selectedRows follows selection order; sorting makes rows.first() the topmost row, which is
    // passed to GetNextGuestID or GetNextUserID.
    QModelIndexList rows = sel->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return rows;
}

// Returns the button pressed; callers compare the result with IDYES.
int ask(const QString& text, const QString& caption, QObject* owner)
{
    return showMessage(text, caption, MessageButtons::YesNo, MessageIcon::None, owner);
}

} // namespace

// Dialogs are parented to the message owner when it is a widget, and otherwise to the suite's main
// window.
QWidget* TRaRavadu::dialogOwner() const
{
    if (auto* w = qobject_cast<QWidget*>(FMessageOwner))
        return w;
    return suiteMainWindow();
}

bool TRaRavadu::isUndeletableUser(const TRecUser& AUser) const
{
    // The sign-in name may be the member's user name or its e-mail.
    const QString& me = FSession->PortalUserName;
    // With an empty sign-in name, only the creator matches, so a member with an empty e-mail or
    // user name is never taken for the signed-in one.
    return AUser.IsCreator ||
           (!me.isEmpty() && (sameText(AUser.Email, me) || sameText(AUser.Username, me)));
}

// ---- guests ------------------------------------------------------------------------

void TRaRavadu::AddGuest()
{
    // The flag stays set for the whole command and is cleared before the closing FireProgress
    // call; EditGuest and AddMultipleGuests use the same pattern.
    FSkipEndProgress = true;
    TRecGuest guest;
    // The guest is sent and the list reloaded only when the dialog returns true; the reload
    // selects the ID the service returned.
    if (AddGuestDialog(dialogOwner(), guest, *FSession)) {
        const TRecGuest added = RequestAddUpdateGuest(guest);
        LoadGuests(true, added.ID, {});
    }
    FSkipEndProgress = false;
    FireProgress({}, FCancel, true);
}

void TRaRavadu::EditGuest()
{
    FSkipEndProgress = true;
    TRecGuest guest = GetSelectedGuest();
    // The guest as loaded, so UpdateGuest can tell what the dialog changed and find the cached
    // entry by its old e-mail.
    const TRecGuest initial = guest;
    // An ID of 0 or less means no guest is selected. The list reloads only when UpdateGuest
    // reports a change the service accepted.
    if (guest.ID > 0 && EditGuestDialog(dialogOwner(), guest, *FSession) &&
        UpdateGuest(guest, initial))
        LoadGuests(true, guest.ID, {});
    FSkipEndProgress = false;
    FireProgress({}, FCancel, true);
}

bool TRaRavadu::UpdateGuest(TRecGuest& AGuest, const TRecGuest& AInitGuest)
{
    // A new password or a reset request counts as a change, even when the name, e-mail and
    // password flag stay the same.
    const bool changed = !sameText(AGuest.Name, AInitGuest.Name) ||
                         !sameText(AGuest.Email, AInitGuest.Email) ||
                         AGuest.PasswordEnabled != AInitGuest.PasswordEnabled ||
                         AGuest.ResetPassword || !AGuest.Password.isEmpty();
    if (!changed)
        return false;
    // Only a change away from a non-empty e-mail counts; a guest getting its first e-mail has no
    // shares listed under an old one.
    const bool emailChanged =
        !AInitGuest.Email.isEmpty() && !sameText(AInitGuest.Email, AGuest.Email);
    // The shares are listed under the guest before its e-mail changes.
    TRecShares shares;
    if (emailChanged && AGuest.ID > 0)
        shares = RequestSharesFromGuest(AGuest);
    // A refused update changes nothing here: the shares keep the e-mail the
    // service still knows.
    if (RequestAddUpdateGuest(AGuest).ID == 0)
        return false;
    // The cached record still holds the old e-mail, so it is found by that. Only its name and
    // e-mail are replaced; its other fields stay as cached.
    const int i = FSession->IndexOfGuestFromEmail(AInitGuest.Email);
    if (i >= 0) {
        TRecGuest cached = FSession->PortalGuests()[i].Data;
        cached.Name = AGuest.Name;
        cached.Email = AGuest.Email;
        FSession->AddGuestToArray(cached);
    }
    // Each share listed under the old e-mail is sent again with the new one, and then the folder
    // cache's share e-mails are renamed to match.
    if (emailChanged && AGuest.ID > 0) {
        for (TRecShare& s : shares) {
            s.Email = AGuest.Email;
            RequestAddUpdateShare(s, false);
        }
        FSession->ReplaceFolderShareEmail(AInitGuest.Email, AGuest.Email);
    }
    return true;
}

void TRaRavadu::DeleteGuestShares(const TRecGuest& AGuest)
{
    // Shares come from the service, not the cache. For each one, the guest and folder caches are
    // updated before its delete request goes out.
    const TRecShares shares = RequestSharesFromGuest(AGuest);
    for (const TRecShare& s : shares) {
        FireProgress(QStringLiteral("Deleting Share ") + ShownName(s.Email) +
                     QStringLiteral("..."));
        FSession->UpdateGuestArrayRequestedSharesEx(s.Email, false);
        FSession->UpdateFolderArrayRequestedShares(s.FolderID, false);
        RequestDeleteShare(s);
    }
    if (!shares.isEmpty())
        FireProgress(); // hides the panel; a Cancel meanwhile still stops the caller
}

void TRaRavadu::DeleteSelectedGuests()
{
    const QModelIndexList rows = sortedRows(selectionModel(PortalTree::Guests));
    if (rows.isEmpty())
        return;
    // Worked out from the topmost selected row before anything is deleted.
    const qint32 nextId = GetNextGuestID(rows.first());
    TRecGuests guests;
    // The records are copied before any deletion, so the loop below works on this fixed list.
    for (const QModelIndex& r : rows)
        guests.append(FGuests->record(r.row()));
    // One guest is named in the question; several are counted, so three give "the selected 3
    // Guests?".
    const QString question = guests.size() == 1
                                 ? QStringLiteral("Are you sure you want to delete the Guest \"") +
                                       ShownName(guests.first().Name) + QStringLiteral("\"?")
                                 : QStringLiteral("Are you sure you want to delete the selected ") +
                                       QString::number(guests.size()) + QStringLiteral(" Guests?");
    if (ask(question + QStringLiteral("\n\n") + kAssociatedShares,
            QStringLiteral("Confirm Guest Delete"), FMessageOwner) != IDYES)
        return;
    // For each guest, its shares are deleted first and then the guest itself. A Cancel is checked
    // only after a whole guest is done.
    FireProgress({}, FCancel, true);
    for (const TRecGuest& g : std::as_const(guests)) {
        DeleteGuestShares(g);
        FireProgress(QStringLiteral("Deleting Guest ") + ShownName(g.Name) + QStringLiteral("..."));
        RequestDeleteGuest(g.ID);
        FSession->DeleteGuestFromArray(g.ID);
        // Lets a click on Cancel be handled between guests.
        ProcessPendingMessages();
        if (FCancel)
            break;
    }
    FireProgress({}, FCancel, true);
    // Reloads even after a Cancel, so the list drops the guests already deleted.
    LoadGuests(true, nextId, {});
}

// ---- members -----------------------------------------------------------------------

void TRaRavadu::AddUser()
{
    // The quota is compared with the number of members already loaded; at or above it (5 of 5,
    // say), no dialog opens.
    const qint32 quota = FSession->PortalQuota.Members;
    if (FSession->PortalUsers.size() >= quota) {
        showMessage(QStringLiteral("You cannot add a new User. You User quota of ") +
                        QString::number(quota) + QStringLiteral(" has been reached.") +
                        QStringLiteral("\n\n") +
                        QStringLiteral("Please contact Sales to increase your User quota."),
                    QStringLiteral("User Quota Reached"), MessageButtons::OK, MessageIcon::None,
                    suiteMainWindow());
        return;
    }
    TRecUser user;
    if (!AddUserDialog(dialogOwner(), user, *FSession))
        return;
    const TRecUser added = RequestAddUpdateUser(user);
    // An ID of 0 or less means the request failed, and the list is left as it was.
    if (added.ID > 0)
        LoadUsers(true, added.ID);
}

void TRaRavadu::EditUser()
{
    TRecUser user = GetSelectedUser();
    if (user.ID <= 0 || !EditUserDialog(dialogOwner(), user, *FSession))
        return;
    const TRecUser updated = RequestAddUpdateUser(user);
    // Unlike AddUser, this reloads with whatever ID came back.
    LoadUsers(true, updated.ID);
}

void TRaRavadu::DeleteSelectedUsers()
{
    const QModelIndexList rows = sortedRows(selectionModel(PortalTree::Users));
    if (rows.isEmpty())
        return;
    const qint32 nextId = GetNextUserID(rows.first());
    TRecUsers users;
    for (const QModelIndex& r : rows)
        users.append(FUsers->record(r.row()));
    const QString caption = QStringLiteral("Confirm User Delete");
    int answer = IDNO;
    // Several members are confirmed in a single question, without the creator and signed-in
    // checks. The loop below skips such members silently instead.
    if (users.size() > 1) {
        answer = ask(QStringLiteral("Are you sure you want to delete the selected ") +
                         QString::number(users.size()) + QStringLiteral(" Users?"),
                     caption, FMessageOwner);
    } else {
        const TRecUser& u = users.first();
        const QString refused = QStringLiteral("Cannot Delete User");
        // Checked before isUndeletableUser, which also matches the creator, so the creator gets a
        // message of its own.
        if (u.IsCreator) {
            showMessage(QStringLiteral("You cannot delete the Account Creator \"") +
                            ShownName(u.Name) + QStringLiteral("\"."),
                        refused, MessageButtons::OK, MessageIcon::None, FMessageOwner);
            return;
        }
        if (isUndeletableUser(u)) {
            showMessage(QStringLiteral("You cannot delete the logged on User \"") +
                            ShownName(u.Name) + QStringLiteral("\"."),
                        refused, MessageButtons::OK, MessageIcon::None, FMessageOwner);
            return;
        }
        answer = ask(QStringLiteral("Are you sure you want to delete the User \"") +
                         ShownName(u.Name) + QStringLiteral("\"?"),
                     caption, FMessageOwner);
    }
    if (answer != IDYES)
        return;
    FireProgress({}, FCancel, true);
    for (const TRecUser& u : std::as_const(users)) {
        if (!isUndeletableUser(u)) {
            FireProgress(QStringLiteral("Deleting User ") + ShownName(u.Name) +
                         QStringLiteral("..."));
            // Members are deleted by user name, not by ID.
            RequestDeleteUser(u.Username);
        }
        ProcessPendingMessages();
        // Checked after every member, skipped ones included.
        if (FCancel)
            break;
    }
    FireProgress({}, FCancel, true);
    LoadUsers(true, nextId);
}

// ---- bulk guests ---------------------------------------------------------------------

TRecGuest TRaRavadu::addGuestQuietly(const TRecGuest& AGuest, QString& AError)
{
    // The copy is sent with ID 0, as a new guest.
    TRecGuest sent = AGuest;
    sent.ID = 0;
    const QString reply = FTransport->HttpPost(GuestsUrl(*FSession), GuestBody(sent));
    // No message here: the run reports its failed rows together.
    const auto obj = GetJSONObject(reply, {});
    TRecGuest result;
    if (obj)
        result = JSONToGuest(*obj);
    if (result.ID == 0) {
        // FRecError.Name holds whatever reason the reply parsing or noteRefusedRecord left; when
        // it is empty, a generic text is used.
        AError = FRecError.Name.isEmpty() ? QStringLiteral("Web Request Failed") : FRecError.Name;
        return {};
    }
    // Only a guest the service accepted is queued for the password e-mail status.
    FSession->QueuePasswordEmailStatus(sent);
    return result;
}

void TRaRavadu::AddMultipleGuests(const TRecShares& AShares, bool ADoFolders, bool ADoShares,
                                  bool ADoEnablePassword)
{
    FSkipEndProgress = true;
    // Cleared so that a Cancel left from an earlier command does not stop the run at its first
    // row.
    FCancel = false;
    QStringList failed;
    qint32 lastId = 0;
    for (qsizetype i = 0; i < AShares.size(); ++i) {
        TRecShare row = AShares[i];
        // Only the first row passes true; later rows update the progress text.
        FireProgress(QStringLiteral("Adding Guest ") + row.GuestName + QStringLiteral("..."),
                     FCancel, i == 0);
        // Rows with a blank guest name, or an e-mail already in use, are skipped without being
        // listed as failed.
        if (row.GuestName.trimmed().isEmpty() || !FSession->IsGuestEmailFree(row.Email))
            continue;
        TRecGuest guest;
        guest.Name = row.GuestName;
        guest.Email = row.Email;
        guest.PasswordEnabled = ADoEnablePassword;
        // The password belongs to the guest; the folder's share carries none.
        if (!row.Password.trimmed().isEmpty()) {
            // Trimmed like a password typed into the guest dialog.
            guest.Password = row.Password.trimmed();
            row.Password.clear();
        }
        QString error;
        const TRecGuest added = addGuestQuietly(guest, error);
        // A failure is collected as "name <email>: reason", and the run goes on with the next row.
        if (added.ID == 0) {
            // Without its guest a row gets no folder and no share.
            failed.append(row.GuestName + QStringLiteral(" <") + row.Email + QStringLiteral(">: ") +
                          error);
        } else {
            // The last guest added is the one selected when the list reloads at the end.
            lastId = added.ID;
            if (ADoFolders && !row.FolderName.trimmed().isEmpty()) {
                TRecShares shares;
                if (ADoShares) {
                    // The share made from this row sends no e-mail.
                    row.SendEmail = false;
                    shares.append(row);
                }
                // The lists loaded when the run began serve every row; they
                // are reloaded once at its end.
                NewFolderCore(0, row.FolderName, shares, false);
            }
        }
        // A Cancel is checked once per row, after its guest, folder and share are done.
        ProcessPendingMessages();
        if (FCancel)
            break;
    }
    // One reload for the whole run; the top level's reload brings the guests
    // too, whom the shares may have created or changed.
    LoadFolders({}, true);
    // Shares are reloaded only when the run could have made some.
    if (ADoFolders && ADoShares)
        LoadSharesFromSelectedFolder(true);
    LoadGuests(false, lastId, {});
    FSkipEndProgress = false;
    FSession->PortalStatusText.clear();
    FireProgress({}, FCancel, true);
    // Failures are shown together, after the progress closes and the lists reload.
    if (!failed.isEmpty())
        showMessage(QStringLiteral("Error in Add/Update Guest") + QStringLiteral("\n\n") +
                        failed.join(u'\n'),
                    QStringLiteral("Portal Error"), MessageButtons::OK, MessageIcon::None,
                    FMessageOwner);
}

} // namespace qs
