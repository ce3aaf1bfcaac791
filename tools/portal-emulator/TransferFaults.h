#pragma once
// Faults of file listings and transfers, kept apart from the other faults:
//   "negative_size": every file in the reply is listed with the size -1.
//   "hold": the request is logged as it arrives (so a test sees that it is
//     on its way), then held without an answer for ms, then its connection
//     is dropped; nothing of it is done.
//   "expire_after": the request is done, then every token issued so far
//     expires and the answer is the 401 of an expired token.
//   "wrong_kind": JSON of the other kind: an object comes as a list holding
//     it, a list as an object holding it under "items".
//   "without:KEY": an object in the reply comes without its key KEY.
//   "with:KEY=VALUE": an object in the reply has KEY set to VALUE, JSON
//     text ("with:storage=null").

#include "Portal.h"

#include <string>

namespace qs::emu {

bool isTransferFaultKind(const std::string& kind);
// The body as a fault of that kind changes it (unchanged for other kinds).
Json withTransferFault(const std::string& kind, const Json& body);

} // namespace qs::emu
