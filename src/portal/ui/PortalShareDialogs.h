#pragma once

#include "portal/net/PortalRecords.h"

class QWidget;

namespace qs {

class TRaRavadu;

// Entry functions of the share dialogs. AFrom is the client whose session and
// service the share dialog's own client uses (nullptr: the process's).

// New shares of AShare's folder: on OK AShare holds the edited template and
// AShares one share per checked guest.
bool NewShareDialog(QWidget* AOwner, TRecShare& AShare, TRecShares& AShares,
                    TRaRavadu* AFrom = nullptr);
// Edits a share and the name and e-mail of its guest.
bool EditShareDialog(QWidget* AOwner, TRecShare& AShare, TRecGuest& AGuest,
                     TRaRavadu* AFrom = nullptr);
// The share's folder password.
bool AdvancedShareDialog(QWidget* AOwner, TRecShare& AShare);
// Asks before a share e-mail goes out; on OK AShare.Msg holds the message,
// each line followed by CR LF.
bool ConfirmShareEmailDialog(QWidget* AOwner, TRecShare& AShare);

} // namespace qs
