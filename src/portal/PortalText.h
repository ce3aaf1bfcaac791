#pragma once

#include "portal/net/PortalRecords.h"

namespace qs {

// "0 KB", "2 KB", "1,000 KB", "1.00 MB": kilobytes of 1000 bytes, megabytes
// of 1000 kilobytes, in the user's number format.
QString FormatFileSize(qint64 ASize);
// Whole megabytes (of 1024 x 1024 bytes, rounded up); above 1000 MB whole
// gigabytes of 1024 MB, rounded up.
QString FormatStorageSize(qint64 ABytes);
// "<name>  e-mail" lines.
QString SharesToText(const TRecShares& AShares);
QString GuestsToText(const TRecGuests& AGuests);
// A tooltip that shows AText as it stands: Qt would take text that looks
// like markup (a guest named "<b>") for rich text.
QString PlainToolTip(const QString& AText);

// Why a sign-in failed whose reply came but would not do, for the login
// page: the service's error (its description, else its code) with the
// HTTP status, on one short line. Should the service quote one of
// ASecrets (the password, the token), its words are left out.
QString SignInServiceCause(int AStatus, const TRecError& AError, const QStringList& ASecrets);

bool IsValidEmail(const QString& AEmail);
// None of \ / : * ? " < > | and neither "." nor ".."; an empty name passes.
bool IsValidFolderName(const QString& AName);
bool IsNotBlank(const QString& AText);
// No blank inside the trimmed text.
bool IsBlankFreeCell(const QString& AText);
bool IsBlankFreePassword(const QString& AText);
// At least one of A-Z, a-z and 0-9 each.
bool IsStrongPassword(const QString& APassword);

} // namespace qs
