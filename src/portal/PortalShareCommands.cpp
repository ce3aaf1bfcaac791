/*
 * Runs the share commands: adding shares to the selected folder, resending a share's e-mail, and
 * editing a share along with its guest. Each one reads the current selection, shows a dialog and
 * then hands the result to the request methods. The cache marks are reset afterwards, so later
 * views fetch the shares again.
 */
#include "portal/PortalCore.h"

#include "platform/MessageService.h"
#include "portal/ui/PortalShareDialogs.h"

#include <QWidget>

namespace qs {

namespace {

// Sets a flag for a scope and clears it however the scope is left.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace

void TRaRavadu::AddFolderShare()
{
    const TRecFile folder = GetSelectedFolder();
    if (folder.FileID <= 0) {
        showMessage(QStringLiteral("You must first select a folder to share."),
                    QStringLiteral("Folder Not Selected"), MessageButtons::OK, MessageIcon::None,
                    FMessageOwner);
        return;
    }
    TRecShare tmpl;
    tmpl.FolderID = folder.FileID;
    tmpl.FolderName = folder.Name;
    TRecShares shares;
    QWidget* owner = qobject_cast<QWidget*>(FMessageOwner);
    if (!NewShareDialog(owner, tmpl, shares, this))
        return;
    {
        // FSkipEndProgress stays set while the shares are added and is cleared before
        // FireProgress, even if the block is left by an exception.
        ScopedFlag skip(FSkipEndProgress);
        if (shares.size() == 1) {
            // The confirmation then names the one guest.
            tmpl.Email = shares[0].Email;
            tmpl.GuestName = shares[0].GuestName;
        }
        // If the confirmation is declined, e-mail is turned off for every share. Otherwise each
        // share takes the confirmed message.
        if (tmpl.SendEmail) {
            if (!ConfirmShareEmailDialog(owner, tmpl))
                tmpl.SendEmail = false;
            for (TRecShare& s : shares) {
                s.SendEmail = tmpl.SendEmail;
                s.Msg = tmpl.Msg;
            }
        }
        AddFolderShareCore(shares);
    }
    FireProgress();
}

void TRaRavadu::ResendShare()
{
    TRecShare share = GetSelectedShare();
    // A share without a positive id is not resent, but FireProgress runs either way.
    if (share.ID > 0) {
        share.SendEmail = true;
        if (ConfirmShareEmailDialog(qobject_cast<QWidget*>(FMessageOwner), share))
            RequestAddUpdateShare(share, false);
    }
    FireProgress();
}

void TRaRavadu::EditShare()
{
    TRecShare share = GetSelectedShare();
    if (share.ID <= 0)
        return;
    TRecGuest guest = FSession->GetGuestOfShare(share);
    if (guest.ID <= 0) {
        // Not in the cached list: ask the service, so that the edit cannot
        // create the guest a second time.
        FSession->setGuests(RequestGuests());
        guest = FSession->GetGuestOfShare(share);
    }
    // The copy made before the dialog lets UpdateGuest tell whether the guest's fields changed.
    const TRecGuest initial = guest;
    const bool uploadsBefore = share.Uploads;
    QWidget* owner = qobject_cast<QWidget*>(FMessageOwner);
    if (!EditShareDialog(owner, share, guest, this))
        return;
    // A guest still unknown is left alone; the share carries its e-mail.
    const bool changed = guest.ID > 0 && UpdateGuest(guest, initial);
    // Both share caches are marked stale, so the edited share is fetched again for its guest and
    // its folder.
    FSession->UpdateGuestArrayRequestedSharesEx(share.Email, false);
    FSession->UpdateFolderArrayRequestedShares(share.FolderID, false);
    if (share.SendEmail && !ConfirmShareEmailDialog(owner, share))
        share.SendEmail = false;
    // The second argument is true only when the dialog toggled Uploads.
    RequestAddUpdateShare(share, share.Uploads != uploadsBefore);
    reloadSharesAfterChange(share.ID);
    if (changed)
        LoadGuests(true, 0, {});
}

} // namespace qs
