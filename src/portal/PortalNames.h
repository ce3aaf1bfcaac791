#pragma once

#include "portal/net/PortalJson.h"

#include <QString>

namespace qs {

// The most of a name a window shows; a longer one ends in "…".
inline constexpr qsizetype kMaxShownName = kMaxNameLength;

// A name the service gave (a file's, folder's, account's, member's or
// guest's, an e-mail) as lists, labels, tooltips and boxes show it. Nothing
// in it may act on the text around it or hide part of itself: a C0 control
// shows as its picture (a line feed as U+240A), DEL as U+2421, and every
// other control, bidi override, embedding, isolate or mark, invisible format
// character, line or paragraph separator and lone surrogate as "<U+XXXX>".
// The zero-width joiner and non-joiner stay, as scripts and emoji need them
// to be spelt at all. Requests and local file names use the name as received.
QString ShownName(const QString& AName);

} // namespace qs
