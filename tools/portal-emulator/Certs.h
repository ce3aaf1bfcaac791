#pragma once

#include <string>

namespace qs::emu {

// Writes ca.pem (a new CA), server.pem and server.key (a server certificate
// for 127.0.0.1, localhost and portal.test signed by that CA) into dir, and
// two certificates of the same key that clients must refuse:
// server-expired.pem (for the same names, expired) and server-othername.pem
// (for elsewhere.test only). The CA's private key is not kept. Returns an
// error text, empty on success.
std::string makeCerts(const std::string& dir);

} // namespace qs::emu
