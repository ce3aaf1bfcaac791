#pragma once

#include "portal/net/PortalRecords.h"

#include <QString>

namespace qs {

// Request bodies, keys in the order the service documents.
QString EntryBody(const QString& AName, const QString& AContentType, qint32 AFileID = 0);
QString GuestBody(const TRecGuest& AGuest);
QString MemberBody(const TRecUser& AUser);
QString ShareBody(const TRecShare& AShare);

} // namespace qs
