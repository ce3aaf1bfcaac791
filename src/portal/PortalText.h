#pragma once

#include "portal/net/PortalRecords.h"
#include "portal/net/PortalUrls.h"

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

// The most of the service's own words that a box or the login page shows.
inline constexpr qsizetype kMaxServiceWords = 300;
// The longest line the login page shows under its result.
inline constexpr qsizetype kMaxSignInCause = 300;
// What the window shows in place of the service's words that quote a secret.
QString ServiceWordsWithheld();

// Every text the service supplies that the window shows (an error's
// description or code) goes through here. Only its start is looked at,
// however long it is: kMaxServiceWords characters and a margin where a
// secret's spelling could reach past them. Control characters and spaces
// become blanks, format characters (bidi overrides, zero widths) and the
// other code points drawn as nothing (variation selectors, fillers) go,
// and runs of blanks are one. The text so shown, cut and all, is what is
// searched: when it holds the password, the access token or
// "user:password" in any spelling a program or service writes (as they
// are, with blanks or invisible characters between their letters, percent-
// or form-encoded once or twice, as HTML references or JSON escapes,
// base64, in either case or another Unicode normalisation),
// ServiceWordsWithheld() stands in for all of it.
QString ServiceWords(QStringView ASaid, const PortalSignInValues& ASecrets,
                     qsizetype AMaxChars = kMaxServiceWords);

// Why a sign-in failed whose reply came but would not do, for the login
// page: the service's error (its description, else its code) with the
// HTTP status, on one line of at most kMaxSignInCause characters.
QString SignInServiceCause(int AStatus, const TRecError& AError,
                           const PortalSignInValues& ASecrets);
// The service refused the user name or password: so the login page says,
// with the service's description when it gave one (a locked account,
// say), on one line of at most kMaxSignInCause characters.
QString SignInRejectedCause(const TRecError& AError, const PortalSignInValues& ASecrets);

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
